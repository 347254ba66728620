/*
 * Tests the contact manifold built for two polygons and the face search beneath it. The first
 * tests place boxes at known poses and check point count, reference face, normal and feature ids;
 * others compare the result with the distance query over random poses and feed in shapes without
 * area. The last test runs peFindMaxSeparation against ReferenceMaxSeparation, a plain climb
 * written here, over many shapes and poses, some with infinite or NaN parts, and requires the same
 * face index and the same bits. Its shapes come from the usual setters and from RawPolygon and
 * Scaled, which write the members directly.
 */
#include "engine/collision/peCollidePolygon.h"

#include "engine/collision/peShapeOverlap.h"
#include "tests/collision/peNarrowPhaseTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include <random>

using namespace pe_test;

namespace
{
const uint8 kVertex = peContactFeature::e_vertex;
const uint8 kFace = peContactFeature::e_face;

pePolygonShape RegularPolygon(int32 count, float32 radius)
{
    peVec2 points[pe_polygonVertexLimit];
    // The corners go counter-clockwise from the +x axis: count 4 and radius 1 give (1, 0), (0, 1),
    // (-1, 0) and (0, -1), up to rounding. count must not exceed pe_polygonVertexLimit, the size
    // of points.
    for (int32 i = 0; i < count; ++i)
    {
        float32 angle = 2.0f * pe_piValue * float32(i) / float32(count);
        points[i].Set(radius * cosf(angle), radius * sinf(angle));
    }
    pePolygonShape polygon;
    polygon.Set(points, count);
    return polygon;
}
} // namespace

TEST(CollidePolygons, TouchWithinTheSkins)
{
    const pePolygonShape box = Box(0.5f, 0.5f);
    struct Case
    {
        const char* name;
        float32 gap; // distance between the cores
        int32 pointCount;
    };
    // The two skins add up to about 0.02, so the gaps 0.019 and 0.021 sit just on either side of
    // the limit.
    const Case cases[] = {
        {"overlapping", -0.1f, 2},
        {"cores touching", 0.0f, 2},
        {"within the two skins", 0.019f, 2},
        {"just beyond the skins", 0.021f, 0},
        {"far apart", 2.0f, 0},
    };
    for (const Case& c : cases)
    {
        peManifold manifold;
        // A stale count shows that the call writes pointCount itself, also when it finds no
        // contact.
        manifold.pointCount = 7;
        // Each box is 1 high, so a centre offset of 1 + gap leaves the cores gap apart. The
        // sideways shift of 0.3 keeps 0.7 of the two faces opposite each other, enough for two
        // points.
        peCollidePolygons(&manifold, &box, Pose(0.0f, 0.0f), &box, Pose(0.3f, 1.0f + c.gap));
        EXPECT_EQ(manifold.pointCount, c.pointCount) << c.name;
        EXPECT_TRUE(ManifoldIsSound(manifold)) << c.name;
    }
}

