/*
 * Builds small worlds, steps them and compares what the contact solver leaves behind with
 * hand-worked numbers. Many tests share one path: a ground and one or more bodies, a listener set
 * for the steps to be measured, then checks on velocities, positions or the impulses the listener
 * copied. Listeners live on the test's stack, so they are taken off the world again before they go
 * out of scope. The time-of-impact tests bypass the world's step: they build a contact by hand and
 * give it to an island that is solved directly.
 */
#include "engine/dynamics/contacts/peContactSolver.h"

#include "engine/common/peBlockAllocator.h"
#include "engine/common/peStackAllocator.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/peIsland.h"
#include "engine/dynamics/peWorldCallbacks.h"
#include "tests/dynamics/peSolverTestWorlds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace peSolverTest;

namespace
{

// Records every impulse report of one step.
struct ImpulseRecorder : peContactListener
{
    // Copies the impulse by value, so the reports outlast the callback. The contact is kept only
    // as a pointer owned elsewhere, so tests read it before they step the world again.
    void PostSolve(peContact* contact, const peContactImpulse* impulse) override
    {
        reports.push_back(Report{contact, *impulse});
    }

    struct Report
    {
        peContact* contact;
        peContactImpulse impulse;
    };
    std::vector<Report> reports;
};

// Sets one tangent speed on every contact before it is solved.
struct ConveyorListener : peContactListener
{
    explicit ConveyorListener(float32 speedIn) : speed(speedIn) {}

    // Sets the speed anew in each call because every contact update clears the tangent speed; set
    // once, it would drive the box for a single step only.
    void PreSolve(peContact* contact, const peManifold*) override
    {
        contact->SetTangentSpeed(speed);
    }

    float32 speed;
};

} // namespace

struct RestitutionCase
{
    const char* name;
    float32 approachSpeed; // m/s towards the ground
    float32 restitution;
    float32 expectedReboundSpeed; // m/s away from the ground after the impact step
};

class ContactSolverRestitution : public ::testing::TestWithParam<RestitutionCase>
{
};

// Without gravity the contact is the only thing that can change the ball's velocity, so the speed
// after one step is the rebound itself. The ball starts in touch, so the impact falls in that
// first step.
TEST_P(ContactSolverRestitution, ContactSolver_BouncesOnlyImpactsFasterThanTheThreshold)
{
    const RestitutionCase& c = GetParam();
    peWorld world(peVec2(0.0f, 0.0f));
    AddGroundEdge(&world);
    // Just touching the edge's skin.
    peBody* ball = AddBall(&world, peVec2(0.0f, 0.5f), 0.5f, 1.0f, c.restitution);
    ball->SetLinearVelocity(peVec2(0.0f, -c.approachSpeed));

    StepWorld(&world, 1);

    EXPECT_NEAR(ball->GetLinearVelocity().y, c.expectedReboundSpeed, 1e-3f) << c.name;
    EXPECT_NEAR(ball->GetLinearVelocity().x, 0.0f, 1e-6f) << c.name;
}

// Both elastic cases have restitution 1, so only the approach speed separates no bounce at 0.5 m/s
// from a full one at 5 m/s; the threshold lies between. Above it the rebound is restitution times
// approach speed, as in 0.5 × 5 = 2.5 m/s.
INSTANTIATE_TEST_SUITE_P(
    ContactSolver, ContactSolverRestitution,
    ::testing::Values(RestitutionCase{"slow elastic impact stays put", 0.5f, 1.0f, 0.0f},
                      RestitutionCase{"fast elastic impact bounces fully", 5.0f, 1.0f, 5.0f},
                      RestitutionCase{"fast half-elastic impact", 5.0f, 0.5f, 2.5f},
                      RestitutionCase{"fast inelastic impact", 5.0f, 0.0f, 0.0f}),
    CaseName());

struct SlidingCase
{
    const char* name;
    float32 friction;      // of both fixtures, so also of the contact
    float32 expectedSpeed; // m/s after 0.25 s of sliding from 3 m/s
    float32 tolerance;
};

class ContactSolverFriction : public ::testing::TestWithParam<SlidingCase>
{
};

