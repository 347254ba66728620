/*
 * Checks the contact manifolds of circle against circle and of polygon against circle. Either call
 * yields one point or none, depending on whether the distance exceeds the sum of the radii, where
 * the polygon's skin counts as its radius. A circle pair is described by the two local centres. A
 * polygon pair is described by a normal and a point in the polygon's frame together with the
 * circle's centre in its own frame. WorldNormal turns such a manifold into a world direction for
 * the rotated case.
 */
#include "engine/collision/peCollideCircle.h"

#include "tests/collision/peNarrowPhaseTestSupport.h"

#include <gtest/gtest.h>

using namespace pe_test;

TEST(CollideCircles, TouchWithinTheSumOfRadii)
{
    const peCircleShape a = Circle(1.0f);
    const peCircleShape b = Circle(0.5f, peVec2(0.25f, 0.0f));
    struct Case
    {
        const char* name;
        float32 gap; // centre distance minus the sum of radii
        int32 pointCount;
    };
    // The limit is inclusive: a gap of exactly 0 still gives a point, while 0.0001 more gives
    // none.
    const Case cases[] = {
        {"overlapping", -0.4f, 1},
        {"exactly touching", 0.0f, 1},
        {"just apart", 1e-4f, 0},
        {"far apart", 3.0f, 0},
    };
    for (const Case& c : cases)
    {
        // B's local centre is offset, so its body origin sits 0.25 closer.
        peTransform xfB = Pose(1.5f + c.gap - 0.25f, 0.0f);
        peManifold manifold;
        // A stale count shows that the call writes 0 itself when the circles are apart; otherwise
        // the 5 would remain.
        manifold.pointCount = 5;
        peCollideCircles(&manifold, &a, Pose(0.0f, 0.0f), &b, xfB);
        ASSERT_EQ(manifold.pointCount, c.pointCount) << c.name;
        if (c.pointCount == 1)
        {
            EXPECT_EQ(manifold.kind, pe_manifoldCircles) << c.name;
            EXPECT_EQ(manifold.localPoint, a.m_p) << c.name;
            EXPECT_EQ(manifold.points[0].localPoint, b.m_p) << c.name << ": B's centre, B's frame";
            EXPECT_EQ(manifold.points[0].id.key, 0u) << c.name;
        }
    }
}

TEST(CollideCircles, LeavesThePointImpulsesAlone)
{
    const peCircleShape a = Circle(1.0f);
    const peCircleShape b = Circle(1.0f);
    peManifold manifold;
    // The impulses are set beforehand and must survive a call that does write the point, so the
    // collision code may not clear the whole manifold.
    manifold.points[0].normalImpulse = 3.0f;
    manifold.points[0].tangentImpulse = -2.0f;
    peCollideCircles(&manifold, &a, Pose(0.0f, 0.0f), &b, Pose(1.0f, 0.0f));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.points[0].normalImpulse, 3.0f);
    EXPECT_EQ(manifold.points[0].tangentImpulse, -2.0f);
}

