#ifndef PE_GEOMETRY_TEST_SUPPORT_H
#define PE_GEOMETRY_TEST_SUPPORT_H

// Boxes and tables of ray casts shared by the shape, tree and broad-phase tests.

#include "engine/collision/peShape.h"

#include <gtest/gtest.h>

/// The box from (x0, y0) to (x1, y1).
inline peAABB MakeBox(float32 x0, float32 y0, float32 x1, float32 y1)
{
    peAABB box;
    box.lowerBound.Set(x0, y0);
    box.upperBound.Set(x1, y1);
    return box;
}

/// A ray that must hit, with the shape placed at `position` and turned by `angle`.
struct peRayHitCase
{
    const char* what;
    float32 angle;
    peVec2 p1, p2;
    float32 fraction;
    peVec2 normal;
};

/// A ray that must miss the shape.
struct peRayMissCase
{
    const char* what;
    peVec2 p1, p2;
    float32 maxFraction;
};

template <int32 N>
void ExpectRayHits(const peShape& shape, const peVec2& position, const peRayHitCase (&cases)[N])
{
    for (const peRayHitCase& c : cases)
    {
        peTransform xf(position, peRotation(c.angle));
        peRayCastInput input = {c.p1, c.p2, 1.0f};
        peRayCastOutput output;
        ASSERT_TRUE(shape.RayCast(&output, input, xf, 0)) << c.what << ": expected a hit";
        EXPECT_NEAR(output.fraction, c.fraction, 1e-6f) << c.what;
        EXPECT_NEAR(output.normal.x, c.normal.x, 1e-6f) << c.what << ": normal";
        EXPECT_NEAR(output.normal.y, c.normal.y, 1e-6f) << c.what << ": normal";
    }
}

template <int32 N>
void ExpectRayMisses(const peShape& shape, const peTransform& xf, const peRayMissCase (&cases)[N])
{
    for (const peRayMissCase& c : cases)
    {
        peRayCastInput input = {c.p1, c.p2, c.maxFraction};
        peRayCastOutput output;
        EXPECT_FALSE(shape.RayCast(&output, input, xf, 0)) << c.what << ": expected no hit";
    }
}

#endif
