/*
 * Drives small peWorld scenes through their public calls and checks what a step, a destroy call, a
 * query or a debug draw leaves behind. Two patterns recur. Twin worlds get the same setup and the
 * same real steps, one of them also gets a disturbance such as a zero-length step, and
 * ExpectSameState then demands identical motion. Elsewhere a listener or draw object calls back
 * into the world from inside a report, notes whether the world was locked, and the test afterwards
 * checks that bodies, joints and fixtures survived. Each test builds its own worlds, so none
 * depends on another's state.
 */
#include "engine/dynamics/peWorld.h"

#include "engine/dynamics/joints/peDistanceJoint.h"
#include "engine/dynamics/peDraw.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "tests/dynamics/peWorldTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace peWorldTest;

namespace
{

// A pendulum: a box hanging from the ground by a revolute joint, swinging.
struct Pendulum
{
    // Puts the bob 2 to the side of the pivot and at the same height, so gravity turns it from the
    // first step and the joint has an impulse to carry on. The bob must exist and be in place
    // before jd.Initialize, which is given both bodies and the pivot (0, 10).
    explicit Pendulum(peWorld* world)
    {
        peBodyDef bd;
        ground = world->CreateBody(&bd);
        bob = AddBox(world, peVec2(2.0f, 10.0f), 0.25f, 0.25f);
        peRevoluteJointDef jd;
        jd.Initialize(ground, bob, peVec2(0.0f, 10.0f));
        world->CreateJoint(&jd);
    }

    // Both bodies belong to the world passed to the constructor; Pendulum frees nothing, and the
    // pointers hold as long as that world keeps the bodies.
    peBody* ground;
    peBody* bob;
};

// Compares position, angle and both velocities with exact equality instead of a tolerance. That
// suits worlds that were given the same calls in the same order, where a difference in the last
// bit already means that something other than the setup affected the motion. A NaN on either side
// fails too, since NaN equals nothing.
void ExpectSameState(const peBody* a, const peBody* b, const char* what)
{
    EXPECT_EQ(a->GetPosition().x, b->GetPosition().x) << what;
    EXPECT_EQ(a->GetPosition().y, b->GetPosition().y) << what;
    EXPECT_EQ(a->GetAngle(), b->GetAngle()) << what;
    EXPECT_EQ(a->GetLinearVelocity().x, b->GetLinearVelocity().x) << what;
    EXPECT_EQ(a->GetLinearVelocity().y, b->GetLinearVelocity().y) << what;
    EXPECT_EQ(a->GetAngularVelocity(), b->GetAngularVelocity()) << what;
}

} // namespace

// The ball of radius 0.5 has its centre 0.4 above the ground, so the pair overlaps by 0.1 before
// any step and the contact update alone has to find it. The ball also has a velocity of (3, 1), so
// a step that integrated anything would show in the position.
TEST(WorldStep, Step_ZeroLengthUpdatesContactsButMovesNothing)
{
    peWorld world(peVec2(0.0f, -10.0f));
    RecordingListener listener;
    world.SetContactListener(&listener);
    AddGroundEdge(&world);
    peBody* ball = AddBall(&world, peVec2(0.0f, 0.4f), 0.5f);
    ball->SetLinearVelocity(peVec2(3.0f, 1.0f));

    world.Step(0.0f, 8, 3);

    EXPECT_EQ(listener.Count("begin"), 1) << "the overlapping pair should begin touching";
    EXPECT_EQ(listener.Count("pre"), 1) << "pre-solve still follows the update";
    EXPECT_EQ(listener.Count("post"), 0) << "nothing is solved in a zero step";
    EXPECT_EQ(ball->GetPosition(), peVec2(0.0f, 0.4f)) << "a zero step moves nothing";
    EXPECT_EQ(ball->GetLinearVelocity(), peVec2(3.0f, 1.0f)) << "nor changes velocities";
}

// There is no gravity, so the force is the one thing that could move either ball. If the 100 N
// outlived the zero step, the next real step would accelerate a but not b, and the comparison
// would fail.
TEST(WorldStep, Step_ZeroLengthStillClearsForces)
{
    peWorld pushed(peVec2(0.0f, 0.0f));
    peWorld still(peVec2(0.0f, 0.0f));
    peBody* a = AddBall(&pushed, peVec2(0.0f, 0.0f), 0.5f);
    peBody* b = AddBall(&still, peVec2(0.0f, 0.0f), 0.5f);

    a->ApplyForceToCenter(peVec2(100.0f, 0.0f));
    pushed.Step(0.0f, 8, 3);
    still.Step(0.0f, 8, 3);
    pushed.Step(timeStep, 8, 3);
    still.Step(timeStep, 8, 3);

    ExpectSameState(a, b, "a force applied before a zero step must be gone after it");
}

TEST(WorldStep, Step_ZeroLengthKeepsThePreviousStepRatio)
{
    // Joints warm-start with the step ratio: a ratio of 0 after the pause would
    // drop the accumulated impulse and change the motion.
    peWorld paused(peVec2(0.0f, -10.0f));
    peWorld running(peVec2(0.0f, -10.0f));
    Pendulum p(&paused);
    Pendulum r(&running);

    // The ten steps before the pause let the joint build up the impulse that a wrong ratio would
    // lose. Both worlds take 10 + 20 = 30 real steps, so the zero step is the only difference
    // between them.
    StepWorld(&paused, 10);
    StepWorld(&running, 10);
    paused.Step(0.0f, 8, 3);
    StepWorld(&paused, 20);
    StepWorld(&running, 20);

    ExpectSameState(p.bob, r.bob, "a zero step in between must not change the motion");
}