TEST(CollidePolygons, EqualBoxesFaceToFaceKeepAAsReferenceWithStableIds)
{
    const pePolygonShape box = Box(0.5f, 0.5f);
    const peTransform xfA = Pose(0.0f, 0.0f);

    peManifold first;
    // The cores overlap by 0.005, and the facing sides of A and B both measure a separation of
    // -0.005, a tie.
    peCollidePolygons(&first, &box, xfA, &box, Pose(0.0f, 0.995f));
    ASSERT_EQ(first.pointCount, 2);
    EXPECT_EQ(first.kind, pe_manifoldFaceA) << "equal separations favour A as reference";
    EXPECT_EQ(first.localNormal, peVec2(0.0f, 1.0f));
    EXPECT_EQ(first.localPoint, peVec2(0.0f, 0.5f)) << "reference face midpoint";
    // Face 2 is A's top, and corners 0 and 1 are the ends of B's bottom side.
    EXPECT_EQ(first.points[0].id.key, Feature(2, 0, kFace, kVertex).key);
    EXPECT_EQ(first.points[1].id.key, Feature(2, 1, kFace, kVertex).key);

    // A box resting on another jitters a little from step to step; the
    // features, and with them the warm-starting impulses, must carry over.
    const float32 jitter[][3] = {
        {0.002f, 0.9952f, 2e-4f},  {-0.003f, 0.9948f, -2e-4f}, {0.0f, 0.9960f, 1e-4f},
        {0.004f, 0.9941f, -1e-4f}, {0.001f, 0.9950f, 0.0f},
    };
    // A turn of 2e-4 raises one end of the unit-wide side by 0.0002 over the other, so B's face
    // can come out slightly ahead. The choice of A must not flip, or the ids would change with it.
    for (const auto& j : jitter)
    {
        peManifold next;
        peCollidePolygons(&next, &box, xfA, &box, Pose(j[0], j[1], j[2]));
        ASSERT_EQ(next.pointCount, 2) << "at offset " << j[0] << ", " << j[1];
        EXPECT_EQ(next.kind, pe_manifoldFaceA);
        pePointState state1[2], state2[2];
        // Each pose is compared with first and not with the pose before it, so the ids may not
        // drift over the series. state2 describes the points of next: persist means that first
        // held the same id.
        peGetPointStates(state1, state2, &first, &next);
        EXPECT_EQ(state2[0], pe_persistState) << "at offset " << j[0] << ", " << j[1];
        EXPECT_EQ(state2[1], pe_persistState) << "at offset " << j[0] << ", " << j[1];
    }
}

TEST(CollidePolygons, ClearlyDeeperFaceOfBBecomesReferenceWithSwappedIds)
{
    // A diamond whose lower corner dips into a wide box's top face.
    const pePolygonShape diamond = Box(0.5f, 0.5f);
    const pePolygonShape ground = Box(2.0f, 0.5f);
    // The half diagonal is 0.7071, so the lowest corner ends at y = 0.45, which is 0.05 below the
    // ground's top at 0.5. Along B's top face the separation is -0.05; along either lower face of
    // A it is about -1.45, because the ground reaches far past it. The larger value wins, which
    // makes B the reference.
    const peTransform xfA = Pose(0.0f, 0.5f + 0.70710678f - 0.05f, 0.25f * pe_piValue);
    const peTransform xfB = Pose(0.0f, 0.0f);

    peManifold manifold;
    peCollidePolygons(&manifold, &diamond, xfA, &ground, xfB);
    ASSERT_GE(manifold.pointCount, 1);
    EXPECT_EQ(manifold.kind, pe_manifoldFaceB);
    EXPECT_EQ(manifold.localNormal, peVec2(0.0f, 1.0f)) << "B's top face, B's frame";
    for (int32 i = 0; i < manifold.pointCount; ++i)
    {
        const peContactFeature& cf = manifold.points[i].id.cf;
        // The id keeps A's feature in the A slot even with B as reference, so the slots name the
        // same shapes whichever one leads.
        EXPECT_EQ(cf.typeA, kVertex) << "point " << i << ": A's feature comes first";
        EXPECT_EQ(cf.typeB, kFace) << "point " << i;
        EXPECT_EQ(cf.indexA, 0) << "point " << i << ": A's lowest corner";
        EXPECT_EQ(cf.indexB, 2) << "point " << i << ": B's reference face";
    }
    // The stored normal is B's outward one and points up. In world space it has to be turned
    // round, since B is the lower shape.
    peVec2 normal = WorldNormal(manifold, xfA, diamond.m_radius, xfB, ground.m_radius);
    EXPECT_NEAR(normal.y, -1.0f, 1e-6f) << "normal points from A (above) to B (below)";
}

