/*
 * Checks the manifold helpers on hand-written data: contact ids compared by key, point matching
 * between two manifolds, clipping of a segment to a half-plane, and conversion of a local manifold
 * to world space. The builders in the unnamed namespace fill manifolds and clip vertices field by
 * field, so no shapes are collided on the way. Expected values come from plane geometry with short
 * numbers and can be traced by hand.
 */
#include "engine/collision/peManifold.h"

#include "tests/collision/peNarrowPhaseTestSupport.h"

#include <gtest/gtest.h>

using namespace pe_test;

namespace
{
const uint8 kVertex = peContactFeature::e_vertex;
const uint8 kFace = peContactFeature::e_face;

// The count doubles as the write index and is not checked, so the list must hold no more keys than
// a manifold has points. Positions are all zero because the matching goes by key.
peManifold ManifoldWithKeys(std::initializer_list<uint32> keys)
{
    peManifold manifold;
    manifold.kind = pe_manifoldFaceA;
    manifold.localNormal.Set(0.0f, 1.0f);
    manifold.localPoint.SetZero();
    manifold.pointCount = 0;
    for (uint32 key : keys)
    {
        manifold.points[manifold.pointCount].localPoint.SetZero();
        manifold.points[manifold.pointCount].id.key = key;
        ++manifold.pointCount;
    }
    return manifold;
}

// Two circles with their centres at their bodies' origins.
peManifold CirclesManifold()
{
    peManifold manifold;
    manifold.kind = pe_manifoldCircles;
    manifold.localPoint.SetZero();
    manifold.localNormal.SetZero();
    manifold.pointCount = 1;
    manifold.points[0].localPoint.SetZero();
    manifold.points[0].id.key = 0;
    return manifold;
}

peClipVertex Clip(float32 x, float32 y, peFeatureId id)
{
    peClipVertex vertex;
    vertex.v.Set(x, y);
    vertex.id = id;
    return vertex;
}
} // namespace

TEST(FeatureId, KeyIsTheFourBytesTogether)
{
    peFeatureId a = Feature(1, 2, kFace, kVertex);
    peFeatureId b = Feature(1, 2, kFace, kVertex);
    EXPECT_EQ(a.key, b.key);
    // Each of these differs from a in exactly one of the four fields, so a field left out of the
    // key shows up as an equal key.
    for (peFeatureId other : {Feature(2, 2, kFace, kVertex), Feature(1, 3, kFace, kVertex),
                              Feature(1, 2, kVertex, kVertex), Feature(1, 2, kFace, kFace)})
    {
        EXPECT_NE(a.key, other.key) << "a change in any one field must change the key";
    }
    EXPECT_EQ(Feature(0, 0, kVertex, kVertex).key, 0u) << "circle points carry key 0";
}

// state1 tells whether each point of the first manifold was kept or removed, state2 whether each
// point of the second was kept or is new. From keys {7, 9} to {9, 4}, 7 is gone and 9 stays
// although it moved from slot 1 to slot 0, so state1 is remove, persist and state2 is persist,
// add.
TEST(PointStates, MatchPointsByFeatureKey)
{
    struct Case
    {
        const char* name;
        peManifold first, second;
        pePointState state1[2], state2[2];
    };
    const Case cases[] = {
        {"itself",
         ManifoldWithKeys({7, 9}),
         ManifoldWithKeys({7, 9}),
         {pe_persistState, pe_persistState},
         {pe_persistState, pe_persistState}},
        {"order does not matter",
         ManifoldWithKeys({7, 9}),
         ManifoldWithKeys({9, 7}),
         {pe_persistState, pe_persistState},
         {pe_persistState, pe_persistState}},
        {"empty second",
         ManifoldWithKeys({7, 9}),
         ManifoldWithKeys({}),
         {pe_removeState, pe_removeState},
         {pe_noneState, pe_noneState}},
        {"empty first",
         ManifoldWithKeys({}),
         ManifoldWithKeys({3}),
         {pe_noneState, pe_noneState},
         {pe_addState, pe_noneState}},
        {"one kept, one replaced",
         ManifoldWithKeys({7, 9}),
         ManifoldWithKeys({9, 4}),
         {pe_removeState, pe_persistState},
         {pe_persistState, pe_addState}},
    };
    for (const Case& c : cases)
    {
        // No row expects an add in state1 or a remove in state2, so a slot the function fails to
        // write cannot pass by luck.
        pePointState state1[2] = {pe_addState, pe_addState};
        pePointState state2[2] = {pe_removeState, pe_removeState};
        peGetPointStates(state1, state2, &c.first, &c.second);
        for (int32 i = 0; i < 2; ++i)
        {
            EXPECT_EQ(state1[i], c.state1[i]) << c.name << ": state1[" << i << "]";
            EXPECT_EQ(state2[i], c.state2[i]) << c.name << ": state2[" << i << "]";
        }
    }
}

