#include "app/framework/DebugDraw.h"
#include "app/framework/SceneKit.h"
#include "app/framework/SceneRegistry.h"
#include "app/framework/Settings.h"
#include "app/framework/Test.h"
#include "app/scenes/Bridge.h"
#include "app/scenes/Chain.h"
#include "app/scenes/Gears.h"
#include "app/scenes/Prismatic.h"
#include "app/scenes/Pulleys.h"
#include "app/scenes/Revolute.h"
#include "app/scenes/RopeJoint.h"
#include "app/scenes/SliderCrank.h"
#include "app/scenes/Web.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/joints/peDistanceJoint.h"
#include "engine/dynamics/joints/peGearJoint.h"
#include "engine/dynamics/joints/peMouseJoint.h"
#include "engine/dynamics/joints/pePrismaticJoint.h"
#include "engine/dynamics/joints/pePulleyJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace
{
HeadlessDebugDraw& Renderer(Test& scene)
{
    return *static_cast<HeadlessDebugDraw*>(scene.GetRenderer());
}

// One frame as the shell runs it.
void RunFrame(Test& scene, Settings& settings)
{
    Renderer(scene).BeginFrame();
    scene.m_textRow = 30;
    scene.Step(&settings);
}

void RunFrames(Test& scene, Settings& settings, int32 count)
{
    for (int32 i = 0; i < count; ++i)
    {
        RunFrame(scene, settings);
    }
}

void PressKeys(Test& scene, const char* keys)
{
    for (const char* key = keys; *key != '\0'; ++key)
    {
        scene.Keyboard(static_cast<unsigned char>(*key));
    }
}

// The scene's own text lines of the last frame, top to bottom.
std::vector<std::string> TextLines(Test& scene)
{
    std::vector<std::string> lines;
    for (const HeadlessDebugDraw::TextLine& line : Renderer(scene).GetLines())
    {
        if (line.onScreen)
        {
            lines.push_back(line.text);
        }
    }
    return lines;
}

// The number after the last "= " of a text line.
float32 PrintedValue(const std::string& line)
{
    return std::stof(line.substr(line.rfind("= ") + 2));
}

std::vector<peJoint*> Joints(peWorld* world)
{
    std::vector<peJoint*> joints;
    for (peJoint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        joints.push_back(joint);
    }
    return joints;
}

// Largest distance between the two anchors of any revolute joint of the world: how far the
// pinned bodies have come apart.
float32 LargestPinGap(peWorld* world)
{
    float32 gap = 0.0f;
    for (peJoint* joint : Joints(world))
    {
        if (joint->GetType() == peJointKind::revolute)
        {
            gap = std::max(gap, (joint->GetAnchorB() - joint->GetAnchorA()).Length());
        }
    }
    return gap;
}

bool InBodyList(peWorld* world, const peBody* body)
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

bool InJointList(peWorld* world, const peJoint* joint)
{
    std::vector<peJoint*> joints = Joints(world);
    return std::find(joints.begin(), joints.end(), joint) != joints.end();
}

TEST(JointScenes, AreRegisteredUnderTheirTitles)
{
    const char* const titles[] = {"Gears",        "Prismatic", "Revolute", "Pulleys", "RopeJoint",
                                  "Slider Crank", "Web",       "Chain",    "Bridge"};
    for (const char* title : titles)
    {
        int32 index = FindTestEntry(title);
        ASSERT_GE(index, 0) << title << " is not in the registry";
        std::unique_ptr<::Test> scene(g_testEntries[index].factory());
        EXPECT_NE(scene->GetWorld()->GetJointCount(), 0) << title << " starts with its joints";
    }
}

// ---------------------------------------------------------------------------------------------
// Gears

TEST(GearsScene, PrintedSumsStayNearConstantWhileTheRackFalls)
{
    Gears scene;
    Settings settings;
    const float32 startTranslation = scene.GetJoint3()->GetJointTranslation();
    float32 worst1 = 0.0f;
    float32 worst2 = 0.0f;
    for (int32 frame = 0; frame < 600; ++frame)
    {
        RunFrame(scene, settings);
        std::vector<std::string> lines = TextLines(scene);
        ASSERT_EQ(lines.size(), 2u);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[0], match,
                                     std::regex(R"(theta1 \+ 2\.00 \* theta2 = (-?\d+\.\d\d))")))
            << lines[0];
        worst1 = std::max(worst1, std::fabs(std::stof(match[1])));
        ASSERT_TRUE(std::regex_match(lines[1], match,
                                     std::regex(R"(theta2 \+ -0\.50 \* delta = (-?\d+\.\d\d))")))
            << lines[1];
        worst2 = std::max(worst2, std::fabs(std::stof(match[1])));
    }

    // The rack drops to its lower limit and turns both wheels on the way.
    EXPECT_NEAR(scene.GetJoint3()->GetJointTranslation(), -5.0f, 0.05f)
        << "start " << startTranslation;
    EXPECT_GT(std::fabs(scene.GetJoint1()->GetJointAngle()), 5.0f) << "wheel 1 barely turned";
    EXPECT_LE(worst1, 0.02f) << "theta1 + 2 theta2 drifted from 0";
    EXPECT_LE(worst2, 0.02f) << "theta2 - delta / 2 drifted from 0";
}