// Both fixtures get the same friction because a contact takes the geometric mean: sqrt(0.6 × 0.6)
// is 0.6 again, so the case's value is the one the solver uses.
TEST_P(ContactSolverFriction, ContactSolver_FrictionSlowsASlidingBoxByCoulombsLaw)
{
    const SlidingCase& c = GetParam();
    peWorld world(peVec2(0.0f, -10.0f));
    AddGroundEdge(&world, 40.0f, c.friction);
    // A flat slab resting at the slop: it slides without tipping over even
    // when friction exceeds its width-to-height ratio.
    peBody* box = AddBox(&world, peVec2(0.0f, 0.265f), 2.0f, 0.25f, 1.0f, c.friction);
    box->SetLinearVelocity(peVec2(3.0f, 0.0f));

    ImpulseRecorder recorder;
    world.SetContactListener(&recorder);
    // Fifteen steps of 1/60 s make the 0.25 s. With friction 2 the slab could lose 20 × 0.25 = 5
    // m/s, more than its 3 m/s, so it has to stop at zero and not slide back.
    StepWorld(&world, 15);

    EXPECT_NEAR(box->GetLinearVelocity().x, c.expectedSpeed, c.tolerance) << c.name;
    ASSERT_FALSE(recorder.reports.empty()) << "the box should touch the ground";
    if (c.friction == 0.0f)
    {
        for (const ImpulseRecorder::Report& report : recorder.reports)
        {
            for (int32 i = 0; i < report.impulse.count; ++i)
            {
                EXPECT_EQ(report.impulse.tangentImpulses[i], 0.0f)
                    << "without friction no tangent impulse is applied";
            }
        }
    }
    // The recorder is declared after the world and destroyed before it, so the world must not keep
    // the pointer.
    world.SetContactListener(nullptr);
}

// Coulomb friction decelerates at friction × g: 0.6 × 10 m/s² over 0.25 s takes 1.5 m/s.
INSTANTIATE_TEST_SUITE_P(ContactSolver, ContactSolverFriction,
                         ::testing::Values(SlidingCase{"frictionless", 0.0f, 3.0f, 1e-5f},
                                           SlidingCase{"friction 0.6", 0.6f, 1.5f, 0.1f},
                                           SlidingCase{"friction 2 stops it", 2.0f, 0.0f, 1e-3f}),
                         CaseName());

class ContactSolverTangentSpeed : public ::testing::TestWithParam<float32>
{
};

TEST_P(ContactSolverTangentSpeed, ContactSolver_TangentSpeedDrivesARestingBoxToThatSpeed)
{
    float32 speed = GetParam();
    peWorld world(peVec2(0.0f, -10.0f));
    AddGroundEdge(&world, 40.0f, 1.0f);
    // The bottom face starts 0.015 above the edge, which is 0.005 inside the combined skin of
    // 0.02, so the box is in contact from the first step and does not drop.
    peBody* box = AddBox(&world, peVec2(0.0f, 0.515f), 0.5f, 0.5f, 1.0f, 1.0f);

    ConveyorListener conveyor(speed);
    world.SetContactListener(&conveyor);
    // Friction 1 under a gravity of 10 can change the speed by up to 10 m/s², so 2 m/s takes about
    // 0.2 s. The 2 s run leaves ample time to settle at the surface speed.
    StepWorld(&world, 120);
    world.SetContactListener(nullptr);

    // The edge is fixture A with normal +y, so the tangent (n.y, −n.x) is +x.
    EXPECT_NEAR(box->GetLinearVelocity().x, speed, 0.01f)
        << "the box should ride the surface at the tangent speed";
    EXPECT_TRUE(box->IsAwake());
}

INSTANTIATE_TEST_SUITE_P(ContactSolver, ContactSolverTangentSpeed, ::testing::Values(1.0f, -2.0f),
                         [](const ::testing::TestParamInfo<float32>& info)
                         { return std::string(info.param > 0.0f ? "Forward" : "Backward"); });

struct BlockCase
{
    const char* name;
    // The points sit at ±halfWidth, and with the ground fixed k11² / det K depends only on the
    // box's shape. For half extents 0.5 by 0.5 it is 6.25 / 6, about 1.04; for 0.001 by 0.5 it is
    // about 20,000, far over the limit of 1000, so only one point is solved.
    float32 halfWidth; // of a box standing on the ground (metres)
    int32 expectedSolvedPoints;
};

