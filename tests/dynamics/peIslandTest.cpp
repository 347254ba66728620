/*
 * Checks the island by stepping small worlds and comparing what the bodies end up with: velocities
 * after motion limits, damping and forces, the conditions for sleep, stacks that come to rest,
 * repeatability and heap use. Single-ball cases run in FreeBallWorld, where no gravity or contact
 * hides the island's own integration; the others use the shared world builders. BodyStateBits
 * turns a world into words, so that two worlds can be compared exactly. The island is never called
 * directly, so a failure may also come from the world or contact code around it.
 */
#include "engine/dynamics/peIsland.h"

#include "engine/common/peSettings.h"
#include "tests/dynamics/peSolverTestWorlds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace peSolverTest;

namespace
{

// A world without gravity holding one free ball, so that only the island's
// own integration acts on it.
struct FreeBallWorld
{
    FreeBallWorld() : world(peVec2(0.0f, 0.0f))
    {
        ball = AddBall(&world, peVec2(0.0f, 0.0f), 0.5f);
    }

    peWorld world;
    peBody* ball;
};

// Every state value of every body, in body-list order, as raw bits.
std::vector<uint32> BodyStateBits(const peWorld& world)
{
    std::vector<uint32> bits;
    // Copies the four bytes with memcpy, since reading a float through an integer pointer would
    // break the aliasing rules. Comparing words is stricter than comparing floats: 0.0 and -0.0
    // differ here, and equal NaN patterns match.
    auto push = [&bits](float32 value)
    {
        uint32 word;
        std::memcpy(&word, &value, sizeof(word));
        bits.push_back(word);
    };
    // Worlds are comparable when their bodies were created in the same order, as nothing in the
    // result says which six words belong to which body.
    for (const peBody* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
    {
        push(b->GetPosition().x);
        push(b->GetPosition().y);
        push(b->GetAngle());
        push(b->GetLinearVelocity().x);
        push(b->GetLinearVelocity().y);
        push(b->GetAngularVelocity());
    }
    return bits;
}

} // namespace

struct StepLimitCase
{
    // Becomes part of the test's name through CaseName, which turns characters other than letters
    // and digits into underscores. Names must stay distinct after that: "3 rad turn" gives
    // 3_rad_turn and "-3 rad turn" gives _3_rad_turn.
    const char* name;
    peVec2 velocity;         // m/s before the step
    float32 angularVelocity; // rad/s before the step
    // The limit acts on the length and keeps the direction: (-108, 144) has length 180, and
    // scaling by 120 / 180 gives (-72, 96). Limiting each axis by itself would give (-108, 120).
    peVec2 expectedVelocity; // m/s the body keeps
    float32 expectedAngularVelocity;
};

class IslandStepLimit : public ::testing::TestWithParam<StepLimitCase>
{
};

TEST_P(IslandStepLimit, Island_LimitsOneStepsMotionAndKeepsTheReducedVelocity)
{
    const StepLimitCase& c = GetParam();
    FreeBallWorld scene;
    scene.ball->SetLinearVelocity(c.velocity);
    scene.ball->SetAngularVelocity(c.angularVelocity);

    StepWorld(&scene.world, 1);

    peVec2 v = scene.ball->GetLinearVelocity();
    EXPECT_FLOAT_EQ(v.x, c.expectedVelocity.x) << c.name << ": kept linear velocity";
    EXPECT_FLOAT_EQ(v.y, c.expectedVelocity.y) << c.name << ": kept linear velocity";
    EXPECT_FLOAT_EQ(scene.ball->GetAngularVelocity(), c.expectedAngularVelocity)
        << c.name << ": kept angular velocity";

    // The body moved by exactly one step of the velocity it kept.
    EXPECT_NEAR(scene.ball->GetPosition().x, timeStep * c.expectedVelocity.x, 1e-5f) << c.name;
    EXPECT_NEAR(scene.ball->GetPosition().y, timeStep * c.expectedVelocity.y, 1e-5f) << c.name;
    EXPECT_NEAR(scene.ball->GetAngle(), timeStep * c.expectedAngularVelocity, 1e-5f) << c.name;
}

// At 60 Hz, 180 m/s would carry the body 3 m: it moves 2 m and keeps 120 m/s.
// 180 rad/s would turn it 3 rad: it turns π/2 and keeps 30π rad/s.
INSTANTIATE_TEST_SUITE_P(Island, IslandStepLimit,
                         ::testing::Values(StepLimitCase{"within limits", peVec2(60.0f, 0.0f),
                                                         30.0f, peVec2(60.0f, 0.0f), 30.0f},
                                           StepLimitCase{"3 m step", peVec2(180.0f, 0.0f), 0.0f,
                                                         peVec2(120.0f, 0.0f), 0.0f},
                                           StepLimitCase{"3 m diagonal step",
                                                         peVec2(-108.0f, 144.0f), 0.0f,
                                                         peVec2(-72.0f, 96.0f), 0.0f},
                                           StepLimitCase{"3 rad turn", peVec2(0.0f, 0.0f), 180.0f,
                                                         peVec2(0.0f, 0.0f), 30.0f * pe_piValue},
                                           StepLimitCase{"-3 rad turn", peVec2(0.0f, 0.0f), -180.0f,
                                                         peVec2(0.0f, 0.0f), -30.0f * pe_piValue}),
                         CaseName());

struct DampingCase
{
    const char* name;
    float32 damping;       // 1/s, applied to both linear and angular motion
    // The factor is 1 - h * damping, held between 0 and 1. At h = 1/60, damping 6 gives 0.9, 600
    // gives -9 and so 0, and -30 gives 1.5 and so 1.
    float32 expectedScale; // of both velocities after one step
};

class IslandDamping : public ::testing::TestWithParam<DampingCase>
{
};

TEST_P(IslandDamping, Island_ClampsDampingBetweenStoppingAndKeeping)
{
    const DampingCase& c = GetParam();
    FreeBallWorld scene;
    scene.ball->SetLinearDamping(c.damping);
    scene.ball->SetAngularDamping(c.damping);
    scene.ball->SetLinearVelocity(peVec2(3.0f, -2.0f));
    scene.ball->SetAngularVelocity(4.0f);

    StepWorld(&scene.world, 1);

    EXPECT_FLOAT_EQ(scene.ball->GetLinearVelocity().x, 3.0f * c.expectedScale) << c.name;
    EXPECT_FLOAT_EQ(scene.ball->GetLinearVelocity().y, -2.0f * c.expectedScale) << c.name;
    EXPECT_FLOAT_EQ(scene.ball->GetAngularVelocity(), 4.0f * c.expectedScale) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Island, IslandDamping,
    ::testing::Values(DampingCase{"no damping", 0.0f, 1.0f},
                      DampingCase{"ordinary damping", 6.0f, 1.0f - timeStep * 6.0f},
                      DampingCase{"h times damping is 1", 60.0f, 0.0f},
                      DampingCase{"h times damping above 1", 600.0f, 0.0f},
                      DampingCase{"negative damping does not amplify", -30.0f, 1.0f}),
    CaseName());

TEST(Island, Island_GravityScaleZeroCancelsGravityButForcesStillAct)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* floating = AddBall(&world, peVec2(0.0f, 0.0f), 0.5f);
    peBody* falling = AddBall(&world, peVec2(5.0f, 0.0f), 0.5f);
    floating->SetGravityScale(0.0f);
    // The mass is π/4, about 0.785, for radius 0.5 and density 1, so one step should give 2 / 60 /
    // 0.785, about 0.042 m/s. The force is applied before the step because the step is what turns
    // it into velocity.
    floating->ApplyForceToCenter(peVec2(2.0f, 0.0f));
    floating->ApplyTorque(0.5f);

