// The wheel joint: the wheel stays on its line, rides its spring at the set frequency
// and turns under a torque-limited motor.

#include "tests/dynamics/joints/peJointTestWorld.h"

#include "engine/dynamics/joints/peWheelJoint.h"

using namespace peJointTest;

namespace
{

// A wheel of radius 0.5 on a vertical suspension from the static ground, no gravity.
class WheelOnAxle : public ::testing::Test
{
protected:
    // The ground is made in the constructor's body because it needs the world to exist already.
    WheelOnAxle() : world(peVec2(0.0f, 0.0f)) { ground = AddBareBody(&world, peVec2(0.0f, 0.0f)); }

    // The definition is taken by value, so the caller's spring and motor settings are kept while
    // Initialize fills in the bodies, anchors and axis on this copy. The wheel's centre is the
    // anchor, so the joint starts at zero translation.
    peWheelJoint* Mount(peWheelJointDef jd, const peVec2& axis = peVec2(0.0f, 1.0f))
    {
        wheel = AddBall(&world, peVec2(0.0f, 0.0f), 0.5f, 1.0f);
        jd.Initialize(ground, wheel, peVec2(0.0f, 0.0f), axis);
        return static_cast<peWheelJoint*>(world.CreateJoint(&jd));
    }

    peWorld world;
    peBody* ground;
    peBody* wheel = nullptr;
};

} // namespace

TEST_F(WheelOnAxle, SpringOscillatesNearItsFrequencyForAnyAxisLength)
{
    struct Case
    {
        float32 hz;
        float32 axisLength;
    };
    // The last two cases repeat 1 Hz with axes of length 3 and 0.2. If the length leaked into the
    // translation or the spring, their periods would differ from the unit axis case.
    for (Case c :
         {Case{0.5f, 1.0f}, Case{1.0f, 1.0f}, Case{2.0f, 1.0f}, Case{1.0f, 3.0f}, Case{1.0f, 0.2f}})
    {
        float32 hz = c.hz;
        // Each case gets a world of its own, so no earlier body or joint can disturb it. The
        // fixture's own world is not used here.
        peWorld local(peVec2(0.0f, 0.0f));
        peBody* base = AddBareBody(&local, peVec2(0.0f, 0.0f));
        peBody* body = AddBall(&local, peVec2(0.0f, -0.5f), 0.5f, 1.0f);
        peWheelJointDef jd;
        jd.Initialize(base, body, peVec2(0.0f, 0.0f), peVec2(0.0f, c.axisLength));
        // Initialize has placed the anchor on the body at the origin, which would make the start
        // the rest position. Moving it to the body's centre makes the first translation -0.5 m, so
        // the spring starts loaded.
        jd.localAnchorB.SetZero(); // the rest position is the origin, half a metre up
        jd.frequencyHz = hz;
        jd.dampingRatio = 0.0f;
        auto* joint = static_cast<peWheelJoint*>(local.CreateJoint(&jd));

        std::vector<float32> crossings;
        float32 previous = joint->GetJointTranslation();
        for (int32 i = 1; i <= 600; ++i)
        {
            StepWorld(&local, 1);
            float32 t = joint->GetJointTranslation();
            if (previous < 0.0f && t >= 0.0f)
            {
                // The crossing falls between two steps, so its time is interpolated: from -0.02 to
                // 0.06 it lies a quarter of the way into the step. Rounding to whole steps would
                // blur the short periods.
                crossings.push_back((i - 1 + -previous / (t - previous)) * timeStep);
            }
            previous = t;
        }
        ASSERT_GE(crossings.size(), 2u) << hz << " Hz, axis " << c.axisLength;
        // Crossings bound the cycles, so 10 crossings span 9 periods.
        float32 period = (crossings.back() - crossings.front()) / (crossings.size() - 1);
        EXPECT_NEAR(period, 1.0f / hz, 0.05f / hz) << hz << " Hz, axis " << c.axisLength;
    }
}

TEST_F(WheelOnAxle, WheelStaysOnItsLineForALongAxis)
{
    // Gravity also has a sideways part, so it keeps loading the joint across the slanted axis as
    // well as along it.
    world.SetGravity(peVec2(3.0f, -10.0f));
    peWheelJointDef jd;
    peWheelJoint* joint = Mount(jd, peVec2(1.0f, 2.0f));
    // This velocity is not parallel to the axis (1, 2), so the joint has to remove the part across
    // the line from the first step.
    wheel->SetLinearVelocity(peVec2(4.0f, 1.0f));

    float32 worst = 0.0f;
    peVec2 axis = peVec2(1.0f, 2.0f);
    // The cross product with a unit axis is the distance from the line in metres. Left at length
    // √5, the axis would make every distance about 2.24 times too large.
    axis.Normalize();
    for (int32 i = 0; i < 300; ++i)
    {
        StepWorld(&world, 1);
        worst = peMax(worst, peAbs(peCross(axis, joint->GetAnchorB() - joint->GetAnchorA())));
    }
    EXPECT_LE(worst, pe_linearTolerance);
}