class ContactSolverBlock : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P(ContactSolverBlock, ContactSolver_SolvesBothPointsAtOnceUnlessTheyAreNearlyRedundant)
{
    const BlockCase& c = GetParam();
    peWorld world(peVec2(0.0f, -10.0f));
    AddGroundEdge(&world);
    AddBox(&world, peVec2(0.0f, 0.515f), c.halfWidth, 0.5f);

    ImpulseRecorder recorder;
    world.SetContactListener(&recorder);
    StepWorld(&world, 1);
    world.SetContactListener(nullptr);

    ASSERT_EQ(recorder.reports.size(), 1u) << c.name;
    const ImpulseRecorder::Report& report = recorder.reports[0];
    // The manifold keeps two points in both cases, which shows that the sliver's second point is
    // left out by the solver and not by collision detection.
    ASSERT_EQ(report.contact->GetManifold()->pointCount, 2) << c.name << ": flat face on ground";
    EXPECT_EQ(report.impulse.count, c.expectedSolvedPoints) << c.name;
    EXPECT_GT(report.impulse.normalImpulses[0], 0.0f) << c.name;
    // For the sliver count is 1, so entry 1 is checked: code that reads past count should find
    // zero, not leftover values.
    for (int32 i = report.impulse.count; i < pe_manifoldPointCount; ++i)
    {
        EXPECT_EQ(report.impulse.normalImpulses[i], 0.0f) << c.name << ": unsolved entry " << i;
        EXPECT_EQ(report.impulse.tangentImpulses[i], 0.0f) << c.name << ": unsolved entry " << i;
    }
}

// A 1 m box gives a well-conditioned pair; a box 2 mm wide puts the two points
// so close together that k11² ≥ 1000 det K.
INSTANTIATE_TEST_SUITE_P(ContactSolver, ContactSolverBlock,
                         ::testing::Values(BlockCase{"unit box", 0.5f, 2},
                                           BlockCase{"sliver", 0.001f, 1}),
                         CaseName());

TEST(ContactSolver, ContactSolver_TippingBoxPushesOnlyAtTheCornerThatComesDown)
{
    // A box resting on its face is set turning: one bottom corner comes down and must
    // be stopped, the other lifts and must be let go. Either sign picks the other
    // manifold point, so between them both one-point cases of the block solve run.
    for (float32 spin : {2.0f, -2.0f})
    {
        peWorld world(peVec2(0.0f, -10.0f));
        world.SetAllowSleeping(false);
        AddGroundEdge(&world);
        peBody* box = AddBox(&world, peVec2(0.0f, 0.515f), 0.5f, 0.5f);
        StepWorld(&world, 30);
        // At 2 rad/s and half a metre to either side of the centre, one bottom corner now moves
        // down at about 1 m/s and the other up at the same speed.
        box->SetAngularVelocity(spin);

        ImpulseRecorder recorder;
        world.SetContactListener(&recorder);
        StepWorld(&world, 1);
        world.SetContactListener(nullptr);

        ASSERT_EQ(recorder.reports.size(), 1u) << "spin " << spin;
        const peContactImpulse& impulse = recorder.reports[0].impulse;
        // The count is the number of points solved, not of those that push, so it stays 2 though
        // one impulse ends at zero.
        ASSERT_EQ(impulse.count, 2) << "spin " << spin;
        const float32 larger = peMax(impulse.normalImpulses[0], impulse.normalImpulses[1]);
        const float32 smaller = peMin(impulse.normalImpulses[0], impulse.normalImpulses[1]);
        EXPECT_GT(larger, 0.0f) << "spin " << spin << ": the falling corner must be stopped";
        EXPECT_EQ(smaller, 0.0f) << "spin " << spin << ": the lifting corner must not be held";

        // Counter-clockwise spin brings the left corner down.
        const float32 side = spin > 0.0f ? -1.0f : 1.0f;
        const peVec2 down = box->GetWorldPoint(peVec2(0.5f * side, -0.5f));
        const peVec2 up = box->GetWorldPoint(peVec2(-0.5f * side, -0.5f));
        EXPECT_NEAR(box->GetLinearVelocityFromWorldPoint(down).y, 0.0f, 5e-2f)
            << "spin " << spin << ": the corner that came down should rest on the ground";
        EXPECT_GT(box->GetLinearVelocityFromWorldPoint(up).y, 0.5f)
            << "spin " << spin << ": the other corner should rise";
    }
}

