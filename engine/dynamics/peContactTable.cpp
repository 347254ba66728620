/*
 * Hashes the ordered pair of fixture children a contact joins to a home slot and probes forward
 * from there, wrapping at the end, until it meets the entry or a free slot. Insert grows the array
 * first when needed, then claims the free slot that ends the run. Remove closes the hole it leaves
 * by moving later entries back, which is why Contains may stop at the first free slot. Fixture
 * addresses feed the hash, so slot positions can differ between runs of the program.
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

uint64_t peChildKey(const peFixture* fixture, int32 index)
{
    return uint64_t(reinterpret_cast<std::uintptr_t>(fixture)) ^
           (uint64_t(uint32(index)) * 0x9e3779b97f4a7c15ULL);
}

constexpr int32 pe_contactTableInitialCapacity = 64;

} // namespace

peContactTable::peContactTable() : m_slots(nullptr), m_capacity(0), m_count(0) {}

peContactTable::~peContactTable()
{
    if (m_slots != nullptr)
    {
        peFree(m_slots);
    }
}

peContactTable::Key peContactTable::MakeKey(const peFixture* fixtureA, int32 indexA,
                                            const peFixture* fixtureB, int32 indexB)
{
    // Compared as integers because the built-in < on pointers to unrelated objects has no
    // specified result.
    std::uintptr_t a = reinterpret_cast<std::uintptr_t>(fixtureA);
    std::uintptr_t b = reinterpret_cast<std::uintptr_t>(fixtureB);
    // Two children of one fixture order by their indices.
    if (a < b || (a == b && indexA <= indexB))
    {
        return {fixtureA, fixtureB, indexA, indexB};
    }
    return {fixtureB, fixtureA, indexB, indexA};
}

peContactTable::Key peContactTable::MakeKey(const peContact* contact)
{
    return MakeKey(contact->GetFixtureA(), contact->GetChildIndexA(), contact->GetFixtureB(),
                   contact->GetChildIndexB());
}

uint32 peContactTable::Hash(const Key& key)
{
    uint64_t low = peMixBits(peChildKey(key.fixtureLow, key.indexLow));
    uint64_t high = peMixBits(peChildKey(key.fixtureHigh, key.indexHigh));
    // Multiplying only one half makes the two children's roles differ, and two equal halves do not
    // cancel as they would under a plain xor.
    return uint32(peMixBits(low + 0x9e3779b97f4a7c15ULL * high) >> 32);
}

void peContactTable::Grow()
{
    Slot* old = m_slots;
    int32 oldCapacity = m_capacity;

    m_capacity = oldCapacity == 0 ? pe_contactTableInitialCapacity : 2 * oldCapacity;
    peAssert(m_capacity <= (1 << 26), "contact table too large");
    m_slots = static_cast<Slot*>(peAlloc(m_capacity * int32(sizeof(Slot))));
    memset(m_slots, 0, size_t(m_capacity) * sizeof(Slot));

    for (int32 i = 0; i < oldCapacity; ++i)
    {
        if (old[i].contact == nullptr)
        {
            continue;
        }
        // FreeSlot already masks with the new capacity here, so an entry may land in either half
        // of the larger array.
        m_slots[FreeSlot(Hash(old[i].key))] = old[i];
    }

    if (old != nullptr)
    {
        peFree(old);
    }
}

uint32 peContactTable::FreeSlot(uint32 hash) const
{
    // The capacity is a power of two, so the mask replaces a modulo. The loop ends because Insert
    // keeps at least half the slots free.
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
    // With 64 slots the 32nd contact still fits (64 > 64 is false) and the 33rd doubles the array
    // to 128. At capacity 0 the first insert allocates.
    if (2 * (m_count + 1) > m_capacity)
    {
        Grow();
    }

    Key key = MakeKey(contact);
    uint32 index = FreeSlot(Hash(key));
    m_slots[index].key = key;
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
    // The key is computed again from the contact, so its fixtures and child indices must still be
    // those it was inserted with.
    uint32 index = Hash(MakeKey(contact)) & mask;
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
        // With the gap at 5 and next at 7, an entry with home 6 stays (1 < 2), while one with home
        // 4 moves into the gap (3 < 2 is false).
        uint32 home = Hash(m_slots[next].key) & mask;
        // The entry may fill the gap when its home is not in the cyclic range (gap, next].
        bool homeAfterGap = ((next - home) & mask) < ((next - gap) & mask);
        if (!homeAfterGap)
        {
            m_slots[gap] = m_slots[next];
            gap = next;
        }
        next = (next + 1) & mask;
    }
    m_slots[gap].contact = nullptr;
    --m_count;
}

bool peContactTable::Contains(const peFixture* fixtureA, int32 indexA, const peFixture* fixtureB,
                              int32 indexB) const
{
    // Also covers the table before its first insert, when there are no slots to read.
    if (m_count == 0)
    {
        return false;
    }

    Key key = MakeKey(fixtureA, indexA, fixtureB, indexB);
    uint32 mask = uint32(m_capacity - 1);
    for (uint32 index = Hash(key) & mask; m_slots[index].contact != nullptr;
         index = (index + 1) & mask)
    {
        if (m_slots[index].key == key)
        {
            return true;
        }
    }
    return false;
}
