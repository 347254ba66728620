/*
 * Joins a platform to an upright attachment by a motorised revolute joint and to the ground by a
 * motorised, limited slider, with a payload dropped from above. Keys change the type of the live
 * platform; Step turns it round at the ends of its path while it is kinematic, before the base
 * class steps the world, so the new velocity counts in that same step.
 */
#include "app/scenes/BodyTypes.h"

#include "app/framework/SceneKit.h"
#include "engine/dynamics/joints/pePrismaticJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"

BodyTypes::BodyTypes()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-20.0f, 0.0f), peVec2(20.0f, 0.0f));

    m_attachment = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 3.0f));
    AddBox(m_attachment, 0.5f, 2.0f, 2.0f);

    m_platform = MakeBody(m_world, pe_dynamicBody, peVec2(-4.0f, 5.0f));
    // The quarter turn lays the long side flat, and the offset of 4 from the body at x = −4
    // centres the box at (0, 5).
    AddBox(m_platform, 0.5f, 4.0f, peVec2(4.0f, 0.0f), 0.5f * pe_piValue, 2.0f)->SetFriction(0.6f);

    peRevoluteJointDef rjd;
    rjd.Initialize(m_attachment, m_platform, peVec2(0.0f, 5.0f));
    rjd.maxMotorTorque = 50.0f;
    rjd.enableMotor = true;
    m_world->CreateJoint(&rjd);

    pePrismaticJointDef pjd;
    pjd.Initialize(ground, m_platform, peVec2(0.0f, 5.0f), peVec2(1.0f, 0.0f));
    pjd.maxMotorForce = 1000.0f;
    pjd.enableMotor = true;
    pjd.lowerTranslation = -10.0f;
    pjd.upperTranslation = 10.0f;
    pjd.enableLimit = true;
    m_world->CreateJoint(&pjd);

    peBody* payload = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 8.0f));
    AddBox(payload, 0.75f, 0.75f, 2.0f)->SetFriction(0.6f);

    m_speed = 3.0f;
}

void BodyTypes::Keyboard(unsigned char key)
{
    switch (key)
    {
    case 'd':
        m_platform->SetType(pe_dynamicBody);
        break;
    case 's':
        m_platform->SetType(pe_staticBody);
        break;
    case 'k':
        m_platform->SetType(pe_kinematicBody);
        // Replaces whatever motion the platform had: it sets off to the left at 3 m/s without
        // spin.
        m_platform->SetLinearVelocity(peVec2(-m_speed, 0.0f));
        m_platform->SetAngularVelocity(0.0f);
        break;
    default:
        break;
    }
}

void BodyTypes::Step(Settings* settings)
{
    if (m_platform->GetType() == pe_kinematicBody)
    {
        peVec2 p = m_platform->GetTransform().p;
        peVec2 v = m_platform->GetLinearVelocity();
        // The velocity test keeps a platform that is already returning from being flipped again.
        // At x = 10.02 with v.x = 3 it becomes −3; if x is still above 10 on the next call,
        // nothing changes.
        if ((p.x < -10.0f && v.x < 0.0f) || (p.x > 10.0f && v.x > 0.0f))
        {
            v.x = -v.x;
            m_platform->SetLinearVelocity(v);
        }
    }

    Test::Step(settings);
    DrawTextLine("Keys: (d) dynamic, (s) static, (k) kinematic");
}
