#include "engine/collision/peCollidePolygon.h"

#include "engine/collision/peCollisionLanes.h"
#include "engine/collision/pePolygonShape.h"

float32 peEdgeSeparation(const pePolygonShape* poly1, const peTransform& xf1, int32 edge,
                         const pePolygonShape* poly2, const peTransform& xf2)
{
    const peVec2* vertices1 = poly1->m_vertices;
    const peVec2* normals1 = poly1->m_normals;
    int32 count2 = poly2->m_count;
    const peVec2* vertices2 = poly2->m_vertices;

    peAssert(0 <= edge && edge < poly1->m_count, "edge index out of range");

    peVec2 normal1World = peMul(xf1.q, normals1[edge]);
    peVec2 normal1 = peMulT(xf2.q, normal1World);

    // The vertex of poly2 deepest along the normal.
    int32 index = 0;
    float32 minDot = pe_largeFloat;
    for (int32 i = 0; i < count2; ++i)
    {
        float32 dot = peDot(vertices2[i], normal1);
        if (dot < minDot)
        {
            minDot = dot;
            index = i;
        }
    }

    peVec2 v1 = peMul(xf1, vertices1[edge]);
    peVec2 v2 = peMul(xf2, vertices2[index]);
    return peDot(v2 - v1, normal1World);
}

namespace
{

// The running search for the deepest vertex of poly2 along four faces at once, one face per
// lane: a vertex replaces the one found so far only when its dot is strictly below it, so the
// first of equal minima wins and a NaN never does.
template <class Lanes>
struct peDeepestVertex4
{
    typedef typename Lanes::Float Float;

    Float localX, localY; // the faces' normals in poly2's frame
    Float minDot;
    Float worldX, worldY; // the deepest vertex so far, moved by xf2

    // Vertex k of a group of four: its local coordinates in (x, y), its world ones in (wx, wy).
    template <int32 k>
    PE_FORCE_INLINE void Visit(Float x, Float y, Float wx, Float wy)
    {
        Float dot = Lanes::Add(Lanes::Mul(Lanes::template SplatLane<k>(x), localX),
                               Lanes::Mul(Lanes::template SplatLane<k>(y), localY));
        typename Lanes::Mask deeper = Lanes::Less(dot, minDot);
        minDot = Lanes::Min(dot, minDot);
        worldX = Lanes::Select(deeper, Lanes::template SplatLane<k>(wx), worldX);
        worldY = Lanes::Select(deeper, Lanes::template SplatLane<k>(wy), worldY);
    }
};

// Separations of poly2 along faces first .. first + 3 of poly1, one face per lane, each lane
// doing peEdgeSeparation's arithmetic in its order. Lanes past either polygon's count read
// the unused (initialised) slots of its arrays and are never looked at.
template <class Lanes>
PE_FORCE_INLINE void peFaceSeparations4(float32* separations, const pePolygonShape* poly1,
                                        const peTransform& xf1, int32 first,
                                        const pePolygonShape* poly2, const peTransform& xf2)
{
    typedef typename Lanes::Float Float;

    Float c1 = Lanes::Splat(xf1.q.c);
    Float s1 = Lanes::Splat(xf1.q.s);
    Float c2 = Lanes::Splat(xf2.q.c);
    Float s2 = Lanes::Splat(xf2.q.s);
    Float minusS2 = Lanes::Splat(-xf2.q.s);

    // normal1World = peMul(xf1.q, n), normal1 = peMulT(xf2.q, normal1World).
    Float nx, ny;
    Lanes::LoadPairs(&poly1->m_normals[first].x, nx, ny);
    Float normalX = Lanes::Sub(Lanes::Mul(c1, nx), Lanes::Mul(s1, ny));
    Float normalY = Lanes::Add(Lanes::Mul(s1, nx), Lanes::Mul(c1, ny));

    peDeepestVertex4<Lanes> search;
    search.localX = Lanes::Add(Lanes::Mul(c2, normalX), Lanes::Mul(s2, normalY));
    search.localY = Lanes::Add(Lanes::Mul(minusS2, normalX), Lanes::Mul(c2, normalY));
    search.minDot = Lanes::Splat(pe_largeFloat);

    // Poly2's vertices four at a time, each also moved by xf2 as peMul(xf2, v) does.
    int32 count2 = poly2->m_count;
    int32 group = 0;
    do
    {
        Float x, y;
        Lanes::LoadPairs(&poly2->m_vertices[group].x, x, y);
        Float wx = Lanes::Add(Lanes::Sub(Lanes::Mul(c2, x), Lanes::Mul(s2, y)), Lanes::Splat(xf2.p.x));
        Float wy = Lanes::Add(Lanes::Add(Lanes::Mul(s2, x), Lanes::Mul(c2, y)), Lanes::Splat(xf2.p.y));
        if (group == 0)
        {
            // No dot below pe_largeFloat keeps vertex 0.
            search.worldX = Lanes::template SplatLane<0>(wx);
            search.worldY = Lanes::template SplatLane<0>(wy);
        }
        int32 left = count2 - group;
        if (left > 0)
        {
            search.template Visit<0>(x, y, wx, wy);
        }
        if (left > 1)
        {
            search.template Visit<1>(x, y, wx, wy);
        }
        if (left > 2)
        {
            search.template Visit<2>(x, y, wx, wy);
        }
        if (left > 3)
        {
            search.template Visit<3>(x, y, wx, wy);
        }
        group += 4;
    } while (group < count2);

    // v1 = peMul(xf1, vertices1[face]); separation = peDot(v2 - v1, normal1World).
    Float vx, vy;
    Lanes::LoadPairs(&poly1->m_vertices[first].x, vx, vy);
    Float v1x = Lanes::Add(Lanes::Sub(Lanes::Mul(c1, vx), Lanes::Mul(s1, vy)), Lanes::Splat(xf1.p.x));
    Float v1y = Lanes::Add(Lanes::Add(Lanes::Mul(s1, vx), Lanes::Mul(c1, vy)), Lanes::Splat(xf1.p.y));
    Float separation = Lanes::Add(Lanes::Mul(Lanes::Sub(search.worldX, v1x), normalX),
                                  Lanes::Mul(Lanes::Sub(search.worldY, v1y), normalY));
    Lanes::Store(separations + first, separation);
}

static_assert(pe_polygonVertexLimit % 4 == 0, "faces are searched four at a time");

} // namespace

