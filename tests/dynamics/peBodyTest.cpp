/*
 * Checks how a body's mass, velocity, contacts and sleep state answer to its fixtures and setters.
 * Each test builds its own world, so no state passes from one to the next. Many read the result
 * straight after the call, and the world is stepped where the effect appears later, such as
 * contacts found by the pair search. Expected values are worked out by hand from the shapes' areas
 * and the shift of inertia between body origin and centre of mass, and peBodyTestAccess supplies
 * the mass values that have no accessor.
 */
#include "engine/dynamics/peBody.h"

#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "tests/dynamics/peWorldTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace peWorldTest;

// The mass state a body keeps without an accessor: inverse mass, inertia about the
// centre of mass and its inverse.
struct peBodyTestAccess
{
    static float32 InvMass(const peBody* body) { return body->m_invMass; }
    // Differs from GetInertia, which reads back about the body origin: the two are m·|c|² apart,
    // where c is the local centre of mass.
    static float32 CentreInertia(const peBody* body) { return body->m_I; }
    static float32 InvInertia(const peBody* body) { return body->m_invI; }
};

namespace
{

// A dynamic body at (1, 2) with no fixtures.
peBody* AddBareBody(peWorld* world, bool fixedRotation = false)
{
    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.position.Set(1.0f, 2.0f);
    bd.fixedRotation = fixedRotation;
    return world->CreateBody(&bd);
}

} // namespace

// How a dynamic body gets its mass from its fixtures.
struct MassCase
{
    const char* name;
    int32 fixtureKind; ///< 0 none, 1 circle of density 0, 2 edge of density 3
};

// Carries no state; it exists so that TEST_P can receive a MassCase.
class BodyMassFallback : public ::testing::TestWithParam<MassCase>
{
};

// Each case brings the summed mass to zero by another route: nothing to sum, an area multiplied by
// density 0, or a density multiplied by no area. All three must end in the same fallback.
TEST_P(BodyMassFallback, ResetMassData_MasslessDynamicBodyGetsUnitMass)
{
    const MassCase& c = GetParam();
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* body = AddBareBody(&world);
    peCircleShape circle;
    circle.m_radius = 0.5f;
    // Off the origin on purpose: if this massless circle had a say in the centre of mass, the
    // check for a centre at (0, 0) would fail.
    circle.m_p.Set(0.3f, 0.0f);
    peEdgeShape edge;
    edge.Set(peVec2(0.0f, 0.0f), peVec2(2.0f, 0.0f));
    if (c.fixtureKind == 1)
    {
        body->CreateFixture(&circle, 0.0f);
    }
    else if (c.fixtureKind == 2)
    {
        body->CreateFixture(&edge, 3.0f);
    }

    // Called outright so that the recomputation runs in each case, including the one that creates
    // no fixture.
    body->ResetMassData();

    EXPECT_EQ(body->GetMass(), 1.0f) << c.name << ": a dynamic body always has mass";
    EXPECT_EQ(peBodyTestAccess::InvMass(body), 1.0f) << c.name;
    EXPECT_EQ(body->GetInertia(), 0.0f) << c.name << ": no area gives no inertia";
    EXPECT_EQ(peBodyTestAccess::InvInertia(body), 0.0f) << c.name;
    EXPECT_EQ(body->GetLocalCenter(), peVec2(0.0f, 0.0f)) << c.name << ": centre at the origin";
    EXPECT_EQ(body->GetWorldCenter(), peVec2(1.0f, 2.0f)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Body, BodyMassFallback,
                         ::testing::Values(MassCase{"no fixtures", 0},
                                           MassCase{"density 0 only", 1},
                                           MassCase{"an edge has no area", 2}));

TEST(BodyMass, ResetMassData_SumsFixturesAboutTheCommonCentre)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* body = AddBareBody(&world);
    peCircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.Set(-1.0f, 0.0f);
    body->CreateFixture(&circle, 2.0f);
    // The same shape object is moved and used again, which relies on the first fixture having its
    // own copy; otherwise both discs would sit at x = 1 and the centre would not balance at 0.
    circle.m_p.Set(1.0f, 0.0f);
    body->CreateFixture(&circle, 2.0f);

    // Density times π r²: 2 · π · 0.25, about 1.571 kg for one disc and 3.142 kg for the pair.
    float32 oneMass = 2.0f * pe_piValue * 0.25f;
    EXPECT_NEAR(body->GetMass(), 2.0f * oneMass, 1e-5f);
    EXPECT_NEAR(body->GetLocalCenter().x, 0.0f, 1e-6f) << "two equal circles balance at the origin";
    // Each disc: m r²/2 about its centre plus m d² with d = 1.
    float32 expectedI = 2.0f * (oneMass * 0.125f + oneMass);
    // About 2 · (0.196 + 1.571) = 3.534. The common centre is the body origin here, so inertia
    // about either point is the same.
    EXPECT_NEAR(body->GetInertia(), expectedI, 1e-4f);
}

