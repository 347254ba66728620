/*
 * Implements a disc with an offset centre as a shape with a single child, which is why the child
 * index is ignored. The queries first move the centre into world space and then work with the
 * radius alone, as turning a disc changes nothing but where its centre goes. Mass data stays in
 * the local frame.
 */
#include "engine/collision/peCircleShape.h"

#include "engine/common/peBlockAllocator.h"

#include <new>

peCircleShape::peCircleShape()
{
    m_type = e_circle;
    m_radius = 0.0f;
    m_p.SetZero();
}

peShape* peCircleShape::Clone(peBlockAllocator* allocator) const
{
    void* memory = allocator->Allocate(int32(sizeof(peCircleShape)));
    peCircleShape* clone = new (memory) peCircleShape;
    *clone = *this;
    return clone;
}

int32 peCircleShape::GetChildCount() const
{
    return 1;
}

bool peCircleShape::TestPoint(const peTransform& transform, const peVec2& point) const
{
    peVec2 center = peMul(transform, m_p);
    peVec2 d = point - center;
    return peDot(d, d) <= m_radius * m_radius;
}

bool peCircleShape::RayCast(peRayCastOutput* output, const peRayCastInput& input,
                            const peTransform& transform, int32 childIndex) const
{
    peNotUsed(childIndex);

    peVec2 position = peMul(transform, m_p);
    peVec2 s = input.p1 - position;
    float32 b = peDot(s, s) - m_radius * m_radius;

    // Solve |s + t·d| = r for the smaller root.
    peVec2 d = input.p2 - input.p1;
    // For a unit circle at the origin and a ray from (-3, 0) to (1, 0), b = 8, c = -12, rr = 16
    // and sigma = 144 - 128 = 16. Then a = 8, and 8 / 16 gives fraction 0.5, a hit at (-1, 0).
    float32 c = peDot(s, d);
    float32 rr = peDot(d, d);
    float32 sigma = c * c - rr * b;

    // A negative sigma means the line misses the circle. The length test keeps a ray of almost no
    // length from reaching the division by rr.
    if (sigma < 0.0f || rr < pe_floatEpsilon)
    {
        return false;
    }

    float32 a = -(c + peSqrt(sigma));

    // A start inside the circle gives a negative root: no hit.
    if (0.0f <= a && a <= input.maxFraction * rr)
    {
        a /= rr;
        output->fraction = a;
        output->normal = s + a * d;
        output->normal.Normalize();
        return true;
    }

    return false;
}

void peCircleShape::ComputeAABB(peAABB* aabb, const peTransform& transform, int32 childIndex) const
{
    peNotUsed(childIndex);

    peVec2 p = peMul(transform, m_p);
    aabb->lowerBound.Set(p.x - m_radius, p.y - m_radius);
    aabb->upperBound.Set(p.x + m_radius, p.y + m_radius);
}

void peCircleShape::ComputeMass(peMassData* massData, float32 density) const
{
    massData->mass = density * pe_piValue * m_radius * m_radius;
    massData->center = m_p;

    // Inertia about the local origin: the disc's own plus the parallel-axis term.
    massData->I = massData->mass * (0.5f * m_radius * m_radius + peDot(m_p, m_p));
}
