/*
 * Checks the polygon collider: when two polygons count as touching, which of them supplies the
 * reference face, and which ids the points carry. The tests read the manifold in its local form
 * and, where direction matters, turn it into a world normal from A to B. Two tests look wider: one
 * holds the collider against the separate distance query over random poses, the other feeds it
 * shapes without area and expects finite numbers.
 */
#include "engine/collision/peCollidePolygon.h"

#include "engine/collision/peShapeOverlap.h"
#include "tests/collision/peNarrowPhaseTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace pe_test;

namespace
{
const uint8 kVertex = peContactFeature::e_vertex;
const uint8 kFace = peContactFeature::e_face;

// The corners run counter-clockwise from (radius, 0). count must not exceed pe_polygonVertexLimit,
// the size of the local array.
pePolygonShape RegularPolygon(int32 count, float32 radius)
{
    peVec2 points[pe_polygonVertexLimit];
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
    // The centres are 1 + gap apart in y and the half heights add up to 1, so gap is the distance
    // between the facing sides. The shift of 0.3 in x leaves a common width of 0.7, enough for two
    // points.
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
        manifold.pointCount = 7;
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
    peCollidePolygons(&first, &box, xfA, &box, Pose(0.0f, 0.995f));
    ASSERT_EQ(first.pointCount, 2);
    EXPECT_EQ(first.kind, pe_manifoldFaceA) << "equal separations favour A as reference";
    EXPECT_EQ(first.localNormal, peVec2(0.0f, 1.0f));
    EXPECT_EQ(first.localPoint, peVec2(0.0f, 0.5f)) << "reference face midpoint";
    // Face 2 of A is its top, and corners 0 and 1 of B are its lower ones, so each id pairs the
    // reference face with one resting corner.
    EXPECT_EQ(first.points[0].id.key, Feature(2, 0, kFace, kVertex).key);
    EXPECT_EQ(first.points[1].id.key, Feature(2, 1, kFace, kVertex).key);

    // A box resting on another jitters a little from step to step; the
    // features, and with them the warm-starting impulses, must carry over.
    const float32 jitter[][3] = {
        {0.002f, 0.9952f, 2e-4f},  {-0.003f, 0.9948f, -2e-4f}, {0.0f, 0.9960f, 1e-4f},
        {0.004f, 0.9941f, -1e-4f}, {0.001f, 0.9950f, 0.0f},
    };
    for (const auto& j : jitter)
    {
        peManifold next;
        peCollidePolygons(&next, &box, xfA, &box, Pose(j[0], j[1], j[2]));
        ASSERT_EQ(next.pointCount, 2) << "at offset " << j[0] << ", " << j[1];
        EXPECT_EQ(next.kind, pe_manifoldFaceA);
        pePointState state1[2], state2[2];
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
    // Turned by 45 degrees, corner 0 goes from (-0.5, -0.5) to (0, -0.7071). The ground's top is
    // at y = 0.5, so the corner ends up at y = 0.45, which is 0.05 deep.
    const peTransform xfA = Pose(0.0f, 0.5f + 0.70710678f - 0.05f, 0.25f * pe_piValue);
    const peTransform xfB = Pose(0.0f, 0.0f);

    peManifold manifold;
    peCollidePolygons(&manifold, &diamond, xfA, &ground, xfB);
    ASSERT_GE(manifold.pointCount, 1);
    EXPECT_EQ(manifold.kind, pe_manifoldFaceB);
    EXPECT_EQ(manifold.localNormal, peVec2(0.0f, 1.0f)) << "B's top face, B's frame";
    // The diamond's two lower faces lean equally towards the ground and share corner 0, so the
    // checks hold whichever of them is clipped; the far end of either is well above the ground.
    for (int32 i = 0; i < manifold.pointCount; ++i)
    {
        const peContactFeature& cf = manifold.points[i].id.cf;
        EXPECT_EQ(cf.typeA, kVertex) << "point " << i << ": A's feature comes first";
        EXPECT_EQ(cf.typeB, kFace) << "point " << i;
        EXPECT_EQ(cf.indexA, 0) << "point " << i << ": A's lowest corner";
        EXPECT_EQ(cf.indexB, 2) << "point " << i << ": B's reference face";
    }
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
    // Half of each tilt puts B ahead by 0.0008, 0.002 and 0.02. In the last case the small box's
    // lower corners are at about -0.04 and 0 from the top face, both within the skins, so two
    // points remain there too.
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
    // The seed is fixed, and every trial draws from the same generator, so adding or removing a
    // draw changes the poses of all later trials.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float32> position(-1.5f, 1.5f);
    std::uniform_real_distribution<float32> angle(-pe_piValue, pe_piValue);

    for (int32 trial = 0; trial < 500; ++trial)
    {
        const peTransform xfA = Pose(0.0f, 0.0f, angle(random));
        const peTransform xfB = Pose(position(random), position(random), angle(random));

        // Radii are left out, so this is the distance between the cores, and it is exactly 0 when
        // they overlap.
        peDistanceOutput output = Distance(box, xfA, hexagon, xfB, false);

        peManifold manifold;
        peCollidePolygons(&manifold, &box, xfA, &hexagon, xfB);
        ASSERT_TRUE(ManifoldIsSound(manifold));
        // Distances above 0 and up to 0.03 are not judged, because a gap measured along a face
        // normal can be smaller than the distance from corner to corner.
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
        // A finite local manifold can still turn into invalid world values, for example when a
        // direction of zero length is normalised, so the conversion is checked as well.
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
