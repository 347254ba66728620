#ifndef PE_POLYGON_SHAPE_H
#define PE_POLYGON_SHAPE_H

#include "engine/collision/peShape.h"

/// A convex polygon of at most pe_polygonVertexLimit vertices, counter-clockwise.
/// m_normals[i] is the outward unit normal of the edge from vertex i to vertex i + 1.
class pePolygonShape : public peShape
{
public:
    pePolygonShape();

    /// The convex hull of the first 8 points. Fewer than 3 points, or points whose
    /// hull encloses no area, give SetAsBox(1, 1).
    void Set(const peVec2* points, int32 count);

    /// An axis-aligned box of half-widths hx, hy centred on the origin (metres).
    void SetAsBox(float32 hx, float32 hy);

    /// A box of half-widths hx, hy centred on center and rotated by angle (radians).
    void SetAsBox(float32 hx, float32 hy, const peVec2& center, float32 angle);

    peShape* Clone(peBlockAllocator* allocator) const override;
    int32 GetChildCount() const override;
    bool TestPoint(const peTransform& transform, const peVec2& point) const override;
    /// A ray that starts inside the polygon reports no hit.
    bool RayCast(peRayCastOutput* output, const peRayCastInput& input, const peTransform& transform,
                 int32 childIndex) const override;
    void ComputeAABB(peAABB* aabb, const peTransform& transform, int32 childIndex) const override;
    void ComputeMass(peMassData* massData, float32 density) const override;

    /// True when no vertex lies strictly to the right of any edge.
    bool Validate() const;

    peVec2 m_centroid;                        ///< area centroid, local frame
    peVec2 m_vertices[pe_polygonVertexLimit]; ///< counter-clockwise
    peVec2 m_normals[pe_polygonVertexLimit];  ///< outward unit edge normals
    int32 m_count;                            ///< vertices in use
};

#endif
