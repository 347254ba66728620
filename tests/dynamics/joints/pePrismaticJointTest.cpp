// The prismatic joint: body B slides on body A's axis without turning, within its
// limits, driven by a force-limited motor.

#include "tests/dynamics/joints/peJointTestWorld.h"

#include "engine/dynamics/joints/pePrismaticJoint.h"

using namespace peJointTest;

namespace
{

// A 1 kg box on a slider from the ground's origin.
class PrismaticSlider : public JointWorld
{
protected:
    // The definition is taken by value, so a caller sets limits and motor first and Initialize
    // then fills in the bodies, anchor and axis. Anchoring at the box's own centre makes the
    // translation zero at the start.
    pePrismaticJoint* Slide(pePrismaticJointDef jd, const peVec2& axis,
                            const peVec2& position = peVec2(0.0f, 0.0f))
    {
        box = AddBox(&world, position, 0.5f, 0.5f);
        jd.Initialize(ground, box, position, axis);
        return Create<pePrismaticJoint>(jd);
    }

    // Distance of anchor B from the line through anchor A along the joint's axis.
    static float32 OffAxis(const pePrismaticJoint* joint)
    {
        // The axis is turned with body A into world space. For a unit axis the cross product is
        // the perpendicular distance: axis (1, 0) and offset (3, 0.02) give 0.02, however far B
        // has slid.
        peVec2 axis = joint->GetBodyA()->GetWorldVector(joint->GetLocalAxisA());
        return peAbs(peCross(axis, joint->GetAnchorB() - joint->GetAnchorA()));
    }

    peBody* box = nullptr;
};

} // namespace

// The body starts with a spin and a velocity the joint must not allow, and the anchor lies off its
// centre, so linear and angular errors feed each other. The axes include slanted ones, a reversed
// one and lengths other than 1.
TEST_F(PrismaticSlider, MotionStaysOnTheAxisWithoutTurning)
{
    for (peVec2 axis :
         {peVec2(1.0f, 0.0f), peVec2(1.0f, 1.0f), peVec2(0.0f, 3.0f), peVec2(-2.0f, 1.0f)})
    {
        // Each case builds its own world, so no body or stored impulse carries over from the one
        // before.
        peWorld local(peVec2(0.0f, -10.0f));
        peBody* base = AddBareBody(&local, peVec2(0.0f, 0.0f));
        peBody* body = AddBox(&local, peVec2(0.0f, 0.0f), 0.5f, 0.5f);
        body->SetAngularVelocity(3.0f);
        body->SetLinearVelocity(peVec2(2.0f, 5.0f));
        pePrismaticJointDef jd;
        jd.Initialize(base, body, peVec2(0.3f, 0.2f), axis);
        auto* joint = static_cast<pePrismaticJoint*>(local.CreateJoint(&jd));

        float32 worstOffset = 0.0f, worstAngle = 0.0f;
        for (int32 i = 0; i < 300; ++i)
        {
            StepWorld(&local, 1);
            worstOffset = peMax(worstOffset, OffAxis(joint));
            worstAngle = peMax(worstAngle, peAbs(body->GetAngle()));
        }
        EXPECT_LE(worstOffset, pe_linearTolerance) << "axis " << axis.x << ", " << axis.y;
        EXPECT_LE(worstAngle, pe_angularTolerance) << "axis " << axis.x << ", " << axis.y;
    }
}

