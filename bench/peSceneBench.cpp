// Scenes as the test application runs them, through the headless shell: each iteration starts
// the scene afresh, runs its untimed lead-in and then times the measured frames; the manual
// time is the mean wall time of one frame. Scenes not in the registry are skipped.

#include "app/framework/HeadlessShellHost.h"
#include "app/framework/SceneRegistry.h"
#include "app/framework/Test.h"
#include "bench/peBenchSupport.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace
{

struct SceneRun
{
    const char* title;
    const char* phase; ///< what the measured frames show
    int32 leadIn;      ///< frames run before the timing starts
    int32 frames;      ///< frames timed
};

const SceneRun sceneRuns[] = {
    {"Pyramid", "first 300 steps", 0, 300},
    {"Tumbler", "filling", 0, 400},
    {"Tumbler", "full", 800, 200},
    {"Tiles", "first 300 steps", 0, 300},
    {"Add Pair Stress Test", "first 120 steps", 0, 120},
    {"Bridge", "first 300 steps", 0, 300},
    {"Continuous Test", "first 300 steps", 0, 300},
    {"Vertical Stack", "first 300 steps", 0, 300},
};

void RunScene(benchmark::State& state, const SceneRun* run, int32 index)
{
    Test::SetRendererFactory(nullptr);
    PhaseSums phases;
    WorldSize size;
    for (auto _ : state)
    {
        HeadlessShellHost host;
        Shell shell(g_testEntries + index, &host);
        Test* test = shell.GetTest();
        HeadlessDebugDraw* renderer = static_cast<HeadlessDebugDraw*>(test->GetRenderer());
        for (int32 i = 0; i < run->leadIn; ++i)
        {
            renderer->BeginFrame();
            shell.StepFrame();
        }
        auto start = std::chrono::steady_clock::now();
        for (int32 i = 0; i < run->frames; ++i)
        {
            renderer->BeginFrame();
            shell.StepFrame();
            phases.Add(test->GetWorld()->GetProfile());
        }
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count() / double(run->frames));
        size = WorldSize(test->GetWorld());
    }
    ReportWorld(state, size, phases, run->frames);
}

int RegisterScenes()
{
    for (const SceneRun& run : sceneRuns)
    {
        int32 index = FindTestEntry(run.title);
        if (index < 0)
        {
            fprintf(stderr, "scene benchmark skipped: no scene \"%s\" in the registry\n", run.title);
            continue;
        }
        std::string name = std::string("Scene/") + run.title + "/" + run.phase;
        benchmark::RegisterBenchmark(name.c_str(), RunScene, &run, index)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    return 0;
}

const int registered = RegisterScenes();

} // namespace
