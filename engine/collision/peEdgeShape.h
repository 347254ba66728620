#ifndef PE_EDGE_SHAPE_H
#define PE_EDGE_SHAPE_H

#include "engine/collision/peShape.h"

/// One line segment with optional neighbour vertices, which let edge collision
/// avoid catching on the joints between consecutive segments.
class peEdgeShape : public peShape
{
public:
    peEdgeShape();

    /// Sets the segment and clears both neighbour flags; neighbour positions stay.
    void Set(const peVec2& v1, const peVec2& v2);

    peShape* Clone(peBlockAllocator* allocator) const override;
    int32 GetChildCount() const override;
    bool TestPoint(const peTransform& transform, const peVec2& point) const override;
    /// Hits from either side; the normal faces the ray's start.
    bool RayCast(peRayCastOutput* output, const peRayCastInput& input, const peTransform& transform,
                 int32 childIndex) const override;
    void ComputeAABB(peAABB* aabb, const peTransform& transform, int32 childIndex) const override;
    void ComputeMass(peMassData* massData, float32 density) const override;

    peVec2 m_vertex1, m_vertex2;     ///< the segment's end points, local frame
    peVec2 m_vertex0, m_vertex3;     ///< neighbours before m_vertex1 and after m_vertex2
    bool m_hasVertex0, m_hasVertex3; ///< whether each neighbour exists
};

#endif
