/*
 * Builds polygons with SetAsBox, with Set or by writing the members directly, then checks hull
 * order, normals, centroid, mass, bounding box, point tests and ray casts against values worked
 * out by hand or by a plain reference loop. Vertices are mostly compared by index, so the start
 * vertex is part of what is tested: SetAsBox starts at the lower left corner, Set at the rightmost
 * lowest point. The helpers in the unnamed namespace serve the Set tests, one for input that must
 * fall back to the unit box and one for nearly flat input. Ray tests hand their tables to
 * ExpectRayHits and ExpectRayMisses. Tests share no objects, and the random ones use fixed seeds,
 * so a reported trial number can be run again with the same standard library.
 */
#include "engine/collision/pePolygonShape.h"

#include "tests/collision/peGeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace
{
// Compares with a fresh SetAsBox(1, 1) by exact equality and by index. A hull that Set wraps round
// the same square would fail here, because it starts at (1, -1) and not at (-1, -1), so passing
// shows that the fallback was taken.
void ExpectUnitBox(const pePolygonShape& polygon, const char* what)
{
    pePolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    // A failed ASSERT returns from this helper only, and the calling test goes on. It has to come
    // before the loop, which reads four vertices and normals.
    ASSERT_EQ(polygon.m_count, 4) << what << ": expected the 1 x 1 box";
    for (int32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(polygon.m_vertices[i], box.m_vertices[i]) << what << ", vertex " << i;
        EXPECT_EQ(polygon.m_normals[i], box.m_normals[i]) << what << ", normal " << i;
    }
    EXPECT_EQ(polygon.m_centroid, peVec2(0.0f, 0.0f)) << what;
}

// Finite, unit-or-shorter normals and a finite centroid: nothing divided by zero.
void ExpectFinite(const pePolygonShape& polygon)
{
    // The count is checked before it bounds the loop below, so a bad count cannot send the reads
    // past the arrays.
    ASSERT_GE(polygon.m_count, 3);
    ASSERT_LE(polygon.m_count, pe_polygonVertexLimit);
    EXPECT_TRUE(polygon.m_centroid.IsValid());
    for (int32 i = 0; i < polygon.m_count; ++i)
    {
        EXPECT_TRUE(polygon.m_vertices[i].IsValid());
        EXPECT_TRUE(polygon.m_normals[i].IsValid());
    }
    // The mass is computed as well because a sliver can have finite vertices and normals and still
    // spoil a division by its tiny area.
    peMassData mass;
    polygon.ComputeMass(&mass, 1.0f);
    EXPECT_TRUE(peIsValid(mass.mass) && mass.center.IsValid() && peIsValid(mass.I));
}
} // namespace

// Normal i belongs to the edge from vertex i to vertex i + 1. Edge 0 runs from (-2, -1) to (2,
// -1), the bottom side, so its outward normal is (0, -1). The arguments are half sizes:
// SetAsBox(2, 1) is 4 wide and 2 high.
TEST(PolygonSetAsBox, GivesCounterClockwiseCornersAndAxisNormals)
{
    pePolygonShape box;
    box.SetAsBox(2.0f, 1.0f);
    ASSERT_EQ(box.m_count, 4);
    const peVec2 vertices[4] = {{-2.0f, -1.0f}, {2.0f, -1.0f}, {2.0f, 1.0f}, {-2.0f, 1.0f}};
    const peVec2 normals[4] = {{0.0f, -1.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}};
    for (int32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(box.m_vertices[i], vertices[i]) << "vertex " << i;
        EXPECT_EQ(box.m_normals[i], normals[i]) << "normal " << i;
    }
    EXPECT_TRUE(box.Validate());
}

