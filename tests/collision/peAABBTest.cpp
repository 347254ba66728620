/*
 * Checks the axis-aligned box by itself: its measures, the union, containment, the free overlap
 * test and the ray cast. Boxes come from MakeBox, which takes the lower x and y and then the upper
 * x and y. The table-driven tests run one fixed box against a list of rows and print the failing
 * row's coordinates or name. Containment and overlap both count shared sides, while the ray cast
 * reports only an entry from outside that lies within maxFraction.
 */
#include "engine/collision/peAABB.h"

#include "tests/collision/peGeometryTestSupport.h"

#include <gtest/gtest.h>

TEST(AABB, MeasuresCentreExtentsAndPerimeter)
{
    // The box is 4 wide and 1 high, so the extents are half of that, (2, 0.5), and the perimeter
    // is 2 * (4 + 1) = 10.
    peAABB box = MakeBox(-1.0f, 2.0f, 3.0f, 3.0f);
    EXPECT_EQ(box.GetCenter(), peVec2(1.0f, 2.5f));
    EXPECT_EQ(box.GetExtents(), peVec2(2.0f, 0.5f));
    EXPECT_EQ(box.GetPerimeter(), 10.0f);
    EXPECT_TRUE(box.IsValid());
    EXPECT_FALSE(MakeBox(1.0f, 0.0f, 0.0f, 1.0f).IsValid())
        << "upper below lower is not well formed";
}

TEST(AABB, CombineTakesTheUnion)
{
    // Both boxes supply sides of the union: b the left and the top, a the bottom and the right.
    // Returning either input unchanged would fail.
    peAABB a = MakeBox(0.0f, 0.0f, 1.0f, 1.0f);
    peAABB b = MakeBox(-2.0f, 0.5f, 0.5f, 4.0f);
    peAABB u;
    u.Combine(a, b);
    EXPECT_EQ(u.lowerBound, peVec2(-2.0f, 0.0f));
    EXPECT_EQ(u.upperBound, peVec2(1.0f, 4.0f));
    // The one-argument form grows the box in place and must reach the same union.
    a.Combine(b);
    EXPECT_EQ(a.lowerBound, u.lowerBound);
    EXPECT_EQ(a.upperBound, u.upperBound);
}