TEST(GearsScene, GearsCoupleTheJointsTheTextNames)
{
    Gears scene;
    peGearJoint* gear4 = scene.GetJoint4();
    peGearJoint* gear5 = scene.GetJoint5();
    EXPECT_EQ(gear4->GetJoint1(), scene.GetJoint1());
    EXPECT_EQ(gear4->GetJoint2(), scene.GetJoint2());
    EXPECT_EQ(gear4->GetRatio(), 2.0f);
    EXPECT_EQ(gear5->GetJoint1(), scene.GetJoint2());
    EXPECT_EQ(gear5->GetJoint2(), scene.GetJoint3());
    EXPECT_EQ(gear5->GetRatio(), -0.5f);
    EXPECT_TRUE(scene.GetJoint3()->IsLimitEnabled());
    EXPECT_EQ(scene.GetJoint3()->GetLowerLimit(), -5.0f);
    EXPECT_EQ(scene.GetJoint3()->GetUpperLimit(), 5.0f);
}

// The arm's circle is geared to the fixed circle at 2 : 1, so swinging the arm rolls it round:
// (0 - arm angle) + 2 (circle angle - arm angle) stays 0, the circle turning 1.5 times the arm.
TEST(GearsScene, SwingingTheArmRollsItsCircleRoundTheFixedOne)
{
    Gears scene;
    Settings settings;
    peBody* arm = nullptr;
    peBody* circle = nullptr;
    for (peBody* body = scene.GetWorld()->GetBodyList(); body; body = body->GetNext())
    {
        if (body->GetPosition() == peVec2(10.0f, 8.0f))
        {
            arm = body;
        }
        else if (body->GetPosition() == peVec2(10.0f, 6.0f))
        {
            circle = body;
        }
    }
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(circle, nullptr);

    arm->SetAngularVelocity(2.0f);
    RunFrames(scene, settings, 30);
    ASSERT_GT(std::fabs(arm->GetAngle()), 0.2f) << "the arm did not swing";
    EXPECT_NEAR(circle->GetAngle(), 1.5f * arm->GetAngle(), 0.02f);
}

// ---------------------------------------------------------------------------------------------
// Prismatic

struct SliderCase
{
    const char* name;
    const char* keys;
    float32 seconds;
    float32 lowest;  ///< least translation expected at the end, metres
    float32 highest; ///< greatest translation expected at the end, metres
};

class PrismaticKeys : public ::testing::TestWithParam<SliderCase>
{
};

TEST_P(PrismaticKeys, MoveTheSliderAsTheKeysSay)
{
    const SliderCase& c = GetParam();
    Prismatic scene;
    Settings settings;
    PressKeys(scene, c.keys);
    RunFrames(scene, settings, int32(c.seconds * 60.0f));

    float32 translation = scene.GetJoint()->GetJointTranslation();
    EXPECT_GE(translation, c.lowest) << "keys '" << c.keys << "'";
    EXPECT_LE(translation, c.highest) << "keys '" << c.keys << "'";
}

// The box starts at translation 0. The motor drives it up the slope at 10 m/s; gravity pulls
// it down the slope at 10 × sin(26.6°) = 4.47 m/s².
INSTANTIATE_TEST_SUITE_P(
    Prismatic, PrismaticKeys,
    ::testing::Values(SliderCase{"MotorHoldsItAtTheUpperLimit", "", 4.0f, 19.95f, 20.05f},
                      SliderCase{"ReversedMotorHoldsItAtTheLowerLimit", "s", 3.0f, -0.05f, 0.05f},
                      SliderCase{"ReversedTwiceDrivesItUpAgain", "ss", 4.0f, 19.95f, 20.05f},
                      SliderCase{"WithoutLimitTheMotorRunsOn", "l", 3.0f, 25.0f, 35.0f},
                      SliderCase{"WithoutMotorItSlidesDownToTheLowerLimit", "m", 3.0f, -0.05f,
                                 0.05f},
                      SliderCase{"WithoutEitherItSlidesDownPastZero", "lm", 1.5f, -6.0f, -3.0f},
                      SliderCase{"LimitOffAndOnAgainHoldsIt", "ll", 4.0f, 19.95f, 20.05f}),
    [](const ::testing::TestParamInfo<SliderCase>& info) { return info.param.name; });

