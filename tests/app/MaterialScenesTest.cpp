/*
 * Drives six physics scenes frame by frame and compares the state of their bodies and joints with
 * values worked out by hand. The usual path is to construct a scene, send it keys through
 * Keyboard, advance it with RunFrame and read positions, velocities or counts back from its world.
 * Times in the tests come from counting 60 frames to a second. Several tests pick bodies by their
 * index in the list from DynamicBodiesInOrder, so adding or reordering bodies in a scene shifts
 * what those indices mean. Scenes built from random numbers need SeedRandom called before their
 * constructor.
 */
#include "app/framework/DebugDraw.h"
#include "app/framework/SceneKit.h"
#include "app/framework/Settings.h"
#include "app/framework/Test.h"
#include "app/scenes/ApplyForce.h"
#include "app/scenes/BodyTypes.h"
#include "app/scenes/CompoundShapes.h"
#include "app/scenes/Tumbler.h"
#include "app/scenes/VaryingFriction.h"
#include "app/scenes/VaryingRestitution.h"
#include "engine/collision/peCircleShape.h"
#include "engine/dynamics/joints/peFrictionJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"
#include "tests/app/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// --- Apply Force -----------------------------------------------------------------------

TEST(ApplyForceScene, ThrustPushesTheShipAlongItsOwnMinusYAxis)
{
    ApplyForce scene;
    Settings settings;
    peBody* ship = scene.GetShip();
    EXPECT_EQ(scene.GetWorld()->GetGravity().Length(), 0.0f);
    EXPECT_FALSE(ship->IsSleepingAllowed());

    // Taken before any thrust acts. The ship turns while it accelerates, so the speed gained is
    // measured along the heading it started with, and the 5 m/s limit below leaves room for what
    // the turn takes away.
    const peVec2 forward = ship->GetWorldVector(peVec2(0.0f, -1.0f));
    for (int32 frame = 0; frame < 10; ++frame)
    {
        scene.Keyboard('w');
        RunFrame(scene, settings);
        if (frame == 0)
        {
            // The heavier right triangle puts the centre of mass right of the thrust point
            // (0, 2), so the thrust also turns the ship counter-clockwise.
            EXPECT_GT(ship->GetAngularVelocity(), 0.0f);
        }
    }
    // 200 N on a 3 kg ship for a sixth of a second: about 11 m/s.
    EXPECT_GT(peDot(ship->GetLinearVelocity(), forward), 5.0f);
}

TEST(ApplyForceScene, TurnKeysSpinTheShipOppositeWays)
{
    // A fresh scene for each key keeps the spin from 'a' out of the measurement for 'd'.
    for (char key : {'a', 'd'})
    {
        ApplyForce scene;
        Settings settings;
        scene.Keyboard(key);
        RunFrame(scene, settings);
        float32 spin = scene.GetShip()->GetAngularVelocity();
        // One comparison serves both keys: 'a' must give a positive spin and 'd' must not. A spin
        // of zero would satisfy the 'd' case too, which is why the next line rules it out.
        EXPECT_EQ(spin > 0.0f, key == 'a') << "'" << key << "' gave " << spin << " rad/s";
        EXPECT_NE(spin, 0.0f);
    }
}

TEST(ApplyForceScene, FloorFrictionWeighsEachBoxAsGravityTenWould)
{
    ApplyForce scene;
    int32 joints = 0;
    for (peJoint* joint = scene.GetWorld()->GetJointList(); joint; joint = joint->GetNext())
    {
        // The static_cast below is unchecked, so the test has to stop here if a joint of another
        // kind turns up in the list.
        ASSERT_EQ(joint->GetType(), peJointKind::friction);
        peFrictionJoint* friction = static_cast<peFrictionJoint*>(joint);
        ++joints;
        // A unit box of density 1 weighs 1 kg; its radius of gyration about its centre is
        // sqrt((0.5² + 0.5²) / 3 · 2) = sqrt(1/3).
        EXPECT_FLOAT_EQ(friction->GetMaxForce(), 10.0f);
        // The torque limit is the force limit times the radius of gyration: 10 · 0.577, about 5.77
        // N·m. Friction then slows the spin as if it acted at that radius.
        EXPECT_FLOAT_EQ(friction->GetMaxTorque(), 10.0f * std::sqrt(1.0f / 3.0f));
        EXPECT_EQ(friction->GetBodyA()->GetType(), pe_staticBody);
        EXPECT_TRUE(friction->GetCollideConnected());
    }
    // The checks in the loop pass trivially on an empty joint list, so the count is what proves
    // that ten boxes were looked at.
    EXPECT_EQ(joints, 10);
}