struct WarmStartCase
{
    const char* name;
    float32 nextStep; // seconds, after steps of timeStep
    bool warmStarting;
    // This is nextStep / timeStep, or 0 with warm starting off. An impulse is force times time, so
    // the same load over a step twice as long needs twice the impulse.
    float32 expectedRatio; // of the carried impulses to the stored ones
};

class ContactSolverWarmStart : public ::testing::TestWithParam<WarmStartCase>
{
};

TEST_P(ContactSolverWarmStart, ContactSolver_WarmStartCarriesStoredImpulsesScaledByTheStepRatio)
{
    const WarmStartCase& c = GetParam();
    peWorld world(peVec2(0.0f, -10.0f));
    world.SetAllowSleeping(false);
    AddGroundEdge(&world);
    AddBox(&world, peVec2(0.0f, 0.515f), 0.5f, 0.5f);
    StepWorld(&world, 30);

    ImpulseRecorder stored;
    world.SetContactListener(&stored);
    StepWorld(&world, 1);

    // Without velocity iterations the reported impulses are the warm-start ones.
    ImpulseRecorder carried;
    world.SetContactListener(&carried);
    world.SetWarmStarting(c.warmStarting);
    world.Step(c.nextStep, 0, positionIterations);
    world.SetContactListener(nullptr);

    ASSERT_EQ(stored.reports.size(), 1u);
    ASSERT_EQ(carried.reports.size(), 1u);
    const peContactImpulse& before = stored.reports[0].impulse;
    const peContactImpulse& after = carried.reports[0].impulse;
    ASSERT_EQ(before.count, 2) << "the box rests on its face";
    ASSERT_EQ(after.count, 2);
    for (int32 i = 0; i < 2; ++i)
    {
        // A stored impulse of zero would match at any ratio, so the comparison below means
        // something only if this one is positive.
        EXPECT_GT(before.normalImpulses[i], 0.0f);
        EXPECT_FLOAT_EQ(after.normalImpulses[i], c.expectedRatio * before.normalImpulses[i])
            << c.name << ": normal impulse of point " << i;
        EXPECT_FLOAT_EQ(after.tangentImpulses[i], c.expectedRatio * before.tangentImpulses[i])
            << c.name << ": tangent impulse of point " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ContactSolver, ContactSolverWarmStart,
    ::testing::Values(WarmStartCase{"same step", timeStep, true, 1.0f},
                      WarmStartCase{"twice as long", 2.0f * timeStep, true, 2.0f},
                      WarmStartCase{"half as long", 0.5f * timeStep, true, 0.5f},
                      WarmStartCase{"warm starting off", timeStep, false, 0.0f}),
    CaseName());

TEST(ContactSolver, ContactSolver_StackImpulsesStayNonNegativeAndCarryTheWeight)
{
    peWorld world(peVec2(0.0f, -10.0f));
    // Awake, so that the measured step solves the stack.
    world.SetAllowSleeping(false);
    AddGroundEdge(&world);
    std::vector<peBody*> boxes;
    for (int32 i = 0; i < 5; ++i)
    {
        boxes.push_back(AddBox(&world, peVec2(0.0f, 0.5f + 1.01f * float32(i)), 0.5f, 0.5f));
    }
    StepWorld(&world, 60);

    ImpulseRecorder recorder;
    world.SetContactListener(&recorder);
    StepWorld(&world, 1);
    world.SetContactListener(nullptr);

    float32 groundImpulse = 0.0f;
    for (const ImpulseRecorder::Report& report : recorder.reports)
    {
        for (int32 i = 0; i < report.impulse.count; ++i)
        {
            EXPECT_GE(report.impulse.normalImpulses[i], 0.0f) << "contacts only push";
        }
        // The ground can be either fixture, so both are asked. Only its contacts count towards the
        // sum: impulses between boxes act inside the stack and would add the weight of the upper
        // boxes again.
        bool onGround = report.contact->GetFixtureA()->GetBody()->GetType() == pe_staticBody ||
                        report.contact->GetFixtureB()->GetBody()->GetType() == pe_staticBody;
        if (onGround)
        {
            for (int32 i = 0; i < report.impulse.count; ++i)
            {
                groundImpulse += report.impulse.normalImpulses[i];
            }
        }
    }

    // Five unit boxes of density 1 weigh 50 N; over one step that is 50/60 N·s.
    EXPECT_NEAR(groundImpulse, 50.0f * timeStep, 0.02f * 50.0f * timeStep)
        << "the ground should carry the whole stack";
}

TEST(ContactSolver, ContactSolver_TouchingContactWithoutPointsAppliesNothing)
{
    // A sensor overlapping a sleeping stack becomes solid. Its contact is not
    // updated while the stack sleeps, so it is still touching with no points
    // when an awake neighbour pulls the stack into an island.
    peWorld world(peVec2(0.0f, -10.0f));
    AddGroundEdge(&world);
    peBodyDef sensorDef;
    peBody* sensorBody = world.CreateBody(&sensorDef);
    peCircleShape circle;
    circle.m_radius = 0.25f;
    // The circle reaches from y = 0.25 to 0.75, inside the bottom box and clear of the top one, so
    // of the two boxes it meets only the bottom one.
    circle.m_p.Set(0.0f, 0.5f);
    peFixtureDef fd;
    fd.shape = &circle;
    fd.isSensor = true;
    peFixture* sensor = sensorBody->CreateFixture(&fd);
    peBody* bottom = AddBox(&world, peVec2(0.0f, 0.5f), 0.5f, 0.5f);
    peBody* top = AddBox(&world, peVec2(0.0f, 1.5f), 0.5f, 0.5f);
    StepWorld(&world, 240);
    ASSERT_FALSE(bottom->IsAwake()) << "the stack should sleep beside the sensor";

    sensor->SetSensor(false);
    // Only the top box is woken. Waking the bottom one as well would let the sensor's contact be
    // updated and gain points, and the case would be gone.
    top->SetAwake(true);
    ImpulseRecorder recorder;
    world.SetContactListener(&recorder);
    StepWorld(&world, 1);
    world.SetContactListener(nullptr);

    bool reported = false;
    for (const ImpulseRecorder::Report& report : recorder.reports)
    {
        if (report.contact->GetFixtureA() == sensor || report.contact->GetFixtureB() == sensor)
        {
            reported = true;
            EXPECT_EQ(report.impulse.count, 0) << "a contact without points solves nothing";
        }
    }
    EXPECT_TRUE(reported) << "the former sensor's contact should be in the island";
    EXPECT_TRUE(bottom->GetPosition().IsValid());
    EXPECT_NEAR(bottom->GetLinearVelocity().y, 0.0f, 0.05f) << "the stack still rests";
}

TEST(ContactSolver, ContactSolver_PositionCorrectionLeavesTheSlopAndAddsNoVelocity)
{
    peWorld world(peVec2(0.0f, 0.0f));
    AddGroundEdge(&world);
    // Box and edge skins are 0.02 thick together; start 0.1 deep.
    peBody* box = AddBox(&world, peVec2(0.0f, 0.5f + 0.02f - 0.1f), 0.5f, 0.5f);

    StepWorld(&world, 120);

    // Height of the bottom face minus both skins: 0.42 − 0.5 − 0.02 = −0.1 at the start, negative
    // while they overlap.
    float32 separation = box->GetPosition().y - 0.5f - 0.02f;
    EXPECT_NEAR(separation, -pe_linearTolerance, 1e-3f)
        << "correction should stop at the slop, not at zero overlap";
    // Exact, because the solver moves the position directly; a correction fed through velocity
    // would leave the box drifting upwards.
    EXPECT_EQ(box->GetLinearVelocity().y, 0.0f) << "position correction is not velocity";
}

TEST(ContactSolver, ContactSolver_PositionCorrectionIsBoundedPerPointAndIteration)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBodyDef groundDef;
    peBody* ground = world.CreateBody(&groundDef);
    pePolygonShape slab;
    slab.SetAsBox(40.0f, 10.0f, peVec2(0.0f, -10.0f), 0.0f);
    ground->CreateFixture(&slab, 0.0f);

    // A tall box sunk 1.5 m into the slab: unbounded, one pass would lift it
    // by well over two corrections.
    float32 startY = 2.0f - 1.5f;
    peBody* box = AddBox(&world, peVec2(0.0f, startY), 0.5f, 2.0f);

    StepWorld(&world, 1, 1);

    float32 lift = box->GetPosition().y - startY;
    EXPECT_GT(lift, 0.0f) << "the box should be pushed out of the slab";
    EXPECT_LE(lift, 2.0f * pe_linearCorrectionLimit)
        << "two points may each correct at most the linear correction limit";
}

