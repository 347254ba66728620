// The large worlds on 1, 2, 4 and 8 workers, sleeping off. The four worlds of one benchmark
// are built alike and stepped in turn, one step each and the first of the turn rotating, so
// that whatever else the machine does falls on all four alike: the ratios between them are
// the measurement, not the absolute times. Counters per worker count N: ms_step_wN and the
// phases ms_collide_wN, ms_broadphase_wN, ms_islands_wN (building and solving the islands);
// speedup_*_wN is the one-worker time over the N-worker time. The four end states must be
// the same, bit for bit, or the benchmark fails.

#include "app/framework/LargeWorlds.h"
#include "app/framework/WorldChecksum.h"
#include "bench/peBenchSupport.h"

#include <chrono>
#include <memory>
#include <string>

namespace
{

constexpr int32 workerCounts[] = {1, 2, 4, 8};
constexpr int32 countOfWorkerCounts = int32(sizeof(workerCounts) / sizeof(workerCounts[0]));

struct WorkerSums
{
    double step = 0.0;
    double collide = 0.0;
    double broadphase = 0.0;
    double islands = 0.0;
};

void StepOnWorkers(benchmark::State& state, const LargeWorld* entry)
{
    WorkerSums sums[countOfWorkerCounts];
    std::unique_ptr<peWorld> worlds[countOfWorkerCounts];
    for (auto _ : state)
    {
        for (int32 k = 0; k < countOfWorkerCounts; ++k)
        {
            worlds[k].reset(new peWorld(peVec2(0.0f, -10.0f)));
            worlds[k]->SetAllowSleeping(false);
            worlds[k]->SetWorkerCount(workerCounts[k]);
            entry->build(worlds[k].get());
        }
        for (int32 i = 0; i < entry->steps; ++i)
        {
            for (int32 turn = 0; turn < countOfWorkerCounts; ++turn)
            {
                int32 k = (turn + i) % countOfWorkerCounts;
                auto start = std::chrono::steady_clock::now();
                StepLargeWorld(*entry, worlds[k].get(), i, 1);
                std::chrono::duration<double, std::milli> elapsed =
                    std::chrono::steady_clock::now() - start;
                const peProfile& profile = worlds[k]->GetProfile();
                sums[k].step += elapsed.count();
                sums[k].collide += profile.collide;
                sums[k].broadphase += profile.broadphase;
                sums[k].islands += profile.solve - profile.broadphase;
            }
        }
        state.SetIterationTime(1e-3 * sums[countOfWorkerCounts - 1].step / double(entry->steps));
        for (int32 k = 1; k < countOfWorkerCounts; ++k)
        {
            if (WorldChecksum(worlds[k].get()) != WorldChecksum(worlds[0].get()))
            {
                state.SkipWithError(("results differ on " + std::to_string(workerCounts[k]) +
                                     " workers")
                                        .c_str());
                return;
            }
        }
    }
    double scale = 1.0 / (double(entry->steps) * double(state.iterations()));
    for (int32 k = 0; k < countOfWorkerCounts; ++k)
    {
        std::string n = "_w" + std::to_string(workerCounts[k]);
        state.counters["ms_step" + n] = sums[k].step * scale;
        state.counters["ms_collide" + n] = sums[k].collide * scale;
        state.counters["ms_broadphase" + n] = sums[k].broadphase * scale;
        state.counters["ms_islands" + n] = sums[k].islands * scale;
        if (k > 0)
        {
            state.counters["speedup_step" + n] = sums[0].step / sums[k].step;
            state.counters["speedup_collide" + n] = sums[0].collide / sums[k].collide;
            state.counters["speedup_broadphase" + n] = sums[0].broadphase / sums[k].broadphase;
            state.counters["speedup_islands" + n] = sums[0].islands / sums[k].islands;
        }
    }
    state.counters["bodies"] = double(worlds[0]->GetBodyCount());
    state.counters["contacts"] = double(worlds[0]->GetContactCount());
}

int RegisterWorkerBenchmarks()
{
    const char* names[] = {"standing pyramid 40", "standing pyramid 100", "standing pyramid 160",
                           "100 pyramids of 10",  "rain",                 "tumbler",
                           "gapped pyramid 100"};
    for (const char* name : names)
    {
        const LargeWorld* entry = FindLargeWorld(name);
        if (entry == nullptr)
        {
            continue;
        }
        benchmark::RegisterBenchmark((std::string("Workers/") + name).c_str(), StepOnWorkers,
                                     entry)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return 0;
}

const int registered = RegisterWorkerBenchmarks();

} // namespace