TEST(ApplyForceScene, AThrownBoxComesToRestByFloorFrictionAlone)
{
    ApplyForce scene;
    Settings settings;
    std::vector<peBody*> bodies = DynamicBodiesInOrder(scene.GetWorld());
    ASSERT_EQ(bodies.size(), 11u);
    // The eleven dynamic bodies are the ship and the ten boxes; index 1 is a box.
    peBody* box = bodies[1];
    box->SetLinearVelocity(peVec2(4.0f, 0.0f));
    box->SetAngularVelocity(3.0f);
    const peVec2 start = box->GetPosition();
    // One second, more than twice the time needed. Sliding stops after 4 / 10 = 0.4 s. The spin
    // stops sooner: 5.77 N·m on an inertia of 1/3 kg·m² slows it by about 17 rad/s², so 3 rad/s is
    // gone in under 0.2 s.
    for (int32 frame = 0; frame < 60; ++frame)
    {
        RunFrame(scene, settings);
    }
    // Friction equal to its weight stops 4 m/s in 0.4 s, after 0.8 m.
    EXPECT_LT(box->GetLinearVelocity().Length(), 0.01f);
    EXPECT_LT(std::abs(box->GetAngularVelocity()), 0.01f);
    EXPECT_NEAR(box->GetPosition().x - start.x, 0.8f, 0.15f);
}

// --- Body Types ------------------------------------------------------------------------

TEST(BodyTypesScene, KinematicPlatformReversesAtItsBounds)
{
    BodyTypes scene;
    Settings settings;
    peBody* platform = scene.GetPlatform();
    scene.Keyboard('k');
    EXPECT_EQ(platform->GetType(), pe_kinematicBody);
    EXPECT_EQ(platform->GetLinearVelocity().x, -3.0f);
    EXPECT_EQ(platform->GetAngularVelocity(), 0.0f);

    float32 lowest = platform->GetPosition().x;
    float32 highest = lowest;
    int32 reversals = 0;
    // Seeded with the velocity the key press set, so the first frame is not mistaken for a
    // reversal.
    float32 lastVx = platform->GetLinearVelocity().x;
    // From x = -4: 2 s to the left bound, 6.7 s to the right one, 6.7 s back.
    for (int32 frame = 0; frame < 960; ++frame)
    {
        RunFrame(scene, settings);
        float32 x = platform->GetPosition().x;
        float32 vx = platform->GetLinearVelocity().x;
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
        // The speed has to stay exactly 3, so the comparison with lastVx below can only react to a
        // change of sign.
        ASSERT_EQ(std::abs(vx), 3.0f) << "frame " << frame;
        if (vx != lastVx)
        {
            ++reversals;
            EXPECT_GT(std::abs(x), 9.9f) << "reversed inside the bounds at x = " << x;
        }
        lastVx = vx;
    }
    // The turns fall at about 2, 8.7 and 15.3 s of a 16 s run. A fourth would come near 22 s, so
    // the count has slack at both ends.
    EXPECT_EQ(reversals, 3);
    // It turns on the first frame past a bound: at most one step of 0.05 m beyond it.
    EXPECT_LT(lowest, -10.0f);
    // One step covers 3 / 60 = 0.05 m; the extra 0.01 absorbs rounding in the summed position.
    EXPECT_GE(lowest, -10.06f);
    EXPECT_GT(highest, 10.0f);
    EXPECT_LE(highest, 10.06f);
}

