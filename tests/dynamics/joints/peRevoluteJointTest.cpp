// The revolute joint: the pin holds, the pendulum keeps time, limits and the motor do
// what they promise, and the reaction is the force that holds the body.

#include "tests/dynamics/joints/peJointTestWorld.h"

#include "engine/dynamics/joints/peRevoluteJoint.h"

#include <cmath>

using namespace peJointTest;

namespace
{

// A ball on a rod of length L pinned to the ground at the origin, released at a
// given angle from hanging straight down (positive: to the right).
class RevolutePendulum : public JointWorld
{
protected:
    peRevoluteJoint* Hang(float32 length, float32 startAngle, float32 radius = 0.05f)
    {
        peVec2 position(length * sinf(startAngle), -length * cosf(startAngle));
        ball = AddBall(&world, position, radius, 1.0f);
        peRevoluteJointDef jd;
        jd.Initialize(ground, ball, peVec2(0.0f, 0.0f));
        return Create<peRevoluteJoint>(jd);
    }

    // Angle of the rod from straight down, positive to the right.
    float32 SwingAngle() const
    {
        peVec2 p = ball->GetPosition();
        return atan2f(p.x, -p.y);
    }

    peBody* ball = nullptr;
};

// A disc of radius 1 pinned at its centre in a world without gravity.
class RevoluteWheel : public ::testing::Test
{
protected:
    RevoluteWheel() : world(peVec2(0.0f, 0.0f))
    {
        ground = AddBareBody(&world, peVec2(0.0f, 0.0f));
        wheel = AddBall(&world, peVec2(0.0f, 0.0f), 1.0f, 1.0f);
    }

    peRevoluteJoint* Pin(peRevoluteJointDef jd)
    {
        jd.Initialize(ground, wheel, peVec2(0.0f, 0.0f));
        return static_cast<peRevoluteJoint*>(world.CreateJoint(&jd));
    }

    peWorld world;
    peBody* ground;
    peBody* wheel;
};

} // namespace

TEST_F(RevolutePendulum, AnchorsStayTogetherWhileSwinging)
{
    peRevoluteJoint* joint = Hang(2.0f, 1.5f, 0.25f);

    float32 worst = 0.0f;
    for (int32 i = 0; i < 600; ++i)
    {
        Step();
        worst = peMax(worst, peDistanceBetween(joint->GetAnchorA(), joint->GetAnchorB()));
    }
    EXPECT_LE(worst, pe_linearTolerance) << "the pin opened while the pendulum swung";
}

TEST_F(RevolutePendulum, SmallSwingKeepsThePendulumPeriod)
{
    const float32 length = 2.0f;
    Hang(length, 0.1f);

    // Times of the upward zero crossings of the swing angle, interpolated in the step.
    std::vector<float32> crossings;
    float32 previous = SwingAngle();
    for (int32 i = 1; i <= 600; ++i)
    {
        Step();
        float32 angle = SwingAngle();
        if (previous < 0.0f && angle >= 0.0f)
        {
            float32 fraction = -previous / (angle - previous);
            crossings.push_back((i - 1 + fraction) * timeStep);
        }
        previous = angle;
    }
    ASSERT_GE(crossings.size(), 3u);

    float32 period = (crossings.back() - crossings.front()) / (crossings.size() - 1);
    float32 expected = twoPi * sqrtf(length / 10.0f);
    EXPECT_NEAR(period, expected, 0.02f * expected);
}

TEST(RevoluteLimit, StopsTheSwingOnEitherSide)
{
    const float32 lower = -0.5f, upper = 0.5f;
    struct Case
    {
        float32 start; // released this far from hanging straight down (radians)
        float32 stop;  // the limit it should come to rest on
    };
    for (Case c : {Case{1.5f, lower}, Case{-1.5f, upper}})
    {
        peWorld world(peVec2(0.0f, -10.0f));
        peBody* ground = AddBareBody(&world, peVec2(0.0f, 0.0f));
        peVec2 position(2.0f * sinf(c.start), -2.0f * cosf(c.start));
        peBody* body = AddBall(&world, position, 0.1f, 1.0f);
        peRevoluteJointDef jd;
        jd.Initialize(ground, body, peVec2(0.0f, 0.0f));
        jd.enableLimit = true;
        jd.lowerAngle = lower;
        jd.upperAngle = upper;
        auto* joint = static_cast<peRevoluteJoint*>(world.CreateJoint(&jd));

        float32 worst = 0.0f;
        for (int32 i = 0; i < 300; ++i)
        {
            StepWorld(&world, 1);
            float32 angle = joint->GetJointAngle();
            worst = peMax(worst, peMax(lower - angle, angle - upper));
        }
        EXPECT_LE(worst, pe_angularTolerance) << "start " << c.start << ": passed the limit";
        EXPECT_NEAR(joint->GetJointAngle(), c.stop, pe_angularTolerance)
            << "start " << c.start << ": should come to rest on the limit";
    }
}

