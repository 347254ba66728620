/*
 * Finds the contact of two fixture children without walking any contact list, in either order of
 * the children. It is an open-addressing hash table with linear probing, whose slots hold a
 * contact pointer and its full hash. Insert keeps it at most half full, so that every probe ends
 * at an empty slot, and Remove closes the gaps it makes, so that Contains may stop at the first
 * empty one.
 */
#include "engine/dynamics/peContactTable.h"

#include "engine/dynamics/contacts/peContact.h"

#include <cstdint>
#include <cstring>

namespace
{

// Spreads every input bit over the result (a 64-bit finaliser).
uint64_t peMixBits(uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// Multiplying the index spreads it over all 64 bits, so children of one fixture get keys far
// apart. Child 0 keeps the plain address.
uint64_t peChildKey(const peFixture* fixture, int32 index)
{
    return uint64_t(reinterpret_cast<std::uintptr_t>(fixture)) ^
           (uint64_t(uint32(index)) * 0x9e3779b97f4a7c15ULL);
}

// Tries both orders because the stored contact may hold the fixtures exchanged. Equal hashes alone
// do not prove the same pair.
bool peJoins(const peContact* contact, const peFixture* fixtureA, int32 indexA,
             const peFixture* fixtureB, int32 indexB)
{
    const peFixture* cA = contact->GetFixtureA();
    const peFixture* cB = contact->GetFixtureB();
    int32 iA = contact->GetChildIndexA();
    int32 iB = contact->GetChildIndexB();
    return (cA == fixtureA && iA == indexA && cB == fixtureB && iB == indexB) ||
           (cA == fixtureB && iA == indexB && cB == fixtureA && iB == indexA);
}

// Must be a power of two: doubling keeps it one, and the probes use capacity - 1 as a bit mask.
constexpr int32 pe_contactTableInitialCapacity = 64;

} // namespace

peContactTable::peContactTable() : m_slots(nullptr), m_capacity(0), m_count(0) {}

// Frees the slot array only; the contacts are not owned here.
peContactTable::~peContactTable()
{
    if (m_slots != nullptr)
    {
        peFree(m_slots);
    }
}

uint32 peContactTable::Hash(const peFixture* fixtureA, int32 indexA, const peFixture* fixtureB,
                            int32 indexB)
{
    // Either order of the two children gives the same hash.
    uint64_t a = peMixBits(peChildKey(fixtureA, indexA));
    uint64_t b = peMixBits(peChildKey(fixtureB, indexB));
    uint64_t low = a < b ? a : b;
    uint64_t high = a < b ? b : a;
    return uint32(peMixBits(low + 0x9e3779b97f4a7c15ULL * high) >> 32);
}

// Remove computes this again, so a contact's fixtures and child indices must not change while it
// is in the table.
uint32 peContactTable::Hash(const peContact* contact)
{
    return Hash(contact->GetFixtureA(), contact->GetChildIndexA(), contact->GetFixtureB(),
                contact->GetChildIndexB());
}

void peContactTable::Grow()
{
    Slot* old = m_slots;
    int32 oldCapacity = m_capacity;

    m_capacity = oldCapacity == 0 ? pe_contactTableInitialCapacity : 2 * oldCapacity;
    // Keeps the byte count within int32: with 16-byte slots, 2^26 of them take 2^30 bytes.
    peAssert(m_capacity <= (1 << 26), "contact table too large");
    m_slots = static_cast<Slot*>(peAlloc(m_capacity * int32(sizeof(Slot))));
    // A null contact marks an empty slot, so the array must be cleared before FreeSlot searches
    // it.
    memset(m_slots, 0, size_t(m_capacity) * sizeof(Slot));

    for (int32 i = 0; i < oldCapacity; ++i)
    {
        if (old[i].contact == nullptr)
        {
            continue;
        }
        // Entries are placed anew because the wider mask changes their home slots; the stored hash
        // saves reading the contacts.
        m_slots[FreeSlot(old[i].hash)] = old[i];
    }

    if (old != nullptr)
    {
        peFree(old);
    }
}

// Needs an allocated array with an empty slot, or the loop would not end. With capacity 64, a
// probe from slot 63 goes on at slot 0.
uint32 peContactTable::FreeSlot(uint32 hash) const
{
    uint32 mask = uint32(m_capacity - 1);
    uint32 index = hash & mask;
    while (m_slots[index].contact != nullptr)
    {
        index = (index + 1) & mask;
    }
    return index;
}

void peContactTable::Insert(peContact* contact)
{
    // With capacity 64 the 32nd entry still fits (64 > 64 is false) and the 33rd doubles the
    // array. Capacity 0 makes the first insertion allocate. Duplicates are not checked here;
    // AddPair asks Contains first.
    if (2 * (m_count + 1) > m_capacity)
    {
        Grow();
    }

    uint32 hash = Hash(contact);
    uint32 index = FreeSlot(hash);
    m_slots[index].hash = hash;
    m_slots[index].contact = contact;
    ++m_count;
}

void peContactTable::Remove(peContact* contact)
{
    peAssert(m_count > 0, "remove from an empty contact table");
    if (m_count == 0)
    {
        return;
    }

    uint32 mask = uint32(m_capacity - 1);
    uint32 index = Hash(contact) & mask;
    while (m_slots[index].contact != contact)
    {
        peAssert(m_slots[index].contact != nullptr, "the contact is not in the table");
        if (m_slots[index].contact == nullptr)
        {
            return;
        }
        index = (index + 1) & mask;
    }

    // Shift later entries of the run back so that no probe meets a gap before its entry.
    uint32 gap = index;
    uint32 next = (gap + 1) & mask;
    while (m_slots[next].contact != nullptr)
    {
        uint32 home = m_slots[next].hash & mask;
        // The entry may fill the gap when its home is not in the cyclic range (gap, next].
        bool homeAfterGap = ((next - home) & mask) < ((next - gap) & mask);
        // With capacity 64, gap 10 and next 12, an entry whose home is 11 stays (1 < 2), while one
        // whose home is 10 moves into the gap (2 < 2 is false). The masked differences keep this
        // right across the wrap from 63 to 0.
        if (!homeAfterGap)
        {
            m_slots[gap] = m_slots[next];
            gap = next;
        }
        next = (next + 1) & mask;
    }
    // Only the last gap is emptied; the earlier ones were filled by the entries moved back.
    m_slots[gap].contact = nullptr;
    m_slots[gap].hash = 0;
    --m_count;
}

bool peContactTable::Contains(const peFixture* fixtureA, int32 indexA, const peFixture* fixtureB,
                              int32 indexB) const
{
    // Also covers the table before its first insertion, when there is no slot array to probe.
    if (m_count == 0)
    {
        return false;
    }

    uint32 hash = Hash(fixtureA, indexA, fixtureB, indexB);
    uint32 mask = uint32(m_capacity - 1);
    for (uint32 index = hash & mask; m_slots[index].contact != nullptr; index = (index + 1) & mask)
    {
        // Comparing the stored hash first rejects other contacts without reading them.
        if (m_slots[index].hash == hash &&
            peJoins(m_slots[index].contact, fixtureA, indexA, fixtureB, indexB))
        {
            return true;
        }
    }
    return false;
}
