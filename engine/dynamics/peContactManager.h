#ifndef PE_CONTACT_MANAGER_H
#define PE_CONTACT_MANAGER_H

#include "engine/collision/peBroadPhase.h"
#include "engine/dynamics/peContactTable.h"

#include "engine/collision/peManifold.h"

class peBlockAllocator;
class peTaskSystem;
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
    ~peContactManager();

    peContactManager(const peContactManager&) = delete;
    peContactManager& operator=(const peContactManager&) = delete;

    /// For contacts freed without Destroy (a snapshot restore clearing the world): the
    /// contact array named them, so it is dropped and rebuilt from the list when next used.
    void ForgetContactArray();

    /// The broad-phase pair callback: both arguments are peChildProxy records.
    void AddPair(void* proxyUserDataA, void* proxyUserDataB);

    /// Links a contact at the head of the list, into its bodies' lists and the pair table;
    /// the array, the count and waking the bodies are the caller's.
    void LinkContact(peContact* contact);

    /// Turns the broad-phase's new pairs into contacts; with tasks (may be null) the pairs are
    /// searched for on its workers when at least threshold proxies moved.
    void FindNewContacts(peTaskSystem* tasks = nullptr, int32 threshold = 1);

    /// Reports the end of touching to the listener, unlinks and frees the contact.
    void Destroy(peContact* contact);

    /// Filters again where flagged, drops contacts whose fat boxes parted and
    /// updates the rest where a body is awake. With tasks (may be null) the manifolds are
    /// computed on its workers; the rest, and every call to the filter and the listener,
    /// follows on this thread in list order, with the same results as the serial walk.
    /// Fewer than threshold contacts are updated serially.
    void Collide(peTaskSystem* tasks = nullptr, int32 threshold = 1);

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

    /// The contacts by place, oldest first, so the reverse of the list's order, with holes
    /// where contacts were destroyed; null where the list is the only record (contacts
    /// linked by the snapshot restore, found out by ContactArray). For the parallel phases,
    /// which would otherwise walk the list to number the contacts.
    peContact** ContactArray(int32* count);

    /// What the parallel contact update found for one contact, kept for the serial pass.
    struct UpdateRecord
    {
        peManifold manifold; ///< the new manifold, when computed
        bool touching;
        bool sensor;   ///< whether the contact was a sensor when it was computed
        bool computed; ///< false: the serial pass updates the contact itself
    };

private:
    /// Everything the serial walk does for one contact; may destroy it.
    inline void CollideOne(peContact* contact);
    /// CollideOne using a manifold computed ahead where it is still valid.
    void CollideOne(peContact* contact, const UpdateRecord& record);
    void CollideSerial();
    void CollideParallel(peTaskSystem* tasks);
    /// Makes room for count contacts in the update arrays; they only grow.
    void ReserveUpdates(int32 count, bool records);
    static void ComputeUpdates(int32 startIndex, int32 endIndex, void* context);
    static void ComputeRecords(int32 startIndex, int32 endIndex, void* context);

    void AppendToArray(peContact* contact);
    bool InArray(const peContact* contact) const;
    /// Rebuilds the array from the list, without holes.
    void RebuildArray();
    /// Closes the holes, keeping the order.
    void CompactArray();

    peContact** m_contactArray;
    int32 m_arrayCount;    ///< used entries, holes included
    int32 m_arrayCapacity;
    int32 m_arrayHoles;
    /// Cleared where a contact the array does not hold shows up (a restored world's): the
    /// array may then name freed contacts, and is rebuilt before it is used.
    bool m_arrayValid;

    // The parallel update's arrays, indexed by place in the contact array.
    uint8* m_updateActions;
    UpdateRecord* m_updateRecords;
    int32 m_updateCapacity;
    int32 m_recordCapacity;
    /// The contact Collide is at, null outside it: the only one its walk may lose.
    peContact* m_walkedContact;
};

#endif
