#include "engine/dynamics/peContactManager.h"

#include "engine/common/pePrefetch.h"
#include "engine/common/peTaskSystem.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peLinkList.h"
#include "engine/dynamics/peWorld.h"
#include "engine/dynamics/peWorldCallbacks.h"

#include <cstring>

namespace
{
// How far ahead of the contact being updated its successors are fetched, and their fixtures.
constexpr int32 pe_contactFetchDistance = 5;
// Must stay below pe_contactFetchDistance, because reading a contact's fixture pointers touches
// the contact itself. With 5 and 2, a contact is fetched five iterations before its turn and its
// fixtures three iterations later.
constexpr int32 pe_fixtureFetchDistance = 2;

// Gives null when the list ends within count links, and null for a null start, so Collide can
// chain two calls on a short or empty list.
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
      m_contactListener(&pe_defaultListener), m_allocator(nullptr), m_contactArray(nullptr),
      m_arrayCount(0), m_arrayCapacity(0), m_arrayHoles(0), m_arrayValid(true), m_updateActions(nullptr), m_updateRecords(nullptr), m_updateCapacity(0),
      m_recordCapacity(0), m_walkedContact(nullptr)
{
}

peContactManager::~peContactManager()
{
    peFree(m_contactArray);
    peFree(m_updateActions);
    peFree(m_updateRecords);
}

void peContactManager::LinkContact(peContact* contact)
{
    peBody* bodyA = contact->GetFixtureA()->GetBody();
    peBody* bodyB = contact->GetFixtureB()->GetBody();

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

    LinkContact(contact);
    AppendToArray(contact);

    bodyA->SetAwake(true);
    bodyB->SetAwake(true);

    ++m_contactCount;
}

void peContactManager::ForgetContactArray()
{
    // Appending behind the freed entries would let a later compaction read them.
    m_arrayCount = 0;
    m_arrayHoles = 0;
    m_arrayValid = false;
}

bool peContactManager::InArray(const peContact* contact) const
{
    int32 index = contact->m_arrayIndex;
    return 0 <= index && index < m_arrayCount && m_contactArray[index] == contact;
}

void peContactManager::AppendToArray(peContact* contact)
{
    // The list's other contacts must all be in the array for this one to join it; the newest
    // tells, as every contact linked since the array was built was linked at the front.
    if (contact->m_next != nullptr && !InArray(contact->m_next))
    {
        m_arrayValid = false;
    }
    if (m_arrayCount == m_arrayCapacity && 2 * m_arrayHoles >= m_arrayCount && m_arrayCount > 0)
    {
        // Half holes: closing them is cheaper than growing over them.
        if (m_arrayValid)
        {
            CompactArray();
        }
        else
        {
            // It may name freed contacts: forget it until it is rebuilt from the list.
            m_arrayCount = 0;
            m_arrayHoles = 0;
        }
    }
    if (m_arrayCount == m_arrayCapacity)
    {
        int32 capacity = peMax(64, 2 * m_arrayCapacity);
        peContact** array = static_cast<peContact**>(peAlloc(capacity * int32(sizeof(peContact*))));
        if (m_arrayCount > 0)
        {
            memcpy(array, m_contactArray, size_t(m_arrayCount) * sizeof(peContact*));
        }
        peFree(m_contactArray);
        m_contactArray = array;
        m_arrayCapacity = capacity;
    }
    contact->m_arrayIndex = m_arrayCount;
    m_contactArray[m_arrayCount++] = contact;
}

void peContactManager::RebuildArray()
{
    if (m_contactCount > m_arrayCapacity)
    {
        int32 capacity = peMax(m_contactCount, 2 * m_arrayCapacity);
        peFree(m_contactArray);
        m_contactArray = static_cast<peContact**>(peAlloc(capacity * int32(sizeof(peContact*))));
        m_arrayCapacity = capacity;
    }
    // The list runs newest first.
    int32 index = m_contactCount;
    for (peContact* contact = m_contactList; contact != nullptr; contact = contact->m_next)
    {
        peAssert(index > 0, "the contact list is longer than the count");
        --index;
        contact->m_arrayIndex = index;
        m_contactArray[index] = contact;
    }
    m_arrayCount = m_contactCount;
    m_arrayHoles = 0;
    m_arrayValid = true;
}

void peContactManager::CompactArray()
{
    int32 kept = 0;
    for (int32 i = 0; i < m_arrayCount; ++i)
    {
        peContact* contact = m_contactArray[i];
        if (contact != nullptr)
        {
            contact->m_arrayIndex = kept;
            m_contactArray[kept++] = contact;
        }
    }
    m_arrayCount = kept;
    m_arrayHoles = 0;
}

peContact** peContactManager::ContactArray(int32* count)
{
    // A restored world links its contacts without the manager: they carry no place, and
    // the newest of them heads the list.
    bool valid = m_arrayValid && m_arrayCount - m_arrayHoles == m_contactCount &&
                 (m_contactList == nullptr || InArray(m_contactList));
    if (!valid)
    {
        RebuildArray();
    }
    else if (4 * m_arrayHoles > m_arrayCount)
    {
        CompactArray();
    }
    *count = m_arrayCount;
    return m_contactArray;
}

void peContactManager::FindNewContacts(peTaskSystem* tasks, int32 threshold)
{
    m_broadPhase.UpdatePairs(this, tasks, threshold);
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
    if (InArray(contact))
    {
        m_contactArray[contact->m_arrayIndex] = nullptr;
        ++m_arrayHoles;
    }
    else
    {
        m_arrayValid = false;
    }

    peContact::Destroy(contact, m_allocator);
    --m_contactCount;
}

namespace
{
// Contacts one worker takes at a time.
constexpr int32 pe_contactRange = 32;

// What the serial pass must still do for a contact the workers looked at.
enum peUpdateAction : uint8
{
    pe_updateDone,    ///< updated in place, the touching state kept
    pe_updateWake,    ///< updated in place; the touching state changed, so wake both bodies
    pe_updateApart,   ///< the fat boxes parted: destroy it
    pe_updateResting, ///< both bodies were resting: update it only if one has been woken since
    pe_updateFilter   ///< flagged for filtering: the serial pass does all of it
};

struct peCollideTask
{
    peContactManager* manager;
    peContact** contacts;
    uint8* actions;
    peContactManager::UpdateRecord* records;
};

bool peIsResting(const peBody* body)
{
    return !body->IsAwake() || body->GetType() == pe_staticBody;
}
} // namespace

void peContactManager::Collide(peTaskSystem* tasks, int32 threshold)
{
    if (tasks == nullptr || m_contactCount < threshold || m_contactCount == 0)
    {
        CollideSerial();
        return;
    }
    CollideParallel(tasks);
}

inline void peContactManager::CollideOne(peContact* contact)
{
    peFixture* fixtureA = contact->GetFixtureA();
    peFixture* fixtureB = contact->GetFixtureB();
    peBody* bodyA = fixtureA->GetBody();
    peBody* bodyB = fixtureB->GetBody();

    if ((contact->m_flags & peContact::e_filterFlag) != 0)
    {
        if (!bodyB->ShouldCollide(bodyA))
        {
            Destroy(contact);
            return;
        }

        if (m_contactFilter != nullptr && !m_contactFilter->ShouldCollide(fixtureA, fixtureB))
        {
            Destroy(contact);
            return;
        }

        contact->m_flags &= ~peContact::e_filterFlag;
    }

    // Resting pairs keep their contact and manifold untouched.
    if (peIsResting(bodyA) && peIsResting(bodyB))
    {
        return;
    }

    int32 proxyIdA = fixtureA->m_proxies[contact->GetChildIndexA()].proxyId;
    int32 proxyIdB = fixtureB->m_proxies[contact->GetChildIndexB()].proxyId;
    if (!m_broadPhase.TestOverlap(proxyIdA, proxyIdB))
    {
        Destroy(contact);
        return;
    }

    contact->Update(m_contactListener);
}

void peContactManager::CollideOne(peContact* contact, const UpdateRecord& record)
{
    // A listener called earlier in the walk may have changed what the workers assumed: a
    // body put to sleep, a fixture made a sensor or flagged for filtering. Any of these
    // sends the contact down the serial path; the transforms and the fat boxes cannot
    // change while the world is locked.
    peBody* bodyA = contact->GetFixtureA()->GetBody();
    peBody* bodyB = contact->GetFixtureB()->GetBody();
    if (!record.computed || (contact->m_flags & peContact::e_filterFlag) != 0 ||
        (peIsResting(bodyA) && peIsResting(bodyB)) || record.sensor != contact->HasSensor())
    {
        CollideOne(contact);
        return;
    }
    contact->ApplyManifold(record.manifold, record.touching, m_contactListener);
}

void peContactManager::ReserveUpdates(int32 count, bool records)
{
    if (count > m_updateCapacity)
    {
        int32 capacity = peMax(count, 2 * m_updateCapacity);
        peFree(m_updateActions);
        m_updateActions = static_cast<uint8*>(peAlloc(capacity));
        m_updateCapacity = capacity;
    }
    if (records && count > m_recordCapacity)
    {
        int32 capacity = peMax(count, 2 * m_recordCapacity);
        peFree(m_updateRecords);
        m_updateRecords = static_cast<UpdateRecord*>(peAlloc(capacity * int32(sizeof(UpdateRecord))));
        m_recordCapacity = capacity;
    }
}

void peContactManager::ComputeUpdates(int32 startIndex, int32 endIndex, void* context)
{
    peCollideTask* task = static_cast<peCollideTask*>(context);
    const peBroadPhase& broadPhase = task->manager->m_broadPhase;
    for (int32 i = startIndex; i < endIndex; ++i)
    {
        peContact* contact = task->contacts[i];
        if (i + pe_fixtureFetchDistance < endIndex)
        {
            peContact* ahead = task->contacts[i + pe_fixtureFetchDistance];
            if (ahead != nullptr)
            {
                pePrefetch(ahead->GetFixtureA());
                pePrefetch(ahead->GetFixtureB());
            }
        }
        if (contact == nullptr)
        {
            task->actions[i] = pe_updateDone;
            continue;
        }
        if ((contact->m_flags & peContact::e_filterFlag) != 0)
        {
            task->actions[i] = pe_updateFilter;
            continue;
        }
        peFixture* fixtureA = contact->GetFixtureA();
        peFixture* fixtureB = contact->GetFixtureB();
        if (peIsResting(fixtureA->GetBody()) && peIsResting(fixtureB->GetBody()))
        {
            task->actions[i] = pe_updateResting;
            continue;
        }
        int32 proxyIdA = fixtureA->m_proxies[contact->GetChildIndexA()].proxyId;
        int32 proxyIdB = fixtureB->m_proxies[contact->GetChildIndexB()].proxyId;
        if (!broadPhase.TestOverlap(proxyIdA, proxyIdB))
        {
            task->actions[i] = pe_updateApart;
            continue;
        }
        task->actions[i] = contact->UpdateManifold() ? pe_updateWake : pe_updateDone;
    }
}

void peContactManager::ComputeRecords(int32 startIndex, int32 endIndex, void* context)
{
    peCollideTask* task = static_cast<peCollideTask*>(context);
    const peBroadPhase& broadPhase = task->manager->m_broadPhase;
    for (int32 i = startIndex; i < endIndex; ++i)
    {
        peContact* contact = task->contacts[i];
        UpdateRecord* record = task->records + i;
        record->computed = false;
        if (contact == nullptr)
        {
            continue;
        }
        peFixture* fixtureA = contact->GetFixtureA();
        peFixture* fixtureB = contact->GetFixtureB();
        if (peIsResting(fixtureA->GetBody()) && peIsResting(fixtureB->GetBody()))
        {
            continue;
        }
        int32 proxyIdA = fixtureA->m_proxies[contact->GetChildIndexA()].proxyId;
        int32 proxyIdB = fixtureB->m_proxies[contact->GetChildIndexB()].proxyId;
        if (!broadPhase.TestOverlap(proxyIdA, proxyIdB))
        {
            continue;
        }
        record->sensor = contact->HasSensor();
        record->manifold = contact->m_manifold;
        record->touching = contact->ComputeManifold(&record->manifold, contact->m_manifold);
        record->computed = true;
    }
}

void peContactManager::CollideParallel(peTaskSystem* tasks)
{
    // With a listener of the program's, every event must reach it in list order, and what
    // it does may change the later contacts: the workers only compute manifolds aside and
    // the walk below applies them. Without one, the workers update the contacts in place
    // and leave the walk the wake-ups and destructions, in list order.
    bool reports = m_contactListener != nullptr && m_contactListener != &pe_defaultListener;

    int32 count = 0;
    peContact** contacts = ContactArray(&count);
    ReserveUpdates(count, reports);

    // The list's order is the array's backwards: the walks below run from its end.
    peCollideTask task = {this, contacts, m_updateActions, m_updateRecords};
    if (reports)
    {
        peRunTask(tasks, ComputeRecords, count, pe_contactRange, &task);
        // Only the current contact is destroyed in the walk, so the rest stay valid.
        for (int32 i = count - 1; i >= 0; --i)
        {
            if (contacts[i] != nullptr)
            {
                m_walkedContact = contacts[i];
                CollideOne(contacts[i], m_updateRecords[i]);
            }
        }
        m_walkedContact = nullptr;
        return;
    }

    peRunTask(tasks, ComputeUpdates, count, pe_contactRange, &task);

    // A resting pair counts as updated in the serial walk once an earlier contact has woken
    // one of its bodies; until the first wake-up no resting pair needs looking at again.
    bool woken = false;
    for (int32 i = count - 1; i >= 0; --i)
    {
        if (m_updateActions[i] == pe_updateDone)
        {
            continue;
        }
        peContact* contact = contacts[i];
        m_walkedContact = contact;
        switch (m_updateActions[i])
        {
        case pe_updateDone:
            break;
        case pe_updateWake:
            contact->GetFixtureA()->GetBody()->SetAwake(true);
            contact->GetFixtureB()->GetBody()->SetAwake(true);
            woken = true;
            break;
        case pe_updateApart:
            // Destroying a contact with points wakes its bodies.
            Destroy(contact);
            woken = true;
            break;
        case pe_updateResting:
            if (woken)
            {
                CollideOne(contact);
            }
            break;
        default:
            CollideOne(contact);
            woken = true;
            break;
        }
    }
    m_walkedContact = nullptr;
}

void peContactManager::CollideSerial()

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

        // Read before the contact may be destroyed.
        peContact* next = contact->GetNext();
        m_walkedContact = contact;
        CollideOne(contact);
        contact = next;
    }
    m_walkedContact = nullptr;
}