TEST(WorldStep, Step_SkippedPhasesKeepTheirLastProfileTimes)
{
    peWorld world(peVec2(0.0f, -10.0f));
    AddGroundEdge(&world);
    // Box i starts with its underside at 1.1 * i, which leaves a gap of 0.1 above the box below;
    // the tenth is centred at 10.4. The column is still settling during the five steps, so the
    // recorded times come from steps with bodies to solve.
    for (int32 i = 0; i < 10; ++i)
    {
        AddBox(&world, peVec2(0.0f, 0.5f + 1.1f * float32(i)), 0.5f, 0.5f);
    }
    StepWorld(&world, 5);
    // Held as a copy, not a reference, so that the zero step below cannot change the values it is
    // compared with.
    peProfile before = world.GetProfile();

    world.Step(0.0f, 8, 3);

    const peProfile& after = world.GetProfile();
    EXPECT_EQ(after.solve, before.solve) << "a zero step does not solve";
    EXPECT_EQ(after.solveInit, before.solveInit);
    EXPECT_EQ(after.broadphase, before.broadphase);
    EXPECT_EQ(after.solveTOI, before.solveTOI) << "nor runs the impact pass";
    EXPECT_GE(after.step, after.collide) << "the whole step includes the contact update";
}

namespace
{
// Keeps the serial island order: its post-solve may change the world.
class InTurnListener : public peContactListener
{
};
// Lets islands be solved before their reports are delivered.
class ReadingListener : public peContactListener
{
public:
    bool PostSolveChangesWorld() const override { return false; }
};
} // namespace

// Runs each solver with no listener and with one that takes post-solve in turn, and the sequential
// solver also with a listener that declares it leaves the world alone, because the listener's
// answer decides how islands and their reports are ordered. Each case gets a new world, so no
// profile or contact carries over.
TEST(WorldStep, Step_IslandPhasesFitInsideTheSolveTheyArePartOf)
{
    // Island building and the solver's phases are read off one running clock; a phase that
    // the clock counted twice (a solver that times itself, say) would add up to more than
    // the solve and broad-phase update that hold them all.
    struct Case
    {
        const char* name;
        peSolverKind solver;
        peContactListener* listener;
    };
    InTurnListener inTurn;
    ReadingListener reading;
    const Case cases[] = {
        {"sequential impulse", peSolverKind::sequentialImpulse, nullptr},
        {"sequential impulse, listener in turn", peSolverKind::sequentialImpulse, &inTurn},
        {"sequential impulse, reading listener", peSolverKind::sequentialImpulse, &reading},
        {"soft step", peSolverKind::softStep, nullptr},
        {"soft step, listener in turn", peSolverKind::softStep, &inTurn},
    };
    for (const Case& c : cases)
    {
        peWorld world(peVec2(0.0f, -10.0f));
        world.SetSolver(c.solver);
        world.SetContactListener(c.listener);
        AddGroundEdge(&world);
        // Separate stacks, so many islands, and free bodies, islands without constraints.
        for (int32 stack = 0; stack < 12; ++stack)
        {
            for (int32 i = 0; i < 4; ++i)
            {
                // Stacks stand at x = -30, -25, up to 25, each one unit wide, so neighbours never
                // touch. Box centres at 0.5, 1.5, 2.5 and 3.5 put the top of a stack at 4, far
                // below the ball that starts at height 20.
                AddBox(&world, peVec2(-30.0f + 5.0f * float32(stack), 0.5f + 1.0f * float32(i)),
                       0.5f, 0.5f);
            }
            AddBall(&world, peVec2(-30.0f + 5.0f * float32(stack), 20.0f), 0.25f);
        }
        for (int32 step = 0; step < 20; ++step)
        {
            // Steps are taken one at a time so that the phase times and the solve time read below
            // belong to the same step.
            StepWorld(&world, 1);
            const peProfile& p = world.GetProfile();
            float32 parts = p.buildIslands + p.solveInit + p.solveVelocity + p.solvePosition;
            EXPECT_GE(p.buildIslands, 0.0f) << c.name;
            EXPECT_GE(p.solveInit, 0.0f) << c.name;
            EXPECT_GE(p.solveVelocity, 0.0f) << c.name;
            EXPECT_GE(p.solvePosition, 0.0f) << c.name;
            // The phases are separate float readings, so their sum may exceed the solve time by up
            // to 0.002 ms; a phase counted twice shows up here once it takes longer than that
            // allowance plus any untimed remainder of the solve.
            EXPECT_LE(parts, p.solve + 0.002f)
                << c.name << ", step " << step << ": island phases " << parts
                << " ms against a solve of " << p.solve << " ms";
        }
    }
}

