#include "engine/collision/peBroadPhase.h"

#include "engine/collision/peCollisionLanes.h"
#include "engine/common/peTaskSystem.h"

#include <algorithm>
#include <cstring>

namespace
{
const int32 k_initialBufferCapacity = 16;

// Doubles a buffer's capacity, keeping its first count entries.
template <typename T> void GrowBuffer(T** buffer, int32* capacity, int32 count)
{
    T* old = *buffer;
    *capacity *= 2;
    *buffer = static_cast<T*>(peAlloc(*capacity * int32(sizeof(T))));
    memcpy(*buffer, old, size_t(count) * sizeof(T));
    peFree(old);
}
// The tree query of the pair search: peDynamicTree::Query's walk, the same leaves in the same
// order, with each child's box test done in lanes and the child pushed without a branch (the
// tests' outcomes are what a branch predictor cannot learn; the rain and the tumbler spend
// most of their queries on them).
template <typename T>
void peQueryOverlaps(const peDynamicTree& tree, const peAABB& box, T* callback)
{
    const peBoxNode* nodes = tree.GetNodes();
    int32 root = tree.GetRoot();
    if (root == pe_nullNode || !peTestOverlap(nodes[root].aabb, box))
    {
        return;
    }

    peBoxTest test(box);
    int32 local[256];
    int32* stack = local;
    int32 capacity = 256;
    int32 count = 0;
    stack[count++] = root;
    while (count > 0)
    {
        int32 nodeId = stack[--count];
        const peBoxNode* node = nodes + nodeId;
        if (node->IsLeaf())
        {
            if (!callback->QueryCallback(nodeId))
            {
                break;
            }
            continue;
        }

        if (count + 2 > capacity)
        {
            // Only a tree deeper than 250 levels gets here.
            int32* grown = static_cast<int32*>(peAlloc(2 * capacity * int32(sizeof(int32))));
            memcpy(grown, stack, size_t(count) * sizeof(int32));
            if (stack != local)
            {
                peFree(stack);
            }
            stack = grown;
            capacity *= 2;
        }

        // child2 is popped, and so visited, first.
        int32 child1 = node->child1;
        int32 child2 = node->child2;
        if (test.Overlaps(nodes[child1].aabb))
        {
            stack[count++] = child1;
        }
        if (test.Overlaps(nodes[child2].aabb))
        {
            stack[count++] = child2;
        }
    }
    if (stack != local)
    {
        peFree(stack);
    }
}
} // namespace

peBroadPhase::peBroadPhase()
{
    m_proxyCount = 0;

    m_pairCapacity = k_initialBufferCapacity;
    m_pairCount = 0;
    m_pairBuffer = static_cast<pePair*>(peAlloc(m_pairCapacity * int32(sizeof(pePair))));

    m_moveCapacity = k_initialBufferCapacity;
    m_moveCount = 0;
    m_moveBuffer = static_cast<int32*>(peAlloc(m_moveCapacity * int32(sizeof(int32))));

    m_queryProxyId = e_nullProxy;

    m_blocks = nullptr;
    m_blockCapacity = 0;

    m_sortBuffer = nullptr;
    m_sortCapacity = 0;
    m_sortCounts = nullptr;
    m_sortCountCapacity = 0;
}

peBroadPhase::~peBroadPhase()
{
    for (int32 i = 0; i < m_blockCapacity; ++i)
    {
        peFree(m_blocks[i].pairs);
    }
    peFree(m_blocks);
    peFree(m_sortBuffer);
    peFree(m_sortCounts);
    peFree(m_moveBuffer);
    peFree(m_pairBuffer);
}

int32 peBroadPhase::CreateProxy(const peAABB& box, void* userData)
{
    int32 proxyId = m_tree.CreateProxy(box, userData);
    ++m_proxyCount;
    BufferMove(proxyId);
    return proxyId;
}

void peBroadPhase::DestroyProxy(int32 proxyId)
{
    // Done before the tree drops the proxy, so that no queued id is left to query a destroyed one.
    UnBufferMove(proxyId);
    --m_proxyCount;
    m_tree.DestroyProxy(proxyId);
}