// Normals turn with the box but do not move with it: normal 0 is (0, -1), and a quarter turn makes
// it (1, 0), with no (3, 4) added. The turned values need a tolerance because the cosine of a
// float quarter turn is not exactly zero, while the centroid must equal the given centre exactly.
TEST(PolygonSetAsBox, PlacedFormMovesVerticesRotatesNormalsAndSetsTheCentroid)
{
    pePolygonShape box;
    const float32 quarter = 0.5f * pe_piValue;
    box.SetAsBox(2.0f, 1.0f, peVec2(3.0f, 4.0f), quarter);
    EXPECT_EQ(box.m_centroid, peVec2(3.0f, 4.0f));
    // (−2, −1) turned a quarter is (1, −2), placed at (3, 4).
    EXPECT_NEAR(box.m_vertices[0].x, 4.0f, 1e-6f);
    EXPECT_NEAR(box.m_vertices[0].y, 2.0f, 1e-6f);
    EXPECT_NEAR(box.m_normals[0].x, 1.0f, 1e-6f);
    EXPECT_NEAR(box.m_normals[0].y, 0.0f, 1e-6f);
    EXPECT_TRUE(box.Validate());

    // At density 1 the mass is the area, 4 x 2 = 8. The inertia is taken about the local origin,
    // not about the centroid, so the distance 5 to (3, 4) adds 8 x 25 = 200 to the box's own
    // 13.33.
    peMassData mass;
    box.ComputeMass(&mass, 1.0f);
    EXPECT_FLOAT_EQ(mass.mass, 8.0f);
    EXPECT_NEAR(mass.center.x, 3.0f, 1e-5f);
    EXPECT_NEAR(mass.center.y, 4.0f, 1e-5f);
    // Own inertia m(w² + h²)/12 plus m·|c|² for the offset.
    EXPECT_NEAR(mass.I, 8.0f * (16.0f + 4.0f) / 12.0f + 8.0f * 25.0f, 1e-3f);
}

// Two corners share the largest x, (1, 1) and (1, -1), and the lower one must become vertex 0. The
// winding of the input must not matter. Edge 0 then goes up the right side, which gives the normal
// (1, 0). Small whole coordinates make exact comparison possible.
TEST(PolygonSet, OrdersTheHullCounterClockwiseFromTheRightmostLowestPoint)
{
    // A square given clockwise with the midpoint of its top side.
    const peVec2 points[5] = {
        {-1.0f, 1.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
    pePolygonShape polygon;
    polygon.Set(points, 5);
    ASSERT_EQ(polygon.m_count, 4) << "the midpoint of a side must drop out";
    const peVec2 expected[4] = {{1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}};
    for (int32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(polygon.m_vertices[i], expected[i]) << "vertex " << i;
    }
    const peVec2 normals[4] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f}};
    for (int32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(polygon.m_normals[i], normals[i]) << "normal " << i;
    }
    EXPECT_EQ(polygon.m_centroid, peVec2(0.0f, 0.0f));
}

