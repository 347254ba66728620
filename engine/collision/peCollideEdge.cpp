/*
 * Builds contact manifolds for a line segment (shape A) against a circle or a polygon (shape B),
 * working in the segment's frame. The circle case is a closest-point test that places the centre
 * beyond one end or over the middle and gives at most one point. The polygon case is a
 * separating-axis test: a stack-built collider fixes the collision normal and its allowed range,
 * compares the edge's axis with the polygon's best face, then clips one shape's edge against the
 * other's face. Each collider step reads members filled by the step before, so the calls in
 * Collide must keep their order. In both cases the neighbour vertices decide whether a contact
 * near a joint belongs to this segment, and a zero point count means no contact.
 */
#include "engine/collision/peCollideEdge.h"

#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"

// Fills an edge–circle manifold with its single point. A vertex contact
// (kind circles) has no local normal.
static void peSetCircleContact(peManifold* manifold, const peCircleShape* circleB,
                               peManifoldKind kind, const peVec2& localNormal,
                               const peVec2& localPoint, uint8 indexA, uint8 typeA)
{
    manifold->kind = kind;
    manifold->localNormal = localNormal;
    manifold->localPoint = localPoint;
    manifold->pointCount = 1;
    manifold->points[0].localPoint = circleB->m_p;
    manifold->points[0].id = peMakeFeatureId(indexA, 0, typeA, peContactFeature::e_vertex);
}

void peCollideEdgeAndCircle(peManifold* manifold, const peEdgeShape* edgeA, const peTransform& xfA,
                            const peCircleShape* circleB, const peTransform& xfB)
{
    // Cleared first, so that each early return below reports no contact.
    manifold->pointCount = 0;

    // The circle's centre in the edge's frame.
    peVec2 Q = peMulT(xfA, peMul(xfB, circleB->m_p));

    peVec2 A = edgeA->m_vertex1, B = edgeA->m_vertex2;
    peVec2 e = B - A;

    // Barycentric coordinates of Q along the segment.
    float32 u = peDot(e, B - Q);
    float32 v = peDot(e, Q - A);

    float32 radius = edgeA->m_radius + circleB->m_radius;
    const uint8 vertex = peContactFeature::e_vertex;

    // Region A: beyond vertex 1. A circle in the previous segment's interior
    // region is that segment's.
    if (v <= 0.0f)
    {
        // Squared lengths avoid a square root. A centre exactly at the combined radius still
        // counts as touching.
        if (peDistanceSquared(Q, A) > radius * radius)
        {
            return;
        }
        // A positive dot means the centre projects back onto the previous segment, short of A.
        // Dropping the contact here stops the joint from being reported twice. A zero dot keeps
        // the contact on this vertex.
        if (edgeA->m_hasVertex0 && peDot(A - edgeA->m_vertex0, A - Q) > 0.0f)
        {
            return;
        }
        peSetCircleContact(manifold, circleB, pe_manifoldCircles, peVec2_zero, A, 0, vertex);
        return;
    }

    // Region B: beyond vertex 2.
    if (u <= 0.0f)
    {
        if (peDistanceSquared(Q, B) > radius * radius)
        {
            return;
        }
        // The mirror of the test in region A: a positive dot puts the centre past B along the next
        // segment, which then owns the contact.
        if (edgeA->m_hasVertex3 && peDot(edgeA->m_vertex3 - B, Q - B) > 0.0f)
        {
            return;
        }
        peSetCircleContact(manifold, circleB, pe_manifoldCircles, peVec2_zero, B, 1, vertex);
        return;
    }

    // Region AB: over the segment.
    float32 den = peDot(e, e);
    if (den < pe_floatEpsilon * pe_floatEpsilon)
    {
        // A segment this short has no usable direction and 1 / den could
        // overflow; it collides as its first vertex.
        if (peDistanceSquared(Q, A) <= radius * radius)
        {
            peSetCircleContact(manifold, circleB, pe_manifoldCircles, peVec2_zero, A, 0, vertex);
        }
        return;
    }

    // Here u and v are both positive, so the weights u / den and v / den sum to 1 and P lies
    // strictly between A and B.
    peVec2 P = (1.0f / den) * (u * A + v * B);
    if (peDistanceSquared(Q, P) > radius * radius)
    {
        return;
    }

    // The segment is two-sided: the perpendicular is flipped when it points away from the centre.
    // A centre exactly on the line gives a zero dot and keeps (-e.y, e.x).
    peVec2 n(-e.y, e.x);
    if (peDot(n, Q - A) < 0.0f)
    {
        n.Set(-n.x, -n.y);
    }
    n.Normalize();

    peSetCircleContact(manifold, circleB, pe_manifoldFaceA, n, A, 0, peContactFeature::e_face);
}

