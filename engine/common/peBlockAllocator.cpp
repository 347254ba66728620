/*
 * Serves small requests from fixed-size blocks and passes larger ones straight to the heap. A
 * lookup table, shared by all allocators and filled on first use, turns a request size into a
 * class index, and each class has its own free list. Allocate pops that list, and when it is empty
 * cuts a new chunk into linked blocks; Free pushes a block back without touching its chunk. Chunks
 * are recorded in a growing array so that Clear and the destructor can release them.
 */
#include "engine/common/peBlockAllocator.h"

#include <cstring>

int32 peBlockAllocator::s_blockSizes[pe_blockSizeClassCount] = {
    16, 32, 64, 96, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640,
};
uint8 peBlockAllocator::s_blockSizeLookup[pe_blockSizeLimit + 1];
bool peBlockAllocator::s_blockSizeLookupInitialized = false;

// A free block's first word links to the next free block of its class.
struct peBlock
{
    peBlock* next;
};

// One step of j per byte is enough because the class sizes strictly increase. At i = 17, j moves
// from 0 to 1, so 17 to 32 map to the 32-byte class.
void peBlockAllocator::InitializeLookup()
{
    int32 j = 0;
    s_blockSizeLookup[0] = 0;
    for (int32 i = 1; i <= pe_blockSizeLimit; ++i)
    {
        peAssert(j < pe_blockSizeClassCount, "block size table out of order");
        if (i > s_blockSizes[j])
        {
            ++j;
        }
        s_blockSizeLookup[i] = uint8(j);
    }
    s_blockSizeLookupInitialized = true;
}

peBlockAllocator::peBlockAllocator()
{
    m_chunkCapacity = pe_chunkArrayGrowth;
    m_chunkCount = 0;
    m_chunks = static_cast<peChunkRecord*>(peAlloc(m_chunkCapacity * int32(sizeof(peChunkRecord))));
    memset(m_chunks, 0, size_t(m_chunkCapacity) * sizeof(peChunkRecord));
    memset(m_freeLists, 0, sizeof(m_freeLists));

    if (!s_blockSizeLookupInitialized)
    {
        InitializeLookup();
    }
}

peBlockAllocator::~peBlockAllocator()
{
    for (int32 i = 0; i < m_chunkCount; ++i)
    {
        peFree(m_chunks[i].blocks);
    }
    peFree(m_chunks);
}

int32 peBlockAllocator::GetBlockSize(int32 size)
{
    if (size <= 0 || size > pe_blockSizeLimit)
    {
        return 0;
    }
    if (!s_blockSizeLookupInitialized)
    {
        InitializeLookup();
    }
    return s_blockSizes[s_blockSizeLookup[size]];
}

void* peBlockAllocator::Allocate(int32 size)
{
    if (size == 0)
    {
        return nullptr;
    }
    peAssert(size > 0, "negative allocation size");

    if (size > pe_blockSizeLimit)
    {
        return peAlloc(size);
    }

    // Rounds up to the smallest class that fits: size 100 gives index 4, a 128-byte block.
    int32 index = s_blockSizeLookup[size];
    if (m_freeLists[index])
    {
        peBlock* block = m_freeLists[index];
        m_freeLists[index] = block->next;
        return block;
    }

    if (m_chunkCount == m_chunkCapacity)
    {
        peChunkRecord* oldChunks = m_chunks;
        m_chunkCapacity += pe_chunkArrayGrowth;
        m_chunks =
            static_cast<peChunkRecord*>(peAlloc(m_chunkCapacity * int32(sizeof(peChunkRecord))));
        memcpy(m_chunks, oldChunks, size_t(m_chunkCount) * sizeof(peChunkRecord));
        // Here the count equals the old capacity, so the uncleared tail is exactly one growth step
        // long.
        memset(m_chunks + m_chunkCount, 0, size_t(pe_chunkArrayGrowth) * sizeof(peChunkRecord));
        peFree(oldChunks);
    }

    peChunkRecord* chunk = m_chunks + m_chunkCount;
    chunk->blocks = static_cast<peBlock*>(peAlloc(pe_blockChunkSize));
    int32 blockSize = s_blockSizes[index];
    chunk->blockSize = blockSize;
    // Division rounds down and the remainder goes unused: 96-byte blocks give 170 per chunk and
    // leave 64 bytes.
    int32 blockCount = pe_blockChunkSize / blockSize;
    peAssert(blockCount * blockSize <= pe_blockChunkSize, "blocks overrun their chunk");

    char* base = reinterpret_cast<char*>(chunk->blocks);
    for (int32 i = 0; i < blockCount - 1; ++i)
    {
        peBlock* block = reinterpret_cast<peBlock*>(base + blockSize * i);
        block->next = reinterpret_cast<peBlock*>(base + blockSize * (i + 1));
    }
    peBlock* last = reinterpret_cast<peBlock*>(base + blockSize * (blockCount - 1));
    last->next = nullptr;

    // The first block goes to the caller, so the free list starts at the second.
    m_freeLists[index] = chunk->blocks->next;
    ++m_chunkCount;

    return chunk->blocks;
}

void peBlockAllocator::Free(void* p, int32 size)
{
    // A null block on a free list would be handed out, and followed, later.
    if (size == 0 || p == nullptr)
    {
        return;
    }
    peAssert(size > 0, "negative free size");

    if (size > pe_blockSizeLimit)
    {
        peFree(p);
        return;
    }

    // Blocks carry no header, so the size alone picks the list; it must fall in the class used by
    // Allocate.
    int32 index = s_blockSizeLookup[size];
    peBlock* block = static_cast<peBlock*>(p);
    block->next = m_freeLists[index];
    m_freeLists[index] = block;
}

void peBlockAllocator::Clear()
{
    for (int32 i = 0; i < m_chunkCount; ++i)
    {
        peFree(m_chunks[i].blocks);
    }

    m_chunkCount = 0;
    memset(m_chunks, 0, size_t(m_chunkCapacity) * sizeof(peChunkRecord));
    // The lists point into the chunks just freed, so they must be emptied with them.
    memset(m_freeLists, 0, sizeof(m_freeLists));
}
