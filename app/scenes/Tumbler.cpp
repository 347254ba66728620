/*
 * Hangs a hollow container on a motor-driven hinge and adds the small boxes at its centre. A box
 * is added after the world has advanced, so it first moves in the next step.
 */
#include "app/scenes/Tumbler.h"

#include "app/framework/SceneKit.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"

Tumbler::Tumbler()
{
    peBody* ground = MakeGround(m_world);

    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.position.Set(0.0f, 10.0f);
    // The container turns so slowly that it could otherwise be taken for resting and put to sleep.
    bd.allowSleep = false;
    peBody* container = m_world->CreateBody(&bd);
    AddBox(container, 0.5f, 10.0f, peVec2(10.0f, 0.0f), 0.0f, 5.0f);
    AddBox(container, 0.5f, 10.0f, peVec2(-10.0f, 0.0f), 0.0f, 5.0f);
    AddBox(container, 10.0f, 0.5f, peVec2(0.0f, 10.0f), 0.0f, 5.0f);
    AddBox(container, 10.0f, 0.5f, peVec2(0.0f, -10.0f), 0.0f, 5.0f);

    peRevoluteJointDef jd;
    jd.bodyA = ground;
    jd.bodyB = container;
    jd.localAnchorA.Set(0.0f, 10.0f);
    jd.localAnchorB.Set(0.0f, 0.0f);
    jd.referenceAngle = 0.0f;
    // This is 9 degrees a second, or one full turn in 40 seconds.
    jd.motorSpeed = 0.05f * pe_piValue;
    jd.maxMotorTorque = 1e8f;
    jd.enableMotor = true;
    m_joint = static_cast<peRevoluteJoint*>(m_world->CreateJoint(&jd));

    m_count = 0;
}

void Tumbler::Step(Settings* settings)
{
    Test::Step(settings);

    if (m_count < e_bodyLimit)
    {
        AddBox(MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 10.0f)), 0.125f, 0.125f, 1.0f);
        ++m_count;
    }
}
