// Scenes that react to contact events: breaking, one-way platforms, sensors, destroying on
// contact, filtering and the pinball flippers.
#include "app/framework/DebugDraw.h"
#include "app/framework/SceneKit.h"
#include "app/framework/Settings.h"
#include "app/framework/Test.h"
#include "app/scenes/Breakable.h"
#include "app/scenes/CollisionFiltering.h"
#include "app/scenes/CollisionProcessing.h"
#include "app/scenes/OneSidedPlatform.h"
#include "app/scenes/Pinball.h"
#include "app/scenes/SensorTest.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/joints/peMouseJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{
// One frame as the shell runs it.
void Frame(::Test& scene, Settings& settings)
{
    // The row is set again before each step, so a frame starts from the same text row whatever
    // value the previous step left behind.
    scene.m_textRow = 30;
    scene.Step(&settings);
}

// The same settings object goes into each frame, so a change a test makes, such as pausing, stays
// in force until the test changes it back. A count of zero runs nothing.
void Frames(::Test& scene, Settings& settings, int32 count)
{
    for (int32 i = 0; i < count; ++i)
    {
        Frame(scene, settings);
    }
}

// The dynamic bodies in creation order (the world's list is newest first).
std::vector<peBody*> DynamicBodies(peWorld* world)
{
    std::vector<peBody*> bodies;
    for (peBody* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == pe_dynamicBody)
        {
            // Inserting at the front reverses the newest-first list. Tests index the result by
            // creation order, so appending here would swap the roles of the bodies they check.
            bodies.insert(bodies.begin(), body);
        }
    }
    return bodies;
}

// Compares addresses and never reads through the body pointer, so it may be called with a body the
// world has already destroyed. A new body placed at the same address would count as the old one.
bool InWorld(peWorld* world, const peBody* body)
{
    for (peBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext())
    {
        if (b == body)
        {
            return true;
        }
    }
    return false;
}

// Whether the world holds a touching contact between a fixture of body a and one of body b.
bool Touching(peWorld* world, const peBody* a, const peBody* b)
{
    // Being in the contact list is not enough, because a listed contact may not be touching. Which
    // body supplies fixture A is not fixed either, so both orders are accepted.
    for (peContact* c = world->GetContactList(); c != nullptr; c = c->GetNext())
    {
        const peBody* bodyA = c->GetFixtureA()->GetBody();
        const peBody* bodyB = c->GetFixtureB()->GetBody();
        if (c->IsTouching() && ((bodyA == a && bodyB == b) || (bodyA == b && bodyB == a)))
        {
            return true;
        }
    }
    return false;
}

// Clears the motion as well as moving the body, so nothing carries over from its earlier path. A
// test that wants a starting velocity must set it after this call, or it is wiped.
void Place(peBody* body, const peVec2& position)
{
    body->SetTransform(position, 0.0f);
    body->SetLinearVelocity(peVec2(0.0f, 0.0f));
    body->SetAngularVelocity(0.0f);
}

// ---------------------------------------------------------------------------------------------
// Breakable

// Reports whether a step saw a normal impulse above the break limit.
class WatchedBreakable : public Breakable
{
public:
    // Lets the scene handle the impulse first, then applies the same limit to it independently.
    // Only the first pointCount entries of the impulse array belong to this contact, so the loop
    // stops there.
    void PostSolve(peContact* contact, const peContactImpulse* impulse) override
    {
        Breakable::PostSolve(contact, impulse);
        for (int32 i = 0; i < contact->GetManifold()->pointCount; ++i)
        {
            // The flag accumulates over points, contacts and steps: a later soft contact cannot
            // clear it, and nothing here resets it. Each test therefore starts from a new scene.
            m_hardImpact = m_hardImpact || impulse->normalImpulses[i] > breakImpulse;
        }
    }

    bool m_hardImpact = false;
};

TEST(BreakableScene, StartsWholeWithTwoBoxesOnOneBody)
{
    Breakable scene;
    std::vector<peBody*> bodies = DynamicBodies(scene.GetWorld());
    // Fatal on purpose, since the next line indexes the vector.
    ASSERT_EQ(bodies.size(), 1u);
    peBody* body = bodies[0];
    EXPECT_EQ(body, scene.GetBreakableBody());
    // Exact float comparison works here because no step has run yet, so the position and angle are
    // still the values the body was created with. The angle is a quarter of pi.
    EXPECT_EQ(body->GetPosition().y, 40.0f);
    EXPECT_EQ(body->GetAngle(), 0.7853982f);
    int32 fixtures = 0;
    for (peFixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        ++fixtures;
        EXPECT_EQ(f->GetDensity(), 1.0f);
    }
    EXPECT_EQ(fixtures, 2);
    EXPECT_FALSE(scene.IsBroken());
}