TEST(BodyTypesScene, StaticPlatformFreezesAndDynamicLetsItGo)
{
    BodyTypes scene;
    Settings settings;
    peBody* platform = scene.GetPlatform();
    for (int32 frame = 0; frame < 30; ++frame)
    {
        RunFrame(scene, settings);
    }

    scene.Keyboard('s');
    EXPECT_EQ(platform->GetType(), pe_staticBody);
    // Held by value, so it keeps the pose at the moment of the switch even if the platform moves
    // afterwards. The comparisons are exact because a static body must not drift at all.
    const peTransform frozen = platform->GetTransform();
    for (int32 frame = 0; frame < 60; ++frame)
    {
        RunFrame(scene, settings);
    }
    EXPECT_EQ(platform->GetPosition().x, frozen.p.x);
    EXPECT_EQ(platform->GetPosition().y, frozen.p.y);
    EXPECT_EQ(platform->GetLinearVelocity().Length(), 0.0f);

    // The static phase left the platform with no velocity. Going through 'k' sets it moving again,
    // and 'd' then has a motion to carry on; switching straight from static to dynamic would start
    // it from rest.
    scene.Keyboard('k');
    scene.Keyboard('d');
    EXPECT_EQ(platform->GetType(), pe_dynamicBody);
    for (int32 frame = 0; frame < 60; ++frame)
    {
        RunFrame(scene, settings);
    }
    EXPECT_NE(platform->GetPosition().x, frozen.p.x) << "the kinematic push carries on";
    EXPECT_NEAR(platform->GetPosition().y, 5.0f, 0.01f) << "the slider keeps it on its axis";
}

TEST(BodyTypesScene, PrintsItsKeys)
{
    BodyTypes scene;
    Settings settings;
    // RunFrame hands back the text lines of the frame. Asserting the size first keeps lines[0]
    // from reading an empty vector.
    std::vector<std::string> lines = RunFrame(scene, settings);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Keys: (d) dynamic, (s) static, (k) kinematic");
}

// --- Tumbler ---------------------------------------------------------------------------

TEST(TumblerScene, AddsOneBodyPerFrameUntilItsCount)
{
    Tumbler scene;
    Settings settings;
    peWorld* world = scene.GetWorld();
    // Read before the first frame, so the bodies the scene starts with are left out of the
    // expected growth.
    const int32 start = world->GetBodyCount();
    for (int32 frame = 1; frame <= Tumbler::e_bodyLimit + 5; ++frame)
    {
        RunFrame(scene, settings);
        // With frame counted from 1, frame n must leave n added bodies until the limit is reached;
        // the five extra frames show that the count then stands still. The cast gives std::min two
        // arguments of the same type.
        ASSERT_EQ(world->GetBodyCount(), start + std::min(frame, int32(Tumbler::e_bodyLimit)))
            << "after frame " << frame;
    }
    // The loop takes its limit from the scene and would follow a changed constant; the literal
    // pins the number itself.
    EXPECT_EQ(scene.GetAddedCount(), 800);
}

TEST(TumblerScene, AddsWhilePausedAndTurnsTheBoxByItsMotor)
{
    Tumbler scene;
    Settings settings;
    // Pausing must not hold back the supply of bodies: two paused frames still add two.
    settings.paused = 1;
    const int32 start = scene.GetWorld()->GetBodyCount();
    RunFrame(scene, settings);
    RunFrame(scene, settings);
    EXPECT_EQ(scene.GetWorld()->GetBodyCount(), start + 2);

    settings.paused = 0;
    for (int32 frame = 0; frame < 30; ++frame)
    {
        RunFrame(scene, settings);
    }
    peBody* container = scene.GetMotor()->GetBodyB();
    EXPECT_FALSE(container->IsSleepingAllowed());
    // 0.05π is about 0.157 rad/s. By now the box carries the bodies from 32 frames, so reaching
    // this speed shows that the motor is not held back by their weight.
    EXPECT_NEAR(container->GetAngularVelocity(), 0.05f * pe_piValue, 1e-3f)
        << "the motor's torque outweighs the load";
}

// --- Varying Friction ------------------------------------------------------------------

