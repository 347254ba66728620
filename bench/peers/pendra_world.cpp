// One large world of app/framework/LargeWorlds.h stepped in code, for run-peers.sh.
//
// usage: pendra_world WORLD SLEEPING(0|1) [STEPS] [--solver NAME] [--workers N] [--phases]
// prints: ms_per_step=F awake=N top=F escaped=N bodies=N checksum=X
// and with --phases a second line of the profile's mean milliseconds per step.
// --always-share puts every phase on the workers, whatever the timed choice would say.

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
                        "[--workers N] [--phases] [--always-share]\n");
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
    bool phases = false;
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
        else if (strcmp(argv[i], "--phases") == 0)
        {
            phases = true;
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
        // What the workers can do when every phase is theirs.
        world.SetParallelThreshold(1);
    }
    entry->build(&world);

    peProfile sum = peProfile();
    auto start = std::chrono::steady_clock::now();
    if (phases)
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

    LargeWorldState state = MeasureLargeWorld(*entry, &world);
    printf("ms_per_step=%.4f awake=%d top=%.3f escaped=%d bodies=%d checksum=%016llx\n",
           elapsed.count() / steps, state.awake, double(state.top), state.escaped, state.bodies,
           static_cast<unsigned long long>(WorldChecksum(&world)));
    if (phases)
    {
        // The island phases are summed over the threads that solved them.
        float64 scale = 1.0 / float64(steps);
        printf("step=%.4f collide=%.4f solve=%.4f build=%.4f init=%.4f velocity=%.4f "
               "position=%.4f broadphase=%.4f toi=%.4f\n",
               sum.step * scale, sum.collide * scale, sum.solve * scale, sum.buildIslands * scale,
               sum.solveInit * scale, sum.solveVelocity * scale, sum.solvePosition * scale,
               sum.broadphase * scale, sum.solveTOI * scale);
    }
    return 0;
}
