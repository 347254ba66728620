/*
 * Builds two gear trains and prints how well the second keeps its ratios. Each gear couples two
 * joints that already exist, so bodies come first, then their joints, then the gears. The
 * constructor stores the joints of the second train, and Step reads them after the world has
 * advanced.
 */
#include "app/scenes/Gears.h"

#include "app/framework/SceneKit.h"
#include "engine/dynamics/joints/peGearJoint.h"
#include "engine/dynamics/joints/pePrismaticJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"

namespace
{
// In each call below, a and b are the bodies passed second when joint1 and joint2 were made.
peGearJoint* AddGear(peWorld* world, peBody* a, peBody* b, peJoint* joint1, peJoint* joint2,
                     float32 ratio)
{
    peGearJointDef jd;
    jd.bodyA = a;
    jd.bodyB = b;
    jd.joint1 = joint1;
    jd.joint2 = joint2;
    jd.ratio = ratio;
    return static_cast<peGearJoint*>(world->CreateJoint(&jd));
}
} // namespace

Gears::Gears()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(50.0f, 0.0f), peVec2(-50.0f, 0.0f));

    // An arm hangs from a fixed circle and carries a circle twice its size that rolls round it.
    {
        peBody* fixedCircle = MakeBody(m_world, pe_staticBody, peVec2(10.0f, 9.0f));
        AddCircle(fixedCircle, 1.0f, 0.0f);

        peBody* arm = MakeBody(m_world, pe_dynamicBody, peVec2(10.0f, 8.0f));
        AddBox(arm, 0.5f, 5.0f, 5.0f);

        peBody* rollingCircle = MakeBody(m_world, pe_dynamicBody, peVec2(10.0f, 6.0f));
        AddCircle(rollingCircle, 2.0f, 5.0f);

        // The arm comes first in both joints, so both angles are measured against it and the gear
        // holds while the arm swings.
        peRevoluteJoint* jointA = AddRevoluteJoint(m_world, arm, fixedCircle, peVec2(10.0f, 9.0f));
        peRevoluteJoint* jointB =
            AddRevoluteJoint(m_world, arm, rollingCircle, peVec2(10.0f, 6.0f));
        AddGear(m_world, fixedCircle, rollingCircle, jointA, jointB, 2.0f / 1.0f);
    }

    peBody* body1 = MakeBody(m_world, pe_dynamicBody, peVec2(-3.0f, 12.0f));
    AddCircle(body1, 1.0f, 5.0f);
    m_joint1 = AddRevoluteJoint(m_world, ground, body1, peVec2(-3.0f, 12.0f));

    peBody* body2 = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 12.0f));
    AddCircle(body2, 2.0f, 5.0f);
    m_joint2 = AddRevoluteJoint(m_world, ground, body2, peVec2(0.0f, 12.0f));

    peBody* body3 = MakeBody(m_world, pe_dynamicBody, peVec2(2.5f, 12.0f));
    AddBox(body3, 0.5f, 5.0f, 5.0f);
    pePrismaticJointDef rack;
    rack.Initialize(ground, body3, peVec2(2.5f, 12.0f), peVec2(0.0f, 1.0f));
    // The rack reaches 5 each way from its centre, so even at a limit it still lies beside the
    // circle at y = 12.
    rack.lowerTranslation = -5.0f;
    rack.upperTranslation = 5.0f;
    rack.enableLimit = true;
    m_joint3 = static_cast<pePrismaticJoint*>(m_world->CreateJoint(&rack));

    // The ratio is radius 2 over radius 1: if body1 turns by 2 radians, body2 turns by -1.
    m_joint4 = AddGear(m_world, body1, body2, m_joint1, m_joint2, 2.0f / 1.0f);
    // The rack's left face touches the circle at x = 2. Turning that circle by 1 radian lifts the
    // rack by its radius, 2, and 1 - 0.5 * 2 = 0 keeps the sum unchanged.
    m_joint5 = AddGear(m_world, body2, body3, m_joint2, m_joint3, -1.0f / 2.0f);
}

void Gears::Step(Settings* settings)
{
    Test::Step(settings);

    float32 ratio = m_joint4->GetRatio();
    // The gear holds this sum constant, so a drifting number on screen shows error in the joint.
    float32 value = m_joint1->GetJointAngle() + ratio * m_joint2->GetJointAngle();
    DrawTextLine("theta1 + %4.2f * theta2 = %4.2f", double(ratio), double(value));

    ratio = m_joint5->GetRatio();
    value = m_joint2->GetJointAngle() + ratio * m_joint3->GetJointTranslation();
    DrawTextLine("theta2 + %4.2f * delta = %4.2f", double(ratio), double(value));
}
