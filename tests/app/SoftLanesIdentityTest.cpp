// The soft-step solver's lanes (SSE2, WebAssembly SIMD or scalar, chosen when the engine is
// built; on x86-64 also two bundles at once in AVX2 lanes where the processor has them)
// against the plain scalar lanes in the same binary: every scene and large world must end bit
// for bit where the scalar lanes leave it, with the pairs and without them.

#include "app/framework/HeadlessShellHost.h"
#include "app/framework/LargeWorlds.h"
#include "app/framework/SceneRegistry.h"
#include "app/framework/Shell.h"
#include "app/framework/Test.h"
#include "app/framework/WorldChecksum.h"
#include "engine/dynamics/solver/peSoftContactSolver.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

namespace
{

// Restores the build's lanes whatever the test does.
class SoftLanes : public ::testing::Test
{
protected:
    void TearDown() override { peSetSoftLaneKind(peSoftLaneKind::build); }
};

uint64_t SceneChecksum(int32 index, peSoftLaneKind lanes, int32 frames)
{
    peSetSoftLaneKind(lanes);
    HeadlessShellHost host;
    Shell shell(g_testEntries + index, &host);
    shell.GetSettings().solver = 1;
    shell.UpdateProjection();
    for (int32 frame = 0; frame < frames; ++frame)
    {
        shell.StepFrame();
        shell.EndFrame();
    }
    return WorldChecksum(shell.GetTest()->GetWorld());
}

uint64_t LargeWorldChecksum(const char* name, int32 steps, int32 workers, peSoftLaneKind lanes)
{
    peSetSoftLaneKind(lanes);
    const LargeWorld* entry = FindLargeWorld(name);
    std::unique_ptr<peWorld> world(new peWorld(peVec2(0.0f, -10.0f)));
    world->SetAllowSleeping(false);
    entry->build(world.get());
    world->SetSolver(peSolverKind::softStep);
    world->SetWorkerCount(workers);
    StepLargeWorld(*entry, world.get(), 0, steps);
    return WorldChecksum(world.get());
}

// The build's lanes as they run by default, and its four lanes alone.
const peSoftLaneKind builtKinds[] = {peSoftLaneKind::build, peSoftLaneKind::unpaired};

const char* KindName(peSoftLaneKind kind)
{
    return kind == peSoftLaneKind::unpaired ? "the four lanes alone" : "the default lanes";
}

} // namespace

TEST_F(SoftLanes, EveryScene_EndsWhereTheScalarLanesLeaveIt)
{
    for (int32 index = 0; index < CountTestEntries(); ++index)
    {
        uint64_t scalar = SceneChecksum(index, peSoftLaneKind::scalar, 120);
        for (peSoftLaneKind kind : builtKinds)
        {
            uint64_t built = SceneChecksum(index, kind, 120);
            EXPECT_EQ(built, scalar) << "'" << g_testEntries[index].title << "' with "
                                     << KindName(kind) << " (" << peGetSoftLaneName() << ")";
        }
    }
}

TEST_F(SoftLanes, LargeWorlds_EndWhereTheScalarLanesLeaveThem)
{
    struct Case
    {
        const char* world;
        int32 steps;
        int32 workers;
    };
    // The workers share the colours out, the lanes split each colour: both at once too.
    const Case cases[] = {
        {"standing pyramid 20", 200, 1},
        {"standing pyramid 100", 20, 4},
        {"100 pyramids of 10", 20, 1},
        {"rain", 150, 1},
        {"rain", 150, 4},
        {"tumbler", 150, 1},
    };
    for (const Case& c : cases)
    {
        uint64_t scalar = LargeWorldChecksum(c.world, c.steps, c.workers, peSoftLaneKind::scalar);
        for (peSoftLaneKind kind : builtKinds)
        {
            uint64_t built = LargeWorldChecksum(c.world, c.steps, c.workers, kind);
            EXPECT_EQ(built, scalar) << "'" << c.world << "' on " << c.workers << " workers with "
                                     << KindName(kind) << " (" << peGetSoftLaneName() << ")";
        }
    }
}
