/*
 * Hangs two boxes of equal size and density from a pulley joint and prints the weighted rope
 * length after each step. With the ratio 1.5, a drop of 1.5 m on side A lifts side B by 1 m, so A
 * sinks under equal weights.
 */
#include "app/scenes/Pulleys.h"

#include "app/framework/SceneKit.h"
#include "engine/dynamics/joints/pePulleyJoint.h"

Pulleys::Pulleys()
{
    const float32 y = 16.0f;
    const float32 halfWidth = 1.0f;
    const float32 halfHeight = 2.0f;
    const float32 pulleyY = 30.0f;

    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    // The two wheels the rope runs over.
    peCircleShape wheel;
    wheel.m_radius = 2.0f;
    wheel.m_p.Set(-10.0f, pulleyY);
    ground->CreateFixture(&wheel, 0.0f);
    wheel.m_p.Set(10.0f, pulleyY);
    ground->CreateFixture(&wheel, 0.0f);

    peBody* bodyA = MakeBody(m_world, pe_dynamicBody, peVec2(-10.0f, y));
    AddBox(bodyA, halfWidth, halfHeight, 5.0f);
    peBody* bodyB = MakeBody(m_world, pe_dynamicBody, peVec2(10.0f, y));
    AddBox(bodyB, halfWidth, halfHeight, 5.0f);

    // The ropes are tied to the middle of each box's top.
    pePulleyJointDef pjd;
    // Each rope starts at 30 - (16 + 2) = 12 m, so the sum that Step prints is 12 + 1.5 * 12 = 30.
    pjd.Initialize(bodyA, bodyB, peVec2(-10.0f, pulleyY), peVec2(10.0f, pulleyY),
                   peVec2(-10.0f, y + halfHeight), peVec2(10.0f, y + halfHeight), 1.5f);
    m_joint = static_cast<pePulleyJoint*>(m_world->CreateJoint(&pjd));
}

void Pulleys::Step(Settings* settings)
{
    Test::Step(settings);

    // The ratio weights side B only, as in the joint's own constraint.
    float32 ratio = m_joint->GetRatio();
    float32 length = m_joint->GetLengthA() + ratio * m_joint->GetLengthB();
    DrawTextLine("L1 + %4.2f * L2 = %4.2f", double(ratio), double(length));
}
