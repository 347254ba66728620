/*
 * Keeps a binary tree of bounding boxes in one pool of nodes that refer to each other by index:
 * leaves hold the fattened boxes of proxies, and internal nodes hold the union of their two
 * children. Creating or moving a proxy ends in InsertLeaf, which picks a sibling by perimeter
 * cost, and removal splices out the leaf's parent; both then walk up to the root, rotating and
 * refitting. Unused nodes form a linked free list and carry height -1, which is how scans over the
 * whole pool tell them from live ones. A leaf keeps its index through moves, rotations and
 * rebuilds, so a proxy id stays valid until DestroyProxy. Growing the pool relocates the nodes, so
 * pointers and references into it must not be held across AllocateNode.
 */
#include "engine/collision/peDynamicTree.h"

#include <cstdio>
#include <cstring>

namespace
{
// Must be at least 1: the constructor writes the last node of the pool, and AllocateNode grows by
// doubling, which would never leave 0.
const int32 k_initialCapacity = 16;

peAABB Union(const peAABB& a, const peAABB& b)
{
    peAABB c;
    c.Combine(a, b);
    return c;
}

// Validation failures must be visible in release builds too, where asserts vanish.
bool Fail(const char* what, int32 node)
{
    fprintf(stderr, "peDynamicTree::Validate: %s (node %d)\n", what, node);
    return false;
}
} // namespace

peDynamicTree::peDynamicTree()
{
    m_root = pe_nullNode;

    m_nodeCapacity = k_initialCapacity;
    m_nodeCount = 0;
    m_nodes = static_cast<peBoxNode*>(peAlloc(m_nodeCapacity * int32(sizeof(peBoxNode))));
    memset(m_nodes, 0, size_t(m_nodeCapacity) * sizeof(peBoxNode));

    // Chains node i to node i + 1, so a fresh pool hands out ids 0, 1, 2 and so on. The last node
    // is set apart below because it ends the list.
    for (int32 i = 0; i < m_nodeCapacity - 1; ++i)
    {
        m_nodes[i].next = i + 1;
        m_nodes[i].height = -1;
    }
    m_nodes[m_nodeCapacity - 1].next = pe_nullNode;
    m_nodes[m_nodeCapacity - 1].height = -1;
    m_freeList = 0;
}

peDynamicTree::~peDynamicTree()
{
    peFree(m_nodes);
}

// Prepares the pool to be filled from outside: it sets the counts and list heads and returns the
// array without writing a single node. With an unchanged capacity the old contents remain;
// otherwise they are discarded, not copied. The caller must write the nodes so that root, freeList
// and count agree with them before the tree is used again.
peBoxNode* peDynamicTree::ReplacePool(int32 capacity, int32 count, int32 root, int32 freeList)
{
    peAssert(capacity >= 1 && 0 <= count && count <= capacity, "node pool counts out of range");
    if (capacity != m_nodeCapacity)
    {
        peFree(m_nodes);
        m_nodes = static_cast<peBoxNode*>(peAlloc(capacity * int32(sizeof(peBoxNode))));
        m_nodeCapacity = capacity;
    }
    m_nodeCount = count;
    m_root = root;
    m_freeList = freeList;
    return m_nodes;
}

// Pops the head of the free list, doubling the pool first when the list is empty. For example, a
// full pool of 16 becomes 32, nodes 16 to 31 are chained together and 16 is the id returned.
int32 peDynamicTree::AllocateNode()
{
    if (m_freeList == pe_nullNode)
    {
        peAssert(m_nodeCount == m_nodeCapacity, "free list empty with nodes to spare");

        // Every node moves: callers hold ids, never node pointers, across this.
        peBoxNode* oldNodes = m_nodes;
        m_nodeCapacity *= 2;
        m_nodes = static_cast<peBoxNode*>(peAlloc(m_nodeCapacity * int32(sizeof(peBoxNode))));
        // An empty free list means the old nodes are all in use, so copying m_nodeCount of them
        // copies the whole old pool. Links are indices and stay correct at the new address.
        memcpy(m_nodes, oldNodes, size_t(m_nodeCount) * sizeof(peBoxNode));
        peFree(oldNodes);

        memset(m_nodes + m_nodeCount, 0, size_t(m_nodeCapacity - m_nodeCount) * sizeof(peBoxNode));
        for (int32 i = m_nodeCount; i < m_nodeCapacity - 1; ++i)
        {
            m_nodes[i].next = i + 1;
            m_nodes[i].height = -1;
        }
        m_nodes[m_nodeCapacity - 1].next = pe_nullNode;
        m_nodes[m_nodeCapacity - 1].height = -1;
        m_freeList = m_nodeCount;
    }

    int32 nodeId = m_freeList;
    // The list head has to advance before the node is handed out, while next still holds the
    // following free node.
    m_freeList = m_nodes[nodeId].next;
    m_nodes[nodeId].parent = pe_nullNode;
    m_nodes[nodeId].child1 = pe_nullNode;
    m_nodes[nodeId].child2 = pe_nullNode;
    m_nodes[nodeId].height = 0;
    m_nodes[nodeId].userData = nullptr;
    ++m_nodeCount;
    return nodeId;
}

