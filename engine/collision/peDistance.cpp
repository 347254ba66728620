#include "engine/collision/peDistance.h"

#include "engine/collision/peChainShape.h"
#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"

int32 pe_gjkCalls = 0;
int32 pe_gjkIters = 0;
int32 pe_gjkMaxIters = 0;

peDistanceProxy::peDistanceProxy(const peDistanceProxy& other)
{
    *this = other;
}

peDistanceProxy& peDistanceProxy::operator=(const peDistanceProxy& other)
{
    m_buffer[0] = other.m_buffer[0];
    m_buffer[1] = other.m_buffer[1];
    m_count = other.m_count;
    m_radius = other.m_radius;
    // A copy of a proxy that views its own buffer must view the copy's buffer,
    // not the source's, which may be gone by the time the copy is read.
    m_vertices = other.m_vertices == other.m_buffer ? m_buffer : other.m_vertices;
    return *this;
}

void peDistanceProxy::Set(const peShape* shape, int32 index)
{
    switch (shape->GetType())
    {
    case peShape::e_circle:
    {
        const peCircleShape* circle = static_cast<const peCircleShape*>(shape);
        m_vertices = &circle->m_p;
        m_count = 1;
        m_radius = circle->m_radius;
    }
    break;

    case peShape::e_polygon:
    {
        const pePolygonShape* polygon = static_cast<const pePolygonShape*>(shape);
        m_vertices = polygon->m_vertices;
        m_count = polygon->m_count;
        m_radius = polygon->m_radius;
    }
    break;

    case peShape::e_chain:
    {
        const peChainShape* chain = static_cast<const peChainShape*>(shape);
        peAssert(0 <= index && index < chain->m_count, "chain child index out of range");

        m_buffer[0] = chain->m_vertices[index];
        if (index + 1 < chain->m_count)
        {
            m_buffer[1] = chain->m_vertices[index + 1];
        }
        else
        {
            m_buffer[1] = chain->m_vertices[0];
        }

        m_vertices = m_buffer;
        m_count = 2;
        m_radius = chain->m_radius;
    }
    break;

    case peShape::e_edge:
    {
        // The end points are copied: they are two separate members of the edge.
        const peEdgeShape* edge = static_cast<const peEdgeShape*>(shape);
        m_buffer[0] = edge->m_vertex1;
        m_buffer[1] = edge->m_vertex2;
        m_vertices = m_buffer;
        m_count = 2;
        m_radius = edge->m_radius;
    }
    break;

    default:
        peAssert(false, "unknown shape type");
        m_vertices = nullptr;
        m_count = 0;
        m_radius = 0.0f;
        break;
    }
}

int32 peDistanceProxy::GetSupport(const peVec2& d) const
{
    peAssert(m_count > 0, "proxy has no vertices");
    int32 bestIndex = 0;
    float32 bestValue = peDot(m_vertices[0], d);
    for (int32 i = 1; i < m_count; ++i)
    {
        float32 value = peDot(m_vertices[i], d);
        if (value > bestValue)
        {
            bestIndex = i;
            bestValue = value;
        }
    }
    return bestIndex;
}

// Fills a simplex point from one vertex of each proxy.
static void peSetSimplexPoint(peSimplexPoint* point, int32 indexA, int32 indexB,
                              const peDistanceProxy* proxyA, const peTransform& transformA,
                              const peDistanceProxy* proxyB, const peTransform& transformB)
{
    point->indexA = indexA;
    point->indexB = indexB;
    point->wA = peMul(transformA, proxyA->GetVertex(indexA));
    point->wB = peMul(transformB, proxyB->GetVertex(indexB));
    point->w = point->wB - point->wA;
}

// Size of a simplex: 0 for a point, the length of a segment, twice the signed
// area of a triangle.
static float32 peSimplexMetric(const peSimplex& simplex)
{
    switch (simplex.count)
    {
    case 2:
        return peDistanceBetween(simplex.points[0].w, simplex.points[1].w);
    case 3:
        return peCross(simplex.points[1].w - simplex.points[0].w,
                       simplex.points[2].w - simplex.points[0].w);
    default:
        return 0.0f;
    }
}

static void peReadCache(peSimplex* simplex, const peSimplexCache* cache,
                        const peDistanceProxy* proxyA, const peTransform& transformA,
                        const peDistanceProxy* proxyB, const peTransform& transformB)
{
    peAssert(cache->count <= 3, "simplex cache holds at most three points");

    simplex->count = cache->count;
    for (int32 i = 0; i < simplex->count; ++i)
    {
        peSimplexPoint* point = simplex->points + i;
        peSetSimplexPoint(point, cache->indexA[i], cache->indexB[i], proxyA, transformA, proxyB,
                          transformB);
        point->a = 0.0f;
    }

    // A simplex that has grown or shrunk a lot no longer describes the pair.
    if (simplex->count > 1)
    {
        float32 metric1 = cache->metric;
        float32 metric2 = peSimplexMetric(*simplex);
        if (metric2 < 0.5f * metric1 || 2.0f * metric1 < metric2 || metric2 < pe_floatEpsilon)
        {
            simplex->count = 0;
        }
    }

    if (simplex->count == 0)
    {
        peSimplexPoint* point = simplex->points + 0;
        peSetSimplexPoint(point, 0, 0, proxyA, transformA, proxyB, transformB);
        point->a = 1.0f;
        simplex->count = 1;
    }
}