TEST(CollidePolygonAndCircle, NormalDependsOnTheRegionOfTheCentre)
{
    // Unit box (skin 0.01) against a circle of radius 0.5: total radius 0.51.
    const pePolygonShape box = Box(1.0f, 1.0f);
    const peCircleShape circle = Circle(0.5f);
    // One over the square root of two, the x and y of a unit vector along the diagonal.
    const float32 s = 0.70710678f;
    struct Case
    {
        const char* name;
        float32 x, y;
        peVec2 localNormal;
        peVec2 localPoint;
    };
    // With the centre inside, the face of least depth wins: (0.3, 0.1) is 0.7 from the right face
    // but 0.9 from the top. At the origin all four depths are 1 and the bottom face is kept. A
    // face case expects the middle of that face as local point, a corner case the vertex, with the
    // normal pointing from the vertex to the centre.
    const Case cases[] = {
        {"deep inside, nearest the right face", 0.3f, 0.1f, {1.0f, 0.0f}, {1.0f, 0.0f}},
        {"deep inside, nearest the top face", 0.1f, 0.6f, {0.0f, 1.0f}, {0.0f, 1.0f}},
        {"at the centre: first face of least depth", 0.0f, 0.0f, {0.0f, -1.0f}, {0.0f, -1.0f}},
        {"over the top face", 0.4f, 1.3f, {0.0f, 1.0f}, {0.0f, 1.0f}},
        {"beyond the top right corner", 1.3f, 1.3f, {s, s}, {1.0f, 1.0f}},
        {"beyond the bottom left corner", -1.2f, -1.2f, {-s, -s}, {-1.0f, -1.0f}},
    };
    for (const Case& c : cases)
    {
        peManifold manifold;
        peCollidePolygonAndCircle(&manifold, &box, Pose(0.0f, 0.0f), &circle, Pose(c.x, c.y));
        ASSERT_EQ(manifold.pointCount, 1) << c.name;
        EXPECT_EQ(manifold.kind, pe_manifoldFaceA) << c.name;
        EXPECT_NEAR(manifold.localNormal.x, c.localNormal.x, 1e-6f) << c.name;
        EXPECT_NEAR(manifold.localNormal.y, c.localNormal.y, 1e-6f) << c.name;
        EXPECT_NEAR(manifold.localPoint.x, c.localPoint.x, 1e-6f) << c.name;
        EXPECT_NEAR(manifold.localPoint.y, c.localPoint.y, 1e-6f) << c.name;
        EXPECT_EQ(manifold.points[0].localPoint, circle.m_p) << c.name;
        EXPECT_EQ(manifold.points[0].id.key, 0u) << c.name;
    }
}

TEST(CollidePolygonAndCircle, ApartBeyondTheTotalRadius)
{
    const pePolygonShape box = Box(1.0f, 1.0f);
    const peCircleShape circle = Circle(0.5f);
    struct Case
    {
        const char* name;
        float32 x, y;
        int32 pointCount;
    };
    // For the corner rows the distance from the vertex (1, 1) decides: offsets of 0.4 give about
    // 0.566, beyond 0.51, while offsets of 0.36 give about 0.509, just within it.
    const Case cases[] = {
        {"face, just touching", 0.0f, 1.51f - 1e-4f, 1},
        {"face, just apart", 0.0f, 1.51f + 1e-4f, 0},
        // A corner is rounded: a centre inside the face slabs' square corner
        // but farther than 0.51 from the vertex does not touch.
        {"corner, within the square but off the round", 1.4f, 1.4f, 0},
        {"corner, on the round", 1.0f + 0.36f, 1.0f + 0.36f, 1},
    };
    for (const Case& c : cases)
    {
        peManifold manifold;
        peCollidePolygonAndCircle(&manifold, &box, Pose(0.0f, 0.0f), &circle, Pose(c.x, c.y));
        EXPECT_EQ(manifold.pointCount, c.pointCount) << c.name;
    }
}

TEST(CollidePolygonAndCircle, WorksInRotatedFrames)
{
    const pePolygonShape box = Box(2.0f, 0.5f);
    const peCircleShape circle = Circle(0.25f, peVec2(0.5f, 0.0f));
    const peTransform xfA = Pose(1.0f, -2.0f, 0.5f * pe_piValue);
    // Box A stands upright; its local +y face now faces -x. Put the circle's
    // centre 0.7 to the left of A's origin: 0.2 beyond that face, within 0.26.
    const peTransform xfB = Pose(1.0f - 0.7f - 0.5f, -2.0f);
    peManifold manifold;
    peCollidePolygonAndCircle(&manifold, &box, xfA, &circle, xfB);
    ASSERT_EQ(manifold.pointCount, 1);
    // The manifold's normal is in the box's frame, so it has to pass through xfA: the quarter turn
    // takes the local (0, 1) to (-1, 0) in the world.
    peVec2 normal = WorldNormal(manifold, xfA, box.m_radius, xfB, circle.m_radius);
    EXPECT_NEAR(normal.x, -1.0f, 1e-5f) << "world normal from the box towards the circle";
    EXPECT_NEAR(normal.y, 0.0f, 1e-5f);
}
