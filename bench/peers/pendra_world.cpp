// One large world of app/framework/LargeWorlds.h stepped in code, for run-peers.sh.
//
// usage: pendra_world WORLD SLEEPING(0|1) [STEPS]
// prints: ms_per_step=F awake=N top=F escaped=N bodies=N checksum=X

#include "app/framework/LargeWorlds.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: pendra_world WORLD SLEEPING(0|1) [STEPS]\n");
        return 2;
    }
    const LargeWorld* entry = FindLargeWorld(argv[1]);
    if (entry == nullptr)
    {
        fprintf(stderr, "pendra_world: unknown world '%s'\n", argv[1]);
        return 2;
    }
    int32 steps = argc > 3 ? atoi(argv[3]) : entry->steps;

    peWorld world(peVec2(0.0f, -10.0f));
    world.SetAllowSleeping(atoi(argv[2]) != 0);
    entry->build(&world);

    // The world is built before the clock starts, and the measuring and checksum come after it
    // stops, so the figure covers stepping alone.
    auto start = std::chrono::steady_clock::now();
    // Starts from step 0 and runs the whole count in one call.
    StepLargeWorld(*entry, &world, 0, steps);
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

    LargeWorldState state = MeasureLargeWorld(*entry, &world);
    // The first five fields have the names and order that peer_world prints; the checksum follows
    // as 16 hex digits padded with zeros.
    printf("ms_per_step=%.4f awake=%d top=%.3f escaped=%d bodies=%d checksum=%016llx\n",
           elapsed.count() / steps, state.awake, double(state.top), state.escaped, state.bodies,
           static_cast<unsigned long long>(WorldChecksum(&world)));
    return 0;
}
