// The soft-step solver in the scenes where the sequential-impulse solver lets joint
// structures sag or a motor miss its speed: each case runs the scene as the shell does.

#include "tests/app/SceneTestSupport.h"

#include "app/scenes/Bridge.h"
#include "app/scenes/Cantilever.h"
#include "app/scenes/Revolute.h"
#include "app/scenes/RopeJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"

#include <cmath>

namespace
{

Settings SoftStepSettings()
{
    Settings settings;
    settings.solver = 1;
    settings.subSteps = 4;
    return settings;
}

// The lowest the plank's centre got below where it started, over the frames (metres).
template <typename Scene>
float32 LargestDrop(Scene& scene, Settings& settings, peBody* body, int32 frames)
{
    float32 start = body->GetPosition().y;
    float32 drop = 0.0f;
    for (int32 i = 0; i < frames; ++i)
    {
        RunFrame(scene, settings);
        drop = std::max(drop, start - body->GetPosition().y);
    }
    return drop;
}

// The planks span the gap exactly, so the bridge can dip only as far as its joints give; the
// sequential-impulse solver lets it dip 3.8 m.
TEST(SoftStepScenes, BridgeMiddlePlankDipsAtMostOneMetre)
{
    Bridge scene;
    Settings settings = SoftStepSettings();
    float32 dip = LargestDrop(scene, settings, scene.GetMiddlePlank(), 1800);
    EXPECT_LE(dip, 1.0f) << "the middle plank dipped " << dip << " m over 30 s";
}

TEST(SoftStepScenes, CantileverRigidTipDroopsAtMostHalfAMetre)
{
    Cantilever scene;
    Settings settings = SoftStepSettings();
    peBody* tip = scene.GetRigidPlank(Cantilever::e_rigidCount - 1);
    float32 droop = LargestDrop(scene, settings, tip, 1800);
    EXPECT_LE(droop, 0.5f) << "the rigid weld's tip drooped " << droop << " m over 30 s";
}

TEST(SoftStepScenes, RopeJointChainWithoutTheRopeKeepsItsLength)
{
    RopeJoint scene;
    Settings settings = SoftStepSettings();
    scene.Keyboard('j');
    ASSERT_EQ(scene.GetRope(), nullptr);
    peBody* box = DynamicBodiesInOrder(scene.GetWorld()).back();
    // From the chain's top anchor to the box's centre: nine links of 1 m.
    const peVec2 anchor(0.0f, 15.0f);
    float32 longest = 0.0f;
    for (int32 i = 0; i < 1800; ++i)
    {
        RunFrame(scene, settings);
        longest = std::max(longest, peDistanceBetween(anchor, box->GetWorldCenter()));
    }
    EXPECT_LE(longest, 9.9f) << "the chain stretched to " << longest << " m";
}

TEST(SoftStepScenes, RevoluteMotorReachesItsSpeedWithTheLimitOff)
{
    Revolute scene;
    Settings settings = SoftStepSettings();
    scene.Keyboard('l');
    scene.Keyboard('m');
    peRevoluteJoint* joint = scene.GetJoint();
    ASSERT_TRUE(joint->IsMotorEnabled());
    ASSERT_FALSE(joint->IsLimitEnabled());
    RunFrames(scene, settings, 180);
    float32 speed = joint->GetBodyB()->GetAngularVelocity();
    EXPECT_NEAR(speed, pe_piValue, 0.02f * pe_piValue)
        << "after 3 s the ball turns at " << speed << " rad/s";
}

} // namespace
