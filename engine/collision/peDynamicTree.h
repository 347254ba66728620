#ifndef PE_DYNAMIC_TREE_H
#define PE_DYNAMIC_TREE_H

#include "engine/collision/peAABB.h"
#include "engine/collision/peRayCast.h"
#include "engine/common/peGrowableStack.h"

/// The null node id; also the broad-phase's null proxy.
constexpr int32 pe_nullNode = -1;

/// One node of the tree's pool.
struct peBoxNode
{
    bool IsLeaf() const { return child1 == pe_nullNode; }

    peAABB aabb;    ///< fat box of a leaf, union of the children for an internal node
    void* userData; ///< set for leaves, null for internal nodes

    union
    {
        int32 parent; ///< parent id, pe_nullNode for the root
        int32 next;   ///< next free node while the node is on the free list
    };

    int32 child1; ///< pe_nullNode for a leaf
    int32 child2; ///< pe_nullNode for a leaf
    int32 height; ///< 0 for a leaf, −1 for a free node
};

/// A bounding-volume hierarchy of fat boxes. Each leaf is a proxy whose box is the
/// object's box grown by pe_fatAABBMargin and stretched along its motion, so that
/// small motions leave the tree alone. Proxy ids stay valid until destroyed, across
/// moves, rotations and pool growth; node references do not survive an insertion.
class peDynamicTree
{
public:
    peDynamicTree();
    ~peDynamicTree();

    peDynamicTree(const peDynamicTree&) = delete;
    peDynamicTree& operator=(const peDynamicTree&) = delete;

    /// Inserts a leaf whose fat box is box grown by the margin; returns its id.
    int32 CreateProxy(const peAABB& box, void* userData);

    /// Removes a leaf and frees its node.
    void DestroyProxy(int32 proxyId);

    /// Re-inserts the leaf with a new fat box, predicted along displacement (metres),
    /// unless its fat box still contains box. True when the leaf was re-inserted.
    bool MoveProxy(int32 proxyId, const peAABB& box, const peVec2& displacement);

    /// The proxy's fat box.
    const peAABB& GetProxyBox(int32 proxyId) const
    {
        peAssert(0 <= proxyId && proxyId < m_nodeCapacity, "proxy id out of range");
        return m_nodes[proxyId].aabb;
    }

    /// The user data given when the proxy was created.
    void* GetProxyData(int32 proxyId) const
    {
        peAssert(0 <= proxyId && proxyId < m_nodeCapacity, "proxy id out of range");
        return m_nodes[proxyId].userData;
    }

    /// Calls callback->QueryCallback(proxyId) for each leaf whose fat box overlaps
    /// box (touching counts); a false return ends the query.
    template <typename T> void Query(T* callback, const peAABB& box) const;

    /// Calls callback->RayCastProxy(subInput, proxyId) for each leaf the ray may hit,
    /// in traversal order. The result 0 ends the cast, a positive value clips the ray
    /// to that fraction, a negative value ignores the leaf.
    template <typename T> void RayCast(T* callback, const peRayCastInput& input) const;

    /// Checks every structural invariant and the free list. On a failure it writes
    /// what broke to standard error and returns false. It changes nothing.
    bool Validate() const;

    /// The root's height; 0 for an empty tree.
    int32 GetHeight() const;

    /// The largest height difference between the two children of any node.
    int32 GetMaxBalance() const;

    /// Sum of all node perimeters over the root perimeter; 0 for an empty tree.
    float32 GetAreaRatio() const;

    /// The root's height recomputed from the structure.
    int32 ComputeHeight() const;

    /// Rebuilds the whole tree bottom-up by greedy pairing; cubic in the leaf count.
    void RebuildBottomUp();

    /// Moves every box by −newOrigin (metres), keeping the structure and the proxy ids.
    /// Rounding is monotonic, so each internal box stays the exact union of its children.
    void ShiftOrigin(const peVec2& newOrigin);

    /// Nodes in use.
    int32 GetNodeCount() const { return m_nodeCount; }

    /// Nodes in the pool.
    int32 GetNodeCapacity() const { return m_nodeCapacity; }

    /// The node pool (GetNodeCapacity() entries, free ones included), for a snapshot that
    /// rebuilds the tree node for node: proxy ids and the order of later queries depend on it.
    const peBoxNode* GetNodes() const { return m_nodes; }
    /// The root's id; pe_nullNode when empty.
    int32 GetRoot() const { return m_root; }
    /// The first free node; pe_nullNode when the pool is full.
    int32 GetFreeList() const { return m_freeList; }

    /// Replaces the pool by capacity (at least 1) nodes for the caller to fill, count of them
    /// in the tree under root, the rest on the free list from freeList. The caller makes them a
    /// valid tree; nothing is checked here.
    peBoxNode* ReplacePool(int32 capacity, int32 count, int32 root, int32 freeList);

private:
    /// Depth-first walk from the root over the nodes `accept` admits; calls `visit`
    /// for each admitted leaf and stops when it returns false.
    template <typename Accept, typename Visit> void Traverse(Accept accept, Visit visit) const;

