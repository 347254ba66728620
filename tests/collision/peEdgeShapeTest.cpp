/*
 * Checks that peEdgeShape behaves as a bare segment: it has a box and can be hit by rays from both
 * sides, but has no inside and no mass. Ray cases are tables passed to shared helpers, which
 * compare each result with the expected one.
 */
#include "engine/collision/peEdgeShape.h"

#include "tests/collision/peGeometryTestSupport.h"

#include <gtest/gtest.h>

TEST(EdgeShape, SetClearsNeighbourFlagsButKeepsTheirPositions)
{
    peEdgeShape edge;
    EXPECT_EQ(edge.m_radius, pe_polygonSkin);
    edge.m_vertex0.Set(-2.0f, 0.0f);
    edge.m_vertex3.Set(3.0f, 0.0f);
    // Both flags start as true, so finding them false afterwards shows that Set cleared them.
    edge.m_hasVertex0 = true;
    edge.m_hasVertex3 = true;

    edge.Set(peVec2(-1.0f, 0.0f), peVec2(1.0f, 0.0f));
    EXPECT_EQ(edge.m_vertex1, peVec2(-1.0f, 0.0f));
    EXPECT_EQ(edge.m_vertex2, peVec2(1.0f, 0.0f));
    EXPECT_FALSE(edge.m_hasVertex0);
    EXPECT_FALSE(edge.m_hasVertex3);
    EXPECT_EQ(edge.m_vertex0, peVec2(-2.0f, 0.0f));
    EXPECT_EQ(edge.m_vertex3, peVec2(3.0f, 0.0f));
}

TEST(EdgeShape, HasNoInsideAndNoMass)
{
    peEdgeShape edge;
    edge.Set(peVec2(0.0f, 0.0f), peVec2(2.0f, 0.0f));
    peTransform xf;
    xf.SetIdentity();
    EXPECT_FALSE(edge.TestPoint(xf, peVec2(1.0f, 0.0f))) << "a point on the segment is not inside";

    peMassData mass;
    // The density is not zero, so the zero mass comes from the shape itself. The centre is the
    // midpoint, (0 + 2) / 2 = 1.
    edge.ComputeMass(&mass, 5.0f);
    EXPECT_EQ(mass.mass, 0.0f);
    EXPECT_EQ(mass.center, peVec2(1.0f, 0.0f));
    EXPECT_EQ(mass.I, 0.0f);
}

TEST(EdgeShape, BoxSpansBothEndsGrownByTheRadius)
{
    peEdgeShape edge;
    edge.Set(peVec2(1.0f, 0.0f), peVec2(0.0f, 2.0f));
    // The shift by (1, 1) takes x from 0..1 to 1..2 and y from 0..2 to 1..3, before the radius is
    // added.
    peTransform xf(peVec2(1.0f, 1.0f), peRotation(0.0f));
    peAABB box;
    edge.ComputeAABB(&box, xf, 0);
    EXPECT_FLOAT_EQ(box.lowerBound.x, 1.0f - pe_polygonSkin);
    EXPECT_FLOAT_EQ(box.lowerBound.y, 1.0f - pe_polygonSkin);
    EXPECT_FLOAT_EQ(box.upperBound.x, 2.0f + pe_polygonSkin);
    EXPECT_FLOAT_EQ(box.upperBound.y, 3.0f + pe_polygonSkin);
}

TEST(EdgeShapeRayCast, HitsFromEitherSideWithTheNormalFacingTheStart)
{
    peEdgeShape edge;
    edge.Set(peVec2(-1.0f, 0.0f), peVec2(1.0f, 0.0f));
    const float32 quarter = 0.5f * pe_piValue;
    // From below, the ray runs from y = −1 to 3 and crosses the edge after 1 of its 4 units, so
    // the fraction is 0.25. The last case hits at 1.0, so the ray's end point counts.
    const peRayHitCase cases[] = {
        {"from above", 0.0f, {0.5f, 2.0f}, {0.5f, -2.0f}, 0.5f, {0.0f, 1.0f}},
        {"from below", 0.0f, {0.0f, -1.0f}, {0.0f, 3.0f}, 0.25f, {0.0f, -1.0f}},
        // Rotated a quarter turn the edge runs along y; the normal is in world terms.
        {"rotated, from the left", quarter, {-2.0f, 0.0f}, {2.0f, 0.0f}, 0.5f, {-1.0f, 0.0f}},
        {"rotated, from the right", quarter, {4.0f, 0.5f}, {0.0f, 0.5f}, 1.0f, {1.0f, 0.0f}},
    };
    ExpectRayHits(edge, peVec2(0.0f, 0.0f), cases);
}

TEST(EdgeShapeRayCast, MissesPastTheEndsParallelOrOutOfReach)
{
    peEdgeShape edge;
    edge.Set(peVec2(-1.0f, 0.0f), peVec2(1.0f, 0.0f));
    peTransform xf;
    xf.SetIdentity();
    // The short ray would cross at half its length but ends at 0.4. The parallel one runs along
    // the edge itself and still misses.
    const peRayMissCase cases[] = {
        {"past the end", {1.5f, 1.0f}, {1.5f, -1.0f}, 1.0f},
        {"parallel", {-3.0f, 0.0f}, {3.0f, 0.0f}, 1.0f},
        {"stops short", {0.0f, 2.0f}, {0.0f, -2.0f}, 0.4f},
        {"points away", {0.0f, 2.0f}, {0.0f, 4.0f}, 1.0f},
    };
    ExpectRayMisses(edge, xf, cases);

    // Equal end points give no direction to build a normal from, so a ray straight through the
    // point must miss.
    peEdgeShape point;
    point.Set(peVec2(0.0f, 0.0f), peVec2(0.0f, 0.0f));
    const peRayMissCase across[] = {{"zero-length edge", {0.0f, 1.0f}, {0.0f, -1.0f}, 1.0f}};
    ExpectRayMisses(point, xf, across);
}