TEST(CollidePolygons, ReferenceIsAUnlessBSeparatesClearlyMore)
{
    // A small box tilted over a wide one: B's top face separates a little
    // more than A's tilted bottom face, by about half the tilt.
    const pePolygonShape small = Box(0.5f, 0.5f);
    const pePolygonShape wide = Box(1.0f, 0.5f);
    struct Case
    {
        const char* name;
        float32 angle, y;
        peManifoldKind kind;
    };
    // In the third case the tilt lowers a corner by 0.5 · 0.004 = 0.002, so B's face measures
    // -0.102, while A's tilted face is measured against a corner of the wide box 1 unit out and
    // gets -0.104. In the last case the values are about -0.040 and -0.060, a lead too large to
    // pass as a tie.
    const Case cases[] = {
        {"equal, apart within the skins", 0.0f, 1.005f, pe_manifoldFaceA},
        {"B ahead by less than the absolute tolerance", 0.0016f, 0.995f, pe_manifoldFaceA},
        {"B ahead by 0.002 at depth 0.1, within the relative tolerance", 0.004f, 0.9f,
         pe_manifoldFaceA},
        {"B clearly ahead", 0.04f, 0.98f, pe_manifoldFaceB},
    };
    for (const Case& c : cases)
    {
        peManifold manifold;
        peCollidePolygons(&manifold, &small, Pose(0.0f, c.y, c.angle), &wide, Pose(0.0f, 0.0f));
        ASSERT_EQ(manifold.pointCount, 2) << c.name;
        EXPECT_EQ(manifold.kind, c.kind) << c.name;
    }
}

TEST(CollidePolygons, AgreesWithTheDistanceQuery)
{
    // Random poses of a box and a hexagon: the manifold must be empty when the
    // skins are clearly apart and present when the cores clearly overlap.
    const pePolygonShape box = Box(0.6f, 0.3f);
    const pePolygonShape hexagon = RegularPolygon(6, 0.5f);
    std::mt19937 random(12345);
    std::uniform_real_distribution<float32> position(-1.5f, 1.5f);
    std::uniform_real_distribution<float32> angle(-pe_piValue, pe_piValue);

    for (int32 trial = 0; trial < 500; ++trial)
    {
        const peTransform xfA = Pose(0.0f, 0.0f, angle(random));
        const peTransform xfB = Pose(position(random), position(random), angle(random));

        peDistanceOutput output = Distance(box, xfA, hexagon, xfB, false);

        peManifold manifold;
        peCollidePolygons(&manifold, &box, xfA, &hexagon, xfB);
        ASSERT_TRUE(ManifoldIsSound(manifold));
        // The distance is taken between the cores. Results above 0 and up to 0.03 are checked for
        // soundness only: near two corners the separation along a face normal can be smaller than
        // the true distance, so no fixed answer is demanded there.
        if (output.distance > 0.03f)
        {
            EXPECT_EQ(manifold.pointCount, 0)
                << "trial " << trial << ": cores " << output.distance << " apart, beyond the skins";
        }
        else if (output.distance == 0.0f)
        {
            EXPECT_GT(manifold.pointCount, 0) << "trial " << trial << ": cores overlap";
        }
    }
}

TEST(CollidePolygons, DegeneratePolygonsGiveFiniteManifolds)
{
    // Zero-size boxes stand for polygons collapsed to a point.
    const pePolygonShape point = Box(0.0f, 0.0f);
    const pePolygonShape sliver = Box(1.0f, 0.0f);
    const pePolygonShape box = Box(0.5f, 0.5f);
    struct Case
    {
        const char* name;
        const pePolygonShape* a;
        const pePolygonShape* b;
        peTransform xfB;
    };
    const Case cases[] = {
        {"point on point", &point, &point, Pose(0.0f, 0.0f)},
        {"point inside box", &point, &box, Pose(0.1f, 0.2f, 0.3f)},
        {"box on point", &box, &point, Pose(0.0f, 0.505f)},
        {"sliver across box", &sliver, &box, Pose(0.0f, 0.0f, 0.7f)},
        {"sliver on sliver", &sliver, &sliver, Pose(0.0f, 0.0f, 0.5f * pe_piValue)},
    };
    for (const Case& c : cases)
    {
        peManifold manifold;
        peCollidePolygons(&manifold, c.a, Pose(0.0f, 0.0f), c.b, c.xfB);
        EXPECT_TRUE(ManifoldIsSound(manifold)) << c.name;
        // Whether such shapes touch is left open; a manifold that does have points must give a
        // valid normal and valid points in world space.
        if (manifold.pointCount > 0)
        {
            peWorldManifold world;
            world.Initialize(&manifold, Pose(0.0f, 0.0f), c.a->m_radius, c.xfB, c.b->m_radius);
            EXPECT_TRUE(world.normal.IsValid()) << c.name;
            for (int32 i = 0; i < manifold.pointCount; ++i)
            {
                EXPECT_TRUE(world.points[i].IsValid()) << c.name << ": point " << i;
            }
        }
    }
}

