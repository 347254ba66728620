#include "engine/collision/peDistance.h"
#include "engine/dynamics/peWorld.h"
#include "tests/dynamics/peWorldTestKit.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace peWorldTest;

namespace
{

// Distance between the cores of two fixtures' first children (skins left out):
// resting contacts keep it positive, a body passing through another makes it 0.
float32 CoreDistance(const peFixture* a, const peFixture* b)
{
    peDistanceInput input;
    input.proxyA.Set(a->GetShape(), 0);
    input.proxyB.Set(b->GetShape(), 0);
    input.transformA = a->GetBody()->GetTransform();
    input.transformB = b->GetBody()->GetTransform();
    input.useRadii = false;
    peSimplexCache cache;
    cache.count = 0;
    peDistanceOutput output;
    peDistance(&output, &cache, &input);
    return output.distance;
}

// A thin vertical wall at x = 0, from y = -5 to 5: a static edge, or a kinematic
// or dynamic box 0.1 m thick; a dynamic one moves at the given speed.
peBody* AddWall(peWorld* world, peBodyType type, float32 speed)
{
    peBodyDef bd;
    bd.type = type;
    if (type == pe_dynamicBody)
    {
        bd.linearVelocity.Set(speed, 0.0f);
    }
    peBody* wall = world->CreateBody(&bd);
    if (type != pe_staticBody)
    {
        pePolygonShape box;
        box.SetAsBox(0.05f, 5.0f);
        wall->CreateFixture(&box, 1.0f);
    }
    else
    {
        peEdgeShape edge;
        edge.Set(peVec2(0.0f, -5.0f), peVec2(0.0f, 5.0f));
        wall->CreateFixture(&edge, 0.0f);
    }
    return wall;
}

// Which pairs the impact pass handles.
struct TunnelCase
{
    const char* name;
    bool bullet;
    peBodyType wallType;
    bool continuous;
    bool passes;
};

class ContinuousTunnel : public ::testing::TestWithParam<TunnelCase>
{
};

} // namespace