// Pushes the node on the front of the free list, so it is the next one AllocateNode returns. Tree
// links that still name the node are not touched; callers must have unlinked it already.
void peDynamicTree::FreeNode(int32 nodeId)
{
    peAssert(0 <= nodeId && nodeId < m_nodeCapacity, "node id out of range");
    peAssert(0 < m_nodeCount, "freeing a node of an empty pool");
    m_nodes[nodeId].next = m_freeList;
    m_nodes[nodeId].height = -1;
    m_freeList = nodeId;
    --m_nodeCount;
}

// The stored box is larger than the given one by pe_fatAABBMargin on each side, so small movements
// can later be absorbed by MoveProxy without touching the tree.
int32 peDynamicTree::CreateProxy(const peAABB& box, void* userData)
{
    int32 proxyId = AllocateNode();

    peVec2 r(pe_fatAABBMargin, pe_fatAABBMargin);
    m_nodes[proxyId].aabb.lowerBound = box.lowerBound - r;
    m_nodes[proxyId].aabb.upperBound = box.upperBound + r;
    m_nodes[proxyId].userData = userData;
    m_nodes[proxyId].height = 0;

    InsertLeaf(proxyId);

    return proxyId;
}

void peDynamicTree::DestroyProxy(int32 proxyId)
{
    peAssert(0 <= proxyId && proxyId < m_nodeCapacity, "proxy id out of range");
    peAssert(m_nodes[proxyId].IsLeaf(), "proxy id names an internal node");

    // Unlinking comes first because RemoveLeaf needs the leaf's parent link. Once freed, the id
    // may be given to a later proxy or internal node.
    RemoveLeaf(proxyId);
    FreeNode(proxyId);
}

// Returns false, leaving the tree as it was, while the stored fat box still contains the new box;
// true means the leaf was given a new box and reinserted under the same id.
bool peDynamicTree::MoveProxy(int32 proxyId, const peAABB& box, const peVec2& displacement)
{
    peAssert(0 <= proxyId && proxyId < m_nodeCapacity, "proxy id out of range");
    peAssert(m_nodes[proxyId].IsLeaf(), "proxy id names an internal node");

    if (m_nodes[proxyId].aabb.Contains(box))
    {
        return false;
    }

    // The leaf must leave the tree before its box changes, so that its old ancestors are refitted
    // without it. The parent node freed here is the one InsertLeaf takes back, so a move does not
    // grow the pool.
    RemoveLeaf(proxyId);

    // Stretch the fat box along the motion, expecting the object to keep moving.
    peAABB b = box;
    peVec2 r(pe_fatAABBMargin, pe_fatAABBMargin);
    b.lowerBound = b.lowerBound - r;
    b.upperBound = b.upperBound + r;

    peVec2 d = pe_fatAABBPrediction * displacement;

    // Only the side facing the motion is extended. With d = (-2, 0) the lower x bound drops by 2,
    // the upper x bound keeps just its margin, and y gains 0.
    if (d.x < 0.0f)
    {
        b.lowerBound.x += d.x;
    }
    else
    {
        b.upperBound.x += d.x;
    }

    if (d.y < 0.0f)
    {
        b.lowerBound.y += d.y;
    }
    else
    {
        b.upperBound.y += d.y;
    }

    m_nodes[proxyId].aabb = b;

    InsertLeaf(proxyId);
    return true;
}

