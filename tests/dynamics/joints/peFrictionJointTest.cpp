// The friction joint: a sliding, spinning body on a top-down floor stops by the joint
// alone, decelerating no faster than its force and torque allow.

#include "tests/dynamics/joints/peJointTestWorld.h"

#include "engine/dynamics/joints/peFrictionJoint.h"

using namespace peJointTest;

namespace
{

// A 1 kg box on a top-down floor (no gravity), held back by a friction joint.
class TopDownFloor : public ::testing::Test
{
protected:
    TopDownFloor() : world(peVec2(0.0f, 0.0f)) { ground = AddBareBody(&world, peVec2(0.0f, 0.0f)); }

    // Creates the box as well as the joint, so a test must call it before using box, which is null
    // until then. The anchor is the box's centre, so the friction force does not turn it.
    peFrictionJoint* Place(float32 maxForce, float32 maxTorque)
    {
        box = AddBox(&world, peVec2(0.0f, 0.0f), 0.5f, 0.5f);
        peFrictionJointDef jd;
        jd.Initialize(ground, box, box->GetPosition());
        jd.maxForce = maxForce;
        jd.maxTorque = maxTorque;
        return static_cast<peFrictionJoint*>(world.CreateJoint(&jd));
    }

    peWorld world;
    peBody* ground;
    peBody* box = nullptr;
};

} // namespace

TEST_F(TopDownFloor, SlidingBodyStopsAtTheRateItsForceAllows)
{
    peFrictionJoint* joint = Place(2.0f, 0.0f);
    box->SetLinearVelocity(peVec2(3.0f, 4.0f)); // 5 m/s: 2.5 s to stop at 2 m/s²

    StepWorld(&world, 60);
    // The limit applies to the length of the force: 5 - 2 = 3 m/s. Clamping x and y separately
    // would leave (1, 2), about 2.24 m/s.
    EXPECT_NEAR(box->GetLinearVelocity().Length(), 3.0f, 1e-3f) << "after one second";
    EXPECT_NEAR(joint->GetReactionForce(60.0f).Length(), 2.0f, 1e-4f);

    StepWorld(&world, 120);
    EXPECT_NEAR(box->GetLinearVelocity().Length(), 0.0f, 1e-5f) << "should have stopped";
    // Mean speed times stopping time, 6.25 m. The tolerance covers the stepping, which moves the
    // box by its already reduced speed.
    EXPECT_NEAR(box->GetPosition().Length(), 5.0f * 2.5f / 2.0f, 0.1f);
}

TEST_F(TopDownFloor, SpinningBodyStopsAtTheRateItsTorqueAllows)
{
    peFrictionJoint* joint = Place(0.0f, 0.1f);
    float32 inertia = box->GetInertia();
    box->SetAngularVelocity(2.0f);

    StepWorld(&world, 60);
    // If the box had already stopped, the formula below would give a negative speed and the torque
    // would no longer sit at its limit.
    ASSERT_GT(2.0f * inertia, 0.1f) << "the box must still spin after one second";
    EXPECT_NEAR(box->GetAngularVelocity(), 2.0f - 0.1f / inertia, 1e-3f);
    EXPECT_NEAR(joint->GetReactionTorque(60.0f), -0.1f, 1e-5f);

    // Running far past the stopping time also shows that friction does not start the box turning
    // backwards.
    StepWorld(&world, 600);
    EXPECT_NEAR(box->GetAngularVelocity(), 0.0f, 1e-5f);
}

TEST_F(TopDownFloor, NoForceAndNoTorqueApplyNothing)
{
    peFrictionJoint* joint = Place(0.0f, 0.0f);
    box->SetLinearVelocity(peVec2(1.0f, -2.0f));
    box->SetAngularVelocity(3.0f);

    StepWorld(&world, 30);

    // Compared exactly, since a zero limit must clamp each impulse to zero.
    EXPECT_EQ(box->GetLinearVelocity(), peVec2(1.0f, -2.0f));
    EXPECT_EQ(box->GetAngularVelocity(), 3.0f);
    EXPECT_EQ(joint->GetReactionForce(60.0f), peVec2(0.0f, 0.0f));
}

TEST_F(TopDownFloor, BodiesWithFixedRotationGetOnlyLinearFriction)
{
    peFrictionJoint* joint = Place(2.0f, 5.0f);
    // Set after the joint exists, so the step must use the body's current inertia. Neither body
    // can turn now, and the torque stays zero although 5 is allowed.
    box->SetFixedRotation(true);
    box->SetLinearVelocity(peVec2(1.0f, 0.0f));

    StepWorld(&world, 60);

    EXPECT_EQ(joint->GetReactionTorque(60.0f), 0.0f);
    EXPECT_NEAR(box->GetLinearVelocity().x, 0.0f, 1e-5f);
    EXPECT_EQ(box->GetAngle(), 0.0f);
}