// The slider is vertical and starts at translation 0, between the limits. Without the motor the
// box falls to -1; with it, 100 N against a weight of 10 N drives it up to 0.5.
TEST_F(PrismaticSlider, LimitsHoldAgainstGravityAndMotor)
{
    struct Case
    {
        const char* name;
        bool motor;
        float32 rest;
    };
    for (Case c : {Case{"gravity to the lower limit", false, -1.0f},
                   Case{"motor to the upper limit", true, 0.5f}})
    {
        peWorld local(peVec2(0.0f, -10.0f));
        peBody* base = AddBareBody(&local, peVec2(0.0f, 0.0f));
        peBody* body = AddBox(&local, peVec2(0.0f, 0.0f), 0.5f, 0.5f);
        pePrismaticJointDef jd;
        jd.Initialize(base, body, peVec2(0.0f, 0.0f), peVec2(0.0f, 1.0f));
        jd.enableLimit = true;
        jd.lowerTranslation = -1.0f;
        jd.upperTranslation = 0.5f;
        jd.enableMotor = c.motor;
        jd.motorSpeed = 5.0f;
        jd.maxMotorForce = 100.0f;
        auto* joint = static_cast<pePrismaticJoint*>(local.CreateJoint(&jd));

        float32 worst = 0.0f;
        for (int32 i = 0; i < 240; ++i)
        {
            StepWorld(&local, 1);
            float32 t = joint->GetJointTranslation();
            // Both terms are negative between the limits, so only an overshoot raises worst: t =
            // 0.503 gives 0.003, and t = 0 leaves it at zero.
            worst = peMax(worst, peMax(-1.0f - t, t - 0.5f));
        }
        EXPECT_LE(worst, pe_linearTolerance) << c.name << ": passed the limit";
        EXPECT_NEAR(joint->GetJointTranslation(), c.rest, pe_linearTolerance) << c.name;
    }
}

TEST_F(PrismaticSlider, BodyHeldAtALimitStandsStillAndTheJointCarriesItsWeight)
{
    // The position pass would hide a limit the velocity pass lets through; a body
    // held at the limit must not be moving there, and the joint must carry it.
    struct Case
    {
        const char* name;
        bool motor; // pushing up at 100 N, against the upper limit
        float32 limit;
    };
    for (Case c : {Case{"resting on the lower limit", false, -1.0f},
                   Case{"pushed by the motor onto the upper limit", true, 0.5f}})
    {
        peWorld local(peVec2(0.0f, -10.0f));
        peBody* base = AddBareBody(&local, peVec2(0.0f, 0.0f));
        peBody* body = AddBox(&local, peVec2(0.0f, 0.0f), 0.5f, 0.5f);
        pePrismaticJointDef jd;
        jd.Initialize(base, body, peVec2(0.0f, 0.0f), peVec2(0.0f, 1.0f));
        jd.enableLimit = true;
        jd.lowerTranslation = -1.0f;
        jd.upperTranslation = 0.5f;
        jd.enableMotor = c.motor;
        jd.motorSpeed = 5.0f;
        jd.maxMotorForce = 100.0f;
        auto* joint = static_cast<pePrismaticJoint*>(local.CreateJoint(&jd));

        // Two seconds are enough for the box to reach its limit and settle, so what follows reads
        // a resting state and not the impact.
        StepWorld(&local, 120);

        ASSERT_NEAR(joint->GetJointTranslation(), c.limit, pe_linearTolerance) << c.name;
        EXPECT_NEAR(joint->GetJointSpeed(), 0.0f, 1e-3f) << c.name << ": moving at the limit";
        // Motor and limit together hold the 1 kg box up: 10 N.
        EXPECT_NEAR(joint->GetReactionForce(60.0f).y, 10.0f, 1e-2f) << c.name;
        // At the upper limit the motor still pushes with its full 100 N, so the limit must push
        // down with 90 N for the sum of 10 N checked above. At the lower limit the motor is off
        // and the limit carries all 10 N.
        EXPECT_NEAR(joint->GetMotorForce(60.0f), c.motor ? 100.0f : 0.0f, 1e-2f) << c.name;
    }
}

