/*
 * Checks the distance query between convex shapes: the distance and its two witness points, the
 * simplex cache handed from one call to the next, and the global totals of calls and iterations. A
 * slow search over corners and edges supplies the expected distances for random polygons. The
 * totals are shared by the whole test program, so the tests compare them with earlier values or
 * put back what they changed. Shapes of zero size and copies of a proxy come last.
 */
#include "engine/collision/peDistance.h"

#include "engine/collision/peChainShape.h"
#include "engine/collision/peEdgeShape.h"
#include "tests/collision/peNarrowPhaseTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace pe_test;

namespace
{
// t is the place of the nearest point along the segment, 0 at a and 1 at b. The segment must have
// a length, because its square is the divisor.
float32 PointSegmentDistance(const peVec2& p, const peVec2& a, const peVec2& b)
{
    peVec2 e = b - a;
    float32 t = peClamp(peDot(p - a, e) / peDot(e, e), 0.0f, 1.0f);
    return peDistanceBetween(p, a + t * e);
}

// Distance between two convex polygons' cores by testing every pair of features.
float32 BruteForceDistance(const pePolygonShape& a, const peTransform& xfA, const pePolygonShape& b,
                           const peTransform& xfB)
{
    peVec2 va[pe_polygonVertexLimit], vb[pe_polygonVertexLimit];
    for (int32 i = 0; i < a.m_count; ++i)
    {
        va[i] = peMul(xfA, a.m_vertices[i]);
    }
    for (int32 i = 0; i < b.m_count; ++i)
    {
        vb[i] = peMul(xfB, b.m_vertices[i]);
    }
    // Overlap: some separating axis must exist among the face normals.
    bool separated = false;
    // Distances between corners and edges cannot reveal an overlap on their own: a small polygon
    // wholly inside a large one is a positive distance from every edge. So the separating axes are
    // tried first, the faces of a in pass 0 and those of b in pass 1.
    for (int32 pass = 0; pass < 2 && !separated; ++pass)
    {
        const pePolygonShape& p = pass == 0 ? a : b;
        const peTransform& xf = pass == 0 ? xfA : xfB;
        const peVec2* own = pass == 0 ? va : vb;
        const peVec2* other = pass == 0 ? vb : va;
        int32 otherCount = pass == 0 ? b.m_count : a.m_count;
        for (int32 i = 0; i < p.m_count && !separated; ++i)
        {
            peVec2 n = peMul(xf.q, p.m_normals[i]);
            float32 least = pe_largeFloat;
            for (int32 j = 0; j < otherCount; ++j)
            {
                // Corner i lies on face i, so the product is the height of the other polygon's
                // corner above that face. The face separates only if the lowest corner is above
                // it; polygons that just touch count as overlapping, which gives the same distance
                // of 0.
                least = peMin(least, peDot(n, other[j] - own[i]));
            }
            separated = least > 0.0f;
        }
    }
    if (!separated)
    {
        return 0.0f;
    }
    float32 best = pe_largeFloat;
    for (int32 i = 0; i < a.m_count; ++i)
    {
        for (int32 j = 0; j < b.m_count; ++j)
        {
            // Between separated polygons the shortest link has a corner on at least one end, so
            // testing the ends of each edge against the other edge is enough, and it includes
            // corner to corner.
            const peVec2& a1 = va[i];
            const peVec2& a2 = va[(i + 1) % a.m_count];
            const peVec2& b1 = vb[j];
            const peVec2& b2 = vb[(j + 1) % b.m_count];
            best = peMin(best, PointSegmentDistance(a1, b1, b2));
            best = peMin(best, PointSegmentDistance(a2, b1, b2));
            best = peMin(best, PointSegmentDistance(b1, a1, a2));
            best = peMin(best, PointSegmentDistance(b2, a1, a2));
        }
    }
    return best;
}

// The points come in no particular order and need not form a convex outline. Set has to make a
// convex polygon of them, perhaps with fewer corners, so callers must go by m_count.
pePolygonShape RandomPolygon(std::mt19937& random)
{
    std::uniform_real_distribution<float32> coordinate(-1.0f, 1.0f);
    peVec2 points[pe_polygonVertexLimit];
    for (peVec2& p : points)
    {
        p.Set(coordinate(random), coordinate(random));
    }
    pePolygonShape polygon;
    polygon.Set(points, pe_polygonVertexLimit);
    return polygon;
}
} // namespace