    StepWorld(&world, 1);

    EXPECT_FLOAT_EQ(floating->GetLinearVelocity().x, timeStep * 2.0f / floating->GetMass())
        << "the force still acts";
    EXPECT_EQ(floating->GetLinearVelocity().y, 0.0f) << "gravity scale 0 cancels gravity";
    EXPECT_FLOAT_EQ(floating->GetAngularVelocity(), timeStep * 0.5f / floating->GetInertia())
        << "the torque still acts";
    EXPECT_FLOAT_EQ(falling->GetLinearVelocity().y, -10.0f * timeStep)
        << "a body with gravity scale 1 falls";
}

struct SleepCase
{
    const char* name;
    peVec2 velocity;
    float32 angularVelocity;
    // Passed to the step as its position iteration count. With 0 the position solve has no pass in
    // which to converge, so the island stays awake even at rest.
    int32 positionIters;
    bool sleepingAllowed;
    bool expectAsleep;
};

class IslandSleep : public ::testing::TestWithParam<SleepCase>
{
};

// Sleep needs three things at once: speeds not above the tolerances, permission from the body, and
// a converged position solve. Each case that stays awake breaks one of them. A speed equal to the
// tolerance still sleeps, while the next float above it does not, so the comparison must reject on
// greater-than.
TEST_P(IslandSleep, Island_SleepsOnlyWhenRestingStrictlyWithinTolerancesAndConverged)
{
    const SleepCase& c = GetParam();
    FreeBallWorld scene;
    scene.ball->SetSleepingAllowed(c.sleepingAllowed);
    scene.ball->SetLinearVelocity(c.velocity);
    scene.ball->SetAngularVelocity(c.angularVelocity);

    // Twice the sleep delay.
    StepWorld(&scene.world, 60, c.positionIters);

    EXPECT_EQ(scene.ball->IsAwake(), !c.expectAsleep)
        << c.name << ": expected the ball " << (c.expectAsleep ? "asleep" : "awake");
    if (c.expectAsleep)
    {
        EXPECT_EQ(scene.ball->GetLinearVelocity().x, 0.0f) << "sleep zeroes the velocity";
        EXPECT_EQ(scene.ball->GetAngularVelocity(), 0.0f) << "sleep zeroes the velocity";
    }
}