// The force equals the ball's mass in size, which makes the acceleration exactly 1 whatever the
// density. Two steps that both see it give a speed of 2 * timeStep; had the first step cleared it,
// the speed would stop at 1 * timeStep.
TEST(WorldStep, Step_WithAutoClearOffForcesAccumulate)
{
    peWorld world(peVec2(0.0f, 0.0f));
    world.SetAutoClearForces(false);
    peBody* ball = AddBall(&world, peVec2(0.0f, 0.0f), 0.5f);
    ball->ApplyForceToCenter(peVec2(ball->GetMass(), 0.0f));

    StepWorld(&world, 2);

    EXPECT_NEAR(ball->GetLinearVelocity().x, 2.0f * timeStep, 1e-6f)
        << "an uncleared force of m newtons should add 1 m/s² over both steps";

    world.ClearForces();
    // With no gravity and the force cleared, nothing is left to change the speed, so the next
    // check can ask for exact equality.
    float32 before = ball->GetLinearVelocity().x;
    StepWorld(&world, 1);
    EXPECT_EQ(ball->GetLinearVelocity().x, before) << "ClearForces should remove the force";
}

// Tries every creating and destroying call from inside the step.
class LockedWorldProbe : public peContactListener
{
public:
    // Works on the body of fixture B, which has to be the ball for the test's checks on the ball
    // to say anything. The calls run on after DestroyBody and keep using the same body pointer,
    // which is valid only because that call was refused.
    void BeginContact(peContact* contact) override
    {
        peBody* body = contact->GetFixtureB()->GetBody();
        peWorld* world = body->GetWorld();
        locked = world->IsLocked();

        peBodyDef bd;
        createdBody = world->CreateBody(&bd);

        peCircleShape circle;
        circle.m_radius = 1.0f;
        createdFixture = body->CreateFixture(&circle, 1.0f);

        peDistanceJointDef jd;
        jd.Initialize(contact->GetFixtureA()->GetBody(), body, peVec2(0.0f, 0.0f),
                      peVec2(0.0f, 1.0f));
        createdJoint = world->CreateJoint(&jd);

        world->DestroyBody(body);
        body->DestroyFixture(body->GetFixtureList());
        // The values are chosen to show up if the call got through: a ball moved to height 50
        // fails the test's check that y stays below 1, and a static type fails the check for
        // pe_dynamicBody.
        body->SetTransform(peVec2(50.0f, 50.0f), 1.0f);
        body->SetType(pe_staticBody);
        peMassData massData = {7.0f, peVec2(0.0f, 0.0f), 3.0f};
        body->SetMassData(&massData);
        world->DestroyJoint(world->GetJointList());
        body->SetActive(false);
    }

    // Starts false and is set only inside BeginContact. The three pointers below start null, which
    // is also the result the test expects, so this flag is what proves that the callback ran at
    // all.
    bool locked = false;
    peBody* createdBody = nullptr;
    peFixture* createdFixture = nullptr;
    peJoint* createdJoint = nullptr;
};

// The second ball and its joint to the ground take no part in the contact; they give DestroyJoint
// something to destroy. The expected counts are the state before the step: ground, ball and other
// make 3 bodies, with 1 joint.
TEST(WorldLock, Step_RefusesCreationAndDestructionInsideTheStep)
{
    peWorld world(peVec2(0.0f, -10.0f));
    LockedWorldProbe probe;
    world.SetContactListener(&probe);
    peBody* ground = AddGroundEdge(&world);
    peBody* ball = AddBall(&world, peVec2(0.0f, 0.4f), 0.5f);
    peBody* other = AddBall(&world, peVec2(10.0f, 5.0f), 0.5f);
    peRevoluteJointDef jd;
    jd.Initialize(ground, other, peVec2(10.0f, 6.0f));
    world.CreateJoint(&jd);
    float32 mass = ball->GetMass();

    world.Step(timeStep, 8, 3);

    // Must stop the test on failure: if the probe never ran, the null and unchanged-state checks
    // below would pass without having tested anything.
    ASSERT_TRUE(probe.locked) << "listeners run while the world is locked";
    EXPECT_FALSE(world.IsLocked()) << "the lock ends with the step";
    EXPECT_EQ(probe.createdBody, nullptr) << "CreateBody must return null while locked";
    EXPECT_EQ(probe.createdFixture, nullptr) << "CreateFixture must return null while locked";
    EXPECT_EQ(probe.createdJoint, nullptr) << "CreateJoint must return null while locked";
    EXPECT_EQ(world.GetBodyCount(), 3) << "DestroyBody must do nothing while locked";
    EXPECT_EQ(world.GetJointCount(), 1) << "DestroyJoint must do nothing while locked";
    EXPECT_NE(ball->GetFixtureList(), nullptr) << "DestroyFixture must do nothing while locked";
    EXPECT_EQ(ball->GetType(), pe_dynamicBody) << "SetType must do nothing while locked";
    EXPECT_EQ(ball->GetMass(), mass) << "SetMassData must do nothing while locked";
    EXPECT_LT(ball->GetPosition().y, 1.0f) << "SetTransform must do nothing while locked";
    EXPECT_TRUE(ball->IsActive()) << "SetActive must do nothing while locked";
}