TEST(RevoluteLimit, LetsTheBodyLeaveTheLimitFreely)
{
    // A bar pinned at its left end rests on a limit under gravity, then is flung
    // away from it: the limit may push, never pull, so the bar leaves at the speed
    // it was given, less one step of gravity.
    struct Case
    {
        const char* name;
        float32 gravity; // m/s² along y: which limit the bar rests on
        float32 fling;   // rad/s, away from that limit
    };
    for (Case c :
         {Case{"off the lower limit", -10.0f, 3.0f}, Case{"off the upper limit", 10.0f, -3.0f}})
    {
        peWorld world(peVec2(0.0f, c.gravity));
        peBody* ground = AddBareBody(&world, peVec2(0.0f, 0.0f));
        peBody* bar = AddBox(&world, peVec2(1.0f, 0.0f), 1.0f, 0.1f);
        peRevoluteJointDef jd;
        jd.Initialize(ground, bar, peVec2(0.0f, 0.0f));
        jd.enableLimit = true;
        jd.lowerAngle = -0.5f;
        jd.upperAngle = 0.5f;
        auto* joint = static_cast<peRevoluteJoint*>(world.CreateJoint(&jd));
        StepWorld(&world, 120);
        ASSERT_GT(peAbs(joint->GetReactionTorque(60.0f)), 1.0f)
            << c.name << ": the limit should hold the bar";

        // Turning about the pin, so the pin itself stays still.
        bar->SetAngularVelocity(c.fling);
        bar->SetLinearVelocity(peCross(c.fling, bar->GetWorldCenter()));
        StepWorld(&world, 1);

        // Gravity's torque about the pin, m·g·cos(0.5)·1 m, over I = m·(4/3 + 0.01/3) m²,
        // for 1/60 s.
        const float32 gravityLoss = 10.0f * cosf(0.5f) / (4.0f / 3.0f + 0.01f / 3.0f) / 60.0f;
        EXPECT_NEAR(joint->GetJointSpeed(), c.fling - (c.fling > 0.0f ? 1.0f : -1.0f) * gravityLoss,
                    1e-2f)
            << c.name << ": the limit held the bar back";
        EXPECT_NEAR(joint->GetReactionTorque(60.0f), 0.0f, 1e-3f) << c.name;
    }
}

TEST_F(RevoluteWheel, MotorReachesItsSpeedWithinItsTorque)
{
    peRevoluteJointDef jd;
    jd.enableMotor = true;
    jd.motorSpeed = 3.0f;
    jd.maxMotorTorque = 5.0f;
    peRevoluteJoint* joint = Pin(jd);

    float32 worstTorque = 0.0f;
    for (int32 i = 0; i < 240; ++i)
    {
        StepWorld(&world, 1);
        worstTorque = peMax(worstTorque, peAbs(joint->GetMotorTorque(60.0f)));
    }
    EXPECT_LE(worstTorque, 5.0f * (1.0f + 1e-5f)) << "the motor exceeded its torque";
    EXPECT_NEAR(joint->GetJointSpeed(), 3.0f, 1e-3f);
}

TEST_F(RevoluteWheel, WeakMotorAcceleratesAtItsTorqueLimit)
{
    peRevoluteJointDef jd;
    jd.enableMotor = true;
    jd.motorSpeed = 100.0f;
    jd.maxMotorTorque = 2.0f;
    peRevoluteJoint* joint = Pin(jd);

    StepWorld(&world, 30);

    float32 expected = 2.0f * 30.0f * timeStep / wheel->GetInertia();
    EXPECT_NEAR(joint->GetJointSpeed(), expected, 1e-3f * expected);
    EXPECT_FLOAT_EQ(joint->GetMotorTorque(60.0f), 2.0f);
}

TEST_F(RevoluteWheel, ReactionTorqueLeavesOutTheMotor)
{
    peRevoluteJointDef jd;
    jd.enableMotor = true;
    jd.motorSpeed = 100.0f;
    jd.maxMotorTorque = 2.0f;
    peRevoluteJoint* joint = Pin(jd);

    StepWorld(&world, 10);

    EXPECT_NE(joint->GetMotorTorque(60.0f), 0.0f);
    EXPECT_EQ(joint->GetReactionTorque(60.0f), 0.0f);
}

TEST_F(RevoluteWheel, NearlyEqualLimitsLockTheAngleAndStopTheMotor)
{
    peRevoluteJointDef jd;
    jd.enableLimit = true;
    jd.lowerAngle = 0.2f;
    jd.upperAngle = 0.25f; // closer than twice the angular tolerance
    jd.enableMotor = true;
    jd.motorSpeed = 5.0f;
    jd.maxMotorTorque = 1000.0f;
    peRevoluteJoint* joint = Pin(jd);

    StepWorld(&world, 60);

    EXPECT_EQ(joint->GetLimitState(), peLimitMode::equal);
    EXPECT_NEAR(joint->GetJointAngle(), 0.2f, pe_angularTolerance);
    EXPECT_NEAR(joint->GetJointSpeed(), 0.0f, 1e-3f) << "the motor still drove a locked joint";
    EXPECT_EQ(joint->GetMotorTorque(60.0f), 0.0f);
}

