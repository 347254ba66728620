/*
 * Implements a line segment as a collision shape with no interior: it contains no point and has no
 * mass, but rays can hit it and it has a bounding box. The end points are stored in the local
 * frame, so ray casts bring the ray into that frame, while the box is built from transformed end
 * points. Neighbour vertices are only stored and copied here; no query reads them.
 */
#include "engine/collision/peEdgeShape.h"

#include "engine/common/peBlockAllocator.h"

#include <new>

peEdgeShape::peEdgeShape()
{
    m_type = e_edge;
    m_radius = pe_polygonSkin;
    m_vertex0.SetZero();
    m_vertex1.SetZero();
    m_vertex2.SetZero();
    m_vertex3.SetZero();
    m_hasVertex0 = false;
    m_hasVertex3 = false;
}

void peEdgeShape::Set(const peVec2& v1, const peVec2& v2)
{
    m_vertex1 = v1;
    m_vertex2 = v2;
    m_hasVertex0 = false;
    m_hasVertex3 = false;
}

peShape* peEdgeShape::Clone(peBlockAllocator* allocator) const
{
    void* memory = allocator->Allocate(int32(sizeof(peEdgeShape)));
    // Constructs the object in the raw block first, since the assignment that follows needs a live
    // object to copy into.
    peEdgeShape* clone = new (memory) peEdgeShape;
    *clone = *this;
    return clone;
}

int32 peEdgeShape::GetChildCount() const
{
    return 1;
}

bool peEdgeShape::TestPoint(const peTransform& transform, const peVec2& point) const
{
    peNotUsed(transform);
    peNotUsed(point);
    return false;
}

bool peEdgeShape::RayCast(peRayCastOutput* output, const peRayCastInput& input,
                          const peTransform& transform, int32 childIndex) const
{
    peNotUsed(childIndex);

    // Work in the edge's frame.
    peVec2 p1 = peMulT(transform.q, input.p1 - transform.p);
    peVec2 p2 = peMulT(transform.q, input.p2 - transform.p);
    peVec2 d = p2 - p1;

    peVec2 v1 = m_vertex1;
    peVec2 v2 = m_vertex2;
    peVec2 e = v2 - v1;
    peVec2 normal(e.y, -e.x);
    normal.Normalize();

    // The ray's parameter at the edge's line: numerator / denominator.
    float32 numerator = peDot(normal, v1 - p1);
    float32 denominator = peDot(normal, d);

    // A ray parallel to the edge is a miss, even when it runs along it; this also guards the
    // division below.
    if (denominator == 0.0f)
    {
        return false;
    }

    // For v1 (0,0), v2 (2,0) and a ray from (1,1) to (1,-1), the normal is (0,-1), numerator 1 and
    // denominator 2, so t is 0.5.
    float32 t = numerator / denominator;
    if (t < 0.0f || input.maxFraction < t)
    {
        return false;
    }

    peVec2 q = p1 + t * d;

    // Where the hit lies along the segment, 0 at v1 and 1 at v2.
    float32 rr = peDot(e, e);
    if (rr == 0.0f)
    {
        return false;
    }

    float32 s = peDot(q - v1, e) / rr;
    if (s < 0.0f || 1.0f < s)
    {
        return false;
    }

    // The output is written only on a hit.
    output->fraction = t;
    // Face the side the ray comes from.
    if (numerator > 0.0f)
    {
        output->normal = -peMul(transform.q, normal);
    }
    else
    {
        output->normal = peMul(transform.q, normal);
    }
    return true;
}

void peEdgeShape::ComputeAABB(peAABB* aabb, const peTransform& transform, int32 childIndex) const
{
    peNotUsed(childIndex);

    peVec2 v1 = peMul(transform, m_vertex1);
    peVec2 v2 = peMul(transform, m_vertex2);

    peVec2 lower = peMin(v1, v2);
    peVec2 upper = peMax(v1, v2);

    // The skin gives even an axis-aligned edge a box with thickness.
    peVec2 r(m_radius, m_radius);
    aabb->lowerBound = lower - r;
    aabb->upperBound = upper + r;
}

void peEdgeShape::ComputeMass(peMassData* massData, float32 density) const
{
    peNotUsed(density);

    massData->mass = 0.0f;
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    massData->I = 0.0f;
}