// Records what the destruction listener is told, in order.
class GoodbyeRecorder : public peDestructionListener
{
public:
    void SayGoodbye(peJoint* joint) override { said.push_back(joint); }
    void SayGoodbye(peFixture* fixture) override { said.push_back(fixture); }
    // Joints and fixtures share one list of untyped addresses, so their relative order can be
    // compared in one go. By the time the test reads it the objects are destroyed, so the entries
    // may be compared but not dereferenced.
    std::vector<void*> said;
};

TEST(WorldLifecycle, DestroyBody_SaysGoodbyeToJointsThenFixturesNewestFirst)
{
    peWorld world(peVec2(0.0f, -10.0f));
    GoodbyeRecorder recorder;
    world.SetDestructionListener(&recorder);
    peBodyDef bd;
    peBody* ground = world.CreateBody(&bd);
    peBody* body = AddBall(&world, peVec2(0.0f, 5.0f), 0.5f);
    peCircleShape circle;
    circle.m_radius = 0.25f;
    peFixture* second = body->CreateFixture(&circle, 1.0f);
    // AddBall made the older fixture; CreateFixture puts the new one at the head of the list, so
    // the older one is its successor. This has to be read before DestroyBody, while the fixtures
    // still exist.
    peFixture* first = second->GetNext();

    peRevoluteJointDef jd;
    jd.Initialize(ground, body, peVec2(0.0f, 6.0f));
    peJoint* olderJoint = world.CreateJoint(&jd);
    peJoint* newerJoint = world.CreateJoint(&jd);

    world.DestroyBody(body);

    std::vector<void*> expected = {newerJoint, olderJoint, second, first};
    EXPECT_EQ(recorder.said, expected) << "joints newest first, then fixtures newest first";
    EXPECT_EQ(world.GetJointCount(), 0);
    EXPECT_EQ(world.GetBodyCount(), 1);
    EXPECT_EQ(ground->GetJointList(), nullptr) << "the joints must leave the other body's list";
}

// The ball overlaps the ground by 0.5 - 0.49 = 0.01, so one step is enough to begin touching. The
// events of that step are dropped, and the whole remaining list is compared, so an extra event of
// another kind would fail the test as well as a missing end.
TEST(WorldLifecycle, DestroyBody_EndsItsTouchingContacts)
{
    peWorld world(peVec2(0.0f, -10.0f));
    RecordingListener listener;
    world.SetContactListener(&listener);
    peBody* ground = AddGroundEdge(&world);
    peBody* ball = AddBall(&world, peVec2(0.0f, 0.49f), 0.5f);
    StepWorld(&world, 1);
    listener.events.clear();

    world.DestroyBody(ball);

    EXPECT_EQ(listener.Kinds(), std::vector<std::string>{"end"})
        << "destroying a touching contact reports its end";
    EXPECT_EQ(world.GetContactCount(), 0);
    EXPECT_EQ(ground->GetContactList(), nullptr);
}

// The two contacts are ground with lower and lower with upper. Creating the joint only marks the
// second one; it is removed, and its end reported, during the following step, which is why the
// count is checked both before and after that step.
TEST(WorldJoints, CreateJoint_WithoutCollideConnectedRemovesTheirContact)
{
    peWorld world(peVec2(0.0f, -10.0f));
    RecordingListener listener;
    world.SetContactListener(&listener);
    AddGroundEdge(&world);
    peBody* lower = AddBox(&world, peVec2(0.0f, 0.5f), 0.5f, 0.5f);
    peBody* upper = AddBox(&world, peVec2(0.0f, 1.5f), 0.5f, 0.5f);
    StepWorld(&world, 2);
    ASSERT_EQ(world.GetContactCount(), 2);
    listener.events.clear();

    peDistanceJointDef jd;
    jd.Initialize(lower, upper, lower->GetPosition(), upper->GetPosition());
    peJoint* joint = world.CreateJoint(&jd);
    EXPECT_EQ(world.GetContactCount(), 2) << "the contact goes at the next update, not at once";
    StepWorld(&world, 1);

    EXPECT_EQ(world.GetContactCount(), 1) << "only the ground contact should remain";
    EXPECT_EQ(listener.Count("end"), 1) << "the touching contact's end is reported";

    world.DestroyJoint(joint);
    EXPECT_TRUE(lower->IsAwake() && upper->IsAwake()) << "destroying a joint wakes both bodies";
}

// Same scene as the test above, with the flag set before CreateJoint. Both contacts, ground with
// lower and lower with upper, must survive the update that would otherwise drop the second.
TEST(WorldJoints, CreateJoint_WithCollideConnectedKeepsTheirContact)
{
    peWorld world(peVec2(0.0f, -10.0f));
    AddGroundEdge(&world);
    peBody* lower = AddBox(&world, peVec2(0.0f, 0.5f), 0.5f, 0.5f);
    peBody* upper = AddBox(&world, peVec2(0.0f, 1.5f), 0.5f, 0.5f);
    StepWorld(&world, 2);

    peDistanceJointDef jd;
    jd.Initialize(lower, upper, lower->GetPosition(), upper->GetPosition());
    jd.collideConnected = true;
    world.CreateJoint(&jd);
    StepWorld(&world, 1);

    EXPECT_EQ(world.GetContactCount(), 2) << "collide-connected bodies keep colliding";
}