TEST(Distance, CirclesMeasureBetweenSurfacesOrCentres)
{
    const peCircleShape circle = Circle(1.0f);
    // The centres are 3 apart and each radius is 1, so 3 - 1 - 1 = 1 remains, and the witness
    // points move from the centres to x = 1 and x = 2.
    peDistanceOutput surfaces = Distance(circle, Pose(0.0f, 0.0f), circle, Pose(3.0f, 0.0f), true);
    EXPECT_FLOAT_EQ(surfaces.distance, 1.0f);
    EXPECT_EQ(surfaces.pointA, peVec2(1.0f, 0.0f)) << "on A's surface facing B";
    EXPECT_EQ(surfaces.pointB, peVec2(2.0f, 0.0f)) << "on B's surface facing A";

    peDistanceOutput centres = Distance(circle, Pose(0.0f, 0.0f), circle, Pose(3.0f, 0.0f), false);
    EXPECT_FLOAT_EQ(centres.distance, 3.0f);
    EXPECT_EQ(centres.pointA, peVec2(0.0f, 0.0f));
    EXPECT_EQ(centres.pointB, peVec2(3.0f, 0.0f));

    peDistanceOutput overlapping =
        Distance(circle, Pose(0.0f, 0.0f), circle, Pose(1.5f, 0.0f), true);
    // The centres are 1.5 apart, less than the two radii together, so the distance stops at 0
    // instead of becoming -0.5, and both points meet halfway at x = 0.75.
    EXPECT_EQ(overlapping.distance, 0.0f);
    EXPECT_EQ(overlapping.pointA, overlapping.pointB) << "overlap: both points at the midpoint";
    EXPECT_FLOAT_EQ(overlapping.pointA.x, 0.75f);
}

TEST(Distance, OverlappingBoxesEndWithATriangle)
{
    const pePolygonShape box = Box(1.0f, 1.0f);
    peSimplexCache cache;
    cache.count = 0;
    peDistanceOutput output =
        Distance(box, Pose(0.0f, 0.0f), box, Pose(0.3f, 0.2f, 0.4f), false, &cache);
    EXPECT_EQ(cache.count, 3) << "the origin lies inside the final simplex";
    EXPECT_EQ(output.distance, 0.0f);
    EXPECT_EQ(output.pointA, output.pointB);
}

TEST(Distance, MatchesAnExhaustiveSearch)
{
    std::mt19937 random(2024);
    std::uniform_real_distribution<float32> position(-3.0f, 3.0f);
    std::uniform_real_distribution<float32> angle(-pe_piValue, pe_piValue);
    for (int32 trial = 0; trial < 300; ++trial)
    {
        const pePolygonShape a = RandomPolygon(random);
        const pePolygonShape b = RandomPolygon(random);
        const peTransform xfA = Pose(0.0f, 0.0f, angle(random));
        const peTransform xfB = Pose(position(random), position(random), angle(random));
        // The maximum runs on through the whole program, so it is compared with its value before
        // the call: it may rise but not fall.
        const int32 maxBefore = pe_gjkMaxIters;

        peDistanceOutput output = Distance(a, xfA, b, xfB, false);
        float32 expected = BruteForceDistance(a, xfA, b, xfB);
        EXPECT_NEAR(output.distance, expected, 1e-4f) << "trial " << trial;
        EXPECT_NEAR(peDistanceBetween(output.pointA, output.pointB), output.distance, 1e-5f)
            << "trial " << trial << ": witness points must be the reported distance apart";
        EXPECT_LE(output.iterations, pe_gjkIterationLimit) << "trial " << trial;
        EXPECT_LE(pe_gjkMaxIters, pe_gjkIterationLimit);
        EXPECT_GE(pe_gjkMaxIters, peMax(maxBefore, output.iterations));
    }
}

TEST(Distance, CountsCallsAndSupportSearches)
{
    const pePolygonShape box = Box(1.0f, 1.0f);
    const int32 calls = pe_gjkCalls;
    const int32 iterations = pe_gjkIters;
    peDistanceOutput first = Distance(box, Pose(0.0f, 0.0f), box, Pose(3.0f, 1.0f, 0.3f), true);
    peDistanceOutput second = Distance(box, Pose(0.0f, 0.0f), box, Pose(0.5f, 0.0f), true);
    EXPECT_EQ(pe_gjkCalls, calls + 2);
    EXPECT_EQ(pe_gjkIters, iterations + first.iterations + second.iterations);
}

