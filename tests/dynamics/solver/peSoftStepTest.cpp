// The soft-step solver: what users of a stiff, sub-stepped solver rely on, and the settings
// it refuses.

#include "tests/dynamics/peSolverTestWorlds.h"

#include "app/framework/LargeWorlds.h"
#include "engine/dynamics/solver/peSolverSettings.h"

#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/peWorldCallbacks.h"

#include <cmath>
#include <limits>
#include <utility>

using namespace peSolverTest;

namespace
{

float32 HighestDynamicCentre(const peWorld& world)
{
    float32 top = -pe_largeFloat;
    for (const peBody* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
    {
        if (b->GetType() == pe_dynamicBody)
        {
            top = std::max(top, b->GetWorldCenter().y);
        }
    }
    return top;
}

int32 AwakeDynamicBodies(const peWorld& world)
{
    int32 awake = 0;
    for (const peBody* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
    {
        awake += b->GetType() == pe_dynamicBody && b->IsAwake() ? 1 : 0;
    }
    return awake;
}

struct PyramidCase
{
    const char* name;
    int32 rows;
    float32 lowestTop; ///< metres, after 500 steps; the top box starts at rows − 0.5
};

class SoftStepPyramid : public ::testing::TestWithParam<PyramidCase>
{
};

} // namespace

// Every build gives the same bits, so the optimised build's run covers the unoptimised
// sanitizer build, which would take minutes over these big pyramids.
#ifndef NDEBUG
#define PE_SKIP_BIG_PYRAMID() GTEST_SKIP() << "run in the optimised build"
#else
#define PE_SKIP_BIG_PYRAMID() static_cast<void>(0)
#endif

TEST_P(SoftStepPyramid, StandsAfter500Steps)
{
    PE_SKIP_BIG_PYRAMID();
    const PyramidCase& c = GetParam();
    peWorld world(peVec2(0.0f, -10.0f));
    world.SetAllowSleeping(false);
    UseSoftStep(&world);
    BuildStandingPyramid(&world, c.rows);
    StepWorld(&world, 500);
    float32 top = HighestDynamicCentre(world);
    EXPECT_GE(top, c.lowestTop) << c.name << ": top box at " << top << " m";
}

// The sequential-impulse solver ends at 99.09 m and 158.5 m.
INSTANTIATE_TEST_SUITE_P(SoftStep, SoftStepPyramid,
                         ::testing::Values(PyramidCase{"rows 100", 100, 99.2f},
                                           PyramidCase{"rows 160", 160, 158.8f}),
                         CaseName());

// Its bodies must all come under the sleep tolerance together and stay there for the sleep
// delay; a pyramid that keeps swaying on its contact springs never does.
TEST(SoftStepSleep, StandingPyramidOf100RowsIsAsleepByStep400)
{
    PE_SKIP_BIG_PYRAMID();
    peWorld world(peVec2(0.0f, -10.0f));
    UseSoftStep(&world);
    BuildStandingPyramid(&world, 100);
    StepWorld(&world, 400);
    EXPECT_EQ(AwakeDynamicBodies(world), 0) << "bodies still awake after 400 steps";
}

// A contact spring's stiffness goes with the lighter body's mass: under 511 times its own
// weight the lowest box's springs would give by about a metre and the stack sink into itself.
// The stack's contacts form a chain of very different masses, solved exactly and rigidly.
// Built with the boxes' skins overlapping; only the ground's skin lifts the stack (1.5 cm).
TEST(SoftStepStack, TenBoxesEachTwiceAsHeavyAsTheOneBelowStand)
{
    peWorld world(peVec2(0.0f, -10.0f));
    world.SetAllowSleeping(false);
    UseSoftStep(&world);
    AddGroundEdge(&world);
    peBody* top = nullptr;
    float32 density = 1.0f;
    for (int32 i = 0; i < 10; ++i)
    {
        top = AddBox(&world, peVec2(0.0f, 0.5f + float32(i)), 0.5f, 0.5f, density, 0.6f);
        density *= 2.0f;
    }
    peVec2 start = top->GetPosition();
    StepWorld(&world, 1000);
    float32 moved = peDistanceBetween(start, top->GetPosition());
    EXPECT_LE(moved, 0.1f) << "the heaviest box moved " << moved << " m";
}

namespace
{

// The gaps, as drawn, between the ground and a resting box and between it and a box on top
// (metres), after two seconds with the given solver.
std::pair<float32, float32> RestingGaps(peSolverKind kind)
{
    peWorld world(peVec2(0.0f, -10.0f));
    world.SetAllowSleeping(false);
    peSolverSettings settings;
    settings.kind = kind;
    world.SetSolverSettings(settings);
    AddGroundEdge(&world);
    peBody* lower = AddBox(&world, peVec2(0.0f, 0.5f), 0.5f, 0.5f);
    peBody* upper = AddBox(&world, peVec2(0.0f, 1.5f), 0.5f, 0.5f);
    StepWorld(&world, 120);
    float32 lowerY = lower->GetPosition().y;
    return {lowerY - 0.5f, (upper->GetPosition().y - 0.5f) - (lowerY + 0.5f)};
}

} // namespace

// Resting shapes keep their skins (polygons and edges carry 1 cm each, not drawn) overlapping
// by the engine's small tolerance, with either solver: a user sees the same 1.5 cm gap, the
// soft-step springs giving under one box's weight well under 2 mm of it.
TEST(SoftStepRest, BoxesRestWithTheDefaultSolversGaps)
{
    std::pair<float32, float32> soft = RestingGaps(peSolverKind::softStep);
    std::pair<float32, float32> reference = RestingGaps(peSolverKind::sequentialImpulse);
    EXPECT_NEAR(soft.first, reference.first, 0.002f) << "box above the ground";
    EXPECT_NEAR(soft.second, reference.second, 0.002f) << "box above the box below";
    for (float32 gap : {soft.first, soft.second})
    {
        EXPECT_GT(gap, 0.0f) << "the boxes overlap as drawn";
        EXPECT_LT(gap, 0.02f) << "the boxes float apart";
    }
}

namespace
{

struct SlopeCase
{
    const char* name;
    float32 friction;
    bool holds;
};

class SoftStepSlope : public ::testing::TestWithParam<SlopeCase>
{
};

} // namespace

// A box at rest on a 30° slope: it holds when friction exceeds tan 30° ≈ 0.577.
TEST_P(SoftStepSlope, BoxOnThirtyDegrees)
{
    const SlopeCase& c = GetParam();
    peWorld world(peVec2(0.0f, -10.0f));
    world.SetAllowSleeping(false);
    UseSoftStep(&world);

    const float32 angle = pe_piValue / 6.0f;
    peBodyDef groundDef;
    groundDef.angle = angle;
    peBody* ground = world.CreateBody(&groundDef);
    pePolygonShape slope;
    slope.SetAsBox(20.0f, 0.5f);
    peFixtureDef slopeFixture;
    slopeFixture.shape = &slope;
    slopeFixture.friction = c.friction;
    ground->CreateFixture(&slopeFixture);

    // Resting on the surface, 0.5 m above it along its normal.
    peVec2 normal(-std::sin(angle), std::cos(angle));
    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.position = (0.5f + 0.5f) * normal;
    bd.angle = angle;
    peBody* box = world.CreateBody(&bd);
    pePolygonShape shape;
    shape.SetAsBox(0.5f, 0.5f);
    peFixtureDef fd;
    fd.shape = &shape;
    fd.density = 1.0f;
    fd.friction = c.friction;
    box->CreateFixture(&fd);

    // Along the slope: the first steps push the box out of the surface's skin along the normal.
    peVec2 along(std::cos(angle), std::sin(angle));
    peVec2 start = box->GetPosition();
    StepWorld(&world, 600);
    float32 moved = peAbs(peDot(box->GetPosition() - start, along));
    if (c.holds)
    {
        EXPECT_LE(moved, 0.01f) << c.name << ": the box crept " << moved << " m";
    }
    else
    {
        EXPECT_GT(moved, 1.0f) << c.name << ": the box moved only " << moved << " m";
    }
}

INSTANTIATE_TEST_SUITE_P(SoftStep, SoftStepSlope,
                         ::testing::Values(SlopeCase{"friction 0.7 holds", 0.7f, true},
                                           SlopeCase{"friction 0.3 slides", 0.3f, false}),
                         CaseName());

namespace
{

// The peaks of a ball dropped from 5 m onto the ground (centre heights above its resting
// height), over the bounces it makes in 15 s.
std::vector<float32> BouncePeaks(float32 restitution)
{
    peWorld world(peVec2(0.0f, -10.0f));
    UseSoftStep(&world);
    AddGroundEdge(&world, 40.0f, 0.0f);
    const float32 radius = 0.5f;
    peBody* ball = AddBall(&world, peVec2(0.0f, radius + 5.0f), radius, 1.0f, restitution);

    std::vector<float32> peaks;
    float32 previousVelocity = 0.0f;
    for (int32 i = 0; i < 900; ++i)
    {
        world.Step(timeStep, velocityIterations, positionIterations);
        float32 velocity = ball->GetLinearVelocity().y;
        if (previousVelocity > 0.0f && velocity <= 0.0f)
        {
            peaks.push_back(ball->GetPosition().y - radius);
        }
        previousVelocity = velocity;
    }
    return peaks;
}

} // namespace

TEST(SoftStepRestitution, RestitutionOneKeepsTheBounceHeight)
{
    std::vector<float32> peaks = BouncePeaks(1.0f);
    ASSERT_GE(peaks.size(), 5u) << "the ball bounced " << peaks.size() << " times";
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_GE(peaks[i], 0.95f * 5.0f) << "bounce " << i + 1 << " reached " << peaks[i] << " m";
    }
}

TEST(SoftStepRestitution, RestitutionZeroDoesNotBounce)
{
    std::vector<float32> peaks = BouncePeaks(0.0f);
    for (size_t i = 0; i < peaks.size(); ++i)
    {
        EXPECT_LE(peaks[i], 0.01f) << "bounce " << i + 1 << " reached " << peaks[i] << " m";
    }
}

namespace
{

struct BadSettingCase
{
    const char* name;
    void (*spoil)(peSolverSettings* settings);
};

class SoftStepSettingsRefused : public ::testing::TestWithParam<BadSettingCase>
{
};

const float32 notANumber = std::numeric_limits<float32>::quiet_NaN();
const float32 infinite = std::numeric_limits<float32>::infinity();

} // namespace

TEST_P(SoftStepSettingsRefused, CheckNamesTheProblemAndClampGivesUsableSettings)
{
    peSolverSettings settings;
    settings.kind = peSolverKind::softStep;
    ASSERT_EQ(peCheckSolverSettings(settings), nullptr) << "the defaults are usable";
    GetParam().spoil(&settings);
    EXPECT_NE(peCheckSolverSettings(settings), nullptr) << GetParam().name << " was accepted";
    peSolverSettings clamped = peClampSolverSettings(settings);
    EXPECT_EQ(peCheckSolverSettings(clamped), nullptr) << GetParam().name << " after clamping";
}

INSTANTIATE_TEST_SUITE_P(
    SoftStep, SoftStepSettingsRefused,
    ::testing::Values(
        BadSettingCase{"no sub-steps", [](peSolverSettings* s) { s->subSteps = 0; }},
        BadSettingCase{"65 sub-steps", [](peSolverSettings* s) { s->subSteps = 65; }},
        BadSettingCase{"negative stiffness", [](peSolverSettings* s) { s->contactHertz = -1.0f; }},
        BadSettingCase{"stiffness not a number",
                       [](peSolverSettings* s) { s->contactHertz = notANumber; }},
        BadSettingCase{"infinite damping",
                       [](peSolverSettings* s) { s->contactDampingRatio = infinite; }},
        BadSettingCase{"negative joint stiffness",
                       [](peSolverSettings* s) { s->jointHertz = -5.0f; }},
        BadSettingCase{"negative joint damping",
                       [](peSolverSettings* s) { s->jointDampingRatio = -0.1f; }},
        BadSettingCase{"negative push-out", [](peSolverSettings* s) { s->pushoutSpeed = -1.0f; }},
        BadSettingCase{"negative threshold",
                       [](peSolverSettings* s) { s->restitutionThreshold = -1.0f; }},
        BadSettingCase{"no joint passes", [](peSolverSettings* s) { s->jointIterations = 0; }},
        BadSettingCase{"65 relax passes", [](peSolverSettings* s) { s->relaxIterations = 65; }}),
    CaseName());

TEST(SoftStepSettings, EdgesOfTheRangesAreAccepted)
{
    peSolverSettings settings;
    settings.subSteps = 1;
    EXPECT_EQ(peCheckSolverSettings(settings), nullptr);
    settings.subSteps = 64;
    settings.contactHertz = 0.0f;
    settings.contactDampingRatio = 0.0f;
    settings.relaxIterations = 0;
    EXPECT_EQ(peCheckSolverSettings(settings), nullptr);
}

TEST(SoftStepSettings, NamesRoundTrip)
{
    for (peSolverKind kind : {peSolverKind::sequentialImpulse, peSolverKind::softStep})
    {
        peSolverKind parsed = peSolverKind::sequentialImpulse;
        ASSERT_TRUE(peParseSolverName(peSolverName(kind), &parsed));
        EXPECT_EQ(parsed, kind);
    }
    peSolverKind untouched = peSolverKind::softStep;
    EXPECT_FALSE(peParseSolverName("soft", &untouched));
    EXPECT_EQ(untouched, peSolverKind::softStep);
}

namespace
{

// Sums the normal impulses post-solve reports over one step.
class NormalImpulseSum : public peContactListener
{
public:
    void PostSolve(peContact* contact, const peContactImpulse* impulse) override
    {
        peNotUsed(contact);
        for (int32 i = 0; i < impulse->count; ++i)
        {
            sum += impulse->normalImpulses[i];
        }
    }
    float32 sum = 0.0f;
};

} // namespace

// What users read of a resting box's contact is the whole step's impulse, m·g·dt, with any
// sub-step count: post-solve reports it summed over the sub-steps, the manifold holds the
// last sub-step's impulse scaled to the step. A count of sub-steps left out of either gives a
// share of the weight; the next step starts from the manifold's, so that share would sink it.
TEST(SoftStepImpulses, RestingBoxReportsItsWeightOverTheStep)
{
    for (int32 subSteps : {1, 4, 7})
    {
        peWorld world(peVec2(0.0f, -10.0f));
        world.SetAllowSleeping(false);
        peSolverSettings settings;
        settings.kind = peSolverKind::softStep;
        settings.subSteps = subSteps;
        world.SetSolverSettings(settings);
        AddGroundEdge(&world);
        peBody* box = AddBox(&world, peVec2(0.0f, 0.5f), 0.5f, 0.5f, 2.0f);
        StepWorld(&world, 120);

        NormalImpulseSum reported;
        world.SetContactListener(&reported);
        world.Step(timeStep, velocityIterations, positionIterations);
        world.SetContactListener(nullptr);

        float32 held = 0.0f;
        for (const peContact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
        {
            for (int32 i = 0; i < c->GetManifold()->pointCount; ++i)
            {
                held += c->GetManifold()->points[i].normalImpulse;
            }
        }
        float32 weight = box->GetMass() * 10.0f * timeStep;
        EXPECT_NEAR(reported.sum, weight, 0.01f * weight) << subSteps << " sub-steps, post-solve";
        EXPECT_NEAR(held, weight, 0.01f * weight) << subSteps << " sub-steps, manifold";
    }
}