TEST(WorldSleep, SetAllowSleeping_OffWakesEveryBodyOnWakesNone)
{
    peWorld world(peVec2(0.0f, -10.0f));
    AddGroundEdge(&world);
    peBody* box = AddBox(&world, peVec2(0.0f, 0.5f), 0.5f, 0.5f);
    StepWorld(&world, 120);
    ASSERT_FALSE(box->IsAwake()) << "the resting box should have fallen asleep";

    world.SetAllowSleeping(false);
    EXPECT_TRUE(box->IsAwake()) << "switching sleep off wakes every body";

    // Switching sleep off has just woken the box, so it is put back to sleep by hand; otherwise
    // the second half would start awake and could not tell whether switching sleep on wakes it. No
    // step may come between these calls.
    box->SetAwake(false);
    world.SetAllowSleeping(true);
    EXPECT_FALSE(box->IsAwake()) << "switching sleep on wakes nothing";
}

// The ground has to serve in both islands without joining them into one. The boxes are 40 apart
// and share nothing but the ground. The order in which they are created matters, because the check
// relies on the left island, whose box comes last, being built before the right one.
TEST(WorldIslands, Solve_StaticBodyCarriesTwoSeparateIslands)
{
    peWorld world(peVec2(0.0f, -10.0f));
    // The impact pass would hide a missing ground by stopping the boxes itself.
    world.SetContinuousPhysics(false);
    AddGroundEdge(&world);
    peBody* right1 = AddBox(&world, peVec2(20.0f, 0.5f), 0.5f, 0.5f);
    peBody* right2 = AddBox(&world, peVec2(20.0f, 1.5f), 0.5f, 0.5f);
    peBody* left = AddBox(&world, peVec2(-20.0f, 0.5f), 0.5f, 0.5f);

    StepWorld(&world, 60);

    // The left island is built first; were the ground left out of the right one,
    // the right stack would be solved against a ground that is not there.
    EXPECT_NEAR(left->GetPosition().y, 0.5f, 0.03f) << "the left box rests on the ground";
    EXPECT_NEAR(right1->GetPosition().y, 0.5f, 0.03f) << "the right stack rests on the ground";
    EXPECT_NEAR(right2->GetPosition().y, 1.5f, 0.05f);
    EXPECT_NEAR(right1->GetPosition().x, 20.0f, 0.03f);
}

// The new box's underside starts at 2.5 and the sleeper's top is at 1, so it falls 1.5, which
// takes about 0.55 s at a gravity of 10. The 40 steps must be long enough for the landing, yet too
// few for both boxes to fall asleep again.
TEST(WorldIslands, Solve_SleepingBodyTouchedByAnAwakeOneIsWoken)
{
    peWorld world(peVec2(0.0f, -10.0f));
    AddGroundEdge(&world);
    peBody* sleeper = AddBox(&world, peVec2(0.0f, 0.5f), 0.5f, 0.5f);
    StepWorld(&world, 120);
    ASSERT_FALSE(sleeper->IsAwake());

    AddBox(&world, peVec2(0.0f, 3.0f), 0.5f, 0.5f);
    StepWorld(&world, 40);

    EXPECT_TRUE(sleeper->IsAwake()) << "the falling box's island should reach the sleeper";
}

// The joint is made while both bodies are active and one is switched off afterwards, so the solver
// meets a joint with an inactive end. Exact equality is right for that body because it should not
// be integrated at all, while gravity must still pull its partner below 10.
TEST(WorldIslands, Solve_JointToAnInactiveBodyLeavesItOut)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* active = AddBox(&world, peVec2(0.0f, 10.0f), 0.25f, 0.25f);
    peBody* inactive = AddBox(&world, peVec2(1.0f, 10.0f), 0.25f, 0.25f);
    peDistanceJointDef jd;
    jd.Initialize(active, inactive, active->GetPosition(), inactive->GetPosition());
    world.CreateJoint(&jd);
    inactive->SetActive(false);

    StepWorld(&world, 10);

    EXPECT_EQ(inactive->GetPosition(), peVec2(1.0f, 10.0f)) << "an inactive body is not solved";
    EXPECT_LT(active->GetPosition().y, 10.0f) << "its jointed partner falls alone";
}

TEST(WorldQueries, TreeStatistics_FollowTheBroadPhase)
{
    peWorld world(peVec2(0.0f, -10.0f));
    EXPECT_EQ(world.GetTreeHeight(), 0) << "an empty tree has height 0";
    EXPECT_EQ(world.GetTreeQuality(), 0.0f) << "an empty tree has quality 0";

    AddGroundEdge(&world);
    for (int32 i = 0; i < 4; ++i)
    {
        AddBall(&world, peVec2(3.0f * float32(i), 5.0f), 0.5f);
    }

    // The ground edge has one proxy and each ball has one: 1 + 4 = 5.
    EXPECT_EQ(world.GetProxyCount(), 5);
    EXPECT_GE(world.GetTreeHeight(), 2) << "five leaves need at least two levels";
    EXPECT_GE(world.GetTreeQuality(), 1.0f) << "the root's perimeter is counted in the sum";
}

namespace
{

// Counts by walking the list instead of trusting a stored number, so a fixture unlinked from its
// owner or linked into another body changes the result.
int32 CountFixtures(peBody* body)
{
    int32 count = 0;
    for (peFixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        ++count;
    }
    return count;
}

} // namespace