// What remains is the triangle with sides 3, 4 and 5. Edge 0 from (4, 0) to (0, 3) is (-4, 3), so
// its outward normal is (3, 4) / 5 = (0.6, 0.8). A repeated point that stayed in the hull would
// make an edge of length zero, which has no normal. The centroid is the mean of the three corners,
// (4/3, 1).
TEST(PolygonSet, DropsPointsInsideTheHullAndRepeatedPoints)
{
    const peVec2 points[7] = {{0.0f, 0.0f}, {4.0f, 0.0f}, {1.0f, 1.0f}, {4.0f, 0.0f},
                              {0.0f, 3.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}};
    pePolygonShape polygon;
    polygon.Set(points, 7);
    ASSERT_EQ(polygon.m_count, 3);
    EXPECT_EQ(polygon.m_vertices[0], peVec2(4.0f, 0.0f));
    EXPECT_EQ(polygon.m_vertices[1], peVec2(0.0f, 3.0f));
    EXPECT_EQ(polygon.m_vertices[2], peVec2(0.0f, 0.0f));
    EXPECT_NEAR(polygon.m_centroid.x, 4.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(polygon.m_centroid.y, 1.0f, 1e-6f);
    EXPECT_NEAR(polygon.m_normals[0].x, 0.6f, 1e-6f);
    EXPECT_NEAR(polygon.m_normals[0].y, 0.8f, 1e-6f);
}

TEST(PolygonSet, UsesOnlyTheFirstEightPoints)
{
    // Ten points on a circle; the last two would widen the hull if they were used.
    peVec2 points[10];
    for (int32 i = 0; i < 8; ++i)
    {
        // Steps of 45 degrees put all eight used points on the unit circle, so each is a hull
        // corner. The two extra points lie about 7.07 from the origin, far beyond the 1.01 limit
        // tested below.
        float32 angle = 0.25f * pe_piValue * float32(i);
        points[i].Set(cosf(angle), sinf(angle));
    }
    points[8].Set(5.0f, 5.0f);
    points[9].Set(-5.0f, -5.0f);
    pePolygonShape polygon;
    polygon.Set(points, 10);
    ASSERT_EQ(polygon.m_count, 8);
    for (int32 i = 0; i < polygon.m_count; ++i)
    {
        EXPECT_LT(polygon.m_vertices[i].Length(), 1.01f)
            << "vertex " << i << " from an ignored point";
    }
    EXPECT_TRUE(polygon.Validate());
}

// The cases fail to span an area in different ways: too few points, enough points on one line, and
// enough points that shrink to one or two once repeats are removed. The last two show that
// checking the given count alone is not enough. The collinear points are out of order, so the far
// end is not the last one given.
TEST(PolygonSet, DegenerateInputGivesTheUnitBox)
{
    const peVec2 two[2] = {{0.0f, 0.0f}, {3.0f, 0.0f}};
    const peVec2 line[4] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {3.0f, 3.0f}, {2.0f, 2.0f}};
    const peVec2 same[3] = {{2.0f, 2.0f}, {2.0f, 2.0f}, {2.0f, 2.0f}};
    const peVec2 pair[4] = {{2.0f, 2.0f}, {5.0f, 2.0f}, {2.0f, 2.0f}, {5.0f, 2.0f}};
    struct Case
    {
        const char* what;
        const peVec2* points;
        int32 count;
    };
    const Case cases[] = {{"two points", two, 2},
                          {"collinear points", line, 4},
                          {"identical points", same, 3},
                          {"two repeated points", pair, 4}};
    for (const Case& c : cases)
    {
        pePolygonShape polygon;
        polygon.Set(c.points, c.count);
        ExpectUnitBox(polygon, c.what);
    }
}

// The hexadecimal literals fix every bit of the coordinates. Rewriting them as rounded decimals
// could change the sign of a tiny cross product, and the wrap would then take another path and no
// longer test the cycle.
TEST(PolygonSet, WrapThatCannotCloseGivesTheUnitBox)
{
    // Nearly collinear points on which rounding sends the wrap round a cycle that
    // never returns to its start point.
    const peVec2 three[3] = {{-0x1.1514e4p+11f, -0x1.298a58p+10f},
                             {0x1.d5fd2p+7f, -0x1.1b0d56p+8f},
                             {0x1.0eca3p+10f, 0x1.ec4d66p+4f}};
    const peVec2 six[6] = {{0x1.07fe8p+11f, 0x1.9b6c34p+8f},   {0x1.22f35ep+11f, 0x1.eb36c4p+8f},
                           {-0x1.ea16p+7f, -0x1.ccaa78p+8f},   {0x1.b0bf6p+7f, -0x1.21f114p+8f},
                           {-0x1.d9c2dcp+9f, -0x1.684aa8p+9f}, {-0x1.7d78p+7f, -0x1.b8925cp+8f}};
    pePolygonShape polygon;
    polygon.Set(three, 3);
    ExpectUnitBox(polygon, "three nearly collinear points");
    polygon.Set(six, 6);
    ExpectUnitBox(polygon, "six nearly collinear points");
}

