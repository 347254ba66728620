/*
 * Builds a long track from left to right and a car at its start, then steers the car through the
 * motor and springs of its wheel joints. The constructor lays the ground edges first, because the
 * teeter and the bridge are jointed to that body. MakeSpring turns the shared frequency and
 * damping fields into joints; Keyboard later changes the frequency field and both joints together,
 * so that the text drawn by Step matches the simulation.
 */
#include "app/scenes/Car.h"

#include "app/framework/SceneKit.h"
#include "app/framework/Settings.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/joints/peWheelJoint.h"

Car::Car()
{
    // These must be set before MakeSpring runs below, as it copies the frequency and damping into
    // the joints.
    m_hz = 4.0f;
    m_zeta = 0.7f;
    m_speed = 50.0f;

    peBody* ground = MakeGround(m_world);
    {
        peEdgeShape shape;
        peFixtureDef fd;
        fd.shape = &shape;
        fd.density = 0.0f;
        fd.friction = 0.6f;

        shape.Set(peVec2(-20.0f, 0.0f), peVec2(20.0f, 0.0f));
        ground->CreateFixture(&fd);

        const float32 heights[10] = {0.25f, 1.0f,  4.0f,  0.0f,   0.0f,
                                     -1.0f, -2.0f, -2.0f, -1.25f, 0.0f};
        // Each edge starts where the last one ended, carried in x and y1. Two passes over ten
        // heights make twenty edges of 5 m, from x = 20 to 120. The last height is 0, so the
        // second pass starts level and the hills meet the flat at 120 without a step.
        float32 x = 20.0f;
        float32 y1 = 0.0f;
        const float32 dx = 5.0f;
        for (int32 pass = 0; pass < 2; ++pass)
        {
            for (float32 y2 : heights)
            {
                shape.Set(peVec2(x, y1), peVec2(x + dx, y2));
                ground->CreateFixture(&fd);
                y1 = y2;
                x += dx;
            }
        }

        // The gap from 160 to 200 is filled by the bridge below. The ramp ends at x = 250, 5 m up,
        // and leaves a 10 m gap before the ground resumes at 260; the upright edge at 300 closes
        // the track.
        const peVec2 flats[5][2] = {
            {peVec2(120.0f, 0.0f), peVec2(160.0f, 0.0f)},
            {peVec2(200.0f, 0.0f), peVec2(240.0f, 0.0f)},
            {peVec2(240.0f, 0.0f), peVec2(250.0f, 5.0f)},
            {peVec2(260.0f, 0.0f), peVec2(300.0f, 0.0f)},
            {peVec2(300.0f, 0.0f), peVec2(300.0f, 20.0f)},
        };
        for (const auto& edge : flats)
        {
            shape.Set(edge[0], edge[1]);
            ground->CreateFixture(&fd);
        }
    }

    // Teeter
    {
        peBody* teeter = MakeBody(m_world, pe_dynamicBody, peVec2(140.0f, 1.0f));
        AddBox(teeter, 10.0f, 0.25f, 1.0f);

        peRevoluteJointDef jd;
        jd.Initialize(ground, teeter, teeter->GetPosition());
        // Joint angles are in radians, so 8 degrees becomes about 0.14 either way.
        jd.lowerAngle = -8.0f * pe_piValue / 180.0f;
        jd.upperAngle = 8.0f * pe_piValue / 180.0f;
        jd.enableLimit = true;
        m_world->CreateJoint(&jd);

        // A positive impulse turns the plank counter-clockwise, which lowers its left end, the one
        // the car reaches first.
        teeter->ApplyAngularImpulse(100.0f);
    }

    // Bridge
    {
        const int32 plankCount = 20;
        pePolygonShape plank;
        plank.SetAsBox(1.0f, 0.125f);
        peFixtureDef fd;
        fd.shape = &plank;
        fd.density = 1.0f;
        fd.friction = 0.6f;

        peRevoluteJointDef jd;
        peBody* previous = ground;
        for (int32 i = 0; i < plankCount; ++i)
        {
            peBody* body = MakeBody(m_world, pe_dynamicBody, peVec2(161.0f + 2.0f * i, -0.125f));
            body->CreateFixture(&fd);

            // Each pin sits at the left end of its plank, 1 m before the centre: plank 0 is
            // centred at 161 and pinned at 160. Initialize sets the bodies and anchors anew, so
            // one definition serves all the joints.
            jd.Initialize(previous, body, peVec2(160.0f + 2.0f * i, -0.125f));
            m_world->CreateJoint(&jd);
            previous = body;
        }

        // Plank 19 is centred at 199, so its right end is pinned at 160 + 40 = 200, just where the
        // flat ground resumes.
        jd.Initialize(previous, ground, peVec2(160.0f + 2.0f * plankCount, -0.125f));
        m_world->CreateJoint(&jd);
    }

    // Boxes
    {
        pePolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        MakeRow(m_world, box, 0.5f, peVec2(230.0f, 0.5f), peVec2(0.0f, 1.0f), 5);
    }

    // Car
    {
        peVec2 vertices[6];
        vertices[0].Set(-1.5f, -0.5f);
        vertices[1].Set(1.5f, -0.5f);
        vertices[2].Set(1.5f, 0.0f);
        vertices[3].Set(0.0f, 0.9f);
        vertices[4].Set(-1.15f, 0.9f);
        vertices[5].Set(-1.5f, 0.2f);
        pePolygonShape chassis;
        chassis.Set(vertices, 6);

        m_car = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 1.0f));
        m_car->CreateFixture(&chassis, 1.0f);

        m_wheel1 = MakeBody(m_world, pe_dynamicBody, peVec2(-1.0f, 0.35f));
        AddCircle(m_wheel1, 0.4f, 1.0f, 0.9f);
        m_wheel2 = MakeBody(m_world, pe_dynamicBody, peVec2(1.0f, 0.4f));
        AddCircle(m_wheel2, 0.4f, 1.0f, 0.9f);

        // Only the rear wheel drives; the front one rolls free.
        m_spring1 = MakeSpring(m_wheel1, true, 20.0f);
        m_spring2 = MakeSpring(m_wheel2, false, 10.0f);
    }
}