namespace
{
// The face search as plain code: a climb that computes each face's separation when it reaches
// it. The fast search computes them all at once; it must give the same face and the same bits.
float32 ReferenceMaxSeparation(int32* edgeIndex, const pePolygonShape& poly1,
                               const peTransform& xf1, const pePolygonShape& poly2,
                               const peTransform& xf2)
{
    int32 count1 = poly1.m_count;
    // Runs from the centroid of poly1 to that of poly2. Turning it into poly1's frame allows a
    // comparison with the stored normals without transforming each of them.
    peVec2 d = peMul(xf2, poly2.m_centroid) - peMul(xf1, poly1.m_centroid);
    peVec2 dLocal1 = peMulT(xf1.q, d);
    int32 edge = 0;
    float32 maxDot = -pe_largeFloat;
    // The climb starts at the face that looks most towards the other centroid. The strict > keeps
    // the lowest index among equal dots, and a NaN dot never wins; if all dots are NaN, face 0
    // stays.
    for (int32 i = 0; i < count1; ++i)
    {
        float32 dot = peDot(poly1.m_normals[i], dLocal1);
        if (dot > maxDot)
        {
            maxDot = dot;
            edge = i;
        }
    }
    float32 best = peEdgeSeparation(&poly1, xf1, edge, &poly2, xf2);
    int32 prev = edge - 1 >= 0 ? edge - 1 : count1 - 1;
    int32 next = edge + 1 < count1 ? edge + 1 : 0;
    float32 sPrev = peEdgeSeparation(&poly1, xf1, prev, &poly2, xf2);
    float32 sNext = peEdgeSeparation(&poly1, xf1, next, &poly2, xf2);
    int32 step;
    // The climb goes to one side only. The previous face must beat both others, so with best at
    // -0.3 and both neighbours at -0.1 the next face is taken. If neither neighbour is better, the
    // starting face is the answer.
    if (sPrev > best && sPrev > sNext)
    {
        step = -1;
        edge = prev;
        best = sPrev;
    }
    else if (sNext > best)
    {
        step = 1;
        edge = next;
        best = sNext;
    }
    else
    {
        *edgeIndex = edge;
        return best;
    }
    for (;;)
    {
        // Adding count1 keeps the remainder from going negative: face 0 with step -1 among 4 faces
        // gives 3.
        int32 candidate = (edge + step + count1) % count1;
        float32 s = peEdgeSeparation(&poly1, xf1, candidate, &poly2, xf2);
        // Written as a negation so that a NaN separation also ends the climb, which s <= best
        // would not do. Each step needs a strictly greater value, so the loop cannot circle for
        // ever.
        if (!(s > best))
        {
            break;
        }
        edge = candidate;
        best = s;
    }
    *edgeIndex = edge;
    return best;
}

// A polygon written directly, as a caller may: any points, normals from the edges (zero for
// equal points), slots past the count left as they were.
pePolygonShape RawPolygon(const std::vector<peVec2>& points)
{
    // points must not be empty, since the centroid divides by the count, and must fit the vertex
    // array. No hull is built here, and nothing is reordered or merged.
    pePolygonShape polygon;
    polygon.m_count = int32(points.size());
    for (int32 i = 0; i < polygon.m_count; ++i)
    {
        polygon.m_vertices[i] = points[i];
    }
    peVec2 sum(0.0f, 0.0f);
    for (int32 i = 0; i < polygon.m_count; ++i)
    {
        peVec2 edge = polygon.m_vertices[(i + 1) % polygon.m_count] - polygon.m_vertices[i];
        float32 length = edge.Length();
        // This is the edge's right-hand perpendicular, outward for counter-clockwise points: the
        // edge (1, 0) gives (0, -1). Equal neighbours have no direction, and dividing by their
        // zero length would give NaN.
        polygon.m_normals[i] =
            length > 0.0f ? peVec2(edge.y / length, -edge.x / length) : peVec2(0.0f, 0.0f);
        sum += points[i];
    }
    // The mean of the corners, not the centre of area; the plain search uses it only to choose its
    // starting face.
    polygon.m_centroid = (1.0f / float32(polygon.m_count)) * sum;
    return polygon;
}

pePolygonShape Scaled(const pePolygonShape& shape, float32 scale)
{
    std::vector<peVec2> points;
    for (int32 i = 0; i < shape.m_count; ++i)
    {
        points.push_back(scale * shape.m_vertices[i]);
    }
    pePolygonShape polygon = RawPolygon(points);
    for (int32 i = 0; i < shape.m_count; ++i)
    {
        // Replaces the normals that RawPolygon worked out. In float32 the square of 1e-30
        // underflows to zero and that of 3e38 overflows, so normals taken from the scaled edges
        // could be lost, while a positive scale leaves the true directions unchanged.
        polygon.m_normals[i] = shape.m_normals[i];
    }
    return polygon;
}

::testing::AssertionResult SameSearch(const pePolygonShape& a, const peTransform& xfA,
                                      const pePolygonShape& b, const peTransform& xfB)
{
    // -1 is no face index, so a fast search that leaves its output unwritten differs from the
    // plain one, which sets it on every path.
    int32 fastEdge = -1;
    int32 plainEdge = -1;
    float32 fast = peFindMaxSeparation(&fastEdge, &a, xfA, &b, xfB);
    float32 plain = ReferenceMaxSeparation(&plainEdge, a, xfA, b, xfB);
    // Bit patterns are compared because == takes 0.0 and -0.0 as equal and a NaN as different from
    // itself.
    uint32 fastBits, plainBits;
    memcpy(&fastBits, &fast, sizeof(fast));
    memcpy(&plainBits, &plain, sizeof(plain));
    // NaNs may differ in their payload bits, so two NaNs count as the same result.
    bool sameValue = fastBits == plainBits || (std::isnan(fast) && std::isnan(plain));
    if (fastEdge == plainEdge && sameValue)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "face " << fastEdge << " separation " << fast
                                         << ", plain search: face " << plainEdge
                                         << " separation " << plain;
}
} // namespace