namespace
{

// Two overlapping balls and a third far away, solved directly as a
// time-of-impact island.
struct ImpactIsland
{
    // The centres are 0.8 apart and the radii add up to 1, hence an overlap of 0.2. The contact is
    // not made by a world step, so its manifold stays empty until the update at the end fills it.
    // Both shapes are circles, so the fixtures keep the order given, and the flag decides which
    // side the impact body is on.
    explicit ImpactIsland(bool impactBodyIsFixtureA) : world(peVec2(0.0f, 0.0f))
    {
        impact = AddBall(&world, peVec2(0.0f, 0.0f), 0.5f);
        other = AddBall(&world, peVec2(0.8f, 0.0f), 0.5f);
        partner = AddBall(&world, peVec2(20.0f, 0.0f), 0.5f);

        peFixture* first =
            impactBodyIsFixtureA ? impact->GetFixtureList() : other->GetFixtureList();
        peFixture* second =
            impactBodyIsFixtureA ? other->GetFixtureList() : impact->GetFixtureList();
        contact = Access::Create(first, 0, second, 0, &blocks);
        // The using-declaration makes Update reachable through Access, but the member still
        // belongs to peContact, so the pointer has that type and can be called on a contact that
        // is not an Access.
        void (peContact::*update)(peContactListener*) = &Access::Update;
        (contact->*update)(nullptr);
    }

