#ifndef PE_STACK_ALLOCATOR_H
#define PE_STACK_ALLOCATOR_H

#include "engine/common/peSettings.h"

/// Bytes of the in-object arena, the arena a new allocator starts with.
constexpr int32 pe_stackArenaSize = 102400;
/// Most allocations that may be outstanding at once.
constexpr int32 pe_stackEntryLimit = 32;
/// Arena allocations start on multiples of this many bytes.
constexpr int32 pe_stackAlignment = 16;

/// One outstanding stack allocation.
struct peStackRecord
{
    char* data;      ///< the memory handed out
    int32 size;      ///< bytes requested
    int32 arenaSize; ///< arena bytes taken: size rounded up to the alignment, 0 from the heap
    bool usedMalloc; ///< true when the arena was full and the heap served it
};

/// Last-in-first-out scratch allocator for one step. Requests that do not fit the
/// arena come from the heap; the next time nothing is outstanding, the arena grows to the
/// most that was ever outstanding at once, so that a world whose steps need the same memory
/// stops touching the heap after its first such step. Frees must come in the reverse order
/// of allocation. Arena blocks are aligned to pe_stackAlignment, so any record type may be
/// stored.
class peStackAllocator
{
public:
    peStackAllocator();
    ~peStackAllocator();

    peStackAllocator(const peStackAllocator&) = delete;
    peStackAllocator& operator=(const peStackAllocator&) = delete;

    /// Memory for size bytes. Stops the program with a message when 32 allocations
    /// are already outstanding.
    void* Allocate(int32 size);

    /// Frees p, which must be the latest outstanding allocation.
    void Free(void* p);

    /// The largest number of bytes ever outstanding at once.
    int32 GetMaxAllocation() const { return m_maxAllocation; }

    /// Bytes outstanding now, arena and heap together.
    int32 GetAllocation() const { return m_allocation; }

    /// Bytes of the arena in use now.
    int32 GetArenaIndex() const { return m_index; }

    /// Bytes of the arena: pe_stackArenaSize until it grows.
    int32 GetArenaCapacity() const { return m_capacity; }

    /// Allocations outstanding now.
    int32 GetEntryCount() const { return m_entryCount; }

    /// Whether p is the latest outstanding allocation, the only one Free may take.
    bool IsNewest(const void* p) const
    {
        return m_entryCount > 0 && m_entries[m_entryCount - 1].data == p;
    }

private:
    // Replaces the arena by a heap block of the largest demand seen; only while empty.
    void GrowArena();

    alignas(pe_stackAlignment) char m_initialArena[pe_stackArenaSize];
    char* m_data;     // m_initialArena or a heap block of m_capacity bytes
    int32 m_capacity;
    int32 m_index;

    // Arena bytes the outstanding blocks would take, heap-served ones included, and the most
    // that ever was: the size the arena grows to.
    int32 m_demand;
    int32 m_maxDemand;

    int32 m_allocation;
    int32 m_maxAllocation;

    peStackRecord m_entries[pe_stackEntryLimit];
    int32 m_entryCount;
};

#endif