// Scenes print the average iters / calls; a total that wrapped round to a negative
// number (undefined behaviour first) would make that average meaningless.
TEST(Distance, FullTotalsStopCountingTogetherInsteadOfOverflowing)
{
    const int32 savedCalls = pe_gjkCalls;
    const int32 savedIters = pe_gjkIters;
    const pePolygonShape box = Box(1.0f, 1.0f);
    const int32 full = 2147483647;

    struct Case
    {
        const char* name;
        int32 calls, iters;
    };
    const Case cases[] = {
        {"calls full", full, 1000},
        {"support searches nearly full", 1000, full - 1},
    };
    for (const Case& c : cases)
    {
        pe_gjkCalls = c.calls;
        pe_gjkIters = c.iters;
        peDistanceOutput output = Distance(box, Pose(0.0f, 0.0f), box, Pose(3.0f, 1.0f, 0.3f), true);
        // The second case leaves room for exactly one more search. A query that took a single
        // iteration would still fit and both totals could move, so the test needs one that takes
        // at least two.
        ASSERT_GT(output.iterations, 1);
        EXPECT_EQ(pe_gjkCalls, c.calls) << c.name << ": the call count must stop with its pair";
        EXPECT_EQ(pe_gjkIters, c.iters) << c.name << ": the search count must stop with its pair";
    }

    // A caller that resets the totals starts counting again.
    pe_gjkCalls = 0;
    pe_gjkIters = 0;
    peDistanceOutput output = Distance(box, Pose(0.0f, 0.0f), box, Pose(3.0f, 1.0f, 0.3f), true);
    EXPECT_EQ(pe_gjkCalls, 1);
    EXPECT_EQ(pe_gjkIters, output.iterations);

    pe_gjkCalls = savedCalls;
    pe_gjkIters = savedIters;
}

TEST(Distance, ReusedCacheNeedsNoMoreIterations)
{
    const pePolygonShape a = Box(1.0f, 0.5f);
    peVec2 hexagonPoints[6];
    for (int32 i = 0; i < 6; ++i)
    {
        float32 angle = pe_piValue * float32(i) / 3.0f;
        hexagonPoints[i].Set(0.7f * cosf(angle), 0.7f * sinf(angle));
    }
    pePolygonShape b;
    b.Set(hexagonPoints, 6);

    const peTransform poses[] = {Pose(3.0f, 2.0f, 0.3f), Pose(0.8f, 0.6f, 1.2f),
                                 Pose(-2.5f, 0.1f, -0.7f), Pose(0.0f, -1.6f, 0.05f)};
    for (const peTransform& xfB : poses)
    {
        // The first call leaves its final simplex in the empty cache and the second starts from
        // it. The poses are the same, so that simplex already holds the answer.
        peSimplexCache cache;
        cache.count = 0;
        peDistanceOutput first = Distance(a, Pose(0.0f, 0.0f), b, xfB, true, &cache);
        peDistanceOutput second = Distance(a, Pose(0.0f, 0.0f), b, xfB, true, &cache);
        EXPECT_LE(second.iterations, first.iterations) << "at " << xfB.p.x << ", " << xfB.p.y;
        // A triangle may be wound either way and its signed size then fails
        // the check, so only a point or segment is sure to be kept.
        if (first.iterations > 1 && cache.count < 3)
        {
            EXPECT_LT(second.iterations, first.iterations)
                << "the cached simplex should shorten the search";
        }
        EXPECT_FLOAT_EQ(second.distance, first.distance);
        EXPECT_NEAR(second.pointA.x, first.pointA.x, 1e-6f);
        EXPECT_NEAR(second.pointA.y, first.pointA.y, 1e-6f);
        EXPECT_NEAR(second.pointB.x, first.pointB.x, 1e-6f);
        EXPECT_NEAR(second.pointB.y, first.pointB.y, 1e-6f);
    }
}

TEST(Distance, DiscardsACacheWhoseSizeNoLongerMatches)
{
    const pePolygonShape box = Box(1.0f, 1.0f);
    const peTransform xfB = Pose(2.6f, 0.4f, 0.2f);
    // This run without a cache is the yardstick: a query that discards its cache must repeat it
    // exactly, down to the iteration count and the last bit of the distance.
    peDistanceOutput fresh = Distance(box, Pose(0.0f, 0.0f), box, xfB, false);

    struct Case
    {
        const char* name;
        uint16 count;
        float32 metricScale; // the cached metric as a multiple of the current one
    };
    // A record of 2.5 times the current size means that the simplex has shrunk to 1 / 2.5 = 0.4 of
    // it, below half. A record of 0.4 times means that it has grown by 2.5, beyond double.
    const Case cases[] = {
        {"segment shrunk below half", 2, 2.5f},  {"segment grown beyond double", 2, 0.4f},
        {"triangle shrunk below half", 3, 2.5f}, {"segment of the same size", 2, 1.0f},
        {"triangle of the same size", 3, 1.0f},
    };
    for (const Case& c : cases)
    {
        // Points whose current size is known, with a stale record of it.
        peSimplexCache cache;
        cache.count = c.count;
        cache.indexA[0] = 1, cache.indexB[0] = 3;
        cache.indexA[1] = 2, cache.indexB[1] = 3;
        cache.indexA[2] = 2, cache.indexB[2] = 0;
        peVec2 w[3];
        for (int32 i = 0; i < 3; ++i)
        {
            // A simplex point is B's corner minus A's in world space; A's pose is the identity, so
            // its corners are used as they are. The first two points share corner 3 of B, so they
            // are as far apart as A's corners 1 and 2, which is 2.
            w[i] = peMul(xfB, box.m_vertices[cache.indexB[i]]) - box.m_vertices[cache.indexA[i]];
        }
        // The size is a length for a segment and twice the signed area for a triangle. The order
        // of the cached corners decides the sign, and the scaled records mean what their names say
        // only if it is positive.
        float32 current =
            c.count == 2 ? peDistanceBetween(w[0], w[1]) : peCross(w[1] - w[0], w[2] - w[0]);
        ASSERT_GT(current, 0.0f) << c.name;
        cache.metric = c.metricScale * current;

        peDistanceOutput output = Distance(box, Pose(0.0f, 0.0f), box, xfB, false, &cache);

        if (c.metricScale == 1.0f)
        {
            // Kept: the search starts from the cached points, so it runs differently.
            EXPECT_NE(output.iterations, fresh.iterations) << c.name << ": the cache was not used";
            EXPECT_NEAR(output.distance, fresh.distance, 1e-5f) << c.name;
            continue;
        }
        EXPECT_EQ(output.iterations, fresh.iterations) << c.name << ": must restart from vertex 0";
        EXPECT_EQ(output.distance, fresh.distance) << c.name;
        EXPECT_EQ(output.pointA, fresh.pointA) << c.name;
        EXPECT_EQ(output.pointB, fresh.pointB) << c.name;
    }
}