// Walks down from the root to a sibling, puts a new internal node in the sibling's place with the
// sibling and the leaf as its children, then repairs the boxes and heights above. The leaf's box
// must be set beforehand. In an empty tree the leaf itself becomes the root.
void peDynamicTree::InsertLeaf(int32 leaf)
{
    if (m_root == pe_nullNode)
    {
        m_root = leaf;
        m_nodes[m_root].parent = pe_nullNode;
        return;
    }

    // Find the best sibling by the perimeter cost of the boxes the insertion grows.
    peAABB leafBox = m_nodes[leaf].aabb;
    int32 index = m_root;
    while (!m_nodes[index].IsLeaf())
    {
        int32 child1 = m_nodes[index].child1;
        int32 child2 = m_nodes[index].child2;

        float32 area = m_nodes[index].aabb.GetPerimeter();

        float32 combinedArea = Union(m_nodes[index].aabb, leafBox).GetPerimeter();

        // Cost of a new parent for this node and the leaf.
        float32 cost = 2.0f * combinedArea;

        // Least cost of pushing the leaf further down the tree.
        float32 inheritanceCost = 2.0f * (combinedArea - area);

        float32 cost1;
        // Stopping at a leaf child creates a new parent there, so the full perimeter of the union
        // is charged. An internal child already exists and is charged only for its growth.
        if (m_nodes[child1].IsLeaf())
        {
            cost1 = Union(leafBox, m_nodes[child1].aabb).GetPerimeter() + inheritanceCost;
        }
        else
        {
            float32 oldArea = m_nodes[child1].aabb.GetPerimeter();
            float32 newArea = Union(leafBox, m_nodes[child1].aabb).GetPerimeter();
            cost1 = (newArea - oldArea) + inheritanceCost;
        }

        float32 cost2;
        if (m_nodes[child2].IsLeaf())
        {
            cost2 = Union(leafBox, m_nodes[child2].aabb).GetPerimeter() + inheritanceCost;
        }
        else
        {
            float32 oldArea = m_nodes[child2].aabb.GetPerimeter();
            float32 newArea = Union(leafBox, m_nodes[child2].aabb).GetPerimeter();
            cost2 = newArea - oldArea + inheritanceCost;
        }

        // Stops only when pairing here is strictly cheaper than both children; a tie goes further
        // down, and equal child costs pick child2.
        if (cost < cost1 && cost < cost2)
        {
            break;
        }

        index = cost1 < cost2 ? child1 : child2;
    }

    int32 sibling = index;

    int32 oldParent = m_nodes[sibling].parent;
    // May move the pool, which is why this method works with indices and a copy of the leaf's box.
    int32 newParent = AllocateNode();
    m_nodes[newParent].parent = oldParent;
    m_nodes[newParent].userData = nullptr;
    m_nodes[newParent].aabb.Combine(leafBox, m_nodes[sibling].aabb);
    // Balance reads this height before RefitAncestors recomputes it. With a sibling of height 2
    // the new node has height 3 and a leaf of height 0 opposite, so it is rotated at once.
    m_nodes[newParent].height = m_nodes[sibling].height + 1;

    ReplaceChild(oldParent, sibling, newParent);

    m_nodes[newParent].child1 = sibling;
    m_nodes[newParent].child2 = leaf;
    m_nodes[sibling].parent = newParent;
    m_nodes[leaf].parent = newParent;

    RefitAncestors(m_nodes[leaf].parent);
}

// Climbs from index to the root, restoring height and box from the children at each level. It
// relies on everything below index being correct, which is why the order is bottom up.
void peDynamicTree::RefitAncestors(int32 index)
{
    while (index != pe_nullNode)
    {
        // A rotation puts another node in this position; continuing from the returned one keeps
        // the climb on the path to the root. The node rotated down has already been refitted by
        // RotateUp.
        index = Balance(index);

        int32 child1 = m_nodes[index].child1;
        int32 child2 = m_nodes[index].child2;

        peAssert(child1 != pe_nullNode && child2 != pe_nullNode, "internal node lost a child");

        m_nodes[index].height = 1 + peMax(m_nodes[child1].height, m_nodes[child2].height);
        m_nodes[index].aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);

        index = m_nodes[index].parent;
    }
}

// Replaces the leaf's parent by the leaf's sibling and frees the parent, since an internal node
// must have two children. The leaf itself is not freed: DestroyProxy does that, while MoveProxy
// inserts it again.
void peDynamicTree::RemoveLeaf(int32 leaf)
{
    if (leaf == m_root)
    {
        m_root = pe_nullNode;
        return;
    }

    int32 parent = m_nodes[leaf].parent;
    int32 grandParent = m_nodes[parent].parent;
    int32 sibling =
        m_nodes[parent].child1 == leaf ? m_nodes[parent].child2 : m_nodes[parent].child1;

    ReplaceChild(grandParent, parent, sibling);
    m_nodes[sibling].parent = grandParent;
    FreeNode(parent);

    // Without a grandparent the sibling is now the root; its own box and height did not change, so
    // nothing needs refitting.
    if (grandParent != pe_nullNode)
    {
        RefitAncestors(grandParent);
    }
}