TEST_F(WheelOnAxle, WithoutSpringTheWheelSlidesFreelyAlongTheAxle)
{
    world.SetGravity(peVec2(0.0f, -10.0f));
    peWheelJointDef jd;
    // A frequency of zero turns the spring off, so the only thing left along the vertical axis is
    // gravity: 60 steps of 1/60 s at 10 m/s² give 10 m/s.
    jd.frequencyHz = 0.0f;
    peWheelJoint* joint = Mount(jd);

    StepWorld(&world, 60);

    EXPECT_NEAR(wheel->GetLinearVelocity().y, -10.0f, 1e-3f) << "should fall as if free";
    EXPECT_NEAR(joint->GetReactionForce(60.0f).Length(), 0.0f, 1e-4f);
}

TEST_F(WheelOnAxle, MotorReachesItsSpeedWithinItsTorque)
{
    peWheelJointDef jd;
    jd.enableMotor = true;
    jd.motorSpeed = -6.0f;
    jd.maxMotorTorque = 0.5f;
    peWheelJoint* joint = Mount(jd);

    float32 worst = 0.0f;
    for (int32 i = 0; i < 600; ++i)
    {
        StepWorld(&world, 1);
        // The torque is checked in every step, since the motor asks for the most while the wheel
        // is still far from its speed, not at the end.
        worst = peMax(worst, peAbs(joint->GetMotorTorque(60.0f)));
    }
    EXPECT_LE(worst, 0.5f * (1.0f + 1e-5f));
    EXPECT_NEAR(joint->GetJointSpeed(), -6.0f, 1e-3f);
    // The motor is the only part of this joint that resists turning, so both readings must be the
    // same number exactly.
    EXPECT_EQ(joint->GetReactionTorque(60.0f), joint->GetMotorTorque(60.0f));
}

TEST_F(WheelOnAxle, DisabledMotorLeavesTheSpinAlone)
{
    peWheelJointDef jd;
    // The speed and torque are set but enableMotor is left off, so the flag alone has to keep the
    // motor from acting.
    jd.motorSpeed = 10.0f;
    jd.maxMotorTorque = 100.0f;
    peWheelJoint* joint = Mount(jd);
    wheel->SetAngularVelocity(3.0f);

    StepWorld(&world, 60);

    EXPECT_FLOAT_EQ(joint->GetJointSpeed(), 3.0f);
    EXPECT_EQ(joint->GetMotorTorque(60.0f), 0.0f);
}

TEST_F(WheelOnAxle, TranslationIsInMetresWhateverTheAxisLength)
{
    for (float32 length : {1.0f, 2.0f, 0.5f})
    {
        peWorld local(peVec2(0.0f, 0.0f));
        peBody* base = AddBareBody(&local, peVec2(0.0f, 0.0f));
        peBody* body = AddBall(&local, peVec2(0.0f, 0.0f), 0.5f, 1.0f);
        peWheelJointDef jd;
        jd.Initialize(base, body, peVec2(0.0f, 0.0f), peVec2(0.0f, length));
        auto* joint = static_cast<peWheelJoint*>(local.CreateJoint(&jd));
        // The body is placed directly and the world is not stepped, so the spring cannot change
        // the value. An axis of length 2 used unscaled would read 0.5 here instead of 0.25.
        body->SetTransform(peVec2(0.0f, 0.25f), 0.0f);

        EXPECT_FLOAT_EQ(joint->GetJointTranslation(), 0.25f) << "axis length " << length;
        EXPECT_EQ(joint->GetLocalAxisA().y, length) << "the axis is reported as given";
    }
}

TEST(WheelJoint, ZeroAxisStaysFinite)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* ground = AddBareBody(&world, peVec2(0.0f, 0.0f));
    peBody* wheel = AddBall(&world, peVec2(0.0f, 0.0f), 0.5f, 1.0f);
    peWheelJointDef jd;
    // A zero axis has no direction and cannot be scaled to unit length. The test asks only for
    // finite results, not for any particular motion, and the motor is on so that its part is run
    // too.
    jd.Initialize(ground, wheel, peVec2(0.0f, 0.0f), peVec2(0.0f, 0.0f));
    jd.enableMotor = true;
    jd.maxMotorTorque = 1.0f;
    jd.motorSpeed = 1.0f;
    peJoint* joint = world.CreateJoint(&jd);

    StepWorld(&world, 60);

    EXPECT_TRUE(IsFinite(wheel->GetPosition()));
    EXPECT_TRUE(IsFinite(joint->GetReactionForce(60.0f)));
}