void peCollideEdgeAndPolygon(peManifold* manifold, const peEdgeShape* edgeA, const peTransform& xfA,
                             const pePolygonShape* polygonB, const peTransform& xfB)
{
    peEPCollider collider;
    collider.Collide(manifold, edgeA, xfA, polygonB, xfB);
}

void peEPCollider::Collide(peManifold* manifold, const peEdgeShape* edgeA, const peTransform& xfA,
                           const pePolygonShape* polygonB, const peTransform& xfB)
{
    // Takes B's local coordinates straight into the edge's frame. The centroid needs this
    // transform, and FindNormalRange needs the centroid to choose a side.
    m_xf = peMulT(xfA, xfB);
    m_centroidB = peMul(m_xf, polygonB->m_centroid);
    FindNormalRange(edgeA);
    TransformPolygon(polygonB);
    // One skin for each shape. ComputePolygonSeparation and ClipToReferenceFace read this member,
    // so it has to be set before they run.
    m_radius = 2.0f * pe_polygonSkin;

    manifold->pointCount = 0;

    peCandidateAxis edgeAxis = ComputeEdgeSeparation();
    // A gap along one axis is enough to prove the shapes apart, so the polygon's faces need not be
    // tried.
    if (edgeAxis.separation > m_radius)
    {
        return;
    }

    peCandidateAxis polygonAxis = ComputePolygonSeparation();
    if (polygonAxis.type != peCandidateAxis::e_unknown && polygonAxis.separation > m_radius)
    {
        return;
    }

    peCandidateAxis primaryAxis = ChoosePrimaryAxis(edgeAxis, polygonAxis);

    peClipVertex incidentEdge[2];
    peClipFace rf;
    FindReferenceFace(primaryAxis, manifold, incidentEdge, &rf);
    ClipToReferenceFace(primaryAxis, polygonB, incidentEdge, rf, manifold);
}