TEST(VaryingFrictionScene, RoughBoxHoldsOnItsRampAndTheSmoothOneSlidesToTheEnd)
{
    VaryingFriction scene;
    Settings settings;
    std::vector<peBody*> boxes = DynamicBodiesInOrder(scene.GetWorld());
    ASSERT_EQ(boxes.size(), 5u);
    // Listed in the order of the boxes, from rough to smooth; the first and last entries are the
    // two boxes followed below.
    const float32 friction[5] = {0.75f, 0.5f, 0.35f, 0.1f, 0.0f};
    for (int32 i = 0; i < 5; ++i)
    {
        EXPECT_EQ(boxes[i]->GetFixtureList()->GetFriction(), friction[i]);
    }
    // The top ramp drops about 6.4 over a run of 25.2, a slope near 0.25. A box stays put there
    // only if the friction at its contact exceeds that; without friction it slides on any slope.
    peBody* rough = boxes[0];
    peBody* smooth = boxes[4];

    peVec2 held(0.0f, 0.0f);
    for (int32 frame = 1; frame <= 720; ++frame)
    {
        RunFrame(scene, settings);
        // Five seconds let the box land and settle. Its position is then held against the one
        // seven seconds later, which exposes a slow creep that a single height check would miss.
        if (frame == 300)
        {
            held = rough->GetPosition();
        }
    }
    // The top ramp runs from about (-16.6, 25.2) down to (8.6, 18.8).
    EXPECT_GT(rough->GetPosition().y, 24.0f) << "the rough box left the top ramp";
    EXPECT_LT((rough->GetPosition() - held).Length(), 0.01f) << "the rough box crept on";
    // The lowest ramp ends near (8.6, 2.8); beyond it the box slides on the ground.
    EXPECT_GT(smooth->GetPosition().x, 8.6f);
    EXPECT_LT(smooth->GetPosition().y, 0.6f) << "the smooth box did not reach the ground";
}

// --- Varying Restitution ---------------------------------------------------------------

TEST(VaryingRestitutionScene, ElasticBallKeepsBouncingNearItsStartHeightAndTheDeadOneStays)
{
    VaryingRestitution scene;
    Settings settings;
    std::vector<peBody*> balls = DynamicBodiesInOrder(scene.GetWorld());
    ASSERT_EQ(balls.size(), 7u);

    std::vector<std::vector<float32>> peaks(7);
    // Starting at zero means the first fall, which has no upward phase before it, is not recorded
    // as a peak.
    std::vector<float32> lastVy(7, 0.0f);
    bool deadBallLanded = false;
    for (int32 frame = 0; frame < 900; ++frame)
    {
        RunFrame(scene, settings);
        for (int32 i = 0; i < 7; ++i)
        {
            float32 vy = balls[i]->GetLinearVelocity().y;
            // A peak is the frame where the vertical velocity goes from upward to zero or
            // downward. The height is sampled once per frame, so it can differ slightly from the
            // true top of the arc.
            if (lastVy[i] > 0.0f && vy <= 0.0f)
            {
                peaks[i].push_back(balls[i]->GetPosition().y);
            }
            lastVy[i] = vy;
        }
        float32 deadY = balls[0]->GetPosition().y;
        // Latches at the first landing. Before that the ball is still high up and the check below
        // would fail; after it, a single frame at 1.05 or more counts as a bounce.
        deadBallLanded = deadBallLanded || deadY < 1.05f;
        if (deadBallLanded)
        {
            ASSERT_LT(deadY, 1.05f) << "the restitution-0 ball bounced at frame " << frame;
        }
    }

    // Without this the loop over the peaks would pass for a ball that never bounced.
    ASSERT_GE(peaks[6].size(), 3u) << "the restitution-1 ball keeps bouncing";
    for (float32 peak : peaks[6])
    {
        EXPECT_GT(peak, 19.0f) << "the restitution-1 ball lost height";
    }
    // Compares neighbouring pairs, from balls 1 and 2 up to balls 5 and 6. Ball 0 is covered by
    // the resting check above.
    for (int32 i = 2; i < 7; ++i)
    {
        ASSERT_FALSE(peaks[i].empty()) << "ball " << i;
        EXPECT_GT(peaks[i][0], peaks[i - 1][0]) << "ball " << i << " bounces higher than ball "
                                                << i - 1;
    }
}