// Records the motion before each frame until a hard impact is seen, then runs one more frame to
// let the break happen and compares the halves with that record.
TEST(BreakableScene, HardLandingSplitsItWithTheVelocitiesFromBeforeTheImpact)
{
    WatchedBreakable scene;
    Settings settings;
    peBody* body1 = scene.GetBreakableBody();
    // Spinning, so that the halves' velocities differ by their offsets from the centre, and
    // thrown down, so that it lands hard whichever corner comes first.
    body1->SetAngularVelocity(2.0f);
    body1->SetLinearVelocity(peVec2(0.0f, -50.0f));

    peVec2 velocityBeforeImpact(0.0f, 0.0f);
    float32 angularVelocityBeforeImpact = 0.0f;
    // The velocities are saved before the frame runs, so when the loop ends they are those from
    // just before the impact. Reading them afterwards would give values the collision has already
    // changed. The cap of 600 ends the loop if no hard impact comes.
    for (int32 frame = 0; frame < 600 && !scene.m_hardImpact; ++frame)
    {
        velocityBeforeImpact = body1->GetLinearVelocity();
        angularVelocityBeforeImpact = body1->GetAngularVelocity();
        Frame(scene, settings);
    }
    ASSERT_TRUE(scene.m_hardImpact) << "the body never hit the ground hard";
    EXPECT_FALSE(scene.IsBroken()) << "the body breaks between steps, not inside one";
    // Strictly below the starting -50, so at least one frame of free fall must come before the
    // frame with the impact.
    EXPECT_LT(velocityBeforeImpact.y, -50.0f) << "it only gains speed in the air";
    EXPECT_EQ(angularVelocityBeforeImpact, 2.0f) << "nothing slows the spin in the air";

    // The break frame runs paused, so the world step does not change the velocities set.
    peVec2 centre = body1->GetWorldCenter();
    // The centre had to be read before this frame. Once the body keeps a single box,
    // GetWorldCenter returns that box's centre, and the offsets used below would start from the
    // wrong point.
    settings.paused = 1;
    Frame(scene, settings);
    ASSERT_TRUE(scene.IsBroken());

    std::vector<peBody*> bodies = DynamicBodies(scene.GetWorld());
    ASSERT_EQ(bodies.size(), 2u);
    // Creation order puts the original body first and the one made by the break second.
    ASSERT_EQ(bodies[0], body1) << "the breakable body keeps the first box";
    peBody* body2 = bodies[1];
    EXPECT_EQ(body1->GetFixtureList()->GetNext(), nullptr);
    EXPECT_EQ(scene.GetSecondPiece()->GetBody(), body2);
    EXPECT_EQ(body2->GetFixtureList(), scene.GetSecondPiece());
    // Both bodies share one origin and angle, which leaves each box where it was in the whole. The
    // difference between them lies in their centres of mass.
    EXPECT_EQ(body2->GetPosition(), body1->GetPosition());
    EXPECT_EQ(body2->GetAngle(), body1->GetAngle());

    // Both halves spin as the whole did, and each moves as its own centre moved in the whole.
    const float32 w = angularVelocityBeforeImpact;
    EXPECT_EQ(body1->GetAngularVelocity(), w);
    EXPECT_EQ(body2->GetAngularVelocity(), w);
    for (peBody* half : {body1, body2})
    {
        // Velocity of a point on a rigid body: v + w x r. With w = 2, an offset of (0.5, 0) from
        // the old centre adds (0, 1), and the opposite offset adds (0, -1).
        peVec2 expected = velocityBeforeImpact + peCross(w, half->GetWorldCenter() - centre);
        EXPECT_NEAR(half->GetLinearVelocity().x, expected.x, 1e-5f);
        EXPECT_NEAR(half->GetLinearVelocity().y, expected.y, 1e-5f);
    }
    // Equal halves: their mean velocity is the whole body's.
    peVec2 mean = 0.5f * (body1->GetLinearVelocity() + body2->GetLinearVelocity());
    // The two offsets from the old centre are equal and opposite, so their spin terms cancel in
    // the mean. The tolerance is wider than above because the rounding of both halves adds up.
    EXPECT_NEAR(mean.x, velocityBeforeImpact.x, 1e-4f);
    EXPECT_NEAR(mean.y, velocityBeforeImpact.y, 1e-4f);
}

TEST(BreakableScene, BreaksOnceWhateverHitsLater)
{
    WatchedBreakable scene;
    Settings settings;
    // Waits for the break itself, not for the impact, so the frame that performs the split is
    // included. The assertion inside is what ends the loop if the body never breaks.
    while (!scene.IsBroken())
    {
        Frame(scene, settings);
        ASSERT_LT(scene.GetStepsTaken(), 600) << "the body never broke";
    }
    // Counted after the break, so the second half is already included and any further body must
    // come from the launches below.
    const int32 bodies = scene.GetWorld()->GetBodyCount();
    peFixture* second = scene.GetSecondPiece();

    for (int32 frame = 0; frame < 300; ++frame)
    {
        // Launches at frames 0, 30, up to 270, ten in all. Each new bomb replaces the one before,
        // which is why the total grows by one and not by ten.
        if (frame % 30 == 0)
        {
            scene.LaunchBomb(peVec2(0.0f, 5.0f), peVec2(0.0f, -100.0f));
        }
        Frame(scene, settings);
    }
    EXPECT_EQ(scene.GetWorld()->GetBodyCount(), bodies + 1)
        << "one bomb at a time, and later impacts split nothing";
    // An unchanged count could hide one piece being swapped for another, so the fixture pointer is
    // compared too.
    EXPECT_EQ(scene.GetSecondPiece(), second);
    EXPECT_TRUE(scene.IsBroken());
}

TEST(BreakableScene, AnyHardContactInTheWorldBreaksIt)
{
    Breakable scene;
    Settings settings;
    // A bomb into the ground far away, while the body is still high in the air.
    scene.LaunchBomb(peVec2(30.0f, 3.0f), peVec2(0.0f, -150.0f));
    // Five frames leave room for the bomb to land and for the following frame, in which the break
    // is carried out.
    Frames(scene, settings, 5);
    EXPECT_TRUE(scene.IsBroken());
    // The body started at 40 and is still above 35, so it cannot have reached the ground itself.
    // The bomb's impact is the cause of the break.
    EXPECT_GT(scene.GetBreakableBody()->GetPosition().y, 35.0f);
}