// A circle of radius 0.25 at 400 m/s against a wall of no or little thickness.
TEST_P(ContinuousTunnel, SolveTOI_StopsTunnellingUnlessOffOrBetweenTwoDynamicNonBullets)
{
    const TunnelCase& c = GetParam();
    // The impact pass is the same for both solvers; what reaches it differs.
    for (peSolverKind solver : {peSolverKind::sequentialImpulse, peSolverKind::softStep})
    {
        peWorld world(peVec2(0.0f, 0.0f));
        world.SetSolver(solver);
        world.SetContinuousPhysics(c.continuous);
        peBody* wall = AddWall(&world, c.wallType, -400.0f);
        peBody* ball = AddBall(&world, peVec2(-1.0f, 0.0f), 0.25f);
        ball->SetBullet(c.bullet);
        ball->SetLinearVelocity(peVec2(400.0f, 0.0f));

        StepWorld(&world, 3);

        bool passed = ball->GetPosition().x > wall->GetPosition().x;
        EXPECT_EQ(passed, c.passes) << c.name << " (" << peSolverName(solver)
                                    << "): ball at x = " << ball->GetPosition().x
                                    << ", wall at x = " << wall->GetPosition().x;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Continuous, ContinuousTunnel,
    ::testing::Values(
        TunnelCase{"bullet against a static edge", true, pe_staticBody, true, false},
        TunnelCase{"fast ordinary body against a static edge", false, pe_staticBody, true, false},
        TunnelCase{"fast ordinary body against a kinematic box", false, pe_kinematicBody, true,
                   false},
        TunnelCase{"two fast ordinary dynamic bodies pass", false, pe_dynamicBody, true, true},
        TunnelCase{"a bullet does not pass a dynamic body", true, pe_dynamicBody, true, false},
        TunnelCase{"without continuous physics the bullet passes", true, pe_staticBody, false,
                   true}),
    peSolverTest::CaseName());

TEST(ContinuousTunnel, SolveTOI_ABulletSwitchHoldsForContactsThatAlreadyExist)
{
    // The contact between the ball and the wall exists before the switch, so it must learn
    // of it: made a bullet, the ball stops at the dynamic wall; made ordinary again, it passes.
    for (bool bullet : {true, false})
    {
        peWorld world(peVec2(0.0f, 0.0f));
        peBody* wall = AddWall(&world, pe_dynamicBody, 0.0f);
        peBody* ball = AddBall(&world, peVec2(-0.4f, 0.0f), 0.25f);
        ball->SetBullet(!bullet);
        StepWorld(&world, 1);
        ASSERT_NE(ball->GetContactList(), nullptr) << "the ball and the wall should share a contact";

        ball->SetBullet(bullet);
        EXPECT_EQ(world.FindBrokenInvariant(), nullptr);
        ball->SetLinearVelocity(peVec2(400.0f, 0.0f));
        StepWorld(&world, 1);

        bool passed = ball->GetPosition().x > wall->GetPosition().x;
        EXPECT_EQ(passed, !bullet) << (bullet ? "made a bullet" : "made ordinary")
                                   << ": ball at x = " << ball->GetPosition().x;
    }
}

TEST(ContinuousScene, SolveTOI_FallingThinBoxNeverPassesGroundOrPost)
{
    // The "Continuous Test" construction, for several random spins.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float32> spin(-50.0f, 50.0f);
    for (int32 run = 0; run < 6; ++run)
    {
        peWorld world(peVec2(0.0f, -10.0f));
        peBodyDef bd;
        peBody* ground = world.CreateBody(&bd);
        peEdgeShape edge;
        edge.Set(peVec2(-10.0f, 0.0f), peVec2(10.0f, 0.0f));
        peFixture* groundEdge = ground->CreateFixture(&edge, 0.0f);
        pePolygonShape post;
        post.SetAsBox(0.2f, 1.0f, peVec2(0.5f, 1.0f), 0.0f);
        peFixture* upright = ground->CreateFixture(&post, 0.0f);

        peBody* body = AddBox(&world, peVec2(0.0f, 20.0f), 2.0f, 0.1f);
        float32 angularVelocity = spin(random);
        body->SetLinearVelocity(peVec2(0.0f, -100.0f));
        body->SetAngularVelocity(angularVelocity);
        const peFixture* falling = body->GetFixtureList();

        for (int32 i = 0; i < 600; ++i)
        {
            world.Step(timeStep, 8, 3);
            ASSERT_GT(CoreDistance(falling, groundEdge), 0.0f)
                << "spin " << angularVelocity << ", step " << i << ": passed into the ground";
            ASSERT_GT(CoreDistance(falling, upright), 0.0f)
                << "spin " << angularVelocity << ", step " << i << ": passed into the post";
        }
    }
}

TEST(ContinuousSubStepping, SolveTOI_OneEventPerStepThenContinues)
{
    peWorld world(peVec2(0.0f, 0.0f));
    world.SetSubStepping(true);
    peBody* ground = AddGroundEdge(&world);
    peNotUsed(ground);
    // Two balls reaching the ground in the same step, and a free ball far away.
    peBody* first = AddBall(&world, peVec2(-5.0f, 1.0f), 0.25f);
    peBody* second = AddBall(&world, peVec2(5.0f, 1.1f), 0.25f);
    peBody* free = AddBall(&world, peVec2(0.0f, 30.0f), 0.25f);
    first->SetLinearVelocity(peVec2(0.0f, -100.0f));
    second->SetLinearVelocity(peVec2(0.0f, -100.0f));
    free->SetLinearVelocity(peVec2(1.0f, 0.0f));

    world.Step(timeStep, 8, 3);

    bool firstStopped = first->GetPosition().y > 0.0f;
    bool secondStopped = second->GetPosition().y > 0.0f;
    EXPECT_NE(firstStopped, secondStopped) << "one impact per step: exactly one ball is held";
    peVec2 freeAfterFirst = free->GetPosition();

    world.Step(timeStep, 8, 3);

    EXPECT_GT(first->GetPosition().y, 0.0f) << "the next step handles the remaining impact";
    EXPECT_GT(second->GetPosition().y, 0.0f);
    EXPECT_EQ(free->GetPosition(), freeAfterFirst)
        << "while impacts remain, a step only continues the impact work";

    // Each event leaves the step incomplete; the step that finds no further impact
    // completes it, and the one after solves again.
    world.Step(timeStep, 8, 3);
    EXPECT_EQ(free->GetPosition(), freeAfterFirst) << "this step only finds that none is left";
    world.Step(timeStep, 8, 3);
    EXPECT_NE(free->GetPosition(), freeAfterFirst) << "then stepping resumes";
}

TEST(ContinuousSubStepping, SwitchingContinuousOffMidwayLetsTheWorldMoveOn)
{
    peWorld world(peVec2(0.0f, 0.0f));
    world.SetSubStepping(true);
    AddGroundEdge(&world);
    peBody* ball = AddBall(&world, peVec2(-5.0f, 1.0f), 0.25f);
    peBody* free = AddBall(&world, peVec2(0.0f, 30.0f), 0.25f);
    ball->SetLinearVelocity(peVec2(0.0f, -100.0f));
    free->SetLinearVelocity(peVec2(1.0f, 0.0f));

    world.Step(timeStep, 8, 3); // an impact event leaves the step incomplete
    world.SetContinuousPhysics(false);
    peVec2 before = free->GetPosition();
    world.Step(timeStep, 8, 3);
    EXPECT_GT(free->GetPosition().x, before.x)
        << "with the impact pass off, an unfinished one must not freeze the world";
}

namespace
{

// Two balls falling at 100 m/s onto two short ground edges, each pair a translated
// copy of the other, so both impacts happen at the same time of the step.
struct TwinDrop
{
    explicit TwinDrop(peWorld* world)
    {
        for (int32 i = 0; i < 2; ++i)
        {
            float32 x = i == 0 ? -5.0f : 5.0f;
            peBodyDef bd;
            bd.position.Set(x, 0.0f);
            peBody* ground = world->CreateBody(&bd);
            peEdgeShape edge;
            edge.Set(peVec2(-1.0f, 0.0f), peVec2(1.0f, 0.0f));
            ground->CreateFixture(&edge, 0.0f);
            balls[i] = AddBall(world, peVec2(x, 1.0f), 0.25f);
            balls[i]->SetLinearVelocity(peVec2(0.0f, -100.0f));
        }
    }

    peBody* balls[2];
};

} // namespace

TEST(ContinuousSubStepping, SolveTOI_EqualImpactTimesGoToTheContactFirstInTheList)
{
    peWorld together(peVec2(0.0f, 0.0f));
    TwinDrop reference(&together);
    together.Step(timeStep, 8, 3);
    ASSERT_EQ(reference.balls[0]->GetPosition().y, reference.balls[1]->GetPosition().y)
        << "both impacts should happen at the same time";

    peWorld world(peVec2(0.0f, 0.0f));
    world.SetSubStepping(true);
    TwinDrop drop(&world);
    world.Step(timeStep, 8, 3);

    peBody* first = nullptr;
    for (peContact* c = world.GetContactList(); c != nullptr && first == nullptr; c = c->GetNext())
    {
        peBody* body = c->GetFixtureB()->GetBody();
        if (body == drop.balls[0] || body == drop.balls[1])
        {
            first = body;
        }
    }
    ASSERT_NE(first, nullptr);
    peBody* second = first == drop.balls[0] ? drop.balls[1] : drop.balls[0];
    EXPECT_GT(first->GetPosition().y, 0.0f) << "the contact first in the list takes the event";
    EXPECT_LT(second->GetPosition().y, 0.0f) << "the other waits for the next step";
}

TEST(ContinuousSubStepping, SolveTOI_WithoutSubSteppingResolvesEveryImpactAtOnce)
{
    peWorld world(peVec2(0.0f, 0.0f));
    AddGroundEdge(&world);
    peBody* first = AddBall(&world, peVec2(-5.0f, 1.0f), 0.25f);
    peBody* second = AddBall(&world, peVec2(5.0f, 1.1f), 0.25f);
    first->SetLinearVelocity(peVec2(0.0f, -100.0f));
    second->SetLinearVelocity(peVec2(0.0f, -100.0f));

    world.Step(timeStep, 8, 3);

    EXPECT_GT(first->GetPosition().y, 0.0f);
    EXPECT_GT(second->GetPosition().y, 0.0f);
}

namespace
{

// Disables every contact it is asked about.
class DisableAll : public peContactListener
{
public:
    void PreSolve(peContact* contact, const peManifold* oldManifold) override
    {
        peNotUsed(oldManifold);
        contact->SetEnabled(false);
    }
};

} // namespace

TEST(ContinuousEvents, SolveTOI_ContactDisabledAtTheImpactPutsTheBodiesBack)
{
    // The ball starts apart, so the first pre-solve it sees is the impact's.
    peWorld withImpact(peVec2(0.0f, 0.0f));
    peWorld discrete(peVec2(0.0f, 0.0f));
    discrete.SetContinuousPhysics(false);
    DisableAll listener;
    withImpact.SetContactListener(&listener);
    AddGroundEdge(&withImpact);
    AddGroundEdge(&discrete);
    peBody* a = AddBall(&withImpact, peVec2(0.0f, 0.4f), 0.25f);
    peBody* b = AddBall(&discrete, peVec2(0.0f, 0.4f), 0.25f);
    a->SetLinearVelocity(peVec2(0.0f, -60.0f));
    b->SetLinearVelocity(peVec2(0.0f, -60.0f));

    withImpact.Step(timeStep, 8, 3);
    discrete.Step(timeStep, 8, 3);

    EXPECT_LT(a->GetPosition().y, 0.0f) << "the disabled contact lets the ball through";
    EXPECT_EQ(a->GetPosition(), b->GetPosition())
        << "the ball returns exactly to where the discrete step left it";
    EXPECT_EQ(a->GetLinearVelocity(), b->GetLinearVelocity());
}

TEST(ContinuousEvents, SolveTOI_NeighbourNotTouchingAtTheImpactKeepsItsMotion)
{
    // A bullet hits a wall. A kinematic box moving away just above the bullet's start
    // shares a contact with it, so the impact pass moves the box back to the impact
    // time to test that contact; not touching, the box must go back to the end of
    // the step, exactly where the same box alone gets to.
    peWorld world(peVec2(0.0f, 0.0f));
    peWorld alone(peVec2(0.0f, 0.0f));
    AddWall(&world, pe_staticBody, 0.0f);
    peBody* bullet = AddBall(&world, peVec2(-1.0f, 0.0f), 0.25f);
    bullet->SetBullet(true);
    bullet->SetLinearVelocity(peVec2(400.0f, 0.0f));
    peBody* boxes[2];
    peWorld* worlds[2] = {&world, &alone};
    for (int32 i = 0; i < 2; ++i)
    {
        peBodyDef bd;
        bd.type = pe_kinematicBody;
        bd.position.Set(-1.0f, 0.6f);
        bd.linearVelocity.Set(0.5f, 3.0f);
        boxes[i] = worlds[i]->CreateBody(&bd);
        pePolygonShape box;
        box.SetAsBox(0.25f, 0.25f);
        boxes[i]->CreateFixture(&box, 1.0f);
    }

    for (int32 step = 0; step < 3; ++step)
    {
        world.Step(timeStep, 8, 3);
        alone.Step(timeStep, 8, 3);
        if (step == 0)
        {
            bool shared = false;
            for (peContactLink* link = bullet->GetContactList(); link; link = link->next)
            {
                shared = shared || link->other == boxes[0];
            }
            ASSERT_TRUE(shared) << "the bullet and the box should share a contact";
            ASSERT_LT(bullet->GetPosition().x, 0.0f) << "the wall should have stopped the bullet";
        }
        EXPECT_EQ(boxes[0]->GetPosition(), boxes[1]->GetPosition()) << "step " << step;
    }
}

TEST(ContinuousEvents, SolveTOI_SensorsTakeNoImpactEvents)
{
    peWorld world(peVec2(0.0f, 0.0f));
    RecordingListener listener;
    world.SetContactListener(&listener);
    peBody* wall = AddWall(&world, pe_staticBody, 0.0f);
    wall->GetFixtureList()->SetSensor(true);
    peBody* ball = AddBall(&world, peVec2(-1.0f, 0.0f), 0.25f);
    ball->SetBullet(true);
    ball->SetLinearVelocity(peVec2(400.0f, 0.0f));

    StepWorld(&world, 3);

    EXPECT_GT(ball->GetPosition().x, 0.0f) << "even a bullet passes a sensor";
    EXPECT_EQ(listener.Count("post"), 0) << "no impact island was solved for the sensor";
}

TEST(ContinuousEvents, SolveTOI_ZeroStepRunsNoImpactPass)
{
    peWorld world(peVec2(0.0f, 0.0f));
    AddGroundEdge(&world);
    peBody* ball = AddBall(&world, peVec2(0.0f, 0.4f), 0.25f);
    ball->SetLinearVelocity(peVec2(0.0f, -60.0f));

    world.Step(0.0f, 8, 3);

    EXPECT_EQ(ball->GetPosition(), peVec2(0.0f, 0.4f));
    EXPECT_EQ(ball->GetLinearVelocity(), peVec2(0.0f, -60.0f)) << "no impact was resolved";
}

namespace
{

// Counts impulse reports per contact; each impact event reports its island once.
class ReportCounter : public peContactListener
{
public:
    void PostSolve(peContact* contact, const peContactImpulse* impulse) override
    {
        peNotUsed(impulse);
        ++reports[contact];
    }
    std::map<peContact*, int32> reports;
};

} // namespace

TEST(ContinuousEvents, SolveTOI_AContactHasAtMostNineEventsInAStep)
{
    // A bouncing ball between two walls 5 cm wider than itself meets each wall
    // every few centimetres: far more impacts in one step than a contact may take.
    peWorld world(peVec2(0.0f, 0.0f));
    peBodyDef bd;
    peBody* walls = world.CreateBody(&bd);
    peEdgeShape edge;
    peFixtureDef fd;
    fd.shape = &edge;
    fd.restitution = 1.0f;
    edge.Set(peVec2(0.0f, -5.0f), peVec2(0.0f, 5.0f));
    walls->CreateFixture(&fd);
    edge.Set(peVec2(0.55f, -5.0f), peVec2(0.55f, 5.0f));
    walls->CreateFixture(&fd);
    peFixtureDef ballDef;
    ballDef.restitution = 1.0f;
    ballDef.friction = 0.0f;
    ballDef.density = 1.0f;
    peBody* ball = AddBallWith(&world, peVec2(0.275f, 0.0f), 0.25f, ballDef);
    ball->SetLinearVelocity(peVec2(120.0f, 0.0f));
    ReportCounter counter;
    world.SetContactListener(&counter);

    world.Step(timeStep, 8, 3);

    // Neither contact touches at the start, so every report is an impact event.
    ASSERT_EQ(counter.reports.size(), 2u);
    for (const auto& entry : counter.reports)
    {
        EXPECT_EQ(entry.second, 9) << "each wall takes nine events and no more";
    }
    EXPECT_GT(ball->GetPosition().x, 0.55f) << "beyond the limit the ball is let through";
}