// --- Compound Shapes -------------------------------------------------------------------

TEST(CompoundShapesScene, BuildsItsFourKindsOfCompoundBody)
{
    // The seed has to be set before the scene exists, because the bodies are placed during
    // construction.
    SeedRandom(7);
    CompoundShapes scene;
    std::vector<peBody*> bodies = DynamicBodiesInOrder(scene.GetWorld());
    ASSERT_EQ(bodies.size(), 31u);
    for (int32 i = 0; i < 30; ++i)
    {
        const peBody* body = bodies[i];
        int32 fixtures = 0;
        for (const peFixture* f = body->GetFixtureList(); f; f = f->GetNext())
        {
            ++fixtures;
        }
        EXPECT_EQ(fixtures, 2) << "body " << i;
        float32 x = body->GetPosition().x;
        // The bodies come in three stacks of ten: indices 0 to 9 around x = 5, 10 to 19 around x =
        // -5, and 20 to 29 around x = 0. The tray follows at index 30.
        float32 centreX = i < 10 ? 5.0f : (i < 20 ? -5.0f : 0.0f);
        EXPECT_LE(std::abs(x - centreX), 0.1f + 1e-6f) << "body " << i;
        // Each stack climbs 2.5 m per body. Body 13 is fourth in its stack, at 1.05 + 2.5 · 3 =
        // 8.55; body 24 is fifth, at 2.05 + 2.5 · 4 = 12.05.
        EXPECT_FLOAT_EQ(body->GetPosition().y, (i < 20 ? 1.05f : 2.05f) + 2.5f * (i % 10));
        EXPECT_LE(std::abs(body->GetAngle()), pe_piValue) << "body " << i;
    }
    for (int32 i = 20; i < 30; ++i)
    {
        EXPECT_EQ(bodies[i]->GetAngle(), 0.0f) << "the triangles start upright";
    }

    // Only the left circle has density: the pair's centre of mass sits in it.
    const peVec2 centre = bodies[0]->GetLocalCenter();
    EXPECT_FLOAT_EQ(centre.x, -0.5f);
    EXPECT_FLOAT_EQ(centre.y, 0.5f);

    const peBody* tray = bodies[30];
    EXPECT_EQ(tray->GetPosition().y, 2.0f);
    int32 trayFixtures = 0;
    for (const peFixture* f = tray->GetFixtureList(); f; f = f->GetNext())
    {
        ++trayFixtures;
        EXPECT_EQ(f->GetDensity(), 4.0f);
    }
    EXPECT_EQ(trayFixtures, 3);
}

TEST(CompoundShapesScene, EveryPiecesStaysAboveTheGround)
{
    SeedRandom(1);
    CompoundShapes scene;
    Settings settings;
    for (int32 frame = 0; frame < 300; ++frame)
    {
        RunFrame(scene, settings);
    }
    // Looks at the poses after five seconds, not at those on the way there.
    for (peBody* body : DynamicBodiesInOrder(scene.GetWorld()))
    {
        for (peFixture* f = body->GetFixtureList(); f; f = f->GetNext())
        {
            peAABB box;
            // Bounds each piece on its own, as a body's position says nothing about how far down
            // its lowest piece reaches. The limit of -0.05 tolerates a slight overlap at the
            // contact.
            f->GetShape()->ComputeAABB(&box, body->GetTransform(), 0);
            EXPECT_GT(box.lowerBound.y, -0.05f) << "a piece sank through the ground";
        }
    }
}

// --- Every scene of the group ----------------------------------------------------------

// Keys, drags, bombs and type switches in every order leave no pointer dangling (run under
// the address sanitizer).
TEST(MaterialScenes, SurviveEveryKeyWithDragsAndBombs)
{
    const char* const titles[] = {"Apply Force",        "Body Types",         "Tumbler",
                                  "Varying Friction",   "Varying Restitution", "Compound Shapes"};
    for (const char* title : titles)
    {
        // The doubled 'k' and 's' also cover switching to the type a body already has, and the
        // string passes from s to k, k to d and d to s.
        ExerciseScene(title, "wadskkdsswkdaa", 0.0f);
    }
}
} // namespace
