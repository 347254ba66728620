/*
 * Builds a walking machine from a chassis, a motor-driven wheel and six legs, and steers it
 * through the motor joint. The constructor makes the chassis and wheel first because the legs are
 * jointed to both. It then adds the legs in left and right pairs, turning the wheel between pairs
 * so that they step out of phase. Keyboard changes only the motor's speed and whether it is on.
 */
#include "app/scenes/Quorrel.h"

#include "app/framework/SceneKit.h"
#include "engine/dynamics/joints/peDistanceJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"

namespace
{
// Every walker part carries it, so the parts pass through one another.
const int16 walkerGroup = -1;

peFixture* AddWalkerPart(peBody* body, const peShape& shape)
{
    peFixtureDef fd;
    fd.shape = &shape;
    fd.density = 1.0f;
    fd.filter.groupIndex = walkerGroup;
    return body->CreateFixture(&fd);
}
} // namespace

Quorrel::Quorrel()
{
    m_offset.Set(0.0f, 8.0f);
    m_motorSpeed = 2.0f;
    m_motorOn = true;
    // Pivot, wheelAnchor and the leg points are relative to the walker; m_offset is added to place
    // them in the world, here at (0, 8.8).
    peVec2 pivot(0.0f, 0.8f);

    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-50.0f, 0.0f), peVec2(50.0f, 0.0f));
    AddEdge(ground, peVec2(-50.0f, 0.0f), peVec2(-50.0f, 10.0f));
    AddEdge(ground, peVec2(50.0f, 0.0f), peVec2(50.0f, 10.0f));

    for (int32 i = 0; i < 40; ++i)
    {
        peBody* ball = MakeBody(m_world, pe_dynamicBody, peVec2(-40.0f + 2.0f * i, 0.5f));
        AddCircle(ball, 0.25f, 1.0f);
    }

    pePolygonShape chassisBox;
    chassisBox.SetAsBox(2.5f, 1.0f);
    m_chassis = MakeBody(m_world, pe_dynamicBody, pivot + m_offset);
    AddWalkerPart(m_chassis, chassisBox);

    peCircleShape wheelCircle;
    wheelCircle.m_radius = 1.6f;
    m_wheel = MakeBody(m_world, pe_dynamicBody, pivot + m_offset);
    AddWalkerPart(m_wheel, wheelCircle);

    peRevoluteJointDef jd;
    jd.Initialize(m_wheel, m_chassis, pivot + m_offset);
    jd.collideConnected = false;
    jd.motorSpeed = m_motorSpeed;
    jd.maxMotorTorque = 400.0f;
    jd.enableMotor = m_motorOn;
    m_motorJoint = static_cast<peRevoluteJoint*>(m_world->CreateJoint(&jd));

    // The three pairs of legs are tied to the wheel a third of a turn apart.
    peVec2 wheelAnchor = pivot + peVec2(0.0f, -0.8f);
    CreateLeg(-1.0f, wheelAnchor);
    CreateLeg(1.0f, wheelAnchor);

    // A joint stores its anchor in the wheel's own frame, so turning the wheel by 120 degrees
    // first makes the same world point a different crank point. The wheel must be turned before
    // the pair is created, not after.
    m_wheel->SetTransform(m_wheel->GetPosition(), 2.0943952f);
    CreateLeg(-1.0f, wheelAnchor);
    CreateLeg(1.0f, wheelAnchor);

    m_wheel->SetTransform(m_wheel->GetPosition(), -2.0943952f);
    CreateLeg(-1.0f, wheelAnchor);
    CreateLeg(1.0f, wheelAnchor);
}

// Builds a leg from a lower triangle with its foot at p1 and an upper triangle hinged to the
// chassis at p4. Two distance joints link the triangles to each other, and two tie them to the
// wheel. Each takes the present distance between its anchors as its length, so all the points must
// describe one consistent pose.
void Quorrel::CreateLeg(float32 s, const peVec2& wheelAnchor)
{
    peVec2 p1(5.4f * s, -6.1f);
    peVec2 p2(7.2f * s, -1.2f);
    peVec2 p3(4.3f * s, -1.9f);
    peVec2 p4(3.1f * s, 0.8f);
    peVec2 p5(6.0f * s, 1.5f);
    peVec2 p6(2.5f * s, 3.7f);

    // Swapping two vertices on the left side keeps both triangles counter-clockwise.
    bool right = s > 0.0f;
    // Mirroring x reverses the winding, hence the swap.
    const peVec2 legVertices[3] = {p1, right ? p2 : p3, right ? p3 : p2};
    const peVec2 kneeVertices[3] = {peVec2_zero, right ? p5 - p4 : p6 - p4,
                                    right ? p6 - p4 : p5 - p4};
    pePolygonShape triangle1;
    triangle1.Set(legVertices, 3);
    pePolygonShape triangle2;
    triangle2.Set(kneeVertices, 3);

    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.position = m_offset;
    bd.angularDamping = 10.0f;
    peBody* body1 = m_world->CreateBody(&bd);

    // The upper body has its origin at p4, which is why kneeVertices are relative to p4; the lower
    // body's origin is m_offset, so its vertices are used as they are.
    bd.position = p4 + m_offset;
    peBody* body2 = m_world->CreateBody(&bd);

    AddWalkerPart(body1, triangle1);
    AddWalkerPart(body2, triangle2);

    peDistanceJointDef djd;
    // These values make all four links below slightly springy rather than rigid.
    djd.frequencyHz = 10.0f;
    djd.dampingRatio = 0.5f;

    djd.Initialize(body1, body2, p2 + m_offset, p5 + m_offset);
    m_world->CreateJoint(&djd);

    djd.Initialize(body1, body2, p3 + m_offset, p4 + m_offset);
    m_world->CreateJoint(&djd);

    djd.Initialize(body1, m_wheel, p3 + m_offset, wheelAnchor + m_offset);
    m_world->CreateJoint(&djd);

    djd.Initialize(body2, m_wheel, p6 + m_offset, wheelAnchor + m_offset);
    m_world->CreateJoint(&djd);

    peRevoluteJointDef rjd;
    rjd.Initialize(body2, m_chassis, p4 + m_offset);
    m_world->CreateJoint(&rjd);
}

void Quorrel::Keyboard(unsigned char key)
{
    switch (key)
    {
    case 'a':
        m_motorJoint->SetMotorSpeed(-m_motorSpeed);
        break;
    case 'd':
        m_motorJoint->SetMotorSpeed(m_motorSpeed);
        break;
    case 's':
        // Zero speed brakes only while the motor is enabled, since it then resists turning with up
        // to its maximum torque.
        m_motorJoint->SetMotorSpeed(0.0f);
        break;
    case 'm':
        m_motorOn = !m_motorJoint->IsMotorEnabled();
        m_motorJoint->EnableMotor(m_motorOn);
        break;
    default:
        break;
    }
}

void Quorrel::Step(Settings* settings)
{
    DrawTextLine("Keys: left = a, brake = s, right = d, toggle motor = m");
    Test::Step(settings);
}
