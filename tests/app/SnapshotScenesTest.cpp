// Snapshots continue bit for bit: every scene and every large world, saved at several moments
// (right after a body was destroyed, during a mouse drag, while bodies sleep, with sub-stepping
// on), restored into a fresh world and into the world it came from, steps on exactly as the
// uninterrupted run does. Equality is checked on the whole saved state (every field of every
// body, contact, joint and tree node), not only on positions.

#include "SceneTestSupport.h"

#include "app/framework/LargeWorlds.h"
#include "app/framework/SceneKit.h"
#include "app/framework/WorldChecksum.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/snapshot/peSnapshot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

std::vector<uint8> Save(const peWorld* world)
{
    std::vector<uint8> bytes;
    EXPECT_TRUE(peSaveSnapshot(world, &bytes));
    return bytes;
}

// A box the detour adds to both worlds alike: a body the snapshot does not have, which a
// rollback must remove.
void AddStranger(peWorld* world)
{
    peBodyDef def;
    def.type = pe_dynamicBody;
    def.position.Set(0.25f, 30.0f);
    peBody* body = world->CreateBody(&def);
    pePolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    body->CreateFixture(&box, 1.0f);
}

void StepRaw(peWorld* world, const Settings& settings, int32 steps)
{
    for (int32 i = 0; i < steps; ++i)
    {
        world->Step(1.0f / settings.stepHertz, settings.velocityIters, settings.positionIters);
    }
}

// The scripted input of a frame, the same for every run of a scene: a bomb at frame 8 and one
// at frame 20 (which destroys the first), a drag from frame 40 to 75 of the dynamic body
// nearest the origin, sub-stepping from frame 100 on.
void Input(::Test& scene, Settings& settings, int32 frame)
{
    if (frame == 8 || frame == 20)
    {
        scene.LaunchBomb(peVec2(-4.0f, 25.0f), peVec2(3.0f, -20.0f));
    }
    if (frame == 40)
    {
        peBody* target = nullptr;
        for (peBody* b = scene.GetWorld()->GetBodyList(); b != nullptr; b = b->GetNext())
        {
            if (b->GetType() == pe_dynamicBody && b != scene.GetBomb() &&
                (target == nullptr ||
                 b->GetWorldCenter().LengthSquared() < target->GetWorldCenter().LengthSquared()))
            {
                target = b;
            }
        }
        if (target != nullptr)
        {
            scene.MouseDown(target->GetWorldCenter());
        }
    }
    if (frame > 40 && frame < 75)
    {
        scene.MouseMove(peVec2(0.1f * float32(frame - 40), 5.0f));
    }
    if (frame == 75)
    {
        scene.MouseUp(peVec2(3.5f, 5.0f));
    }
    if (frame == 100)
    {
        settings.subStepping = 1;
    }
}

// Checkpoints: right after the second bomb destroyed the first (before any step), during the
// drag, and late, when stacks sleep and sub-stepping is on (when this was written, 8 scenes had
// sleeping bodies at frame 150 and most had a drag at frame 60). The soft-step solver's run
// stops after the drag's checkpoint, which keeps the table's cost near one solver's.
struct SolverRun
{
    int32 solver;          ///< Settings::solver
    int32 checkpoints[3];  ///< frames; -1 for none
};
const SolverRun defaultSolverRun = {0, {20, 60, 150}};
const SolverRun softStepRun = {1, {20, 60, -1}};
const int32 detourSteps = 20;
const int32 tailFrames = 10;

// The uninterrupted run: the scene's world after every frame of the script.
std::vector<uint8> RunUninterrupted(int32 index, int32 lastFrame, int32 solver)
{
    // Scenes draw layouts and launches from rand: each run starts from the same seed.
    SeedRandom(7);
    std::unique_ptr<::Test> scene(g_testEntries[index].factory());
    Settings settings;
    settings.solver = solver;
    for (int32 frame = 0; frame <= lastFrame; ++frame)
    {
        Input(*scene, settings, frame);
        RunFrame(*scene, settings);
    }
    return Save(scene->GetWorld());
}

