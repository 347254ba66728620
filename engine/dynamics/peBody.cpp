#include "engine/dynamics/peBody.h"

#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/joints/peJoint.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"

#include <new>

peBody::peBody(const peBodyDef* def, peWorld* world)
{
    peAssert(def->position.IsValid(), "body position must be finite");
    peAssert(def->linearVelocity.IsValid(), "body velocity must be finite");
    peAssert(peIsValid(def->angle), "body angle must be finite");
    peAssert(peIsValid(def->angularVelocity), "body angular velocity must be finite");
    peAssert(peIsValid(def->angularDamping) && def->angularDamping >= 0.0f,
             "angular damping must be non-negative");
    peAssert(peIsValid(def->linearDamping) && def->linearDamping >= 0.0f,
             "linear damping must be non-negative");

    m_flags = 0;
    if (def->bullet)
    {
        m_flags |= e_bulletFlag;
    }
    if (def->fixedRotation)
    {
        m_flags |= e_fixedRotationFlag;
    }
    if (def->allowSleep)
    {
        m_flags |= e_autoSleepFlag;
    }
    if (def->awake)
    {
        m_flags |= e_awakeFlag;
    }
    if (def->active)
    {
        m_flags |= e_activeFlag;
    }

    m_world = world;
    m_islandIndex = 0;

    m_xf.p = def->position;
    m_xf.q.Set(def->angle);

    m_sweep.localCenter.SetZero();
    m_sweep.c0 = m_xf.p;
    m_sweep.c = m_xf.p;
    m_sweep.a0 = def->angle;
    m_sweep.a = def->angle;
    m_sweep.alpha0 = 0.0f;

    m_jointList = nullptr;
    m_contactList = nullptr;
    m_prev = nullptr;
    m_next = nullptr;

    // A static body never moves: a velocity in its definition would carry it along
    // whenever an island solves it with a dynamic body.
    m_linearVelocity = def->type == pe_staticBody ? peVec2_zero : def->linearVelocity;
    m_angularVelocity = def->type == pe_staticBody ? 0.0f : def->angularVelocity;

    m_linearDamping = def->linearDamping;
    m_angularDamping = def->angularDamping;
    m_gravityScale = def->gravityScale;

    m_force.SetZero();
    m_torque = 0.0f;

    m_sleepTime = 0.0f;

    m_type = def->type;
    if (m_type == pe_dynamicBody)
    {
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }
    else
    {
        m_mass = 0.0f;
        m_invMass = 0.0f;
    }
    m_I = 0.0f;
    m_invI = 0.0f;

    m_userData = def->userData;
    m_stamp = peWorld::NewStamp();

    m_fixtureList = nullptr;
    m_fixtureCount = 0;
}

void peBody::SetBullet(bool flag)
{
    if (flag)
    {
        m_flags |= e_bulletFlag;
    }
    else
    {
        m_flags &= uint16(~e_bulletFlag);
    }
    for (peContactLink* link = m_contactList; link != nullptr; link = link->next)
    {
        link->contact->UpdateImpactPair();
    }
}

void peBody::SetType(peBodyType type)
{
    if (m_world->IsLocked())
    {
        return;
    }
    if (m_type == type)
    {
        return;
    }

    // Dropping the contacts below reports their ends.
    peWorld::ReportScope lock(m_world);

    m_type = type;
    ResetMassData();

    if (m_type == pe_staticBody)
    {
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
        m_sweep.a0 = m_sweep.a;
        m_sweep.c0 = m_sweep.c;
        SynchronizeFixtures();
    }

    SetAwake(true);

    m_force.SetZero();
    m_torque = 0.0f;

    // A type change alters which pairs may collide: rebuild them from scratch.
    DestroyContacts();

    peBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (peFixture* f = m_fixtureList; f != nullptr; f = f->m_next)
    {
        for (int32 i = 0; i < f->m_proxyCount; ++i)
        {
            broadPhase->TouchProxy(f->m_proxies[i].proxyId);
        }
    }
}

peFixture* peBody::CreateFixture(const peFixtureDef* def)
{
    if (m_world->IsLocked())
    {
        return nullptr;
    }

    peBlockAllocator* allocator = &m_world->m_blockAllocator;

    void* memory = allocator->Allocate(int32(sizeof(peFixture)));
    peFixture* fixture = new (memory) peFixture;
    fixture->Create(allocator, this, def);
    fixture->m_stamp = peWorld::NewStamp();

    if (IsActive())
    {
        fixture->CreateProxies(&m_world->m_contactManager.m_broadPhase, m_xf);
    }

    fixture->m_next = m_fixtureList;
    m_fixtureList = fixture;
    ++m_fixtureCount;

    fixture->m_body = this;

    if (fixture->m_density > 0.0f)
    {
        ResetMassData();
    }

    // Its pairs are found at the start of the next step.
    m_world->m_flags |= peWorld::e_newFixture;

    return fixture;
}

