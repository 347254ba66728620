// The distance joint: a rigid rod holds its length, a spring rings at its frequency,
// and coincident anchors do nothing.

#include "tests/dynamics/joints/peJointTestWorld.h"

#include "engine/dynamics/joints/peDistanceJoint.h"

using namespace peJointTest;

namespace
{

// Upward zero crossings of a sampled signal, interpolated between steps (seconds).
template <typename Sample> std::vector<float32> Crossings(int32 steps, Sample sample, peWorld* w)
{
    std::vector<float32> times;
    // The reading before the first step only seeds the comparison, so a signal that starts at or
    // above zero must dip below it before it can count.
    float32 previous = sample();
    for (int32 i = 1; i <= steps; ++i)
    {
        StepWorld(w, 1);
        float32 value = sample();
        // The strict test on one side and the loose one on the other count a sample of exactly
        // zero once: it ends one crossing and cannot start the next.
        if (previous < 0.0f && value >= 0.0f)
        {
            // previous belongs to step i - 1 and value to step i. With previous -0.02 and value
            // 0.06 the zero lies a quarter of the way, so i = 10 gives 9.25 steps. The divisor is
            // positive because previous < 0 <= value.
            times.push_back((i - 1 + -previous / (value - previous)) * timeStep);
        }
        previous = value;
    }
    return times;
}

} // namespace

TEST_F(JointWorld, RigidDistanceJointHoldsItsLengthWhileSwinging)
{
    peBody* ball = AddBall(&world, peVec2(3.0f, 0.0f), 0.25f, 1.0f);
    peDistanceJointDef jd;
    jd.Initialize(ground, ball, peVec2(0.0f, 0.0f), ball->GetPosition());
    auto* joint = Create<peDistanceJoint>(jd);

    float32 worst = 0.0f;
    for (int32 i = 0; i < 600; ++i)
    {
        Step();
        float32 length = peDistanceBetween(joint->GetAnchorA(), joint->GetAnchorB());
        // Keeps the worst error of all steps, stretched or compressed, so a rod that gives way
        // briefly and recovers still fails.
        worst = peMax(worst, peAbs(length - 3.0f));
    }
    EXPECT_LE(worst, pe_linearTolerance);
}

TEST(DistanceJoint, SoftJointRingsNearItsFrequency)
{
    for (float32 hz : {0.5f, 1.0f, 2.0f})
    {
        peWorld world(peVec2(0.0f, 0.0f));
        peBody* ground = AddBareBody(&world, peVec2(0.0f, 0.0f));
        peBody* ball = AddBall(&world, peVec2(1.5f, 0.0f), 0.1f, 1.0f);
        peDistanceJointDef jd;
        jd.Initialize(ground, ball, peVec2(0.0f, 0.0f), ball->GetPosition());
        // Assigned after Initialize, which takes the length from the anchors. The spring therefore
        // starts 0.5 m too long and has something to ring about.
        jd.length = 1.0f;
        jd.frequencyHz = hz;
        jd.dampingRatio = 0.0f;
        world.CreateJoint(&jd);

        // The signal starts at -0.5 and rises through zero only when the ball moves inward past
        // the rest length, which happens once per period.
        std::vector<float32> times = Crossings(
            600, [ball] { return 1.0f - ball->GetPosition().x; }, &world);
        // Stops the test here, because the period below needs a first and a last crossing and
        // divides by their count less one.
        ASSERT_GE(times.size(), 2u) << hz << " Hz";
        // Averages over every whole period: crossings at 0.5, 2.5, 4.5, 6.5 and 8.5 s give 8 / 4 =
        // 2 s, the period of 0.5 Hz.
        float32 period = (times.back() - times.front()) / (times.size() - 1);
        EXPECT_NEAR(period, 1.0f / hz, 0.05f / hz) << hz << " Hz";
    }
}

TEST(DistanceJoint, CriticallyDampedSpringSettlesAtItsLength)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBody* ground = AddBareBody(&world, peVec2(0.0f, 0.0f));
    peBody* ball = AddBall(&world, peVec2(2.0f, 0.0f), 0.1f, 1.0f);
    peDistanceJointDef jd;
    jd.Initialize(ground, ball, peVec2(0.0f, 0.0f), ball->GetPosition());
    jd.length = 1.0f;
    jd.frequencyHz = 2.0f;
    jd.dampingRatio = 1.0f;
    world.CreateJoint(&jd);

    // Three seconds are plenty: at 2 Hz the critically damped error decays with a rate of about
    // 12.6 per second.
    StepWorld(&world, 180);

    EXPECT_NEAR(ball->GetPosition().x, 1.0f, 1e-3f);
    EXPECT_NEAR(ball->GetLinearVelocity().x, 0.0f, 1e-3f);
}

TEST(DistanceJoint, CoincidentAnchorsApplyNothing)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBody* a = AddBall(&world, peVec2(0.0f, 0.0f), 0.1f, 1.0f);
    peBody* b = AddBall(&world, peVec2(0.0f, 0.0f), 0.1f, 1.0f);
    b->SetLinearVelocity(peVec2(0.0f, 0.0f));
    peDistanceJointDef jd;
    jd.Initialize(a, b, peVec2(0.0f, 0.0f), peVec2(0.0f, 0.0f));
    // Asks for a separation of 1 m while the anchors coincide, so the length error is large but
    // has no direction.
    jd.length = 1.0f;
    peJoint* joint = world.CreateJoint(&jd);
    a->SetLinearVelocity(peVec2(0.0f, 0.0f));

    StepWorld(&world, 10);

    EXPECT_EQ(joint->GetReactionForce(60.0f), peVec2(0.0f, 0.0f));
    EXPECT_EQ(a->GetPosition(), peVec2(0.0f, 0.0f)) << "no direction, so nothing to push along";
}

TEST(DistanceJoint, RigidPositionPassCorrectsAtMostItsLimitAndSoftNone)
{
    struct Case
    {
        float32 hz;
        float32 moved;
        bool done;
    };
    // A frequency of zero selects the rigid joint, whose remaining error of well over the limit
    // needs further passes. The spring acts through velocities alone, so its position pass moves
    // nothing and reports itself done.
    for (Case c : {Case{0.0f, pe_linearCorrectionLimit, false}, Case{3.0f, 0.0f, true}})
    {
        peWorld world(peVec2(0.0f, 0.0f));
        peBody* ground = AddBareBody(&world, peVec2(0.0f, 0.0f));
        peBody* ball = AddBall(&world, peVec2(2.0f, 0.0f), 0.1f, 1.0f);
        peDistanceJointDef jd;
        jd.Initialize(ground, ball, peVec2(0.0f, 0.0f), ball->GetPosition());
        jd.length = 1.0f;
        jd.frequencyHz = c.hz;
        peJoint* joint = world.CreateJoint(&jd);
        StepWorld(&world, 1);

        HandSolver solver({ground, ball});
        peSolverData data = solver.Data(false);
        joint->InitVelocityConstraints(data);
        // Read after initialisation, so the difference below comes from the single position pass.
        // Slot 1 is the ball, second in the solver's body list.
        float32 before = solver.positions[1].c.x;
        EXPECT_EQ(joint->SolvePositionConstraints(data), c.done) << c.hz << " Hz";
        EXPECT_NEAR(before - solver.positions[1].c.x, c.moved, 1e-5f) << c.hz << " Hz";
    }
}