// Handing an object to the wrong owner is a caller error: asserted in debug builds,
// and in optimised builds refused without touching either owner.
TEST(WorldForeignObjectsDeathTest, DestroyFixture_OfAnotherBodyChangesNothing)
{
    peWorld world(peVec2(0.0f, -10.0f));
    AddGroundEdge(&world);
    peBody* owner = AddBall(&world, peVec2(0.0f, 0.4f), 0.5f);
    peBody* other = AddBall(&world, peVec2(3.0f, 0.4f), 0.5f);
    StepWorld(&world, 1);
    peFixture* fixture = owner->GetFixtureList();
    const float32 mass = other->GetMass();

    // In a debug build the call runs in a child process that is expected to die with this message,
    // so the checks below see a world the call never touched. With NDEBUG it runs in this process,
    // and the same checks then show that the call was refused.
    EXPECT_DEBUG_DEATH(other->DestroyFixture(fixture), "the fixture belongs to another body");

    EXPECT_EQ(CountFixtures(owner), 1) << "the owner should keep its fixture";
    EXPECT_EQ(owner->GetFixtureList(), fixture);
    EXPECT_EQ(fixture->GetBody(), owner);
    EXPECT_EQ(CountFixtures(other), 1) << "the other body should keep its own fixture";
    EXPECT_EQ(other->GetMass(), mass);
    StepWorld(&world, 30); // the fixture's proxies and contacts are still whole
    // The balls are 3 apart with radii of 0.5, so they never meet; the two contacts are each ball
    // with the ground.
    EXPECT_EQ(world.GetContactCount(), 2) << "both balls should still rest on the ground";
}

// Both worlds hold the same pendulum, so after the refused calls each must still have 2 bodies and
// 1 joint, and ten equal steps must leave the bobs at exactly the same position. A joint unlinked
// from either world would let its bob fall instead of swing.
TEST(WorldForeignObjectsDeathTest, DestroyBodyAndJoint_OfAnotherWorldChangeNothing)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peWorld elsewhere(peVec2(0.0f, -10.0f));
    Pendulum here(&world);
    Pendulum there(&elsewhere);
    peJoint* foreignJoint = elsewhere.GetJointList();

    EXPECT_DEBUG_DEATH(world.DestroyBody(there.bob), "the body belongs to another world");
    EXPECT_DEBUG_DEATH(world.DestroyJoint(foreignJoint), "the joint belongs to another world");

    EXPECT_EQ(world.GetBodyCount(), 2);
    EXPECT_EQ(world.GetJointCount(), 1);
    EXPECT_EQ(elsewhere.GetBodyCount(), 2);
    EXPECT_EQ(elsewhere.GetJointCount(), 1);
    EXPECT_EQ(elsewhere.GetJointList(), foreignJoint);
    EXPECT_EQ(there.bob->GetJointList()->joint, foreignJoint);
    StepWorld(&elsewhere, 10);
    StepWorld(&world, 10);
    EXPECT_EQ(here.bob->GetPosition(), there.bob->GetPosition())
        << "both pendulums should still swing alike";
}

