/*
 * Sets a box on a motorised slider fixed to the ground and lets keys change the joint while it
 * runs. The joint itself holds the limit, motor and speed state, so Keyboard works on it directly
 * and Step only reads it.
 */
#include "app/scenes/Prismatic.h"

#include "app/framework/SceneKit.h"
#include "app/framework/Settings.h"
#include "engine/dynamics/joints/pePrismaticJoint.h"

Prismatic::Prismatic()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.position.Set(-10.0f, 10.0f);
    bd.angle = 0.5f * pe_piValue;
    bd.allowSleep = false;
    peBody* body = m_world->CreateBody(&bd);
    AddBox(body, 2.0f, 0.5f, 5.0f);

    // The unit vector of (2, 1).
    pePrismaticJointDef pjd;
    pjd.Initialize(ground, body, peVec2(0.0f, 0.0f), peVec2(0.8944272f, 0.4472136f));
    pjd.motorSpeed = 10.0f;
    pjd.maxMotorForce = 10000.0f;
    pjd.enableMotor = true;
    // Translation is counted from the starting pose, so the box cannot go back past it. The upper
    // limit of 20 along the axis puts its centre near (7.9, 18.9).
    pjd.lowerTranslation = 0.0f;
    pjd.upperTranslation = 20.0f;
    pjd.enableLimit = true;
    m_joint = static_cast<pePrismaticJoint*>(m_world->CreateJoint(&pjd));
}

void Prismatic::Keyboard(unsigned char key)
{
    if (key == 's')
    {
        // Negating the joint's current speed makes each press reverse the last.
        m_joint->SetMotorSpeed(-m_joint->GetMotorSpeed());
    }
    else
    {
        ToggleLimitOrMotor(m_joint, key);
    }
}

void Prismatic::Step(Settings* settings)
{
    Test::Step(settings);
    DrawTextLine("Keys: (l) limits, (m) motors, (s) speed");
    DrawTextLine("Motor Force = %4.0f", double(m_joint->GetMotorForce(settings->stepHertz)));
}
