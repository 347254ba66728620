#ifndef PE_AABB_H
#define PE_AABB_H

#include "engine/collision/peRayCast.h"
#include "engine/common/peMath.h"

/// An axis-aligned box; well formed when upperBound ≥ lowerBound on both axes.
struct peAABB
{
    /// True when the box is well formed and both corners are finite.
    bool IsValid() const
    {
        peVec2 d = upperBound - lowerBound;
        return d.x >= 0.0f && d.y >= 0.0f && lowerBound.IsValid() && upperBound.IsValid();
    }

    peVec2 GetCenter() const { return 0.5f * (lowerBound + upperBound); }

    /// Half the size along each axis.
    peVec2 GetExtents() const { return 0.5f * (upperBound - lowerBound); }

    /// Length of the boundary (metres).
    float32 GetPerimeter() const
    {
        float32 wx = upperBound.x - lowerBound.x;
        float32 wy = upperBound.y - lowerBound.y;
        return 2.0f * (wx + wy);
    }

    /// Grows this box to enclose another.
    void Combine(const peAABB& box)
    {
        lowerBound = peMin(lowerBound, box.lowerBound);
        upperBound = peMax(upperBound, box.upperBound);
    }

    /// Sets this box to the union of two boxes.
    void Combine(const peAABB& box1, const peAABB& box2)
    {
        lowerBound = peMin(box1.lowerBound, box2.lowerBound);
        upperBound = peMax(box1.upperBound, box2.upperBound);
    }

    /// True when the other box lies inside this one; touching sides count as inside.
    bool Contains(const peAABB& box) const
    {
        return lowerBound.x <= box.lowerBound.x && lowerBound.y <= box.lowerBound.y &&
               box.upperBound.x <= upperBound.x && box.upperBound.y <= upperBound.y;
    }

    /// Slab test. A ray that starts inside the box reports no hit.
    bool RayCast(peRayCastOutput* output, const peRayCastInput& input) const;

    peVec2 lowerBound; ///< lower corner
    peVec2 upperBound; ///< upper corner
};

/// True when the boxes overlap; boxes that only touch overlap.
inline bool peTestOverlap(const peAABB& a, const peAABB& b)
{
    peVec2 d1 = b.lowerBound - a.upperBound;
    peVec2 d2 = a.lowerBound - b.upperBound;

    if (d1.x > 0.0f || d1.y > 0.0f)
    {
        return false;
    }
    if (d2.x > 0.0f || d2.y > 0.0f)
    {
        return false;
    }
    return true;
}

#endif