// The points follow the line y = 0.37 (x - 1000) with noise of at most 2^-20 in y. Near x = 1000 a
// float step is 2^-14, about 0.00006, so rounding of x alone bends the line by more than the
// noise. Either a thin hull or the unit box is accepted, as long as it is finite.
TEST(PolygonSet, NearlyCollinearPointsEndWithAFinitePolygon)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float32> unit(-1.0f, 1.0f);
    for (int32 trial = 0; trial < 20000; ++trial)
    {
        // Counts run from 3 to 8 and scales from 2^-8 to 2^15. Trial 8, for example, has 3 + 2 = 5
        // points at scale 2^0 = 1. As 24 is a multiple of 6, each scale goes with one count.
        int32 count = 3 + trial % 6;
        float32 scale = ldexpf(1.0f, trial % 24 - 8);
        peVec2 points[8];
        for (int32 i = 0; i < count; ++i)
        {
            float32 t = unit(random) * scale;
            points[i].Set(1000.0f + t, 0.37f * t + ldexpf(unit(random), -20));
        }
        pePolygonShape polygon;
        polygon.Set(points, count);
        ExpectFinite(polygon);
        // Stops at the first bad trial. The ASSERTs in ExpectFinite leave only that helper, so
        // without this check the loop would go on and could report thousands of failures, none
        // with its trial number.
        if (HasFailure())
        {
            FAIL() << "trial " << trial;
        }
    }
}

TEST(PolygonValidate, AcceptsConvexRejectsAVertexRightOfAnEdge)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float32> coordinate(-10.0f, 10.0f);
    for (int32 trial = 0; trial < 200; ++trial)
    {
        peVec2 points[8];
        for (peVec2& p : points)
        {
            p.Set(coordinate(random), coordinate(random));
        }
        pePolygonShape polygon;
        polygon.Set(points, 8);
        ASSERT_TRUE(polygon.Validate()) << "hull of random points, trial " << trial;
    }

    // Only the vertices are changed; the normals stay as SetAsBox left them. Edge 0 now runs from
    // (-1, -1) to (-0.5, 0.5), and (1, 1) lies to its right: the cross product of (0.5, 1.5) and
    // (2, 2) is 1 - 3 = -2.
    pePolygonShape dented;
    dented.SetAsBox(1.0f, 1.0f);
    dented.m_vertices[1].Set(-0.5f, 0.5f);
    EXPECT_FALSE(dented.Validate()) << "a vertex pushed inside makes the polygon concave";

    pePolygonShape clockwise;
    clockwise.SetAsBox(1.0f, 1.0f);
    // Swapping two opposite corners reverses the winding and keeps the same square, so the shape
    // is still convex and only the order is wrong.
    peSwap(clockwise.m_vertices[1], clockwise.m_vertices[3]);
    EXPECT_FALSE(clockwise.Validate()) << "clockwise order must fail";
}

