/*
 * Stacks a crank, a connecting rod and a piston in one vertical line, each hinged to the next,
 * with the piston also held on a vertical slider. The crank's motor drives the chain, and the keys
 * switch that motor and the slider's through the two stored joints.
 */
#include "app/scenes/SliderCrank.h"

#include "app/framework/SceneKit.h"
#include "app/framework/Settings.h"
#include "engine/dynamics/joints/pePrismaticJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"

SliderCrank::SliderCrank()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    peBody* crank = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 7.0f));
    AddBox(crank, 0.5f, 2.0f, 2.0f);
    {
        peRevoluteJointDef rjd;
        // The crank spans y = 5 to 9 and turns about its lower end; the rod is hinged to its upper
        // end.
        rjd.Initialize(ground, crank, peVec2(0.0f, 5.0f));
        // Pi radians a second is one turn in two seconds, as long as the torque limit suffices.
        rjd.motorSpeed = pe_piValue;
        rjd.maxMotorTorque = 10000.0f;
        rjd.enableMotor = true;
        m_joint1 = static_cast<peRevoluteJoint*>(m_world->CreateJoint(&rjd));
    }

    peBody* follower = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 13.0f));
    AddBox(follower, 0.5f, 4.0f, 2.0f);
    AddRevoluteJoint(m_world, crank, follower, peVec2(0.0f, 9.0f));

    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.position.Set(0.0f, 17.0f);
    bd.fixedRotation = true;
    peBody* piston = m_world->CreateBody(&bd);
    AddBox(piston, 1.5f, 1.5f, 2.0f);
    AddRevoluteJoint(m_world, follower, piston, peVec2(0.0f, 17.0f));
    {
        pePrismaticJointDef pjd;
        // The piston starts at its highest point, 5 + 4 + 8 = 17. With the crank pointing down it
        // is at 5 - 4 + 8 = 9, a stroke of 8.
        pjd.Initialize(ground, piston, peVec2(0.0f, 17.0f), peVec2(0.0f, 1.0f));
        pjd.maxMotorForce = 1000.0f;
        pjd.enableMotor = true;
        m_joint2 = static_cast<pePrismaticJoint*>(m_world->CreateJoint(&pjd));
    }

    peBody* payload = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 23.0f));
    AddBox(payload, 1.5f, 1.5f, 2.0f);
}

void SliderCrank::Keyboard(unsigned char key)
{
    switch (key)
    {
    case 'f':
        m_joint2->EnableMotor(!m_joint2->IsMotorEnabled());
        // Bodies at rest may be asleep, so the piston is woken to make the change take effect.
        m_joint2->GetBodyB()->SetAwake(true);
        break;

    case 'm':
        m_joint1->EnableMotor(!m_joint1->IsMotorEnabled());
        m_joint1->GetBodyB()->SetAwake(true);
        break;

    default:
        break;
    }
}

void SliderCrank::Step(Settings* settings)
{
    Test::Step(settings);
    DrawTextLine("Keys: (f) toggle friction, (m) toggle motor");
    DrawTextLine("Motor Torque = %5.0f", double(m_joint1->GetMotorTorque(settings->stepHertz)));
}
