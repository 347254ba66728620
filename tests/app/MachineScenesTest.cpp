// Behaviour of the machine, vehicle, trajectory and conveyor scenes, through the headless
// framework: build a scene, step it with default settings, press its keys, read its world.

#include "app/framework/DebugDraw.h"
#include "app/framework/SceneRegistry.h"
#include "app/framework/Settings.h"
#include "app/scenes/Cantilever.h"
#include "app/scenes/Car.h"
#include "app/scenes/Dominos.h"
#include "app/scenes/Quorrel.h"
#include "app/scenes/vantor_Conveyors.h"
#include "app/scenes/vantor_Trajectories.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/joints/peWeldJoint.h"
#include "engine/dynamics/joints/peWheelJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Runs frames the way the shell does: the text row starts at 30 and the frame's text is
// kept by the headless renderer.
void RunFrames(::Test* scene, Settings* settings, int32 frames)
{
    // Each pass is one whole frame, so a test that must look at the world after every step calls
    // this with a count of 1 inside its own loop. A count of 0 does nothing.
    for (int32 i = 0; i < frames; ++i)
    {
        // The cast is unchecked: it holds only while the scene's renderer really is a
        // HeadlessDebugDraw. BeginFrame comes before Step, because Step is what draws the shapes
        // and text that the tests read afterwards.
        static_cast<HeadlessDebugDraw*>(scene->GetRenderer())->BeginFrame();
        // Without this reset the rows would go on counting from the last frame. Five lines and one
        // blank row, 15 apart, take it from 30 to 120 in the Trajectories scene.
        scene->m_textRow = 30;
        scene->Step(settings);
    }
}

const HeadlessDebugDraw& RendererOf(const ::Test& scene)
{
    // This hands out the scene's own renderer and not a copy, so lines and counts read through it
    // belong to the last frame run and change with the next one.
    return *static_cast<const HeadlessDebugDraw*>(scene.GetRenderer());
}

bool IsTouching(const peBody* body)
{
    // A contact in the list does not yet mean that the shapes touch, so each one is asked. A body
    // without contacts skips the loop and counts as not touching.
    for (const peContactLink* link = body->GetContactList(); link != nullptr; link = link->next)
    {
        if (link->contact->IsTouching())
        {
            return true;
        }
    }
    return false;
}

// Presses the keys in order, with no frame between them and no release, and returns how many there
// were; an empty string gives 0. Effects checked straight afterwards are those that the key
// handler applies by itself.
int32 PressKeys(::Test* scene, const char* keys)
{
    int32 count = 0;
    for (const char* key = keys; *key != '\0'; ++key, ++count)
    {
        scene->Keyboard(static_cast<unsigned char>(*key));
    }
    return count;
}

// ---------------------------------------------------------------------------------------
// Quorrel's Walker

bool IsWalkerPart(const peFixture* fixture)
{
    // The filter group is the only mark of a part, so any other fixture put into group -1 would be
    // counted as part of the walker too.
    return fixture->GetFilterData().groupIndex == -1;
}