TEST(AABB, ContainsCountsSharedSidesAsInside)
{
    peAABB outer = MakeBox(0.0f, 0.0f, 4.0f, 4.0f);
    struct Case
    {
        peAABB inner;
        bool contained;
    };
    const Case cases[] = {
        {MakeBox(1.0f, 1.0f, 2.0f, 2.0f), true},  {MakeBox(0.0f, 0.0f, 4.0f, 4.0f), true},
        {MakeBox(0.0f, 1.0f, 4.0f, 2.0f), true},  {MakeBox(-0.1f, 1.0f, 2.0f, 2.0f), false},
        {MakeBox(1.0f, 1.0f, 2.0f, 4.1f), false}, {MakeBox(5.0f, 5.0f, 6.0f, 6.0f), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(outer.Contains(c.inner), c.contained)
            << "inner (" << c.inner.lowerBound.x << ", " << c.inner.lowerBound.y << ")-("
            << c.inner.upperBound.x << ", " << c.inner.upperBound.y << ")";
    }
}

TEST(AABBOverlap, TouchingBoxesOverlapSeparatedOnesDoNot)
{
    peAABB a = MakeBox(0.0f, 0.0f, 1.0f, 1.0f);
    struct Case
    {
        peAABB b;
        bool overlap;
    };
    // Rows two to four share just a side or a corner with a. The next four leave a gap of 0.001 on
    // the right, top, left and bottom in turn, so each axis is tested in both directions.
    const Case cases[] = {
        {MakeBox(0.5f, 0.5f, 2.0f, 2.0f), true},      {MakeBox(1.0f, 0.0f, 2.0f, 1.0f), true},
        {MakeBox(1.0f, 1.0f, 2.0f, 2.0f), true},      {MakeBox(-1.0f, -1.0f, 0.0f, 0.0f), true},
        {MakeBox(1.001f, 0.0f, 2.0f, 1.0f), false},   {MakeBox(0.0f, 1.001f, 1.0f, 2.0f), false},
        {MakeBox(-2.0f, 0.0f, -0.001f, 1.0f), false}, {MakeBox(0.0f, -2.0f, 1.0f, -0.001f), false},
        {MakeBox(0.2f, 0.2f, 0.3f, 0.3f), true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(peTestOverlap(a, c.b), c.overlap)
            << "b (" << c.b.lowerBound.x << ", " << c.b.lowerBound.y << ")-(" << c.b.upperBound.x
            << ", " << c.b.upperBound.y << ")";
        EXPECT_EQ(peTestOverlap(c.b, a), c.overlap) << "overlap must be symmetric";
    }
}

TEST(AABBRayCast, ReportsEntryFractionAndFaceNormal)
{
    peAABB box = MakeBox(-1.0f, -1.0f, 1.0f, 1.0f);
    struct Case
    {
        peVec2 p1, p2;
        float32 fraction;
        peVec2 normal;
    };
    // The fraction is the part of p1 to p2 covered at entry: the first ray reaches x = -1 after 2
    // of its 6 units, hence 1/3. In the last row x is entered at 0.25 and y at 0.5, and the later
    // entry decides both fraction and normal.
    const Case cases[] = {
        {{-3.0f, 0.0f}, {3.0f, 0.0f}, 1.0f / 3.0f, {-1.0f, 0.0f}},
        {{3.0f, 0.5f}, {-1.0f, 0.5f}, 0.5f, {1.0f, 0.0f}},
        {{0.0f, -5.0f}, {0.0f, 5.0f}, 0.4f, {0.0f, -1.0f}},
        {{0.2f, 3.0f}, {0.2f, -1.0f}, 0.5f, {0.0f, 1.0f}},
        // Enters through the top although the x slab is entered first.
        {{-1.5f, 3.0f}, {0.5f, -1.0f}, 0.5f, {0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        peRayCastInput input = {c.p1, c.p2, 1.0f};
        peRayCastOutput output;
        ASSERT_TRUE(box.RayCast(&output, input)) << "ray from (" << c.p1.x << ", " << c.p1.y << ")";
        EXPECT_FLOAT_EQ(output.fraction, c.fraction);
        EXPECT_EQ(output.normal, c.normal) << "ray from (" << c.p1.x << ", " << c.p1.y << ")";
    }
}

TEST(AABBRayCast, MissesWhenParallelOutsideStartingInsideOrOutOfReach)
{
    peAABB box = MakeBox(-1.0f, -1.0f, 1.0f, 1.0f);
    struct Case
    {
        const char* what;
        peVec2 p1, p2;
        float32 maxFraction;
    };
    // The fourth ray would hit at 1/3, just past its limit of 0.3. The last one is already at y =
    // 2 when it reaches x = -1, so it passes above the corner.
    const Case cases[] = {
        {"parallel above", {-3.0f, 2.0f}, {3.0f, 2.0f}, 1.0f},
        {"parallel right", {2.0f, -3.0f}, {2.0f, 3.0f}, 1.0f},
        {"starts inside", {0.0f, 0.0f}, {3.0f, 0.0f}, 1.0f},
        {"hit beyond maxFraction", {-3.0f, 0.0f}, {3.0f, 0.0f}, 0.3f},
        {"pointing away", {-3.0f, 0.0f}, {-5.0f, 0.0f}, 1.0f},
        {"passes beside a corner", {-3.0f, 0.0f}, {0.0f, 3.0f}, 1.0f},
    };
    for (const Case& c : cases)
    {
        peRayCastInput input = {c.p1, c.p2, c.maxFraction};
        peRayCastOutput output;
        EXPECT_FALSE(box.RayCast(&output, input)) << c.what;
    }
}
