// The large worlds stepped in code, sleeping on and off: the manual time is the mean wall
// time of one step; us_per_body_step divides it by the dynamic bodies so that the growth of
// the cost with the world's size shows.

#include "app/framework/LargeWorlds.h"
#include "bench/peBenchSupport.h"

#include <chrono>
#include <memory>
#include <string>

namespace
{

void StepLargeWorld(benchmark::State& state, const LargeWorld* entry, bool sleeping)
{
    PhaseSums phases;
    double seconds = 0.0;
    LargeWorldState end = {};
    std::unique_ptr<peWorld> world;
    for (auto _ : state)
    {
        world.reset(new peWorld(peVec2(0.0f, -10.0f)));
        world->SetAllowSleeping(sleeping);
        entry->build(world.get());

        auto start = std::chrono::steady_clock::now();
        for (int32 i = 0; i < entry->steps; ++i)
        {
            StepLargeWorld(*entry, world.get(), i, 1);
            phases.Add(world->GetProfile());
        }
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count() / double(entry->steps));
        seconds += elapsed.count();
        end = MeasureLargeWorld(*entry, world.get());
    }
    ReportWorld(state, WorldSize(world.get()), phases, entry->steps);
    double msPerStep = 1e3 * seconds / (double(entry->steps) * double(state.iterations()));
    state.counters["us_per_body_step"] = 1e3 * msPerStep / double(end.bodies);
    state.counters["awake_at_end"] = double(end.awake);
    state.counters["top_at_end"] = double(end.top);
    state.counters["escaped"] = double(end.escaped);
}

int RegisterLargeWorlds()
{
    for (const LargeWorld* entry = g_largeWorlds; entry->name != nullptr; ++entry)
    {
        for (bool sleeping : {false, true})
        {
            std::string name = std::string("LargeWorld/") + entry->name +
                               (sleeping ? "/sleeping" : "/awake");
            benchmark::RegisterBenchmark(name.c_str(), StepLargeWorld, entry, sleeping)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
    return 0;
}

const int registered = RegisterLargeWorlds();

} // namespace
