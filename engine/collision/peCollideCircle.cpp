/*
 * Builds one-point manifolds for a circle against another circle or a convex polygon. Each
 * function clears the point count first, so an early return means no contact. The results are kept
 * in the shapes' local frames rather than in world space. The polygon case finds the face with the
 * largest separation, then decides whether the centre is nearest to that face or to one of its
 * ends.
 */
#include "engine/collision/peCollideCircle.h"

#include "engine/collision/peCircleShape.h"
#include "engine/collision/pePolygonShape.h"

void peCollideCircles(peManifold* manifold, const peCircleShape* circleA, const peTransform& xfA,
                      const peCircleShape* circleB, const peTransform& xfB)
{
    manifold->pointCount = 0;

    peVec2 pA = peMul(xfA, circleA->m_p);
    peVec2 pB = peMul(xfB, circleB->m_p);

    float32 distanceSquared = peDistanceSquared(pB, pA);
    float32 radius = circleA->m_radius + circleB->m_radius;
    // Comparing squares avoids a square root; circles that just touch still produce a point.
    if (distanceSquared > radius * radius)
    {
        return;
    }

    manifold->kind = pe_manifoldCircles;
    manifold->localPoint = circleA->m_p;
    manifold->localNormal.SetZero();
    manifold->pointCount = 1;

    manifold->points[0].localPoint = circleB->m_p;
    manifold->points[0].id.key = 0;
}

void peCollidePolygonAndCircle(peManifold* manifold, const pePolygonShape* polygonA,
                               const peTransform& xfA, const peCircleShape* circleB,
                               const peTransform& xfB)
{
    manifold->pointCount = 0;

    // The circle's centre in the polygon's frame.
    peVec2 c = peMulT(xfA, peMul(xfB, circleB->m_p));

    float32 radius = polygonA->m_radius + circleB->m_radius;
    int32 vertexCount = polygonA->m_count;
    const peVec2* vertices = polygonA->m_vertices;
    const peVec2* normals = polygonA->m_normals;

    // The face of least penetration (or largest separation).
    int32 normalIndex = 0;
    float32 separation = -pe_largeFloat;
    for (int32 i = 0; i < vertexCount; ++i)
    {
        // One face farther away than the combined radius is enough to prove the shapes apart.
        float32 s = peDot(normals[i], c - vertices[i]);
        if (s > radius)
        {
            return;
        }
        if (s > separation)
        {
            separation = s;
            normalIndex = i;
        }
    }

    // Face i runs from vertex i to vertex i + 1, wrapping to 0 after the last, so normals and
    // vertices must share the same order.
    int32 vertIndex1 = normalIndex;
    int32 vertIndex2 = vertIndex1 + 1 < vertexCount ? vertIndex1 + 1 : 0;
    peVec2 v1 = vertices[vertIndex1];
    peVec2 v2 = vertices[vertIndex2];

    // Returning here also keeps a centre lying on a vertex away from the corner cases below, where
    // c - v1 would have no length to normalise.
    if (separation < pe_floatEpsilon)
    {
        // The centre is inside the polygon or on its boundary.
        manifold->pointCount = 1;
        manifold->kind = pe_manifoldFaceA;
        manifold->localNormal = normals[normalIndex];
        manifold->localPoint = 0.5f * (v1 + v2);
        manifold->points[0].localPoint = circleB->m_p;
        manifold->points[0].id.key = 0;
        return;
    }

    // Which Voronoi region of the face holds the centre: beyond either end
    // vertex, or over the face itself.
    float32 u1 = peDot(c - v1, v2 - v1);
    float32 u2 = peDot(c - v2, v1 - v2);
    // For a box with corners at ±1, a centre at (1.3, 1.4) picks the top face at separation 0.4.
    // With v1 = (1, 1) and v2 = (-1, 1), u1 is -0.6, so the corner is nearest; its distance is 0.5
    // and the normal becomes (0.6, 0.8).
    if (u1 <= 0.0f)
    {
        if (peDistanceSquared(c, v1) > radius * radius)
        {
            return;
        }
        manifold->localNormal = c - v1;
        manifold->localNormal.Normalize();
        manifold->localPoint = v1;
    }
    else if (u2 <= 0.0f)
    {
        if (peDistanceSquared(c, v2) > radius * radius)
        {
            return;
        }
        manifold->localNormal = c - v2;
        manifold->localNormal.Normalize();
        manifold->localPoint = v2;
    }
    else
    {
        peVec2 faceCenter = 0.5f * (v1 + v2);
        if (peDot(c - faceCenter, normals[vertIndex1]) > radius)
        {
            return;
        }
        manifold->localNormal = normals[vertIndex1];
        manifold->localPoint = faceCenter;
    }

    manifold->pointCount = 1;
    manifold->kind = pe_manifoldFaceA;
    manifold->points[0].localPoint = circleB->m_p;
    manifold->points[0].id.key = 0;
}