TEST(BodyMass, ResetMassData_MovingTheCentreKeepsTheMaterialVelocity)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBody* body = AddBareBody(&world);
    // Has to come before the fixture: the body then turns about its origin with no linear
    // velocity, so what is read later can only stem from the centre's move.
    body->SetAngularVelocity(2.0f);
    peCircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.Set(1.0f, 0.0f);

    body->CreateFixture(&circle, 1.0f);

    // The centre moved from the origin to (1, 0): it now moves at w × r.
    EXPECT_NEAR(body->GetLinearVelocity().x, 0.0f, 1e-6f);
    // For r = (1, 0) and w = 2 the product w × r is (0, 2).
    EXPECT_NEAR(body->GetLinearVelocity().y, 2.0f, 1e-6f)
        << "the new centre's velocity follows from the rotation about the old one";
}

TEST(BodyMass, FixedRotation_HasNoInertiaAfterResetOrSetMassData)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* body = AddBareBody(&world, true);
    pePolygonShape box;
    // A 2 by 2 box of 4 kg, which would have an inertia of about 2.67 if the body were free to
    // turn.
    box.SetAsBox(1.0f, 1.0f);
    body->CreateFixture(&box, 1.0f);

    EXPECT_EQ(peBodyTestAccess::CentreInertia(body), 0.0f)
        << "ResetMassData on a fixed-rotation body";
    EXPECT_EQ(peBodyTestAccess::InvInertia(body), 0.0f);

    // Mass 3, centre at the origin, inertia 5. The mass must be taken over while the inertia is
    // dropped.
    peMassData data = {3.0f, peVec2(0.0f, 0.0f), 5.0f};
    body->SetMassData(&data);
    EXPECT_EQ(peBodyTestAccess::CentreInertia(body), 0.0f)
        << "SetMassData on a fixed-rotation body";
    EXPECT_EQ(peBodyTestAccess::InvInertia(body), 0.0f);
    EXPECT_EQ(body->GetMass(), 3.0f);
}

TEST(BodyMass, ResetMassData_InertiaLostToRoundingLeavesTheBodyUnturnable)
{
    // A tiny circle far from the origin: its inertia about the origin minus
    // m·|c|² cancels to zero or below in single precision.
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* body = AddBareBody(&world);
    peCircleShape circle;
    circle.m_radius = 0.001f;
    // Per unit of mass the disc's own inertia is r²/2 = 5e-7 while |c|² is 1e6. Their ratio,
    // 5e-13, is far below what a float can resolve, so the subtraction leaves nothing but rounding
    // error.
    circle.m_p.Set(1000.0f, 0.0f);
    body->CreateFixture(&circle, 1.0f);

    EXPECT_GE(peBodyTestAccess::CentreInertia(body), 0.0f) << "inertia must never be negative";
    EXPECT_TRUE(std::isfinite(peBodyTestAccess::InvInertia(body)))
        << "inverse inertia was " << peBodyTestAccess::InvInertia(body);
    EXPECT_GE(peBodyTestAccess::InvInertia(body), 0.0f);
    // Steps with gravity on, since an infinite or NaN inverse inertia would spread into the angle
    // and position here.
    for (int32 i = 0; i < 60; ++i)
    {
        world.Step(1.0f / 60.0f, 8, 3);
    }
    EXPECT_TRUE(body->GetPosition().IsValid());
    EXPECT_TRUE(std::isfinite(body->GetAngle()));
}