TEST_F(RevoluteWheel, PositionPassTurnsAtMostEightDegrees)
{
    peRevoluteJointDef jd;
    jd.enableLimit = true;
    jd.lowerAngle = 1.0f;
    jd.upperAngle = 1.0f;
    peRevoluteJoint* joint = Pin(jd);
    StepWorld(&world, 1); // gives both bodies their island indices

    HandSolver solver({ground, wheel});
    float32 before = solver.positions[1].a;
    peSolverData data = solver.Data(false);
    joint->InitVelocityConstraints(data);
    EXPECT_FALSE(joint->SolvePositionConstraints(data));

    EXPECT_NEAR(solver.positions[1].a - before, pe_angularCorrectionLimit, 1e-6f);
}

TEST(RevoluteJoint, HangingOneKilogramBodyReportsItsWeight)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* ground = AddBareBody(&world, peVec2(0.0f, 0.0f));
    peBody* body = AddBox(&world, peVec2(0.0f, -1.0f), 0.5f, 0.5f); // 1 m² at 1 kg/m²
    ASSERT_FLOAT_EQ(body->GetMass(), 1.0f);
    peRevoluteJointDef jd;
    jd.Initialize(ground, body, peVec2(0.0f, 0.0f));
    auto* joint = static_cast<peRevoluteJoint*>(world.CreateJoint(&jd));

    StepWorld(&world, 120);

    peVec2 force = joint->GetReactionForce(60.0f);
    EXPECT_NEAR(force.x, 0.0f, 1e-3f);
    EXPECT_NEAR(force.y, 10.0f, 1e-3f) << "the pin should carry the body's weight";
}

TEST(RevoluteJoint, FixedRotationAgainstStaticIgnoresLimitAndMotor)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* ground = AddBareBody(&world, peVec2(0.0f, 0.0f));
    peBody* body = AddBox(&world, peVec2(1.0f, 0.0f), 0.5f, 0.5f);
    body->SetFixedRotation(true);
    peRevoluteJointDef jd;
    jd.Initialize(ground, body, peVec2(0.0f, 0.0f));
    jd.enableLimit = true;
    jd.lowerAngle = 0.5f;
    jd.upperAngle = 1.0f;
    jd.enableMotor = true;
    jd.motorSpeed = 4.0f;
    jd.maxMotorTorque = 100.0f;
    auto* joint = static_cast<peRevoluteJoint*>(world.CreateJoint(&jd));

    StepWorld(&world, 60);

    EXPECT_EQ(joint->GetLimitState(), peLimitMode::inactive);
    EXPECT_EQ(joint->GetMotorTorque(60.0f), 0.0f);
    EXPECT_EQ(body->GetAngle(), 0.0f);
    EXPECT_TRUE(IsFinite(body->GetPosition()));
    EXPECT_LE(peDistanceBetween(joint->GetAnchorA(), joint->GetAnchorB()), pe_linearTolerance);
}

TEST(RevoluteLimit, KeepsItsImpulseOnlyWhileStayingAtTheSameLimit)
{
    struct Case
    {
        const char* name;
        float32 moveTo; // joint angle to put the bar at before the next initialisation
        bool kept;
    };
    for (Case c : {Case{"stays at the lower limit", -0.5f, true},
                   Case{"jumps to the upper limit", 0.6f, false}})
    {
        // A bar pinned at its left end, resting on its lower limit under gravity.
        peWorld world(peVec2(0.0f, -10.0f));
        peBody* ground = AddBareBody(&world, peVec2(0.0f, 0.0f));
        peBody* bar = AddBox(&world, peVec2(1.0f, 0.0f), 1.0f, 0.1f);
        peRevoluteJointDef jd;
        jd.Initialize(ground, bar, peVec2(0.0f, 0.0f));
        jd.enableLimit = true;
        jd.lowerAngle = -0.5f;
        jd.upperAngle = 0.5f;
        auto* joint = static_cast<peRevoluteJoint*>(world.CreateJoint(&jd));
        StepWorld(&world, 120);
        ASSERT_EQ(joint->GetLimitState(), peLimitMode::atLower) << c.name;
        float32 torque = joint->GetReactionTorque(60.0f);
        ASSERT_GT(torque, 1.0f) << c.name << ": the limit should hold the bar up";

        peVec2 end(cosf(c.moveTo), sinf(c.moveTo));
        bar->SetTransform(end, c.moveTo);
        HandSolver solver({ground, bar});
        joint->InitVelocityConstraints(solver.Data(true));

        EXPECT_EQ(joint->GetReactionTorque(60.0f), c.kept ? torque : 0.0f) << c.name;
    }
}
