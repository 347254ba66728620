/*
 * Drops a fast circle towards a raised static box and decides, before their contact is solved,
 * whether the box may hold it. The constructor keeps both fixtures and the height of the box's
 * top; PreSolve compares the circle's centre with that height and switches the contact off while
 * the centre is too low.
 */
#include "app/scenes/OneSidedPlatform.h"

#include "app/framework/SceneKit.h"
#include "engine/dynamics/contacts/peContact.h"

OneSidedPlatform::OneSidedPlatform()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-20.0f, 0.0f), peVec2(20.0f, 0.0f));

    peBody* platform = MakeBody(m_world, pe_staticBody, peVec2(0.0f, 10.0f));
    m_platform = AddBox(platform, 3.0f, 0.5f, 0.0f);
    m_top = 10.0f + 0.5f;

    m_radius = 0.5f;
    peBody* actor = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 12.0f));
    peCircleShape circle;
    circle.m_radius = m_radius;
    m_character = actor->CreateFixture(&circle, 20.0f);
    actor->SetLinearVelocity(peVec2(0.0f, -50.0f));
}

void OneSidedPlatform::PreSolve(peContact* contact, const peManifold* oldManifold)
{
    Test::PreSolve(contact, oldManifold);

    peFixture* fixtureA = contact->GetFixtureA();
    peFixture* fixtureB = contact->GetFixtureB();
    // Passing both tests leaves the platform and the actor as the pair, in either order.
    if (fixtureA != m_platform && fixtureA != m_character)
    {
        return;
    }
    if (fixtureB != m_platform && fixtureB != m_character)
    {
        return;
    }

    // The margin lets an actor resting on the top, sunk in by the contact slop, stay held.
    const peVec2& position = m_character->GetBody()->GetPosition();
    // The centre of a circle just touching the top is at 10.5 + 0.5 = 11, so the limit is 11 less
    // three tolerances.
    if (position.y < m_top + m_radius - 3.0f * pe_linearTolerance)
    {
        contact->SetEnabled(false);
    }
}

void OneSidedPlatform::Step(Settings* settings)
{
    Test::Step(settings);
}