// Boxes given by their corners far from their body's origin, with the body placed
// so that they fall from a metre onto the ground: every one must come to rest on it.
TEST(BodyShapesFarFromOrigin, SmallBoxesSetFromTheirCornersLandOnTheGround)
{
    peWorld world(peVec2(0.0f, -10.0f));
    AddGroundEdge(&world, 40.0f);

    const float32 halfSizes[] = {0.05f, 0.1f, 0.25f};
    // Floats near 3000 are about 0.00024 apart, so the corners of the smallest box, 0.1 wide, are
    // already noticeably rounded.
    const float32 distances[] = {100.0f, 300.0f, 1000.0f, 3000.0f};
    // All of unit length, so the offset's length equals the chosen distance.
    const peVec2 directions[] = {{1.0f, 0.0f}, {0.6f, 0.8f}, {-0.6f, -0.8f}};
    struct Dropped
    {
        peBody* body;
        float32 halfSize;
        peVec2 offset;
    };
    std::vector<Dropped> dropped;
    // The 3 · 4 · 3 = 36 boxes stand 2 m apart from x = -35 to x = 35, so they do not touch each
    // other and the ground has to span that range.
    float32 x = -35.0f;
    for (float32 h : halfSizes)
    {
        for (float32 distance : distances)
        {
            for (const peVec2& direction : directions)
            {
                peVec2 offset = distance * direction;
                peBodyDef bd;
                bd.type = pe_dynamicBody;
                // Takes the offset off again so that the box itself starts at (x, 1). With
                // distance 100 and direction (0.6, 0.8) the offset is (60, 80) and the body origin
                // lies at (x - 60, -79).
                bd.position = peVec2(x, 1.0f) - offset;
                peBody* body = world.CreateBody(&bd);
                // Counter-clockwise from the lower left, in body coordinates.
                peVec2 corners[4] = {offset + peVec2(-h, -h), offset + peVec2(h, -h),
                                     offset + peVec2(h, h), offset + peVec2(-h, h)};
                pePolygonShape box;
                box.Set(corners, 4);
                body->CreateFixture(&box, 1.0f);
                dropped.push_back({body, h, offset});
                x += 2.0f;
            }
        }
    }

    // Leaves ample time to land: a fall of 1 m under gravity 10 takes about 0.45 s.
    StepWorld(&world, 180);

    for (const Dropped& d : dropped)
    {
        peVec2 center = d.body->GetWorldCenter();
        // Above 0 means the box did not drop through the ground, below 1 that it did fall from its
        // starting height.
        EXPECT_TRUE(center.y > 0.0f && center.y < 1.0f)
            << "box of half size " << d.halfSize << " set " << d.offset.x << ", " << d.offset.y
            << " from its body origin ended with its centre at height " << center.y;
    }
}

// A small disc far from its body origin has no inertia left about its centre; its own
// mass data handed back must keep it from turning, not trip an assertion.
TEST(BodyMass, SetMassData_OwnMassDataOfABodyThatDoesNotTurnKeepsItFromTurning)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBody* body = AddBareBody(&world);
    peCircleShape disc;
    disc.m_radius = 0.05f;
    disc.m_p.Set(300.0f, 0.0f);
    body->CreateFixture(&disc, 1.0f);
    // The premise of the test: r²/2 = 0.00125 is lost beside |c|² = 90000 in single precision.
    // With any inertia left, the checks below would not reach this case.
    ASSERT_EQ(0.0f, peBodyTestAccess::CentreInertia(body));

    peMassData massData;
    body->GetMassData(&massData);
    // The inertia handed back is about the body origin, so it is just m·|c|²; shifting it to the
    // centre takes the same amount off and gives 0 again, which must be accepted.
    body->SetMassData(&massData);
    EXPECT_EQ(0.0f, peBodyTestAccess::CentreInertia(body));
    EXPECT_EQ(0.0f, peBodyTestAccess::InvInertia(body));
    // With an inverse inertia of 0 the torque adds nothing to the angular velocity, which the
    // exact comparison after the step confirms.
    body->ApplyTorque(1.0f);
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(0.0f, body->GetAngularVelocity());
}

// A static body given a velocity in its definition must still never move, even when an
// island solves it together with a dynamic body hanging from it.
TEST(BodyType, StaticBodyIgnoresTheVelocityOfItsDefinition)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBodyDef def;
    def.type = pe_staticBody;
    def.position.Set(1.0f, 5.0f);
    // Large enough to show if it were used: half a second at this velocity would carry the anchor
    // 15 m to the left and 10 m up.
    def.linearVelocity.Set(-30.0f, 20.0f);
    def.angularVelocity = 4.0f;
    peBody* anchor = world.CreateBody(&def);
    // Starts level with the anchor and 2 m to its right, so it swings down and pulls on the hinge
    // while the world is stepped.
    peBody* bob = AddBall(&world, peVec2(3.0f, 5.0f), 0.25f);
    peRevoluteJointDef hinge;
    hinge.Initialize(anchor, bob, peVec2(1.0f, 5.0f));
    world.CreateJoint(&hinge);

    StepWorld(&world, 30);

    // Compared exactly, because even the smallest integrated motion of a static body would be
    // wrong.
    EXPECT_EQ(anchor->GetPosition(), peVec2(1.0f, 5.0f)) << "the static body moved";
    EXPECT_EQ(anchor->GetAngle(), 0.0f) << "the static body turned";
    EXPECT_EQ(anchor->GetLinearVelocity(), peVec2(0.0f, 0.0f));
    EXPECT_EQ(anchor->GetAngularVelocity(), 0.0f);
}