// Does at most one rotation and returns the index of the node now at the top of this subtree,
// which is iA when nothing changed. Both children must have correct heights.
int32 peDynamicTree::Balance(int32 iA)
{
    peAssert(iA != pe_nullNode, "balancing the null node");

    peBoxNode* A = m_nodes + iA;
    // A height below 2 means that the children are leaves, so they cannot differ.
    if (A->IsLeaf() || A->height < 2)
    {
        return iA;
    }

    int32 iB = A->child1;
    int32 iC = A->child2;
    peBoxNode* B = m_nodes + iB;
    peBoxNode* C = m_nodes + iC;

    int32 balance = C->height - B->height;

    if (balance > 1)
    {
        return RotateUp(iA, &peBoxNode::child2);
    }

    if (balance < -1)
    {
        return RotateUp(iA, &peBoxNode::child1);
    }

    return iA;
}

// Lifts the child X held in the given slot into A's place and makes A a child of X. The caller
// must have found X at least 2 taller than the other child, which guarantees that X has children
// of its own. Example: other has height 0 and X height 2 with children of 1 and 0; the 1 stays
// with X, the 0 goes to A, and A ends at height 1 and X at 2, where the subtree was 3 before.
int32 peDynamicTree::RotateUp(int32 iA, int32 peBoxNode::*slot)
{
    peBoxNode* A = m_nodes + iA;
    int32 iX = A->*slot;
    int32 iOther = slot == &peBoxNode::child1 ? A->child2 : A->child1;
    peBoxNode* X = m_nodes + iX;
    const peBoxNode* other = m_nodes + iOther;

    // X keeps its taller child; the other one moves under A, into the slot X held.
    int32 iFirst = X->child1;
    int32 iSecond = X->child2;
    bool firstTaller = m_nodes[iFirst].height > m_nodes[iSecond].height;
    int32 iKept = firstTaller ? iFirst : iSecond;
    int32 iMoved = firstTaller ? iSecond : iFirst;
    peBoxNode* kept = m_nodes + iKept;
    peBoxNode* moved = m_nodes + iMoved;

    X->child1 = iA;
    // X takes over A's parent before A's link is overwritten on the next line; swapping the two
    // would make X its own parent.
    X->parent = A->parent;
    A->parent = iX;
    ReplaceChild(X->parent, iA, iX);

    X->child2 = iKept;
    A->*slot = iMoved;
    moved->parent = iA;
    // A is now below X, so its box and height must be computed before those of X, which use them.
    A->aabb.Combine(other->aabb, moved->aabb);
    X->aabb.Combine(A->aabb, kept->aabb);

    A->height = 1 + peMax(other->height, moved->height);
    X->height = 1 + peMax(A->height, kept->height);

    return iX;
}

// Changes only the downward link, or m_root when there is no parent. Setting the new child's
// parent link is left to the caller.
void peDynamicTree::ReplaceChild(int32 parent, int32 oldChild, int32 newChild)
{
    if (parent == pe_nullNode)
    {
        m_root = newChild;
        return;
    }

    if (m_nodes[parent].child1 == oldChild)
    {
        m_nodes[parent].child1 = newChild;
    }
    else
    {
        peAssert(m_nodes[parent].child2 == oldChild, "parent does not link its child");
        m_nodes[parent].child2 = newChild;
    }
}

int32 peDynamicTree::GetHeight() const
{
    if (m_root == pe_nullNode)
    {
        return 0;
    }
    return m_nodes[m_root].height;
}

// Sums the perimeters of the nodes in use, root and leaves included, relative to the root's. A
// single leaf gives 1; a root of 20 over leaves of 8 and 10 gives 38 / 20 = 1.9. Lower values mean
// tighter internal boxes for the same leaves.
float32 peDynamicTree::GetAreaRatio() const
{
    if (m_root == pe_nullNode)
    {
        return 0.0f;
    }

    float32 rootArea = m_nodes[m_root].aabb.GetPerimeter();

    float32 totalArea = 0.0f;
    for (int32 i = 0; i < m_nodeCapacity; ++i)
    {
        const peBoxNode* node = m_nodes + i;
        if (node->height < 0)
        {
            continue;
        }
        totalArea += node->aabb.GetPerimeter();
    }

    return totalArea / rootArea;
}