TEST(ClipSegmentToLine, KeepsTheSideBelowTheLine)
{
    const peVec2 normal(1.0f, 0.0f);
    const float32 offset = 1.0f; // keeps x <= 1
    const peFeatureId id0 = Feature(3, 4, kFace, kVertex);
    const peFeatureId id1 = Feature(3, 5, kFace, kVertex);

    struct Case
    {
        const char* name;
        float32 x0, x1;
        int32 count;
    };
    // In the crossing row the end at x = 0 is kept and the end at x = 2 gives way to a point on
    // the line, which still makes two. An end at x = 1 has distance zero and counts as inside.
    const Case cases[] = {
        {"both inside", -1.0f, 0.5f, 2},
        {"one end exactly on the line", 1.0f, 0.0f, 2},
        {"both on the line", 1.0f, 1.0f, 2},
        {"one end on the line, the other beyond", 1.0f, 2.0f, 1},
        {"crossing", 0.0f, 2.0f, 2},
        {"both outside", 1.5f, 2.0f, 0},
    };
    for (const Case& c : cases)
    {
        peClipVertex in[2] = {Clip(c.x0, 0.0f, id0), Clip(c.x1, 2.0f, id1)};
        peClipVertex out[2];
        int32 count = peClipSegmentToLine(out, in, normal, offset, 6);
        ASSERT_EQ(count, c.count) << c.name;
        for (int32 i = 0; i < count; ++i)
        {
            EXPECT_LE(out[i].v.x, 1.0f) << c.name << ": kept point " << i << " is past the line";
        }
    }

    // Unchanged ends keep their ids; an end on the line adds no crossing point.
    peClipVertex onLine[2] = {Clip(1.0f, 0.0f, id0), Clip(0.0f, 2.0f, id1)};
    peClipVertex out[2];
    ASSERT_EQ(peClipSegmentToLine(out, onLine, normal, offset, 6), 2);
    EXPECT_EQ(out[0].v, onLine[0].v);
    EXPECT_EQ(out[0].id.key, id0.key);
    EXPECT_EQ(out[1].v, onLine[1].v);
    EXPECT_EQ(out[1].id.key, id1.key);
}

TEST(ClipSegmentToLine, CrossingPointNamesTheClippingVertex)
{
    peClipVertex in[2] = {Clip(0.0f, 0.0f, Feature(3, 4, kFace, kVertex)),
                          Clip(2.0f, 2.0f, Feature(3, 5, kFace, kVertex))};
    peClipVertex out[2];
    // The ends lie at signed distances -1 and 1 from x = 1, so the crossing is halfway, at (1, 1).
    // The kept end goes to out[0] and the crossing to out[1].
    ASSERT_EQ(peClipSegmentToLine(out, in, peVec2(1.0f, 0.0f), 1.0f, 6), 2);
    EXPECT_EQ(out[0].id.key, in[0].id.key);
    EXPECT_FLOAT_EQ(out[1].v.x, 1.0f);
    EXPECT_FLOAT_EQ(out[1].v.y, 1.0f);
    EXPECT_EQ(out[1].id.key, Feature(6, 4, kVertex, kFace).key)
        << "crossing id: (vertexIndexA, first input's indexB, vertex, face)";
}