void peEPCollider::FindNormalRange(const peEdgeShape* edgeA)
{
    m_p0 = edgeA->m_vertex0;
    m_p1 = edgeA->m_vertex1;
    m_p2 = edgeA->m_vertex2;
    m_p3 = edgeA->m_vertex3;

    bool hasVertex0 = edgeA->m_hasVertex0;
    bool hasVertex3 = edgeA->m_hasVertex3;

    peVec2 edge1 = m_p2 - m_p1;
    edge1.Normalize();
    // The normal points to the right of the direction of travel: an edge along (1,0) gets (0,-1).
    // This right-hand side is what the code calls front.
    m_normal1.Set(edge1.y, -edge1.x);
    float32 offset1 = peDot(m_normal1, m_centroidB - m_p1);
    float32 offset0 = 0.0f, offset2 = 0.0f;
    bool convex1 = false, convex2 = false;
    // Missing neighbours keep zero normals; the limits below never read them.
    m_normal0.SetZero();
    m_normal2.SetZero();

    if (hasVertex0)
    {
        peVec2 edge0 = m_p1 - m_p0;
        edge0.Normalize();
        m_normal0.Set(edge0.y, -edge0.x);
        // A left turn at the joint makes it convex as seen from the front. A straight joint counts
        // as convex here, at vertex 1, but not at vertex 2, where the test is strict.
        convex1 = peCross(edge0, edge1) >= 0.0f;
        offset0 = peDot(m_normal0, m_centroidB - m_p0);
    }

    if (hasVertex3)
    {
        peVec2 edge2 = m_p3 - m_p2;
        edge2.Normalize();
        m_normal2.Set(edge2.y, -edge2.x);
        convex2 = peCross(edge1, edge2) > 0.0f;
        offset2 = peDot(m_normal2, m_centroidB - m_p2);
    }

    // Which side of the edge the polygon is on, and which polygon face normals
    // the neighbours allow. A face outside that range belongs to a neighbour's
    // contact; choosing it here would make the polygon catch on the joint.
    const peVec2& n0 = m_normal0;
    const peVec2& n1 = m_normal1;
    const peVec2& n2 = m_normal2;
    const bool front0 = offset0 >= 0.0f;
    const bool front1 = offset1 >= 0.0f;
    const bool front2 = offset2 >= 0.0f;
    peVec2 frontLower, frontUpper, backLower, backUpper;

    // A convex joint widens the front, so being in front of either of its edges is enough (or). A
    // concave joint narrows it, so the centroid must be in front of both (and). Seen from behind,
    // the roles swap: a joint that is concave from the front opens the back range towards the
    // negated neighbour normal.
    if (hasVertex0 && hasVertex3)
    {
        if (convex1 && convex2)
        {
            m_front = front0 || front1 || front2;
            frontLower = n0, frontUpper = n2;
            // With both back limits equal to the back normal, only polygon faces almost parallel
            // to the edge pass the range test from behind.
            backLower = -n1, backUpper = -n1;
        }
        else if (convex1)
        {
            m_front = front0 || (front1 && front2);
            frontLower = n0, frontUpper = n1;
            backLower = -n2, backUpper = -n1;
        }
        else if (convex2)
        {
            m_front = front2 || (front0 && front1);
            frontLower = n1, frontUpper = n2;
            backLower = -n1, backUpper = -n0;
        }
        else
        {
            m_front = front0 && front1 && front2;
            frontLower = n1, frontUpper = n1;
            backLower = -n2, backUpper = -n0;
        }
    }
    else if (hasVertex0)
    {
        // At the end without a neighbour the limit is the opposite of the collision normal, which
        // leaves that side open: for unit vectors, (n + m_normal)·m_normal = n·m_normal + 1 is
        // never below zero, so ComputePolygonSeparation rejects nothing there.
        if (convex1)
        {
            m_front = front0 || front1;
            frontLower = n0, frontUpper = -n1;
            backLower = n1, backUpper = -n1;
        }
        else
        {
            m_front = front0 && front1;
            frontLower = n1, frontUpper = -n1;
            backLower = n1, backUpper = -n0;
        }
    }
    else if (hasVertex3)
    {
        if (convex2)
        {
            m_front = front1 || front2;
            frontLower = -n1, frontUpper = n2;
            backLower = -n1, backUpper = n1;
        }
        else
        {
            m_front = front1 && front2;
            frontLower = -n1, frontUpper = n1;
            backLower = -n2, backUpper = n1;
        }
    }
    else
    {
        // A lone edge has both limits opposite to the collision normal on either side, so every
        // polygon face is allowed.
        m_front = front1;
        frontLower = -n1, frontUpper = -n1;
        backLower = n1, backUpper = n1;
    }

    // m_normal follows the polygon's side, while m_normal1 keeps its original direction;
    // FindReferenceFace relies on that when it negates m_normal1 for the back.
    if (m_front)
    {
        m_normal = n1;
        m_lowerLimit = frontLower;
        m_upperLimit = frontUpper;
    }
    else
    {
        m_normal = -n1;
        m_lowerLimit = backLower;
        m_upperLimit = backUpper;
    }

}

void peEPCollider::TransformPolygon(const pePolygonShape* polygonB)
{
    m_count = polygonB->m_count;
    for (int32 i = 0; i < polygonB->m_count; ++i)
    {
        m_vertices[i] = peMul(m_xf, polygonB->m_vertices[i]);
        // Normals are directions, so they take the rotation without the translation.
        m_normals[i] = peMul(m_xf.q, polygonB->m_normals[i]);
    }
}

peCandidateAxis peEPCollider::ChoosePrimaryAxis(const peCandidateAxis& edgeAxis,
                                               const peCandidateAxis& polygonAxis) const
{
    // Favour the edge axis when the two are nearly equal.
    const float32 relativeTolerance = 0.98f;
    const float32 absoluteTolerance = 0.001f;

    if (polygonAxis.type == peCandidateAxis::e_unknown)
    {
        return edgeAxis;
    }
    // Separations are negative in overlap, and the larger one means less penetration. With an edge
    // separation of -0.010 the polygon must exceed 0.98 × -0.010 + 0.001 = -0.0088: -0.008 wins
    // and -0.009 does not. The margin keeps small changes from switching the manifold kind, and
    // with it the feature ids, back and forth.
    if (polygonAxis.separation > relativeTolerance * edgeAxis.separation + absoluteTolerance)
    {
        return polygonAxis;
    }
    return edgeAxis;
}