    // Runs before the members are destroyed, so the allocator and the fixtures the contact refers
    // to still exist.
    ~ImpactIsland() { Access::Destroy(contact, &blocks); }

    struct Access : peContact
    {
        using peContact::Create;
        using peContact::Destroy;
        using peContact::Update;
    };

    peWorld world;
    peBody* impact;
    peBody* other;
    // Fills the second place of the impact pair without touching anything, so that the overlapping
    // ball is left outside the pair.
    peBody* partner;
    peBlockAllocator blocks;
    peContact* contact;
};

} // namespace

class ContactSolverTOI : public ::testing::TestWithParam<bool>
{
};

TEST_P(ContactSolverTOI, ContactSolver_TOICorrectionMovesOnlyTheImpactBodies)
{
    ImpactIsland scene(GetParam());
    ASSERT_TRUE(scene.contact->IsTouching());

    peStackAllocator stack;
    peIsland island(3, 1, 0, &stack, nullptr);
    // The order of adding gives the indices 0, 1 and 2 that the call to SolveTOI refers to.
    island.Add(scene.impact);
    island.Add(scene.other);
    island.Add(scene.partner);
    island.Add(scene.contact);

    peTimeStep subStep;
    subStep.dt = 0.5f * timeStep;
    subStep.inv_dt = 1.0f / subStep.dt;
    subStep.dtRatio = 1.0f;
    subStep.velocityIterations = velocityIterations;
    subStep.positionIterations = 20;
    subStep.warmStarting = false;

    peVec2 otherStart = scene.other->GetWorldCenter();
    // Bodies 0 and 2, impact and partner, form the impact pair. Body 1 is outside it and counts as
    // fixed, so the impact ball has to make up the whole correction by itself.
    island.SolveTOI(subStep, 0, 2);

    EXPECT_EQ(scene.other->GetWorldCenter().x, otherStart.x)
        << "a body outside the impact pair acts as fixed";
    EXPECT_EQ(scene.other->GetWorldCenter().y, otherStart.y);
    // The balls overlapped by 0.2; the impact ball is pushed out to within 1.5 slops.
    float32 separation = peDistanceBetween(scene.impact->GetWorldCenter(), otherStart) - 1.0f;
    EXPECT_GE(separation, -1.5f * pe_linearTolerance - 1e-4f) << "the impact body moves away";
    EXPECT_LT(scene.impact->GetWorldCenter().x, 0.0f) << "pushed away from the other ball";
}

INSTANTIATE_TEST_SUITE_P(ContactSolver, ContactSolverTOI, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ImpactBodyIsFixtureA"
                                                           : "ImpactBodyIsFixtureB");
                         });
