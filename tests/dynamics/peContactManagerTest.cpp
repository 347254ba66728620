/*
 * Checks when contacts are created, updated and destroyed, and which listener events each change
 * sends. Most tests place a shape on or near a ground edge, step the world, and compare the
 * contact count or the recorded events with what that step should have produced. Pairs become
 * contacts when fat boxes overlap, whereas begin and end follow the shapes themselves, so several
 * tests keep those two conditions apart. Events from the setup are cleared before the part under
 * test, and the listeners are declared in the test beside the world they are attached to.
 */
#include "engine/dynamics/peContactManager.h"

#include "engine/collision/peChainShape.h"
#include "tests/dynamics/peWorldTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace peWorldTest;

namespace
{

// Disables every contact in pre-solve during one chosen step.
class DisablingListener : public peContactListener
{
public:
    // Runs inside the step, after the contact's update and before it is solved, so disabling it
    // here still affects the same step.
    void PreSolve(peContact* contact, const peManifold* oldManifold) override
    {
        peNotUsed(oldManifold);
        if (disable)
        {
            contact->SetEnabled(false);
        }
    }
    // Tests switch this between steps, and it then applies to every contact until it is switched
    // back.
    bool disable = false;
};

} // namespace

TEST(ContactEvents, Update_BeginPrecedesPreSolveInTheSameStep)
{
    peWorld world(peVec2(0.0f, -10.0f));
    RecordingListener listener;
    world.SetContactListener(&listener);
    AddGroundEdge(&world);
    // Within the skin of the edge but not deeper, so no impact event adds updates.
    AddBall(&world, peVec2(0.0f, 0.5f), 0.5f);

    world.Step(timeStep, 8, 3);

    std::vector<std::string> expected = {"begin", "pre", "post"};
    // The whole sequence is compared, so a repeated or additional event fails the test just as a
    // wrong order does.
    EXPECT_EQ(listener.Kinds(), expected) << "begin, then pre-solve, then the impulse report";
    ASSERT_EQ(listener.events.size(), 3u);
    EXPECT_EQ(listener.events[0].contact, listener.events[1].contact);
}

TEST(ContactEvents, Update_EndWhenTheShapesPartWhileFatBoxesOverlap)
{
    peWorld world(peVec2(0.0f, 0.0f));
    RecordingListener listener;
    world.SetContactListener(&listener);
    AddGroundEdge(&world);
    peBody* ball = AddBall(&world, peVec2(0.0f, 0.45f), 0.5f);
    StepWorld(&world, 1);
    // Drops the begin event from the first overlap, so the zero count of begins below covers only
    // the parting.
    listener.events.clear();

    ball->SetLinearVelocity(peVec2(0.0f, 3.0f));
    StepWorld(&world, 1); // Moves the ball up 5 cm: apart, but inside the fat boxes.
    // Contacts are updated before the bodies move, so the step above still saw the shapes
    // touching. This second step is the first whose update finds them apart.
    StepWorld(&world, 1);

    ASSERT_EQ(world.GetContactCount(), 1) << "the fat boxes still overlap";
    EXPECT_EQ(listener.Count("end"), 1) << "touching ended at the update after the shapes parted";
    EXPECT_EQ(listener.Count("begin"), 0);
}

TEST(ContactEvents, NullListener_ReceivesNothingNotEvenEndOnDestruction)
{
    peWorld world(peVec2(0.0f, -10.0f));
    RecordingListener listener;
    world.SetContactListener(&listener);
    // The listener is removed before any contact exists, so even one recorded event means the old
    // pointer was still in use.
    world.SetContactListener(nullptr);
    AddGroundEdge(&world);
    peBody* ball = AddBall(&world, peVec2(0.0f, 0.45f), 0.5f);

    StepWorld(&world, 5);
    // The ball is touching the ground here, so destroying it would send an end event if a listener
    // were set.
    world.DestroyBody(ball);

    EXPECT_TRUE(listener.events.empty()) << "a replaced listener must not be called";
}