    // Lets the tree's tests break invariants on purpose to show Validate catches them.
    friend struct peDynamicTreeTestAccess;

    int32 AllocateNode();
    void FreeNode(int32 node);

    void InsertLeaf(int32 leaf);
    void RemoveLeaf(int32 leaf);
    void RefitAncestors(int32 index);

    /// Rotates once if A's children differ in height by more than one; returns the
    /// node now in A's place.
    int32 Balance(int32 iA);
    /// Lifts the child in A's slot into A's place, A becoming its first child.
    int32 RotateUp(int32 iA, int32 peBoxNode::*slot);
    /// Points the parent's link (or the root) that named oldChild at newChild.
    void ReplaceChild(int32 parent, int32 oldChild, int32 newChild);

    int32 ComputeHeight(int32 nodeId) const;
    bool ValidateStructure(int32 index) const;
    bool ValidateMetrics(int32 index) const;

    int32 m_root;

    peBoxNode* m_nodes;
    int32 m_nodeCount;
    int32 m_nodeCapacity;

    int32 m_freeList;
};

template <typename Accept, typename Visit>
inline void peDynamicTree::Traverse(Accept accept, Visit visit) const
{
    peGrowableStack<int32, 256> stack;
    stack.Push(m_root);

    while (stack.GetCount() > 0)
    {
        int32 nodeId = stack.Pop();
        if (nodeId == pe_nullNode)
        {
            continue;
        }

        const peBoxNode* node = m_nodes + nodeId;
        if (!accept(*node))
        {
            continue;
        }

        if (node->IsLeaf())
        {
            if (!visit(nodeId))
            {
                return;
            }
        }
        else
        {
            // child2 is popped, and so visited, first.
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}

template <typename T> inline void peDynamicTree::Query(T* callback, const peAABB& box) const
{
    // The walk of Traverse, with each child tested before it is pushed rather than after
    // it is popped: the box does not change, so the leaves come in the same order.
    if (m_root == pe_nullNode || !peTestOverlap(m_nodes[m_root].aabb, box))
    {
        return;
    }

    peGrowableStack<int32, 256> stack;
    stack.Push(m_root);

    while (stack.GetCount() > 0)
    {
        int32 nodeId = stack.Pop();
        const peBoxNode* node = m_nodes + nodeId;
        if (node->IsLeaf())
        {
            if (!callback->QueryCallback(nodeId))
            {
                return;
            }
            continue;
        }

        // child2 is popped, and so visited, first.
        if (peTestOverlap(m_nodes[node->child1].aabb, box))
        {
            stack.Push(node->child1);
        }
        if (peTestOverlap(m_nodes[node->child2].aabb, box))
        {
            stack.Push(node->child2);
        }
    }
}

template <typename T>
inline void peDynamicTree::RayCast(T* callback, const peRayCastInput& input) const
{
    peVec2 p1 = input.p1;
    peVec2 p2 = input.p2;
    peVec2 r = p2 - p1;
    r.Normalize();

    // The segment's line misses a box when the box's projection on the ray's
    // perpendicular does not cover the start point's projection.
    peVec2 v = peCross(1.0f, r);
    peVec2 absV = peAbs(v);

    float32 maxFraction = input.maxFraction;

    // The box of the ray as far as it reaches now.
    peAABB segmentBox;
    auto clipSegmentBox = [&]()
    {
        peVec2 t = p1 + maxFraction * (p2 - p1);
        segmentBox.lowerBound = peMin(p1, t);
        segmentBox.upperBound = peMax(p1, t);
    };
    clipSegmentBox();

    auto accept = [&](const peBoxNode& node)
    {
        if (!peTestOverlap(node.aabb, segmentBox))
        {
            return false;
        }
        peVec2 c = node.aabb.GetCenter();
        peVec2 h = node.aabb.GetExtents();
        float32 separation = peAbs(peDot(v, p1 - c)) - peDot(absV, h);
        return separation <= 0.0f;
    };

    auto visit = [&](int32 proxyId)
    {
        peRayCastInput subInput;
        subInput.p1 = input.p1;
        subInput.p2 = input.p2;
        subInput.maxFraction = maxFraction;

        float32 value = callback->RayCastProxy(subInput, proxyId);

        // 0 ends the cast; a positive value clips the ray; a negative one ignores the leaf.
        if (peIsExactly(value, 0.0f))
        {
            return false;
        }
        if (value > 0.0f)
        {
            maxFraction = value;
            clipSegmentBox();
        }
        return true;
    };

    Traverse(accept, visit);
}

#endif
