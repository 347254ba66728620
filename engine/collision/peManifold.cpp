#include "engine/collision/peManifold.h"

// Each clip point of the incident shape and its projection onto the reference
// face along the reference normal, both moved out by their skin radii; the
// contact point lies midway.
static void pePlaceFacePoints(peVec2 points[pe_manifoldPointCount], const peVec2& normal,
                              const peManifold* manifold, const peTransform& xfReference,
                              float32 radiusReference, const peTransform& xfIncident,
                              float32 radiusIncident)
{
    peVec2 planePoint = peMul(xfReference, manifold->localPoint);
    for (int32 i = 0; i < manifold->pointCount; ++i)
    {
        peVec2 clipPoint = peMul(xfIncident, manifold->points[i].localPoint);
        peVec2 cReference =
            clipPoint + (radiusReference - peDot(clipPoint - planePoint, normal)) * normal;
        peVec2 cIncident = clipPoint - radiusIncident * normal;
        points[i] = 0.5f * (cReference + cIncident);
    }
}

void peWorldManifold::Initialize(const peManifold* manifold, const peTransform& xfA,
                                 float32 radiusA, const peTransform& xfB, float32 radiusB)
{
    if (manifold->pointCount == 0)
    {
        return;
    }

    switch (manifold->kind)
    {
    case pe_manifoldCircles:
    {
        normal.Set(1.0f, 0.0f);
        peVec2 pointA = peMul(xfA, manifold->localPoint);
        peVec2 pointB = peMul(xfB, manifold->points[0].localPoint);
        // Coincident centres keep the fixed normal rather than a zero vector.
        if (peDistanceSquared(pointA, pointB) > pe_floatEpsilon * pe_floatEpsilon)
        {
            normal = pointB - pointA;
            normal.Normalize();
        }

        peVec2 cA = pointA + radiusA * normal;
        peVec2 cB = pointB - radiusB * normal;
        points[0] = 0.5f * (cA + cB);
    }
    break;

    case pe_manifoldFaceA:
        normal = peMul(xfA.q, manifold->localNormal);
        pePlaceFacePoints(points, normal, manifold, xfA, radiusA, xfB, radiusB);
        break;

    case pe_manifoldFaceB:
        normal = peMul(xfB.q, manifold->localNormal);
        pePlaceFacePoints(points, normal, manifold, xfB, radiusB, xfA, radiusA);
        // The face normal belongs to B; report it from A to B.
        normal = -normal;
        break;
    }
}

// For each point of manifold: matched if other has a point with the same key.
static void peMatchPoints(pePointState state[pe_manifoldPointCount], const peManifold* manifold,
                          const peManifold* other, pePointState matched, pePointState unmatched)
{
    for (int32 i = 0; i < manifold->pointCount; ++i)
    {
        uint32 key = manifold->points[i].id.key;
        state[i] = unmatched;
        for (int32 j = 0; j < other->pointCount; ++j)
        {
            if (other->points[j].id.key == key)
            {
                state[i] = matched;
                break;
            }
        }
    }
}

void peGetPointStates(pePointState state1[pe_manifoldPointCount],
                      pePointState state2[pe_manifoldPointCount], const peManifold* manifold1,
                      const peManifold* manifold2)
{
    for (int32 i = 0; i < pe_manifoldPointCount; ++i)
    {
        state1[i] = pe_noneState;
        state2[i] = pe_noneState;
    }

    peMatchPoints(state1, manifold1, manifold2, pe_persistState, pe_removeState);
    peMatchPoints(state2, manifold2, manifold1, pe_persistState, pe_addState);
}

int32 peClipSegmentToLine(peClipVertex out[pe_manifoldPointCount],
                          const peClipVertex in[pe_manifoldPointCount], const peVec2& normal,
                          float32 offset, int32 vertexIndexA)
{
    int32 count = 0;

    float32 distance0 = peDot(normal, in[0].v) - offset;
    float32 distance1 = peDot(normal, in[1].v) - offset;

    if (distance0 <= 0.0f)
    {
        out[count++] = in[0];
    }
    if (distance1 <= 0.0f)
    {
        out[count++] = in[1];
    }

    // Only a strict crossing adds a point, so count never exceeds two.
    if (distance0 * distance1 < 0.0f)
    {
        float32 interp = distance0 / (distance0 - distance1);
        out[count].v = in[0].v + interp * (in[1].v - in[0].v);
        out[count].id = peMakeFeatureId(vertexIndexA, in[0].id.cf.indexB,
                                        peContactFeature::e_vertex, peContactFeature::e_face);
        ++count;
    }

    return count;
}
