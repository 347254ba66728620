/*
 * Builds the contact manifold of two convex polygons by the separating axis test followed by
 * clipping. peCollidePolygons asks peFindMaxSeparation for the best face of each polygon against
 * the other and stops when either gap exceeds the summed radii. Otherwise the polygon with the
 * larger separation supplies the reference face, peFindIncidentEdge picks the opposing edge of the
 * other one, and that edge is clipped to the sides of the reference face. Points close enough to
 * the face plane are stored in the incident polygon's frame. The functions share no state;
 * everything passes through arguments and the manifold.
 */
#include "engine/collision/peCollidePolygon.h"

#include "engine/collision/pePolygonShape.h"

namespace
{

// The separation search calls this three or more times per polygon pair; inline, the two
// transforms stay in registers.
PE_FORCE_INLINE float32 peSeparationAlongEdge(const pePolygonShape* poly1, const peTransform& xf1,
                                              int32 edge, const pePolygonShape* poly2,
                                              const peTransform& xf2)
{
    const peVec2* vertices1 = poly1->m_vertices;
    const peVec2* normals1 = poly1->m_normals;
    int32 count2 = poly2->m_count;
    const peVec2* vertices2 = poly2->m_vertices;

    peAssert(0 <= edge && edge < poly1->m_count, "edge index out of range");

    // The normal goes to world space and then into poly2's frame, so the loop can use poly2's
    // stored vertices without transforming each one. Only rotations apply, because a normal is a
    // direction.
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
    // Positive means a gap, negative an overlap. With a face at x = 1 and normal (1, 0), a deepest
    // vertex at x = 1.5 gives 0.5, and one at x = 0.75 gives -0.25.
    return peDot(v2 - v1, normal1World);
}

} // namespace

float32 peEdgeSeparation(const pePolygonShape* poly1, const peTransform& xf1, int32 edge,
                         const pePolygonShape* poly2, const peTransform& xf2)
{
    return peSeparationAlongEdge(poly1, xf1, edge, poly2, xf2);
}

float32 peFindMaxSeparation(int32* edgeIndex, const pePolygonShape* poly1, const peTransform& xf1,
                            const pePolygonShape* poly2, const peTransform& xf2)
{
    int32 count1 = poly1->m_count;
    const peVec2* normals1 = poly1->m_normals;

    // Start from the face that looks towards poly2's centroid.
    peVec2 d = peMul(xf2, poly2->m_centroid) - peMul(xf1, poly1->m_centroid);
    // The normals are stored in poly1's frame, so the centre offset is turned into that frame once
    // instead of turning every normal.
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

    float32 s = peSeparationAlongEdge(poly1, xf1, edge, poly2, xf2);

    // Neighbours wrap around the polygon: with four edges, edge 0 has 3 before it and 1 after it.
    int32 prevEdge = edge - 1 >= 0 ? edge - 1 : count1 - 1;
    float32 sPrev = peSeparationAlongEdge(poly1, xf1, prevEdge, poly2, xf2);

    int32 nextEdge = edge + 1 < count1 ? edge + 1 : 0;
    float32 sNext = peSeparationAlongEdge(poly1, xf1, nextEdge, poly2, xf2);

    int32 bestEdge;
    float32 bestSeparation;
    int32 increment;
    // The two neighbours decide the direction of the climb. If both beat the start edge by the
    // same amount, the walk goes forward, since the backward branch needs a strict win over sNext.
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

        // The probe always steps from bestEdge, so on the first pass it tests the edge beyond the
        // winning neighbour and no edge is measured twice in a row.
        s = peSeparationAlongEdge(poly1, xf1, edge, poly2, xf2);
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

    // Brings the reference normal into poly2's frame, where it can be compared directly with the
    // stored normals2.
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

    // Edge i runs from vertex i to vertex i + 1, so the last edge closes back to vertex 0.
    int32 i1 = index;
    int32 i2 = i1 + 1 < count2 ? i1 + 1 : 0;

    c[0].v = peMul(xf2, vertices2[i1]);
    // The id pairs the reference edge with the incident vertex, in reference-first order;
    // peCollidePolygons swaps the pair when B is the reference.
    c[0].id = peMakeFeatureId(edge1, i1, peContactFeature::e_face, peContactFeature::e_vertex);

    c[1].v = peMul(xf2, vertices2[i2]);
    c[1].id = peMakeFeatureId(edge1, i2, peContactFeature::e_face, peContactFeature::e_vertex);
}

void peCollidePolygons(peManifold* manifold, const pePolygonShape* polygonA, const peTransform& xfA,
                       const pePolygonShape* polygonB, const peTransform& xfB)
{
    // Cleared first because every early return below relies on it to report no contact. The kind
    // may already be written by then, so the count must be read before the other fields.
    manifold->pointCount = 0;
    float32 totalRadius = polygonA->m_radius + polygonB->m_radius;

    int32 edgeA = 0;
    float32 separationA = peFindMaxSeparation(&edgeA, polygonA, xfA, polygonB, xfB);
    // A face of A with a gap wider than both skins is a separating axis, so B's faces need no
    // search. A gap exactly equal to the radii still goes on.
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

    // With separationA at -0.010 the threshold is -0.0098 + 0.001 = -0.0088: B at -0.009 leaves A
    // as reference, while B at -0.008 takes over.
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

    // The perpendicular to the right of the edge: tangent (1, 0) gives (0, -1), which points
    // outward when the vertices run counterclockwise.
    peVec2 localNormal = peCross(localTangent, 1.0f);
    peVec2 planePoint = 0.5f * (v11 + v12);

    peVec2 tangent = peMul(xf1.q, localTangent);
    peVec2 normal = peCross(tangent, 1.0f);

    v11 = peMul(xf1, v11);
    v12 = peMul(xf1, v12);

    float32 frontOffset = peDot(normal, v11);

    // Side planes through the reference face's ends, pushed out by the radii.
    float32 sideOffset1 = -peDot(tangent, v11) + totalRadius;
    // With tangent (1, 0), face ends at x = -1 and x = 1 and a total radius of 0.02, both offsets
    // are 1.02, so the strip kept runs from -1.02 to 1.02.
    float32 sideOffset2 = peDot(tangent, v12) + totalRadius;

    peClipVertex clipPoints1[2];
    peClipVertex clipPoints2[2];

    int32 np = peClipSegmentToLine(clipPoints1, incidentEdge, -tangent, sideOffset1, iv1);
    if (np < 2)
    {
        return;
    }

    // Takes the output of the first clip, so the surviving segment lies between both side planes.
    // Each clip must leave two points for the contact to continue.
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
        // Clipping bounds the segment only sideways, so depth is tested here for each point. A
        // tilted edge may keep just one point, which is why the output has its own counter.
        if (separation <= totalRadius)
        {
            peManifoldEntry* cp = manifold->points + pointCount;
            // This point is in the incident polygon's frame, whereas the manifold's localNormal
            // and localPoint are in the reference polygon's frame; kind tells a reader which
            // polygon is which.
            cp->localPoint = peMulT(xf2, clipPoints2[i].v);
            // Ids always name A's feature first.
            cp->id = flip ? peSwapFeatures(clipPoints2[i].id) : clipPoints2[i].id;
            ++pointCount;
        }
    }

    manifold->pointCount = pointCount;
}