namespace
{

// Tries to destroy every body it hears of, and a bystander, from inside the report;
// records whether the world was locked each time.
class DestroyingListener : public peContactListener,
                           public peContactFilter,
                           public peDestructionListener,
                           public peQueryCallback,
                           public peRayCastCallback
{
public:
    void EndContact(peContact* contact) override { TryToDestroy(contact->GetFixtureA()->GetBody(), contact->GetFixtureB()->GetBody()); }
    bool ShouldCollide(peFixture* fixtureA, peFixture* fixtureB) override
    {
        // Makes its attempts first and then returns the base filter's answer, so which pairs
        // collide is the same as without this listener.
        TryToDestroy(fixtureA->GetBody(), fixtureB->GetBody());
        return peContactFilter::ShouldCollide(fixtureA, fixtureB);
    }
    void SayGoodbye(peJoint* joint) override { TryToDestroy(joint->GetBodyA(), joint->GetBodyB()); }
    void SayGoodbye(peFixture* fixture) override { TryToDestroy(fixture->GetBody(), nullptr); }
    bool ReportFixture(peFixture* fixture) override
    {
        TryToDestroy(fixture->GetBody(), nullptr);
        return true;
    }
    float32 ReportFixture(peFixture* fixture, const peVec2&, const peVec2&, float32) override
    {
        TryToDestroy(fixture->GetBody(), nullptr);
        return 1.0f;
    }

    // Has to be set before the listener is registered, since each report passes it to DestroyBody.
    peBody* bystander = nullptr;
    int32 reports = 0;
    int32 unlockedReports = 0;

private:
    // Counts the report and whether it came unlocked, then tries to destroy a fixture of a, both
    // bodies and the bystander, and finally to step. The later calls still use a, b and world, so
    // the sequence holds together only while the earlier ones are refused. b is null when the
    // report concerns a single fixture.
    void TryToDestroy(peBody* a, peBody* b)
    {
        peWorld* world = a->GetWorld();
        ++reports;
        unlockedReports += world->IsLocked() ? 0 : 1;
        peFixture* fixture = a->GetFixtureList();
        if (fixture != nullptr)
        {
            a->DestroyFixture(fixture);
        }
        world->DestroyBody(a);
        if (b != nullptr)
        {
            world->DestroyBody(b);
        }
        world->DestroyBody(bystander);
        world->Step(timeStep, 8, 3);
    }
};

struct ReportingPath
{
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // world, the ball and the listener as arguments.
    void (*call)(peWorld* world, peBody* ball, DestroyingListener* listener);
    int32 bodiesLeft; ///< of the ground, the ball, its jointed partner and the bystander
};

// Only DestroyBody may lower the count, from 4 to 3, and by the ball alone; a lower number means
// one of the listener's attempts got through. SetTransform moves the ball to x = -2.2, which is
// 0.8 from the bystander at -3 and less than the radii's sum of 1, so it creates a new overlapping
// pair.
const ReportingPath reportingPaths[] = {
    {"DestroyBody", [](peWorld* world, peBody* ball, DestroyingListener*) { world->DestroyBody(ball); }, 3},
    {"DestroyFixture", [](peWorld*, peBody* ball, DestroyingListener*)
     { ball->DestroyFixture(ball->GetFixtureList()); }, 4},
    {"SetActive", [](peWorld*, peBody* ball, DestroyingListener*) { ball->SetActive(false); }, 4},
    {"SetType", [](peWorld*, peBody* ball, DestroyingListener*) { ball->SetType(pe_staticBody); }, 4},
    {"SetTransform", [](peWorld*, peBody* ball, DestroyingListener*)
     { ball->SetTransform(peVec2(-2.2f, 0.4f), 0.0f); }, 4},
    {"QueryAABB",
     [](peWorld* world, peBody* ball, DestroyingListener* listener)
     {
         peAABB box;
         // The box reaches 1 to each side of a ball of radius 0.5, so the query is bound to cover
         // it.
         box.lowerBound = ball->GetPosition() - peVec2(1.0f, 1.0f);
         box.upperBound = ball->GetPosition() + peVec2(1.0f, 1.0f);
         world->QueryAABB(listener, box);
     },
     4},
    {"RayCast", [](peWorld* world, peBody*, DestroyingListener* listener)
     { world->RayCast(listener, peVec2(-5.0f, 0.4f), peVec2(5.0f, 0.4f)); }, 4},
};

} // namespace

// Every call that reports contact ends, filters pairs, says goodbye or hands out query
// results keeps the world locked meanwhile: what a listener tries to create, destroy or
// step is refused as inside Step, and nothing it would have freed is used afterwards.
TEST(WorldLock, EveryReportingCallRefusesDestructionFromItsListeners)
{
    for (const ReportingPath& path : reportingPaths)
    {
        peWorld world(peVec2(0.0f, -10.0f));
        AddGroundEdge(&world);
        peBody* ball = AddBall(&world, peVec2(0.0f, 0.4f), 0.5f);
        peBody* partner = AddBall(&world, peVec2(1.5f, 0.4f), 0.5f);
        peBody* bystander = AddBall(&world, peVec2(-3.0f, 0.4f), 0.5f);
        peRevoluteJointDef jd;
        jd.Initialize(ball, partner, peVec2(0.75f, 0.4f));
        jd.collideConnected = true;
        world.CreateJoint(&jd);
        StepWorld(&world, 2);
        ASSERT_GE(world.GetContactCount(), 3) << path.name << ": the balls should touch the ground";

        // Registered only after the world has settled, so the reports counted below come from the
        // one call under test and not from the setup steps.
        DestroyingListener listener;
        listener.bystander = bystander;
        world.SetContactListener(&listener);
        world.SetContactFilter(&listener);
        world.SetDestructionListener(&listener);

        path.call(&world, ball, &listener);

        EXPECT_GT(listener.reports, 0) << path.name << ": the call should report something";
        EXPECT_EQ(listener.unlockedReports, 0) << path.name << ": reported with the world unlocked";
        EXPECT_FALSE(world.IsLocked()) << path.name << ": the lock must end with the call";
        EXPECT_EQ(world.GetBodyCount(), path.bodiesLeft) << path.name;
        EXPECT_NE(bystander->GetFixtureList(), nullptr) << path.name;
        // Null means that no invariant is broken. The message below streams the text, which
        // happens only when the check fails and the pointer is therefore not null.
        const char* broken = world.FindBrokenInvariant();
        EXPECT_EQ(broken, nullptr) << path.name << ": " << broken;

        // The world goes on whole once the listeners are gone.
        world.SetContactListener(nullptr);
        // The listener is declared after the world and so is destroyed first; with all three
        // pointers cleared, neither the steps below nor the world's own teardown can call it.
        world.SetContactFilter(nullptr);
        world.SetDestructionListener(nullptr);
        StepWorld(&world, 10);
        EXPECT_TRUE(bystander->GetPosition().IsValid()) << path.name;
    }
}