void CheckScene(int32 index, const SolverRun& run)
{
    const char* title = g_testEntries[index].title;
    const int32* checkpoints = run.checkpoints;
    const int32 count = checkpoints[2] >= 0 ? 3 : 2;
    const int32 lastFrame = checkpoints[count - 1] + tailFrames;
    std::vector<uint8> reference = RunUninterrupted(index, lastFrame, run.solver);

    SeedRandom(7);
    std::unique_ptr<::Test> scene(g_testEntries[index].factory());
    Settings settings;
    settings.solver = run.solver;
    int32 next = 0;
    for (int32 frame = 0; frame <= lastFrame; ++frame)
    {
        Input(*scene, settings, frame);
        if (next < count && frame == checkpoints[next])
        {
            peWorld* world = scene->GetWorld();
            std::vector<uint8> snapshot = Save(world);

            // A fresh world from the snapshot saves the same bytes.
            peWorld fresh(peVec2(0.0f, 0.0f));
            std::string message;
            EXPECT_TRUE(peRestoreSnapshot(&fresh, snapshot.data(), snapshot.size(), nullptr,
                                          &message))
                << title << ": " << message;
            EXPECT_TRUE(Save(&fresh) == snapshot)
                << title << " at frame " << frame << ": the restored world saves other bytes";

            // Detour: both worlds step on alone (no scene logic, no listeners), with a body
            // the snapshot lacks, and must agree to the last bit.
            peContactListener* listener = scene.get();
            world->SetContactListener(nullptr);
            AddStranger(world);
            AddStranger(&fresh);
            StepRaw(world, settings, detourSteps);
            StepRaw(&fresh, settings, detourSteps);
            EXPECT_EQ(WorldChecksum(&fresh), WorldChecksum(world))
                << title << ": restored at frame " << frame << ", stepped " << detourSteps;
            EXPECT_TRUE(SameStateWhateverTheStamps(Save(&fresh), Save(world)))
                << title << ": restored at frame " << frame << ", the states differ after "
                << detourSteps << " steps";

            // Rollback: the scene's own world goes back to the snapshot and the scene runs on.
            EXPECT_TRUE(peRestoreSnapshot(world, snapshot.data(), snapshot.size(), nullptr,
                                          &message))
                << title << ": " << message;
            world->SetContactListener(listener);
            EXPECT_TRUE(Save(world) == snapshot) << title << ": rolled back at frame " << frame;
            ++next;
        }
        RunFrame(*scene, settings);
    }

    // The scene rolled back at each checkpoint ends where the uninterrupted one does.
    EXPECT_TRUE(SameStateWhateverTheStamps(Save(scene->GetWorld()), reference))
        << title << ": rolled back " << count << " times, its state differs from the uninterrupted run's";
    // Two scenes only test collision queries and never step their world.
    if (strcmp(title, "PolyCollision") != 0 && strcmp(title, "Dynamic Tree") != 0)
    {
        EXPECT_EQ(scene->GetWorld()->GetSolver() == peSolverKind::softStep, run.solver == 1)
            << title << ": the run did not use the solver it names";
    }
}

class SnapshotScene : public ::testing::TestWithParam<int32>
{
};

TEST_P(SnapshotScene, ContinuesBitForBitAfterRestoreAndRollback)
{
    CheckScene(GetParam(), defaultSolverRun);
}

TEST_P(SnapshotScene, SoftStepSolver_ContinuesBitForBitAfterRestoreAndRollback)
{
    CheckScene(GetParam(), softStepRun);
}

// One case per scene, so that the suite runs them side by side.
INSTANTIATE_TEST_SUITE_P(Snapshot, SnapshotScene, ::testing::Range(0, CountTestEntries()),
                         [](const ::testing::TestParamInfo<int32>& info)
                         { return TestNameOf(g_testEntries[info.param].title); });

struct LargeCase
{
    const char* world;
    bool sleeping;
    int32 before; ///< steps before the snapshot
    int32 after;  ///< steps after it
    bool softStep = false; ///< the soft-step solver instead of the default
};

class SnapshotLargeWorld : public ::testing::TestWithParam<LargeCase>
{
};

TEST_P(SnapshotLargeWorld, RestoredWorld_ContinuesBitForBit)
{
    const LargeCase& c = GetParam();
    const LargeWorld* entry = FindLargeWorld(c.world);
    ASSERT_NE(entry, nullptr) << c.world;
    peWorld original(peVec2(0.0f, -10.0f));
    original.SetAllowSleeping(c.sleeping);
    if (c.softStep)
    {
        original.SetSolver(peSolverKind::softStep);
    }
    entry->build(&original);
    StepLargeWorld(*entry, &original, 0, c.before);

    std::vector<uint8> snapshot = Save(&original);
    peWorld restored(peVec2(0.0f, 0.0f));
    std::string message;
    ASSERT_TRUE(peRestoreSnapshot(&restored, snapshot.data(), snapshot.size(), nullptr, &message))
        << message;

    StepLargeWorld(*entry, &original, c.before, c.after);
    StepLargeWorld(*entry, &restored, c.before, c.after);
    EXPECT_EQ(WorldChecksum(&restored), WorldChecksum(&original)) << c.world;
    EXPECT_TRUE(SameStateWhateverTheStamps(Save(&restored), Save(&original))) << c.world << ": the states differ";
}

const LargeCase largeCases[] = {
    {"standing pyramid 20", true, 200, 60},   {"standing pyramid 40", false, 40, 20},
    {"standing pyramid 80", false, 10, 5},    {"standing pyramid 100", true, 10, 5},
    {"standing pyramid 160", false, 3, 2},    {"100 pyramids of 10", true, 150, 20},
    {"gapped pyramid 100", false, 30, 10},    {"rain", false, 150, 30},
    {"tumbler", false, 200, 40},
    {"standing pyramid 40", true, 60, 20, true},  {"rain", false, 100, 20, true},
    {"tumbler", false, 150, 30, true},
};

INSTANTIATE_TEST_SUITE_P(Snapshot, SnapshotLargeWorld, ::testing::ValuesIn(largeCases),
                         [](const ::testing::TestParamInfo<LargeCase>& info)
                         {
                             return TestNameOf(info.param.world) +
                                    (info.param.softStep ? "_SoftStep" : "");
                         });

} // namespace
