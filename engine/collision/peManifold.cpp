#include "engine/collision/peManifold.h"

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
    {
        normal = peMul(xfA.q, manifold->localNormal);
        peVec2 planePoint = peMul(xfA, manifold->localPoint);

        for (int32 i = 0; i < manifold->pointCount; ++i)
        {
            peVec2 clipPoint = peMul(xfB, manifold->points[i].localPoint);
            peVec2 cA = clipPoint + (radiusA - peDot(clipPoint - planePoint, normal)) * normal;
            peVec2 cB = clipPoint - radiusB * normal;
            points[i] = 0.5f * (cA + cB);
        }
    }
    break;

    case pe_manifoldFaceB:
    {
        normal = peMul(xfB.q, manifold->localNormal);
        peVec2 planePoint = peMul(xfB, manifold->localPoint);

        for (int32 i = 0; i < manifold->pointCount; ++i)
        {
            peVec2 clipPoint = peMul(xfA, manifold->points[i].localPoint);
            peVec2 cB = clipPoint + (radiusB - peDot(clipPoint - planePoint, normal)) * normal;
            peVec2 cA = clipPoint - radiusA * normal;
            points[i] = 0.5f * (cA + cB);
        }

        // The face normal belongs to B; report it from A to B.
        normal = -normal;
    }
    break;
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

    for (int32 i = 0; i < manifold1->pointCount; ++i)
    {
        uint32 key = manifold1->points[i].id.key;
        state1[i] = pe_removeState;
        for (int32 j = 0; j < manifold2->pointCount; ++j)
        {
            if (manifold2->points[j].id.key == key)
            {
                state1[i] = pe_persistState;
                break;
            }
        }
    }

    for (int32 i = 0; i < manifold2->pointCount; ++i)
    {
        uint32 key = manifold2->points[i].id.key;
        state2[i] = pe_addState;
        for (int32 j = 0; j < manifold1->pointCount; ++j)
        {
            if (manifold1->points[j].id.key == key)
            {
                state2[i] = pe_persistState;
                break;
            }
        }
    }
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
        out[count].id.cf.indexA = static_cast<uint8>(vertexIndexA);
        out[count].id.cf.indexB = in[0].id.cf.indexB;
        out[count].id.cf.typeA = peContactFeature::e_vertex;
        out[count].id.cf.typeB = peContactFeature::e_face;
        ++count;
    }

    return count;
}
