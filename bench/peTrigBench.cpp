// The sine and cosine behind every body transform. Chained: each angle depends on the last
// result, as in the position pass, where a body's next correction waits for its rotation.
// Independent: angles known in advance, as when bodies' transforms are synchronised.

#include "engine/common/peTrig.h"

#include <benchmark/benchmark.h>

namespace
{
// A step's worth of small angles (resting and sliding bodies) and of wide ones (tumbling).
constexpr float32 smallAngle = 0.02f;
constexpr float32 wideAngle = 2.5f;

void SinCosChained(benchmark::State& state, float32 start)
{
    float32 angle = start;
    for (auto _ : state)
    {
        float32 sine, cosine;
        peSinCos(angle, &sine, &cosine);
        // Keeps the angle where it started while making it depend on both results.
        angle = start + 1.0e-3f * (sine + cosine);
        benchmark::DoNotOptimize(angle);
    }
}

void SinCosIndependent(benchmark::State& state, float32 start)
{
    float32 angles[64];
    for (int32 i = 0; i < 64; ++i)
    {
        angles[i] = start * (1.0f + 0.01f * float32(i));
    }
    for (auto _ : state)
    {
        float32 sum = 0.0f;
        for (float32 angle : angles)
        {
            float32 sine, cosine;
            peSinCos(angle, &sine, &cosine);
            sum += sine + cosine;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
} // namespace

BENCHMARK_CAPTURE(SinCosChained, small, smallAngle);
BENCHMARK_CAPTURE(SinCosChained, wide, wideAngle);
BENCHMARK_CAPTURE(SinCosIndependent, small, smallAngle);
BENCHMARK_CAPTURE(SinCosIndependent, wide, wideAngle);