TEST(WorldManifold, PlacesPointsMidwayBetweenTheSurfaces)
{
    // Circle A radius 1 at (0, 0), circle B radius 0.5 at (1.2, 0): overlap 0.3.
    const peManifold circles = CirclesManifold();

    // A's surface is at x = 1 and B's at 1.2 - 0.5 = 0.7, so the point lies at 0.85.
    peWorldManifold world;
    world.Initialize(&circles, Pose(0.0f, 0.0f), 1.0f, Pose(1.2f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(world.normal.x, 1.0f);
    EXPECT_FLOAT_EQ(world.normal.y, 0.0f);
    EXPECT_FLOAT_EQ(world.points[0].x, 0.5f * (1.0f + 0.7f));

    // Face of A: A's top face at y = 1 (A rotated a quarter turn, so its local
    // normal (1, 0) points up); B's point 0.1 below it; radii 0.01 each.
    peManifold faceA;
    faceA.kind = pe_manifoldFaceA;
    faceA.localNormal.Set(1.0f, 0.0f);
    faceA.localPoint.Set(1.0f, 0.0f);
    faceA.pointCount = 1;
    faceA.points[0].localPoint.SetZero();
    // A's surface is at y = 1.01 and B's at 0.89, which puts the point at 0.95. Its x stays that
    // of B's point because the projection runs along the vertical normal.
    world.Initialize(&faceA, Pose(0.0f, 0.0f, 0.5f * pe_piValue), 0.01f, Pose(0.3f, 0.9f), 0.01f);
    EXPECT_NEAR(world.normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(world.normal.y, 1.0f, 1e-6f);
    EXPECT_NEAR(world.points[0].x, 0.3f, 1e-6f);
    EXPECT_NEAR(world.points[0].y, 0.5f * ((1.0f + 0.01f) + (0.9f - 0.01f)), 1e-6f);

    // The same contact described from B's face: the normal is reported from A to B.
    peManifold faceB = faceA;
    faceB.kind = pe_manifoldFaceB;
    // The poses are swapped along with the kind, so the turned body still owns the face. The point
    // is again at y = 0.95 and only the normal changes sign.
    world.Initialize(&faceB, Pose(0.3f, 0.9f), 0.01f, Pose(0.0f, 0.0f, 0.5f * pe_piValue), 0.01f);
    EXPECT_NEAR(world.normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(world.normal.y, -1.0f, 1e-6f) << "face of B normal must point from A to B";
    EXPECT_NEAR(world.points[0].y, 0.5f * ((1.0f + 0.01f) + (0.9f - 0.01f)), 1e-6f);
}

// Equal centres give no direction to normalise, and dividing by their zero distance would give a
// non-finite normal and point.
TEST(WorldManifold, CoincidentCircleCentresUseTheFixedNormal)
{
    const peManifold circles = CirclesManifold();

    peWorldManifold world;
    world.Initialize(&circles, Pose(2.0f, 3.0f), 1.0f, Pose(2.0f, 3.0f), 1.0f);
    EXPECT_EQ(world.normal, peVec2(1.0f, 0.0f));
    EXPECT_TRUE(world.points[0].IsValid());
}

// The marker (7, 7) is no unit vector, so a normal written by Initialize could not equal it.
TEST(WorldManifold, LeavesTheRecordAloneWithoutPoints)
{
    peManifold empty;
    empty.kind = pe_manifoldFaceA;
    empty.pointCount = 0;
    peWorldManifold world;
    world.normal.Set(7.0f, 7.0f);
    world.Initialize(&empty, Pose(0.0f, 0.0f), 0.0f, Pose(1.0f, 0.0f), 0.0f);
    EXPECT_EQ(world.normal, peVec2(7.0f, 7.0f));
}
