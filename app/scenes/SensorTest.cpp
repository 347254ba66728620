/*
 * Drops a row of balls past a sensor circle and pulls those that overlap it towards its centre.
 * The contact callbacks only record the overlap: they follow a ball's user data to its flag in
 * m_touching. Step then reads the flags after the world has advanced and applies the forces.
 */
#include "app/scenes/SensorTest.h"

#include "app/framework/SceneKit.h"
#include "engine/dynamics/contacts/peContact.h"

namespace
{
// Sets the flag a ball's user data points at when the other fixture is the sensor; bodies
// without user data (the ground, bombs) have no flag.
void MarkTouching(const peFixture* sensor, peContact* contact, bool touching)
{
    peFixture* fixtureA = contact->GetFixtureA();
    peFixture* fixtureB = contact->GetFixtureB();
    void* userData = nullptr;
    // The sensor can be either fixture of the contact, so both orders are checked; a contact
    // without the sensor leaves userData null.
    if (fixtureA == sensor)
    {
        userData = fixtureB->GetBody()->GetUserData();
    }
    else if (fixtureB == sensor)
    {
        userData = fixtureA->GetBody()->GetUserData();
    }

    if (userData != nullptr)
    {
        *static_cast<bool*>(userData) = touching;
    }
}

} // namespace

SensorTest::SensorTest()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    peCircleShape sensorShape;
    sensorShape.m_radius = 5.0f;
    sensorShape.m_p.Set(0.0f, 10.0f);
    peFixtureDef fd;
    fd.shape = &sensorShape;
    fd.isSensor = true;
    m_sensor = ground->CreateFixture(&fd);

    peCircleShape ball;
    ball.m_radius = 1.0f;
    for (int32 i = 0; i < e_count; ++i)
    {
        m_touching[i] = false;

        peBodyDef bd;
        bd.type = pe_dynamicBody;
        // The balls start at x = -10 to 8, while the sensor spans only -5 to 5.
        bd.position.Set(-10.0f + 3.0f * i, 20.0f);
        // The body holds a raw pointer into this scene, so the flag array must outlive the body's
        // contacts.
        bd.userData = m_touching + i;
        m_bodies[i] = m_world->CreateBody(&bd);
        m_bodies[i]->CreateFixture(&ball, 1.0f);
    }
}

void SensorTest::BeginContact(peContact* contact)
{
    MarkTouching(m_sensor, contact, true);
}

void SensorTest::EndContact(peContact* contact)
{
    MarkTouching(m_sensor, contact, false);
}

void SensorTest::Step(Settings* settings)
{
    Test::Step(settings);

    // The forces act in the next step.
    const peCircleShape* circle = static_cast<const peCircleShape*>(m_sensor->GetShape());
    peVec2 center = m_sensor->GetBody()->GetWorldPoint(circle->m_p);
    for (int32 i = 0; i < e_count; ++i)
    {
        if (!m_touching[i])
        {
            continue;
        }

        peBody* body = m_bodies[i];
        peVec2 position = body->GetPosition();
        peVec2 d = center - position;
        // A ball at the centre has no direction to be pulled in, and normalizing a zero vector
        // would give none.
        if (d.LengthSquared() < pe_floatEpsilon * pe_floatEpsilon)
        {
            continue;
        }

        d.Normalize();
        // With d at unit length, the pull is equally strong at any distance.
        body->ApplyForce(pullForce * d, position);
    }
}
