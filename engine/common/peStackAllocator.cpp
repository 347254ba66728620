/*
 * Hands out short-lived memory in last-in, first-out order by moving an index through one arena,
 * which begins as the array inside the object. A request that does not fit goes to the heap
 * instead, and its record remembers which way to release it. Peak demand is tracked throughout, so
 * that when the last block is freed the arena can be replaced by one large enough for the same
 * load.
 */
#include "engine/common/peStackAllocator.h"

#include "engine/common/peMath.h"

#include <cstdio>
#include <cstdlib>

peStackAllocator::peStackAllocator()
{
    m_data = m_initialArena;
    m_capacity = pe_stackArenaSize;
    m_index = 0;
    m_demand = 0;
    m_maxDemand = 0;
    m_allocation = 0;
    m_maxAllocation = 0;
    m_entryCount = 0;
}

peStackAllocator::~peStackAllocator()
{
    peAssert(m_index == 0 && m_entryCount == 0, "stack allocations still outstanding");
    if (m_data != m_initialArena)
    {
        peFree(m_data);
    }
}

void peStackAllocator::GrowArena()
{
    peAssert(m_entryCount == 0, "the arena may only grow while nothing is outstanding");
    if (m_data != m_initialArena)
    {
        // With no blocks outstanding there is nothing to copy, so the old arena can go before the
        // new one is obtained.
        peFree(m_data);
    }
    // A quarter more than the peak, so that a world growing slowly does not grow it every step.
    int32 capacity = m_maxDemand + m_maxDemand / 4;
    // Rounds up to a multiple of the alignment; the mask works only for a power of two.
    capacity = (capacity + pe_stackAlignment - 1) & ~(pe_stackAlignment - 1);
    m_data = static_cast<char*>(peAlloc(capacity));
    m_capacity = capacity;
}

void* peStackAllocator::Allocate(int32 size)
{
    // The record array is fixed; going past it would overwrite the allocator itself.
    if (m_entryCount == pe_stackEntryLimit)
    {
        fprintf(stderr, "peStackAllocator: more than %d allocations outstanding\n",
                pe_stackEntryLimit);
        abort();
    }

    peStackRecord* entry = m_entries + m_entryCount;
    entry->size = size;

    // Rounding keeps every arena block aligned whatever sizes came before it.
    int32 arenaSize = (size + pe_stackAlignment - 1) & ~(pe_stackAlignment - 1);
    if (m_index + arenaSize > m_capacity)
    {
        entry->data = static_cast<char*>(peAlloc(size));
        entry->usedMalloc = true;
        entry->arenaSize = 0;
    }
    else
    {
        entry->data = m_data + m_index;
        entry->usedMalloc = false;
        entry->arenaSize = arenaSize;
        m_index += arenaSize;
    }

    m_allocation += size;
    m_maxAllocation = peMax(m_maxAllocation, m_allocation);
    // Demand includes blocks that went to the heap, so the peak shows the arena size that would
    // have held everything.
    m_demand += arenaSize;
    m_maxDemand = peMax(m_maxDemand, m_demand);
    ++m_entryCount;

    return entry->data;
}

void peStackAllocator::Free(void* p)
{
    peAssert(m_entryCount > 0, "stack free without an allocation");
    peStackRecord* entry = m_entries + m_entryCount - 1;
    peAssert(p == entry->data, "stack frees must come in reverse order");
    peNotUsed(p);
    if (entry->usedMalloc)
    {
        peFree(p);
    }
    else
    {
        m_index -= entry->arenaSize;
    }
    m_allocation -= entry->size;
    // Recomputed from the size because arenaSize is 0 for heap blocks, which were counted in
    // demand too.
    m_demand -= (entry->size + pe_stackAlignment - 1) & ~(pe_stackAlignment - 1);
    --m_entryCount;

    if (m_entryCount == 0 && m_maxDemand > m_capacity)
    {
        GrowArena();
    }
}