// The box is 2 x 2, so its area is 4 and its inertia 4 (4 + 4) / 12 = 8/3, with no offset term
// because the centroid is the origin. Mass and inertia grow in proportion to the density, while
// the centre does not depend on it.
TEST(PolygonShape, MassOfTheUnitBox)
{
    pePolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    peMassData mass;
    box.ComputeMass(&mass, 1.0f);
    EXPECT_FLOAT_EQ(mass.mass, 4.0f);
    EXPECT_EQ(mass.center, peVec2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(mass.I, 8.0f / 3.0f);

    box.ComputeMass(&mass, 2.5f);
    EXPECT_FLOAT_EQ(mass.mass, 10.0f);
    EXPECT_FLOAT_EQ(mass.I, 2.5f * 8.0f / 3.0f);
}

TEST(PolygonShape, MassOfATriangleFarFromTheOrigin)
{
    // Right triangle with legs 3 and 3 at (1000, 1000): area 4.5, centroid one third in.
    const peVec2 points[3] = {{1000.0f, 1000.0f}, {1003.0f, 1000.0f}, {1000.0f, 1003.0f}};
    pePolygonShape triangle;
    triangle.Set(points, 3);
    peMassData mass;
    triangle.ComputeMass(&mass, 2.0f);
    EXPECT_NEAR(mass.mass, 9.0f, 1e-3f);
    EXPECT_NEAR(mass.center.x, 1001.0f, 1e-3f);
    EXPECT_NEAR(mass.center.y, 1001.0f, 1e-3f);
    // Polar moment about the centroid for this triangle: m(a² + b²)/18 with a = b = 3.
    float32 own = 9.0f * 18.0f / 18.0f;
    float32 expected = own + 9.0f * (1001.0f * 1001.0f * 2.0f);
    // The expected value is about 18 million, where neighbouring floats are 2 apart, so the ratio
    // is compared instead of the difference.
    EXPECT_NEAR(mass.I / expected, 1.0f, 1e-5f);
}

TEST(PolygonShape, UnsetOrFlatPolygonGivesFiniteMassAndBox)
{
    // Memory of NaN bytes stands for whatever an unset polygon's arrays held.
    alignas(pePolygonShape) unsigned char memory[sizeof(pePolygonShape)];
    // Four bytes of 0xFF make a float NaN. Any array element that is read without having been set
    // would carry that NaN into the mass or the box and fail the checks below.
    memset(memory, 0xFF, sizeof(memory));
    pePolygonShape* unset = new (memory) pePolygonShape;
    pePolygonShape flat;
    // Written directly because Set would replace two points by the unit box. The area is zero, so
    // an area centroid would be 0 / 0; the expected centre is the mean of the vertices, (1 + 3) /
    // 2 = 2.
    flat.m_count = 2;
    flat.m_vertices[0].Set(1.0f, 0.0f);
    flat.m_vertices[1].Set(3.0f, 0.0f);

    struct Case
    {
        const char* what;
        const pePolygonShape* polygon;
        peVec2 center;
    };
    const Case cases[] = {{"never set", unset, {0.0f, 0.0f}},
                          {"two vertices", &flat, {2.0f, 0.0f}}};
    for (const Case& c : cases)
    {
        peMassData mass;
        c.polygon->ComputeMass(&mass, 1.0f);
        EXPECT_EQ(mass.mass, 0.0f) << c.what;
        EXPECT_EQ(mass.center, c.center) << c.what;
        EXPECT_EQ(mass.I, 0.0f) << c.what;

        peAABB box;
        c.polygon->ComputeAABB(&box, peTransform(peVec2(0.0f, 0.0f), peRotation(0.0f)), 0);
        EXPECT_TRUE(box.IsValid()) << c.what;
    }
    // The object was built by placement new in a local array, so its destructor is called by hand
    // and the memory must not be deleted. The loop above uses only EXPECT, which does not return
    // early, so this line is reached.
    unset->~pePolygonShape();
}

// The members are filled directly because Set would reorder both lists counter-clockwise.
// Reversing the order flips the sign of the area, so the mass becomes -2.5; the first moments flip
// too, and their quotient stays. The trapezoid splits into triangles of area 2 and 0.5 with
// centres at x = 5/3 and 1/3, which gives 3.5 / 2.5 = 1.4.
TEST(PolygonShape, ClockwiseOrderKeepsTheCentreOfMass)
{
    // A trapezoid, whose area centroid differs from its vertex average.
    const peVec2 points[4] = {{0.0f, 0.0f}, {4.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    pePolygonShape counterClockwise;
    pePolygonShape clockwise;
    counterClockwise.m_count = 4;
    clockwise.m_count = 4;
    for (int32 i = 0; i < 4; ++i)
    {
        counterClockwise.m_vertices[i] = points[i];
        clockwise.m_vertices[i] = points[3 - i];
    }
    peMassData forward, reversed;
    counterClockwise.ComputeMass(&forward, 1.0f);
    clockwise.ComputeMass(&reversed, 1.0f);
    EXPECT_FLOAT_EQ(reversed.mass, -forward.mass);
    EXPECT_NEAR(reversed.center.x, forward.center.x, 1e-6f);
    EXPECT_NEAR(reversed.center.y, forward.center.y, 1e-6f);
    EXPECT_NEAR(forward.center.x, 1.4f, 1e-6f) << "area centroid, not the vertex average 1.25";
}

TEST(PolygonShape, TestPointCountsTheBoundaryAsInside)
{
    pePolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    // Places the box over x from 1 to 3 and y from -1 to 1. The cases thus hold the centre, a
    // point on the right side, two corners, and two points just 0.01 outside.
    peTransform xf(peVec2(2.0f, 0.0f), peRotation(0.0f));
    struct Case
    {
        peVec2 point;
        bool inside;
    };
    const Case cases[] = {{{2.0f, 0.0f}, true},  {{3.0f, 0.5f}, true},   {{3.0f, 1.0f}, true},
                          {{1.0f, -1.0f}, true}, {{3.01f, 0.0f}, false}, {{2.0f, -1.01f}, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(box.TestPoint(xf, c.point), c.inside)
            << "point (" << c.point.x << ", " << c.point.y << ")";
    }
}

// Turned by 45 degrees, the box has its corners straight above, below and beside its centre (1,
// 2), each at the square root of 2. The skin is then added on all four sides.
TEST(PolygonShape, BoxCoversTheTransformedVerticesAndTheSkin)
{
    pePolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    peTransform xf(peVec2(1.0f, 2.0f), peRotation(0.25f * pe_piValue));
    peAABB aabb;
    box.ComputeAABB(&aabb, xf, 0);
    const float32 halfDiagonal = sqrtf(2.0f);
    EXPECT_NEAR(aabb.lowerBound.x, 1.0f - halfDiagonal - pe_polygonSkin, 1e-5f);
    EXPECT_NEAR(aabb.lowerBound.y, 2.0f - halfDiagonal - pe_polygonSkin, 1e-5f);
    EXPECT_NEAR(aabb.upperBound.x, 1.0f + halfDiagonal + pe_polygonSkin, 1e-5f);
    EXPECT_NEAR(aabb.upperBound.y, 2.0f + halfDiagonal + pe_polygonSkin, 1e-5f);
}

// Each ray is 4 long and meets its face after 2, hence the fraction 0.5. From the left, for
// example, it goes from x = -3 to the face at x = -1. The faces are those of the bare polygon,
// without the skin that the bounding box adds. In the rotated case the local normal (0, 1) must
// come back as (-1, 0).
TEST(PolygonShapeRayCast, ReportsTheEnteringFaceInWorldCoordinates)
{
    pePolygonShape box;
    box.SetAsBox(1.0f, 0.5f);
    const peRayHitCase cases[] = {
        {"from the left", 0.0f, {-3.0f, 0.0f}, {1.0f, 0.0f}, 0.5f, {-1.0f, 0.0f}},
        {"from above", 0.0f, {0.5f, 2.5f}, {0.5f, -1.5f}, 0.5f, {0.0f, 1.0f}},
        // A quarter turn makes the long side vertical; the ray from the left meets
        // what was the top face, at x = −0.5.
        {"rotated", 0.5f * pe_piValue, {-2.5f, 0.0f}, {1.5f, 0.0f}, 0.5f, {-1.0f, 0.0f}},
    };
    ExpectRayHits(box, peVec2(0.0f, 0.0f), cases);
}

// The short ray covers 0.3 of 10 and ends at x = -2, while the face at x = -1 needs a fraction of
// 0.4. The ray beside the corner passes above y = 1 at fraction 1/3 but reaches x = -1 only at
// 2/3, so it leaves one side's half-plane before it enters the other's.
TEST(PolygonShapeRayCast, MissesFromInsideParallelOutsideOrOutOfReach)
{
    pePolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    peTransform xf;
    xf.SetIdentity();
    const peRayMissCase cases[] = {
        {"starts inside", {0.0f, 0.0f}, {5.0f, 0.0f}, 1.0f},
        {"parallel above", {-5.0f, 2.0f}, {5.0f, 2.0f}, 1.0f},
        {"stops short", {-5.0f, 0.0f}, {5.0f, 0.0f}, 0.3f},
        {"passes beside a corner", {-3.0f, 0.0f}, {0.0f, 3.0f}, 1.0f},
    };
    ExpectRayMisses(box, xf, cases);
}

// Small squares given by their corners far from the local origin: the hull keeps the
// corners and the centroid is the square's centre, however far out it lies.
TEST(PolygonSet, SmallSquaresFarFromTheOriginKeepTheirCornersAndCentroid)
{
    const float32 halfSizes[] = {0.05f, 0.1f, 0.25f};
    const float32 distances[] = {0.0f, 100.0f, 300.0f, 1000.0f, 3000.0f};
    const peVec2 directions[] = {{1.0f, 0.0f}, {0.6f, 0.8f}, {-0.8f, 0.6f}, {-0.6f, -0.8f}};
    for (float32 h : halfSizes)
    {
        for (float32 distance : distances)
        {
            for (const peVec2& direction : directions)
            {
                // At distance 3000 along (0.6, 0.8) the centre is (1800, 2400). Products of such
                // coordinates are near 4.3 million, where a float step is 0.5, yet the smallest
                // square has an area of only 0.01. A centroid summed from triangles at the local
                // origin would lose that area in rounding.
                peVec2 center = distance * direction;
                peVec2 corners[4] = {center + peVec2(-h, -h), center + peVec2(h, -h),
                                     center + peVec2(h, h), center + peVec2(-h, h)};
                pePolygonShape polygon;
                polygon.Set(corners, 4);
                std::string what = "square of half size " + std::to_string(h) + " at (" +
                                   std::to_string(center.x) + ", " + std::to_string(center.y) + ")";

                ASSERT_EQ(polygon.m_count, 4) << what;
                // Looks for each corner at any index, since this test is about the values and not
                // the order. The comparison is exact because Set must keep the coordinates as they
                // were given.
                for (const peVec2& corner : corners)
                {
                    bool kept = false;
                    for (int32 i = 0; i < 4; ++i)
                    {
                        kept = kept || polygon.m_vertices[i] == corner;
                    }
                    EXPECT_TRUE(kept) << what << ": corner (" << corner.x << ", " << corner.y
                                      << ") is not a vertex";
                }
                // Inside the square, and within a few float steps of the corners'
                // coordinates from its centre.
                peVec2 low = corners[0];
                peVec2 high = corners[2];
                EXPECT_TRUE(low.x < polygon.m_centroid.x && polygon.m_centroid.x < high.x &&
                            low.y < polygon.m_centroid.y && polygon.m_centroid.y < high.y)
                    << what << ": centroid (" << polygon.m_centroid.x << ", "
                    << polygon.m_centroid.y << ") lies outside";
                // Grows with the distance as float steps do: about 0.0014 at 3000. The added 1
                // keeps it above zero for squares at the origin, where it is about 0.0000005.
                float32 tolerance = 4.0f * FLT_EPSILON * (distance + 1.0f);
                EXPECT_NEAR(polygon.m_centroid.x, 0.5f * (low.x + high.x), tolerance) << what;
                EXPECT_NEAR(polygon.m_centroid.y, 0.5f * (low.y + high.y), tolerance) << what;
            }
        }
    }
}

TEST(PolygonShape, BoxIsThePlainFoldOfTheMovedVerticesToTheBit)
{
    // The vertices are moved four at a time; the box must be the plain per-vertex fold's,
    // bit for bit, for every vertex count, for quarter turns (zeros of both signs), for huge
    // coordinates and for poses that are not finite.
    const float32 inf = std::numeric_limits<float32>::infinity();
    const float32 nan = std::numeric_limits<float32>::quiet_NaN();
    std::mt19937 random(7);
    std::uniform_real_distribution<float32> unit(-1.0f, 1.0f);
    std::vector<pePolygonShape> shapes;
    // One regular polygon for each vertex count, so groups of four that are full and groups that
    // are partly filled both occur.
    for (int32 count = 3; count <= pe_polygonVertexLimit; ++count)
    {
        peVec2 points[pe_polygonVertexLimit];
        for (int32 i = 0; i < count; ++i)
        {
            float32 angle = 2.0f * pe_piValue * float32(i) / float32(count);
            points[i].Set(cosf(angle), sinf(angle));
        }
        pePolygonShape polygon;
        polygon.Set(points, count);
        shapes.push_back(polygon);
    }
    pePolygonShape huge;
    huge.SetAsBox(1e38f, 1e38f);
    shapes.push_back(huge);
    std::vector<peTransform> poses;
    const float32 turns[][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const auto& turn : turns)
    {
        peTransform xf;
        // Cosine and sine are written directly because peRotation of a float quarter turn would
        // not give an exact zero. Adding -0 keeps the sign of a zero, whereas adding +0 would turn
        // -0 into +0, so negative zeros can survive in y.
        xf.p.Set(0.0f, -0.0f);
        xf.q.c = turn[0];
        xf.q.s = turn[1];
        poses.push_back(xf);
    }
    for (int32 i = 0; i < 20; ++i)
    {
        poses.push_back(peTransform(peVec2(10.0f * unit(random), 10.0f * unit(random)),
                                    peRotation(4.0f * unit(random))));
    }
    poses.push_back(peTransform(peVec2(inf, 0.0f), peRotation(0.3f)));
    poses.push_back(peTransform(peVec2(0.0f, nan), peRotation(0.0f)));
    // With the huge box this pose overflows: a corner reaches about 1.4e38 from the centre, and
    // 3e38 + 1.4e38 is above the largest float, so the sum becomes infinite.
    poses.push_back(peTransform(peVec2(3e38f, 3e38f), peRotation(0.7f)));

    for (size_t s = 0; s < shapes.size(); ++s)
    {
        const pePolygonShape& shape = shapes[s];
        for (size_t p = 0; p < poses.size(); ++p)
        {
            const peTransform& xf = poses[p];
            // The reference starts from vertex 0 and folds in index order with the running value
            // as first argument. Keep that order: for zeros of different sign or for NaN, the
            // order of the arguments can decide which bits come out.
            peVec2 lower = peMul(xf, shape.m_vertices[0]);
            peVec2 upper = lower;
            for (int32 i = 1; i < shape.m_count; ++i)
            {
                peVec2 v = peMul(xf, shape.m_vertices[i]);
                lower = peMin(lower, v);
                upper = peMax(upper, v);
            }
            peVec2 r(shape.m_radius, shape.m_radius);
            peAABB expected;
            expected.lowerBound = lower - r;
            expected.upperBound = upper + r;

            peAABB box;
            shape.ComputeAABB(&box, xf, 0);
            // Compares bytes because == would reject two equal NaN results and would accept -0 in
            // place of +0.
            EXPECT_EQ(memcmp(&box, &expected, sizeof(box)), 0)
                << "shape " << s << ", pose " << p << ": (" << box.lowerBound.x << ", "
                << box.lowerBound.y << ")-(" << box.upperBound.x << ", " << box.upperBound.y
                << "), plain fold (" << expected.lowerBound.x << ", " << expected.lowerBound.y
                << ")-(" << expected.upperBound.x << ", " << expected.upperBound.y << ")";
        }
    }
}
