// Snapshots of the standing 100-row pyramid (5,050 boxes, about 15,000 contacts), timed
// beside one step of the same world: each iteration saves, rolls the world back to the saved
// state, restores into a fresh world and steps once, interleaved, so the ratios come from one
// run on the same machine state. The manual time is the save; the counters carry the rest
// (milliseconds and ratios to the step) and the bytes per body.

#include "app/framework/LargeWorlds.h"
#include "engine/dynamics/snapshot/peSnapshot.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

double Seconds(std::chrono::steady_clock::time_point start)
{
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

void SnapshotPyramid(benchmark::State& state)
{
    const LargeWorld* entry = FindLargeWorld("standing pyramid 100");
    peWorld world(peVec2(0.0f, -10.0f));
    world.SetAllowSleeping(false);
    entry->build(&world);
    // Into its contacts, awake: the step that the save and restore are compared with is a
    // full one.
    StepLargeWorld(*entry, &world, 0, 30);

    std::vector<uint8> bytes;
    peSaveSnapshot(&world, &bytes);
    double save = 0.0, rollback = 0.0, fresh = 0.0, step = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        peSaveSnapshot(&world, &bytes);
        double saveTime = Seconds(start);
        save += saveTime;

        start = std::chrono::steady_clock::now();
        peRestoreSnapshot(&world, bytes.data(), bytes.size());
        rollback += Seconds(start);

        {
            peWorld other(peVec2(0.0f, 0.0f));
            start = std::chrono::steady_clock::now();
            peRestoreSnapshot(&other, bytes.data(), bytes.size());
            fresh += Seconds(start);
        }

        start = std::chrono::steady_clock::now();
        world.Step(largeWorldTimeStep, 8, 3);
        step += Seconds(start);
        // Back to the saved state, so that every iteration steps the same world.
        peRestoreSnapshot(&world, bytes.data(), bytes.size());
        state.SetIterationTime(saveTime);
    }
    double n = double(state.iterations());
    state.counters["save_ms"] = 1e3 * save / n;
    state.counters["rollback_ms"] = 1e3 * rollback / n;
    state.counters["restore_fresh_ms"] = 1e3 * fresh / n;
    state.counters["step_ms"] = 1e3 * step / n;
    state.counters["save_per_step"] = save / step;
    state.counters["rollback_per_step"] = rollback / step;
    state.counters["restore_fresh_per_step"] = fresh / step;
    state.counters["bytes_per_body"] = double(bytes.size()) / double(world.GetBodyCount());
    state.counters["contacts"] = double(world.GetContactCount());
}

BENCHMARK(SnapshotPyramid)
    ->Name("Snapshot/standing pyramid 100")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

} // namespace
