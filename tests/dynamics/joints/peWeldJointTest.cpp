// The weld joint: a rigid weld holds position and angle under load; a soft weld's
// angle rings at its frequency while the anchors stay together.

#include "tests/dynamics/joints/peJointTestWorld.h"

#include "engine/dynamics/joints/peWeldJoint.h"

using namespace peJointTest;

TEST_F(JointWorld, RigidWeldHoldsACantileverInPlace)
{
    // A 4 m beam welded to the ground at one end, under gravity.
    peBody* beam = AddBox(&world, peVec2(2.0f, 0.0f), 2.0f, 0.125f);
    peWeldJointDef jd;
    // The beam's centre is at x = 2 and its half-width is 2, so its left end lies at 2 - 2 = 0,
    // which is the weld point.
    jd.Initialize(ground, beam, peVec2(0.0f, 0.0f));
    auto* joint = Create<peWeldJoint>(jd);

    float32 worstGap = 0.0f, worstAngle = 0.0f;
    for (int32 i = 0; i < 300; ++i)
    {
        Step();
        worstGap = peMax(worstGap, peDistanceBetween(joint->GetAnchorA(), joint->GetAnchorB()));
        worstAngle = peMax(worstAngle, peAbs(beam->GetAngle()));
    }
    EXPECT_LE(worstGap, pe_linearTolerance);
    EXPECT_LE(worstAngle, pe_angularTolerance);
    // The weld carries the beam's weight and the torque of its overhang.
    float32 weight = 10.0f * beam->GetMass();
    EXPECT_NEAR(joint->GetReactionForce(60.0f).y, weight, 1e-2f * weight);
    // The weight acts at the beam's centre, 2 m from the weld, so the torque is 2 × weight. The
    // tolerance of 0.02 × weight is 1% of that.
    EXPECT_NEAR(joint->GetReactionTorque(60.0f), 2.0f * weight, 2e-2f * weight);
}

TEST(WeldJoint, SoftWeldRingsNearItsFrequency)
{
    // The 600 steps last 10 s, which gives about 5, 10 and 20 cycles at these frequencies, enough
    // to average the period even for the slowest.
    for (float32 hz : {0.5f, 1.0f, 2.0f})
    {
        peWorld world(peVec2(0.0f, 0.0f));
        peBody* ground = AddBareBody(&world, peVec2(0.0f, 0.0f));
        peBody* disc = AddBall(&world, peVec2(0.0f, 0.0f), 0.5f, 1.0f);
        peWeldJointDef jd;
        jd.Initialize(ground, disc, peVec2(0.0f, 0.0f));
        jd.frequencyHz = hz;
        jd.dampingRatio = 0.0f;
        auto* joint = static_cast<peWeldJoint*>(world.CreateJoint(&jd));
        // The weld is at the disc's centre and there is no gravity, so a pure spin excites the
        // angular spring and puts no load on the anchors.
        disc->SetAngularVelocity(1.0f);

        std::vector<float32> times;
        float32 previous = disc->GetAngle();
        float32 worstGap = 0.0f;
        for (int32 i = 1; i <= 600; ++i)
        {
            StepWorld(&world, 1);
            float32 angle = disc->GetAngle();
            // Only upward crossings count, which gives one per cycle. The start at angle zero is
            // not counted, because previous is not negative there.
            if (previous < 0.0f && angle >= 0.0f)
            {
                // Interpolates between step i - 1 and step i. With i = 61, previous = -0.01 and
                // angle = 0.03 the crossing is at 60 + 0.01 / 0.04 = 60.25 steps. The condition
                // above keeps the divisor positive.
                times.push_back((i - 1 + -previous / (angle - previous)) * timeStep);
            }
            previous = angle;
            worstGap = peMax(worstGap, peDistanceBetween(joint->GetAnchorA(), joint->GetAnchorB()));
        }
        // The period divides by the number of crossings less one, so fewer than two must end the
        // test here.
        ASSERT_GE(times.size(), 2u) << hz << " Hz";
        float32 period = (times.back() - times.front()) / (times.size() - 1);
        EXPECT_NEAR(period, 1.0f / hz, 0.05f / hz) << hz << " Hz";
        EXPECT_LE(worstGap, pe_linearTolerance) << hz << " Hz: only the angle is soft";
    }
}

TEST(WeldJoint, SoftWeldBetweenNonRotatingBodiesLeavesTheAngleFree)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* a = AddBox(&world, peVec2(0.0f, 0.0f), 0.5f, 0.5f);
    peBody* b = AddBox(&world, peVec2(1.0f, 0.0f), 0.5f, 0.5f);
    // Neither body can turn, so both inverse inertias are zero and the angular spring has nothing
    // to act on. Dividing by their sum would give infinities, which the finite check below would
    // catch.
    a->SetFixedRotation(true);
    b->SetFixedRotation(true);
    peWeldJointDef jd;
    jd.Initialize(a, b, peVec2(0.5f, 0.0f));
    jd.frequencyHz = 2.0f;
    jd.dampingRatio = 0.5f;
    auto* joint = static_cast<peWeldJoint*>(world.CreateJoint(&jd));

    StepWorld(&world, 60);

    EXPECT_EQ(joint->GetReactionTorque(60.0f), 0.0f) << "the angular row has no mass";
    EXPECT_TRUE(IsFinite(a->GetPosition()) && IsFinite(b->GetPosition()));
    // The bodies fall together under gravity, and the point part of the weld must still hold when
    // the angular part does nothing.
    EXPECT_LE(peDistanceBetween(joint->GetAnchorA(), joint->GetAnchorB()), pe_linearTolerance);
}
