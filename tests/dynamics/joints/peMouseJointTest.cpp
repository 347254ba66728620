// The mouse joint: a dragged body reaches the target, the force stays under its
// maximum, and the spring settings do what they say.

#include "tests/dynamics/joints/peJointTestWorld.h"

#include "engine/dynamics/joints/peMouseJoint.h"

using namespace peJointTest;

namespace
{

// A 1 kg box grabbed at a corner in a world with gravity.
class MouseDrag : public JointWorld
{
protected:
    // The grab point starts on the target, 0.1 m inside the box's right and top edges, so a test
    // strains the joint only by moving the target afterwards. This also fills box, which is null
    // until then.
    peMouseJoint* Grab(float32 maxForce, float32 hz = 5.0f)
    {
        box = AddBox(&world, peVec2(0.0f, 0.0f), 0.5f, 0.5f);
        peMouseJointDef jd;
        jd.bodyA = ground;
        jd.bodyB = box;
        jd.target = peVec2(0.4f, 0.4f);
        jd.maxForce = maxForce;
        jd.frequencyHz = hz;
        return Create<peMouseJoint>(jd);
    }

    peBody* box = nullptr;
};

} // namespace

TEST_F(MouseDrag, DraggedBodyReachesTheTargetWithinTheForceLimit)
{
    const float32 maxForce = 200.0f;
    peMouseJoint* joint = Grab(maxForce);
    joint->SetTarget(peVec2(5.0f, 3.0f));

    float32 worst = 0.0f;
    for (int32 i = 0; i < 180; ++i)
    {
        Step();
        // The argument is the inverse step, which turns the impulse of the last step into a force.
        // Taking the largest value over all steps catches a short peak at the start of the drag,
        // when the target is furthest away.
        worst = peMax(worst, joint->GetReactionForce(60.0f).Length());
    }
    EXPECT_LE(worst, maxForce * (1.0f + 1e-5f)) << "the joint pulled harder than allowed";
    EXPECT_LT(peDistanceBetween(joint->GetAnchorB(), joint->GetTarget()), 0.05f)
        << "the grabbed point should hang at the target";
}

// With at most 5 N up against 10 N down, the 1 kg box must accelerate downwards at 5 m/s² or more,
// so after one second it is well below its start, whatever the direction of the pull.
TEST_F(MouseDrag, WeakJointCannotLiftTheBody)
{
    peMouseJoint* joint = Grab(5.0f); // half the box's weight
    joint->SetTarget(peVec2(0.4f, 10.0f));

    float32 worst = 0.0f;
    for (int32 i = 0; i < 60; ++i)
    {
        Step();
        worst = peMax(worst, joint->GetReactionForce(60.0f).Length());
    }
    EXPECT_LE(worst, 5.0f * (1.0f + 1e-5f));
    EXPECT_LT(box->GetPosition().y, 0.0f) << "5 N cannot hold up 10 N";
}

TEST_F(MouseDrag, ZeroFrequencyOnlyHoldsTheBodyStill)
{
    // Without gravity the joint is the only thing that could move the box, so a shift along x can
    // only come from a pull towards the target 5 m away.
    world.SetGravity(peVec2(0.0f, 0.0f));
    peMouseJoint* joint = Grab(1000.0f, 0.0f);
    joint->SetTarget(peVec2(5.0f, 0.0f));

    Step(60);

    EXPECT_NEAR(box->GetPosition().x, 0.0f, 1e-4f) << "without a spring there is no pull";
}

TEST_F(MouseDrag, EachSolvedStepDampsTheSpinByTwoPercent)
{
    world.SetGravity(peVec2(0.0f, 0.0f));
    // A maximum force of zero leaves the damping as the joint's only effect on the spin.
    peMouseJoint* joint = Grab(0.0f);
    box->SetAngularVelocity(1.0f);
    Step(1);
    float32 w = box->GetAngularVelocity();

    // The solver copies the velocities left by the step, so w is the spin before the second
    // damping: 1 becomes 0.98 in the step and 0.9604 in the call by hand. Index 1 is the box
    // because the arrays follow the order of this list.
    HandSolver solver({ground, box});
    joint->InitVelocityConstraints(solver.Data(false));

    EXPECT_FLOAT_EQ(solver.velocities[1].w, 0.98f * w);
    EXPECT_FLOAT_EQ(w, 0.98f) << "a joint of no force only damps";
}

TEST_F(MouseDrag, SetTargetWakesTheBody)
{
    peMouseJoint* joint = Grab(100.0f);
    box->SetAwake(false);

    joint->SetTarget(peVec2(1.0f, 1.0f));

    EXPECT_TRUE(box->IsAwake());
    EXPECT_EQ(joint->GetAnchorA(), peVec2(1.0f, 1.0f));
}

TEST(MouseJoint, BodyWithoutMassIsNotPulled)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBody* ground = AddBareBody(&world, peVec2(0.0f, 0.0f));
    peBody* platform = AddBareBody(&world, peVec2(0.0f, 0.0f), pe_kinematicBody);
    peMouseJointDef jd;
    jd.bodyA = ground;
    jd.bodyB = platform;
    jd.target = peVec2(1.0f, 0.0f);
    jd.maxForce = 100.0f;
    peJoint* joint = world.CreateJoint(&jd);
    static_cast<peMouseJoint*>(joint)->SetTarget(peVec2(3.0f, 0.0f));

    StepWorld(&world, 30);

    // The comparisons are exact because a body without mass should receive no impulse at all, not
    // merely a small one.
    EXPECT_EQ(platform->GetPosition(), peVec2(0.0f, 0.0f));
    EXPECT_EQ(joint->GetReactionForce(60.0f), peVec2(0.0f, 0.0f));
    EXPECT_EQ(joint->GetReactionTorque(60.0f), 0.0f);
}