TEST(BodyMass, SetMassData_NonPositiveMassBecomesOne)
{
    for (float32 mass : {0.0f, -2.0f})
    {
        peWorld world(peVec2(0.0f, -10.0f));
        peBody* body = AddBareBody(&world);
        // The inertia, 2, is given about the body origin and not about the centre (0.5, 0).
        peMassData data = {mass, peVec2(0.5f, 0.0f), 2.0f};
        body->SetMassData(&data);

        EXPECT_EQ(body->GetMass(), 1.0f) << "given mass " << mass;
        EXPECT_EQ(peBodyTestAccess::InvMass(body), 1.0f) << "given mass " << mass;
        // The shift must use the replaced mass: 2 - 1 · 0.25 = 1.75. Using the given mass would
        // yield 2 for mass 0 and 2.5 for mass -2.
        EXPECT_NEAR(peBodyTestAccess::CentreInertia(body), 2.0f - 0.25f, 1e-6f)
            << "inertia moves to the given centre";
        EXPECT_NEAR(body->GetInertia(), 2.0f, 1e-6f) << "and reads back about the origin";
        EXPECT_EQ(body->GetWorldCenter(), peVec2(1.5f, 2.0f));
    }
}

TEST(BodyMass, SetMassData_IgnoredForStaticAndKinematicBodies)
{
    for (peBodyType type : {pe_staticBody, pe_kinematicBody})
    {
        peWorld world(peVec2(0.0f, -10.0f));
        peBodyDef bd;
        bd.type = type;
        peBody* body = world.CreateBody(&bd);
        // Each value differs from what the body must keep, so taking over the mass or the centre
        // would show below.
        peMassData data = {4.0f, peVec2(1.0f, 0.0f), 2.0f};
        body->SetMassData(&data);

        EXPECT_EQ(body->GetMass(), 0.0f) << "type " << type;
        EXPECT_EQ(body->GetLocalCenter(), peVec2(0.0f, 0.0f)) << "type " << type;
    }
}

TEST(BodyType, SetType_ToStaticStopsTheBodyAndDropsItsContacts)
{
    peWorld world(peVec2(0.0f, -10.0f));
    RecordingListener listener;
    world.SetContactListener(&listener);
    AddGroundEdge(&world);
    peBody* box = AddBox(&world, peVec2(0.0f, 0.5f), 0.5f, 0.5f);
    // The box's top is at height 1 and the ball's lowest point at 0.95, so they overlap from the
    // start. Together with the box on the ground that makes the two contacts asserted below.
    peBody* ball = AddBall(&world, peVec2(0.0f, 1.45f), 0.5f);
    StepWorld(&world, 2);
    ASSERT_EQ(world.GetContactCount(), 2);
    // Gives the box something to lose, so that the zero velocities checked after SetType mean that
    // it was stopped.
    box->SetLinearVelocity(peVec2(1.0f, 0.0f));
    box->SetAngularVelocity(1.0f);
    // Forgets the events of the first steps, so the count of ends below belongs to SetType alone.
    listener.events.clear();

    box->SetType(pe_staticBody);

    EXPECT_EQ(box->GetLinearVelocity(), peVec2(0.0f, 0.0f));
    EXPECT_EQ(box->GetAngularVelocity(), 0.0f);
    EXPECT_EQ(box->GetMass(), 0.0f);
    EXPECT_EQ(box->GetContactList(), nullptr) << "every contact of the body is destroyed";
    EXPECT_EQ(world.GetContactCount(), 0);
    EXPECT_EQ(listener.Count("end"), 2) << "both touching contacts end";

    StepWorld(&world, 1);
    // The overlaps are unchanged, but box and ground are now both static and make no pair, which
    // leaves the ball on the box.
    EXPECT_EQ(world.GetContactCount(), 1)
        << "the ball's contact returns at the next pair search; static-static never";
    EXPECT_TRUE(ball->IsAwake());
}

