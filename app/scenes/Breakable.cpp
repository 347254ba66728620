#include "app/scenes/Breakable.h"

#include "app/framework/SceneKit.h"
#include "engine/dynamics/contacts/peContact.h"

Breakable::Breakable()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.position.Set(0.0f, 40.0f);
    bd.angle = 0.25f * pe_piValue;
    m_body1 = m_world->CreateBody(&bd);

    m_shape1.SetAsBox(0.5f, 0.5f, peVec2(-0.5f, 0.0f), 0.0f);
    m_piece1 = m_body1->CreateFixture(&m_shape1, 1.0f);
    m_shape2.SetAsBox(0.5f, 0.5f, peVec2(0.5f, 0.0f), 0.0f);
    m_piece2 = m_body1->CreateFixture(&m_shape2, 1.0f);

    m_velocity.SetZero();
    m_angularVelocity = 0.0f;
    m_break = false;
    m_broken = false;
}

void Breakable::PostSolve(peContact* contact, const peContactImpulse* impulse)
{
    if (m_broken)
    {
        return;
    }

    // The body cannot change inside the step; the break waits for the next Step.
    const int32 count = contact->GetManifold()->pointCount;
    float32 maxImpulse = 0.0f;
    for (int32 i = 0; i < count; ++i)
    {
        // Points are compared, not summed: two points of 30 N·s give 30 and break nothing, and
        // exactly 40 does not break either.
        maxImpulse = peMax(maxImpulse, impulse->normalImpulses[i]);
    }

    if (maxImpulse > breakImpulse)
    {
        m_break = true;
    }
}

void Breakable::Break()
{
    peBody* body1 = m_piece1->GetBody();
    // Read before the fixture goes, because losing it moves the centre of mass to the remaining
    // half.
    peVec2 center = body1->GetWorldCenter();

    // m_piece2 dangles from here until CreateFixture below replaces it.
    body1->DestroyFixture(m_piece2);

    peBodyDef bd;
    bd.type = pe_dynamicBody;
    // With the same origin and angle, the offset stored in m_shape2 puts the new half exactly
    // where the old one was.
    bd.position = body1->GetPosition();
    bd.angle = body1->GetAngle();
    peBody* body2 = m_world->CreateBody(&bd);
    m_piece2 = body2->CreateFixture(&m_shape2, 1.0f);

    // Each half moves as its point of the whole body moved: v + w × (c_i − c).
    peVec2 center1 = body1->GetWorldCenter();
    peVec2 center2 = body2->GetWorldCenter();
    peVec2 velocity1 = m_velocity + peCross(m_angularVelocity, center1 - center);
    // With w = 2 rad/s and an offset of (0.5, 0), the cross product adds (0, 1) m/s.
    peVec2 velocity2 = m_velocity + peCross(m_angularVelocity, center2 - center);

    body1->SetAngularVelocity(m_angularVelocity);
    body1->SetLinearVelocity(velocity1);
    body2->SetAngularVelocity(m_angularVelocity);
    body2->SetLinearVelocity(velocity2);
}

void Breakable::Step(Settings* settings)
{
    if (m_break)
    {
        Break();
        m_broken = true;
        m_break = false;
    }
    else if (!m_broken)
    {
        // Skipped when a break is pending, since by then the impact has already changed the body's
        // velocity.
        m_velocity = m_body1->GetLinearVelocity();
        m_angularVelocity = m_body1->GetAngularVelocity();
    }

    Test::Step(settings);
}

void Breakable::WorldRestored()
{
    // Whole again when the breakable body carries both pieces (the second made last, so
    // first in its list); otherwise it stays broken and the second piece is not followed.
    peFixture* first = m_body1->GetFixtureList();
    m_break = false;
    if (first != nullptr && first->GetNext() != nullptr)
    {
        m_piece2 = first;
        m_piece1 = first->GetNext();
        m_broken = false;
    }
    else
    {
        m_piece1 = first;
        m_piece2 = nullptr;
        m_broken = true;
    }
}
