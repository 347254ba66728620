// One large world of app/framework/LargeWorlds.h stepped in code, for run-peers.sh.
//
// usage: pendra_world WORLD SLEEPING(0|1) [STEPS] [--solver NAME] [--workers N]
// prints: ms_per_step=F awake=N top=F escaped=N bodies=N checksum=X

#include "app/framework/LargeWorlds.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: pendra_world WORLD SLEEPING(0|1) [STEPS] [--solver NAME] "
                        "[--workers N]\n");
        return 2;
    }
    const LargeWorld* entry = FindLargeWorld(argv[1]);
    if (entry == nullptr)
    {
        fprintf(stderr, "pendra_world: unknown world '%s'\n", argv[1]);
        return 2;
    }
    int32 steps = entry->steps;
    peSolverKind solver = peSolverKind::sequentialImpulse;
    int32 workers = 1;
    for (int32 i = 3; i < argc; ++i)
    {
        if (strcmp(argv[i], "--solver") == 0 && i + 1 < argc)
        {
            if (!peParseSolverName(argv[++i], &solver))
            {
                fprintf(stderr, "pendra_world: unknown solver '%s'\n", argv[i]);
                return 2;
            }
        }
        else if (strcmp(argv[i], "--workers") == 0 && i + 1 < argc)
        {
            workers = atoi(argv[++i]);
        }
        else
        {
            steps = atoi(argv[i]);
        }
    }

    peWorld world(peVec2(0.0f, -10.0f));
    world.SetAllowSleeping(atoi(argv[2]) != 0);
    world.SetSolver(solver);
    world.SetWorkerCount(workers);
    entry->build(&world);

    auto start = std::chrono::steady_clock::now();
    StepLargeWorld(*entry, &world, 0, steps);
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

    LargeWorldState state = MeasureLargeWorld(*entry, &world);
    printf("ms_per_step=%.4f awake=%d top=%.3f escaped=%d bodies=%d checksum=%016llx\n",
           elapsed.count() / steps, state.awake, double(state.top), state.escaped, state.bodies,
           static_cast<unsigned long long>(WorldChecksum(&world)));
    return 0;
}
