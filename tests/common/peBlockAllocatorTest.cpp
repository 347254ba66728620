/*
 * Exercises an allocator that rounds small requests up to size classes, cuts their blocks from
 * larger chunks and reuses freed blocks within a class. The tests watch the chunk count and the
 * global heap call count to see where memory came from. Free is given the requested size again,
 * and each test passes the same size to both calls.
 */
#include "engine/common/peBlockAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

TEST(BlockAllocator, SizeZeroGivesNullAndFreeingItDoesNothing)
{
    peBlockAllocator allocator;
    EXPECT_EQ(allocator.Allocate(0), nullptr);
    allocator.Free(nullptr, 0);
    EXPECT_EQ(allocator.GetChunkCount(), 0) << "size 0 must not touch any chunk";
}

TEST(BlockAllocator, FreeingNullLeavesTheFreeListIntact)
{
    peBlockAllocator allocator;
    void* a = allocator.Allocate(48);
    allocator.Free(a, 48);
    // If null entered the list it would become the head, and the next request would get a fresh
    // block or null instead of a. The second request shows that no null waits behind a either.
    allocator.Free(nullptr, 48);
    EXPECT_EQ(allocator.Allocate(48), a) << "a null free must not enter the free list";
    EXPECT_NE(allocator.Allocate(48), nullptr);
}

TEST(BlockAllocator, RequestsMapToTheSmallestClassThatFits)
{
    struct Case
    {
        int32 request;
        int32 blockSize;
    };
    // The requests sit on both sides of class limits: 16 stays in its class while 17 moves to 32,
    // and 96 stays while 97 moves to 128. Above 640 there is no class and the lookup gives 0.
    const Case cases[] = {{1, 16},    {16, 16},  {17, 32},   {33, 64},   {65, 96},
                          {96, 96},   {97, 128}, {257, 320}, {449, 512}, {513, 640},
                          {640, 640}, {641, 0},  {5000, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(peBlockAllocator::GetBlockSize(c.request), c.blockSize)
            << "request of " << c.request << " bytes";
    }
}

TEST(BlockAllocator, RequestsAbove640BytesBypassTheChunks)
{
    peBlockAllocator allocator;
    // Read after the allocator is built, so heap calls made by its constructor stay out of the
    // difference.
    int32 heapCalls = peGetAllocationCount();
    void* p = allocator.Allocate(641);
    EXPECT_EQ(peGetAllocationCount() - heapCalls, 1)
        << "641 bytes must come straight from the heap";
    EXPECT_EQ(allocator.GetChunkCount(), 0);
    allocator.Free(p, 641);

    void* q = allocator.Allocate(640);
    EXPECT_EQ(allocator.GetChunkCount(), 1) << "640 bytes must be served from a chunk";
    allocator.Free(q, 640);
}

TEST(BlockAllocator, ChunkHoldsAsManyBlocksAsFitItsBytes)
{
    struct Case
    {
        int32 size;
        int32 blocksPerChunk;
    };
    // 25 blocks of 640 take 16000 bytes and a 26th would end at 16640; 170 blocks of 96 take 16320
    // and one more would end at 16416; 1024 blocks of 16 take exactly 16384.
    const Case cases[] = {{640, 25}, {96, 170}, {16, 1024}};
    for (const Case& c : cases)
    {
        peBlockAllocator allocator;
        std::vector<char*> blocks;
        for (int32 i = 0; i < c.blocksPerChunk; ++i)
        {
            blocks.push_back(static_cast<char*>(allocator.Allocate(c.size)));
        }
        EXPECT_EQ(allocator.GetChunkCount(), 1)
            << c.blocksPerChunk << " blocks of " << c.size << " bytes must fit one chunk";

        // The blocks of one chunk must not overlap.
        std::vector<char*> sorted = blocks;
        // Once sorted by address, only neighbours need comparing, and the order in which blocks
        // are handed out does not matter.
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 1; i < sorted.size(); ++i)
        {
            ASSERT_GE(sorted[i] - sorted[i - 1], c.size) << "blocks overlap";
        }
        EXPECT_GE(sorted.front(), blocks.front());
        EXPECT_LE(sorted.back() + c.size, sorted.front() + pe_blockChunkSize)
            << "blocks run past the end of their chunk";

        allocator.Allocate(c.size);
        EXPECT_EQ(allocator.GetChunkCount(), 2)
            << "one more block of " << c.size << " bytes needs a second chunk";
    }
}

TEST(BlockAllocator, FreedBlockIsHandedOutAgainFirst)
{
    peBlockAllocator allocator;
    void* a = allocator.Allocate(100);
    void* b = allocator.Allocate(120);
    EXPECT_NE(a, b) << "blocks of one class must be distinct";
    // Requests of 100, 120 and 128 bytes share the 128-byte class, so the block freed here can
    // serve the larger request below.
    allocator.Free(a, 100);
    EXPECT_EQ(allocator.Allocate(128), a) << "a freed block must be reused by its size class";
    EXPECT_EQ(allocator.GetChunkCount(), 1);
}

TEST(BlockAllocator, BlocksAreAlignedForAnyRecord)
{
    peBlockAllocator allocator;
    for (int32 size : {1, 17, 96, 160, 640})
    {
        // Several blocks per size show that the step from block to block keeps the alignment, not
        // just the start of a chunk.
        for (int32 i = 0; i < 3; ++i)
        {
            uintptr_t address = reinterpret_cast<uintptr_t>(allocator.Allocate(size));
            EXPECT_EQ(address % alignof(std::max_align_t), 0u) << "block of " << size << " bytes";
        }
    }
}

TEST(BlockAllocator, ClearStartsOverAndKeepsTheGrownChunkArray)
{
    peBlockAllocator allocator;
    EXPECT_EQ(allocator.GetChunkCapacity(), pe_chunkArrayGrowth);

    // 129 chunks of the 640-byte class outgrow the first 128 chunk records.
    const int32 blockCount = 129 * 25;
    for (int32 i = 0; i < blockCount; ++i)
    {
        allocator.Allocate(640);
    }
    EXPECT_EQ(allocator.GetChunkCount(), 129);
    EXPECT_EQ(allocator.GetChunkCapacity(), 2 * pe_chunkArrayGrowth);

    allocator.Clear();
    EXPECT_EQ(allocator.GetChunkCount(), 0);
    EXPECT_EQ(allocator.GetChunkCapacity(), 2 * pe_chunkArrayGrowth)
        << "Clear must keep the chunk array's capacity";

    char* p = static_cast<char*>(allocator.Allocate(640));
    EXPECT_EQ(allocator.GetChunkCount(), 1) << "after Clear a request needs a new chunk";
    // Touching the first and last byte checks that the block is usable memory, which one left over
    // from before Clear might not be.
    p[0] = 1;
    p[639] = 2;
}