TEST(PrismaticScene, SReversesTheMotorBetweenTenAndMinusTen)
{
    Prismatic scene;
    pePrismaticJoint* joint = scene.GetJoint();
    EXPECT_EQ(joint->GetMotorSpeed(), 10.0f);
    scene.Keyboard('s');
    EXPECT_EQ(joint->GetMotorSpeed(), -10.0f);
    scene.Keyboard('s');
    EXPECT_EQ(joint->GetMotorSpeed(), 10.0f);
    scene.Keyboard('x');
    EXPECT_EQ(joint->GetMotorSpeed(), 10.0f) << "other keys change nothing";
    EXPECT_TRUE(joint->IsMotorEnabled());
    EXPECT_TRUE(joint->IsLimitEnabled());
}

TEST(PrismaticScene, PrintsTheMotorForceAtTheStepRate)
{
    Prismatic scene;
    Settings settings;
    RunFrames(scene, settings, 240);

    // Pushing against the upper limit the motor gives all it has.
    std::vector<std::string> lines = TextLines(scene);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Keys: (l) limits, (m) motors, (s) speed");
    EXPECT_EQ(lines[1], "Motor Force = 10000");

    scene.Keyboard('m');
    RunFrame(scene, settings);
    EXPECT_EQ(TextLines(scene)[1], "Motor Force =    0") << "a switched-off motor pushes nothing";

    // Halving the step rate doubles the step, and the motor's impulse per step with it.
    scene.Keyboard('m');
    settings.stepHertz = 30.0f;
    RunFrames(scene, settings, 30);
    EXPECT_EQ(TextLines(scene)[1], "Motor Force = 10000");
}

// ---------------------------------------------------------------------------------------------
// Revolute

// The range of the kept joint's angle over the given frames.
void AngleRange(Revolute& scene, Settings& settings, int32 frames, float32* lowest,
                float32* highest)
{
    *lowest = pe_largeFloat;
    *highest = -pe_largeFloat;
    for (int32 frame = 0; frame < frames; ++frame)
    {
        RunFrame(scene, settings);
        float32 angle = scene.GetJoint()->GetJointAngle();
        *lowest = std::min(*lowest, angle);
        *highest = std::max(*highest, angle);
    }
}

TEST(RevoluteScene, LimitHoldsTheFastBallBetweenItsAngles)
{
    Revolute scene;
    Settings settings;
    float32 lowest, highest;
    AngleRange(scene, settings, 600, &lowest, &highest);
    // The ball starts at 100 rad/s; the limit may give a little in the first steps.
    EXPECT_GE(lowest, -0.25f * pe_piValue - 0.1f);
    EXPECT_LE(highest, 0.5f * pe_piValue + 0.1f);
    EXPECT_TRUE(scene.GetJoint()->IsLimitEnabled());
    EXPECT_FALSE(scene.GetJoint()->IsMotorEnabled());
}

TEST(RevoluteScene, MotorDrivesTheBallToTheUpperLimitAndHoldsIt)
{
    Revolute scene;
    Settings settings;
    RunFrames(scene, settings, 120);
    scene.Keyboard('m');
    RunFrames(scene, settings, 180);
    EXPECT_NEAR(scene.GetJoint()->GetJointAngle(), 0.5f * pe_piValue, 0.05f);
    EXPECT_NEAR(scene.GetJoint()->GetJointSpeed(), 0.0f, 0.05f);
}

TEST(RevoluteScene, WithoutLimitTheMotorKeepsTheBallTurningOneWay)
{
    Revolute scene;
    Settings settings;
    PressKeys(scene, "lm");
    RunFrames(scene, settings, 60);
    // The motor holds the ball's own spin, which the pin turns into the swing: it never
    // swings back, and every second it gets at least as far round as the motor's pi.
    for (int32 second = 1; second <= 5; ++second)
    {
        float32 angle = scene.GetJoint()->GetJointAngle();
        for (int32 frame = 0; frame < 60; ++frame)
        {
            RunFrame(scene, settings);
            ASSERT_GT(scene.GetJoint()->GetJointSpeed(), 0.0f) << "second " << second;
        }
        EXPECT_GT(scene.GetJoint()->GetJointAngle() - angle, pe_piValue) << "second " << second;
    }
}

