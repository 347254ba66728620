// The web benchmark's worlds stepped natively: milliseconds per step, as the browser build
// reports them through web_bench.
#include "app/web/WebBench.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    int32 steps = argc > 1 ? atoi(argv[1]) : 120;
    printf("Pyramid scene: %.3f ms per step\n", BenchStepTime(e_benchPyramidScene, steps));
    printf("100-row pyramid: %.3f ms per step\n", BenchStepTime(e_benchHundredRowPyramid, steps));
    return 0;
}