peFixture* peBody::CreateFixture(const peShape* shape, float32 density)
{
    peFixtureDef def;
    def.shape = shape;
    def.density = density;
    return CreateFixture(&def);
}

void peBody::DestroyFixture(peFixture* fixture)
{
    if (m_world->IsLocked())
    {
        return;
    }

    // Freeing another body's fixture would leave its owner with a dangling entry.
    peAssert(fixture->m_body == this, "the fixture belongs to another body");
    if (fixture->m_body != this)
    {
        return;
    }

    peFixture** node = &m_fixtureList;
    while (*node != nullptr && *node != fixture)
    {
        node = &(*node)->m_next;
    }
    peAssert(*node == fixture, "the fixture is not in the body's list");
    if (*node != fixture)
    {
        return;
    }
    *node = fixture->m_next;

    // The contact listener hears of the ends of this fixture's contacts.
    peWorld::ReportScope lock(m_world);

    peContactLink* link = m_contactList;
    while (link != nullptr)
    {
        peContact* contact = link->contact;
        link = link->next;

        if (contact->GetFixtureA() == fixture || contact->GetFixtureB() == fixture)
        {
            m_world->m_contactManager.Destroy(contact);
        }
    }

    peBlockAllocator* allocator = &m_world->m_blockAllocator;

    if (IsActive())
    {
        fixture->DestroyProxies(&m_world->m_contactManager.m_broadPhase);
    }

    fixture->Destroy(allocator);
    fixture->m_body = nullptr;
    fixture->m_next = nullptr;
    fixture->~peFixture();
    allocator->Free(fixture, int32(sizeof(peFixture)));

    --m_fixtureCount;

    ResetMassData();
}

// The inertia about the centre of mass from the inertia about the body origin. What is
// left after the centre's share is taken is only rounding when it is below a few float
// steps of the origin inertia (a small shape far from its body origin): its inverse
// would be noise of any size, so the body does not turn instead. 0 for nothing left.
static float32 peCentralInertia(float32 originInertia, float32 mass, const peVec2& center)
{
    float32 central = originInertia - mass * peDot(center, center);
    return central > 16.0f * pe_floatEpsilon * originInertia ? central : 0.0f;
}

// Moves the centre of mass to localCenter while keeping the origin in place; the
// velocity of the new centre follows from the rotation about the old one.
static void peMoveCenter(peMotionSweep* sweep, const peTransform& xf, const peVec2& localCenter,
                         float32 angularVelocity, peVec2* linearVelocity)
{
    // Read before the sweep is overwritten, since the velocity change needs the shift. At 2 rad/s,
    // a centre moved by (1, 0) gains (0, 2) in linear velocity.
    peVec2 oldCenter = sweep->c;
    sweep->localCenter = localCenter;
    sweep->c0 = sweep->c = peMul(xf, sweep->localCenter);

    *linearVelocity += peCross(angularVelocity, sweep->c - oldCenter);
}

void peBody::ResetMassData()
{
    m_mass = 0.0f;
    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;
    m_sweep.localCenter.SetZero();

    if (m_type == pe_staticBody || m_type == pe_kinematicBody)
    {
        m_sweep.c0 = m_xf.p;
        m_sweep.c = m_xf.p;
        m_sweep.a0 = m_sweep.a;
        return;
    }

    peAssert(m_type == pe_dynamicBody, "unknown body type");

    peVec2 localCenter = peVec2_zero;
    for (peFixture* f = m_fixtureList; f != nullptr; f = f->m_next)
    {
        if (f->m_density == 0.0f)
        {
            continue;
        }

        peMassData massData;
        f->GetMassData(&massData);
        m_mass += massData.mass;
        localCenter += massData.mass * massData.center;
        m_I += massData.I;
    }

    if (m_mass > 0.0f)
    {
        m_invMass = 1.0f / m_mass;
        localCenter *= m_invMass;
    }
    else
    {
        // Every dynamic body needs a positive mass to respond to forces.
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }

    if (m_I > 0.0f && (m_flags & e_fixedRotationFlag) == 0)
    {
        // Inertia about the centre of mass. A small shape far from the body
        // origin can lose all of it to rounding; the body then does not turn
        // rather than getting a negative or infinite inverse.
        m_I = peCentralInertia(m_I, m_mass, localCenter);
        m_invI = m_I > 0.0f ? 1.0f / m_I : 0.0f;
    }
    else
    {
        m_I = 0.0f;
        m_invI = 0.0f;
    }

    peMoveCenter(&m_sweep, m_xf, localCenter, m_angularVelocity, &m_linearVelocity);
}