float32 peFindMaxSeparation(int32* edgeIndex, const pePolygonShape* poly1, const peTransform& xf1,
                            const pePolygonShape* poly2, const peTransform& xf2)
{
    int32 count1 = poly1->m_count;
    const peVec2* normals1 = poly1->m_normals;

    // Start from the face that looks towards poly2's centroid.
    peVec2 d = peMul(xf2, poly2->m_centroid) - peMul(xf1, poly1->m_centroid);
    peVec2 dLocal1 = peMulT(xf1.q, d);

    int32 edge = 0;
    float32 maxDot = -pe_largeFloat;
    for (int32 i = 0; i < count1; ++i)
    {
        float32 dot = peDot(normals1[i], dLocal1);
        if (dot > maxDot)
        {
            maxDot = dot;
            edge = i;
        }
    }

    // Every face's separation at once, four faces per pass (a box in one): the climb below
    // reads the faces it would have computed one by one, with the same values.
    peAssert(count1 >= 1, "polygon without vertices");
    float32 separations[pe_polygonVertexLimit];
    int32 first = 0;
    do
    {
        peFaceSeparations4<peCollisionLanes>(separations, poly1, xf1, first, poly2, xf2);
        first += 4;
    } while (first < count1);

    float32 s = separations[edge];

    int32 prevEdge = edge - 1 >= 0 ? edge - 1 : count1 - 1;
    float32 sPrev = separations[prevEdge];

    int32 nextEdge = edge + 1 < count1 ? edge + 1 : 0;
    float32 sNext = separations[nextEdge];

    int32 bestEdge;
    float32 bestSeparation;
    int32 increment;
    if (sPrev > s && sPrev > sNext)
    {
        increment = -1;
        bestEdge = prevEdge;
        bestSeparation = sPrev;
    }
    else if (sNext > s)
    {
        increment = 1;
        bestEdge = nextEdge;
        bestSeparation = sNext;
    }
    else
    {
        *edgeIndex = edge;
        return s;
    }

    // Climb while the separation strictly grows. A convex polygon's separation
    // has one maximum around its faces, and the strict test ends the walk within
    // one turn even on degenerate input.
    for (;;)
    {
        if (increment == -1)
        {
            edge = bestEdge - 1 >= 0 ? bestEdge - 1 : count1 - 1;
        }
        else
        {
            edge = bestEdge + 1 < count1 ? bestEdge + 1 : 0;
        }

        s = separations[edge];
        if (s > bestSeparation)
        {
            bestEdge = edge;
            bestSeparation = s;
        }
        else
        {
            break;
        }
    }

    *edgeIndex = bestEdge;
    return bestSeparation;
}