TEST(RevoluteScene, WithoutLimitTheBallSwingsRoundFreely)
{
    Revolute scene;
    Settings settings;
    scene.Keyboard('l');
    float32 lowest, highest;
    AngleRange(scene, settings, 60, &lowest, &highest);
    EXPECT_GT(highest - lowest, 2.0f * pe_piValue) << "the ball did not go round";

    // Switching the limit back on does not snap it back at once, but it stays switched.
    scene.Keyboard('l');
    EXPECT_TRUE(scene.GetJoint()->IsLimitEnabled());
    scene.Keyboard('m');
    scene.Keyboard('m');
    EXPECT_FALSE(scene.GetJoint()->IsMotorEnabled()) << "m twice leaves the motor off";
}

TEST(RevoluteScene, PlankRestsOnItsUpperLimit)
{
    Revolute scene;
    Settings settings;
    peRevoluteJoint* hinge = nullptr;
    for (peJoint* joint : Joints(scene.GetWorld()))
    {
        if (joint != scene.GetJoint())
        {
            hinge = static_cast<peRevoluteJoint*>(joint);
        }
    }
    ASSERT_NE(hinge, nullptr);
    ASSERT_TRUE(hinge->GetBodyB()->IsBullet());

    RunFrames(scene, settings, 600);
    // Gravity turns the plank's free end down, towards positive angles; its limit is 0.
    EXPECT_NEAR(hinge->GetJointAngle(), 0.0f, 0.02f);
    RunFrame(scene, settings);
    EXPECT_EQ(TextLines(scene), std::vector<std::string>{"Keys: (l) limits, (m) motor"});
}

// ---------------------------------------------------------------------------------------------
// Pulleys

TEST(PulleysScene, PrintedRopeRelationStaysNearConstantWhileTheBoxesMove)
{
    Pulleys scene;
    Settings settings;
    pePulleyJoint* pulley = scene.GetJoint();
    const float32 startY = pulley->GetBodyB()->GetPosition().y;

    RunFrame(scene, settings);
    EXPECT_EQ(TextLines(scene), std::vector<std::string>{"L1 + 1.50 * L2 = 30.00"});

    float32 worst = 0.0f;
    for (int32 frame = 0; frame < 600; ++frame)
    {
        RunFrame(scene, settings);
        std::vector<std::string> lines = TextLines(scene);
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_TRUE(std::regex_match(lines[0], std::regex(R"(L1 \+ 1\.50 \* L2 = \d+\.\d\d)")))
            << lines[0];
        worst = std::max(worst, std::fabs(PrintedValue(lines[0]) - 30.0f));
    }

    // Box B hangs on one and a half times the rope, so it outweighs box A: A drops to the
    // ground and B rises. A's landing jolts the rope for a step; then the relation is back.
    EXPECT_GT(pulley->GetBodyB()->GetPosition().y, startY + 2.0f);
    EXPECT_NEAR(pulley->GetBodyA()->GetPosition().y, 2.0f, 0.05f) << "box A is not on the ground";
    EXPECT_LE(worst, 0.1f) << "L1 + 1.5 L2 drifted from 30";
    EXPECT_NEAR(pulley->GetLengthA() + 1.5f * pulley->GetLengthB(), 30.0f, 0.01f);
}

// ---------------------------------------------------------------------------------------------
// RopeJoint

float32 RopeSpan(RopeJoint& scene)
{
    const peRopeJointDef& def = scene.GetRopeDef();
    peVec2 top = def.bodyA->GetWorldPoint(def.localAnchorA);
    return (def.bodyB->GetWorldPoint(def.localAnchorB) - top).Length();
}