TEST(FindMaxSeparation, GivesThePlainSearchsFaceAndBits)
{
    const float32 nan = std::numeric_limits<float32>::quiet_NaN();
    const float32 inf = std::numeric_limits<float32>::infinity();

    std::vector<pePolygonShape> shapes;
    shapes.push_back(Box(0.5f, 0.5f));
    shapes.push_back(Box(1.0f, 0.25f));
    for (int32 count = 3; count <= pe_polygonVertexLimit; ++count)
    {
        shapes.push_back(RegularPolygon(count, 0.7f));
    }
    // Fewer vertices than a former shape: the unused slots hold the old points.
    pePolygonShape reused = RegularPolygon(8, 2.0f);
    reused.SetAsBox(0.3f, 0.6f);
    shapes.push_back(reused);
    pePolygonShape reusedTriangle = RegularPolygon(8, 1.0f);
    // The temporary vector lives until the end of the full statement, long enough for Set to read
    // through data().
    reusedTriangle.Set(std::vector<peVec2>{{0, 0}, {1, 0}, {0, 1}}.data(), 3);
    shapes.push_back(reusedTriangle);
    pePolygonShape turnedBox;
    turnedBox.SetAsBox(0.5f, 0.25f, peVec2(0.1f, 0.0f), 0.4f); // no normal has a zero component
    shapes.push_back(turnedBox);
    shapes.push_back(RawPolygon({{0, 0}, {1, 0}, {2, 0}, {1, 1}}));         // collinear run
    shapes.push_back(RawPolygon({{0, 0}, {1, 0}, {2, 0}}));                 // all on a line
    shapes.push_back(RawPolygon({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}})); // equal points
    shapes.push_back(RawPolygon({{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}})); // one point
    shapes.push_back(Scaled(Box(0.5f, 0.5f), 1e-30f));                      // tiny
    shapes.push_back(Scaled(RegularPolygon(5, 1.0f), 1e30f));               // huge
    shapes.push_back(Scaled(Box(1.0f, 1.0f), 3e38f));                       // sums overflow
    std::mt19937 random(2027);
    std::uniform_real_distribution<float32> unit(-1.0f, 1.0f);
    for (int32 trial = 0; trial < 40; ++trial)
    {
        // Cycles through the corner counts from 3 to pe_polygonVertexLimit.
        int32 count = 3 + trial % (pe_polygonVertexLimit - 2);
        peVec2 points[pe_polygonVertexLimit];
        for (int32 i = 0; i < count; ++i)
        {
            points[i].Set(unit(random), unit(random));
        }
        pePolygonShape polygon;
        polygon.Set(points, count);
        shapes.push_back(polygon);
    }

    std::vector<peTransform> poses;
    // Exact quarter turns: faces and vertices tie exactly.
    const float32 quarter[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const peVec2 offsets[] = {{0, 0}, {0, 1}, {1, 0}, {0.5f, 1}, {1, 1}, {-1, 0.5f}};
    for (const float32* turn : quarter)
    {
        for (const peVec2& offset : offsets)
        {
            peTransform xf;
            xf.p = offset;
            xf.q.c = turn[0];
            xf.q.s = turn[1];
            poses.push_back(xf);
        }
    }
    for (int32 trial = 0; trial < 30; ++trial)
    {
        poses.push_back(Pose(2.0f * unit(random), 2.0f * unit(random), 4.0f * unit(random)));
    }
    poses.push_back(Pose(1e20f, -1e20f, 0.3f));
    poses.push_back(Pose(nan, 0.0f, 0.0f));
    poses.push_back(Pose(0.0f, inf, 0.0f));
    peTransform nanTurn = Pose(0.5f, 0.5f);
    nanTurn.q.s = nan;
    poses.push_back(nanTurn);

    // Infinite offsets seen from a turned frame: some faces' dots are infinite, some NaN.
    const peTransform farPoses[][2] = {
        {Pose(0.0f, 0.0f, -0.3f), Pose(inf, 0.0f)},
        {Pose(0.0f, 0.0f, 0.3f), Pose(inf, 0.0f)},
        {Pose(0.0f, 0.0f, 2.0f), Pose(0.0f, -inf)},
        {Pose(inf, 0.0f, 0.7f), Pose(0.0f, 0.0f, -1.1f)},
    };
    // With the first pair the offset (inf, 0) becomes (inf, inf) in the first shape's frame. A
    // normal with two positive parts then gives an infinite dot, and one with parts of opposite
    // sign gives inf - inf = NaN, so the searches must agree on a start among mixed values.
    for (size_t a = 0; a < shapes.size(); ++a)
    {
        for (size_t b = 0; b < shapes.size(); ++b)
        {
            for (const auto& pair : farPoses)
            {
                // The subtraction gives the index in the array; it works because pair is a
                // reference to the element and not a copy.
                ASSERT_TRUE(SameSearch(shapes[a], pair[0], shapes[b], pair[1]))
                    << "shapes " << a << " and " << b << ", far poses " << (&pair - farPoses);
            }
        }
    }

    const peTransform origin = Pose(0.0f, 0.0f);
    for (size_t a = 0; a < shapes.size(); ++a)
    {
        for (size_t b = 0; b < shapes.size(); ++b)
        {
            for (size_t p = 0; p < poses.size(); ++p)
            {
                ASSERT_TRUE(SameSearch(shapes[a], origin, shapes[b], poses[p]))
                    << "shapes " << a << " and " << b << ", pose " << p;
                // There are 24 + 30 + 4 = 58 poses, and 7 shares no factor with 58, so (p * 7) %
                // 58 runs through all of them once. Each pose is thus also tried as the second
                // one, without testing all 58 · 58 combinations.
                ASSERT_TRUE(SameSearch(shapes[a], poses[p], shapes[b], poses[(p * 7) % poses.size()]))
                    << "shapes " << a << " and " << b << ", poses " << p << " and " << (p * 7) % poses.size();
            }
        }
    }
}
