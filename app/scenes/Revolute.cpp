/*
 * Builds a ball that whirls round a hinge, a plank hinged at one end, and two loose bodies that
 * start above the plank. Only the first hinge is kept in m_joint, so the keys act on that joint
 * and the plank's limit stays as built.
 */
#include "app/scenes/Revolute.h"

#include "app/framework/SceneKit.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"

Revolute::Revolute()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    {
        peBody* ball = MakeBody(m_world, pe_dynamicBody, peVec2(-10.0f, 20.0f));
        AddCircle(ball, 0.5f, 5.0f);
        const float32 w = 100.0f;
        ball->SetAngularVelocity(w);
        // The ball starts 8 above the pivot, so turning about it at w = 100 means moving left at 8
        // * 100 = 800. Both velocities describe the same rotation, which leaves the joint no
        // mismatch to correct.
        ball->SetLinearVelocity(peVec2(-8.0f * w, 0.0f));

        peRevoluteJointDef rjd;
        rjd.Initialize(ground, ball, peVec2(-10.0f, 12.0f));
        rjd.motorSpeed = pe_piValue;
        rjd.maxMotorTorque = 10000.0f;
        rjd.enableMotor = false;
        rjd.lowerAngle = -0.25f * pe_piValue;
        rjd.upperAngle = 0.5f * pe_piValue;
        rjd.enableLimit = true;
        rjd.collideConnected = true;
        m_joint = static_cast<peRevoluteJoint*>(m_world->CreateJoint(&rjd));
    }

    {
        peBody* ball = MakeBody(m_world, pe_dynamicBody, peVec2(5.0f, 30.0f));
        peCircleShape circle;
        circle.m_radius = 3.0f;
        peFixtureDef fd;
        fd.shape = &circle;
        fd.density = 5.0f;
        fd.filter.maskBits = 1;
        ball->CreateFixture(&fd);
    }

    {
        peBodyDef bd;
        bd.type = pe_dynamicBody;
        bd.position.Set(20.0f, 10.0f);
        bd.bullet = true;
        peBody* plank = m_world->CreateBody(&bd);
        pePolygonShape box;
        // Shifted 10 to the left of the body's origin, the box spans x = 0 to 20 and the hinge
        // sits at its right end.
        box.SetAsBox(10.0f, 0.2f, peVec2(-10.0f, 0.0f), 0.0f);
        plank->CreateFixture(&box, 2.0f);

        peRevoluteJointDef rjd;
        rjd.Initialize(ground, plank, peVec2(20.0f, 10.0f));
        rjd.lowerAngle = -0.25f * pe_piValue;
        // A positive angle lowers the free left end, so an upper limit of 0 holds the plank level
        // against gravity.
        rjd.upperAngle = 0.0f;
        rjd.enableLimit = true;
        m_world->CreateJoint(&rjd);
    }

    {
        peBody* body = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 0.0f));
        const peVec2 vertices[3] = {peVec2(17.63f, 36.31f), peVec2(17.52f, 36.69f),
                                    peVec2(17.19f, 36.36f)};
        pePolygonShape triangle;
        triangle.Set(vertices, 3);
        body->CreateFixture(&triangle, 1.0f);
    }
}

void Revolute::Keyboard(unsigned char key)
{
    ToggleLimitOrMotor(m_joint, key);
}

void Revolute::Step(Settings* settings)
{
    Test::Step(settings);
    DrawTextLine("Keys: (l) limits, (m) motor");
}