TEST(QuorrelWalker, EveryPartIsInTheWalkerGroup)
{
    Quorrel scene;
    int32 parts = 0;
    // Fixtures are counted and not bodies, since one body may carry several.
    for (peBody* body = scene.GetWorld()->GetBodyList(); body; body = body->GetNext())
    {
        for (peFixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
        {
            parts += IsWalkerPart(fixture) ? 1 : 0;
        }
    }
    // 1 chassis + 1 wheel + 6 legs * 2 triangles = 14. A part that lost its group index would
    // lower the sum.
    EXPECT_EQ(parts, 14) << "chassis, wheel and two triangles for each of six legs";
    // 1 motor + 6 legs * (4 distance joints + 1 pin) = 31.
    EXPECT_EQ(scene.GetWorld()->GetJointCount(), 1 + 6 * 5) << "the motor, and per leg four "
                                                               "distance joints and a pin";
}

// Looks at the contact list after every single step, since a contact between two parts could come
// and go within a longer run.
TEST(QuorrelWalker, PartsNeverCollideWithEachOtherWhileItWalks)
{
    Quorrel scene;
    Settings settings;
    bool walkerTouchedTheGround = false;
    for (int32 frame = 0; frame < 600; ++frame)
    {
        RunFrames(&scene, &settings, 1);
        for (peContact* c = scene.GetWorld()->GetContactList(); c; c = c->GetNext())
        {
            bool partA = IsWalkerPart(c->GetFixtureA());
            bool partB = IsWalkerPart(c->GetFixtureB());
            // The mere existence of such a contact fails the test, touching or not: a pair that
            // the filter rejects should not get a contact at all.
            ASSERT_FALSE(partA && partB) << "two walker parts in contact at frame " << frame;
            // After the assertion at most one of the two is a part, so this records a part
            // touching something that is not the walker.
            walkerTouchedTheGround |= (partA || partB) && c->IsTouching();
        }
    }
    EXPECT_TRUE(walkerTouchedTheGround) << "the legs should have stepped on something";
    // No key has been pressed, so this also pins that the scene starts with its motor running and
    // walks to the right.
    EXPECT_GT(scene.GetChassis()->GetPosition().x, 5.0f) << "the walker should have walked";
}

// One key and the way it should send the walker; the sign lets a single test body check both
// directions.
struct WalkCase
{
    char key;
    float32 direction; ///< sign of the chassis' travel
};

class QuorrelWalkDirection : public ::testing::TestWithParam<WalkCase>
{
};

TEST_P(QuorrelWalkDirection, KeyChoosesTheWayItWalks)
{
    Quorrel scene;
    Settings settings;
    scene.Keyboard(GetParam().key);
    RunFrames(&scene, &settings, 300);
    // Multiplying by the sign turns the wanted direction positive: a chassis at x = -7 with
    // direction -1 gives 7. The travel is counted from x = 0 and not from a recorded start.
    float32 travel = scene.GetChassis()->GetPosition().x * GetParam().direction;
    EXPECT_GT(travel, 5.0f) << "key '" << GetParam().key << "' should walk "
                            << (GetParam().direction > 0 ? "right" : "left")
                            << ", chassis at x = " << scene.GetChassis()->GetPosition().x;
}

// The key itself becomes the test name, which works because gtest accepts letters there.
INSTANTIATE_TEST_SUITE_P(Keys, QuorrelWalkDirection,
                         ::testing::Values(WalkCase{'d', 1.0f}, WalkCase{'a', -1.0f}),
                         [](const ::testing::TestParamInfo<WalkCase>& info)
                         { return std::string(1, info.param.key); });

TEST(QuorrelWalker, BrakeStopsTheWheelAndTheWalkerWithTheMotorStillOn)
{
    Quorrel scene;
    Settings settings;
    // The walker needs time to get going; braking one that barely moves would prove nothing, hence
    // the assertion on its speed.
    RunFrames(&scene, &settings, 240);
    ASSERT_GT(std::abs(scene.GetChassis()->GetLinearVelocity().x), 1.0f) << "walking first";

    scene.Keyboard('s');
    // These frames let the walker come to rest before x is taken. The 60 frames after that must
    // then show no more than 0.1 m of drift.
    RunFrames(&scene, &settings, 180);
    float32 x = scene.GetChassis()->GetPosition().x;
    RunFrames(&scene, &settings, 60);

    peRevoluteJoint* motor = scene.GetMotorJoint();
    EXPECT_TRUE(motor->IsMotorEnabled()) << "the brake is the motor held at speed 0";
    EXPECT_EQ(motor->GetMotorSpeed(), 0.0f);
    // Speed 0 with the motor enabled makes the joint resist turning, whereas a disabled motor
    // would let the wheel run freely. That is why the enabled flag, the set speed and the real
    // joint speed are all checked.
    EXPECT_NEAR(motor->GetJointSpeed(), 0.0f, 0.01f) << "the wheel turns on the chassis";
    EXPECT_NEAR(scene.GetChassis()->GetPosition().x, x, 0.1f) << "the walker still moves";
}

TEST(QuorrelWalker, MTogglesTheMotorAndTwiceRestoresIt)
{
    Quorrel scene;
    Settings settings;
    peRevoluteJoint* motor = scene.GetMotorJoint();
    // The starting state is asserted first, because every later expectation is a change from an
    // enabled motor at speed 2.
    ASSERT_TRUE(motor->IsMotorEnabled());
    ASSERT_EQ(motor->GetMotorSpeed(), 2.0f);

    // The direction is changed before the motor is switched off, so that the later check can tell
    // a kept speed of -2 from a return to the initial 2.
    scene.Keyboard('a');
    scene.Keyboard('m');
    EXPECT_FALSE(motor->IsMotorEnabled());
    // The torque is a result of stepping, so frames must run with the motor off before it is read.
    RunFrames(&scene, &settings, 2);
    EXPECT_EQ(motor->GetMotorTorque(60.0f), 0.0f) << "a disabled motor applies no torque";

    scene.Keyboard('m');
    EXPECT_TRUE(motor->IsMotorEnabled());
    EXPECT_EQ(motor->GetMotorSpeed(), -2.0f) << "the toggle keeps the chosen speed";

    scene.Keyboard('x');
    EXPECT_TRUE(motor->IsMotorEnabled()) << "other keys do nothing";
    EXPECT_EQ(motor->GetMotorSpeed(), -2.0f);
}

// ---------------------------------------------------------------------------------------
// Car

struct FrequencyCase
{
    // Pressed one after another from a new scene, which starts at 4 Hz as the case without keys
    // shows.
    const char* keys;
    float32 hz;
};

class CarFrequencyKeys : public ::testing::TestWithParam<FrequencyCase>
{
};

// Follows one value through every place it reaches: the scene's own frequency, both wheel springs
// and the text on screen. The damping ratio must stay as it was.
TEST_P(CarFrequencyKeys, StepByOneHertzAndStopAtZero)
{
    Car scene;
    Settings settings;
    PressKeys(&scene, GetParam().keys);
    // Exact comparison is fine here, since the value moves in whole steps that a float holds
    // exactly.
    EXPECT_EQ(scene.GetFrequency(), GetParam().hz) << "after '" << GetParam().keys << "'";
    EXPECT_EQ(scene.GetRearSpring()->GetSpringFrequencyHz(), GetParam().hz);
    EXPECT_EQ(scene.GetFrontSpring()->GetSpringFrequencyHz(), GetParam().hz);
    EXPECT_EQ(scene.GetRearSpring()->GetSpringDampingRatio(), 0.7f);

    // The text is only drawn during a step, so one frame has to run before the lines can be read.
    RunFrames(&scene, &settings, 1);
    char expected[64];
    // %g prints whole numbers without decimals, so 4.0f has to appear as "4".
    snprintf(expected, sizeof(expected), "frequency = %g hz, damping ratio = 0.7",
             double(GetParam().hz));
    const std::vector<HeadlessDebugDraw::TextLine>& lines = RendererOf(scene).GetLines();
    // Keeps the access to lines[1] in range; the frequency is the second line of the scene's text.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, expected);
}

// "qqqqqqqe" tells a real stop at zero from a hidden count: four presses go from 4 to 0, three
// more stay there, and 'e' gives 1. Counting on below zero would give -2. "eeaxsd" ends at 4 + 2 =
// 6, so the other keys leave the frequency alone.
INSTANTIATE_TEST_SUITE_P(Keys, CarFrequencyKeys,
                         ::testing::Values(FrequencyCase{"", 4.0f}, FrequencyCase{"e", 5.0f},
                                           FrequencyCase{"q", 3.0f}, FrequencyCase{"qqqqq", 0.0f},
                                           FrequencyCase{"qqqqqqq", 0.0f},
                                           FrequencyCase{"qqqqqqqe", 1.0f},
                                           FrequencyCase{"eeaxsd", 6.0f}),
                         [](const ::testing::TestParamInfo<FrequencyCase>& info)
                         {
                             // A gtest name must not be empty, so the case without keys gets a
                             // word of its own.
                             std::string keys = info.param.keys;
                             return keys.empty() ? std::string("None") : keys;
                         });

TEST(CarScene, OnlyTheRearWheelDrives)
{
    Car scene;
    Settings settings;
    scene.Keyboard('d');
    // A negative motor speed turns the wheel clockwise, which rolls the car to the right.
    ASSERT_EQ(scene.GetRearSpring()->GetMotorSpeed(), -50.0f);

    bool rearDrove = false;
    for (int32 frame = 0; frame < 300; ++frame)
    {
        // Stepped singly because the rear torque may exceed the limit in just some frames, while
        // the front torque has to be exactly zero in all of them.
        RunFrames(&scene, &settings, 1);
        // One frame above the limit is enough. The absolute value is used because the sign of the
        // torque depends on the driving direction.
        rearDrove |= std::abs(scene.GetRearSpring()->GetMotorTorque(60.0f)) > 1.0f;
        ASSERT_EQ(scene.GetFrontSpring()->GetMotorTorque(60.0f), 0.0f) << "frame " << frame;
    }
    EXPECT_TRUE(rearDrove);
    EXPECT_FALSE(scene.GetFrontSpring()->IsMotorEnabled());
    EXPECT_GT(scene.GetCarBody()->GetPosition().x, 10.0f) << "'d' drives to the right";

    // 'd' was pressed at the start; these are the scene's remaining keys. The flag and speed are
    // read without another frame, so this checks what the keys set and not how the wheel reacts.
    PressKeys(&scene, "asqe");
    EXPECT_FALSE(scene.GetFrontSpring()->IsMotorEnabled()) << "no key drives the front wheel";
    EXPECT_EQ(scene.GetFrontSpring()->GetMotorSpeed(), 0.0f);
}

TEST(CarScene, ADrivesLeftAndSBrakesTheRearWheel)
{
    Car scene;
    Settings settings;
    // Also gives the brake something to do: the car must be rolling when 's' is pressed below.
    scene.Keyboard('a');
    RunFrames(&scene, &settings, 120);
    EXPECT_LT(scene.GetCarBody()->GetPosition().x, -1.0f) << "'a' drives to the left";

    scene.Keyboard('s');
    RunFrames(&scene, &settings, 120);
    // The set speed must be exactly 0, while the measured joint speed below only comes close, as
    // the solver reaches it by steps.
    EXPECT_EQ(scene.GetRearSpring()->GetMotorSpeed(), 0.0f);
    EXPECT_NEAR(scene.GetRearSpring()->GetJointSpeed(), 0.0f, 0.05f)
        << "the braked wheel still turns on the car";
}

TEST(CarScene, CameraFollowsTheCarAlongXAndKeepsTheUsersHeight)
{
    Car scene;
    Settings settings;
    // Both coordinates differ from the car's start, so it shows that x is overwritten by the car's
    // position and y is left as the user set it.
    settings.cameraCentre.Set(-3.0f, 7.0f);
    scene.Keyboard('d');
    for (int32 frame = 0; frame < 240; ++frame)
    {
        // Must be read before the frame: the camera takes the car's position as it is before the
        // world steps. Read afterwards it would be one step ahead, 0.1 m at 6 m/s, and the exact
        // comparison would fail.
        float32 carX = scene.GetCarBody()->GetPosition().x;
        RunFrames(&scene, &settings, 1);
        ASSERT_EQ(settings.cameraCentre.x, carX) << "frame " << frame;
        ASSERT_EQ(settings.cameraCentre.y, 7.0f) << "frame " << frame;
    }
    // Shows that the car really moved, since a car standing still would let the loop pass with a
    // camera set just once.
    EXPECT_GT(settings.cameraCentre.x, 10.0f);
}

// ---------------------------------------------------------------------------------------
// Cantilever

TEST(CantileverScene, WeldsHoldTheirFrequencies)
{
    // Nothing is stepped here: the welds are sorted by the frequency they were built with, where 0
    // stands for a rigid weld.
    Cantilever scene;
    int32 rigid = 0;
    int32 springy5 = 0;
    int32 springy8 = 0;
    for (peJoint* joint = scene.GetWorld()->GetJointList(); joint; joint = joint->GetNext())
    {
        // Has to come before the cast below, which is unchecked and valid for weld joints only.
        ASSERT_EQ(joint->GetType(), peJointKind::weld);
        float32 hz = static_cast<peWeldJoint*>(joint)->GetFrequency();
        // The frequencies are stored values and not results of a calculation, so comparing floats
        // exactly is reliable.
        rigid += hz == 0.0f ? 1 : 0;
        springy5 += hz == 5.0f ? 1 : 0;
        springy8 += hz == 8.0f ? 1 : 0;
    }
    EXPECT_EQ(rigid, 8 + 7) << "the rigid cantilever and the rigid free chain";
    EXPECT_EQ(springy5, 3);
    EXPECT_EQ(springy8, 7);
    // A body's joint list has one entry for each joint on it. An empty second entry means one
    // weld, so the plank has no further weld holding it to the ground.
    EXPECT_EQ(scene.GetFreeChainPlank(0)->GetJointList()->next, nullptr)
        << "the first plank of a free chain is welded only to the next plank";
}

TEST(CantileverScene, RigidCantileverSagsLessThanTheSpringyOne)
{
    Cantilever scene;
    Settings settings;
    // Lets the first swing after the start die down before any averaging begins.
    RunFrames(&scene, &settings, 300);

    // Averaged over ten seconds, so that neither beam's swing decides.
    float32 rigidSag = 0.0f;
    float32 springySag = 0.0f;
    const int32 frames = 600;
    for (int32 frame = 0; frame < frames; ++frame)
    {
        RunFrames(&scene, &settings, 1);
        // Sag is the start height minus the present height of the outermost plank: 5 for the rigid
        // beam, 15 for the springy one. A rigid tip at y = 4.8 adds 0.2 to the sum.
        rigidSag += 5.0f - scene.GetRigidPlank(Cantilever::e_rigidCount - 1)->GetPosition().y;
        springySag +=
            15.0f - scene.GetSpringyPlank(Cantilever::e_springyCount - 1)->GetPosition().y;
        // Plank 0 is the one at the root, so its angle shows whether the weld to the ground holds.
        // It is checked in every frame because an average would hide a short give.
        ASSERT_NEAR(scene.GetRigidPlank(0)->GetAngle(), 0.0f, 0.01f)
            << "the rigid weld to the ground gives at frame " << frame;
    }
    rigidSag /= frames;
    springySag /= frames;
    EXPECT_GT(rigidSag, 0.0f);
    EXPECT_LT(rigidSag, springySag);
    // A negative angle is a clockwise turn, which means that the plank droops from its root.
    EXPECT_LT(scene.GetSpringyPlank(0)->GetAngle(), -0.1f) << "the springy root weld bends";
}

TEST(CantileverScene, FreeChainsFallAsUnits)
{
    Cantilever scene;
    Settings settings;
    // Enough time for both chains to drop and settle; the checks below describe the resting state
    // and would fail in mid-fall.
    RunFrames(&scene, &settings, 300);
    for (int32 chain = 0; chain < 2; ++chain)
    {
        for (int32 i = 0; i < Cantilever::e_chainCount; ++i)
        {
            // Chain 0 is the rigid one and chain 1 the springy one, so both go through the same
            // checks.
            peBody* plank = chain == 0 ? scene.GetFreeChainPlank(i) : scene.GetFreeSpringyPlank(i);
            EXPECT_LT(plank->GetPosition().y, 0.5f)
                << "chain " << chain << " plank " << i << " should lie on the ground";
            // The first plank has no predecessor to be compared with; without this the index below
            // would be -1.
            if (i == 0)
            {
                continue;
            }
            peBody* previous =
                chain == 0 ? scene.GetFreeChainPlank(i - 1) : scene.GetFreeSpringyPlank(i - 1);
            // Neighbouring plank centres start 1 m apart. A weld that tears raises the distance,
            // and one that folds lowers it, so this limit works both ways.
            float32 gap = (plank->GetPosition() - previous->GetPosition()).Length();
            EXPECT_NEAR(gap, 1.0f, 0.02f) << "chain " << chain << " came apart at plank " << i;
            // The springy chain must come out straight too: lying flat on the ground, its welds
            // have no lasting bend to carry.
            EXPECT_NEAR(plank->GetAngle(), previous->GetAngle(), 0.02f)
                << "chain " << chain << " bent at plank " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Dominos

TEST(DominosScene, EachPartSetsOffTheNextInTurn)
{
    Dominos scene;
    Settings settings;
    // Lever and bucket do not have to start at angle 0, so their movement is measured against the
    // angle they were built with.
    const float32 leverStart = scene.GetLever()->GetAngle();
    const float32 bucketStart = scene.GetBucket()->GetAngle();
    // Frames count from 0, so -1 cannot be mistaken for the frame of a real event.
    const int32 none = -1;
    int32 pendulumDown = none;
    int32 firstDomino = none;
    int32 lastDomino = none;
    int32 lever = none;
    int32 bucket = none;
    // Keeps the first frame in which a condition holds. Later calls change nothing, even when the
    // condition turns false and true again, as it does for a swinging pendulum.
    auto mark = [](int32* when, bool happened, int32 frame)
    {
        if (*when == none && happened)
        {
            *when = frame;
        }
    };

    // Runs to the end without stopping at the first stage that is late, so the order can be judged
    // from the complete set of frames.
    for (int32 frame = 0; frame < 1200; ++frame)
    {
        RunFrames(&scene, &settings, 1);
        // Each stage has its own threshold, far enough from the resting state that a small
        // settling movement does not count as an event.
        mark(&pendulumDown, scene.GetPendulumWeight()->GetPosition().y < 13.0f, frame);
        mark(&firstDomino, std::abs(scene.GetDomino(0)->GetAngle()) > 0.3f, frame);
        mark(&lastDomino, std::abs(scene.GetDomino(Dominos::e_dominoCount - 1)->GetAngle()) > 0.3f,
             frame);
        mark(&lever, std::abs(scene.GetLever()->GetAngle() - leverStart) > 0.05f, frame);
        mark(&bucket, std::abs(scene.GetBucket()->GetAngle() - bucketStart) > 0.05f, frame);
    }

    // Checked first because the bucket is the end of the chain. The comparisons that follow are
    // strict, so two stages first seen in the same frame fail, and so does a middle stage still at
    // -1: an earlier frame of 40 is not below -1.
    ASSERT_NE(bucket, none) << "the bucket never tipped";
    EXPECT_LT(pendulumDown, firstDomino) << "the pendulum knocks over the first domino";
    EXPECT_LT(firstDomino, lastDomino) << "the row falls from the left";
    EXPECT_LT(lastDomino, lever) << "the last domino comes down the ramp onto the lever";
    EXPECT_LT(lever, bucket) << "the lever's stick tips the bucket";
}

TEST(DominosScene, LeverRestsOnTheGroundItIsPinnedTo)
{
    Dominos scene;
    Settings settings;
    for (peJoint* joint = scene.GetWorld()->GetJointList(); joint; joint = joint->GetNext())
    {
        if (joint->GetType() == peJointKind::revolute)
        {
            // Bodies linked by a joint can be kept from colliding with each other. With that
            // setting the lever would sink through the ground that it is pinned to instead of
            // resting on it.
            EXPECT_TRUE(joint->GetCollideConnected());
        }
    }

    // Until the dominoes reach it, the lever lies still on its right end.
    for (int32 frame = 0; frame < 300; ++frame)
    {
        RunFrames(&scene, &settings, 1);
        // A negative angle means that the right end is down. The tight limit in every frame also
        // rules out a lever that rocks before anything hits it.
        ASSERT_NEAR(scene.GetLever()->GetAngle(), -0.15f, 0.01f) << "frame " << frame;
    }
    EXPECT_TRUE(IsTouching(scene.GetLever()));
}

// ---------------------------------------------------------------------------------------
// Trajectories

const peVec2 s_gravity(0.0f, -10.0f);

// One launch: the angle is set on the launcher, the speed by key presses, and the name ends up in
// the test's name.
struct LaunchCase
{
    float32 angle;  ///< launcher angle, radians
    int32 speedUps; ///< presses of 'a'
    const char* name;
};

class TrajectoryPrediction : public ::testing::TestWithParam<LaunchCase>
{
};

// Predicts the path first, then fires the real projectile and compares the two step by step. The
// prediction is thus held to the world's own stepped motion and not to the smooth parabola of a
// textbook.
TEST_P(TrajectoryPrediction, IsTheIntegratedFlightUntilItMeetsAFixture)
{
    vantor_Trajectories scene;
    Settings settings;
    // The position is passed back unchanged, so only the angle turns.
    scene.GetLauncher()->SetTransform(scene.GetLauncher()->GetPosition(), GetParam().angle);
    // Each press multiplies the speed by 1.02, so 20 presses bring 10 m/s to about 14.9 and 25
    // presses to about 16.4.
    for (int32 i = 0; i < GetParam().speedUps; ++i)
    {
        scene.Keyboard('a');
    }
    RunFrames(&scene, &settings, 1);

    vantor_Trajectories::Path path;
    scene.PredictPath(&path);
    ASSERT_TRUE(path.hit) << "the room is closed";
    // Also keeps the access to the last two points in range.
    ASSERT_GT(path.count, 10);
    peVec2 launchPoint = scene.GetLaunchPoint();
    EXPECT_EQ(path.points[0].x, launchPoint.x) << "the path starts at the launch point";
    EXPECT_EQ(path.points[0].y, launchPoint.y);

    // The path ends on a fixture: a short step past its end is inside one.
    peVec2 end = path.points[path.count - 1];
    // The last two points give the direction of arrival, which needs normalising so that the probe
    // below is 1 cm long whatever the speed.
    peVec2 heading = end - path.points[path.count - 2];
    heading.Normalize();
    // The end point lies on the fixture's edge, where rounding could put it on either side. One
    // centimetre further along it is clearly inside.
    peVec2 inside = end + 0.01f * heading;
    bool endsInAFixture = false;
    // Ground and target are the fixtures that may end a path here; a path that stopped on any
    // other body would fail.
    for (peFixture* f = scene.GetGround()->GetFixtureList(); f; f = f->GetNext())
    {
        endsInAFixture |= f->TestPoint(inside);
    }
    for (peFixture* f = scene.GetTarget()->GetFixtureList(); f; f = f->GetNext())
    {
        endsInAFixture |= f->TestPoint(inside);
    }
    EXPECT_TRUE(endsInAFixture) << "the path ends at (" << end.x << ", " << end.y << ")";

    // Fired only after the prediction is complete, so both start from the same launcher angle,
    // speed and launch point.
    scene.Keyboard('q');
    peBody* projectile = scene.GetPlayerProjectile();
    int32 compared = 0;
    // Point n is the position after n steps and point 0 the launch itself, so the comparison
    // starts at 1. The last point is left out because the path is cut off at the fixture there,
    // part of the way through a step.
    for (int32 n = 1; n < path.count - 1; ++n)
    {
        RunFrames(&scene, &settings, 1);
        if (IsTouching(projectile))
        {
            break; // the box's sides meet the fixture before its centre does
        }
        peVec2 p = projectile->GetPosition();
        ASSERT_NEAR(p.x, path.points[n].x, 1e-3f) << "step " << n;
        ASSERT_NEAR(p.y, path.points[n].y, 1e-3f) << "step " << n;
        ++compared;
    }
    // Guards against an early break: a path of 60 points needs more than 30 compared steps.
    EXPECT_GT(compared, path.count / 2) << "the flight was compared over too few steps";
}

INSTANTIATE_TEST_SUITE_P(Launches, TrajectoryPrediction,
                         ::testing::Values(LaunchCase{0.0f, 0, "Level"},
                                           LaunchCase{0.9f, 20, "HighAndFast"},
                                           LaunchCase{1.4f, 25, "SteepIntoTheCeiling"},
                                           LaunchCase{-0.6f, 0, "Downwards"}),
                         [](const ::testing::TestParamInfo<LaunchCase>& info)
                         { return std::string(info.param.name); });

TEST(TrajectoriesScene, PathThatMeetsNothingIsDrawnForAllItsSteps)
{
    // Without gravity a slow level launch flies straight, meeting nothing in 300 steps.
    vantor_Trajectories scene;
    Settings settings;
    // Shapes and joints are drawn with segments and points as well, so they are switched off to
    // leave only the scene's own drawing in the counts.
    settings.showShapes = settings.showJoints = 0;
    scene.GetWorld()->SetGravity(peVec2(0.0f, 0.0f));
    // 10 m/s * 0.98^50 is about 3.64 m/s.
    for (int32 i = 0; i < 50; ++i)
    {
        scene.Keyboard('s'); // 18 m in 300 steps: short of the computer's parked projectile
    }
    RunFrames(&scene, &settings, 1);

    vantor_Trajectories::Path path;
    scene.PredictPath(&path);
    EXPECT_FALSE(path.hit);
    // When nothing is hit the path is filled to its full length, which also makes index 299 below
    // valid.
    ASSERT_EQ(path.count, int32(vantor_Trajectories::e_pathSteps));
    peVec2 launchPoint = scene.GetLaunchPoint();
    EXPECT_EQ(path.points[0].x, launchPoint.x);
    EXPECT_EQ(path.points[0].y, launchPoint.y);
    // Point 0 is the launch, so point 299 is 299 steps on and not 300: 299 * 3.64 / 60 is about
    // 18.1 m.
    EXPECT_NEAR(path.points[299].x - launchPoint.x, 299.0f * scene.GetLaunchSpeed() / 60.0f, 1e-3f);

    const HeadlessDebugDraw::Counts& counts = RendererOf(scene).GetCounts();
    // The path is dashed, one segment for every two points, so 300 points give 150.
    EXPECT_EQ(counts.segments, 150);
    EXPECT_EQ(counts.points, 1) << "no hit point, only the projectile";
}

TEST(TrajectoriesScene, ApexLineIsTheHighestPointOfTheFlight)
{
    vantor_Trajectories scene;
    Settings settings;
    scene.GetLauncher()->SetTransform(scene.GetLauncher()->GetPosition(), 1.0f);
    RunFrames(&scene, &settings, 1);
    float32 apex =
        Trajectory::ApexHeight(scene.GetLaunchPoint(), scene.GetLaunchVelocity(), s_gravity);

    scene.Keyboard('q');
    // Lower than any height in the scene, so the first frame always replaces it.
    float32 highest = -1e9f;
    // At 1 radian the upward speed is 10 * sin(1), about 8.4 m/s, so the apex comes after some
    // 0.84 s or 50 frames. 120 frames leave ample room for it.
    for (int32 frame = 0; frame < 120; ++frame)
    {
        RunFrames(&scene, &settings, 1);
        highest = std::max(highest, scene.GetPlayerProjectile()->GetPosition().y);
    }
    // The flight is only seen at whole steps and the apex may fall between two of them, hence a
    // tolerance instead of equality.
    EXPECT_NEAR(apex, highest, 0.005f);

    peVec2 start(1.0f, 2.0f);
    EXPECT_EQ(Trajectory::ApexHeight(start, peVec2(3.0f, -0.5f), s_gravity), 2.0f)
        << "a downward launch peaks where it starts";
}

// The two functions are each other's inverse, so feeding the speed for a height back into the apex
// calculation has to return that height.
TEST(TrajectoriesScene, VerticalSpeedReachesTheHeightAtTheApex)
{
    for (float32 height : {0.5f, 4.0f, 17.26f})
    {
        float32 vy = Trajectory::VerticalSpeedForHeight(height, s_gravity);
        EXPECT_NEAR(Trajectory::ApexHeight(peVec2_zero, peVec2(0.0f, vy), s_gravity), height, 0.01f)
            << "height " << height;
    }
    // Heights at or below the start need no upward speed. The result is 0 and not an invalid
    // number, which the shot at a low target relies on.
    EXPECT_EQ(Trajectory::VerticalSpeedForHeight(0.0f, s_gravity), 0.0f);
    EXPECT_EQ(Trajectory::VerticalSpeedForHeight(-3.0f, s_gravity), 0.0f);
}

struct TargetCase
{
    peVec2 target;
    // The aim is 0.25 m beside the target, on the side facing the launch at x = 15: 11 becomes
    // 11.25 and 17 becomes 16.75.
    float32 aimX;     ///< where the computer's shot peaks
    bool clearFlight; ///< nothing grazes the shot before its apex
    const char* name;
};

class ComputerShot : public ::testing::TestWithParam<TargetCase>
{
};

// Checks the shot twice: first the launch velocity by arithmetic, then, where the way is free, the
// flight of the real projectile.
TEST_P(ComputerShot, PeaksJustOverTheTargetBesideItsTip)
{
    vantor_Trajectories scene;
    Settings settings;
    // The cursor leaves the target where 'm' puts it; a press on empty space drags nothing.
    scene.MouseDown(GetParam().target);
    scene.MouseUp(GetParam().target);
    scene.Keyboard('m');
    // Proves that the press hit empty space. Had it caught a body, the mouse would be dragging
    // that body.
    ASSERT_EQ(scene.GetDragJoint(), nullptr);
    EXPECT_EQ(scene.GetTarget()->GetPosition().x, GetParam().target.x);
    EXPECT_EQ(scene.GetTarget()->GetPosition().y, GetParam().target.y);
    RunFrames(&scene, &settings, 1);

    // The point from which the computer's projectile is launched.
    const peVec2 start(15.0f, 5.0f);
    peVec2 v = scene.GetComputerLaunchVelocity();
    // v.y / 60 is the rise per step and 10 / 3600 what gravity takes off it at each step. For v.y
    // = 18 that is 0.3 / 0.00278 - 1 = 107 steps. The - 1 belongs to stepped motion and would be
    // wrong for a smooth parabola.
    float32 stepsToApex = v.y / 60.0f / (10.0f / 3600.0f) - 1.0f;
    EXPECT_NEAR(start.x + stepsToApex * v.x / 60.0f, GetParam().aimX, 1e-3f);
    // The peak lies 0.26 m above the target: for a target at 22 that is 22.26, or 17.26 above the
    // launch height of 5.
    EXPECT_NEAR(Trajectory::ApexHeight(start, v, s_gravity), GetParam().target.y + 0.26f, 1e-3f);

    scene.Keyboard('d');
    EXPECT_TRUE(scene.IsComputerFiring());
    peBody* projectile = scene.GetComputerProjectile();
    // Compared exactly, because firing should hand over the very velocity that was aimed and not
    // work it out anew.
    EXPECT_EQ(projectile->GetLinearVelocity().x, v.x);
    EXPECT_EQ(projectile->GetLinearVelocity().y, v.y);
    // For these targets something may brush the projectile before its peak, so only the aim is
    // checked and the flight is left out.
    if (!GetParam().clearFlight)
    {
        return;
    }

    // The world's flight: its highest step lies within one step's travel of the apex.
    float32 stepTravel = std::abs(v.x) / 60.0f;
    peVec2 highest(0.0f, -1e9f);
    // A rise of 17.26 m takes about 1.9 s or 111 steps, so 180 frames reach the peak with room to
    // spare.
    for (int32 frame = 0; frame < 180; ++frame)
    {
        RunFrames(&scene, &settings, 1);
        // After a touch the motion is no longer free flight, so nothing beyond it may count as the
        // highest point.
        if (IsTouching(projectile))
        {
            break;
        }
        peVec2 p = projectile->GetPosition();
        if (p.y > highest.y)
        {
            highest = p;
        }
    }
    // Near the peak the height hardly changes from step to step, so the highest sample may be a
    // step early or late. In x that is a whole step's travel, in y next to nothing.
    EXPECT_NEAR(highest.x, GetParam().aimX, stepTravel);
    EXPECT_NEAR(highest.y, GetParam().target.y + 0.26f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ComputerShot,
    ::testing::Values(TargetCase{peVec2(11.0f, 22.0f), 11.25f, true, "Start"},
                      TargetCase{peVec2(-5.0f, 25.0f), -4.75f, true, "FarLeft"},
                      TargetCase{peVec2(17.0f, 12.0f), 16.75f, false, "PastTheLauncher"}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

TEST(TrajectoriesScene, TargetBelowTheLaunchHeightGetsAHorizontalThrowAway)
{
    vantor_Trajectories scene;
    Settings settings;
    // The target goes to y = 3, so the wanted peak is 3.26. That is 1.74 below the launch height
    // of 5, and the vertical speed comes out as 0.
    scene.MouseMove(peVec2(11.0f, 3.0f));
    scene.Keyboard('m');
    scene.Keyboard('d');
    peVec2 v = scene.GetComputerProjectile()->GetLinearVelocity();
    // vy = 0 makes the step count to the apex -1: vx = (11.25 - 15) / -1 * 60.
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.x, 225.0f);
}

TEST(TrajectoriesScene, SpeedKeysScaleTheLaunchByTwoPercent)
{
    vantor_Trajectories scene;
    Settings settings;
    // The factors multiply, so one 's' does not quite undo one 'a': 10 * 1.02 * 0.98 = 9.996.
    scene.Keyboard('a');
    EXPECT_FLOAT_EQ(scene.GetLaunchSpeed(), 10.2f);
    scene.Keyboard('s');
    scene.Keyboard('s');
    EXPECT_FLOAT_EQ(scene.GetLaunchSpeed(), 10.2f * 0.98f * 0.98f);

    RunFrames(&scene, &settings, 1);
    scene.Keyboard('q');
    // The launcher has not been turned, so the whole launch speed lies along x.
    EXPECT_FLOAT_EQ(scene.GetPlayerProjectile()->GetLinearVelocity().x, scene.GetLaunchSpeed());
    // A parked projectile has gravity scale 0; launching must set it back to 1 or it would fly in
    // a straight line.
    EXPECT_EQ(scene.GetPlayerProjectile()->GetGravityScale(), 1.0f);
}

TEST(TrajectoriesScene, ResetKeysParkTheProjectilesAtTheirLaunchPoints)
{
    vantor_Trajectories scene;
    Settings settings;
    RunFrames(&scene, &settings, 1);
    EXPECT_EQ(scene.GetComputerProjectile()->GetPosition().x, 15.0f) << "parked from the start";
    EXPECT_EQ(scene.GetComputerProjectile()->GetPosition().y, 5.0f);

    scene.Keyboard('q');
    scene.Keyboard('d');
    RunFrames(&scene, &settings, 30);
    peBody* player = scene.GetPlayerProjectile();
    peBody* computer = scene.GetComputerProjectile();
    // Both need to have left their places first, otherwise the reset keys would have nothing to
    // show.
    ASSERT_GT((player->GetPosition() - scene.GetLaunchPoint()).Length(), 1.0f) << "in flight";

    scene.Keyboard('w');
    scene.Keyboard('f');
    // Read before another frame runs: the keys clear the flags and switch gravity off at once,
    // while the move back has to wait for the next frame.
    EXPECT_FALSE(scene.IsPlayerFiring());
    EXPECT_FALSE(scene.IsComputerFiring());
    EXPECT_EQ(player->GetGravityScale(), 0.0f);
    EXPECT_EQ(computer->GetGravityScale(), 0.0f);
    RunFrames(&scene, &settings, 1);
    // Moved back before the step, then carried one step by the velocity it kept.
    peVec2 expected = scene.GetLaunchPoint() + (1.0f / 60.0f) * player->GetLinearVelocity();
    EXPECT_NEAR(player->GetPosition().x, expected.x, 1e-3f);
    EXPECT_NEAR(player->GetPosition().y, expected.y, 1e-3f);
    // Over several frames the velocity it kept would add up if the projectile were moved back just
    // once. Staying within half a metre shows that it is put back again and again.
    RunFrames(&scene, &settings, 10);
    EXPECT_LT((computer->GetPosition() - peVec2(15.0f, 5.0f)).Length(), 0.5f);
}

TEST(TrajectoriesScene, LauncherTurnsOnlyWhenDraggedAndAimsTheLaunch)
{
    vantor_Trajectories scene;
    Settings settings;
    // Two seconds without any input: the launcher must not turn by itself.
    RunFrames(&scene, &settings, 120);
    EXPECT_NEAR(scene.GetLauncher()->GetAngle(), 0.0f, 1e-4f);

    // Pulling the top of the wheel to the left turns it counter-clockwise.
    scene.MouseDown(peVec2(-15.0f, 6.8f));
    // The press has to land on the launcher for a drag joint to be made; without one the moves
    // below would pull at nothing.
    ASSERT_NE(scene.GetDragJoint(), nullptr);
    scene.MouseMove(peVec2(-19.0f, 5.0f));
    // The drag acts through the joint, so the launcher turns only while the world is stepped.
    RunFrames(&scene, &settings, 60);
    scene.MouseUp(peVec2(-19.0f, 5.0f));
    float32 angle = scene.GetLauncher()->GetAngle();
    EXPECT_GT(angle, 0.3f);

    // Fired straight after the release, with no frame between, so the launcher's angle is still
    // the one that the launch used.
    scene.Keyboard('q');
    peVec2 v = scene.GetPlayerProjectile()->GetLinearVelocity();
    EXPECT_NEAR(std::atan2(v.y, v.x), scene.GetLauncher()->GetAngle(), 1e-4f);
    // Turning the launcher changes the direction and leaves the speed at its starting 10 m/s.
    EXPECT_NEAR(v.Length(), 10.0f, 1e-4f);
}

TEST(TrajectoriesScene, DrawsThePathItsEndTheApexAndTheComputersAim)
{
    vantor_Trajectories scene;
    Settings settings;
    // Leaves only what the scene draws itself, so that the counts below can be exact.
    settings.showShapes = settings.showJoints = 0;
    RunFrames(&scene, &settings, 1);
    vantor_Trajectories::Path path;
    scene.PredictPath(&path);
    const HeadlessDebugDraw::Counts& counts = RendererOf(scene).GetCounts();
    // Integer division: an odd last vertex gets no dash, so 61 vertices make 30 segments.
    EXPECT_EQ(counts.segments, path.count / 2) << "one dash per pair of path vertices";
    EXPECT_EQ(counts.points, 2) << "the hit point and the projectile";
    EXPECT_EQ(counts.shadedSegments, 2) << "the apex line and the computer's aim";
}

TEST(TrajectoriesScene, TextLinesLeaveARowBeforeTheComputersKeys)
{
    vantor_Trajectories scene;
    Settings settings;
    RunFrames(&scene, &settings, 1);
    const std::vector<HeadlessDebugDraw::TextLine>& lines = RendererOf(scene).GetLines();
    const struct
    {
        // Rows are 15 apart; the jump from 60 to 90 is the blank row.
        int32 row;
        const char* text;
    } expected[] = {
        {30, "Rotate the circle on the left to change launch direction"},
        {45, "Use a/s to change the launch speed"},
        {60, "Use q/w to launch and reset the projectile"},
        {90, "Use d/f to launch and reset the computer controlled projectile"},
        {105, "Hold down m and use the left mouse button to move the computer's target"},
    };
    // Has to stop the test on failure, as the loop uses the number of lines to index the fixed
    // table above.
    ASSERT_EQ(lines.size(), 5u);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_TRUE(lines[i].onScreen);
        EXPECT_EQ(lines[i].x, 5);
        EXPECT_EQ(lines[i].y, expected[i].row) << expected[i].text;
        EXPECT_EQ(lines[i].text, expected[i].text);
    }
    // The row after the last line, 105 + 15, is where any further text would go on.
    EXPECT_EQ(scene.m_textRow, 120);
}

// ---------------------------------------------------------------------------------------
// Conveyor belts

std::vector<peContact*> TouchingContacts(peBody* body)
{
    std::vector<peContact*> contacts;
    for (peContactLink* link = const_cast<peContactLink*>(body->GetContactList()); link;
         link = link->next)
    {
        if (link->contact->IsTouching())
        {
            contacts.push_back(link->contact);
        }
    }
    // The world still owns these contacts, so the list is meant to be used before the next step.
    return contacts;
}

peBody* Trapezoid(vantor_Conveyors& scene)
{
    for (peBody* body = scene.GetWorld()->GetBodyList(); body; body = body->GetNext())
    {
        const peFixture* fixture = body->GetFixtureList();
        // The trapezoid is recognised by its record's address and not by its contents, so a
        // different record with equal values would not match. Only the first fixture is looked at,
        // and bodies without fixtures are passed over.
        if (fixture && fixture->GetUserData() == &scene.GetTrapezoidRecord())
        {
            return body;
        }
    }
    return nullptr;
}

struct BeltSumCase
{
    char key; ///< 0 for none
    float32 tangentSpeed;
};

class ConveyorSum : public ::testing::TestWithParam<BeltSumCase>
{
};

TEST_P(ConveyorSum, TouchingBeltsAddTheirSpeeds)
{
    // The circle set down on the lower belt (-4 m/s); its underside adds its own speed.
    vantor_Conveyors scene;
    Settings settings;
    // Placed just over the belt, so that a second of stepping is enough for it to land and settle.
    scene.GetCircle()->SetTransform(peVec2(5.0f, 23.0f), 0.0f);
    RunFrames(&scene, &settings, 60);
    if (GetParam().key != 0)
    {
        scene.Keyboard(GetParam().key);
    }
    // The tangent speed is set while contacts are solved, so the pressed key shows up in them only
    // after another step.
    RunFrames(&scene, &settings, 1);

    std::vector<peContact*> contacts = TouchingContacts(scene.GetCircle());
    ASSERT_FALSE(contacts.empty()) << "the circle should rest on the belt";
    // Every touching contact must carry the full sum: -4 alone, -4 - 5 = -9 with 'q' and -4 + 5 =
    // 1 with 'e'.
    for (peContact* contact : contacts)
    {
        EXPECT_EQ(contact->GetTangentSpeed(), GetParam().tangentSpeed);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, ConveyorSum,
                         ::testing::Values(BeltSumCase{0, -4.0f}, BeltSumCase{'q', -9.0f},
                                           BeltSumCase{'e', 1.0f}),
                         [](const ::testing::TestParamInfo<BeltSumCase>& info) {
                             // A zero character cannot be part of a test name, so that case is
                             // named by a word.
                             return info.param.key == 0 ? std::string("None")
                                                        : std::string(1, info.param.key);
                         });

TEST(ConveyorsScene, CircleOnTheLowerBeltGoesWhereTheSumOfSpeedsSays)
{
    // Alone the belt carries the circle left; with 'e' the underside outruns it to the right.
    for (char key : {'\0', 'e'})
    {
        // A new scene for each key, so that the second run does not start from where the first
        // left the circle.
        vantor_Conveyors scene;
        Settings settings;
        scene.GetCircle()->SetTransform(peVec2(5.0f, 23.0f), 0.0f);
        RunFrames(&scene, &settings, 60);
        if (key != 0)
        {
            scene.Keyboard(key);
        }
        // Gives friction time to bring the circle to its new speed before the measurement starts.
        RunFrames(&scene, &settings, 30);
        float32 x = scene.GetCircle()->GetPosition().x;
        RunFrames(&scene, &settings, 30);
        // 30 frames are half a second, so doubling the distance gives metres per second: -1.5 m
        // means -3 m/s.
        float32 speed = (scene.GetCircle()->GetPosition().x - x) * 2.0f;
        if (key == 0)
        {
            EXPECT_LT(speed, -2.0f) << "the lower belt runs at -4 m/s";
        }
        else
        {
            EXPECT_GT(speed, 0.3f) << "-4 + 5 m/s should carry the circle right";
            EXPECT_LT(speed, 1.5f);
        }
    }
}

TEST(ConveyorsScene, UndersideKeysDriveAndReleaseStops)
{
    vantor_Conveyors scene;
    Settings settings;
    peBody* trapezoid = Trapezoid(scene);
    // Stops here if the search by record failed, because the pointer is used throughout the rest
    // of the test.
    ASSERT_NE(trapezoid, nullptr);
    RunFrames(&scene, &settings, 120); // both land on the floor

    // Friction speeds them up at about 8 m/s², so a second is enough either way.
    scene.Keyboard('q');
    scene.Keyboard('d');
    RunFrames(&scene, &settings, 60);
    EXPECT_NEAR(scene.GetCircle()->GetLinearVelocity().x, -5.0f, 0.05f);
    EXPECT_NEAR(trapezoid->GetLinearVelocity().x, 5.0f, 0.05f);

    scene.KeyboardUp('q');
    scene.KeyboardUp('d');
    // The record drops to 0 on release at once, while the bodies themselves still need friction
    // and time to stop.
    EXPECT_EQ(scene.GetCircleRecord().speed, 0.0f);
    EXPECT_EQ(scene.GetTrapezoidRecord().speed, 0.0f);
    RunFrames(&scene, &settings, 60);
    EXPECT_NEAR(scene.GetCircle()->GetLinearVelocity().x, 0.0f, 0.05f);
    EXPECT_NEAR(trapezoid->GetLinearVelocity().x, 0.0f, 0.05f);

    // The opposite keys are checked on the records alone; the run above has already shown that
    // bodies follow them.
    scene.Keyboard('e');
    scene.Keyboard('a');
    EXPECT_EQ(scene.GetCircleRecord().speed, 5.0f);
    EXPECT_EQ(scene.GetTrapezoidRecord().speed, -5.0f);
    scene.KeyboardUp('e');
    scene.KeyboardUp('a');
    EXPECT_EQ(scene.GetCircleRecord().speed, 0.0f);
    EXPECT_EQ(scene.GetTrapezoidRecord().speed, 0.0f);
}

TEST(ConveyorsScene, UpperBeltCarriesBoxesRightAndTheLowerBringsThemBack)
{
    vantor_Conveyors scene;
    Settings settings;
    std::vector<peBody*> boxes;
    for (peBody* body = scene.GetWorld()->GetBodyList(); body; body = body->GetNext())
    {
        // The circle and the trapezoid carry a record as user data and the loose boxes carry none,
        // which is what tells them apart.
        if (body->GetType() == pe_dynamicBody && body->GetFixtureList()->GetUserData() == nullptr)
        {
            boxes.push_back(body);
        }
    }
    ASSERT_EQ(boxes.size(), 25u);

    RunFrames(&scene, &settings, 180);
    int32 carriedRight = 0;
    for (peBody* box : boxes)
    {
        // Height and speed must both fit: above 29 the box is on the upper belt, and more than 3
        // m/s to the right means that the belt carries it. Half the belt speed is enough, since
        // some boxes are still speeding up.
        carriedRight += box->GetPosition().y > 29.0f && box->GetLinearVelocity().x > 3.0f ? 1 : 0;
    }
    EXPECT_GT(carriedRight, 10) << "the upper belt runs at 6 m/s to the right";

    // By now 600 frames have passed, time for boxes to run off the upper belt and land on the
    // lower one.
    RunFrames(&scene, &settings, 420);
    int32 carriedLeft = 0;
    for (peBody* box : boxes)
    {
        carriedLeft += box->GetPosition().y < 25.0f && box->GetLinearVelocity().x < -2.0f ? 1 : 0;
    }
    EXPECT_GT(carriedLeft, 10) << "the lower belt runs at 4 m/s to the left";
}

TEST(ConveyorsScene, WLiftsTheCircleWithoutTurningIt)
{
    vantor_Conveyors scene;
    peBody* circle = scene.GetCircle();
    EXPECT_TRUE(circle->IsFixedRotation());
    EXPECT_FALSE(circle->IsSleepingAllowed());
    peVec2 before = circle->GetLinearVelocity();
    scene.Keyboard('w');
    // The velocity changes without a step, by impulse over mass: an impulse of 150 on a mass of 3
    // would add 50 m/s. Dividing by the real mass keeps the test valid if the circle's size or
    // density changes.
    EXPECT_FLOAT_EQ(circle->GetLinearVelocity().y - before.y, 150.0f / circle->GetMass());
    EXPECT_EQ(circle->GetLinearVelocity().x, before.x);
    EXPECT_EQ(circle->GetAngularVelocity(), 0.0f);
}

TEST(ConveyorsScene, PreSolveSetsBeltSpeedsInsteadOfRecordingContactPoints)
{
    vantor_Conveyors scene;
    Settings settings;
    // Drawing is switched on, so that a count of zero cannot come from the points merely being
    // hidden.
    settings.showContactPoints = 1;
    RunFrames(&scene, &settings, 120);
    // With no touching contact there would be nothing to record, and the two zeros below would
    // mean nothing.
    ASSERT_TRUE(IsTouching(scene.GetCircle())) << "the circle should rest on the floor";
    EXPECT_EQ(scene.GetContactCount(), 0) << "no contact point is recorded";
    EXPECT_EQ(RendererOf(scene).GetCounts().points, 0) << "so none is drawn";
}

struct RecordCase
{
    bool everywhere; ///< the belts' range (-π, π), else the underside (-135°, -45°)
    float32 bodyAngle;
    // Given in world coordinates; the record has to turn it into the body's frame.
    peVec2 outwardNormal;
    bool acts;
    const char* name;
};

class ConveyorRecordRange : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(ConveyorRecordRange, ActsStrictlyInsideItsRangeInTheBodyFrame)
{
    // A world of its own with a single bare body is enough, because the body's angle is all that
    // the cases vary.
    peWorld world(s_gravity);
    peBodyDef bd;
    bd.angle = GetParam().bodyAngle;
    peBody* body = world.CreateBody(&bd);

    const ConveyorRecord underside = {-2.3561945f, -0.7853982f, 3.0f};
    const ConveyorRecord everywhere = {-pe_piValue, pe_piValue, 6.0f};
    const ConveyorRecord& record = GetParam().everywhere ? everywhere : underside;
    // Outside its range a record gives no speed at all and not a reduced one.
    float32 expected = GetParam().acts ? record.speed : 0.0f;
    EXPECT_EQ(record.SpeedFor(body, GetParam().outwardNormal), expected);
}

// "TurnedBody" proves the change of frame: the body is turned by 90°, so the world direction 0°
// becomes -90° in its frame, inside the underside's range. "UndersideSideways" points to about
// -37° and is outside. "EverywhereButAtPi" hits the limit itself, which is excluded.
INSTANTIATE_TEST_SUITE_P(
    Normals, ConveyorRecordRange,
    ::testing::Values(RecordCase{false, 0.0f, peVec2(0.0f, -1.0f), true, "UndersideDown"},
                      RecordCase{false, 0.0f, peVec2(0.0f, 1.0f), false, "UndersideUp"},
                      RecordCase{false, 0.0f, peVec2(0.8f, -0.6f), false, "UndersideSideways"},
                      RecordCase{false, 1.5707964f, peVec2(1.0f, 0.0f), true, "TurnedBody"},
                      RecordCase{true, 0.0f, peVec2(1.0f, 0.0f), true, "EverywhereSideways"},
                      RecordCase{true, 0.0f, peVec2(0.0f, -1.0f), true, "EverywhereDown"},
                      RecordCase{true, 0.0f, peVec2(-1.0f, 0.0f), false, "EverywhereButAtPi"}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Every scene of this group against every key, the mouse and bombs.

class MachineSceneInput : public ::testing::TestWithParam<const char*>
{
};

TEST_P(MachineSceneInput, SurvivesEveryKeyMouseUseAndBombs)
{
    int32 index = FindTestEntry(GetParam());
    // The names in the list below must match the registry exactly; a renamed scene stops here
    // instead of indexing out of range.
    ASSERT_GE(index, 0) << GetParam() << " is not in the registry";
    std::unique_ptr<::Test> scene(g_testEntries[index].factory());
    Settings settings;
    // The printable ASCII characters, from space to '~'. The scene is never rebuilt, so the
    // effects of the keys pile up on one another.
    for (int32 key = 32; key < 127; ++key)
    {
        scene->Keyboard(static_cast<unsigned char>(key));
        RunFrames(scene.get(), &settings, 1);
        // True for 14 of the keys, from 35 to 126, which spreads the mouse use and bombs over the
        // whole run.
        if (key % 7 == 0)
        {
            // The point wanders with the key, x between -20 and 19 and y between 0 and 24. Key 35
            // gives (15, 10).
            peVec2 p(float32(key % 40) - 20.0f, float32(key % 25));
            scene->MouseDown(p);
            scene->MouseMove(p + peVec2(1.0f, 1.0f));
            // Runs a frame while the button is still down, so that a body caught by the press is
            // really dragged.
            RunFrames(scene.get(), &settings, 1);
            scene->MouseUp(p);
            scene->LaunchBomb();
        }
        // Released only after its frames, so a key that works while held has had time to act.
        scene->KeyboardUp(static_cast<unsigned char>(key));
    }
    RunFrames(scene.get(), &settings, 30);
    for (peBody* body = scene->GetWorld()->GetBodyList(); body; body = body->GetNext())
    {
        // A solver that diverges leaves infinite or not-a-number positions, and isfinite rejects
        // both.
        ASSERT_TRUE(std::isfinite(body->GetPosition().x) && std::isfinite(body->GetPosition().y))
            << GetParam() << " blew up";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, MachineSceneInput,
                         ::testing::Values("Quorrel's Walker", "Car", "Cantilever", "Dominos",
                                           "Trajectories", "Conveyor belts"),
                         [](const ::testing::TestParamInfo<const char*>& info)
                         {
                             // Spaces and apostrophes are not allowed in a test name, so they are
                             // dropped: "Quorrel's Walker" becomes "QuorrelsWalker".
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                             {
                                 // The cast is needed because isalnum is undefined for negative
                                 // values, which a plain char may have.
                                 if (isalnum(static_cast<unsigned char>(*c)))
                                 {
                                     name += *c;
                                 }
                             }
                             return name;
                         });
} // namespace