static void peWriteCache(peSimplexCache* cache, const peSimplex& simplex)
{
    cache->metric = peSimplexMetric(simplex);
    cache->count = static_cast<uint16>(simplex.count);
    for (int32 i = 0; i < simplex.count; ++i)
    {
        cache->indexA[i] = static_cast<uint8>(simplex.points[i].indexA);
        cache->indexB[i] = static_cast<uint8>(simplex.points[i].indexB);
    }
}

// Towards the origin from the simplex: from the point, or off the segment on
// the origin's side.
static peVec2 peSearchDirection(const peSimplex& simplex)
{
    const peVec2& w1 = simplex.points[0].w;
    if (simplex.count == 1)
    {
        return -w1;
    }

    peVec2 e12 = simplex.points[1].w - w1;
    float32 sgn = peCross(e12, -w1);
    if (sgn > 0.0f)
    {
        return peCross(1.0f, e12);
    }
    return peCross(e12, 1.0f);
}

static void peWitnessPoints(const peSimplex& simplex, peVec2* pointA, peVec2* pointB)
{
    const peSimplexPoint& v1 = simplex.points[0];
    const peSimplexPoint& v2 = simplex.points[1];
    const peSimplexPoint& v3 = simplex.points[2];

    switch (simplex.count)
    {
    case 1:
        *pointA = v1.wA;
        *pointB = v1.wB;
        break;

    case 2:
        *pointA = v1.a * v1.wA + v2.a * v2.wA;
        *pointB = v1.a * v1.wB + v2.a * v2.wB;
        break;

    case 3:
        *pointA = v1.a * v1.wA + v2.a * v2.wA + v3.a * v3.wA;
        *pointB = *pointA;
        break;

    default:
        peAssert(false, "empty simplex");
        pointA->SetZero();
        pointB->SetZero();
        break;
    }
}

void peSimplex::Solve2()
{
    peVec2 w1 = points[0].w;
    peVec2 w2 = points[1].w;
    peVec2 e12 = w2 - w1;

    // w1 region
    float32 d12_2 = -peDot(w1, e12);
    if (d12_2 <= 0.0f)
    {
        points[0].a = 1.0f;
        count = 1;
        return;
    }

    // w2 region
    float32 d12_1 = peDot(w2, e12);
    if (d12_1 <= 0.0f)
    {
        points[1].a = 1.0f;
        count = 1;
        points[0] = points[1];
        return;
    }

    // Over the segment; both terms are positive, so the sum is too.
    points[0].a = d12_1 / (d12_1 + d12_2);
    points[1].a = d12_2 / (d12_1 + d12_2);
    count = 2;
}

void peSimplex::Solve3()
{
    peVec2 w1 = points[0].w;
    peVec2 w2 = points[1].w;
    peVec2 w3 = points[2].w;

    // Edge 12: barycentric coordinates of the origin's projection.
    peVec2 e12 = w2 - w1;
    float32 d12_1 = peDot(w2, e12);
    float32 d12_2 = -peDot(w1, e12);

    // Edge 13
    peVec2 e13 = w3 - w1;
    float32 d13_1 = peDot(w3, e13);
    float32 d13_2 = -peDot(w1, e13);

    // Edge 23
    peVec2 e23 = w3 - w2;
    float32 d23_1 = peDot(w3, e23);
    float32 d23_2 = -peDot(w2, e23);

    // Triangle 123
    float32 n123 = peCross(e12, e13);

    float32 d123_1 = n123 * peCross(w2, w3);
    float32 d123_2 = n123 * peCross(w3, w1);
    float32 d123_3 = n123 * peCross(w1, w2);

    // w1 region
    if (d12_2 <= 0.0f && d13_2 <= 0.0f)
    {
        points[0].a = 1.0f;
        count = 1;
        return;
    }

    // e12
    if (d12_1 > 0.0f && d12_2 > 0.0f && d123_3 <= 0.0f)
    {
        points[0].a = d12_1 / (d12_1 + d12_2);
        points[1].a = d12_2 / (d12_1 + d12_2);
        count = 2;
        return;
    }

    // e13
    if (d13_1 > 0.0f && d13_2 > 0.0f && d123_2 <= 0.0f)
    {
        points[0].a = d13_1 / (d13_1 + d13_2);
        points[2].a = d13_2 / (d13_1 + d13_2);
        count = 2;
        points[1] = points[2];
        return;
    }

    // w2 region
    if (d12_1 <= 0.0f && d23_2 <= 0.0f)
    {
        points[1].a = 1.0f;
        count = 1;
        points[0] = points[1];
        return;
    }

    // w3 region
    if (d13_1 <= 0.0f && d23_1 <= 0.0f)
    {
        points[2].a = 1.0f;
        count = 1;
        points[0] = points[2];
        return;
    }

    // e23
    if (d23_1 > 0.0f && d23_2 > 0.0f && d123_1 <= 0.0f)
    {
        points[1].a = d23_1 / (d23_1 + d23_2);
        points[2].a = d23_2 / (d23_1 + d23_2);
        count = 2;
        points[0] = points[2];
        return;
    }

    // Inside the triangle. The sum is the squared doubled area; rounding on a
    // collapsed triangle can bring it to zero, where equal weights keep the
    // result finite (the origin is on the triangle either way).
    float32 d123 = d123_1 + d123_2 + d123_3;
    if (d123 > 0.0f)
    {
        points[0].a = d123_1 / d123;
        points[1].a = d123_2 / d123;
        points[2].a = d123_3 / d123;
    }
    else
    {
        points[0].a = 1.0f / 3.0f;
        points[1].a = 1.0f / 3.0f;
        points[2].a = 1.0f / 3.0f;
    }
    count = 3;
}

