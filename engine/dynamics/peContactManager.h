#ifndef PE_CONTACT_MANAGER_H
#define PE_CONTACT_MANAGER_H

#include "engine/collision/peBroadPhase.h"
#include "engine/dynamics/peContactTable.h"

class peBlockAllocator;
class peContact;
class peContactFilter;
class peContactListener;

/// Owns the broad-phase and the world's contacts: turns new proxy pairs into
/// contacts, updates them once per step and destroys those filtered out again or
/// whose fat boxes no longer overlap.
class peContactManager
{
public:
    peContactManager();

    peContactManager(const peContactManager&) = delete;
    peContactManager& operator=(const peContactManager&) = delete;

    /// The broad-phase pair callback: both arguments are peChildProxy records.
    void AddPair(void* proxyUserDataA, void* proxyUserDataB);

    /// Turns the broad-phase's new pairs into contacts.
    void FindNewContacts();

    /// Reports the end of touching to the listener, unlinks and frees the contact.
    void Destroy(peContact* contact);

    /// Filters again where flagged, drops contacts whose fat boxes parted and
    /// updates the rest where a body is awake.
    void Collide();

    peBroadPhase m_broadPhase;
    peContact* m_contactList;
    /// The same contacts, found by their fixture children.
    peContactTable m_contactTable;
    int32 m_contactCount;
    /// May be null: only the body-level rules decide then.
    peContactFilter* m_contactFilter;
    /// May be null: no contact events are sent then.
    peContactListener* m_contactListener;
    /// The world's block allocator.
    peBlockAllocator* m_allocator;
    /// The contact Collide is at, null outside it: the only one its walk may lose.
    peContact* m_walkedContact;
};

#endif