void peBody::SetMassData(const peMassData* massData)
{
    if (m_world->IsLocked())
    {
        return;
    }
    if (m_type != pe_dynamicBody)
    {
        return;
    }

    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;

    m_mass = massData->mass;
    if (m_mass <= 0.0f)
    {
        m_mass = 1.0f;
    }
    m_invMass = 1.0f / m_mass;

    if (massData->I > 0.0f && (m_flags & e_fixedRotationFlag) == 0)
    {
        // Nothing left about the centre (a body's own mass data when rounding took
        // its inertia) makes a body that does not turn, as ResetMassData does.
        peAssert(massData->I - m_mass * peDot(massData->center, massData->center) >=
                     -1e-4f * massData->I,
                 "inertia about the origin is below the centre of mass's share");
        m_I = peCentralInertia(massData->I, m_mass, massData->center);
        m_invI = m_I > 0.0f ? 1.0f / m_I : 0.0f;
    }

    peMoveCenter(&m_sweep, m_xf, massData->center, m_angularVelocity, &m_linearVelocity);
}

bool peBody::ShouldCollide(const peBody* other) const
{
    // At least one of the two must be dynamic, since contacts between static and kinematic bodies
    // could move neither.
    if (m_type != pe_dynamicBody && other->m_type != pe_dynamicBody)
    {
        return false;
    }

    for (const peJointLink* link = m_jointList; link != nullptr; link = link->next)
    {
        // One joint that forbids collision is enough, even if another joint between the same
        // bodies allows it.
        if (link->other == other && !link->joint->GetCollideConnected())
        {
            return false;
        }
    }

    return true;
}

void peBody::SetTransform(const peVec2& position, float32 angle)
{
    if (m_world->IsLocked())
    {
        return;
    }

    m_xf.q.Set(angle);
    m_xf.p = position;

    m_sweep.c = peMul(m_xf, m_sweep.localCenter);
    m_sweep.a = angle;

    m_sweep.c0 = m_sweep.c;
    m_sweep.a0 = angle;

    // The contact filter runs in the search for new pairs.
    peWorld::ReportScope lock(m_world);

    peBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (peFixture* f = m_fixtureList; f != nullptr; f = f->m_next)
    {
        f->Synchronize(broadPhase, m_xf, m_xf);
    }

    m_world->m_contactManager.FindNewContacts();
}

peTransform peBody::GetSweepStartTransform() const
{
    peTransform xf1;
    xf1.q.Set(m_sweep.a0);
    xf1.p = m_sweep.c0 - peMul(xf1.q, m_sweep.localCenter);
    return xf1;
}

void peBody::SynchronizeFixtures()
{
    peTransform xf1 = GetSweepStartTransform();
    peBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (peFixture* f = m_fixtureList; f != nullptr; f = f->m_next)
    {
        f->Synchronize(broadPhase, xf1, m_xf);
    }
}

bool peBody::ComputeFixtureBoxes()
{
    peTransform xf1 = GetSweepStartTransform();
    const peBroadPhase& broadPhase = m_world->m_contactManager.m_broadPhase;
    bool escaped = false;
    for (peFixture* f = m_fixtureList; f != nullptr; f = f->m_next)
    {
        escaped = f->ComputeProxyBoxes(broadPhase, xf1, m_xf) || escaped;
    }
    return escaped;
}

void peBody::MoveFixtureProxies()
{
    peVec2 displacement = m_xf.p - GetSweepStartTransform().p;
    peBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (peFixture* f = m_fixtureList; f != nullptr; f = f->m_next)
    {
        f->MoveProxies(broadPhase, displacement);
    }
}

void peBody::SetActive(bool flag)
{
    // Deactivating frees contacts and proxies that the running step is walking.
    if (m_world->IsLocked())
    {
        return;
    }

    if (flag == IsActive())
    {
        return;
    }

    // Dropping the contacts reports their ends.
    peWorld::ReportScope lock(m_world);

    peBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;

    if (flag)
    {
        m_flags |= e_activeFlag;

        // Contacts follow at the next pair search.
        for (peFixture* f = m_fixtureList; f != nullptr; f = f->m_next)
        {
            f->CreateProxies(broadPhase, m_xf);
        }
    }
    else
    {
        m_flags &= ~e_activeFlag;

        for (peFixture* f = m_fixtureList; f != nullptr; f = f->m_next)
        {
            f->DestroyProxies(broadPhase);
        }

        DestroyContacts();
    }
}

void peBody::SetFixedRotation(bool flag)
{
    if (flag == IsFixedRotation())
    {
        return;
    }

    if (flag)
    {
        m_flags |= e_fixedRotationFlag;
    }
    else
    {
        m_flags &= ~e_fixedRotationFlag;
    }

    // Cleared before the mass update, because peMoveCenter would otherwise turn leftover spin into
    // linear velocity if the centre shifts.
    m_angularVelocity = 0.0f;

    ResetMassData();
}

void peBody::DestroyContacts()
{
    peContactLink* link = m_contactList;
    while (link != nullptr)
    {
        // Destroy unlinks the current link.
        peContactLink* next = link->next;
        m_world->m_contactManager.Destroy(link->contact);
        link = next;
    }
    m_contactList = nullptr;
}