// Derives the height from the child links alone, ignoring the stored heights, so that Validate can
// compare the two.
int32 peDynamicTree::ComputeHeight(int32 nodeId) const
{
    const peBoxNode* node = m_nodes + nodeId;
    if (node->IsLeaf())
    {
        return 0;
    }

    int32 height1 = ComputeHeight(node->child1);
    int32 height2 = ComputeHeight(node->child2);
    return 1 + peMax(height1, height2);
}

int32 peDynamicTree::ComputeHeight() const
{
    if (m_root == pe_nullNode)
    {
        return 0;
    }
    return ComputeHeight(m_root);
}

int32 peDynamicTree::GetMaxBalance() const
{
    int32 maxBalance = 0;
    for (int32 i = 0; i < m_nodeCapacity; ++i)
    {
        const peBoxNode* node = m_nodes + i;
        // Skips free nodes (-1), leaves (0) and parents of two leaves (1), whose balance is 0.
        if (node->height <= 1)
        {
            continue;
        }

        int32 balance = peAbs(m_nodes[node->child2].height - m_nodes[node->child1].height);
        maxBalance = peMax(maxBalance, balance);
    }

    return maxBalance;
}

// Checks links and leaf heights recursively, testing each index against the pool before it is
// used. A null index passes, which covers the empty tree.
bool peDynamicTree::ValidateStructure(int32 index) const
{
    if (index == pe_nullNode)
    {
        return true;
    }
    if (index < 0 || index >= m_nodeCapacity)
    {
        return Fail("node id outside the pool", index);
    }
    if (index == m_root && m_nodes[index].parent != pe_nullNode)
    {
        return Fail("root has a parent", index);
    }

    const peBoxNode* node = m_nodes + index;
    if (node->height < 0)
    {
        return Fail("free node reachable from the root", index);
    }

    int32 child1 = node->child1;
    int32 child2 = node->child2;

    if (node->IsLeaf())
    {
        if (child2 != pe_nullNode)
        {
            return Fail("leaf with a second child", index);
        }
        if (node->height != 0)
        {
            return Fail("leaf with a non-zero height", index);
        }
        return true;
    }

    if (child1 < 0 || child1 >= m_nodeCapacity || child2 < 0 || child2 >= m_nodeCapacity)
    {
        return Fail("internal node with a child outside the pool", index);
    }
    // This also keeps the recursion finite: a link back to an ancestor fails here, because that
    // ancestor's parent link names a different node, or none for the root.
    if (m_nodes[child1].parent != index || m_nodes[child2].parent != index)
    {
        return Fail("child whose parent link does not point back", index);
    }

    return ValidateStructure(child1) && ValidateStructure(child2);
}

// Compares stored heights and boxes with values recomputed from the direct children. It follows
// child links without range checks, so ValidateStructure must have passed first.
bool peDynamicTree::ValidateMetrics(int32 index) const
{
    if (index == pe_nullNode)
    {
        return true;
    }

    const peBoxNode* node = m_nodes + index;
    if (node->IsLeaf())
    {
        return true;
    }

    int32 child1 = node->child1;
    int32 child2 = node->child2;

    int32 height = 1 + peMax(m_nodes[child1].height, m_nodes[child2].height);
    if (node->height != height)
    {
        return Fail("height is not one more than the taller child", index);
    }

    peAABB box = Union(m_nodes[child1].aabb, m_nodes[child2].aabb);
    // Exact comparison works because the stored box came from combining these same child boxes; a
    // leaf box changed without refitting its ancestors shows up here.
    if (box.lowerBound != node->aabb.lowerBound || box.upperBound != node->aabb.upperBound)
    {
        return Fail("box is not the union of the children", index);
    }

    return ValidateMetrics(child1) && ValidateMetrics(child2);
}