// The split keeps the original body and moves one box to a new body, so a mouse joint attached to
// the original has to survive it. The test then uses that joint, releases it and grabs the other
// half.
TEST(BreakableScene, ADragOnTheBodyOutlivesTheBreak)
{
    Breakable scene;
    Settings settings;
    peBody* body1 = scene.GetBreakableBody();
    // The point is given in body coordinates and converted, because the body starts rotated by 45
    // degrees and a plain world offset could miss the box.
    scene.MouseDown(body1->GetWorldPoint(peVec2(-0.5f, 0.0f))); // inside the first box
    ASSERT_NE(scene.GetDragJoint(), nullptr);
    scene.LaunchBomb(peVec2(30.0f, 3.0f), peVec2(0.0f, -150.0f));
    Frames(scene, settings, 5);
    ASSERT_TRUE(scene.IsBroken());

    ASSERT_NE(scene.GetDragJoint(), nullptr);
    EXPECT_EQ(scene.GetDragJoint()->GetBodyB(), body1) << "the first half stays on the mouse";
    // Moving, stepping and releasing after the break shows that the joint is still usable, not
    // just that its pointer is non-null.
    scene.MouseMove(peVec2(5.0f, 30.0f));
    Frame(scene, settings);
    scene.MouseUp(peVec2(5.0f, 30.0f));
    EXPECT_EQ(scene.GetDragJoint(), nullptr);

    // The second half can be grabbed in its turn.
    peBody* body2 = scene.GetSecondPiece()->GetBody();
    // The second body has the same origin as the first, so the opposite local x picks the other
    // box.
    scene.MouseDown(body2->GetWorldPoint(peVec2(0.5f, 0.0f)));
    ASSERT_NE(scene.GetDragJoint(), nullptr);
    EXPECT_EQ(scene.GetDragJoint()->GetBodyB(), body2);
    Frame(scene, settings);
}

// ---------------------------------------------------------------------------------------------
// One-Sided Platform

TEST(OneSidedPlatformScene, ActorShotDownFromAboveStopsOnThePlatform)
{
    OneSidedPlatform scene;
    Settings settings;
    peBody* actor = scene.GetActor()->GetBody();
    EXPECT_EQ(actor->GetLinearVelocity().y, -50.0f);
    // This height is the basis for the resting checks: the top at 10.5 plus the ball's radius of
    // 0.5 puts a resting centre at 11.0.
    EXPECT_EQ(scene.GetPlatformTop(), 10.5f);

    Frames(scene, settings, 120);
    EXPECT_NEAR(actor->GetPosition().y, 11.0f, 0.02f) << "resting on the platform top";
    EXPECT_NEAR(actor->GetLinearVelocity().y, 0.0f, 0.05f);
}

TEST(OneSidedPlatformScene, ActorPassesThroughFromBelowAndLandsOnTop)
{
    OneSidedPlatform scene;
    Settings settings;
    peBody* actor = scene.GetActor()->GetBody();
    // Place comes first because it zeroes the velocity; the upward throw is set on the next line.
    Place(actor, peVec2(0.0f, 5.0f));
    actor->SetLinearVelocity(peVec2(0.0f, 15.0f));

    float32 highest = actor->GetPosition().y;
    for (int32 frame = 0; frame < 300; ++frame)
    {
        Frame(scene, settings);
        // The peak is tracked because the final position only shows where the ball came to rest. A
        // peak above 14 is well clear of the resting height of 11, so the ball really flew through
        // and above the platform.
        highest = std::max(highest, actor->GetPosition().y);
    }
    EXPECT_GT(highest, 14.0f) << "the platform stopped the actor from below";
    EXPECT_NEAR(actor->GetPosition().y, 11.0f, 0.02f) << "it fell back onto the platform";
}

TEST(OneSidedPlatformScene, OtherBodiesHitThePlatformFromBelow)
{
    OneSidedPlatform scene;
    Settings settings;
    // The same ball as the actor, under the platform's other end, thrown up as hard.
    peBody* ball = MakeBody(scene.GetWorld(), pe_dynamicBody, peVec2(2.0f, 5.0f));
    AddCircle(ball, 0.5f, 20.0f);
    ball->SetLinearVelocity(peVec2(0.0f, 15.0f));

    // The ball falls back after its hit, so its final height proves nothing and the peak is kept
    // instead. With the lower face at 9.5 and a radius of 0.5, the centre can rise to 9.0, plus
    // 0.02 for contact overlap.
    float32 highest = ball->GetPosition().y;
    for (int32 frame = 0; frame < 120; ++frame)
    {
        Frame(scene, settings);
        highest = std::max(highest, ball->GetPosition().y);
    }
    // The platform's lower face is at 9.5.
    EXPECT_LT(highest, 9.0f + 0.02f) << "a ball other than the actor went through";
}

// ---------------------------------------------------------------------------------------------
// Sensor Test

peVec2 SensorCentre(const SensorTest& scene)
{
    // The cast holds only while the sensor's shape is a circle. Its centre is stored relative to
    // the body, hence the conversion to world coordinates.
    const peFixture* sensor = scene.GetSensor();
    const peCircleShape* circle = static_cast<const peCircleShape*>(sensor->GetShape());
    return sensor->GetBody()->GetWorldPoint(circle->m_p);
}

// Whether the body touches anything but the sensor, so that contact impulses act on it.
bool TouchesSolidShape(peBody* body)
{
    // Walks the body's own contacts. If either fixture is a sensor, the contact is skipped,
    // because sensors report overlap without pushing anything.
    for (peContactLink* link = body->GetContactList(); link != nullptr; link = link->next)
    {
        const peContact* contact = link->contact;
        if (contact->IsTouching() && !contact->GetFixtureA()->IsSensor() &&
            !contact->GetFixtureB()->IsSensor())
        {
            return true;
        }
    }
    return false;
}

