#include "engine/collision/pePolygonShape.h"

#include "engine/collision/peCollisionLanes.h"

#include "engine/common/peBlockAllocator.h"

#include <new>

namespace
{
const float32 k_inv3 = 1.0f / 3.0f;

// Area-weighted centroid of the fan from the vertex mean; false when the
// vertices enclose no area, where the centroid would divide by zero. A fan from
// the local origin loses a small polygon far from it to cancellation.
bool ComputeCentroid(const peVec2* vs, int32 count, peVec2* centroid)
{
    peVec2 s(0.0f, 0.0f);
    for (int32 i = 0; i < count; ++i)
    {
        s += vs[i];
    }
    s *= 1.0f / float32(count);

    peVec2 c(0.0f, 0.0f);
    float32 area = 0.0f;

    for (int32 i = 0; i < count; ++i)
    {
        peVec2 p1 = vs[i] - s;
        peVec2 p2 = (i + 1 < count ? vs[i + 1] : vs[0]) - s;

        float32 triangleArea = 0.5f * peCross(p1, p2);
        area += triangleArea;
        c += (triangleArea * k_inv3) * (p1 + p2);
    }

    if (!(area > 0.0f))
    {
        return false;
    }

    c *= 1.0f / area;
    c += s;
    if (!c.IsValid())
    {
        return false;
    }

    *centroid = c;
    return true;
}
} // namespace

pePolygonShape::pePolygonShape()
{
    m_type = e_polygon;
    m_radius = pe_polygonSkin;
    m_count = 0;
    m_centroid.SetZero();
    // A polygon used before Set must not hand garbage to its box or mass.
    for (int32 i = 0; i < pe_polygonVertexLimit; ++i)
    {
        m_vertices[i].SetZero();
        m_normals[i].SetZero();
    }
}

peShape* pePolygonShape::Clone(peBlockAllocator* allocator) const
{
    void* memory = allocator->Allocate(int32(sizeof(pePolygonShape)));
    pePolygonShape* clone = new (memory) pePolygonShape;
    *clone = *this;
    return clone;
}

int32 pePolygonShape::GetChildCount() const
{
    return 1;
}

void pePolygonShape::SetAsBox(float32 hx, float32 hy)
{
    m_count = 4;
    m_vertices[0].Set(-hx, -hy);
    m_vertices[1].Set(hx, -hy);
    m_vertices[2].Set(hx, hy);
    m_vertices[3].Set(-hx, hy);
    m_normals[0].Set(0.0f, -1.0f);
    m_normals[1].Set(1.0f, 0.0f);
    m_normals[2].Set(0.0f, 1.0f);
    m_normals[3].Set(-1.0f, 0.0f);
    m_centroid.SetZero();
}

void pePolygonShape::SetAsBox(float32 hx, float32 hy, const peVec2& center, float32 angle)
{
    SetAsBox(hx, hy);
    m_centroid = center;

    peTransform xf;
    xf.p = center;
    xf.q.Set(angle);

    for (int32 i = 0; i < m_count; ++i)
    {
        m_vertices[i] = peMul(xf, m_vertices[i]);
        m_normals[i] = peMul(xf.q, m_normals[i]);
    }
}

void pePolygonShape::Set(const peVec2* points, int32 count)
{
    if (count < 3)
    {
        SetAsBox(1.0f, 1.0f);
        return;
    }

    int32 n = peMin(count, pe_polygonVertexLimit);

    // Start at the rightmost point, the lowest of those on equal x.
    int32 i0 = 0;
    float32 x0 = points[0].x;
    for (int32 i = 1; i < n; ++i)
    {
        float32 x = points[i].x;
        if (x > x0 || (x == x0 && points[i].y < points[i0].y))
        {
            i0 = i;
            x0 = x;
        }
    }

    // Gift wrapping. With exact arithmetic the wrap returns to i0 within n steps.
    // On nearly collinear points rounding can send it round a cycle that misses
    // i0; such points enclose next to no area and are treated as degenerate.
    int32 hull[pe_polygonVertexLimit];
    int32 m = 0;
    int32 ih = i0;
    bool closed = false;

    for (;;)
    {
        hull[m] = ih;
        ++m;

        int32 ie = 0;
        for (int32 j = 1; j < n; ++j)
        {
            if (ie == ih)
            {
                ie = j;
                continue;
            }

            peVec2 r = points[ie] - points[hull[m - 1]];
            peVec2 v = points[j] - points[hull[m - 1]];
            float32 c = peCross(r, v);
            if (c < 0.0f)
            {
                ie = j;
            }

            // Of collinear points the farther one wins.
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared())
            {
                ie = j;
            }
        }

        ih = ie;
        if (ie == i0)
        {
            closed = true;
            break;
        }

        // A hull of n points holds each point at most once.
        bool seen = m == n;
        for (int32 k = 0; k < m; ++k)
        {
            seen = seen || hull[k] == ie;
        }
        if (seen)
        {
            break;
        }
    }

    // All points on one line, all equal, or a wrap that never closed: no polygon.
    if (!closed || m < 3)
    {
        SetAsBox(1.0f, 1.0f);
        return;
    }

    peVec2 vertices[pe_polygonVertexLimit];
    for (int32 i = 0; i < m; ++i)
    {
        vertices[i] = points[hull[i]];
    }

    peVec2 centroid;
    if (!ComputeCentroid(vertices, m, &centroid))
    {
        SetAsBox(1.0f, 1.0f);
        return;
    }

    m_count = m;
    for (int32 i = 0; i < m; ++i)
    {
        m_vertices[i] = vertices[i];
    }

    for (int32 i = 0; i < m; ++i)
    {
        int32 i1 = i;
        int32 i2 = i + 1 < m ? i + 1 : 0;
        peVec2 edge = m_vertices[i2] - m_vertices[i1];
        m_normals[i] = peCross(edge, 1.0f);
        m_normals[i].Normalize();
    }

    m_centroid = centroid;
}

