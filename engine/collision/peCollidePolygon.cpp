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

// What the face search finds for each face of poly1: the separation of poly2 along it and
// its normal in poly2's frame, peMulT(xf2.q, peMul(xf1.q, normal)).
struct peFaceTable
{
    alignas(16) float32 separation[pe_polygonVertexLimit];
    alignas(16) float32 localNormalX[pe_polygonVertexLimit];
    alignas(16) float32 localNormalY[pe_polygonVertexLimit];
};

// The running search for the deepest vertex of poly2 along four faces at once, one face per
// lane: a vertex replaces the one found so far only when its dot is strictly below it, so the
// first of equal minima wins and a NaN never does.
template <class Lanes>
struct peDeepestVertex4
{
    typedef typename Lanes::Float Float;

    Float localX, localY; // the faces' normals in poly2's frame
    Float minDot;
    Float worldX, worldY; // the deepest vertex so far, in the world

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

// Faces first .. first + 3 of poly1 into the table, one face per lane, each lane doing
// peEdgeSeparation's arithmetic in its order. Lanes past either polygon's count read the
// unused (initialised) slots of its arrays and are never looked at.
template <class Lanes>
PE_FORCE_INLINE void peFaceSeparations4(peFaceTable* table, int32 first,
                                        const pePolygonShape* poly1, const peTransform& xf1,
                                        const peWorldPolygon& world1, const pePolygonShape* poly2,
                                        const peTransform& xf2, const peWorldPolygon& world2)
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
    // No dot below pe_largeFloat keeps vertex 0.
    search.worldX = Lanes::Splat(world2.x[0]);
    search.worldY = Lanes::Splat(world2.y[0]);
    Lanes::Store(table->localNormalX + first, search.localX);
    Lanes::Store(table->localNormalY + first, search.localY);

    int32 count2 = poly2->m_count;
    for (int32 group = 0; group < count2; group += 4)
    {
        Float x, y;
        Lanes::LoadPairs(&poly2->m_vertices[group].x, x, y);
        Float wx = Lanes::Load(world2.x + group);
        Float wy = Lanes::Load(world2.y + group);
        int32 left = count2 - group;
        search.template Visit<0>(x, y, wx, wy);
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
    }

    // separation = peDot(v2 - v1, normal1World), v1 the face's first vertex in the world.
    Float v1x = Lanes::Load(world1.x + first);
    Float v1y = Lanes::Load(world1.y + first);
    Float separation = Lanes::Add(Lanes::Mul(Lanes::Sub(search.worldX, v1x), normalX),
                                  Lanes::Mul(Lanes::Sub(search.worldY, v1y), normalY));
    Lanes::Store(table->separation + first, separation);
}

// The climb below for four faces (every box), without its branches: from the start e, with
// p, n and o the previous, next and opposite faces, the walk goes backwards p, o, n or
// forwards n, o, p while the separation strictly grows, and it cannot pass the third face:
// reaching it means a strictly growing chain that ends above the start's separation.
PE_FORCE_INLINE float32 peClimbFourFaces(int32* edgeIndex, const float32* separation, int32 e)
{
    int32 p = (e + 3) & 3;
    int32 n = (e + 1) & 3;
    int32 o = (e + 2) & 3;
    float32 se = separation[e];
    float32 sp = separation[p];
    float32 sn = separation[n];
    float32 so = separation[o];
    bool back = (sp > se) & (sp > sn);
    bool forward = !back & (sn > se);
    int32 first = back ? p : n;
    int32 last = back ? n : p;
    float32 sFirst = back ? sp : sn;
    float32 sLast = back ? sn : sp;
    bool second = so > sFirst;
    bool third = second & (sLast > so);
    int32 best = third ? last : (second ? o : first);
    best = (back | forward) ? best : e;
    *edgeIndex = best;
    return separation[best];
}