// No gravity, contact or damping alters the speed during the 60 steps, so the boundary cases stay
// at the value they start with. nextafter towards 1 gives the smallest float above the tolerance.
INSTANTIATE_TEST_SUITE_P(
    Island, IslandSleep,
    ::testing::Values(SleepCase{"at rest", peVec2(0.0f, 0.0f), 0.0f, 3, true, true},
                      SleepCase{"exactly the linear tolerance",
                                peVec2(pe_sleepLinearTolerance, 0.0f), 0.0f, 3, true, true},
                      SleepCase{"just above the linear tolerance",
                                peVec2(std::nextafter(pe_sleepLinearTolerance, 1.0f), 0.0f), 0.0f,
                                3, true, false},
                      SleepCase{"exactly the angular tolerance", peVec2(0.0f, 0.0f),
                                pe_sleepAngularTolerance, 3, true, true},
                      SleepCase{"just above the angular tolerance", peVec2(0.0f, 0.0f),
                                std::nextafter(pe_sleepAngularTolerance, 1.0f), 3, true, false},
                      SleepCase{"sleeping forbidden", peVec2(0.0f, 0.0f), 0.0f, 3, false, false},
                      SleepCase{"no position iterations never converge", peVec2(0.0f, 0.0f), 0.0f,
                                0, true, false}),
    CaseName());

TEST(Island, Island_RestingBodyFallsAsleepAfterTheSleepDelay)
{
    // Resting from the first step, the ball falls asleep in the step that brings its
    // resting time to the 0.5 s delay: the 30th of 1/60 s, or the 31st if the float
    // sum of thirty steps falls just short of 0.5.
    for (float32 hertz : {60.0f, 30.0f})
    {
        FreeBallWorld scene;
        const float32 h = 1.0f / hertz;
        // The added 0.5 rounds to the nearest step before int32 cuts the fraction off: a 0.5 s
        // delay gives 30 steps at 60 Hz and 15 at 30 Hz. Running both rates shows that the delay
        // counts time, not steps.
        const int32 delaySteps = int32(pe_sleepDelay * hertz + 0.5f);
        int32 firstAsleep = 0;
        // Stops at the first step that ends asleep. The cap of four delays ends the loop for a
        // ball that never sleeps; firstAsleep then stays 0 and the lower bound fails.
        for (int32 step = 1; step <= 4 * delaySteps && firstAsleep == 0; ++step)
        {
            scene.world.Step(h, 8, 3);
            firstAsleep = scene.ball->IsAwake() ? 0 : step;
        }
        EXPECT_GE(firstAsleep, delaySteps) << hertz << " Hz: asleep too early";
        EXPECT_LE(firstAsleep, delaySteps + 1) << hertz << " Hz: asleep too late (0: never)";
    }
}

