#include "engine/collision/peBroadPhase.h"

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
}

peBroadPhase::~peBroadPhase()
{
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