// The climb over the table from the face that looks towards poly2's centroid (the first of
// equal dots), as if each
// face's separation were computed when the climb reaches it.
float32 peClimbToMaxSeparation(int32* edgeIndex, const peFaceTable& table,
                               const pePolygonShape* poly1, const peTransform& xf1,
                               const pePolygonShape* poly2, const peTransform& xf2)
{
    int32 count1 = poly1->m_count;
    const peVec2* normals1 = poly1->m_normals;

    peVec2 d = peMul(xf2, poly2->m_centroid) - peMul(xf1, poly1->m_centroid);
    peVec2 dLocal1 = peMulT(xf1.q, d);

    int32 edge = 0;
    if (count1 <= 4)
    {
        // peDot(normals1[i], dLocal1) for the four faces at once.
        typedef peCollisionLanes Lanes;
        Lanes::Float nx, ny;
        Lanes::LoadPairs(&normals1[0].x, nx, ny);
        Lanes::Float dots = Lanes::Add(Lanes::Mul(nx, Lanes::Splat(dLocal1.x)),
                                       Lanes::Mul(ny, Lanes::Splat(dLocal1.y)));
        edge = Lanes::FirstMaximum(dots, count1);
    }
    else
    {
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
    }

    if (count1 == 4)
    {
        return peClimbFourFaces(edgeIndex, table.separation, edge);
    }

    float32 s = table.separation[edge];

    int32 prevEdge = edge - 1 >= 0 ? edge - 1 : count1 - 1;
    float32 sPrev = table.separation[prevEdge];

    int32 nextEdge = edge + 1 < count1 ? edge + 1 : 0;
    float32 sNext = table.separation[nextEdge];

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

        s = table.separation[edge];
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

// Every face's separation at once, four faces per pass (a box in one), then the climb.
PE_FORCE_INLINE float32 peMaxSeparation(int32* edgeIndex, peFaceTable* table,
                                        const pePolygonShape* poly1, const peTransform& xf1,
                                        const peWorldPolygon& world1, const pePolygonShape* poly2,
                                        const peTransform& xf2, const peWorldPolygon& world2)
{
    peAssert(poly1->m_count >= 1 && poly2->m_count >= 1, "polygon without vertices");
    int32 first = 0;
    do
    {
        peFaceSeparations4<peCollisionLanes>(table, first, poly1, xf1, world1, poly2, xf2, world2);
        first += 4;
    } while (first < poly1->m_count);
    return peClimbToMaxSeparation(edgeIndex, *table, poly1, xf1, poly2, xf2);
}

// The edge of poly2 whose normal is most anti-parallel to poly1's reference normal (given
// in poly2's frame), as two clip vertices in world coordinates.
void peFindIncidentEdge(peClipVertex c[2], int32 edge1, const peVec2& normal1,
                        const pePolygonShape* poly2, const peWorldPolygon& world2)
{
    int32 count2 = poly2->m_count;
    const peVec2* normals2 = poly2->m_normals;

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

    c[0].v.Set(world2.x[i1], world2.y[i1]);
    c[0].id = peMakeFeatureId(edge1, i1, peContactFeature::e_face, peContactFeature::e_vertex);

    c[1].v.Set(world2.x[i2], world2.y[i2]);
    c[1].id = peMakeFeatureId(edge1, i2, peContactFeature::e_face, peContactFeature::e_vertex);
}

} // namespace

float32 peFindMaxSeparation(int32* edgeIndex, const pePolygonShape* poly1, const peTransform& xf1,
                            const pePolygonShape* poly2, const peTransform& xf2)
{
    peWorldPolygon world1, world2;
    peMoveToWorld<peCollisionLanes>(&world1, poly1->m_vertices, poly1->m_count, xf1);
    peMoveToWorld<peCollisionLanes>(&world2, poly2->m_vertices, poly2->m_count, xf2);
    peFaceTable table;
    return peMaxSeparation(edgeIndex, &table, poly1, xf1, world1, poly2, xf2, world2);
}

void peCollidePolygons(peManifold* manifold, const pePolygonShape* polygonA, const peTransform& xfA,
                       const pePolygonShape* polygonB, const peTransform& xfB)
{
    manifold->pointCount = 0;
    float32 totalRadius = polygonA->m_radius + polygonB->m_radius;

    // Both polygons in the world once: the two face searches, the incident edge and the
    // reference face read the same images.
    peWorldPolygon worldA, worldB;
    peMoveToWorld<peCollisionLanes>(&worldA, polygonA->m_vertices, polygonA->m_count, xfA);
    peMoveToWorld<peCollisionLanes>(&worldB, polygonB->m_vertices, polygonB->m_count, xfB);

    peFaceTable facesA;
    int32 edgeA = 0;
    float32 separationA =
        peMaxSeparation(&edgeA, &facesA, polygonA, xfA, worldA, polygonB, xfB, worldB);
    if (separationA > totalRadius)
    {
        return;
    }

    peFaceTable facesB;
    int32 edgeB = 0;
    float32 separationB =
        peMaxSeparation(&edgeB, &facesB, polygonB, xfB, worldB, polygonA, xfA, worldA);
    if (separationB > totalRadius)
    {
        return;
    }

    const pePolygonShape* poly1; // reference polygon
    const pePolygonShape* poly2; // incident polygon
    const peWorldPolygon* world1;
    const peWorldPolygon* world2;
    const peFaceTable* faces1;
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
        world1 = &worldB;
        world2 = &worldA;
        faces1 = &facesB;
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
        world1 = &worldA;
        world2 = &worldB;
        faces1 = &facesA;
        edge1 = edgeA;
        manifold->kind = pe_manifoldFaceA;
        flip = false;
    }

    peClipVertex incidentEdge[2];
    peVec2 normal1(faces1->localNormalX[edge1], faces1->localNormalY[edge1]);
    peFindIncidentEdge(incidentEdge, edge1, normal1, poly2, *world2);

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

    v11.Set(world1->x[iv1], world1->y[iv1]);
    v12.Set(world1->x[iv2], world1->y[iv2]);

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