// At 1 N the 1 kg box gains 1 m/s each second, so the motor is at its force limit throughout the
// first loop and the speed there depends on the force alone.
TEST_F(PrismaticSlider, MotorReachesItsSpeedWithinItsForce)
{
    world.SetGravity(peVec2(0.0f, 0.0f));
    pePrismaticJointDef jd;
    jd.enableMotor = true;
    jd.motorSpeed = 2.0f;
    jd.maxMotorForce = 1.0f;
    pePrismaticJoint* joint = Slide(jd, peVec2(1.0f, 0.0f));

    float32 worst = 0.0f;
    for (int32 i = 0; i < 30; ++i)
    {
        Step();
        worst = peMax(worst, peAbs(joint->GetMotorForce(60.0f)));
    }
    // 1 N on 1 kg for half a second.
    EXPECT_NEAR(joint->GetJointSpeed(), 0.5f, 1e-3f);

    // Reaching 2 m/s takes two seconds, or 120 steps. With the 30 already done this makes 180,
    // which leaves a second in which the motor must hold its speed and not run past it.
    Step(150);
    EXPECT_LE(worst, 1.0f * (1.0f + 1e-5f)) << "the motor exceeded its force";
    EXPECT_NEAR(joint->GetJointSpeed(), 2.0f, 1e-3f);
}

// The cases start on the limit, below it and beyond it, so the lock has to hold, pull and push.
// The gap of 0.005 in the second case still counts as equal, and the slider is then held at the
// lower value.
TEST_F(PrismaticSlider, EqualLimitsHoldTheSliderAtTheLimitAndStopTheMotor)
{
    struct Case
    {
        const char* name;
        float32 start, lower, upper;
    };
    for (Case c : {Case{"resting on equal limits", 1.0f, 1.0f, 1.0f},
                   Case{"pulled onto nearly equal limits", 0.0f, 0.3f, 0.305f},
                   Case{"pushed back onto equal limits", 2.0f, 1.5f, 1.5f}})
    {
        peWorld local(peVec2(0.0f, -10.0f));
        peBody* base = AddBareBody(&local, peVec2(0.0f, 0.0f));
        peBody* body = AddBox(&local, peVec2(c.start, 0.0f), 0.5f, 0.5f);
        pePrismaticJointDef jd;
        // The fields are set directly because Initialize would put both anchors at one point and
        // make every start a translation of zero. Here the anchors stay at the body origins, so
        // start is the translation.
        jd.bodyA = base;
        jd.bodyB = body;
        jd.localAxisA.Set(1.0f, 0.0f);
        jd.enableLimit = true;
        jd.lowerTranslation = c.lower;
        jd.upperTranslation = c.upper;
        jd.enableMotor = true;
        // A motor left running would drag the slider towards negative x with up to 1000 N, which
        // the speed and force checks below would show.
        jd.motorSpeed = -4.0f;
        jd.maxMotorForce = 1000.0f;
        auto* joint = static_cast<pePrismaticJoint*>(local.CreateJoint(&jd));

        StepWorld(&local, 120);

        EXPECT_EQ(joint->GetLimitState(), peLimitMode::equal) << c.name;
        EXPECT_NEAR(joint->GetJointTranslation(), c.lower, pe_linearTolerance)
            << c.name << ": a locked slider is held at its limit";
        EXPECT_NEAR(joint->GetJointSpeed(), 0.0f, 1e-3f) << c.name;
        EXPECT_EQ(joint->GetMotorForce(60.0f), 0.0f) << c.name << ": the motor should be off";
    }
}

// The axis is vertical, so once the limit is off nothing in the joint can carry weight. An impulse
// kept from the resting steps would show as an upward force in the first step after the release.
TEST_F(PrismaticSlider, DisablingTheLimitReleasesTheBodyAtTheNextStep)
{
    pePrismaticJointDef jd;
    jd.enableLimit = true;
    jd.lowerTranslation = -0.5f;
    jd.upperTranslation = 0.5f;
    pePrismaticJoint* joint = Slide(jd, peVec2(0.0f, 1.0f));
    Step(120);
    ASSERT_NEAR(joint->GetReactionForce(60.0f).y, 10.0f, 1e-2f) << "resting on the lower limit";

    joint->EnableLimit(false);
    Step();

    EXPECT_NEAR(joint->GetReactionForce(60.0f).y, 0.0f, 1e-4f);
    EXPECT_LT(joint->GetJointSpeed(), 0.0f) << "the box should fall once released";
}