void peEPCollider::FindReferenceFace(const peCandidateAxis& primaryAxis, peManifold* manifold,
                                     peClipVertex incidentEdge[2], peClipFace* face) const
{
    peClipFace& rf = *face;
    if (primaryAxis.type == peCandidateAxis::e_edgeA)
    {
        manifold->kind = pe_manifoldFaceA;

        // The polygon face most anti-parallel to the edge normal.
        int32 bestIndex = 0;
        // The smallest dot product wins, and a tie keeps the lower index.
        float32 bestValue = peDot(m_normal, m_normals[0]);
        for (int32 i = 1; i < m_count; ++i)
        {
            float32 value = peDot(m_normal, m_normals[i]);
            if (value < bestValue)
            {
                bestValue = value;
                bestIndex = i;
            }
        }

        int32 i1 = bestIndex;
        int32 i2 = i1 + 1 < m_count ? i1 + 1 : 0;

        incidentEdge[0].v = m_vertices[i1];
        incidentEdge[0].id =
            peMakeFeatureId(0, i1, peContactFeature::e_face, peContactFeature::e_vertex);

        incidentEdge[1].v = m_vertices[i2];
        incidentEdge[1].id =
            peMakeFeatureId(0, i2, peContactFeature::e_face, peContactFeature::e_vertex);

        if (m_front)
        {
            rf.i1 = 0;
            rf.i2 = 1;
            rf.point1 = m_p1;
            rf.point2 = m_p2;
            rf.normal = m_normal1;
        }
        else
        {
            // The ends are swapped together with the negated normal. The side planes below are
            // derived from the normal alone, so without the swap both would point inwards when the
            // polygon is behind the edge.
            rf.i1 = 1;
            rf.i2 = 0;
            rf.point1 = m_p2;
            rf.point2 = m_p1;
            rf.normal = -m_normal1;
        }
    }
    else
    {
        // The roles are reversed: the polygon's face is the reference and the whole segment is the
        // incident edge.
        manifold->kind = pe_manifoldFaceB;

        incidentEdge[0].v = m_p1;
        incidentEdge[0].id = peMakeFeatureId(0, primaryAxis.index, peContactFeature::e_vertex,
                                             peContactFeature::e_face);

        incidentEdge[1].v = m_p2;
        incidentEdge[1].id = incidentEdge[0].id;

        rf.i1 = primaryAxis.index;
        rf.i2 = rf.i1 + 1 < m_count ? rf.i1 + 1 : 0;
        rf.point1 = m_vertices[rf.i1];
        rf.point2 = m_vertices[rf.i2];
        rf.normal = m_normals[rf.i1];
    }

    // Turns the face normal a quarter turn clockwise to point outwards at point1. For a front edge
    // from (0,0) to (1,0) the normal is (0,-1), so sideNormal1 is (-1,0), away from the face at
    // its first end.
    rf.sideNormal1.Set(rf.normal.y, -rf.normal.x);
    rf.sideNormal2 = -rf.sideNormal1;
    rf.sideOffset1 = peDot(rf.sideNormal1, rf.point1);
    rf.sideOffset2 = peDot(rf.sideNormal2, rf.point2);
}