TEST(Island, Island_BodyThatForbidsSleepKeepsItsWholeIslandAwake)
{
    peWorld world(peVec2(0.0f, -10.0f));
    AddGroundEdge(&world);
    peBody* bottom = AddBox(&world, peVec2(0.0f, 0.5f), 0.5f, 0.5f);
    peBody* top = AddBox(&world, peVec2(0.0f, 1.5f), 0.5f, 0.5f);
    // Shares the static ground with the stack but touches neither of its boxes. It can sleep only
    // if a static body does not join the islands resting on it, so it shows that the ground does
    // not pass wakefulness along.
    peBody* apart = AddBox(&world, peVec2(10.0f, 0.5f), 0.5f, 0.5f);
    top->SetSleepingAllowed(false);

    StepWorld(&world, 240);

    EXPECT_TRUE(top->IsAwake()) << "the body that forbids sleep stays awake";
    EXPECT_TRUE(bottom->IsAwake()) << "its resting neighbour stays awake with it";
    EXPECT_FALSE(apart->IsAwake()) << "an unconnected resting box still falls asleep";
}

TEST(Island, Island_BoxDroppedOnEdgeGroundComesToRestAndFallsAsleep)
{
    peWorld world(peVec2(0.0f, -10.0f));
    AddGroundEdge(&world);
    // Falls about 3.5 m, which takes roughly 0.84 s at 10 m/s², leaving some 4 s of the 5 s run
    // for settling and the sleep delay.
    peBody* box = AddBox(&world, peVec2(0.0f, 4.0f), 0.5f, 0.5f);

    StepWorld(&world, 300);

    EXPECT_FALSE(box->IsAwake()) << "the box should be asleep after 5 s";
    // Resting on its face: centre half a box plus the skins above the edge, less the slop.
    EXPECT_NEAR(box->GetPosition().y, 0.5f + 0.02f - pe_linearTolerance, 0.003f)
        << "the box should rest on the ground";
    EXPECT_NEAR(box->GetPosition().x, 0.0f, 0.01f) << "a straight drop does not slide";
    EXPECT_NEAR(box->GetAngle(), 0.0f, 0.01f) << "a straight drop does not tip";
}

TEST(Island, Island_PyramidOf210BoxesStandsAndFallsAsleep)
{
    const int32 rows = 20;
    peWorld world(peVec2(0.0f, -10.0f));
    std::vector<peBody*> boxes = AddPyramid(&world, rows);
    ASSERT_EQ(boxes.size(), 210u);

    std::vector<float32> startX;
    for (const peBody* b : boxes)
    {
        startX.push_back(b->GetPosition().x);
    }

    StepWorld(&world, 600);

    // The rows start 0.25 m apart and close those gaps as they land, so that
    // row i ends near 0.5 + i, a little lower for the slop each layer keeps.
    int32 awake = 0;
    size_t k = 0;
    for (int32 row = 0; row < rows; ++row)
    {
        // Row i holds rows - i boxes, so column starts at row. k runs on across rows and depends
        // on the builder listing the boxes row by row from the bottom.
        for (int32 column = row; column < rows; ++column, ++k)
        {
            const peBody* b = boxes[k];
            awake += b->IsAwake() ? 1 : 0;
            peVec2 p = b->GetPosition();
            EXPECT_NEAR(p.x, startX[k], 0.2f) << "box " << k << " in row " << row << " slid away";
            EXPECT_NEAR(p.y, 0.5f + float32(row), 0.3f)
                << "box " << k << " in row " << row << " fell off or sank";
            EXPECT_NEAR(b->GetAngle(), 0.0f, 0.1f) << "box " << k << " in row " << row << " tipped";
        }
    }
    EXPECT_EQ(awake, 0) << "every box should be asleep after 10 s";
}

