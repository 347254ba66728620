// Whole-world step cost: pyramids of unit boxes built as the "Pyramid" scene
// builds them, stepped at 60 Hz with 8 velocity and 3 position iterations.

#include "app/framework/SceneKit.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{

// The "Pyramid" scene's layout at any size, on a ground edge wide enough for it.
std::unique_ptr<peWorld> BuildPyramid(int32 rows)
{
    std::unique_ptr<peWorld> world(new peWorld(peVec2(0.0f, -10.0f)));
    float32 halfLength = 40.0f + 1.125f * float32(rows);
    AddEdge(MakeGround(world.get()), peVec2(-halfLength, 0.0f), peVec2(halfLength, 0.0f));
    MakePyramid(world.get(), rows, peVec2(-7.0f, 0.0f), 0.25f);
    return world;
}

// Each iteration builds a fresh pyramid (untimed) and steps it from rest;
// the reported (manual) time is the mean wall time of one step; the CPU
// column covers a whole iteration, building included.
void PyramidFromRest(benchmark::State& state)
{
    const int32 rows = int32(state.range(0));
    const int32 steps = int32(state.range(1));
    int32 awakeAtEnd = 0;
    for (auto _ : state)
    {
        std::unique_ptr<peWorld> world = BuildPyramid(rows);

        auto start = std::chrono::steady_clock::now();
        for (int32 i = 0; i < steps; ++i)
        {
            world->Step(1.0f / 60.0f, 8, 3);
        }
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count() / double(steps));

        awakeAtEnd = 0;
        for (const peBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext())
        {
            awakeAtEnd += b->IsAwake() && b->GetType() == pe_dynamicBody ? 1 : 0;
        }
    }
    state.counters["bodies"] = double(rows * (rows + 1) / 2);
    state.counters["awake_at_end"] = double(awakeAtEnd);
}

} // namespace

// Manual time is per step, so the iteration counts are fixed: each iteration
// already runs many steps. 20 rows (210 boxes): the first 2 s, all of it
// awake; then 10 s, settling and asleep. 100 rows (5050 boxes): the first 2 s.
BENCHMARK(PyramidFromRest)
    ->Args({20, 120})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(PyramidFromRest)
    ->Args({20, 600})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(PyramidFromRest)
    ->Args({100, 120})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
