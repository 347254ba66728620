#ifndef PE_SHAPE_H
#define PE_SHAPE_H

#include "engine/collision/peAABB.h"
#include "engine/collision/peRayCast.h"
#include "engine/common/peMath.h"

class peBlockAllocator;

/// Mass properties of a shape.
struct peMassData
{
    float32 mass;  ///< kg
    peVec2 center; ///< centre of mass, shape's local frame (metres)
    float32 I;     ///< rotational inertia about the local origin, not the centre (kg·m²)
};

/// Geometry attached to a body through a fixture, defined in the body's local frame.
class peShape
{
public:
    /// The shape kinds; the values index the contact registry.
    enum Type
    {
        e_circle = 0,
        e_edge = 1,
        e_polygon = 2,
        e_chain = 3,
        e_typeCount = 4
    };

    virtual ~peShape() {}

    /// A full copy constructed in memory from the allocator.
    virtual peShape* Clone(peBlockAllocator* allocator) const = 0;

    /// Number of children: segments for a chain, 1 for the other kinds.
    virtual int32 GetChildCount() const = 0;

    /// True when the world point lies inside (boundary inclusive); always false for
    /// edges and chains.
    virtual bool TestPoint(const peTransform& xf, const peVec2& point) const = 0;

    /// Casts a ray against one child; true on a hit, with output filled.
    virtual bool RayCast(peRayCastOutput* output, const peRayCastInput& input,
                         const peTransform& transform, int32 childIndex) const = 0;

    /// The box of one child under the transform.
    virtual void ComputeAABB(peAABB* aabb, const peTransform& xf, int32 childIndex) const = 0;

    /// Mass, centre and inertia for a density (kg/m²).
    virtual void ComputeMass(peMassData* massData, float32 density) const = 0;

    Type GetType() const { return m_type; }

    Type m_type;      ///< set by the concrete class
    float32 m_radius; ///< skin radius (metres); a circle's radius
};

#endif