void peDistance(peDistanceOutput* output, peSimplexCache* cache, const peDistanceInput* input)
{
    const peDistanceProxy* proxyA = &input->proxyA;
    const peDistanceProxy* proxyB = &input->proxyB;

    peTransform transformA = input->transformA;
    peTransform transformB = input->transformB;

    peSimplex simplex;
    peReadCache(&simplex, cache, proxyA, transformA, proxyB, transformB);

    // The vertex pairs of the last simplex, to spot a search that repeats itself.
    int32 saveA[3], saveB[3];
    int32 saveCount = 0;

    int32 iterations = 0;
    while (iterations < pe_gjkIterationLimit)
    {
        saveCount = simplex.count;
        for (int32 i = 0; i < saveCount; ++i)
        {
            saveA[i] = simplex.points[i].indexA;
            saveB[i] = simplex.points[i].indexB;
        }

        switch (simplex.count)
        {
        case 1:
            break;
        case 2:
            simplex.Solve2();
            break;
        case 3:
            simplex.Solve3();
            break;
        default:
            peAssert(false, "simplex count out of range");
            break;
        }

        // The origin is inside the triangle: the shapes overlap.
        if (simplex.count == 3)
        {
            break;
        }

        peVec2 d = peSearchDirection(simplex);

        // The origin is on the simplex within rounding; a new support point
        // would not be reliable.
        if (d.LengthSquared() < pe_floatEpsilon * pe_floatEpsilon)
        {
            break;
        }

        peSimplexPoint* vertex = simplex.points + simplex.count;
        vertex->indexA = proxyA->GetSupport(peMulT(transformA.q, -d));
        vertex->wA = peMul(transformA, proxyA->GetVertex(vertex->indexA));
        vertex->indexB = proxyB->GetSupport(peMulT(transformB.q, d));
        vertex->wB = peMul(transformB, proxyB->GetVertex(vertex->indexB));
        vertex->w = vertex->wB - vertex->wA;

        ++iterations;

        // A support point already in the simplex means no further progress.
        bool duplicate = false;
        for (int32 i = 0; i < saveCount; ++i)
        {
            if (vertex->indexA == saveA[i] && vertex->indexB == saveB[i])
            {
                duplicate = true;
                break;
            }
        }
        if (duplicate)
        {
            break;
        }

        ++simplex.count;
    }

    // Counted once per call, so a full total never leaves the pair half-counted.
    if (peTotalHasRoom(peLoadCount(&pe_gjkCalls), 1) &&
        peTotalHasRoom(peLoadCount(&pe_gjkIters), iterations))
    {
        peAddCount(&pe_gjkCalls, 1);
        peAddCount(&pe_gjkIters, iterations);
    }
    peRaiseCount(&pe_gjkMaxIters, iterations);

    peWitnessPoints(simplex, &output->pointA, &output->pointB);
    output->distance = peDistanceBetween(output->pointA, output->pointB);
    output->iterations = iterations;

    peWriteCache(cache, simplex);

    if (input->useRadii)
    {
        float32 rA = proxyA->m_radius;
        float32 rB = proxyB->m_radius;

        if (output->distance > rA + rB && output->distance > pe_floatEpsilon)
        {
            // Move the witness points out to the surfaces grown by the radii.
            output->distance -= rA + rB;
            peVec2 normal = output->pointB - output->pointA;
            normal.Normalize();
            output->pointA += rA * normal;
            output->pointB -= rB * normal;
        }
        else
        {
            // The grown shapes overlap: both points move to their midpoint.
            peVec2 p = 0.5f * (output->pointA + output->pointB);
            output->pointA = p;
            output->pointB = p;
            output->distance = 0.0f;
        }
    }
}