// Predicts each ball's touching flag and velocity from the state before the frame, then compares.
// The flag is checked against distance, and the velocity against gravity plus the pull when the
// ball was inside.
TEST(SensorTestScene, PullsEveryBallInsideTheSensorAndNoOther)
{
    SensorTest scene;
    Settings settings;
    ASSERT_TRUE(scene.GetSensor()->IsSensor());
    // Computed once and used for every frame, so the test relies on the sensor's body staying
    // still.
    const peVec2 centre = SensorCentre(scene);
    EXPECT_EQ(centre, peVec2(0.0f, 10.0f));
    const peVec2 gravity = scene.GetWorld()->GetGravity();
    const float32 h = 1.0f / settings.stepHertz;
    // Balls of radius 1 overlap the sensor of radius 5 while their centres are within 6.
    const float32 reach = 6.0f;

    bool everTouching[SensorTest::e_count] = {};
    for (int32 frame = 0; frame < 150; ++frame)
    {
        peVec2 position[SensorTest::e_count];
        peVec2 velocity[SensorTest::e_count];
        bool touching[SensorTest::e_count];
        // Taken before the frame because the pull acting in a step was applied at the end of the
        // previous one, using these positions and flags. Values read after the step would be one
        // frame late.
        for (int32 i = 0; i < SensorTest::e_count; ++i)
        {
            position[i] = scene.GetBall(i)->GetPosition();
            velocity[i] = scene.GetBall(i)->GetLinearVelocity();
            touching[i] = scene.IsTouching(i);
        }

        Frame(scene, settings);

        for (int32 i = 0; i < SensorTest::e_count; ++i)
        {
            peBody* ball = scene.GetBall(i);
            // The step's contact update saw the positions from before it.
            const float32 distance = (position[i] - centre).Length();
            // Close to the boundary, between 5.95 and 6.05 from the centre, rounding may decide
            // either way, so the flag is not checked there.
            if (std::fabs(distance - reach) > 0.05f)
            {
                EXPECT_EQ(scene.IsTouching(i), distance < reach)
                    << "ball " << i << " at distance " << distance << ", frame " << frame;
            }
            // Remembers whether the ball was ever inside, since by the last frame it may have left
            // the sensor again.
            everTouching[i] = everTouching[i] || scene.IsTouching(i);

            // Away from other shapes, only gravity and the pull of the last frame act.
            if (TouchesSolidShape(ball) || position[i].y < 2.5f)
            {
                // Contact impulses would change the velocity in a way this formula does not
                // predict. Low balls are skipped as well, since they may meet the ground during
                // the step.
                continue;
            }
            peVec2 acceleration = gravity;
            if (touching[i])
            {
                // The pull has a constant strength and points at the centre, so only the direction
                // of this vector is kept. Dividing by the mass turns the force into an
                // acceleration.
                peVec2 d = centre - position[i];
                d.Normalize();
                acceleration += (SensorTest::pullForce / ball->GetMass()) * d;
            }
            // The engine adds acceleration times step length to the velocity within the step, so
            // one frame's change can be worked out directly. This assumes the balls have no
            // damping.
            const peVec2 expected = velocity[i] + h * acceleration;
            EXPECT_NEAR(ball->GetLinearVelocity().x, expected.x, 1e-4f)
                << "ball " << i << (touching[i] ? " inside" : " outside") << ", frame " << frame;
            EXPECT_NEAR(ball->GetLinearVelocity().y, expected.y, 1e-4f)
                << "ball " << i << (touching[i] ? " inside" : " outside") << ", frame " << frame;
        }
    }

    // x = -10 + 3i: the balls with |x| < 6 (i = 2..5) fall into the sensor.
    const bool fallsIn[SensorTest::e_count] = {false, false, true, true, true, true, false};
    // Balls fall straight down until pulled, so the horizontal offset is their closest distance to
    // the centre. Ball 5 at x = 5 comes within 6 and enters; ball 1 at x = -7 passes outside.
    for (int32 i = 0; i < SensorTest::e_count; ++i)
    {
        EXPECT_EQ(everTouching[i], fallsIn[i]) << "ball " << i;
    }
}

TEST(SensorTestScene, ABallThatLeavesTheSensorIsNoLongerPulled)
{
    SensorTest scene;
    Settings settings;
    // Stops at the first frame in which ball 3 touches, while its flag is set. The assertion
    // afterwards separates that from running out of frames.
    for (int32 frame = 0; frame < 150 && !scene.IsTouching(3); ++frame)
    {
        Frame(scene, settings);
    }
    ASSERT_TRUE(scene.IsTouching(3)) << "ball 3 falls into the sensor";

    peBody* ball = scene.GetBall(3);
    // This puts the ball 20 units from the sensor's centre, far beyond the overlap distance of 6.
    Place(ball, peVec2(20.0f, 10.0f));
    Frame(scene, settings); // the pull of the last frame acts in this step
    EXPECT_FALSE(scene.IsTouching(3)) << "leaving the sensor ends the contact";

    // Removes the sideways speed gained from that last pull. From here only gravity should act, so
    // x must stay exactly zero and any new pull would show up.
    ball->SetLinearVelocity(peVec2(0.0f, 0.0f));
    Frames(scene, settings, 30);
    EXPECT_EQ(ball->GetLinearVelocity().x, 0.0f) << "pulled towards the sensor from outside";
    EXPECT_LT(ball->GetLinearVelocity().y, -4.0f) << "falls freely";
}

TEST(SensorTestScene, ABodyWithoutUserDataInTheSensorSetsNoFlag)
{
    SensorTest scene;
    Settings settings;
    scene.LaunchBomb(SensorCentre(scene), peVec2(0.0f, 0.0f));
    // The balls reach the sensor only after about 50 frames.
    Frames(scene, settings, 20);
    // Confirms first that the bomb really overlaps the sensor. Without this, the flags below could
    // be false simply because nothing was inside.
    ASSERT_TRUE(Touching(scene.GetWorld(), scene.GetBomb(), scene.GetSensor()->GetBody()));
    for (int32 i = 0; i < SensorTest::e_count; ++i)
    {
        EXPECT_FALSE(scene.IsTouching(i)) << "ball " << i;
    }
}

