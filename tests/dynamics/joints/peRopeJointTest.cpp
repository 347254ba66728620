// The rope joint: slack lets the body move freely, taut holds the maximum length, and
// the rope only ever pulls.

#include "tests/dynamics/joints/peJointTestWorld.h"

#include "engine/dynamics/joints/peRopeJoint.h"

using namespace peJointTest;

namespace
{

// A ball on a rope from the ground's origin.
class RopeWorld : public JointWorld
{
protected:
    // Both local anchors are zero, so the rope runs from the ground's origin to the ball's centre.
    // The new ball is kept in the fixture, so a test must call this before it touches ball.
    peRopeJoint* Tie(const peVec2& position, float32 maxLength)
    {
        ball = AddBall(&world, position, 0.1f, 1.0f);
        peRopeJointDef jd;
        jd.bodyA = ground;
        jd.bodyB = ball;
        jd.localAnchorA.SetZero();
        jd.localAnchorB.SetZero();
        jd.maxLength = maxLength;
        return Create<peRopeJoint>(jd);
    }

    peBody* ball = nullptr;
};

} // namespace

TEST_F(RopeWorld, SlackRopeLetsTheBodyFallFreely)
{
    peRopeJoint* joint = Tie(peVec2(0.0f, -1.0f), 3.0f);

    Step(18); // 0.3 s of free fall covers 0.45 m of the 2 m of slack

    // 18 steps of 1/60 s at 10 m/s² give 3 m/s downwards, so any pull from the slack rope would
    // show as a slower fall.
    EXPECT_NEAR(ball->GetLinearVelocity().y, -3.0f, 1e-4f);
    EXPECT_EQ(joint->GetReactionForce(60.0f), peVec2(0.0f, 0.0f));
    EXPECT_EQ(joint->GetLimitState(), peLimitMode::inactive);
}

TEST_F(RopeWorld, SlackRopeStopsTheBodyAtItsLength)
{
    peRopeJoint* joint = Tie(peVec2(0.0f, -1.0f), 3.0f);

    float32 worst = 0.0f;
    for (int32 i = 0; i < 120; ++i)
    {
        Step();
        // The peak over all steps is kept, because an overrun at the moment the rope goes taut
        // could be corrected again before the last step.
        worst = peMax(worst, peDistanceBetween(joint->GetAnchorA(), joint->GetAnchorB()));
    }
    EXPECT_LE(worst, 3.0f + pe_linearTolerance) << "the falling ball overran the rope";
}

TEST_F(RopeWorld, TautRopeHoldsItsLengthAndOnlyPulls)
{
    peRopeJoint* joint = Tie(peVec2(2.0f, 0.0f), 2.0f);
    // The velocity is at right angles to a rope that is already at full length, so the ball starts
    // by swinging instead of falling into the limit.
    ball->SetLinearVelocity(peVec2(0.0f, 4.0f));

    float32 worstLength = 0.0f, worstPush = 0.0f;
    int32 stretched = 0;
    for (int32 i = 0; i < 600; ++i)
    {
        Step();
        peVec2 u = joint->GetAnchorB() - joint->GetAnchorA();
        worstLength = peMax(worstLength, u.Length());
        u.Normalize();
        // u points from the ground to the ball, so a positive dot product would be a push
        // outwards. The maximum starts at zero and a pull never raises it.
        worstPush = peMax(worstPush, peDot(joint->GetReactionForce(60.0f), u));
        stretched += joint->GetLimitState() == peLimitMode::atUpper ? 1 : 0;
    }
    EXPECT_LE(worstLength, 2.0f + pe_linearTolerance);
    EXPECT_LE(worstPush, 0.0f) << "the rope pushed body B away";
    // Without this count, a rope that stayed slack for the whole run would pass the two checks
    // above.
    EXPECT_GT(stretched, 0) << "a swinging rope should read stretched at times";
}

TEST_F(RopeWorld, AnchorsOnTopOfEachOtherLeaveTheRopeIdle)
{
    world.SetGravity(peVec2(0.0f, 0.0f));
    // With both anchors at one point and a length of zero, there is no direction from A to B along
    // which the rope could pull.
    peRopeJoint* joint = Tie(peVec2(0.0f, 0.0f), 0.0f);
    ball->SetLinearVelocity(peVec2(0.001f, 0.0f));

    Step();

    EXPECT_EQ(joint->GetReactionForce(60.0f), peVec2(0.0f, 0.0f));
    EXPECT_EQ(ball->GetLinearVelocity(), peVec2(0.001f, 0.0f));
}
