/*
 * Builds a walled arena without gravity, a damped ship and a column of ten boxes, each tied to the
 * ground body by its own friction joint. Keyboard then pushes or turns the ship through the body
 * pointer kept by the constructor.
 */
#include "app/scenes/ApplyForce.h"

#include "app/framework/SceneKit.h"
#include "engine/dynamics/joints/peFrictionJoint.h"

ApplyForce::ApplyForce()
{
    m_world->SetGravity(peVec2(0.0f, 0.0f));

    // The edge ends are local to this body, so the walls stand at x = ±20 and at y = 0 and y = 40.
    peBody* ground = MakeBody(m_world, pe_staticBody, peVec2(0.0f, 20.0f));
    const peVec2 ends[4][2] = {{peVec2(-20.0f, -20.0f), peVec2(-20.0f, 20.0f)},
                               {peVec2(20.0f, -20.0f), peVec2(20.0f, 20.0f)},
                               {peVec2(-20.0f, 20.0f), peVec2(20.0f, 20.0f)},
                               {peVec2(-20.0f, -20.0f), peVec2(20.0f, -20.0f)}};
    for (const auto& end : ends)
    {
        AddEdge(ground, end[0], end[1])->SetRestitution(0.4f);
    }

    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.position.Set(0.0f, 2.0f);
    // Half a turn points the ship's own −y axis up, so the first thrust drives it upwards.
    bd.angle = pe_piValue;
    bd.linearDamping = 0.1f;
    bd.angularDamping = 5.0f;
    bd.allowSleep = false;
    m_body = m_world->CreateBody(&bd);
    AddTrianglePair(m_body, 4.0f, 2.0f);

    // The friction joints stand in for a floor seen from above: they resist sliding with the
    // weight the box would have under gravity 10, and turning with that weight at the radius
    // of gyration about the box origin.
    const float32 gravity = 10.0f;
    for (int32 i = 0; i < 10; ++i)
    {
        peBody* box = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 5.0f + 1.54f * i));
        AddBox(box, 0.5f, 0.5f, 1.0f)->SetFriction(0.3f);

        float32 mass = box->GetMass();
        // Solves I = ½·m·r² for r. With mass 1 and inertia 1/6, r is about 0.58 m and maxTorque
        // about 5.8 N·m.
        float32 radius = peSqrt(2.0f * box->GetInertia() / mass);

        peFrictionJointDef jd;
        jd.bodyA = ground;
        jd.bodyB = box;
        // The walls belong to the same ground body, so without this the boxes would pass through
        // them.
        jd.collideConnected = true;
        jd.maxForce = mass * gravity;
        jd.maxTorque = mass * radius * gravity;
        m_world->CreateJoint(&jd);
    }
}

void ApplyForce::Keyboard(unsigned char key)
{
    switch (key)
    {
    case 'w':
        m_body->ApplyForce(m_body->GetWorldVector(peVec2(0.0f, -200.0f)),
                           m_body->GetWorldPoint(peVec2(0.0f, 2.0f)));
        break;
    case 'a':
        m_body->ApplyTorque(50.0f);
        break;
    case 'd':
        m_body->ApplyTorque(-50.0f);
        break;
    default:
        break;
    }
}