TEST(ContactEvents, PreSolve_DisablingHoldsForOneStepOnly)
{
    peWorld world(peVec2(0.0f, -10.0f));
    DisablingListener listener;
    world.SetContactListener(&listener);
    AddGroundEdge(&world);
    peBody* ball = AddBall(&world, peVec2(0.0f, 0.5f), 0.5f);
    // A sleeping ball's contact is not updated, so pre-solve would not run and the disabling below
    // would have no effect.
    world.SetAllowSleeping(false);
    StepWorld(&world, 30);
    ASSERT_NEAR(ball->GetLinearVelocity().y, 0.0f, 1e-3f) << "the ball should rest";

    listener.disable = true;
    StepWorld(&world, 1);
    // One step of free fall from rest gives -10 / 60, about -0.167 m/s, far from the near zero of
    // a ball that is held up.
    EXPECT_NEAR(ball->GetLinearVelocity().y, -10.0f * timeStep, 1e-4f)
        << "a disabled contact does not hold the ball: it falls freely for the step";
    ASSERT_NE(world.GetContactList(), nullptr);
    EXPECT_FALSE(world.GetContactList()->IsEnabled());

    listener.disable = false;
    StepWorld(&world, 1);
    EXPECT_TRUE(world.GetContactList()->IsEnabled()) << "the next update enables it again";
    EXPECT_GT(ball->GetLinearVelocity().y, -1e-3f) << "and the ground stops the ball";
}

TEST(ContactPairs, AddPair_NoContactBetweenFixturesOfOneBody)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* ball = AddBall(&world, peVec2(0.0f, 5.0f), 0.5f);
    peCircleShape circle;
    circle.m_radius = 0.5f;
    // The two circles are only 0.25 m apart with radii of 0.5, so they overlap deeply. Belonging
    // to the same body is all that prevents a contact.
    circle.m_p.Set(0.25f, 0.0f);
    ball->CreateFixture(&circle, 1.0f);

    StepWorld(&world, 1);

    EXPECT_EQ(world.GetContactCount(), 0);
}

TEST(ContactPairs, AddPair_RepeatedPairCreatesNothing)
{
    peWorld world(peVec2(0.0f, 0.0f));
    AddGroundEdge(&world);
    peBody* ball = AddBall(&world, peVec2(0.0f, 0.45f), 0.5f);
    StepWorld(&world, 1);
    ASSERT_EQ(world.GetContactCount(), 1);

    // Touching a proxy reports its pairs again.
    ball->SetTransform(ball->GetPosition(), 0.0f);
    peFixture* fixture = ball->GetFixtureList();
    // The ball has not moved away, so this makes the pair come up again while its contact still
    // exists.
    fixture->Refilter();
    StepWorld(&world, 1);

    EXPECT_EQ(world.GetContactCount(), 1) << "an existing pair must not get a second contact";
}

