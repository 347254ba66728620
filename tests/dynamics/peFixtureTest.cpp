/*
 * Checks how fixtures behave inside a running world: which pairs get contacts, how sensors act,
 * where proxies and their boxes lie, and how queries follow the body. A test builds a small world
 * of its own, changes a fixture or its body, and reads the outcome from contact and proxy counts,
 * recorded listener events, boxes or sleep state. Filter changes show in a later step, so those
 * tests step before the final check, while destroying a fixture or placing a body is checked at
 * once.
 */
#include "engine/dynamics/peFixture.h"

#include "engine/collision/peChainShape.h"
#include "tests/dynamics/peWorldTestKit.h"

#include <gtest/gtest.h>

using namespace peWorldTest;

namespace
{

peFilter MakeFilter(uint16 category, uint16 mask, int16 group)
{
    peFilter filter;
    filter.categoryBits = category;
    filter.maskBits = mask;
    filter.groupIndex = group;
    return filter;
}

} // namespace

// Two fixtures' filters and whether the default rule lets them collide.
struct FilterCase
{
    const char* name;
    peFilter a;
    peFilter b;
    bool collide;
};

class FixtureFilter : public ::testing::TestWithParam<FilterCase>
{
};

// Two overlapping balls, one static: a contact exists exactly when the filter allows it.
TEST_P(FixtureFilter, DefaultFilter_DecidesByGroupThenByCategoryBothWays)
{
    const FilterCase& c = GetParam();
    // The second pass swaps the filters between the static ball and the other one. A rule that
    // tested one direction alone would pass one order and fail the other: category 2 against mask
    // 0xFFFD gives 0, while category 1 against mask 0xFFFF gives 1.
    for (int32 order = 0; order < 2; ++order)
    {
        peWorld world(peVec2(0.0f, 0.0f));
        peFixtureDef fdA;
        fdA.filter = order == 0 ? c.a : c.b;
        peFixtureDef fdB;
        fdB.filter = order == 0 ? c.b : c.a;
        AddBallWith(&world, peVec2(0.0f, 0.0f), 1.0f, fdA, pe_staticBody);
        AddBallWith(&world, peVec2(0.5f, 0.0f), 1.0f, fdB);

        StepWorld(&world, 1);

        EXPECT_EQ(world.GetContactCount(), c.collide ? 1 : 0)
            << c.name << (order == 0 ? "" : " (fixtures created the other way round)");
    }
}

// Equal non-zero groups decide by their sign, whatever the masks say: group 2 on both sides
// collides although both masks are 0. Groups 2 and 3 differ, so the masks count, and 1 & 0 rejects
// the pair. In the last case 2 & 0x0002 and 4 & 0x0004 are both non-zero, so it passes.
INSTANTIATE_TEST_SUITE_P(
    Fixture, FixtureFilter,
    ::testing::Values(FilterCase{"defaults collide", peFilter(), peFilter(), true},
                      FilterCase{"same negative group never", MakeFilter(1, 0xFFFF, -3),
                                 MakeFilter(1, 0xFFFF, -3), false},
                      FilterCase{"same positive group beats the masks", MakeFilter(1, 0, 2),
                                 MakeFilter(1, 0, 2), true},
                      FilterCase{"different groups fall back to categories", MakeFilter(1, 0, 2),
                                 MakeFilter(1, 0xFFFF, 3), false},
                      FilterCase{"category rejected by the other's mask", MakeFilter(2, 0xFFFF, 0),
                                 MakeFilter(1, 0xFFFD, 0), false},
                      FilterCase{"categories accepted both ways", MakeFilter(2, 0x0004, 0),
                                 MakeFilter(4, 0x0002, 0), true}));

TEST(FixtureFilterChange, SetFilterData_RemovesATouchingContactAtTheNextStep)
{
    peWorld world(peVec2(0.0f, -10.0f));
    RecordingListener listener;
    world.SetContactListener(&listener);
    AddGroundEdge(&world);
    peBody* ball = AddBall(&world, peVec2(0.0f, 0.45f), 0.5f);
    StepWorld(&world, 1);
    ASSERT_EQ(world.GetContactCount(), 1);
    // Drops the events of the first step, so that front() below is the first event caused by the
    // new filter.
    listener.events.clear();

    ball->GetFixtureList()->SetFilterData(MakeFilter(1, 0, 0));
    EXPECT_EQ(world.GetContactCount(), 1) << "filtering runs again at the next update";
    world.Step(timeStep, 8, 3);

    EXPECT_EQ(world.GetContactCount(), 0);
    ASSERT_FALSE(listener.events.empty());
    EXPECT_EQ(listener.events.front().kind, "end") << "the touching contact's end is reported";
}

