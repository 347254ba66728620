#ifndef PE_BROAD_PHASE_H
#define PE_BROAD_PHASE_H

#include "engine/collision/peDynamicTree.h"

class peTaskSystem;

#include <algorithm>

/// Two proxies whose fat boxes overlap; proxyIdA < proxyIdB.
struct pePair
{
    int32 proxyIdA; ///< the lower proxy id
    int32 proxyIdB; ///< the higher proxy id
};

/// Orders pairs by proxyIdA, then proxyIdB.
inline bool pePairLessThan(const pePair& pair1, const pePair& pair2)
{
    if (pair1.proxyIdA < pair2.proxyIdA)
    {
        return true;
    }
    if (pair1.proxyIdA == pair2.proxyIdA)
    {
        return pair1.proxyIdB < pair2.proxyIdB;
    }
    return false;
}

/// Keeps a dynamic tree of fat boxes and reports, once per update, the pairs of
/// proxies whose fat boxes overlap where at least one proxy was created, moved out
/// of its fat box or touched since the last update.
class peBroadPhase
{
public:
    enum
    {
        e_nullProxy = -1
    };

    peBroadPhase();
    ~peBroadPhase();

    peBroadPhase(const peBroadPhase&) = delete;
    peBroadPhase& operator=(const peBroadPhase&) = delete;

    /// Creates a proxy with the fat box of box; its pairs are found at the next update.
    int32 CreateProxy(const peAABB& box, void* userData);

    /// Destroys a proxy; it takes part in no later update.
    void DestroyProxy(int32 proxyId);

    /// Moves a proxy; it is queued for the next update only when box left its fat box.
    void MoveProxy(int32 proxyId, const peAABB& box, const peVec2& displacement);

    /// Queues a proxy so that its overlaps are reported again at the next update.
    void TouchProxy(int32 proxyId);

    /// The proxy's fat box.
    const peAABB& GetProxyBox(int32 proxyId) const { return m_tree.GetProxyBox(proxyId); }

    /// The user data given at creation.
    void* GetProxyData(int32 proxyId) const { return m_tree.GetProxyData(proxyId); }

    /// True when the two fat boxes overlap (touching counts).
    bool TestOverlap(int32 proxyIdA, int32 proxyIdB) const
    {
        return peTestOverlap(m_tree.GetProxyBox(proxyIdA), m_tree.GetProxyBox(proxyIdB));
    }

    /// Proxies alive.
    int32 GetProxyCount() const { return m_proxyCount; }

    /// Reports every new pair once, in ascending order, through
    /// callback->AddPair(userDataA, userDataB), and empties the move buffer. With tasks
    /// (may be null) and at least threshold moved proxies, the tree queries run on its
    /// workers; the pairs and their order are the same.
    template <typename T>
    void UpdatePairs(T* callback, peTaskSystem* tasks = nullptr, int32 threshold = 1);

    /// Forwards to the tree's box query.
    template <typename T> void Query(T* callback, const peAABB& box) const
    {
        m_tree.Query(callback, box);
    }

    /// Forwards to the tree's ray cast.
    template <typename T> void RayCast(T* callback, const peRayCastInput& input) const
    {
        m_tree.RayCast(callback, input);
    }

    /// The tree's height, for the statistics line.
    int32 GetTreeHeight() const { return m_tree.GetHeight(); }
    /// The tree's largest child height difference.
    int32 GetTreeBalance() const { return m_tree.GetMaxBalance(); }
    /// The tree's summed node perimeters over the root's; lower is better.
    float32 GetTreeQuality() const { return m_tree.GetAreaRatio(); }

    /// Moves every fat box by −newOrigin (metres); pairs and queued moves are kept.
    void ShiftOrigin(const peVec2& newOrigin) { m_tree.ShiftOrigin(newOrigin); }

    /// Checks the tree's structure and boxes (slow: for tests and fuzzers).
    bool Validate() const { return m_tree.Validate(); }