// A paused frame (a step of length zero) must leave the previous step length alone:
// the next step warm starts with the ratio of the last real steps, so a stack that has
// settled goes on exactly as its twin that never paused.
TEST(WorldStep, Step_ZeroLengthLeavesTheStackWarmStartingAsBefore)
{
    peWorld paused(peVec2(0.0f, -10.0f));
    peWorld running(peVec2(0.0f, -10.0f));
    peBody* topPaused = nullptr;
    peBody* topRunning = nullptr;
    for (peWorld* world : {&paused, &running})
    {
        AddGroundEdge(world);
        peBody* top = nullptr;
        // Both worlds get the ground and then the boxes from the bottom up, centred at 0.5 to
        // 11.5. The same creation order is needed for the exact comparison at the end, since it
        // affects the order in which contacts are solved.
        for (int32 i = 0; i < 12; ++i)
        {
            top = AddBox(world, peVec2(0.0f, 0.5f + 1.0f * float32(i)), 0.5f, 0.5f);
        }
        (world == &paused ? topPaused : topRunning) = top;
    }
    StepWorld(&paused, 120);
    StepWorld(&running, 120);
    const peVec2 before = topPaused->GetPosition();

    paused.Step(0.0f, 8, 3);
    StepWorld(&paused, 1);
    StepWorld(&running, 1);

    // Checked apart from the twin comparison: this one says that the settled top hardly moves in
    // the step after the pause, the next that it moves exactly as in the world without one.
    EXPECT_LT((topPaused->GetPosition() - before).Length(), 5e-4f)
        << "the settled stack's top jumped in the step after the pause";
    ExpectSameState(topPaused, topRunning, "the step after a pause must match the unpaused run");
}

// Destroying a joint wakes both its bodies: a sleeping body held only by the joint
// must fall once the joint goes.
TEST(WorldJoints, DestroyJoint_WakesBothBodies)
{
    // The upper ball is pinned to the ground at its centre and the lower one hangs straight below
    // it, so gravity turns neither. After the lower joint goes, the ball needs to fall 0.5, from 9
    // to below 8.5, which takes about 0.32 s and has to fit into the 30 steps.
    peWorld world(peVec2(0.0f, -10.0f));
    peBodyDef bd;
    peBody* ground = world.CreateBody(&bd);
    peBody* upper = AddBall(&world, peVec2(0.0f, 10.0f), 0.25f);
    peBody* lower = AddBall(&world, peVec2(0.0f, 9.0f), 0.25f);
    peRevoluteJointDef hold;
    hold.Initialize(ground, upper, upper->GetPosition());
    world.CreateJoint(&hold);
    peRevoluteJointDef hang;
    hang.Initialize(upper, lower, lower->GetPosition());
    peJoint* joint = world.CreateJoint(&hang);
    // Held at their centres, the balls do not move and fall asleep.
    StepWorld(&world, 120);
    ASSERT_FALSE(upper->IsAwake());
    ASSERT_FALSE(lower->IsAwake());

    world.DestroyJoint(joint);
    EXPECT_TRUE(upper->IsAwake()) << "body A of the destroyed joint should wake";
    EXPECT_TRUE(lower->IsAwake()) << "body B of the destroyed joint should wake";
    StepWorld(&world, 30);
    EXPECT_LT(lower->GetPosition().y, 8.5f) << "the ball held by the joint should fall";
}

namespace
{

// Tries to destroy the world's first body from every drawing call.
class DestroyingDraw : public peDraw
{
public:
    // Asks for shapes and joints to be drawn; the drawing methods below all lead to Try, so it
    // does not matter which one a given shape uses.
    explicit DestroyingDraw(peWorld* world) : m_world(world) { SetFlags(e_shapeBit | e_jointBit); }
    void DrawPolygon(const peVec2*, int32, const peColor&) override { Try(); }
    void DrawSolidPolygon(const peVec2*, int32, const peColor&) override { Try(); }
    void DrawCircle(const peVec2&, float32, const peColor&) override { Try(); }
    void DrawSolidCircle(const peVec2&, float32, const peVec2&, const peColor&) override { Try(); }
    void DrawSegment(const peVec2&, const peVec2&, const peColor&) override { Try(); }
    void DrawTransform(const peTransform&) override { Try(); }

    int32 calls = 0;
    int32 unlockedCalls = 0;

private:
    // Counts the call, notes whether the world was unlocked, and tries to destroy the head of the
    // body list, which may be the very body being drawn.
    void Try()
    {
        ++calls;
        unlockedCalls += m_world->IsLocked() ? 0 : 1;
        m_world->DestroyBody(m_world->GetBodyList());
    }

    peWorld* m_world;
};

} // namespace

TEST(WorldLock, DrawDebugData_RefusesDestructionFromTheDrawingCalls)
{
    peWorld world(peVec2(0.0f, -10.0f));
    AddGroundEdge(&world);
    AddBall(&world, peVec2(0.0f, 0.4f), 0.5f);
    AddBox(&world, peVec2(2.0f, 0.5f), 0.5f, 0.5f);
    DestroyingDraw draw(&world);
    world.SetDebugDraw(&draw);

    world.DrawDebugData();

    // The edge, the ball and the box need at least one drawing call each. Without this check the
    // count of unlocked calls could be 0 simply because nothing was drawn.
    EXPECT_GE(draw.calls, 3) << "every shape should be drawn";
    EXPECT_EQ(draw.unlockedCalls, 0) << "drawing ran with the world unlocked";
    EXPECT_EQ(world.GetBodyCount(), 3) << "a body was destroyed while being drawn";
    EXPECT_FALSE(world.IsLocked());
}