// ---------------------------------------------------------------------------------------------
// Collision Processing

// Keeps, for every contact point the scene records, the two bodies and their masses, so a
// test can work out what the scene must destroy after the step.
class WatchedCollisionProcessing : public CollisionProcessing
{
public:
    // The masses are copied while both bodies are alive. The step may destroy either one before
    // the pair is examined, so the pointers are afterwards compared as addresses and not followed.
    struct Pair
    {
        const peBody* bodyA;
        const peBody* bodyB;
        float32 massA;
        float32 massB;
    };

    void PreSolve(peContact* contact, const peManifold* oldManifold) override
    {
        // The scene's handler appends to its buffer, so the entries from the old count up to the
        // new one belong to this contact. A contact with two points gives two pairs, and one that
        // adds nothing gives none.
        int32 before = m_contactCount;
        CollisionProcessing::PreSolve(contact, oldManifold);
        for (int32 i = before; i < m_contactCount; ++i)
        {
            const peBody* a = m_contactBuffer[i].fixtureA->GetBody();
            const peBody* b = m_contactBuffer[i].fixtureB->GetBody();
            m_pairs.push_back({a, b, a->GetMass(), b->GetMass()});
        }
    }

    void Step(Settings* settings) override
    {
        // Must come before the base step, during which PreSolve fills the list. Afterwards the
        // list describes exactly the step just run and stays readable until the next one.
        m_pairs.clear();
        CollisionProcessing::Step(settings);
    }

    // The lighter body of each of the first six points between two bodies with mass, without
    // the bomb.
    std::set<const peBody*> ExpectedDestroyed(const peBody* bomb) const
    {
        std::set<const peBody*> selected;
        int32 selections = 0;
        for (const Pair& pair : m_pairs)
        {
            // The limit counts selections, not distinct bodies: a body chosen through two points
            // uses two of the slots, although the set holds it once.
            if (selections == maxNuke)
            {
                break;
            }
            if (pair.massA > 0.0f && pair.massB > 0.0f)
            {
                // Picks the lighter body, so masses 2 and 8 select the 2. With equal masses the
                // comparison is false and body B is taken.
                selected.insert(pair.massB > pair.massA ? pair.bodyA : pair.bodyB);
                ++selections;
            }
        }
        // The bomb is taken out only at the end, so points that selected it have still used up
        // slots. Skipping it earlier would let later pairs in and predict too many bodies.
        selected.erase(bomb);
        return selected;
    }

    std::vector<Pair> m_pairs;
};

std::set<const peBody*> BodySet(peWorld* world)
{
    std::set<const peBody*> bodies;
    for (peBody* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        bodies.insert(body);
    }
    return bodies;
}

// Runs one frame and checks the bodies it destroyed against the contact points it recorded.
void CheckedFrame(WatchedCollisionProcessing& scene, Settings& settings)
{
    // Sets keep the addresses sorted, which set_difference and includes both need. The bomb is
    // also read beforehand, to compare with what the scene holds after the frame.
    std::set<const peBody*> before = BodySet(scene.GetWorld());
    const peBody* bomb = scene.GetBomb();
    Frame(scene, settings);
    std::set<const peBody*> after = BodySet(scene.GetWorld());

    std::set<const peBody*> destroyed;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::inserter(destroyed, destroyed.begin()));
    // Everything left must have been there before. A failure here returns from this helper only,
    // so a caller that wants to stop must check for it.
    ASSERT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()))
        << "the scene made a body";
    EXPECT_EQ(destroyed, scene.ExpectedDestroyed(bomb))
        << "destroyed " << destroyed.size() << " bodies, expected the lighter of each pair";
    // Compares the world's own counter with the bodies actually found in its list.
    EXPECT_EQ(scene.GetWorld()->GetBodyCount(), int32(after.size()));
    EXPECT_EQ(scene.GetBomb(), bomb) << "the bomb survives";
}

TEST(CollisionProcessingScene, DropsSixShapesAtRandomAboveTheGround)
{
    // The seed must be set before the scene is constructed, because the constructor draws the
    // random positions.
    SeedRandom(7);
    CollisionProcessing scene;
    std::vector<peBody*> bodies = DynamicBodies(scene.GetWorld());
    ASSERT_EQ(bodies.size(), 6u);
    // Areas: triangles 2 and 8, boxes 2 and 8, circles pi and 4 pi; density 1.
    const float32 masses[6] = {2.0f, 8.0f, 2.0f, 8.0f, pe_piValue, 4.0f * pe_piValue};
    for (int32 i = 0; i < 6; ++i)
    {
        const peVec2 p = bodies[i]->GetPosition();
        EXPECT_GE(p.x, -5.0f);
        EXPECT_LE(p.x, 5.0f);
        EXPECT_GE(p.y, 2.0f);
        EXPECT_LE(p.y, 35.0f);
        EXPECT_NEAR(bodies[i]->GetMass(), masses[i], 1e-4f) << "body " << i;
    }
}

TEST(CollisionProcessingScene, DestroysTheLighterOfEveryTouchingPairButNeverTheBomb)
{
    for (uint32 seed : {1u, 2u, 3u, 4u})
    {
        SeedRandom(seed);
        WatchedCollisionProcessing scene;
        Settings settings;
        for (int32 frame = 0; frame < 400; ++frame)
        {
            // Launching happens between checked frames, so the bomb is already part of the
            // starting set and is not taken for a body made by the step.
            if (frame % 40 == 0)
            {
                scene.LaunchBomb();
            }
            CheckedFrame(scene, settings);
            // Failures inside the helper do not end this test. Stopping here reports the seed and
            // frame of the first one instead of repeating it for hundreds of frames.
            if (HasFailure())
            {
                FAIL() << "seed " << seed << ", frame " << frame;
            }
        }
    }
}

