// The pulley joint: rope A plus ratio times rope B stays as long as it started, and
// degenerate ropes pull nothing.

#include "tests/dynamics/joints/peJointTestWorld.h"

#include "engine/dynamics/joints/pePulleyJoint.h"

using namespace peJointTest;

// Body A has three times the mass of B. A rope force T on A acts as ratio times T on B, so A sinks
// while ratio times its mass exceeds B's: 3, 6 and 1.5 against 1 for the three ratios.
TEST_F(JointWorld, PulleyKeepsItsTotalRopeLength)
{
    for (float32 ratio : {1.0f, 2.0f, 0.5f})
    {
        peWorld local(peVec2(0.0f, -10.0f));
        peBody* a = AddBox(&local, peVec2(-3.0f, 0.0f), 0.5f, 0.5f, 3.0f);
        peBody* b = AddBox(&local, peVec2(3.0f, 0.0f), 0.5f, 0.5f, 1.0f);
        pePulleyJointDef jd;
        jd.Initialize(a, b, peVec2(-3.0f, 6.0f), peVec2(3.0f, 6.0f), peVec2(-3.0f, 0.5f),
                      peVec2(3.0f, 0.5f), ratio);
        auto* joint = static_cast<pePulleyJoint*>(local.CreateJoint(&jd));
        // The total is taken before the first step. Both ropes start 5.5 m long, which gives 11,
        // 16.5 and 8.25 m for the three ratios.
        const float32 total = joint->GetLengthA() + ratio * joint->GetLengthB();

        float32 worst = 0.0f;
        float32 startA = a->GetPosition().y;
        for (int32 i = 0; i < 60; ++i)
        {
            StepWorld(&local, 1);
            worst = peMax(worst, peAbs(joint->GetLengthA() + ratio * joint->GetLengthB() - total));
        }
        EXPECT_LE(worst, pe_linearTolerance) << "ratio " << ratio;
        EXPECT_LT(a->GetPosition().y, startA - 0.1f)
            << "ratio " << ratio << ": the heavier side should sink";
    }
}

TEST(PulleyJoint, RopeWithoutLengthPullsNothingOnItsSide)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* a = AddBall(&world, peVec2(0.0f, 5.0f), 0.1f, 1.0f);
    peBody* b = AddBall(&world, peVec2(3.0f, 0.0f), 0.1f, 1.0f);
    pePulleyJointDef jd;
    // Body A sits right on its ground anchor: rope A has no direction.
    jd.Initialize(a, b, peVec2(0.0f, 5.0f), peVec2(3.0f, 5.0f), a->GetPosition(), b->GetPosition(),
                  1.0f);
    world.CreateJoint(&jd);

    // A single step is all this can check: once A has fallen, rope A has a length and a direction
    // and may pull.
    StepWorld(&world, 1);

    EXPECT_FLOAT_EQ(a->GetLinearVelocity().y, -10.0f * timeStep) << "A should fall unpulled";
    // Rope B starts at its full length of 5 m, so it must cancel B's gravity even though rope A
    // contributes nothing.
    EXPECT_NEAR(b->GetLinearVelocity().y, 0.0f, 1e-3f) << "rope B still holds B";
}

// These definitions describe no sensible pulley, so the test asks only for finite results and not
// for a particular motion.
TEST(PulleyJoint, DegenerateDefinitionsStayFinite)
{
    struct Case
    {
        const char* name;
        float32 lengthA, lengthB, ratio;
        bool onAnchors;
    };
    for (Case c : {Case{"zero lengths", 0.0f, 0.0f, 1.0f, false},
                   Case{"ratio zero", 2.0f, 2.0f, 0.0f, false},
                   Case{"both bodies on their anchors", 0.0f, 0.0f, 1.0f, true},
                   Case{"negative ratio", 2.0f, 2.0f, -1.0f, false}})
    {
        peWorld world(peVec2(0.0f, -10.0f));
        peVec2 groundA(-2.0f, 4.0f), groundB(2.0f, 4.0f);
        // Off the anchors each ball hangs 2 m below its own, so the zero lengths contradict the
        // real ropes from the start. On the anchors both ropes lack a direction.
        peBody* a = AddBall(&world, c.onAnchors ? groundA : peVec2(-2.0f, 2.0f), 0.1f, 1.0f);
        peBody* b = AddBall(&world, c.onAnchors ? groundB : peVec2(2.0f, 2.0f), 0.1f, 1.0f);
        pePulleyJointDef jd;
        // Setting the fields by hand lets the lengths disagree with the positions, where
        // Initialize would measure them.
        jd.bodyA = a;
        jd.bodyB = b;
        jd.groundAnchorA = groundA;
        jd.groundAnchorB = groundB;
        jd.localAnchorA.SetZero();
        jd.localAnchorB.SetZero();
        jd.lengthA = c.lengthA;
        jd.lengthB = c.lengthB;
        jd.ratio = c.ratio;
        peJoint* joint = world.CreateJoint(&jd);

        StepWorld(&world, 120);

        EXPECT_TRUE(IsFinite(a->GetPosition()) && IsFinite(b->GetPosition())) << c.name;
        EXPECT_TRUE(IsFinite(joint->GetReactionForce(60.0f))) << c.name;
    }
}