TEST(BodyTransform, SetTransform_MovesTheCentreAndFindsContactsAtOnce)
{
    peWorld world(peVec2(0.0f, -10.0f));
    AddGroundEdge(&world);
    peBody* body = AddBareBody(&world);
    peCircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.Set(1.0f, 0.0f);
    body->CreateFixture(&circle, 1.0f);
    body->SetLinearVelocity(peVec2(0.0f, 0.0f));
    // Steps once while the circle's lowest point is still about 1.5 above the ground, so the
    // contact counted at the end can only come from SetTransform.
    StepWorld(&world, 1);

    // The circle at local (1, 0) turns to (0, 1): its centre lands at (-1, 0.4).
    body->SetTransform(peVec2(-1.0f, -0.6f), 0.5f * pe_piValue);

    EXPECT_EQ(body->GetPosition(), peVec2(-1.0f, -0.6f));
    EXPECT_NEAR(body->GetWorldCenter().x, -1.0f, 1e-6f) << "the centre turns with the body";
    EXPECT_NEAR(body->GetWorldCenter().y, 0.4f, 1e-6f);
    // With its centre at 0.4 and a radius of 0.5 the circle now reaches 0.1 below the ground line.
    EXPECT_EQ(world.GetContactCount(), 1) << "the new overlap is found without a step";
}

TEST(BodyActivity, SetActive_FalseRemovesProxiesAndContacts)
{
    peWorld world(peVec2(0.0f, -10.0f));
    AddGroundEdge(&world);
    // Reaches 0.05 into the ground, so one step is enough to create the contact.
    peBody* ball = AddBall(&world, peVec2(0.0f, 0.45f), 0.5f);
    StepWorld(&world, 1);
    ASSERT_EQ(world.GetContactCount(), 1);

    ball->SetActive(false);
    EXPECT_EQ(world.GetProxyCount(), 1) << "only the ground keeps its proxy";
    EXPECT_EQ(world.GetContactCount(), 0);
    // Taken after deactivation and compared exactly: ten steps of gravity must not move the ball
    // at all.
    peVec2 where = ball->GetPosition();
    StepWorld(&world, 10);
    EXPECT_EQ(ball->GetPosition(), where) << "an inactive body is not simulated";

    ball->SetActive(true);
    EXPECT_EQ(world.GetProxyCount(), 2);
    // Unlike SetTransform, reactivation brings back the proxy at once but leaves the contact to
    // the next step.
    StepWorld(&world, 1);
    EXPECT_EQ(world.GetContactCount(), 1) << "contacts follow at the next pair search";
}

TEST(BodyWake, VelocityAndForceSetters_FollowTheWakeRules)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* body = AddBareBody(&world);

    // Put to sleep first, so that each check of IsAwake below shows what the setter before it did.
    body->SetAwake(false);
    body->SetLinearVelocity(peVec2(0.0f, 0.0f));
    EXPECT_FALSE(body->IsAwake()) << "a zero velocity does not wake";
    body->SetAngularVelocity(0.5f);
    EXPECT_TRUE(body->IsAwake()) << "a non-zero angular velocity wakes";

    body->SetAwake(false);
    EXPECT_EQ(body->GetAngularVelocity(), 0.0f) << "sleeping zeroes velocities";
    // Applied 1 m above the centre, yet the linear result depends on the mass alone: 2 divided by
    // the fallback mass of 1.
    body->ApplyLinearImpulse(peVec2(2.0f, 0.0f), body->GetWorldCenter() + peVec2(0.0f, 1.0f));
    EXPECT_TRUE(body->IsAwake()) << "an impulse wakes";
    EXPECT_EQ(body->GetLinearVelocity(), peVec2(2.0f, 0.0f)) << "unit mass: v = impulse";

    // The definition is left at its defaults, which give a static body.
    peBodyDef bd;
    peBody* ground = world.CreateBody(&bd);
    ground->SetLinearVelocity(peVec2(1.0f, 0.0f));
    ground->ApplyForceToCenter(peVec2(1.0f, 0.0f));
    EXPECT_EQ(ground->GetLinearVelocity(), peVec2(0.0f, 0.0f)) << "static bodies ignore both";
}

TEST(BodyWake, SetSleepingAllowed_FalseWakesTheBody)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* body = AddBareBody(&world);
    // Without this the body would be awake already and the check after SetSleepingAllowed would
    // prove nothing.
    body->SetAwake(false);

    body->SetSleepingAllowed(false);

    EXPECT_TRUE(body->IsAwake());
    EXPECT_FALSE(body->IsSleepingAllowed());
}