TEST(CollisionProcessingScene, DestroysAtMostSixBodiesInOneStep)
{
    SeedRandom(1);
    WatchedCollisionProcessing scene;
    Settings settings;
    // Ten pairs of a large and a small ball, each pair overlapping from the start: ten light
    // bodies are selected in the first step.
    std::vector<peBody*> light;
    // The centres are 1.2 apart in x and 0.5 in y, about 1.3 in all, which is less than the
    // radii's sum of 1.5. Pairs start 4 apart, leaving a gap of 1.3 between neighbours, so a ball
    // meets only its partner.
    for (int32 i = 0; i < 10; ++i)
    {
        const float32 x = 20.0f + 4.0f * i;
        AddCircle(MakeBody(scene.GetWorld(), pe_dynamicBody, peVec2(x, 1.0f)), 1.0f, 1.0f);
        light.push_back(MakeBody(scene.GetWorld(), pe_dynamicBody, peVec2(x + 1.2f, 0.5f)));
        AddCircle(light.back(), 0.5f, 1.0f);
    }
    const int32 bodies = scene.GetWorld()->GetBodyCount();
    CheckedFrame(scene, settings);
    // Two circles touch at one point, so six points mean six different light balls. Ten pairs
    // minus six leaves the four counted below.
    EXPECT_EQ(scene.GetWorld()->GetBodyCount(), bodies - 6);
    int32 lightLeft = 0;
    for (peBody* body : light)
    {
        lightLeft += InWorld(scene.GetWorld(), body) ? 1 : 0;
    }
    EXPECT_EQ(lightLeft, 4) << "the light ball of each pair goes first";
}

TEST(CollisionProcessingScene, ABodyWithTwoContactPointsIsDestroyedOnce)
{
    SeedRandom(1);
    WatchedCollisionProcessing scene;
    Settings settings;
    peWorld* world = scene.GetWorld();
    // A small box lying flat on a large one touches it at two points.
    peBody* large = MakeBody(world, pe_dynamicBody, peVec2(20.0f, 1.0f));
    // The large box spans heights 0 to 2 and the small one starts at 1.99, an overlap of 0.01 that
    // makes them touch at once. Their masses are 8 and 2, so both points select the small box.
    AddBox(large, 2.0f, 1.0f, 1.0f);
    peBody* small = MakeBody(world, pe_dynamicBody, peVec2(20.0f, 2.49f));
    AddBox(small, 1.0f, 0.5f, 1.0f);

    // Ends as soon as the small box is gone; later frames would have nothing left to show.
    for (int32 frame = 0; frame < 5 && InWorld(world, small); ++frame)
    {
        CheckedFrame(scene, settings);
    }
    EXPECT_FALSE(InWorld(world, small));
    EXPECT_TRUE(InWorld(world, large));
}

TEST(CollisionProcessingScene, TheBombIsSparedWhenItIsTheLighterBody)
{
    SeedRandom(1);
    WatchedCollisionProcessing scene;
    Settings settings;
    peWorld* world = scene.GetWorld();
    peBody* ball = MakeBody(world, pe_dynamicBody, peVec2(20.0f, 2.0f));
    AddCircle(ball, 2.0f, 1.0f); // 12.6 kg against the bomb's 5.7 kg
    // The ball's top is at 4, so a bomb starting at 4.2 without speed meets it immediately.
    scene.LaunchBomb(peVec2(20.0f, 4.2f), peVec2(0.0f, 0.0f));
    const peBody* bomb = scene.GetBomb();

    bool touched = false;
    for (int32 frame = 0; frame < 30; ++frame)
    {
        CheckedFrame(scene, settings);
        // Accumulated over the frames because the bomb may roll off the ball before the last one.
        // Without a touch the survival checks would prove nothing.
        touched = touched || Touching(world, ball, bomb);
    }
    EXPECT_TRUE(touched);
    EXPECT_TRUE(InWorld(world, bomb));
    EXPECT_EQ(scene.GetBomb(), bomb);
    EXPECT_TRUE(InWorld(world, ball));
}

TEST(CollisionProcessingScene, DestroyingTheDraggedBodyEndsTheDrag)
{
    SeedRandom(1);
    WatchedCollisionProcessing scene;
    Settings settings;
    peWorld* world = scene.GetWorld();
    peBody* heavy = MakeBody(world, pe_dynamicBody, peVec2(20.0f, 2.0f));
    AddCircle(heavy, 2.0f, 1.0f);
    peBody* light = MakeBody(world, pe_dynamicBody, peVec2(20.0f, 8.0f));
    AddCircle(light, 0.5f, 1.0f);

    // The press lands on the light ball's centre and so picks that ball. It starts 3.5 units clear
    // of the heavy one, so the drag has to bring them together.
    scene.MouseDown(peVec2(20.0f, 8.0f));
    ASSERT_NE(scene.GetDragJoint(), nullptr);
    scene.MouseMove(peVec2(20.0f, 2.0f)); // pulls the light ball into the heavy one
    for (int32 frame = 0; frame < 120 && InWorld(world, light); ++frame)
    {
        CheckedFrame(scene, settings);
    }
    ASSERT_FALSE(InWorld(world, light));
    // Destroying a body also destroys the joints attached to it, so the scene must drop its
    // pointer to the drag joint at the same time.
    EXPECT_EQ(scene.GetDragJoint(), nullptr) << "the drag went with its body";

    // What the mouse does next must not reach the destroyed body or its joint.
    scene.MouseMove(peVec2(21.0f, 3.0f));
    scene.MouseUp(peVec2(21.0f, 3.0f));
    CheckedFrame(scene, settings);
    EXPECT_TRUE(InWorld(world, heavy));
}

