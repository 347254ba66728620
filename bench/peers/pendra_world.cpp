// One large world of app/framework/LargeWorlds.h stepped in code, for run-peers.sh.
//
// usage: pendra_world WORLD SLEEPING(0|1) [STEPS] [--solver NAME] [--workers N] [--profile]
//                     [--always-share]
// prints: ms_per_step=F awake=N top=F escaped=N bodies=N checksum=X
// --profile first prints the world's profile, ms per step averaged over the steps: where a
// step goes on several workers. --always-share puts every phase on the workers.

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
                        "[--workers N] [--profile] [--always-share]\n");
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
    bool profiled = false;
    bool alwaysShare = false;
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
        else if (strcmp(argv[i], "--profile") == 0)
        {
            profiled = true;
        }
        else if (strcmp(argv[i], "--always-share") == 0)
        {
            alwaysShare = true;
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
    if (alwaysShare)
    {
        // Every phase on the workers, whatever the timed choice would say: what they can do.
        world.SetParallelThreshold(1);
    }
    entry->build(&world);

    peProfile sum = peProfile();
    auto start = std::chrono::steady_clock::now();
    if (profiled)
    {
        for (int32 i = 0; i < steps; ++i)
        {
            StepLargeWorld(*entry, &world, i, 1);
            const peProfile& p = world.GetProfile();
            sum.step += p.step;
            sum.collide += p.collide;
            sum.solve += p.solve;
            sum.buildIslands += p.buildIslands;
            sum.solveInit += p.solveInit;
            sum.solveVelocity += p.solveVelocity;
            sum.solvePosition += p.solvePosition;
            sum.broadphase += p.broadphase;
            sum.solveTOI += p.solveTOI;
        }
    }
    else
    {
        StepLargeWorld(*entry, &world, 0, steps);
    }
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    if (profiled)
    {
        double n = steps > 0 ? double(steps) : 1.0;
        printf("profile_ms step=%.4f collide=%.4f solve=%.4f islands=%.4f init=%.4f "
               "velocity=%.4f position=%.4f broadphase=%.4f toi=%.4f\n",
               sum.step / n, sum.collide / n, sum.solve / n, sum.buildIslands / n,
               sum.solveInit / n, sum.solveVelocity / n, sum.solvePosition / n,
               sum.broadphase / n, sum.solveTOI / n);
    }

    LargeWorldState state = MeasureLargeWorld(*entry, &world);
    printf("ms_per_step=%.4f awake=%d top=%.3f escaped=%d bodies=%d checksum=%016llx\n",
           elapsed.count() / steps, state.awake, double(state.top), state.escaped, state.bodies,
           static_cast<unsigned long long>(WorldChecksum(&world)));
    return 0;
}
