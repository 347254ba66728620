/*
 * Exercises an allocator that hands out blocks one after another from a built-in arena and turns
 * to the heap when a request does not fit. Blocks are freed in the reverse order of allocation,
 * and every test keeps to that. The arena index counts arena bytes alone, while the allocation
 * total and its high-water mark include heap blocks.
 */
#include "engine/common/peStackAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
// The allocator holds its 100 KB arena inside itself; keep it off the test's stack.
std::unique_ptr<peStackAllocator> MakeAllocator()
{
    return std::unique_ptr<peStackAllocator>(new peStackAllocator);
}
} // namespace

TEST(StackAllocator, NestedAllocationsShareTheArenaAndUnwindInReverse)
{
    auto stack = MakeAllocator();
    char* a = static_cast<char*>(stack->Allocate(160));
    char* b = static_cast<char*>(stack->Allocate(320));
    EXPECT_EQ(b, a + 160) << "the second block must follow the first in the arena";
    EXPECT_EQ(stack->GetArenaIndex(), 480);
    EXPECT_EQ(stack->GetAllocation(), 480);

    memset(a, 1, 160);
    memset(b, 2, 320);
    EXPECT_EQ(a[159], 1) << "writing the second block must not touch the first";

    stack->Free(b);
    EXPECT_EQ(stack->GetArenaIndex(), 160);
    stack->Free(a);
    EXPECT_EQ(stack->GetArenaIndex(), 0);
    EXPECT_EQ(stack->GetAllocation(), 0);
    EXPECT_EQ(stack->GetMaxAllocation(), 480) << "the high-water mark must stay";
}

TEST(StackAllocator, OddSizesStillGiveAlignedBlocks)
{
    auto stack = MakeAllocator();
    void* blocks[4];
    // None of these is a multiple of 16, so without rounding the second block would start at
    // offset 12.
    const int32 sizes[4] = {12, 1, 36, 5};
    for (int32 i = 0; i < 4; ++i)
    {
        blocks[i] = stack->Allocate(sizes[i]);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % pe_stackAlignment, 0u)
            << "block " << i << " after odd-sized blocks";
    }
    for (int32 i = 3; i >= 0; --i)
    {
        stack->Free(blocks[i]);
    }
    EXPECT_EQ(stack->GetArenaIndex(), 0);
}

TEST(StackAllocator, RequestPastTheArenaComesFromTheHeap)
{
    auto stack = MakeAllocator();
    // Leaves 64 bytes, too few for the 128 requested next. The total then becomes the arena size -
    // 64 + 128, which is the arena size + 64.
    void* arena = stack->Allocate(pe_stackArenaSize - 64);
    int32 heapCalls = peGetAllocationCount();
    char* big = static_cast<char*>(stack->Allocate(128));
    EXPECT_EQ(peGetAllocationCount() - heapCalls, 1) << "the request must go to the heap";
    EXPECT_EQ(stack->GetArenaIndex(), pe_stackArenaSize - 64) << "the arena must not grow";
    EXPECT_EQ(stack->GetAllocation(), pe_stackArenaSize + 64);
    memset(big, 3, 128);

    stack->Free(big);
    EXPECT_EQ(stack->GetArenaIndex(), pe_stackArenaSize - 64)
        << "freeing a heap block must leave the arena index alone";
    EXPECT_EQ(stack->GetMaxAllocation(), pe_stackArenaSize + 64)
        << "the heap block still counts toward the high-water mark";

    // The arena's last 64 bytes are still free.
    void* tail = stack->Allocate(64);
    EXPECT_EQ(stack->GetArenaIndex(), pe_stackArenaSize);
    stack->Free(tail);
    stack->Free(arena);
}

// GoogleTest runs suites whose names end in DeathTest before the others, since death tests work
// best before threads have started.
TEST(StackAllocatorDeathTest, StopsWithAMessageAtThe33rdOutstandingAllocation)
{
    auto stack = MakeAllocator();
    void* blocks[pe_stackEntryLimit];
    for (int32 i = 0; i < pe_stackEntryLimit; ++i)
    {
        blocks[i] = stack->Allocate(16);
    }
    EXPECT_EQ(stack->GetEntryCount(), pe_stackEntryLimit);
    // The statement runs in a child process, so the parent still holds its 32 blocks afterwards
    // and can free them in the usual order.
    EXPECT_DEATH(stack->Allocate(16), "more than 32 allocations outstanding");
    for (int32 i = pe_stackEntryLimit - 1; i >= 0; --i)
    {
        stack->Free(blocks[i]);
    }
}

TEST(StackAllocator, ArenaGrowsToThePeakOnceEmptySoTheSameDemandStaysOffTheHeap)
{
    auto stack = MakeAllocator();
    // A step's pattern: one block filling most of the arena, then two that overflow it.
    auto step = [&stack]()
    {
        // At most 1000 bytes remain after this block, so on the first run the next two cannot fit
        // the starting arena.
        char* a = static_cast<char*>(stack->Allocate(pe_stackArenaSize - 1000));
        char* b = static_cast<char*>(stack->Allocate(3000));
        char* c = static_cast<char*>(stack->Allocate(5000));
        memset(a, 1, pe_stackArenaSize - 1000);
        memset(b, 2, 3000);
        memset(c, 3, 5000);
        // All three blocks are filled before any is read, so an overlap would change one of the
        // values 1, 2 and 3 that make up the sum of 6.
        EXPECT_EQ(a[0] + b[2999] + c[4999], 6) << "the blocks must not overlap";
        stack->Free(c);
        stack->Free(b);
        stack->Free(a);
    };

    step();
    // 3008 and 5008 are 3000 and 5000 rounded up to multiples of 16. Growth waits until nothing is
    // outstanding because replacing the arena would leave pointers into it dangling.
    EXPECT_GE(stack->GetArenaCapacity(), pe_stackArenaSize - 1000 + 3008 + 5008)
        << "the arena should have grown to the peak once nothing was outstanding";

    // Read after the first step, whose heap blocks and arena growth are allowed to cost heap
    // calls.
    int32 heapCalls = peGetAllocationCount();
    step();
    step();
    EXPECT_EQ(peGetAllocationCount() - heapCalls, 0)
        << "steps with the same demand should not touch the heap once the arena has grown";
    EXPECT_EQ(stack->GetArenaIndex(), 0);
}