TEST(RopeJointScene, JPressedTwiceRestoresTheSameRope)
{
    RopeJoint scene;
    Settings settings;
    peWorld* world = scene.GetWorld();
    const int32 joints = world->GetJointCount();
    ASSERT_NE(scene.GetRope(), nullptr);
    peBody* box = scene.GetRope()->GetBodyB();
    peBody* ground = scene.GetRope()->GetBodyA();

    RunFrames(scene, settings, 30);
    scene.Keyboard('j');
    EXPECT_EQ(scene.GetRope(), nullptr);
    EXPECT_EQ(world->GetJointCount(), joints - 1);
    RunFrame(scene, settings);
    EXPECT_EQ(TextLines(scene),
              (std::vector<std::string>{"Press (j) to toggle the rope joint.", "Rope OFF"}));

    scene.Keyboard('j');
    peRopeJoint* rope = scene.GetRope();
    ASSERT_NE(rope, nullptr);
    EXPECT_TRUE(InJointList(world, rope));
    EXPECT_EQ(world->GetJointCount(), joints);
    EXPECT_EQ(rope->GetBodyA(), ground);
    EXPECT_EQ(rope->GetBodyB(), box);
    EXPECT_EQ(rope->GetLocalAnchorA().x, 0.0f);
    EXPECT_EQ(rope->GetLocalAnchorA().y, 15.0f);
    EXPECT_EQ(rope->GetLocalAnchorB().x, 0.0f);
    EXPECT_EQ(rope->GetLocalAnchorB().y, 0.0f);
    EXPECT_EQ(rope->GetMaxLength(), 9.01f);
    RunFrame(scene, settings);
    EXPECT_EQ(TextLines(scene),
              (std::vector<std::string>{"Press (j) to toggle the rope joint.", "Rope ON"}));
}

TEST(RopeJointScene, RopeKeepsTheHeavyBoxWithinItsLength)
{
    RopeJoint scene;
    Settings settings;
    float32 longest = 0.0f;
    for (int32 frame = 0; frame < 600; ++frame)
    {
        RunFrame(scene, settings);
        longest = std::max(longest, RopeSpan(scene));
    }
    EXPECT_LE(longest, 9.01f + 0.05f) << "the rope let the box go";

    // Without the rope only the chain's pins hold the box, and the heavy box stretches them.
    scene.Keyboard('j');
    longest = 0.0f;
    for (int32 frame = 0; frame < 600; ++frame)
    {
        RunFrame(scene, settings);
        longest = std::max(longest, RopeSpan(scene));
    }
    EXPECT_GT(longest, 9.01f + 0.05f) << "the rope still seems to hold";
}