TEST(FixtureFilterChange, Refilter_OffersRejectedPairsAgain)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peFixtureDef fd;
    fd.filter = MakeFilter(1, 0, 0);
    AddBallWith(&world, peVec2(0.0f, 0.0f), 1.0f, peFixtureDef(), pe_staticBody);
    peBody* ball = AddBallWith(&world, peVec2(0.5f, 0.0f), 1.0f, fd);
    StepWorld(&world, 1);
    ASSERT_EQ(world.GetContactCount(), 0);

    // Without gravity or velocity neither ball moves, so no motion can bring the pair up again.
    // The filter change itself has to make the world look at it in the next step.
    ball->GetFixtureList()->SetFilterData(peFilter());
    StepWorld(&world, 1);

    EXPECT_EQ(world.GetContactCount(), 1)
        << "a resting pair rejected before must be found once the filter allows it";
}

TEST(FixtureSensor, SetSensor_WakesOnlyOnAChange)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* ball = AddBall(&world, peVec2(0.0f, 0.0f), 0.5f);
    peFixture* fixture = ball->GetFixtureList();

    ball->SetAwake(false);
    fixture->SetSensor(false);
    EXPECT_FALSE(ball->IsAwake()) << "setting the current value changes nothing";

    fixture->SetSensor(true);
    EXPECT_TRUE(ball->IsAwake()) << "changing the switch wakes the body";
    EXPECT_TRUE(fixture->IsSensor());
}

// A contact made before the switch must follow it: a sensor contact does not join its bodies
// in one island, a solid one does.
TEST(FixtureSensor, SetSensor_OnAnExistingContactDecidesWhetherItJoinsIslands)
{
    peWorld world(peVec2(0.0f, -10.0f));
    AddGroundEdge(&world);
    peBody* resting = AddBox(&world, peVec2(0.0f, 0.5f), 0.5f, 0.5f);
    // A long plank drifting through the box without gravity.
    peBody* plank = AddBox(&world, peVec2(0.0f, 0.5f), 20.0f, 0.1f);
    plank->SetGravityScale(0.0f);
    StepWorld(&world, 1);
    ASSERT_EQ(world.GetContactCount(), 2) << "box on ground, and box against plank";

    plank->GetFixtureList()->SetSensor(true);
    // The solid contact of the first step may have pushed the plank, so its pose and spin are set
    // again. At 0.1 m/s it drifts about 0.2 m in 120 steps, far less than its half length of 20,
    // and keeps overlapping the box.
    plank->SetTransform(peVec2(0.0f, 0.5f), 0.0f);
    plank->SetLinearVelocity(peVec2(0.1f, 0.0f));
    plank->SetAngularVelocity(0.0f);
    StepWorld(&world, 120);
    // Needed for the next check to mean something: had the plank slept too, a sleeping box would
    // not show that the two are in separate islands.
    ASSERT_TRUE(plank->IsAwake());
    EXPECT_FALSE(resting->IsAwake())
        << "the box rests alone once the plank is a sensor, though the plank keeps moving";

    // The box is asleep at this point and the plank awake. Once their contact is solid, the island
    // grown from the plank reaches the box and wakes it.
    plank->GetFixtureList()->SetSensor(false);
    StepWorld(&world, 1);
    EXPECT_TRUE(resting->IsAwake()) << "a solid plank joins the box's island again";
}

TEST(FixtureSensor, Sensor_TouchesByOverlapWithoutPointsOrWakeUps)
{
    peWorld world(peVec2(0.0f, -10.0f));
    RecordingListener listener;
    world.SetContactListener(&listener);
    AddGroundEdge(&world);
    peFixtureDef sensorDef;
    sensorDef.isSensor = true;
    peBody* sensorBody = AddBallWith(&world, peVec2(0.0f, 1.0f), 2.0f, sensorDef, pe_staticBody);
    peBody* box = AddBox(&world, peVec2(0.0f, 0.5f), 0.5f, 0.5f);

    StepWorld(&world, 120);

    peContact* sensorContact = nullptr;
    for (peContact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
    {
        if (c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor())
        {
            sensorContact = c;
        }
    }
    ASSERT_NE(sensorContact, nullptr);
    EXPECT_TRUE(sensorContact->IsTouching()) << "overlap alone makes a sensor touch";
    EXPECT_EQ(sensorContact->GetManifold()->pointCount, 0) << "a sensor has no manifold points";
    for (const ContactEvent& event : listener.events)
    {
        if (event.contact == sensorContact)
        {
            EXPECT_NE(event.kind, "pre") << "a sensor contact never gets pre-solve";
            EXPECT_NE(event.kind, "post") << "nor impulse reports";
        }
    }
    EXPECT_FALSE(box->IsAwake()) << "a sensor does not keep the box awake";

    // Checked without a step, so a wake-up caused by the call itself would show.
    sensorBody->SetActive(false);
    EXPECT_FALSE(box->IsAwake()) << "ending a sensor contact wakes nobody";
}

TEST(FixtureProxies, Chain_HasOneProxyPerSegment)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBodyDef bd;
    peBody* ground = world.CreateBody(&bd);
    peVec2 points[4] = {peVec2(0.0f, 0.0f), peVec2(1.0f, 0.0f), peVec2(2.0f, 1.0f),
                        peVec2(3.0f, 1.0f)};
    peChainShape chain;
    chain.CreateChain(points, 4);

    peFixture* fixture = ground->CreateFixture(&chain, 0.0f);

    ASSERT_EQ(fixture->m_proxyCount, 3) << "n vertices give n - 1 children";
    for (int32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(fixture->m_proxies[i].childIndex, i);
        EXPECT_EQ(fixture->m_proxies[i].fixture, fixture);
        // The vertices run with rising x, so points[i] bounds segment i on the left and points[i +
        // 1] on the right; segment 1 must cover x from 1 to 2. The inequalities leave room for a
        // margin around the segment.
        const peAABB& box = fixture->GetAABB(i);
        EXPECT_LE(box.lowerBound.x, points[i].x) << "child " << i << "'s box covers its segment";
        EXPECT_GE(box.upperBound.x, points[i + 1].x) << "child " << i;
    }
    EXPECT_EQ(world.GetProxyCount(), 3);
}