    /// Pairs the pair buffer holds before it next grows.
    int32 GetPairCapacity() const { return m_pairCapacity; }

    /// The tree, for a snapshot writer.
    const peDynamicTree& GetTree() const { return m_tree; }
    /// The proxies queued for the next update, in order; e_nullProxy marks a destroyed one.
    const int32* GetMoveBuffer() const { return m_moveBuffer; }
    int32 GetMoveCount() const { return m_moveCount; }

    /// For a snapshot restore: replaces the tree's pool (see peDynamicTree::ReplacePool) and
    /// sets the live proxy count; the caller fills the nodes.
    peBoxNode* ReplaceTree(int32 capacity, int32 nodeCount, int32 root, int32 freeList,
                           int32 proxyCount);
    /// For a snapshot restore: replaces the move buffer by count ids.
    void ReplaceMoveBuffer(const int32* proxyIds, int32 count);

    /// The tree query callback of UpdatePairs: records the pair with the querying proxy.
    bool QueryCallback(int32 proxyId);

private:
    /// A share of the moved proxies' queries and the pairs they found.
    struct PairBlock
    {
        pePair* pairs;
        int32 count;
        int32 capacity;
        int32 queryProxyId;
        int32 firstMove; ///< the block queries moves [firstMove, endMove)
        int32 endMove;
        const peDynamicTree* tree;

        bool QueryCallback(int32 proxyId);
    };

    /// Fills the pair buffer with the moved proxies' pairs, sorted, and empties the move
    /// buffer.
    void FindPairs(peTaskSystem* tasks, int32 threshold);
    void FindPairsParallel(peTaskSystem* tasks);
    static void QueryBlocks(int32 startIndex, int32 endIndex, void* context);

    /// Sorts the pair buffer by (proxyIdA, proxyIdB).
    void SortPairs();

    void GrowPairBuffer();
    void BufferMove(int32 proxyId);
    void UnBufferMove(int32 proxyId);

    peDynamicTree m_tree;

    int32 m_proxyCount;

    int32* m_moveBuffer;
    int32 m_moveCapacity;
    int32 m_moveCount;

    pePair* m_pairBuffer;
    int32 m_pairCapacity;
    int32 m_pairCount;

    int32 m_queryProxyId;

    PairBlock* m_blocks;
    int32 m_blockCapacity;

    // The radix sort's second buffer and its counts, kept from step to step.
    pePair* m_sortBuffer;
    int32 m_sortCapacity;
    int32* m_sortCounts;
    int32 m_sortCountCapacity;
};

// Inline: the tree query calls it for every overlap it finds.
inline bool peBroadPhase::QueryCallback(int32 proxyId)
{
    // A proxy never pairs with itself.
    if (proxyId == m_queryProxyId)
    {
        return true;
    }

    if (m_pairCount == m_pairCapacity)
    {
        GrowPairBuffer();
    }

    m_pairBuffer[m_pairCount].proxyIdA = peMin(proxyId, m_queryProxyId);
    m_pairBuffer[m_pairCount].proxyIdB = peMax(proxyId, m_queryProxyId);
    ++m_pairCount;

    return true;
}

template <typename T>
inline void peBroadPhase::UpdatePairs(T* callback, peTaskSystem* tasks, int32 threshold)
{
    FindPairs(tasks, threshold);

    // A pair of two moved proxies is found twice; report each run once.
    int32 i = 0;
    while (i < m_pairCount)
    {
        const pePair* primaryPair = m_pairBuffer + i;
        void* userDataA = m_tree.GetProxyData(primaryPair->proxyIdA);
        void* userDataB = m_tree.GetProxyData(primaryPair->proxyIdB);

        callback->AddPair(userDataA, userDataB);
        ++i;

        while (i < m_pairCount)
        {
            const pePair* pair = m_pairBuffer + i;
            if (pair->proxyIdA != primaryPair->proxyIdA || pair->proxyIdB != primaryPair->proxyIdB)
            {
                break;
            }
            ++i;
        }
    }
}

#endif
