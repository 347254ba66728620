/*
 * Builds shapes, poses and feature ids, and wraps the distance and world-manifold queries so that
 * a narrow-phase test can state a case in one line. The shape builders return by value, while
 * Distance and WorldNormal take their inputs by reference and hand back the result.
 * ManifoldIsSound returns a gtest assertion result, so a failed EXPECT_TRUE prints the reason.
 */
#ifndef PE_NARROW_PHASE_TEST_SUPPORT_H
#define PE_NARROW_PHASE_TEST_SUPPORT_H

// Small builders and checks shared by the narrow-phase tests.

#include "engine/collision/peCircleShape.h"
#include "engine/collision/peDistance.h"
#include "engine/collision/peManifold.h"
#include "engine/collision/pePolygonShape.h"

#include <gtest/gtest.h>

namespace pe_test
{
inline peTransform Pose(float32 x, float32 y, float32 angle = 0.0f)
{
    peTransform xf;
    xf.Set(peVec2(x, y), angle);
    return xf;
}

// hx and hy are half-extents: Box(1, 1) is 2 by 2.
inline pePolygonShape Box(float32 hx, float32 hy)
{
    pePolygonShape box;
    box.SetAsBox(hx, hy);
    return box;
}

inline peCircleShape Circle(float32 radius, peVec2 center = peVec2(0.0f, 0.0f))
{
    peCircleShape circle;
    circle.m_radius = radius;
    circle.m_p = center;
    return circle;
}

/// The distance query of child 0 of two shapes; a null cache means a fresh one.
inline peDistanceOutput Distance(const peShape& a, const peTransform& xfA, const peShape& b,
                                 const peTransform& xfB, bool useRadii,
                                 peSimplexCache* cache = nullptr)
{
    // A zero count marks the cache as empty, so the query starts with no stored simplex.
    peSimplexCache fresh;
    fresh.count = 0;
    peDistanceInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = useRadii;
    peDistanceOutput output;
    peDistance(&output, cache != nullptr ? cache : &fresh, &input);
    return output;
}

inline bool IsFinite(const peVec2& v)
{
    return v.IsValid();
}

/// Every field a reader of the manifold may use is finite and the count is in range.
inline ::testing::AssertionResult ManifoldIsSound(const peManifold& manifold)
{
    // The range check comes first, because the loop below indexes the points by this count.
    if (manifold.pointCount < 0 || manifold.pointCount > pe_manifoldPointCount)
    {
        return ::testing::AssertionFailure() << "point count " << manifold.pointCount;
    }
    if (manifold.pointCount == 0)
    {
        return ::testing::AssertionSuccess();
    }
    // A circles manifold is excused from the normal check, as its direction comes from the two
    // centres.
    if (!IsFinite(manifold.localPoint) ||
        (manifold.kind != pe_manifoldCircles && !IsFinite(manifold.localNormal)))
    {
        return ::testing::AssertionFailure() << "non-finite reference point or normal";
    }
    for (int32 i = 0; i < manifold.pointCount; ++i)
    {
        if (!IsFinite(manifold.points[i].localPoint))
        {
            return ::testing::AssertionFailure() << "non-finite point " << i;
        }
    }
    return ::testing::AssertionSuccess();
}

/// The world normal of a touching manifold.
inline peVec2 WorldNormal(const peManifold& manifold, const peTransform& xfA, float32 radiusA,
                          const peTransform& xfB, float32 radiusB)
{
    // The manifold needs at least one point: Initialize leaves the record untouched for an empty
    // one, and the normal returned would not come from it.
    peWorldManifold world;
    world.Initialize(&manifold, xfA, radiusA, xfB, radiusB);
    return world.normal;
}

inline peFeatureId Feature(uint8 indexA, uint8 indexB, uint8 typeA, uint8 typeB)
{
    peFeatureId id;
    id.cf.indexA = indexA;
    id.cf.indexB = indexB;
    id.cf.typeA = typeA;
    id.cf.typeB = typeB;
    return id;
}
} // namespace pe_test

#endif