TEST(RopeJointScene, BoxSwingsThroughTheLinks)
{
    // The 3 m box is pinned at its centre to the end of the last link, so from the start it
    // overlaps the link before it; the filter keeps them apart.
    RopeJoint scene;
    Settings settings;
    const peBody* box = scene.GetRopeDef().bodyB;
    const peBody* ground = scene.GetRopeDef().bodyA;
    for (int32 frame = 0; frame < 600; ++frame)
    {
        RunFrame(scene, settings);
        for (peContact* c = scene.GetWorld()->GetContactList(); c != nullptr; c = c->GetNext())
        {
            const peBody* a = c->GetFixtureA()->GetBody();
            const peBody* b = c->GetFixtureB()->GetBody();
            if (c->IsTouching() && (a == box || b == box))
            {
                ASSERT_EQ(a == box ? b : a, ground) << "the box touched a link in frame " << frame;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Slider Crank

TEST(SliderCrankScene, MotorTurnsTheCrankAndThePistonStrokes)
{
    SliderCrank scene;
    Settings settings;
    peRevoluteJoint* crank = scene.GetCrankJoint();
    pePrismaticJoint* slider = scene.GetPistonJoint();
    RunFrames(scene, settings, 60);
    const float32 angle = crank->GetJointAngle();
    float32 lowest = pe_largeFloat;
    float32 highest = -pe_largeFloat;
    for (int32 frame = 0; frame < 240; ++frame)
    {
        RunFrame(scene, settings);
        lowest = std::min(lowest, slider->GetJointTranslation());
        highest = std::max(highest, slider->GetJointTranslation());
    }
    // Crank 4 m, rod 8 m: the piston goes from 8 m below its start back to its start.
    // The motor turns the crank at up to pi rad/s; the load holds it back a little.
    float32 turned = crank->GetJointAngle() - angle;
    EXPECT_LE(turned, 4.0f * pe_piValue * 1.02f) << "more than two turns in 4 s";
    EXPECT_GE(turned, 4.0f * pe_piValue * 0.9f) << "well short of two turns in 4 s";
    EXPECT_NEAR(lowest, -8.0f, 0.1f);
    EXPECT_NEAR(highest, 0.0f, 0.1f);

    std::vector<std::string> lines = TextLines(scene);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Keys: (f) toggle friction, (m) toggle motor");
    char expected[64];
    snprintf(expected, sizeof(expected), "Motor Torque = %5.0f",
             double(crank->GetMotorTorque(60.0f)));
    EXPECT_EQ(lines[1], expected);
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(Motor Torque = [ -]*\d{1,5})")))
        << lines[1];
}

TEST(SliderCrankScene, MWithFrictionOnStopsTheCrank)
{
    SliderCrank scene;
    Settings settings;
    RunFrames(scene, settings, 60);
    scene.Keyboard('m');
    EXPECT_FALSE(scene.GetCrankJoint()->IsMotorEnabled());
    RunFrames(scene, settings, 300);
    EXPECT_NEAR(scene.GetCrankJoint()->GetJointSpeed(), 0.0f, 0.05f) << "the crank runs on";
    EXPECT_EQ(TextLines(scene)[1], "Motor Torque =     0");
}

TEST(SliderCrankScene, KeysWakeTheBodyOfTheToggledJoint)
{
    SliderCrank scene;
    Settings settings;
    // A quarter turn and a bit, off the dead centre where gravity alone cannot move it.
    RunFrames(scene, settings, 40);
    scene.Keyboard('m');
    RunFrames(scene, settings, 600);
    peBody* crank = scene.GetCrankJoint()->GetBodyB();
    peBody* piston = scene.GetPistonJoint()->GetBodyB();
    ASSERT_FALSE(piston->IsAwake()) << "the stopped mechanism should fall asleep";

    scene.Keyboard('f');
    EXPECT_FALSE(scene.GetPistonJoint()->IsMotorEnabled());
    EXPECT_TRUE(piston->IsAwake());

    scene.Keyboard('f');
    RunFrames(scene, settings, 600);
    ASSERT_FALSE(crank->IsAwake());
    scene.Keyboard('m');
    EXPECT_TRUE(scene.GetCrankJoint()->IsMotorEnabled());
    EXPECT_TRUE(crank->IsAwake());
    RunFrames(scene, settings, 60);
    EXPECT_NEAR(scene.GetCrankJoint()->GetJointSpeed(), pe_piValue, 0.1f);
}

// Mean motor torque the crank gives over its first two seconds, N·m.
float32 MeanCrankTorque(const char* keys)
{
    SliderCrank scene;
    Settings settings;
    PressKeys(scene, keys);
    float32 sum = 0.0f;
    const int32 frames = 120;
    for (int32 frame = 0; frame < frames; ++frame)
    {
        RunFrame(scene, settings);
        sum += scene.GetCrankJoint()->GetMotorTorque(settings.stepHertz);
    }
    return sum / frames;
}

TEST(SliderCrankScene, FTakesTheFrictionOffThePiston)
{
    // Near one turn in two seconds. The slider's motor at speed 0 resists the piston with
    // 1000 N over its 16 m up and down: 16000 J, or 2546 N·m more over a turn.
    float32 withFriction = MeanCrankTorque("");
    float32 withoutFriction = MeanCrankTorque("f");
    EXPECT_GT(withFriction - withoutFriction, 1500.0f)
        << "with friction " << withFriction << ", without " << withoutFriction;
}

// ---------------------------------------------------------------------------------------------
// Web

// Checks what the scene keeps against the world: no kept pointer is stale, every live joint
// is kept (or is the drag joint), and no kept joint hangs on a deleted body.
void ExpectWebConsistent(Web& scene, const std::string& history)
{
    peWorld* world = scene.GetWorld();
    int32 keptJoints = 0;
    for (int32 i = 0; i < Web::e_bodyCount; ++i)
    {
        if (scene.GetBody(i) != nullptr)
        {
            ASSERT_TRUE(InBodyList(world, scene.GetBody(i)))
                << "body " << i << " after " << history;
        }
    }
    for (int32 i = 0; i < Web::e_jointCount; ++i)
    {
        peJoint* joint = scene.GetJoint(i);
        if (joint == nullptr)
        {
            continue;
        }
        ++keptJoints;
        ASSERT_TRUE(InJointList(world, joint)) << "joint " << i << " after " << history;
        ASSERT_TRUE(InBodyList(world, joint->GetBodyA())) << "joint " << i << " after " << history;
        ASSERT_TRUE(InBodyList(world, joint->GetBodyB())) << "joint " << i << " after " << history;
    }
    int32 dragJoints = scene.GetDragJoint() != nullptr ? 1 : 0;
    ASSERT_EQ(world->GetJointCount(), keptJoints + dragJoints) << "after " << history;
    if (dragJoints == 1)
    {
        ASSERT_TRUE(InJointList(world, scene.GetDragJoint())) << "after " << history;
    }
}

TEST(WebScene, FiveBodyDeletionsLeaveNothingAndTheFifthDoesNothing)
{
    Web scene;
    peWorld* world = scene.GetWorld();
    const int32 bodies = world->GetBodyCount();
    for (int32 press = 1; press <= 5; ++press)
    {
        scene.Keyboard('b');
        EXPECT_EQ(world->GetBodyCount(), bodies - std::min(press, 4)) << "press " << press;
        ExpectWebConsistent(scene, "b x " + std::to_string(press));
    }
    EXPECT_EQ(world->GetJointCount(), 0) << "every joint hangs on one of the four boxes";
    scene.Keyboard('j');
    EXPECT_EQ(world->GetJointCount(), 0);
}

TEST(WebScene, JointsThatWentWithABodyAreNotDeletedAgain)
{
    Web scene;
    peWorld* world = scene.GetWorld();
    scene.Keyboard('b'); // body 0 takes joints 0, 4 and 7 with it
    EXPECT_EQ(scene.GetBody(0), nullptr);
    for (int32 i : {0, 4, 7})
    {
        EXPECT_EQ(scene.GetJoint(i), nullptr) << "joint " << i << " is still remembered";
    }
    EXPECT_EQ(world->GetJointCount(), 5);

    peJoint* joint1 = scene.GetJoint(1);
    scene.Keyboard('j');
    EXPECT_EQ(scene.GetJoint(1), nullptr);
    EXPECT_FALSE(InJointList(world, joint1)) << "j deletes the first remaining joint, 1";
    EXPECT_EQ(world->GetJointCount(), 4);
    ExpectWebConsistent(scene, "b j");
}

TEST(WebScene, JointsStartAtRestAndHoldTheBoxesUp)
{
    Web scene;
    Settings settings;
    for (int32 i = 0; i < Web::e_jointCount; ++i)
    {
        const peDistanceJoint* joint = static_cast<const peDistanceJoint*>(scene.GetJoint(i));
        ASSERT_EQ(joint->GetType(), peJointKind::distance);
        EXPECT_EQ(joint->GetFrequency(), 2.0f);
        EXPECT_EQ(joint->GetDampingRatio(), 0.0f);
        EXPECT_FLOAT_EQ(joint->GetLength(), (joint->GetAnchorB() - joint->GetAnchorA()).Length())
            << "joint " << i << " starts at rest";
    }

    RunFrames(scene, settings, 300);
    for (int32 i = 0; i < Web::e_bodyCount; ++i)
    {
        EXPECT_GT(scene.GetBody(i)->GetPosition().y, 2.0f) << "box " << i << " fell";
    }
    EXPECT_EQ(TextLines(scene),
              (std::vector<std::string>{"This demonstrates a soft distance joint.",
                                        "Press: (b) to delete a body, (j) to delete a joint"}));
}

TEST(WebScene, DeletingTheDraggedBodyEndsTheDrag)
{
    Web scene;
    Settings settings;
    scene.MouseDown(peVec2(-5.0f, 5.0f));
    ASSERT_NE(scene.GetDragJoint(), nullptr);
    scene.MouseMove(peVec2(-4.0f, 6.0f));
    RunFrame(scene, settings);
    scene.Keyboard('b');
    EXPECT_EQ(scene.GetDragJoint(), nullptr);
    ExpectWebConsistent(scene, "drag b");
    scene.MouseUp(peVec2(-4.0f, 6.0f));
    RunFrames(scene, settings, 10);
    ExpectWebConsistent(scene, "drag b up");
}

// Every order of twelve presses of b and j, then enough b to finish: each press leaves the
// scene consistent with the world, and in the end nothing is left.
TEST(WebScene, SurvivesEveryOrderOfItsKeys)
{
    Settings settings;
    for (int32 order = 0; order < (1 << 12); ++order)
    {
        Web scene;
        std::string keys;
        for (int32 press = 0; press < 12; ++press)
        {
            keys += (order >> press) & 1 ? 'b' : 'j';
        }
        keys += "bbbbj";
        for (size_t press = 0; press < keys.size(); ++press)
        {
            scene.Keyboard(static_cast<unsigned char>(keys[press]));
            if (press % 4 == 3)
            {
                RunFrame(scene, settings);
            }
            ExpectWebConsistent(scene, keys.substr(0, press + 1));
            if (HasFatalFailure())
            {
                return;
            }
        }
        ASSERT_EQ(scene.GetWorld()->GetJointCount(), 0) << keys;
        ASSERT_EQ(scene.GetBody(3), nullptr) << keys;
    }
}

// Random mixes of deletions, drags, bombs and steps, until nothing is left: the scene never
// keeps a pointer the world has freed. Run under the sanitizers this also catches any use
// of one.
TEST(WebScene, SurvivesAnySequenceOfKeysDragsAndBombs)
{
    Settings settings;
    for (uint32 seed = 1; seed <= 40; ++seed)
    {
        SeedRandom(seed);
        Web scene;
        std::string history;
        int32 actions = 0;
        while (scene.GetWorld()->GetJointCount() > 0 || scene.GetBody(3) != nullptr)
        {
            ASSERT_LT(++actions, 400) << "seed " << seed << ": the web never emptied";
            int32 action = RandomInt() % 7;
            peVec2 point(RandomFloat(-6.0f, 6.0f), RandomFloat(4.0f, 16.0f));
            switch (action)
            {
            case 0:
                scene.Keyboard('b');
                history += 'b';
                break;
            case 1:
            case 2:
                scene.Keyboard('j');
                history += 'j';
                break;
            case 3:
                // Grab the first remaining box, or miss.
                for (int32 i = 0; i < Web::e_bodyCount; ++i)
                {
                    if (scene.GetBody(i) != nullptr && RandomInt() % 2 == 0)
                    {
                        point = scene.GetBody(i)->GetPosition();
                        break;
                    }
                }
                scene.MouseDown(point);
                scene.MouseMove(point + peVec2(1.0f, 1.0f));
                history += 'd';
                break;
            case 4:
                scene.MouseUp(point);
                history += 'u';
                break;
            case 5:
                scene.LaunchBomb();
                history += '*';
                break;
            default:
                RunFrames(scene, settings, 1 + RandomInt() % 20);
                history += 's';
                break;
            }
            ExpectWebConsistent(scene, "seed " + std::to_string(seed) + ": " + history);
            if (HasFatalFailure())
            {
                return;
            }
        }
        scene.MouseUp(peVec2(0.0f, 0.0f));
        RunFrames(scene, settings, 5);
        EXPECT_EQ(scene.GetWorld()->GetJointCount(), 0) << "seed " << seed;
    }
}

// ---------------------------------------------------------------------------------------------
// Chain and Bridge

TEST(ChainScene, HangsFromItsPinWithItsLinksJoined)
{
    Chain scene;
    Settings settings;
    peWorld* world = scene.GetWorld();
    ASSERT_EQ(world->GetJointCount(), 30);

    // Thirty metres of chain from 25 m up: it swings down and its free end reaches the ground,
    // but never goes through it.
    float32 lowest = pe_largeFloat;
    for (int32 frame = 0; frame < 600; ++frame)
    {
        RunFrame(scene, settings);
        for (peBody* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        {
            if (body->GetType() == pe_dynamicBody)
            {
                lowest = std::min(lowest, body->GetPosition().y);
            }
        }
    }
    EXPECT_LT(lowest, 1.0f) << "the chain did not reach the ground";
    EXPECT_GT(lowest, 0.0f) << "a link went through the ground";

    // The pin to the ground is the oldest joint, the last in the newest-first list.
    peJoint* top = Joints(world).back();
    EXPECT_EQ(top->GetBodyA()->GetType(), pe_staticBody);
    EXPECT_NEAR(top->GetAnchorB().x, 0.0f, 0.02f);
    EXPECT_NEAR(top->GetAnchorB().y, 25.0f, 0.02f);
    EXPECT_LE(LargestPinGap(world), 0.05f) << "the chain came apart";
}

TEST(BridgeScene, SagsUnderItsLoadButHolds)
{
    Bridge scene;
    Settings settings;
    peWorld* world = scene.GetWorld();
    peBody* middle = scene.GetMiddlePlank();
    EXPECT_EQ(middle->GetPosition().x, 0.5f) << "plank 15 of 30";
    EXPECT_EQ(middle->GetPosition().y, 5.0f);
    ASSERT_EQ(world->GetJointCount(), 31) << "30 pins in a row and one to the ground at the end";

    RunFrames(scene, settings, 600);
    EXPECT_LE(LargestPinGap(world), 0.05f) << "a pin gave way";
    EXPECT_LT(middle->GetPosition().y, 5.0f);
    EXPECT_GT(middle->GetPosition().y, 1.0f) << "the deck came down to the ground";

    // The five loads rest on the deck, above the ground.
    int32 loads = 0;
    for (peBody* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == pe_dynamicBody && body->GetMass() < 2.0f)
        {
            ++loads;
            EXPECT_GT(body->GetPosition().y, 2.5f) << "a load fell off the bridge";
        }
    }
    EXPECT_EQ(loads, 5);
}
} // namespace
