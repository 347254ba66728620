/*
 * Builds a closed table with two hinged, motor-driven bars and a ball, and steers the bars from
 * one key. The key handlers only record whether the key is down; Step turns that state into motor
 * speeds before it advances the world, so a press acts in the same frame.
 */
#include "app/scenes/Pinball.h"

#include "app/framework/SceneKit.h"
#include "engine/collision/peChainShape.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"

namespace
{
// A flipper at position hinged to the ground there, driven by a strong motor between the
// angle limits (radians).
peRevoluteJoint* MakeFlipper(peWorld* world, peBody* ground, const peVec2& position,
                             float32 lowerAngle, float32 upperAngle)
{
    peBody* flipper = MakeBody(world, pe_dynamicBody, position);
    AddBox(flipper, 1.75f, 0.1f, 1.0f);

    peRevoluteJointDef jd;
    jd.bodyA = ground;
    jd.bodyB = flipper;
    // The position is used unchanged as an anchor in the ground's own frame, which is right only
    // while the ground body sits unrotated at the origin.
    jd.localAnchorA = position;
    jd.localAnchorB.SetZero();
    jd.enableMotor = true;
    jd.maxMotorTorque = 1000.0f;
    jd.motorSpeed = 0.0f;
    jd.enableLimit = true;
    jd.lowerAngle = lowerAngle;
    jd.upperAngle = upperAngle;
    return static_cast<peRevoluteJoint*>(world->CreateJoint(&jd));
}

} // namespace

Pinball::Pinball()
{
    peBody* ground = MakeGround(m_world);
    const peVec2 vertices[5] = {peVec2(0.0f, -2.0f), peVec2(8.0f, 6.0f), peVec2(8.0f, 20.0f),
                                peVec2(-8.0f, 20.0f), peVec2(-8.0f, 6.0f)};
    peChainShape loop;
    loop.CreateLoop(vertices, 5);
    ground->CreateFixture(&loop, 0.0f);

    // Left: -30 to 5 degrees; right: -5 to 30 degrees.
    m_leftJoint = MakeFlipper(m_world, ground, peVec2(-2.0f, 0.0f), -0.5235988f, 0.08726647f);
    m_rightJoint = MakeFlipper(m_world, ground, peVec2(2.0f, 0.0f), -0.08726647f, 0.5235988f);

    m_ball = MakeBullet(m_world, peVec2(1.0f, 15.0f), peVec2(0.0f, 0.0f));
    AddCircle(m_ball, 0.2f, 1.0f);

    m_button = false;
}

void Pinball::Keyboard(unsigned char key)
{
    if (key == 'a' || key == 'A')
    {
        m_button = true;
    }
}

void Pinball::KeyboardUp(unsigned char key)
{
    if (key == 'a' || key == 'A')
    {
        m_button = false;
    }
}

void Pinball::Step(Settings* settings)
{
    // The flippers mirror each other, so their signs are opposite. The motors keep driving and the
    // angle limits stop them: at 20 rad/s the left one covers its 35 degrees (0.61 rad) in about
    // 0.03 s, and it falls back at half that speed.
    if (m_button)
    {
        m_leftJoint->SetMotorSpeed(20.0f);
        m_rightJoint->SetMotorSpeed(-20.0f);
    }
    else
    {
        m_leftJoint->SetMotorSpeed(-10.0f);
        m_rightJoint->SetMotorSpeed(10.0f);
    }

    Test::Step(settings);
    DrawTextLine("Press 'a' to control the flippers");
}
