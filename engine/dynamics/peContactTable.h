#ifndef PE_CONTACT_TABLE_H
#define PE_CONTACT_TABLE_H

#include "engine/common/peSettings.h"

class peContact;
class peFixture;

/// The world's contacts by the fixture children they join, so that the broad-phase's pairs
/// are checked against the existing contacts in about one probe instead of a walk along a
/// body's contact list (a ground or a container may hold hundreds). An open-addressing hash
/// set with linear probing, at most half full; it only answers whether a contact exists, so
/// its order never shows in any result.
class peContactTable
{
public:
    peContactTable();
    ~peContactTable();

    peContactTable(const peContactTable&) = delete;
    peContactTable& operator=(const peContactTable&) = delete;

    /// Adds a contact not in the table yet.
    void Insert(peContact* contact);

    /// Removes a contact in the table.
    void Remove(peContact* contact);

    /// Whether a contact joins child indexA of fixtureA and child indexB of fixtureB, in
    /// either order.
    bool Contains(const peFixture* fixtureA, int32 indexA, const peFixture* fixtureB,
                  int32 indexB) const;

    /// Contacts in the table.
    int32 GetCount() const { return m_count; }

private:
    struct Slot
    {
        uint32 hash;
        peContact* contact; ///< null when the slot is free
    };

    static uint32 Hash(const peFixture* fixtureA, int32 indexA, const peFixture* fixtureB,
                       int32 indexB);
    static uint32 Hash(const peContact* contact);

    /// The first free slot of the run that starts at hash's home.
    uint32 FreeSlot(uint32 hash) const;

    /// Doubles the slots and places every contact again.
    void Grow();

    Slot* m_slots;
    int32 m_capacity; ///< a power of two, or 0 before the first contact
    int32 m_count;
};

#endif