// ---------------------------------------------------------------------------------------------
// Collision Filtering

// The scene's dynamic bodies by role, in creation order.
struct FilteringBodies
{
    // Roles follow from the scene's creation order alone, so reordering its bodies changes what
    // these names mean. Using at() throws if there are too few bodies instead of reading past the
    // end.
    explicit FilteringBodies(peWorld* world)
    {
        std::vector<peBody*> bodies = DynamicBodies(world);
        smallTriangle = bodies.at(0);
        largeTriangle = bodies.at(1);
        topBox = bodies.at(2);
        smallBox = bodies.at(3);
        largeBox = bodies.at(4);
        smallCircle = bodies.at(5);
        largeCircle = bodies.at(6);
    }

    // The large triangle carries its slider box along.
    void Move(peBody* body, const peVec2& position)
    {
        Place(body, position);
        if (body == largeTriangle)
        {
            // The box is joined to the triangle, so leaving it behind would stretch the joint and
            // drag the triangle from the position just set.
            Place(topBox, position + peVec2(0.0f, 4.0f));
        }
    }

    peBody* smallTriangle;
    peBody* largeTriangle;
    peBody* topBox;
    peBody* smallBox;
    peBody* largeBox;
    peBody* smallCircle;
    peBody* largeCircle;
};

TEST(CollisionFilteringScene, GivesEachShapeItsGroupCategoryAndMask)
{
    CollisionFiltering scene;
    FilteringBodies b(scene.GetWorld());
    struct Case
    {
        peBody* body;
        int16 group;
        uint16 category;
        uint16 mask;
    };
    const Case cases[] = {
        {b.smallTriangle, 1, 0x0002, 0xFFFF}, {b.largeTriangle, -1, 0x0002, 0xFFFF},
        {b.topBox, 0, 0x0001, 0xFFFF},        {b.smallBox, 1, 0x0004, 0xFFFD},
        {b.largeBox, -1, 0x0004, 0xFFFD},     {b.smallCircle, 1, 0x0008, 0xFFFF},
        {b.largeCircle, -1, 0x0008, 0xFFFF},
    };
    // Mask 0xFFFD has every bit set except 0x0002, the triangles' category, so the boxes refuse
    // triangles and accept everything else.
    for (const Case& c : cases)
    {
        const peFilter& filter = c.body->GetFixtureList()->GetFilterData();
        EXPECT_EQ(filter.groupIndex, c.group);
        EXPECT_EQ(filter.categoryBits, c.category);
        EXPECT_EQ(filter.maskBits, c.mask);
    }
    EXPECT_TRUE(b.largeTriangle->IsFixedRotation());
    // The single joint is the one linking the large triangle to its box.
    EXPECT_EQ(scene.GetWorld()->GetJointCount(), 1);
}

TEST(CollisionFilteringScene, GroupsCategoriesAndMasksDecideWhichShapesTouch)
{
    // A pointer to member names a role without needing a body. The table can be written before any
    // scene exists and applied to the new bodies of each case.
    typedef peBody* FilteringBodies::*Role;
    struct Case
    {
        Role first;
        Role second;
        bool touch;
        const char* why;
    };
    // An equal, non-zero group decides alone: positive collides, negative does not. Otherwise each
    // shape's mask must accept the other's category. Small box and small triangle share group 1
    // and touch although the mask refuses; large box and small triangle have groups -1 and 1, so
    // 0xFFFD & 0x0002 = 0 keeps them apart.
    const Case cases[] = {
        {&FilteringBodies::smallBox, &FilteringBodies::smallTriangle, true,
         "the same positive group collides whatever the masks say"},
        {&FilteringBodies::smallCircle, &FilteringBodies::smallBox, true,
         "the same positive group"},
        {&FilteringBodies::largeBox, &FilteringBodies::largeTriangle, false,
         "the same negative group never collides"},
        {&FilteringBodies::largeCircle, &FilteringBodies::largeBox, false,
         "the same negative group"},
        {&FilteringBodies::largeCircle, &FilteringBodies::largeTriangle, false,
         "the same negative group"},
        {&FilteringBodies::smallBox, &FilteringBodies::largeTriangle, false,
         "boxes mask out triangles"},
        {&FilteringBodies::largeBox, &FilteringBodies::smallTriangle, false,
         "boxes mask out triangles"},
        {&FilteringBodies::largeBox, &FilteringBodies::smallBox, true, "boxes accept boxes"},
        {&FilteringBodies::smallCircle, &FilteringBodies::largeTriangle, true,
         "circles and triangles accept each other"},
        {&FilteringBodies::largeCircle, &FilteringBodies::smallBox, true,
         "circles and boxes accept each other"},
    };
    for (const Case& c : cases)
    {
        // A new scene for each case, so bodies moved for one pair cannot affect the next.
        CollisionFiltering scene;
        Settings settings;
        // Without gravity, pairs that pass through each other stay overlapped. A missing contact
        // then means the filter refused it, not that the shapes fell apart.
        scene.GetWorld()->SetGravity(peVec2(0.0f, 0.0f));
        FilteringBodies b(scene.GetWorld());
        // The pair overlaps by itself, away from the other shapes.
        b.Move(b.*c.second, peVec2(30.0f, 5.0f));
        b.Move(b.*c.first, peVec2(30.0f, 5.5f));
        Frames(scene, settings, 3);
        EXPECT_EQ(Touching(scene.GetWorld(), b.*c.first, b.*c.second), c.touch) << c.why;
    }
}

