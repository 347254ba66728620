#ifndef PE_BLOCK_ALLOCATOR_H
#define PE_BLOCK_ALLOCATOR_H

#include "engine/common/peSettings.h"

/// Bytes in one chunk of blocks.
constexpr int32 pe_blockChunkSize = 16384;
/// Largest request served from blocks; larger ones go to the heap (bytes).
constexpr int32 pe_blockSizeLimit = 640;
/// Number of block size classes.
constexpr int32 pe_blockSizeClassCount = 14;
/// Chunk records added each time the chunk array fills.
constexpr int32 pe_chunkArrayGrowth = 128;

struct peBlock;

/// One chunk of equally sized blocks.
struct peChunkRecord
{
    int32 blockSize; ///< bytes per block in this chunk
    peBlock* blocks; ///< the chunk's pe_blockChunkSize bytes
};

/// Small-object allocator: requests up to 640 bytes are served from per-size-class
/// free lists carved out of 16 KB chunks. Memory returns to the heap only on Clear
/// or destruction. The caller frees with the same size it allocated.
class peBlockAllocator
{
public:
    peBlockAllocator();
    ~peBlockAllocator();

    peBlockAllocator(const peBlockAllocator&) = delete;
    peBlockAllocator& operator=(const peBlockAllocator&) = delete;

    /// Memory for size bytes; null for size 0.
    void* Allocate(int32 size);

    /// Returns memory obtained from Allocate with the same size; size 0 or a null
    /// pointer does nothing.
    void Free(void* p, int32 size);

    /// Returns every chunk to the heap; the chunk array keeps its capacity.
    void Clear();

    /// Chunks currently obtained from the heap.
    int32 GetChunkCount() const { return m_chunkCount; }

    /// Chunk records the chunk array holds.
    int32 GetChunkCapacity() const { return m_chunkCapacity; }

    /// The block size that serves a request of size bytes (1..640); 0 above 640.
    static int32 GetBlockSize(int32 size);

private:
    static void InitializeLookup();

    peChunkRecord* m_chunks;
    int32 m_chunkCount;
    int32 m_chunkCapacity;
    peBlock* m_freeLists[pe_blockSizeClassCount];

    static int32 s_blockSizes[pe_blockSizeClassCount];
    static uint8 s_blockSizeLookup[pe_blockSizeLimit + 1];
    static bool s_blockSizeLookupInitialized;
};

#endif
