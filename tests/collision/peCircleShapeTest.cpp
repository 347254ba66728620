/*
 * Checks the circle shape: its default state, the point test, the box, the mass and the ray cast.
 * MakeCircle sets the radius and the local centre m_p, and the queries other than mass also take a
 * transform that carries this centre into the world. The ray tests hand tables of named rows to
 * ExpectRayHits and ExpectRayMisses.
 */
#include "engine/collision/peCircleShape.h"

#include "tests/collision/peGeometryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
peCircleShape MakeCircle(float32 radius, const peVec2& center)
{
    peCircleShape circle;
    circle.m_radius = radius;
    circle.m_p = center;
    return circle;
}
} // namespace

TEST(CircleShape, DefaultsToAPointAtTheOrigin)
{
    peCircleShape circle;
    EXPECT_EQ(circle.GetType(), peShape::e_circle);
    EXPECT_EQ(circle.m_radius, 0.0f);
    EXPECT_EQ(circle.m_p, peVec2(0.0f, 0.0f));
    EXPECT_EQ(circle.GetChildCount(), 1);
}

TEST(CircleShape, TestPointIncludesTheRim)
{
    peCircleShape circle = MakeCircle(1.0f, peVec2(1.0f, 0.0f));
    peTransform xf(peVec2(0.0f, 2.0f), peRotation(0.5f * pe_piValue));
    // The centre lands at (0, 3) in the world.
    struct Case
    {
        peVec2 point;
        bool inside;
    };
    // The quarter turn takes the local centre (1, 0) to (0, 1) before the shift by (0, 2). The
    // last point, (1, 2), is where the centre would be if the rotation were ignored, so it must
    // count as outside.
    const Case cases[] = {{{0.0f, 3.0f}, true},
                          {{1.0f, 3.0f}, true},
                          {{0.0f, 4.0f}, true},
                          {{1.01f, 3.0f}, false},
                          {{1.0f, 2.0f}, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(circle.TestPoint(xf, c.point), c.inside)
            << "point (" << c.point.x << ", " << c.point.y << ")";
    }
}

TEST(CircleShape, BoxIsCentreGrownByTheRadius)
{
    peCircleShape circle = MakeCircle(0.5f, peVec2(1.0f, 0.0f));
    peTransform xf(peVec2(2.0f, 1.0f), peRotation(0.0f));
    peAABB box;
    // The centre moves to (3, 1), and the radius of 0.5 is then taken off and added on both axes.
    circle.ComputeAABB(&box, xf, 0);
    EXPECT_EQ(box.lowerBound, peVec2(2.5f, 0.5f));
    EXPECT_EQ(box.upperBound, peVec2(3.5f, 1.5f));
}

TEST(CircleShape, MassIsTheDiscAndInertiaIsAboutTheLocalOrigin)
{
    peCircleShape circle = MakeCircle(0.5f, peVec2(1.0f, 0.0f));
    peMassData mass;
    circle.ComputeMass(&mass, 1.0f);
    EXPECT_FLOAT_EQ(mass.mass, pe_piValue / 4.0f);
    EXPECT_EQ(mass.center, peVec2(1.0f, 0.0f));
    // Per unit of mass, a disc has r * r / 2 = 0.125 about its own centre, and the centre's
    // distance of 1 from the origin adds 1 * 1, giving 1.125.
    EXPECT_FLOAT_EQ(mass.I, pe_piValue / 4.0f * 1.125f)
        << "inertia must carry the parallel-axis term for the offset centre";

    circle.ComputeMass(&mass, 3.0f);
    EXPECT_FLOAT_EQ(mass.mass, 3.0f * pe_piValue / 4.0f) << "mass must scale with density";
}

TEST(CircleShapeRayCast, HitsTheNearSideWithAnOutwardNormal)
{
    peCircleShape circle = MakeCircle(1.0f, peVec2(0.0f, 0.0f));
    // With the centre at (5, 0), a ray from x = 0 meets the rim at x = 4, which is 0.4 of its 10
    // units. The ray from above meets y = 1 after 2 of 4 units.
    const peRayHitCase cases[] = {
        {"from the left", 0.3f, {0.0f, 0.0f}, {10.0f, 0.0f}, 0.4f, {-1.0f, 0.0f}},
        {"from the right", 0.3f, {10.0f, 0.0f}, {0.0f, 0.0f}, 0.4f, {1.0f, 0.0f}},
        {"from above", 0.3f, {5.0f, 3.0f}, {5.0f, -1.0f}, 0.5f, {0.0f, 1.0f}},
    };
    ExpectRayHits(circle, peVec2(5.0f, 0.0f), cases);
}

TEST(CircleShapeRayCast, MissesFromInsideBesideOrOutOfReach)
{
    peCircleShape circle = MakeCircle(1.0f, peVec2(0.0f, 0.0f));
    peTransform xf(peVec2(5.0f, 0.0f), peRotation(0.0f));
    // The third ray would hit at 0.4, beyond its limit of 0.3. The last has no direction to
    // normalise and must simply miss.
    const peRayMissCase cases[] = {
        {"starts inside", {5.2f, 0.0f}, {10.0f, 0.0f}, 1.0f},
        {"passes beside", {0.0f, 1.5f}, {10.0f, 1.5f}, 1.0f},
        {"stops short", {0.0f, 0.0f}, {10.0f, 0.0f}, 0.3f},
        {"points away", {0.0f, 0.0f}, {-10.0f, 0.0f}, 1.0f},
        {"zero length", {0.0f, 0.0f}, {0.0f, 0.0f}, 1.0f},
    };
    ExpectRayMisses(circle, xf, cases);
}