bool pePolygonShape::TestPoint(const peTransform& xf, const peVec2& p) const
{
    peVec2 pLocal = peMulT(xf.q, p - xf.p);

    for (int32 i = 0; i < m_count; ++i)
    {
        float32 dot = peDot(m_normals[i], pLocal - m_vertices[i]);
        if (dot > 0.0f)
        {
            return false;
        }
    }

    return true;
}

bool pePolygonShape::RayCast(peRayCastOutput* output, const peRayCastInput& input,
                             const peTransform& xf, int32 childIndex) const
{
    peNotUsed(childIndex);

    peVec2 p1 = peMulT(xf.q, input.p1 - xf.p);
    peVec2 p2 = peMulT(xf.q, input.p2 - xf.p);
    peVec2 d = p2 - p1;

    // Clip the ray's parameter range against each edge's half-plane.
    float32 lower = 0.0f;
    float32 upper = input.maxFraction;

    int32 index = -1;

    for (int32 i = 0; i < m_count; ++i)
    {
        float32 numerator = peDot(m_normals[i], m_vertices[i] - p1);
        float32 denominator = peDot(m_normals[i], d);

        if (denominator == 0.0f)
        {
            if (numerator < 0.0f)
            {
                return false;
            }
        }
        else
        {
            // Compared multiplied out, so that the sign of the denominator decides
            // whether the ray enters or leaves this half-plane.
            if (denominator < 0.0f && numerator < lower * denominator)
            {
                lower = numerator / denominator;
                index = i;
            }
            else if (denominator > 0.0f && numerator < upper * denominator)
            {
                upper = numerator / denominator;
            }
        }

        if (upper < lower)
        {
            return false;
        }
    }

    // No entering edge: the ray starts inside.
    if (index >= 0)
    {
        output->fraction = lower;
        output->normal = peMul(xf.q, m_normals[index]);
        return true;
    }

    return false;
}

void pePolygonShape::ComputeAABB(peAABB* aabb, const peTransform& xf, int32 childIndex) const
{
    peNotUsed(childIndex);

    // The vertices moved four at a time (the same peMul for each), then the scalar fold.
    peWorldPolygon world;
    peMoveToWorld<peCollisionLanes>(&world, m_vertices, m_count, xf);
    peVec2 lower(world.x[0], world.y[0]);
    peVec2 upper = lower;

    for (int32 i = 1; i < m_count; ++i)
    {
        peVec2 v(world.x[i], world.y[i]);
        lower = peMin(lower, v);
        upper = peMax(upper, v);
    }

    peVec2 r(m_radius, m_radius);
    aabb->lowerBound = lower - r;
    aabb->upperBound = upper + r;
}

void pePolygonShape::ComputeMass(peMassData* massData, float32 density) const
{
    // Fewer than three vertices enclose no area and fall to the zero-area case below.
    peVec2 center(0.0f, 0.0f);
    float32 area = 0.0f;
    float32 I = 0.0f;

    // The fan's reference point is the vertex average, which keeps the sums
    // accurate for polygons far from the origin.
    peVec2 s(0.0f, 0.0f);
    for (int32 i = 0; i < m_count; ++i)
    {
        s += m_vertices[i];
    }
    if (m_count > 0)
    {
        s *= 1.0f / float32(m_count);
    }

    for (int32 i = 0; i < m_count; ++i)
    {
        peVec2 e1 = m_vertices[i] - s;
        peVec2 e2 = i + 1 < m_count ? m_vertices[i + 1] - s : m_vertices[0] - s;

        float32 D = peCross(e1, e2);

        float32 triangleArea = 0.5f * D;
        area += triangleArea;

        center += (triangleArea * k_inv3) * (e1 + e2);

        float32 ex1 = e1.x, ey1 = e1.y;
        float32 ex2 = e2.x, ey2 = e2.y;

        float32 intx2 = ex1 * ex1 + ex2 * ex1 + ex2 * ex2;
        float32 inty2 = ey1 * ey1 + ey2 * ey1 + ey2 * ey2;

        I += (0.25f * k_inv3 * D) * (intx2 + inty2);
    }

    massData->mass = density * area;

    // A polygon without area has no centroid to divide out; keep it at s.
    if (area != 0.0f)
    {
        center *= 1.0f / area;
    }
    else
    {
        center.SetZero();
    }
    massData->center = center + s;

    // Inertia about the centroid is carried over to the local origin.
    massData->I = density * I;
    massData->I +=
        massData->mass * (peDot(massData->center, massData->center) - peDot(center, center));
}

bool pePolygonShape::Validate() const
{
    for (int32 i = 0; i < m_count; ++i)
    {
        int32 i1 = i;
        int32 i2 = i < m_count - 1 ? i1 + 1 : 0;
        peVec2 p = m_vertices[i1];
        peVec2 e = m_vertices[i2] - p;

        for (int32 j = 0; j < m_count; ++j)
        {
            if (j == i1 || j == i2)
            {
                continue;
            }

            peVec2 v = m_vertices[j] - p;
            if (peCross(e, v) < 0.0f)
            {
                return false;
            }
        }
    }

    return true;
}
