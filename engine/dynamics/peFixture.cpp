/*
 * Builds and tears down a fixture's shape copy and proxy array, and keeps its broad-phase proxies
 * up to date as the body moves. Create reserves one proxy slot per shape child but registers
 * nothing; CreateProxies fills the slots, and DestroyProxies has to empty them before Destroy may
 * return the memory. Motion is handled either by Synchronize in one pass, or by ComputeProxyBoxes
 * followed by MoveProxies, which separates reading the broad-phase from changing it. Filter and
 * sensor changes reach existing contacts through the body's contact list, since the fixture keeps
 * no list of its own.
 */
#include "engine/dynamics/peFixture.h"

#include "engine/collision/peBroadPhase.h"
#include "engine/collision/peChainShape.h"
#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/common/peBlockAllocator.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/peWorld.h"

#include <new>

peFixture::peFixture()
    : m_density(0.0f), m_next(nullptr), m_body(nullptr), m_shape(nullptr), m_friction(0.0f),
      m_restitution(0.0f), m_proxies(nullptr), m_proxyCount(0), m_isSensor(false),
      m_userData(nullptr)
{
}

void peFixture::Create(peBlockAllocator* allocator, peBody* body, const peFixtureDef* def)
{
    peAssert(def->shape != nullptr, "a fixture definition needs a shape");

    m_userData = def->userData;
    m_friction = def->friction;
    m_restitution = def->restitution;
    m_body = body;
    m_next = nullptr;
    m_filter = def->filter;
    m_isSensor = def->isSensor;

    m_shape = def->shape->Clone(allocator);

    // Destroy works out the size of this block again from the shape's child count, so that count
    // must not change while the fixture lives.
    int32 childCount = m_shape->GetChildCount();
    m_proxies =
        static_cast<peChildProxy*>(allocator->Allocate(childCount * int32(sizeof(peChildProxy))));
    for (int32 i = 0; i < childCount; ++i)
    {
        m_proxies[i].fixture = nullptr;
        m_proxies[i].proxyId = peBroadPhase::e_nullProxy;
    }
    // Counts registered proxies, not allocated slots, so it stays 0 until CreateProxies runs
    // whatever the number of children.
    m_proxyCount = 0;

    m_density = def->density;
}

// The block size a shape copy was allocated with, by kind.
static int32 peShapeBlockSize(peShape::Type type)
{
    // The block allocator is told the size again on Free, so a shape kind added to the engine
    // needs its own case here.
    switch (type)
    {
    case peShape::e_circle:
        return int32(sizeof(peCircleShape));
    case peShape::e_edge:
        return int32(sizeof(peEdgeShape));
    case peShape::e_polygon:
        return int32(sizeof(pePolygonShape));
    case peShape::e_chain:
        return int32(sizeof(peChainShape));
    default:
        peAssert(false, "unknown shape kind");
        return 0;
    }
}

// Counterpart of Create. The child count and the shape's block size are both read while the shape
// is still alive, because neither can be asked for after its destructor has run.
void peFixture::Destroy(peBlockAllocator* allocator)
{
    peAssert(m_proxyCount == 0, "proxies must be removed before the fixture is destroyed");

    int32 childCount = m_shape->GetChildCount();
    allocator->Free(m_proxies, childCount * int32(sizeof(peChildProxy)));
    m_proxies = nullptr;

    // The virtual destructor lets a chain release its vertex array.
    int32 size = peShapeBlockSize(m_shape->GetType());
    m_shape->~peShape();
    allocator->Free(m_shape, size);
    m_shape = nullptr;
}

void peFixture::CreateProxies(peBroadPhase* broadPhase, const peTransform& xf)
{
    peAssert(m_proxyCount == 0, "proxies exist already");

    m_proxyCount = m_shape->GetChildCount();
    for (int32 i = 0; i < m_proxyCount; ++i)
    {
        peChildProxy* proxy = m_proxies + i;
        m_shape->ComputeAABB(&proxy->aabb, xf, i);
        // The broad-phase stores the slot's address as its user data, so m_proxies must not be
        // moved or freed while a proxy exists.
        proxy->proxyId = broadPhase->CreateProxy(proxy->aabb, proxy);
        proxy->fixture = this;
        proxy->childIndex = i;
    }
}

