#ifndef PE_CHAIN_SHAPE_H
#define PE_CHAIN_SHAPE_H

#include "engine/collision/peShape.h"

class peEdgeShape;

/// A polyline of segments; child i runs from vertex i to vertex i + 1. The vertex
/// array is owned by the shape. Nothing checks the chain for crossing segments.
class peChainShape : public peShape
{
public:
    peChainShape();
    ~peChainShape() override;

    peChainShape(const peChainShape&) = delete;
    peChainShape& operator=(const peChainShape&) = delete;

    /// A closed loop through count points (at least 3); it has count children, the
    /// last running back to the first point. Replaces any earlier vertices; fewer
    /// than 3 points leave the chain empty.
    void CreateLoop(const peVec2* vertices, int32 count);

    /// An open chain through count points (at least 2), with count − 1 children.
    /// Replaces any earlier vertices; fewer than 2 points leave the chain empty.
    void CreateChain(const peVec2* vertices, int32 count);

    /// The neighbour before the first vertex, for smooth collision at that end.
    void SetPrevVertex(const peVec2& prevVertex);

    /// The neighbour after the last vertex.
    void SetNextVertex(const peVec2& nextVertex);

    /// Fills edge with child index as a segment, with its neighbours.
    void GetChildEdge(peEdgeShape* edge, int32 index) const;

    peShape* Clone(peBlockAllocator* allocator) const override;
    /// vertex count − 1; 0 for an empty chain.
    int32 GetChildCount() const override;
    bool TestPoint(const peTransform& transform, const peVec2& point) const override;
    bool RayCast(peRayCastOutput* output, const peRayCastInput& input, const peTransform& transform,
                 int32 childIndex) const override;
    /// The tight box of the child's two vertices; no radius is added.
    void ComputeAABB(peAABB* aabb, const peTransform& transform, int32 childIndex) const override;
    void ComputeMass(peMassData* massData, float32 density) const override;

    /// Returns the vertex array to the heap and empties the chain.
    void Clear();

    peVec2* m_vertices;                    ///< local frame; from peAlloc
    int32 m_count;                         ///< stored vertices
    peVec2 m_prevVertex, m_nextVertex;     ///< neighbours before the first and after the last
    bool m_hasPrevVertex, m_hasNextVertex; ///< whether each neighbour exists

private:
    /// Stores a new array of storedCount entries whose first count are copied from
    /// vertices, then frees the old array.
    void ReplaceVertices(const peVec2* vertices, int32 count, int32 storedCount);
};

#endif