TEST(FixtureProxies, Synchronize_BoxCoversTheWholeStepPlacementOnlyTheNewPose)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBody* ball = AddBall(&world, peVec2(0.0f, 0.0f), 0.5f);
    ball->SetLinearVelocity(peVec2(60.0f, 0.0f));
    const peFixture* fixture = ball->GetFixtureList();

    StepWorld(&world, 1);

    ASSERT_GT(ball->GetPosition().x, 0.5f) << "the ball should have moved about 1 m";
    // Bound by reference, so after SetTransform the checks below read the fixture's refreshed box
    // without fetching it again.
    const peAABB& box = fixture->GetAABB(0);
    EXPECT_EQ(box.lowerBound, peVec2(-0.5f, -0.5f)) << "the box starts where the step started";
    EXPECT_EQ(box.upperBound, ball->GetPosition() + peVec2(0.5f, 0.5f))
        << "and reaches where it ended";

    ball->SetTransform(peVec2(5.0f, 0.0f), 0.0f);
    EXPECT_EQ(box.lowerBound, peVec2(4.5f, -0.5f)) << "a placement gives the new box alone";
    EXPECT_EQ(box.upperBound, peVec2(5.5f, 0.5f));
}

TEST(FixtureProxies, DestroyFixture_RemovesProxiesContactsAndMass)
{
    peWorld world(peVec2(0.0f, -10.0f));
    AddGroundEdge(&world);
    peBody* ball = AddBall(&world, peVec2(0.0f, 0.45f), 0.5f, 4.0f);
    StepWorld(&world, 1);
    ASSERT_EQ(world.GetContactCount(), 1);

    ball->DestroyFixture(ball->GetFixtureList());

    // No step runs after DestroyFixture, so contact, proxy and mass must all be settled by the
    // call itself. The one proxy left belongs to the ground edge.
    EXPECT_EQ(world.GetContactCount(), 0);
    EXPECT_EQ(world.GetProxyCount(), 1);
    EXPECT_EQ(ball->GetFixtureList(), nullptr);
    EXPECT_EQ(ball->GetMass(), 1.0f) << "the mass is recomputed: no fixtures give mass 1";
}

TEST(FixtureQueries, TestPointAndRayCast_UseTheBodyTransform)
{
    peWorld world(peVec2(0.0f, -10.0f));
    // The circle spans x from 4 to 6. The point (0.5, 0) would lie inside it if the fixture took
    // points as local coordinates, so it shows whether the body transform is applied.
    peBody* ball = AddBall(&world, peVec2(5.0f, 0.0f), 1.0f);
    peFixture* fixture = ball->GetFixtureList();

    EXPECT_TRUE(fixture->TestPoint(peVec2(5.5f, 0.0f)));
    EXPECT_FALSE(fixture->TestPoint(peVec2(0.5f, 0.0f))) << "the local origin is not the centre";

    peRayCastInput input;
    input.p1.Set(0.0f, 0.0f);
    input.p2.Set(10.0f, 0.0f);
    // A fraction of 1 lets the ray run its full length to p2. The hit at x = 4 on a ray from 0 to
    // 10 then gives 4 / 10 = 0.4.
    input.maxFraction = 1.0f;
    peRayCastOutput output;
    ASSERT_TRUE(fixture->RayCast(&output, input, 0));
    EXPECT_NEAR(output.fraction, 0.4f, 1e-5f) << "the ray meets the circle at x = 4";
}
