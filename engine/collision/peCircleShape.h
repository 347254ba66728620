#ifndef PE_CIRCLE_SHAPE_H
#define PE_CIRCLE_SHAPE_H

#include "engine/collision/peShape.h"

/// A disc of radius m_radius around m_p.
class peCircleShape : public peShape
{
public:
    peCircleShape();

    peShape* Clone(peBlockAllocator* allocator) const override;
    int32 GetChildCount() const override;
    bool TestPoint(const peTransform& transform, const peVec2& point) const override;
    /// A ray that starts inside the circle reports no hit.
    bool RayCast(peRayCastOutput* output, const peRayCastInput& input, const peTransform& transform,
                 int32 childIndex) const override;
    void ComputeAABB(peAABB* aabb, const peTransform& transform, int32 childIndex) const override;
    void ComputeMass(peMassData* massData, float32 density) const override;

    peVec2 m_p; ///< centre, local frame (metres)
};

#endif