TEST_F(PrismaticSlider, LimitCorrectionIsCappedPerPositionPass)
{
    // The box starts a whole metre below the lower limit.
    box = AddBox(&world, peVec2(-1.0f, 0.0f), 0.5f, 0.5f);
    pePrismaticJointDef jd;
    jd.bodyA = ground;
    jd.bodyB = box;
    jd.enableLimit = true;
    jd.lowerTranslation = 0.0f;
    jd.upperTranslation = 1.0f;
    auto* joint = Create<pePrismaticJoint>(jd);
    ASSERT_FLOAT_EQ(joint->GetJointTranslation(), -1.0f);
    // The step prepares both bodies for the solver calls by hand. It must leave the box further
    // below the limit than one correction can mend, or the cap would not be reached.
    Step(1);

    HandSolver solver({ground, box});
    // The data points into the solver's own arrays, so solver must outlive it, and the corrected
    // position is read back from solver.positions and not from the body.
    peSolverData data = solver.Data(false);
    joint->InitVelocityConstraints(data);
    float32 before = solver.positions[1].c.x;
    // False means that an error remains after this pass. The ground is static, so the box takes
    // the whole correction and its shift along x equals the cap.
    EXPECT_FALSE(joint->SolvePositionConstraints(data));
    EXPECT_NEAR(solver.positions[1].c.x - before, pe_linearCorrectionLimit, 1e-5f);
}

// An axis of no usable length has no direction to normalise, and two bodies with fixed rotation
// give the angular constraint no inverse inertia to divide by. Either could turn into NaN and
// spread to the positions.
TEST(PrismaticJoint, DegenerateAxesAndRotationsStayFinite)
{
    struct Case
    {
        const char* name;
        peVec2 axis;
        bool fixedRotation;
    };
    for (Case c : {Case{"zero axis", peVec2(0.0f, 0.0f), false},
                   Case{"tiny axis", peVec2(1e-8f, 0.0f), false},
                   Case{"both bodies with fixed rotation", peVec2(1.0f, 0.0f), true}})
    {
        peWorld world(peVec2(0.0f, -10.0f));
        peBody* a = AddBox(&world, peVec2(0.0f, 0.0f), 0.5f, 0.5f);
        peBody* b = AddBox(&world, peVec2(1.0f, 0.0f), 0.5f, 0.5f);
        a->SetFixedRotation(c.fixedRotation);
        b->SetFixedRotation(c.fixedRotation);
        if (!c.fixedRotation)
        {
            b->SetAngularVelocity(1.0f);
        }
        b->SetLinearVelocity(peVec2(0.0f, 2.0f)); // across the axis
        pePrismaticJointDef jd;
        jd.Initialize(a, b, peVec2(0.5f, 0.0f), c.axis);
        jd.enableLimit = true;
        jd.lowerTranslation = -0.2f;
        jd.upperTranslation = 0.2f;
        auto* joint = static_cast<pePrismaticJoint*>(world.CreateJoint(&jd));

        StepWorld(&world, 60);

        EXPECT_TRUE(IsFinite(a->GetPosition()) && IsFinite(b->GetPosition())) << c.name;
        EXPECT_TRUE(IsFinite(joint->GetReactionForce(60.0f))) << c.name;
        EXPECT_TRUE(peIsValid(joint->GetReactionTorque(60.0f))) << c.name;
        // Both bodies are free to fall and turn together, so only the difference of their angles
        // is constrained.
        EXPECT_NEAR(b->GetAngle() - a->GetAngle(), 0.0f, pe_angularTolerance)
            << c.name << ": the slider should still hold the angle";
        // Only the case with axis (1, 0) passes this test: the tiny axis has a squared length of
        // about 1e-16. The other two define no line that B could leave.
        if (c.axis.LengthSquared() > 1e-6f)
        {
            // With fixed rotation the axis stays along world x, so the y component alone is the
            // distance from it.
            peVec2 d = joint->GetAnchorB() - joint->GetAnchorA();
            EXPECT_NEAR(d.y, 0.0f, pe_linearTolerance) << c.name << ": B left the axis";
        }
    }
}
