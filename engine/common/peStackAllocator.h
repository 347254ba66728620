#ifndef PE_STACK_ALLOCATOR_H
#define PE_STACK_ALLOCATOR_H

#include "engine/common/peSettings.h"

/// Bytes of the in-object arena.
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
/// arena come from the heap. Frees must come in the reverse order of allocation.
/// Arena blocks are aligned to pe_stackAlignment, so any record type may be stored.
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

    /// Allocations outstanding now.
    int32 GetEntryCount() const { return m_entryCount; }

private:
    alignas(pe_stackAlignment) char m_data[pe_stackArenaSize];
    int32 m_index;

    int32 m_allocation;
    int32 m_maxAllocation;

    peStackRecord m_entries[pe_stackEntryLimit];
    int32 m_entryCount;
};

#endif