TEST(Island, Island_PositionIterationsStopOnceWithinTolerance)
{
    // A box resting exactly at the slop is within tolerance after the first
    // pass, so any further passes must not run: 3 and 50 allowed passes give
    // bit-identical worlds. A deep overlap is not, so a second pass runs.
    auto build = [](peWorld* world, float32 overlap)
    {
        AddGroundEdge(world);
        // Box and edge skins together are 0.02 thick.
        AddBox(world, peVec2(0.0f, 0.5f + 0.02f - overlap), 0.5f, 0.5f);
    };

    peWorld resting3(peVec2(0.0f, 0.0f));
    peWorld resting50(peVec2(0.0f, 0.0f));
    build(&resting3, pe_linearTolerance);
    build(&resting50, pe_linearTolerance);
    StepWorld(&resting3, 10, 3);
    StepWorld(&resting50, 10, 50);
    EXPECT_EQ(BodyStateBits(resting3), BodyStateBits(resting50))
        << "a converged position solve should end after its first pass";

    peWorld deep1(peVec2(0.0f, 0.0f));
    peWorld deep2(peVec2(0.0f, 0.0f));
    build(&deep1, 0.3f);
    build(&deep2, 0.3f);
    // A single step keeps the pass count the sole difference; over many steps both boxes could
    // work their way out and end alike.
    StepWorld(&deep1, 1, 1);
    StepWorld(&deep2, 1, 2);
    EXPECT_NE(BodyStateBits(deep1), BodyStateBits(deep2))
        << "an unconverged position solve should run its next pass";
}

TEST(Island, Island_SameWorldTwiceStepsBitIdentically)
{
    auto build = [](peWorld* world)
    {
        AddPyramid(world, 10);
        for (int32 i = 0; i < 5; ++i)
        {
            AddBall(world, peVec2(-6.0f + 2.5f * float32(i), 16.0f + float32(i)), 0.4f);
        }
    };
    peWorld first(peVec2(0.0f, -10.0f));
    peWorld second(peVec2(0.0f, -10.0f));
    build(&first);
    build(&second);

    // Both worlds exist at once and at different addresses, so a result that depends on pointer
    // order or on state shared between worlds can show up as a mismatch.
    StepWorld(&first, 600);
    StepWorld(&second, 600);

    EXPECT_EQ(BodyStateBits(first), BodyStateBits(second))
        << "positions, angles and velocities should match bit for bit";
}

class IslandSteadyStep : public ::testing::TestWithParam<bool>
{
};

TEST_P(IslandSteadyStep, Step_AllocatesNothingOnceContactsExist)
{
    bool continuous = GetParam();
    peWorld world(peVec2(0.0f, -10.0f));
    world.SetContinuousPhysics(continuous);
    // Kept awake so that every one of the measured steps solves the whole pyramid.
    world.SetAllowSleeping(false);
    std::vector<peBody*> boxes = AddPyramid(&world, 10);

    // Let the contacts and the broad-phase buffers come into being.
    StepWorld(&world, 10);
    ASSERT_GT(world.GetContactCount(), 0);

    // The counter is read as a difference, so allocations made while building and warming up do
    // not matter. Nothing but stepping may stand between the two reads.
    int32 before = peGetAllocationCount();
    StepWorld(&world, 100);
    int32 after = peGetAllocationCount();

    // A sleeping pyramid could pass the heap check without solving anything, so the last box, the
    // top one, has to be awake.
    ASSERT_TRUE(boxes.back()->IsAwake()) << "the pyramid should still be awake and solving";
    EXPECT_EQ(after - before, 0) << "a steady step should not touch the heap (continuous "
                                 << (continuous ? "on" : "off") << ")";
}

// CaseName reads param.name, which a bool lacks, so this suite brings its own naming.
INSTANTIATE_TEST_SUITE_P(Island, IslandSteadyStep, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return std::string(info.param ? "ContinuousOn" : "ContinuousOff"); });
