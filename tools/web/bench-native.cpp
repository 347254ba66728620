// The web benchmark's worlds stepped natively: milliseconds per step, as the browser build
// reports them through web_bench and web_bench_scene (tools/web/bench.mjs runs the same list).
#include "app/web/WebBench.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
struct SceneRun
{
    const char* title;
    const char* phase;
    int32 leadIn, frames;
};
// bench/peSceneBench.cpp's runs of these scenes.
const SceneRun s_runs[] = {{"Pyramid", "first 300 steps", 0, 300},
                           {"Tumbler", "full", 800, 200},
                           {"Add Pair Stress Test", "first 120 steps", 0, 120}};
} // namespace

// bench-native [STEPS]: every run; bench-native --scenes: the scene runs only.
int main(int argc, char** argv)
{
    bool scenesOnly = argc > 1 && strcmp(argv[1], "--scenes") == 0;
    if (!scenesOnly)
    {
        int32 steps = argc > 1 ? atoi(argv[1]) : 120;
        printf("Pyramid scene: %.3f ms per step\n", BenchStepTime(e_benchPyramidScene, steps));
        printf("100-row pyramid: %.3f ms per step\n",
               BenchStepTime(e_benchHundredRowPyramid, steps));
    }
    for (const SceneRun& run : s_runs)
    {
        printf("%s, %s: %.3f ms per frame\n", run.title, run.phase,
               BenchSceneTime(run.title, run.leadIn, run.frames));
    }
    return 0;
}