TEST(CollisionFilteringScene, LargeShapesLandOnTheSmallOnesBelowThem)
{
    CollisionFiltering scene;
    Settings settings;
    FilteringBodies b(scene.GetWorld());
    Frames(scene, settings, 180);
    // The small triangle's apex is at 2, the small box's top at 1.
    EXPECT_NEAR(b.largeTriangle->GetPosition().y, 2.0f, 0.05f);
    // The large box's half height of 1 on top of the small box gives 2. The triangle's position
    // lies on its base, so it equals the height of the apex underneath.
    EXPECT_NEAR(b.largeBox->GetPosition().y, 2.0f, 0.05f);
}

TEST(CollisionFilteringScene, LargeTriangleFallsThroughTheSmallBox)
{
    CollisionFiltering scene;
    Settings settings;
    FilteringBodies b(scene.GetWorld());
    b.Move(b.smallBox, peVec2(30.0f, 0.5f));
    // The box is moved first and lies right below the triangle, so the fall has to lead through
    // it. The triangle's own slider box follows to height 7.
    b.Move(b.largeTriangle, peVec2(30.0f, 3.0f));
    Frames(scene, settings, 180);
    // The small box fills heights 0 to 1, so a base at 0 means the triangle went through it. The
    // box's unchanged height shows it was not pushed.
    EXPECT_NEAR(b.largeTriangle->GetPosition().y, 0.0f, 0.05f) << "on the ground";
    EXPECT_NEAR(b.smallBox->GetPosition().y, 0.5f, 0.05f) << "left where it lay";
}

// ---------------------------------------------------------------------------------------------
// Pinball

// A motor pushing into a limit holds the flipper up to the angular tolerance past it: the
// position correction leaves that much alone (plus rounding).
const float32 s_limitTolerance = pe_angularTolerance + 1e-4f;

TEST(PinballScene, HoldingTheKeyDrivesTheFlippersToTheirOtherLimits)
{
    Pinball scene;
    Settings settings;
    peRevoluteJoint* left = scene.GetLeftJoint();
    peRevoluteJoint* right = scene.GetRightJoint();
    EXPECT_FLOAT_EQ(left->GetLowerLimit(), -0.5235988f);
    EXPECT_FLOAT_EQ(left->GetUpperLimit(), 0.08726647f);
    EXPECT_FLOAT_EQ(right->GetLowerLimit(), -0.08726647f);
    EXPECT_FLOAT_EQ(right->GetUpperLimit(), 0.5235988f);

    // Each phase: the key's state, then 30 frames to swing, then 60 frames it must hold.
    for (int32 phase = 0; phase < 4; ++phase)
    {
        // Phases 0 and 2 have the key released, 1 and 3 held. Repeating the cycle shows that the
        // flippers come back and can swing again.
        const bool held = phase % 2 == 1;
        if (held)
        {
            scene.Keyboard('a');
        }
        else
        {
            scene.KeyboardUp('a');
        }
        Frames(scene, settings, 30);
        for (int32 frame = 0; frame < 60; ++frame)
        {
            Frame(scene, settings);
            // The flippers mirror each other, so the key drives the left joint to its upper limit
            // and the right one to its lower. Held, they should read about 0.087 and -0.087;
            // released, about -0.524 and 0.524.
            const float32 leftTarget = held ? left->GetUpperLimit() : left->GetLowerLimit();
            const float32 rightTarget = held ? right->GetLowerLimit() : right->GetUpperLimit();
            ASSERT_NEAR(left->GetJointAngle(), leftTarget, s_limitTolerance)
                << (held ? "held" : "released") << ", phase " << phase << ", frame " << frame;
            ASSERT_NEAR(right->GetJointAngle(), rightTarget, s_limitTolerance)
                << (held ? "held" : "released") << ", phase " << phase << ", frame " << frame;
        }
    }
}

TEST(PinballScene, OnlyTheAKeyInEitherCaseWorksTheButton)
{
    // A zero in the second field means that no key is released afterwards.
    struct Case
    {
        unsigned char down;
        unsigned char up;
        bool held;
    };
    // Releasing the other case of the letter also lets the button go, as happens when shift
    // changes between press and release. Releasing an unrelated key leaves it down.
    const Case cases[] = {
        {'a', 0, true},  {'A', 0, true},   {'a', 'A', false}, {'A', 'a', false},
        {'b', 0, false}, {'a', 'b', true}, {' ', 0, false},
    };
    for (const Case& c : cases)
    {
        Pinball scene;
        scene.Keyboard(c.down);
        if (c.up != 0)
        {
            scene.KeyboardUp(c.up);
        }
        EXPECT_EQ(scene.IsButtonDown(), c.held) << "down '" << c.down << "' up '" << c.up << "'";
    }
}

TEST(PinballScene, TheBallIsABulletInsideTheTable)
{
    Pinball scene;
    Settings settings;
    peBody* ball = scene.GetBall();
    EXPECT_TRUE(ball->IsBullet());
    // Exact comparison is valid because the scene has not stepped yet.
    EXPECT_EQ(ball->GetPosition(), peVec2(1.0f, 15.0f));
    // Flipping all the time, the ball stays inside the walls.
    for (int32 frame = 0; frame < 600; ++frame)
    {
        // The key is pressed at frames 0, 20, 40 and released ten frames after each press, so the
        // ball meets the flippers at rest and in motion.
        if (frame % 20 == 0)
        {
            scene.Keyboard('a');
        }
        if (frame % 20 == 10)
        {
            scene.KeyboardUp('a');
        }
        Frame(scene, settings);
        const peVec2 p = ball->GetPosition();
        // Checked on every frame so that the first escape is reported. A fast ball could otherwise
        // jump past a thin wall within one step, which is what the bullet setting's continuous
        // collision prevents.
        ASSERT_LT(std::fabs(p.x), 8.0f) << "frame " << frame;
        ASSERT_LT(p.y, 20.0f) << "frame " << frame;
        ASSERT_GT(p.y, -2.0f) << "frame " << frame;
    }
}

} // namespace