TEST(Distance, DegenerateProxiesGiveFiniteResults)
{
    const pePolygonShape point = Box(0.0f, 0.0f);
    const pePolygonShape box = Box(0.5f, 0.5f);
    const peCircleShape dot = Circle(0.0f);
    peEdgeShape zeroEdge;
    zeroEdge.Set(peVec2(0.2f, 0.2f), peVec2(0.2f, 0.2f));
    struct Case
    {
        const char* name;
        const peShape* a;
        const peShape* b;
        peTransform xfB;
        float32 distance;
    };
    const Case cases[] = {
        {"coincident points", &point, &point, Pose(0.0f, 0.0f), 0.0f},
        {"coincident dots", &dot, &dot, Pose(0.0f, 0.0f), 0.0f},
        {"point on a box corner", &point, &box, Pose(0.5f, 0.5f), 0.0f},
        {"zero-length edge and point", &zeroEdge, &point, Pose(0.2f, 0.2f), 0.0f},
        {"zero-length edge apart", &zeroEdge, &point, Pose(1.2f, 0.2f), 1.0f},
    };
    for (const Case& c : cases)
    {
        for (bool useRadii : {false, true})
        {
            peDistanceOutput output = Distance(*c.a, Pose(0.0f, 0.0f), *c.b, c.xfB, useRadii);
            EXPECT_TRUE(output.pointA.IsValid() && output.pointB.IsValid()) << c.name;
            // The table gives distances between the cores. With radii both are taken off, but the
            // result stops at 0, so only the last case keeps a positive distance.
            float32 radii = useRadii ? c.a->m_radius + c.b->m_radius : 0.0f;
            EXPECT_NEAR(output.distance, peMax(0.0f, c.distance - radii), 1e-6f) << c.name;
            EXPECT_LE(output.iterations, pe_gjkIterationLimit) << c.name;
        }
    }
}

TEST(DistanceProxy, ChainChildViewsItsTwoVerticesInACopyToo)
{
    const peVec2 points[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {2.0f, 1.0f}};
    peChainShape chain;
    chain.CreateChain(points, 3);

    peDistanceProxy proxy;
    proxy.Set(&chain, 1);
    ASSERT_EQ(proxy.GetVertexCount(), 2);
    EXPECT_EQ(proxy.GetVertex(0), points[1]);
    EXPECT_EQ(proxy.GetVertex(1), points[2]);
    EXPECT_EQ(proxy.m_radius, chain.m_radius);
    // Along (1, 1) the child's vertices (1, 0) and (2, 1) score 1 and 3, so index 1 wins.
    EXPECT_EQ(proxy.GetSupport(peVec2(1.0f, 1.0f)), 1);
    EXPECT_EQ(proxy.GetSupport(peVec2(0.0f, -1.0f)), 0) << "the first of equal values";

    // The copy must not depend on the original's buffer.
    peDistanceProxy copy = proxy;
    // Loading child 0 puts (0, 0) and (1, 0) into the original. A copy that still pointed at the
    // original's storage would now return these instead of points 1 and 2.
    proxy.Set(&chain, 0);
    EXPECT_EQ(copy.GetVertex(0), points[1]);
    EXPECT_EQ(copy.GetVertex(1), points[2]);
}