void peBroadPhase::MoveProxy(int32 proxyId, const peAABB& box, const peVec2& displacement)
{
    bool buffer = m_tree.MoveProxy(proxyId, box, displacement);
    if (buffer)
    {
        BufferMove(proxyId);
    }
}

void peBroadPhase::TouchProxy(int32 proxyId)
{
    BufferMove(proxyId);
}

peBoxNode* peBroadPhase::ReplaceTree(int32 capacity, int32 nodeCount, int32 root, int32 freeList,
                                     int32 proxyCount)
{
    m_proxyCount = proxyCount;
    m_pairCount = 0;
    return m_tree.ReplacePool(capacity, nodeCount, root, freeList);
}

void peBroadPhase::ReplaceMoveBuffer(const int32* proxyIds, int32 count)
{
    m_moveCount = 0;
    for (int32 i = 0; i < count; ++i)
    {
        BufferMove(proxyIds[i]);
    }
}

void peBroadPhase::BufferMove(int32 proxyId)
{
    if (m_moveCount == m_moveCapacity)
    {
        GrowBuffer(&m_moveBuffer, &m_moveCapacity, m_moveCount);
    }

    m_moveBuffer[m_moveCount] = proxyId;
    ++m_moveCount;
}

void peBroadPhase::UnBufferMove(int32 proxyId)
{
    // Holes keep the buffer's order; UpdatePairs skips them.
    for (int32 i = 0; i < m_moveCount; ++i)
    {
        // The scan goes on after a match, because BufferMove does not check for duplicates: a
        // proxy created and then touched is queued twice.
        if (m_moveBuffer[i] == proxyId)
        {
            m_moveBuffer[i] = e_nullProxy;
        }
    }
}

void peBroadPhase::GrowPairBuffer()
{
    GrowBuffer(&m_pairBuffer, &m_pairCapacity, m_pairCount);
}

void peBroadPhase::FindPairs(peTaskSystem* tasks, int32 threshold)
{
    m_pairCount = 0;

    if (tasks != nullptr && m_moveCount >= threshold && m_moveCount > 1)
    {
        FindPairsParallel(tasks);
    }
    else
    {
        for (int32 i = 0; i < m_moveCount; ++i)
        {
            m_queryProxyId = m_moveBuffer[i];
            if (m_queryProxyId == e_nullProxy)
            {
                continue;
            }

            // The fat box, so that pairs that may touch soon are found now.
            const peAABB& fatBox = m_tree.GetProxyBox(m_queryProxyId);
            peQueryOverlaps(m_tree, fatBox, this);
        }
    }

    m_moveCount = 0;

    SortPairs();
}

namespace
{
// One stable counting pass over pairs whose key (proxyIdB or proxyIdA) is below range.
template <int32 pePair::*key>
void peCountingPass(const pePair* in, pePair* out, int32 count, int32* counts, int32 range)
{
    memset(counts, 0, size_t(range + 1) * sizeof(int32));
    for (int32 i = 0; i < count; ++i)
    {
        ++counts[in[i].*key + 1];
    }
    for (int32 k = 1; k <= range; ++k)
    {
        counts[k] += counts[k - 1];
    }
    for (int32 i = 0; i < count; ++i)
    {
        out[counts[in[i].*key]++] = in[i];
    }
}
} // namespace