// The edge of poly2 whose normal is most anti-parallel to poly1's reference
// normal, as two clip vertices in world coordinates.
static void peFindIncidentEdge(peClipVertex c[2], const pePolygonShape* poly1,
                               const peTransform& xf1, int32 edge1, const pePolygonShape* poly2,
                               const peTransform& xf2)
{
    const peVec2* normals1 = poly1->m_normals;

    int32 count2 = poly2->m_count;
    const peVec2* vertices2 = poly2->m_vertices;
    const peVec2* normals2 = poly2->m_normals;

    peAssert(0 <= edge1 && edge1 < poly1->m_count, "edge index out of range");

    peVec2 normal1 = peMulT(xf2.q, peMul(xf1.q, normals1[edge1]));

    int32 index = 0;
    float32 minDot = pe_largeFloat;
    for (int32 i = 0; i < count2; ++i)
    {
        float32 dot = peDot(normal1, normals2[i]);
        if (dot < minDot)
        {
            minDot = dot;
            index = i;
        }
    }

    int32 i1 = index;
    int32 i2 = i1 + 1 < count2 ? i1 + 1 : 0;

    c[0].v = peMul(xf2, vertices2[i1]);
    c[0].id = peMakeFeatureId(edge1, i1, peContactFeature::e_face, peContactFeature::e_vertex);

    c[1].v = peMul(xf2, vertices2[i2]);
    c[1].id = peMakeFeatureId(edge1, i2, peContactFeature::e_face, peContactFeature::e_vertex);
}

void peCollidePolygons(peManifold* manifold, const pePolygonShape* polygonA, const peTransform& xfA,
                       const pePolygonShape* polygonB, const peTransform& xfB)
{
    manifold->pointCount = 0;
    float32 totalRadius = polygonA->m_radius + polygonB->m_radius;

    int32 edgeA = 0;
    float32 separationA = peFindMaxSeparation(&edgeA, polygonA, xfA, polygonB, xfB);
    if (separationA > totalRadius)
    {
        return;
    }

    int32 edgeB = 0;
    float32 separationB = peFindMaxSeparation(&edgeB, polygonB, xfB, polygonA, xfA);
    if (separationB > totalRadius)
    {
        return;
    }

    const pePolygonShape* poly1; // reference polygon
    const pePolygonShape* poly2; // incident polygon
    peTransform xf1, xf2;
    int32 edge1;
    bool flip;
    // Favour A when the separations are nearly equal, so that the reference
    // face does not flip between steps on noise.
    const float32 relativeTolerance = 0.98f;
    const float32 absoluteTolerance = 0.001f;

    if (separationB > relativeTolerance * separationA + absoluteTolerance)
    {
        poly1 = polygonB;
        poly2 = polygonA;
        xf1 = xfB;
        xf2 = xfA;
        edge1 = edgeB;
        manifold->kind = pe_manifoldFaceB;
        flip = true;
    }
    else
    {
        poly1 = polygonA;
        poly2 = polygonB;
        xf1 = xfA;
        xf2 = xfB;
        edge1 = edgeA;
        manifold->kind = pe_manifoldFaceA;
        flip = false;
    }

    peClipVertex incidentEdge[2];
    peFindIncidentEdge(incidentEdge, poly1, xf1, edge1, poly2, xf2);

    int32 count1 = poly1->m_count;
    const peVec2* vertices1 = poly1->m_vertices;

    int32 iv1 = edge1;
    int32 iv2 = edge1 + 1 < count1 ? edge1 + 1 : 0;

    peVec2 v11 = vertices1[iv1];
    peVec2 v12 = vertices1[iv2];

    peVec2 localTangent = v12 - v11;
    localTangent.Normalize();

    peVec2 localNormal = peCross(localTangent, 1.0f);
    peVec2 planePoint = 0.5f * (v11 + v12);

    peVec2 tangent = peMul(xf1.q, localTangent);
    peVec2 normal = peCross(tangent, 1.0f);

    v11 = peMul(xf1, v11);
    v12 = peMul(xf1, v12);

    float32 frontOffset = peDot(normal, v11);

    // Side planes through the reference face's ends, pushed out by the radii.
    float32 sideOffset1 = -peDot(tangent, v11) + totalRadius;
    float32 sideOffset2 = peDot(tangent, v12) + totalRadius;

    peClipVertex clipPoints1[2];
    peClipVertex clipPoints2[2];

    int32 np = peClipSegmentToLine(clipPoints1, incidentEdge, -tangent, sideOffset1, iv1);
    if (np < 2)
    {
        return;
    }

    np = peClipSegmentToLine(clipPoints2, clipPoints1, tangent, sideOffset2, iv2);
    if (np < 2)
    {
        return;
    }

    manifold->localNormal = localNormal;
    manifold->localPoint = planePoint;

    int32 pointCount = 0;
    for (int32 i = 0; i < pe_manifoldPointCount; ++i)
    {
        float32 separation = peDot(normal, clipPoints2[i].v) - frontOffset;
        if (separation <= totalRadius)
        {
            peManifoldEntry* cp = manifold->points + pointCount;
            cp->localPoint = peMulT(xf2, clipPoints2[i].v);
            // Ids always name A's feature first.
            cp->id = flip ? peSwapFeatures(clipPoints2[i].id) : clipPoints2[i].id;
            ++pointCount;
        }
    }

    manifold->pointCount = pointCount;
}