bool peDynamicTree::Validate() const
{
    // The order matters: the metrics check, and ComputeHeight further down, run only on links
    // already found sound.
    if (!ValidateStructure(m_root) || !ValidateMetrics(m_root))
    {
        return false;
    }

    int32 freeCount = 0;
    int32 freeIndex = m_freeList;
    while (freeIndex != pe_nullNode)
    {
        if (freeIndex < 0 || freeIndex >= m_nodeCapacity)
        {
            return Fail("free list leaves the pool", freeIndex);
        }
        if (m_nodes[freeIndex].height != -1)
        {
            return Fail("node on the free list is not marked free", freeIndex);
        }
        // A cycle would never end; the list cannot be longer than the pool.
        if (++freeCount > m_nodeCapacity)
        {
            return Fail("free list has a cycle", freeIndex);
        }
        freeIndex = m_nodes[freeIndex].next;
    }

    if (GetHeight() != ComputeHeight())
    {
        return Fail("stored root height differs from the structure", m_root);
    }
    // Catches nodes that are neither counted as in use nor on the free list, such as one unlinked
    // but never freed.
    if (m_nodeCount + freeCount != m_nodeCapacity)
    {
        return Fail("nodes in use plus free nodes do not fill the pool", m_nodeCount);
    }

    return true;
}

// Discards the internal nodes and builds new ones by repeatedly joining the two subtrees whose
// union has the smallest perimeter. Each pass compares all remaining pairs, so the work grows with
// the cube of the leaf count. Leaves keep their ids and boxes. Balance is not applied, so sibling
// heights may differ by more than 1 afterwards.
void peDynamicTree::RebuildBottomUp()
{
    // Sized before internal nodes are freed, because FreeNode lowers m_nodeCount; it has room for
    // more than the leaves need.
    int32* nodes = static_cast<int32*>(peAlloc(m_nodeCount * int32(sizeof(int32))));
    int32 count = 0;

    // Keep the leaves, drop the internal nodes.
    for (int32 i = 0; i < m_nodeCapacity; ++i)
    {
        if (m_nodes[i].height < 0)
        {
            continue;
        }

        if (m_nodes[i].IsLeaf())
        {
            m_nodes[i].parent = pe_nullNode;
            nodes[count] = i;
            ++count;
        }
        else
        {
            FreeNode(i);
        }
    }

    while (count > 1)
    {
        float32 minCost = pe_largeFloat;
        int32 iMin = -1, jMin = -1;
        for (int32 i = 0; i < count; ++i)
        {
            const peAABB& boxI = m_nodes[nodes[i]].aabb;

            for (int32 j = i + 1; j < count; ++j)
            {
                const peAABB& boxJ = m_nodes[nodes[j]].aabb;
                float32 cost = Union(boxI, boxJ).GetPerimeter();
                if (cost < minCost)
                {
                    iMin = i;
                    jMin = j;
                    minCost = cost;
                }
            }
        }

        // Non-finite boxes never beat the start cost; pair the first two anyway.
        if (iMin < 0)
        {
            iMin = 0;
            jMin = 1;
        }

        int32 index1 = nodes[iMin];
        int32 index2 = nodes[jMin];

        // Cannot grow the pool: n leaves need n - 1 internal nodes, as many as the scan above
        // returned to the free list.
        int32 parentIndex = AllocateNode();
        peBoxNode* parent = m_nodes + parentIndex;
        parent->child1 = index1;
        parent->child2 = index2;
        parent->height = 1 + peMax(m_nodes[index1].height, m_nodes[index2].height);
        parent->aabb.Combine(m_nodes[index1].aabb, m_nodes[index2].aabb);
        parent->parent = pe_nullNode;

        m_nodes[index1].parent = parentIndex;
        m_nodes[index2].parent = parentIndex;

        // Fills the gap at jMin with the last entry and puts the new parent at iMin. Since iMin <
        // jMin, iMin is never the last entry, so nothing is lost. Example: ids 5, 7, 9, 11 with
        // positions 0 and 2 joined under node 3 become 3, 7, 11.
        nodes[jMin] = nodes[count - 1];
        nodes[iMin] = parentIndex;
        --count;
    }

    m_root = count == 1 ? nodes[0] : pe_nullNode;
    peFree(nodes);

    peAssert(Validate(), "tree invalid after rebuild");
}

// Subtracts newOrigin from the boxes of leaves and internal nodes alike, so parents still enclose
// their children and neither links nor heights need repair.
void peDynamicTree::ShiftOrigin(const peVec2& newOrigin)
{
    for (int32 i = 0; i < m_nodeCapacity; ++i)
    {
        // A free node's box may never have been written.
        if (m_nodes[i].height < 0)
        {
            continue;
        }
        m_nodes[i].aabb.lowerBound -= newOrigin;
        m_nodes[i].aabb.upperBound -= newOrigin;
    }
}