// Needs m_car and a wheel already at its final position, since the anchor is read from there. The
// axis points straight up, so the wheel travels vertically under the car. A driven wheel starts
// with its motor on at speed 0, which holds it until a key sets a speed.
peWheelJoint* Car::MakeSpring(peBody* wheel, bool driven, float32 maxMotorTorque)
{
    peWheelJointDef jd;
    jd.Initialize(m_car, wheel, wheel->GetPosition(), peVec2(0.0f, 1.0f));
    jd.motorSpeed = 0.0f;
    jd.maxMotorTorque = maxMotorTorque;
    jd.enableMotor = driven;
    jd.frequencyHz = m_hz;
    jd.dampingRatio = m_zeta;
    return static_cast<peWheelJoint*>(m_world->CreateJoint(&jd));
}

void Car::Keyboard(unsigned char key)
{
    switch (key)
    {
    case 'a':
        // Positive speed turns the wheel counter-clockwise and so rolls the car left; 'd' uses the
        // negative. The speed stays set until another of these keys is pressed.
        m_spring1->SetMotorSpeed(m_speed);
        break;
    case 's':
        // The motor stays enabled, so a target of 0 brakes the wheel with up to its maximum torque
        // instead of letting it coast.
        m_spring1->SetMotorSpeed(0.0f);
        break;
    case 'd':
        m_spring1->SetMotorSpeed(-m_speed);
        break;
    case 'q':
        // The frequency cannot go below 0: from 4 Hz, four presses reach 0 and a fifth changes
        // nothing. Raising it has no upper bound here.
        m_hz = peMax(0.0f, m_hz - 1.0f);
        m_spring1->SetSpringFrequencyHz(m_hz);
        m_spring2->SetSpringFrequencyHz(m_hz);
        break;
    case 'e':
        m_hz += 1.0f;
        m_spring1->SetSpringFrequencyHz(m_hz);
        m_spring2->SetSpringFrequencyHz(m_hz);
        break;
    default:
        break;
    }
}

void Car::Step(Settings* settings)
{
    DrawTextLine("Keys: left = a, brake = s, right = d, hz down = q, hz up = e");
    DrawTextLine("frequency = %g hz, damping ratio = %g", double(m_hz), double(m_zeta));

    // Set before the base step, so the view uses the car's position from before this step. Only x
    // follows; the height of the view is left alone.
    settings->cameraCentre.x = m_car->GetPosition().x;
    Test::Step(settings);
}
