#include "engine/dynamics/peContactManager.h"

#include "engine/common/pePrefetch.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peLinkList.h"
#include "engine/dynamics/peWorld.h"
#include "engine/dynamics/peWorldCallbacks.h"

namespace
{
// How far ahead of the contact being updated its successors are fetched, and their fixtures.
constexpr int32 pe_contactFetchDistance = 5;
constexpr int32 pe_fixtureFetchDistance = 2;

peContact* peSkipContacts(peContact* contact, int32 count)
{
    for (int32 i = 0; i < count && contact != nullptr; ++i)
    {
        contact = contact->GetNext();
    }
    return contact;
}
} // namespace

peContactManager::peContactManager()
    : m_contactList(nullptr), m_contactCount(0), m_contactFilter(&pe_defaultFilter),
      m_contactListener(&pe_defaultListener), m_allocator(nullptr),
      m_walkedContact(nullptr)
{
}

void peContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB)
{
    peChildProxy* proxyA = static_cast<peChildProxy*>(proxyUserDataA);
    peChildProxy* proxyB = static_cast<peChildProxy*>(proxyUserDataB);

    peFixture* fixtureA = proxyA->fixture;
    peFixture* fixtureB = proxyB->fixture;
    int32 indexA = proxyA->childIndex;
    int32 indexB = proxyB->childIndex;

    peBody* bodyA = fixtureA->GetBody();
    peBody* bodyB = fixtureB->GetBody();

    if (bodyA == bodyB)
    {
        return;
    }

    // The pair may be reported again while its contact lives, in either order.
    if (m_contactTable.Contains(fixtureA, indexA, fixtureB, indexB))
    {
        return;
    }

    if (!bodyB->ShouldCollide(bodyA))
    {
        return;
    }

    // A filter that destroyed a fixture would free the proxies the pair search walks.
    peAssert(bodyA->GetWorld()->IsLocked(), "the contact filter runs with the world locked");
    if (m_contactFilter != nullptr && !m_contactFilter->ShouldCollide(fixtureA, fixtureB))
    {
        return;
    }

    peContact* contact = peContact::Create(fixtureA, indexA, fixtureB, indexB, m_allocator);
    if (contact == nullptr)
    {
        return;
    }

    // The registry may have exchanged the fixtures.
    fixtureA = contact->GetFixtureA();
    fixtureB = contact->GetFixtureB();
    bodyA = fixtureA->GetBody();
    bodyB = fixtureB->GetBody();

    contact->m_prev = nullptr;
    contact->m_next = m_contactList;
    if (m_contactList != nullptr)
    {
        m_contactList->m_prev = contact;
    }
    m_contactList = contact;

    contact->m_nodeA.contact = contact;
    contact->m_nodeA.other = bodyB;
    peLinkPushFront(bodyA->m_contactList, &contact->m_nodeA);

    contact->m_nodeB.contact = contact;
    contact->m_nodeB.other = bodyA;
    peLinkPushFront(bodyB->m_contactList, &contact->m_nodeB);
    m_contactTable.Insert(contact);

    bodyA->SetAwake(true);
    bodyB->SetAwake(true);

    ++m_contactCount;
}

void peContactManager::FindNewContacts()
{
    m_broadPhase.UpdatePairs(this);
}

void peContactManager::Destroy(peContact* contact)
{
    peFixture* fixtureA = contact->GetFixtureA();
    peFixture* fixtureB = contact->GetFixtureB();
    peBody* bodyA = fixtureA->GetBody();
    peBody* bodyB = fixtureB->GetBody();

    // A listener that could destroy would free contacts the caller still walks.
    peAssert(bodyA->GetWorld()->IsLocked(), "contact ends are reported with the world locked");
    peAssert(m_walkedContact == nullptr || m_walkedContact == contact,
             "only the current contact may be destroyed while the contact list is walked");

    if (m_contactListener != nullptr && contact->IsTouching())
    {
        m_contactListener->EndContact(contact);
    }

    if (contact->m_prev != nullptr)
    {
        contact->m_prev->m_next = contact->m_next;
    }
    if (contact->m_next != nullptr)
    {
        contact->m_next->m_prev = contact->m_prev;
    }
    if (contact == m_contactList)
    {
        m_contactList = contact->m_next;
    }

    peLinkRemove(bodyA->m_contactList, &contact->m_nodeA);
    peLinkRemove(bodyB->m_contactList, &contact->m_nodeB);
    m_contactTable.Remove(contact);

    peContact::Destroy(contact, m_allocator);
    --m_contactCount;
}

void peContactManager::Collide()
{
    // The list runs through contacts scattered over the heap, one cache miss per link and more
    // for the fixtures. Contacts a few links ahead are fetched, then the fixtures of nearer
    // ones, so that the update seldom waits. Only the current contact can be destroyed here (a
    // locked world refuses the rest), so the pointers ahead stay valid.
    peContact* contact = m_contactList;
    peContact* fixturesAhead = peSkipContacts(contact, pe_fixtureFetchDistance);
    peContact* contactAhead =
        peSkipContacts(fixturesAhead, pe_contactFetchDistance - pe_fixtureFetchDistance);
    while (contact != nullptr)
    {
        if (contactAhead != nullptr)
        {
            pePrefetch(contactAhead);
            contactAhead = contactAhead->GetNext();
        }
        if (fixturesAhead != nullptr)
        {
            pePrefetch(fixturesAhead->GetFixtureA());
            pePrefetch(fixturesAhead->GetFixtureB());
            fixturesAhead = fixturesAhead->GetNext();
        }

        peFixture* fixtureA = contact->GetFixtureA();
        peFixture* fixtureB = contact->GetFixtureB();
        int32 indexA = contact->GetChildIndexA();
        int32 indexB = contact->GetChildIndexB();
        peBody* bodyA = fixtureA->GetBody();
        peBody* bodyB = fixtureB->GetBody();

        // Read before the contact may be destroyed.
        peContact* next = contact->GetNext();
        m_walkedContact = contact;

        if ((contact->m_flags & peContact::e_filterFlag) != 0)
        {
            if (!bodyB->ShouldCollide(bodyA))
            {
                Destroy(contact);
                contact = next;
                continue;
            }

            if (m_contactFilter != nullptr && !m_contactFilter->ShouldCollide(fixtureA, fixtureB))
            {
                Destroy(contact);
                contact = next;
                continue;
            }

            contact->m_flags &= ~peContact::e_filterFlag;
        }

        bool activeA = bodyA->IsAwake() && bodyA->m_type != pe_staticBody;
        bool activeB = bodyB->IsAwake() && bodyB->m_type != pe_staticBody;

        // Resting pairs keep their contact and manifold untouched.
        if (!activeA && !activeB)
        {
            contact = next;
            continue;
        }

        int32 proxyIdA = fixtureA->m_proxies[indexA].proxyId;
        int32 proxyIdB = fixtureB->m_proxies[indexB].proxyId;
        if (!m_broadPhase.TestOverlap(proxyIdA, proxyIdB))
        {
            Destroy(contact);
            contact = next;
            continue;
        }

        contact->Update(m_contactListener);
        contact = next;
    }
    m_walkedContact = nullptr;
}