void peEPCollider::ClipToReferenceFace(const peCandidateAxis& primaryAxis,
                                       const pePolygonShape* polygonB,
                                       const peClipVertex incidentEdge[2], const peClipFace& rf,
                                       peManifold* manifold) const
{
    peClipVertex clipPoints1[2];
    peClipVertex clipPoints2[2];

    int32 np =
        peClipSegmentToLine(clipPoints1, incidentEdge, rf.sideNormal1, rf.sideOffset1, rf.i1);
    // Losing an end means the incident edge does not reach across the face's span; the manifold
    // keeps the zero count set by Collide.
    if (np < pe_manifoldPointCount)
    {
        return;
    }

    np = peClipSegmentToLine(clipPoints2, clipPoints1, rf.sideNormal2, rf.sideOffset2, rf.i2);
    if (np < pe_manifoldPointCount)
    {
        return;
    }

    if (primaryAxis.type == peCandidateAxis::e_edgeA)
    {
        manifold->localNormal = rf.normal;
        manifold->localPoint = rf.point1;
    }
    else
    {
        // Read from the polygon itself rather than from m_normals and m_vertices, because a face
        // of B is stored in B's frame and those copies are in A's.
        manifold->localNormal = polygonB->m_normals[rf.i1];
        manifold->localPoint = polygonB->m_vertices[rf.i1];
    }

    int32 pointCount = 0;
    for (int32 i = 0; i < pe_manifoldPointCount; ++i)
    {
        // Clipping bounds the points only sideways, so depth is checked here. A tilted edge may
        // keep just one point, and pointCount packs the kept ones from the front of the array.
        float32 separation = peDot(rf.normal, clipPoints2[i].v - rf.point1);
        if (separation <= m_radius)
        {
            peManifoldEntry* cp = manifold->points + pointCount;
            if (primaryAxis.type == peCandidateAxis::e_edgeA)
            {
                // The point belongs to the incident shape: B here, so it is taken back to B's
                // frame. In the other branch it lies on the edge and is already in A's.
                cp->localPoint = peMulT(m_xf, clipPoints2[i].v);
                cp->id = clipPoints2[i].id;
            }
            else
            {
                // Ids always name A's feature first.
                cp->localPoint = clipPoints2[i].v;
                cp->id = peSwapFeatures(clipPoints2[i].id);
            }
            ++pointCount;
        }
    }

    manifold->pointCount = pointCount;
}

peCandidateAxis peEPCollider::ComputeEdgeSeparation() const
{
    peCandidateAxis axis;
    axis.type = peCandidateAxis::e_edgeA;
    axis.index = m_front ? 0 : 1;
    // Starts above any real distance, so the first vertex replaces it. The result is the signed
    // distance of the polygon's deepest vertex, negative when it has crossed the edge's line.
    axis.separation = pe_largeFloat;

    for (int32 i = 0; i < m_count; ++i)
    {
        float32 s = peDot(m_normal, m_vertices[i] - m_p1);
        if (s < axis.separation)
        {
            axis.separation = s;
        }
    }

    return axis;
}

peCandidateAxis peEPCollider::ComputePolygonSeparation() const
{
    peCandidateAxis axis;
    axis.type = peCandidateAxis::e_unknown;
    axis.index = -1;
    axis.separation = -pe_largeFloat;

    // A quarter turn counterclockwise from the collision normal; its sign tells which of the two
    // limits applies to a face.
    peVec2 perp(-m_normal.y, m_normal.x);

    for (int32 i = 0; i < m_count; ++i)
    {
        peVec2 n = -m_normals[i];

        // With n negated, s1 and s2 are the distances of the edge's ends outside this face, and
        // the smaller one counts. For a face at y = 1 with normal (0,1) and ends at y = 1.5 and y
        // = 0.8, s1 = 0.5, s2 = -0.2 and s = -0.2.
        float32 s1 = peDot(n, m_vertices[i] - m_p1);
        float32 s2 = peDot(n, m_vertices[i] - m_p2);
        float32 s = peMin(s1, s2);

        // Tested before the range check on purpose: a face the neighbours rule out as a contact
        // normal can still prove the shapes apart.
        if (s > m_radius)
        {
            // A separating axis: no need to look further.
            axis.type = peCandidateAxis::e_faceB;
            axis.index = i;
            axis.separation = s;
            return axis;
        }

        // Leave out faces whose normals the neighbours do not allow.
        if (peDot(n, perp) >= 0.0f)
        {
            // For unit vectors this compares cosines against m_normal, and a negative result means
            // n leans further away than the limit does. With the limit at 45° and n at 60° it is
            // 0.50 - 0.71 = -0.21, to be compared with the negated tolerance.
            if (peDot(n - m_upperLimit, m_normal) < -pe_angularTolerance)
            {
                continue;
            }
        }
        else
        {
            if (peDot(n - m_lowerLimit, m_normal) < -pe_angularTolerance)
            {
                continue;
            }
        }

        // Keeps the face of least penetration; on a tie the earlier face stays. If every face was
        // skipped, the type remains e_unknown and ChoosePrimaryAxis falls back to the edge.
        if (s > axis.separation)
        {
            axis.type = peCandidateAxis::e_faceB;
            axis.index = i;
            axis.separation = s;
        }
    }

    return axis;
}