void peFixture::DestroyProxies(peBroadPhase* broadPhase)
{
    for (int32 i = 0; i < m_proxyCount; ++i)
    {
        peChildProxy* proxy = m_proxies + i;
        broadPhase->DestroyProxy(proxy->proxyId);
        proxy->proxyId = peBroadPhase::e_nullProxy;
    }
    // A zero count turns a second call into a no-op and satisfies the asserts in CreateProxies and
    // Destroy.
    m_proxyCount = 0;
}

void peFixture::Synchronize(peBroadPhase* broadPhase, const peTransform& transform1,
                            const peTransform& transform2)
{
    // This is the motion of the body's origin only; a pure rotation gives zero here and shows up
    // just in the boxes.
    peVec2 displacement = transform2.p - transform1.p;
    for (int32 i = 0; i < m_proxyCount; ++i)
    {
        ComputeProxyBox(m_proxies + i, transform1, transform2);
        broadPhase->MoveProxy(m_proxies[i].proxyId, m_proxies[i].aabb, displacement);
    }
}

void peFixture::ComputeProxyBox(peChildProxy* proxy, const peTransform& transform1,
                                const peTransform& transform2) const
{
    // One box over the whole motion keeps the broad-phase valid for the step.
    peAABB box1, box2;
    m_shape->ComputeAABB(&box1, transform1, proxy->childIndex);
    m_shape->ComputeAABB(&box2, transform2, proxy->childIndex);
    // The union of the two end boxes: x ranges of -0.5..0.5 and 1.5..2.5 combine to -0.5..2.5,
    // covering the gap between them.
    proxy->aabb.Combine(box1, box2);
}

bool peFixture::ComputeProxyBoxes(const peBroadPhase& broadPhase, const peTransform& transform1,
                                  const peTransform& transform2)
{
    // A proxy's box does not depend on the tree, so all are computed before any moves.
    bool escaped = false;
    for (int32 i = 0; i < m_proxyCount; ++i)
    {
        ComputeProxyBox(m_proxies + i, transform1, transform2);
        // Once one proxy has escaped, the containment test is skipped for the rest, but their
        // boxes are still computed above because MoveProxies hands over every one of them.
        escaped = escaped || !broadPhase.GetProxyBox(m_proxies[i].proxyId).Contains(m_proxies[i].aabb);
    }
    return escaped;
}

// Uses the boxes the last ComputeProxyBoxes left in the slots, so it has to follow that call for
// the same motion.
void peFixture::MoveProxies(peBroadPhase* broadPhase, const peVec2& displacement)
{
    for (int32 i = 0; i < m_proxyCount; ++i)
    {
        // The tree leaves a proxy inside its fat box where it is.
        broadPhase->MoveProxy(m_proxies[i].proxyId, m_proxies[i].aabb, displacement);
    }
}

void peFixture::SetFilterData(const peFilter& filter)
{
    m_filter = filter;
    Refilter();
}

// Works in two halves: contacts that exist are flagged for another filter check, and the proxies
// are touched so that pairs without a contact come up again.
void peFixture::Refilter()
{
    if (m_body == nullptr)
    {
        return;
    }

    for (peContactLink* link = m_body->GetContactList(); link != nullptr; link = link->next)
    {
        peContact* contact = link->contact;
        // The list belongs to the body and also holds contacts of its other fixtures; this one may
        // be on either side.
        if (contact->GetFixtureA() == this || contact->GetFixtureB() == this)
        {
            contact->FlagForFiltering();
        }
    }

    peWorld* world = m_body->GetWorld();
    if (world == nullptr)
    {
        return;
    }

    // Pairs the old filter rejected have no contact; touching offers them again.
    peBroadPhase* broadPhase = &world->m_contactManager.m_broadPhase;
    for (int32 i = 0; i < m_proxyCount; ++i)
    {
        broadPhase->TouchProxy(m_proxies[i].proxyId);
    }
}

void peFixture::SetSensor(bool sensor)
{
    // Setting the value it already has neither wakes the body nor visits its contacts.
    if (sensor != m_isSensor)
    {
        m_body->SetAwake(true);
        m_isSensor = sensor;

        // The contacts keep a copy for the step's inner loops.
        for (peContactLink* link = m_body->GetContactList(); link != nullptr; link = link->next)
        {
            peContact* contact = link->contact;
            if (contact->m_fixtureA == this || contact->m_fixtureB == this)
            {
                contact->UpdateSensorFlag();
            }
        }
    }
}