void peBroadPhase::SortPairs()
{
    // Equal pairs are equal in every field, so any sort gives the same buffer, and it does not
    // depend on the order the queries filled it in. With many pairs for the tree's size two
    // stable counting passes (by B, then by A) replace the comparison sort: the rain's and the
    // tumbler's pairs are a few per proxy.
    int32 range = m_tree.GetNodeCapacity();
    if (m_pairCount < 64 || m_pairCount < range / 2)
    {
        // A function object rather than a function pointer, so the comparison is inlined.
        std::sort(m_pairBuffer, m_pairBuffer + m_pairCount,
                  [](const pePair& pair1, const pePair& pair2) { return pePairLessThan(pair1, pair2); });
        return;
    }

    if (m_sortCapacity < m_pairCapacity)
    {
        peFree(m_sortBuffer);
        m_sortCapacity = m_pairCapacity;
        m_sortBuffer = static_cast<pePair*>(peAlloc(m_sortCapacity * int32(sizeof(pePair))));
    }
    if (m_sortCountCapacity < range + 1)
    {
        peFree(m_sortCounts);
        m_sortCountCapacity = range + 1;
        m_sortCounts = static_cast<int32*>(peAlloc(m_sortCountCapacity * int32(sizeof(int32))));
    }
    peCountingPass<&pePair::proxyIdB>(m_pairBuffer, m_sortBuffer, m_pairCount, m_sortCounts, range);
    peCountingPass<&pePair::proxyIdA>(m_sortBuffer, m_pairBuffer, m_pairCount, m_sortCounts, range);
}

inline bool peBroadPhase::PairBlock::QueryCallback(int32 proxyId)
{
    if (proxyId == queryProxyId)
    {
        return true;
    }
    if (count == capacity)
    {
        GrowBuffer(&pairs, &capacity, count);
    }
    pairs[count].proxyIdA = peMin(proxyId, queryProxyId);
    pairs[count].proxyIdB = peMax(proxyId, queryProxyId);
    ++count;
    return true;
}

void peBroadPhase::QueryBlocks(int32 startIndex, int32 endIndex, void* context)
{
    peBroadPhase* broadPhase = static_cast<peBroadPhase*>(context);
    for (int32 b = startIndex; b < endIndex; ++b)
    {
        PairBlock* block = broadPhase->m_blocks + b;
        block->count = 0;
        for (int32 i = block->firstMove; i < block->endMove; ++i)
        {
            block->queryProxyId = broadPhase->m_moveBuffer[i];
            if (block->queryProxyId == e_nullProxy)
            {
                continue;
            }
            const peAABB& fatBox = block->tree->GetProxyBox(block->queryProxyId);
            peQueryOverlaps(*block->tree, fatBox, block);
        }
    }
}

void peBroadPhase::FindPairsParallel(peTaskSystem* tasks)
{
    // A few blocks per worker even out their uneven queries; each keeps its pair buffer
    // from step to step, so steady steps allocate nothing.
    int32 blockCount = peMin(4 * tasks->GetWorkerCount(), m_moveCount);
    if (blockCount > m_blockCapacity)
    {
        PairBlock* blocks = static_cast<PairBlock*>(peAlloc(blockCount * int32(sizeof(PairBlock))));
        for (int32 i = 0; i < blockCount; ++i)
        {
            if (i < m_blockCapacity)
            {
                blocks[i] = m_blocks[i];
            }
            else
            {
                blocks[i].capacity = k_initialBufferCapacity;
                blocks[i].pairs = static_cast<pePair*>(peAlloc(k_initialBufferCapacity * int32(sizeof(pePair))));
            }
        }
        peFree(m_blocks);
        m_blocks = blocks;
        m_blockCapacity = blockCount;
    }
    for (int32 b = 0; b < blockCount; ++b)
    {
        PairBlock* block = m_blocks + b;
        block->firstMove = int32(int64_t(m_moveCount) * b / blockCount);
        block->endMove = int32(int64_t(m_moveCount) * (b + 1) / blockCount);
        block->tree = &m_tree;
        block->count = 0;
    }

    peRunTask(tasks, QueryBlocks, blockCount, 1, this);

    int32 total = 0;
    for (int32 b = 0; b < blockCount; ++b)
    {
        total += m_blocks[b].count;
    }
    if (total > m_pairCapacity)
    {
        peFree(m_pairBuffer);
        while (m_pairCapacity < total)
        {
            m_pairCapacity *= 2;
        }
        m_pairBuffer = static_cast<pePair*>(peAlloc(m_pairCapacity * int32(sizeof(pePair))));
    }
    for (int32 b = 0; b < blockCount; ++b)
    {
        memcpy(m_pairBuffer + m_pairCount, m_blocks[b].pairs, size_t(m_blocks[b].count) * sizeof(pePair));
        m_pairCount += m_blocks[b].count;
    }
}