TEST(ContactPairs, AddPair_PairReportedInTheOtherOrderCreatesNothing)
{
    // The box's proxy is older than the chain's, so the broad-phase reports the pair
    // box first while the contact keeps the chain as fixture A.
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* box = AddBox(&world, peVec2(-3.0f, 1.0f), 0.5f, 0.5f);
    box->SetLinearVelocity(peVec2(4.0f, 0.0f));
    peBodyDef groundDef;
    peBody* ground = world.CreateBody(&groundDef);
    std::vector<peVec2> points;
    for (int32 i = 0; i <= 12; ++i)
    {
        // Thirteen points from x = -6 to x = 6 make twelve segments of 1 m, each a separate child
        // of the chain with its own contact.
        points.push_back(peVec2(-6.0f + float32(i), 0.0f));
    }
    peChainShape chain;
    chain.CreateChain(points.data(), int32(points.size()));
    ground->CreateFixture(&chain, 0.0f);

    // The box falls and slides over the chain; each move re-reports its pairs.
    for (int32 step = 0; step < 90; ++step)
    {
        StepWorld(&world, 1);
        std::vector<int32> children;
        for (peContact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
        {
            // The chain can be on either side of a contact, so the child index is read from the
            // side that holds the ground's only fixture.
            children.push_back(c->GetFixtureA() == ground->GetFixtureList() ? c->GetChildIndexA()
                                                                            : c->GetChildIndexB());
        }
        std::vector<int32> distinct = children;
        // std::unique removes only neighbouring duplicates, so the list has to be sorted first. If
        // a segment has two contacts, as in 4, 5, 5, the distinct list is shorter than the full
        // one.
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        ASSERT_EQ(distinct.size(), children.size())
            << "step " << step << ": a chain segment holds two contacts with the box";
        ASSERT_LE(children.size(), 3u) << "step " << step << ": a unit box overlaps at most "
                                       << "three unit segments' boxes";
    }
}

TEST(ContactPairs, Collide_LeavesASleepingBodysContactWithTheGroundAlone)
{
    peWorld world(peVec2(0.0f, -10.0f));
    RecordingListener listener;
    world.SetContactListener(&listener);
    AddGroundEdge(&world);
    peBody* box = AddBox(&world, peVec2(0.0f, 0.5f), 0.5f, 0.5f);
    StepWorld(&world, 120);
    // The rest of the test depends on the box being asleep after its 2 s at rest, so it stops here
    // if it is not.
    ASSERT_FALSE(box->IsAwake());
    listener.events.clear();

    // Far from the ground but still asleep: neither body counts as active.
    box->SetTransform(peVec2(0.0f, 20.0f), 0.0f);
    StepWorld(&world, 1);
    EXPECT_EQ(world.GetContactCount(), 1) << "nobody active: the contact is left untouched";
    EXPECT_TRUE(listener.events.empty());

    box->SetAwake(true);
    StepWorld(&world, 1);
    EXPECT_EQ(world.GetContactCount(), 0) << "once awake, parted fat boxes end the contact";
    EXPECT_EQ(listener.Count("end"), 1);
}

TEST(ContactPairs, AddPair_WakesBothBodies)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBody* a = AddBall(&world, peVec2(0.0f, 0.0f), 0.5f);
    // The centres are 0.8 apart and the radii add up to 1, so the balls overlap from the start.
    peBody* b = AddBall(&world, peVec2(0.8f, 0.0f), 0.5f);
    // Both are asleep and there is no gravity, so only the new contact found in the step can wake
    // them.
    a->SetAwake(false);
    b->SetAwake(false);

    world.Step(timeStep, 8, 3);

    EXPECT_TRUE(a->IsAwake()) << "a new contact wakes its bodies";
    EXPECT_TRUE(b->IsAwake());
}

TEST(ContactPairs, NullFilter_LeavesOnlyTheBodyRules)
{
    peWorld world(peVec2(0.0f, 0.0f));
    world.SetContactFilter(nullptr);
    peFixtureDef fd;
    // With a shared negative group the default filter would refuse every one of these pairs, so a
    // contact proves that groups were not consulted.
    fd.filter.groupIndex = -1;
    AddBallWith(&world, peVec2(0.0f, 0.0f), 1.0f, fd, pe_staticBody);
    AddBallWith(&world, peVec2(0.5f, 0.0f), 1.0f, fd);
    // This second pair overlaps as much as the first but lies 20 m away, so the two pairs cannot
    // meet. Neither of its bodies is dynamic, so it must add nothing to the count.
    AddBallWith(&world, peVec2(20.0f, 0.0f), 1.0f, fd, pe_kinematicBody);
    AddBallWith(&world, peVec2(20.5f, 0.0f), 1.0f, fd, pe_staticBody);

    StepWorld(&world, 1);

    EXPECT_EQ(world.GetContactCount(), 1)
        << "groups are ignored without a filter; kinematic-static still never collide";
}
