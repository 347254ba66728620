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
    /// The two children a contact joins, the lower fixture address first, so that either
    /// order of asking gives the same key.
    struct Key
    {
        const peFixture* fixtureLow;
        const peFixture* fixtureHigh;
        int32 indexLow;
        int32 indexHigh;

        bool operator==(const Key& other) const
        {
            return fixtureLow == other.fixtureLow && fixtureHigh == other.fixtureHigh &&
                   indexLow == other.indexLow && indexHigh == other.indexHigh;
        }
    };

    /// Holds its contact's key, so that a lookup compares in the slot instead of fetching
    /// the contact: the broad-phase asks about many pairs whose contacts already exist.
    struct Slot
    {
        Key key;
        peContact* contact; ///< null when the slot is free
    };

    static Key MakeKey(const peFixture* fixtureA, int32 indexA, const peFixture* fixtureB,
                       int32 indexB);
    static Key MakeKey(const peContact* contact);
    static uint32 Hash(const Key& key);

    /// The first free slot of the run that starts at hash's home.
    uint32 FreeSlot(uint32 hash) const;

    /// Doubles the slots and places every contact again.
    void Grow();

    Slot* m_slots;
    int32 m_capacity; ///< a power of two, or 0 before the first contact
    int32 m_count;
};

#endif
