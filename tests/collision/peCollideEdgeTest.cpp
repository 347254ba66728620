/*
 * Checks the manifolds that edges produce against circles and polygons: the contact kind, the
 * reference point, the feature ids and the world normal, which must run from the edge to the other
 * shape. Lone edges cover the contact regions and the choice of reference face. A chain of unit
 * segments then hands its children to the colliders one at a time, to show that a joint adds
 * neither a second contact nor a sideways normal. At the end the polygon collider's side and
 * normal limits are compared with values worked out separately from the neighbouring vertices.
 */
#include "engine/collision/peCollideEdge.h"

#include "engine/collision/peChainShape.h"
#include "engine/collision/peEdgeShape.h"
#include "tests/collision/peNarrowPhaseTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace pe_test;

namespace
{
const uint8 kVertex = peContactFeature::e_vertex;
const uint8 kFace = peContactFeature::e_face;

peEdgeShape Edge(peVec2 a, peVec2 b)
{
    peEdgeShape edge;
    edge.Set(a, b);
    return edge;
}

// A flat run of unit segments along y = 0 from x = -4 to x = 4, left to right.
class FlatChain : public ::testing::Test
{
protected:
    // Nine points make eight children. Child i runs from x = i - 4 to x = i - 3, so child 3 ends
    // and child 4 starts at x = 0; the child numbers expected by the tests rest on this.
    FlatChain()
    {
        peVec2 points[9];
        for (int32 i = 0; i < 9; ++i)
        {
            points[i].Set(float32(i - 4), 0.0f);
        }
        m_chain.CreateChain(points, 9);
    }

    struct Contact
    {
        int32 child;
        peManifold manifold;
    };

    // The touching manifolds of every child against a circle.
    std::vector<Contact> Collide(const peCircleShape& circle, const peTransform& xf) const
    {
        std::vector<Contact> contacts;
        for (int32 i = 0; i < m_chain.GetChildCount(); ++i)
        {
            peEdgeShape edge;
            // Besides the two ends, the child edge carries its neighbour vertices and their flags,
            // which the colliders need to tell a joint from a free end of the chain.
            m_chain.GetChildEdge(&edge, i);
            Contact contact{i, peManifold()};
            peCollideEdgeAndCircle(&contact.manifold, &edge, Pose(0.0f, 0.0f), &circle, xf);
            if (contact.manifold.pointCount > 0)
            {
                contacts.push_back(contact);
            }
        }
        return contacts;
    }

    // The touching manifolds of every child against a polygon, either as chain
    // children (with neighbours) or as lone edges.
    std::vector<Contact> Collide(const pePolygonShape& polygon, const peTransform& xf,
                                 bool withNeighbours) const
    {
        std::vector<Contact> contacts;
        for (int32 i = 0; i < m_chain.GetChildCount(); ++i)
        {
            peEdgeShape edge;
            m_chain.GetChildEdge(&edge, i);
            if (!withNeighbours)
            {
                edge.m_hasVertex0 = false;
                edge.m_hasVertex3 = false;
            }
            Contact contact{i, peManifold()};
            peCollideEdgeAndPolygon(&contact.manifold, &edge, Pose(0.0f, 0.0f), &polygon, xf);
            if (contact.manifold.pointCount > 0)
            {
                contacts.push_back(contact);
            }
        }
        return contacts;
    }

    peChainShape m_chain;
};
} // namespace

TEST(CollideEdgeAndCircle, ContactDependsOnTheRegionOfTheCentre)
{
    const peEdgeShape edge = Edge(peVec2(-1.0f, 0.0f), peVec2(1.0f, 0.0f));
    const peCircleShape circle = Circle(0.5f);
    struct Case
    {
        const char* name;
        float32 x, y;
        peManifoldKind kind;
        peVec2 localPoint;
        peFeatureId id;
        float32 normalY; // world normal, y component
    };
    // The edge spans x from -1 to 1. A centre at x = 0.3 projects onto its inside and gives a face
    // contact, with the first vertex as localPoint; x = -1.2 and x = 1.3 lie past the ends and
    // give contacts on the nearer vertex. In the last case the offset from (1, 0) is (0.3, 0.1),
    // of length sqrt(0.1) = 0.3162, so the unit normal's y is 0.1 / 0.3162 = 0.3162.
    const Case cases[] = {
        {"over the face",
         0.3f,
         0.4f,
         pe_manifoldFaceA,
         {-1.0f, 0.0f},
         Feature(0, 0, kFace, kVertex),
         1.0f},
        {"under the face",
         0.3f,
         -0.4f,
         pe_manifoldFaceA,
         {-1.0f, 0.0f},
         Feature(0, 0, kFace, kVertex),
         -1.0f},
        {"beyond vertex 1",
         -1.2f,
         0.0f,
         pe_manifoldCircles,
         {-1.0f, 0.0f},
         Feature(0, 0, kVertex, kVertex),
         0.0f},
        {"beyond vertex 2",
         1.3f,
         0.1f,
         pe_manifoldCircles,
         {1.0f, 0.0f},
         Feature(1, 0, kVertex, kVertex),
         0.31622776f},
    };
    for (const Case& c : cases)
    {
        peManifold manifold;
        peCollideEdgeAndCircle(&manifold, &edge, Pose(0.0f, 0.0f), &circle, Pose(c.x, c.y));
        ASSERT_EQ(manifold.pointCount, 1) << c.name;
        EXPECT_EQ(manifold.kind, c.kind) << c.name;
        EXPECT_EQ(manifold.localPoint, c.localPoint) << c.name;
        EXPECT_EQ(manifold.points[0].localPoint, circle.m_p) << c.name;
        EXPECT_EQ(manifold.points[0].id.key, c.id.key) << c.name;
        peVec2 normal =
            WorldNormal(manifold, Pose(0.0f, 0.0f), edge.m_radius, Pose(c.x, c.y), circle.m_radius);
        EXPECT_NEAR(normal.y, c.normalY, 1e-6f) << c.name << ": normal towards the circle";
    }
}

TEST(CollideEdgeAndCircle, ApartBeyondTheTotalRadius)
{
    const peEdgeShape edge = Edge(peVec2(-1.0f, 0.0f), peVec2(1.0f, 0.0f));
    const peCircleShape circle = Circle(0.5f);
    // The last centre is 0.37 away from the vertex in x and in y, less than the circle's radius on
    // either axis, but sqrt(2) * 0.37 = 0.523 in a straight line. Testing each axis on its own
    // would wrongly report a touch.
    const float32 cases[][2] = {
        {0.0f, 0.5101f},         // over the face
        {-1.0f - 0.5101f, 0.0f}, // beyond vertex 1
        {1.37f, 0.37f},          // beyond vertex 2, off the rounded end
    };
    for (const auto& c : cases)
    {
        peManifold manifold;
        // The stale count shows that the collider resets it. Starting from zero, a collider that
        // returned early without writing anything would pass as well.
        manifold.pointCount = 3;
        peCollideEdgeAndCircle(&manifold, &edge, Pose(0.0f, 0.0f), &circle, Pose(c[0], c[1]));
        EXPECT_EQ(manifold.pointCount, 0) << "circle at " << c[0] << ", " << c[1];
    }
}

// At height 0.45 the circle also reaches the end vertex of the next child when it is near a joint:
// at x = 0.01 the joint at x = 0 is about 0.45 away. Child 3 must give up that vertex because
// child 4 has the centre over its face; otherwise the joint would yield two contacts.
TEST_F(FlatChain, CircleAcrossAJointGetsExactlyOneContact)
{
    const peCircleShape circle = Circle(0.5f);
    struct Case
    {
        float32 x;
        int32 owner; // the child whose interior holds the centre
    };
    const Case cases[] = {
        {-0.3f, 3}, {-0.01f, 3}, {0.01f, 4}, {0.3f, 4}, {0.999f, 4}, {1.001f, 5},
    };
    for (const Case& c : cases)
    {
        std::vector<Contact> contacts = Collide(circle, Pose(c.x, 0.45f));
        ASSERT_EQ(contacts.size(), 1u) << "circle at x = " << c.x;
        EXPECT_EQ(contacts[0].child, c.owner) << "circle at x = " << c.x;
        EXPECT_EQ(contacts[0].manifold.kind, pe_manifoldFaceA) << "circle at x = " << c.x;
    }
}

TEST_F(FlatChain, CircleBeyondAFreeEndGetsAVertexContact)
{
    const peCircleShape circle = Circle(0.5f);
    // The offset from the chain's last vertex (4, 0) is (0.3, 0.2), a distance of 0.36, so the
    // circle touches. No child follows child 7 to take over this region, so it has to report the
    // vertex itself.
    std::vector<Contact> contacts = Collide(circle, Pose(4.3f, 0.2f));
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].child, 7);
    EXPECT_EQ(contacts[0].manifold.kind, pe_manifoldCircles);
    EXPECT_EQ(contacts[0].manifold.localPoint, peVec2(4.0f, 0.0f));
}

TEST(CollideEdgeAndPolygon, LoneEdgeCollidesOnBothSides)
{
    const peEdgeShape edge = Edge(peVec2(-2.0f, 0.0f), peVec2(2.0f, 0.0f));
    const pePolygonShape box = Box(0.5f, 0.5f);
    struct Case
    {
        const char* name;
        float32 y;
        float32 normalY;
    };
    const Case cases[] = {
        {"box above", 0.495f, 1.0f},
        {"box below", -0.495f, -1.0f},
    };
    for (const Case& c : cases)
    {
        peManifold manifold;
        peCollideEdgeAndPolygon(&manifold, &edge, Pose(0.0f, 0.0f), &box, Pose(0.2f, c.y));
        ASSERT_EQ(manifold.pointCount, 2) << c.name;
        EXPECT_EQ(manifold.kind, pe_manifoldFaceA)
            << c.name << ": equal separations favour the edge axis";
        peVec2 normal =
            WorldNormal(manifold, Pose(0.0f, 0.0f), edge.m_radius, Pose(0.2f, c.y), box.m_radius);
        EXPECT_NEAR(normal.y, c.normalY, 1e-6f) << c.name;
        for (int32 i = 0; i < 2; ++i)
        {
            const peContactFeature& cf = manifold.points[i].id.cf;
            EXPECT_EQ(cf.typeA, kFace) << c.name;
            EXPECT_EQ(cf.typeB, kVertex) << c.name;
        }
        EXPECT_NE(manifold.points[0].id.key, manifold.points[1].id.key) << c.name;
    }
}

TEST(CollideEdgeAndPolygon, ApartBeyondTheColliderRadius)
{
    const peEdgeShape edge = Edge(peVec2(-2.0f, 0.0f), peVec2(2.0f, 0.0f));
    const pePolygonShape box = Box(0.5f, 0.5f);
    struct Case
    {
        float32 gap;
        int32 pointCount;
    };
    // The box's lower face sits at y = gap. The gaps 0.0199 and 0.0201 close in on the sum of the
    // two radii from both sides; below it the shapes count as touching although their cores are
    // apart.
    const Case cases[] = {{-0.01f, 2}, {0.0199f, 2}, {0.0201f, 0}, {1.0f, 0}};
    for (const Case& c : cases)
    {
        peManifold manifold;
        manifold.pointCount = 9;
        peCollideEdgeAndPolygon(&manifold, &edge, Pose(0.0f, 0.0f), &box, Pose(0.0f, 0.5f + c.gap));
        EXPECT_EQ(manifold.pointCount, c.pointCount) << "gap " << c.gap;
    }
}

TEST(CollideEdgeAndPolygon, EdgeAxisWinsUnlessThePolygonSeparatesClearlyMore)
{
    // A box tilted over a short edge: the box's bottom face separates a little
    // more than the edge's normal, by about 0.4 times the tilt.
    const peEdgeShape edge = Edge(peVec2(-0.1f, 0.0f), peVec2(0.1f, 0.0f));
    const pePolygonShape box = Box(0.5f, 0.5f);
    struct Case
    {
        const char* name;
        float32 angle, y;
        peManifoldKind kind;
    };
    // The box's lowest corner is 0.5 from the middle of its face and drops by 0.5 times the tilt,
    // while over the edge's ends the face drops by only 0.1 times the tilt; hence the factor 0.4.
    // The tilts 0.002, 0.005 and 0.05 put the polygon ahead by about 0.0008, 0.002 and 0.02, and
    // only the last is enough to take the reference from the edge.
    const Case cases[] = {
        {"equal, apart within the radius", 0.0f, 0.51f, pe_manifoldFaceA},
        {"polygon ahead by less than the absolute tolerance", 0.002f, 0.495f, pe_manifoldFaceA},
        {"polygon ahead by 0.002 at depth 0.1, within the relative tolerance", 0.005f, 0.4f,
         pe_manifoldFaceA},
        {"polygon clearly ahead", 0.05f, 0.49f, pe_manifoldFaceB},
    };
    for (const Case& c : cases)
    {
        peManifold manifold;
        peCollideEdgeAndPolygon(&manifold, &edge, Pose(0.0f, 0.0f), &box, Pose(0.0f, c.y, c.angle));
        ASSERT_EQ(manifold.pointCount, 2) << c.name;
        EXPECT_EQ(manifold.kind, c.kind) << c.name;
    }
}

TEST(CollideEdgeAndPolygon, PolygonFaceReferenceCarriesPointsInTheEdgeFrame)
{
    // A tall box tilted so that its right face (index 1) leans over the end of
    // a short edge and takes in only that end, 0.005 deep.
    const peEdgeShape edge = Edge(peVec2(-0.1f, 0.0f), peVec2(0.1f, 0.0f));
    const pePolygonShape box = Box(0.5f, 2.0f);
    const float32 theta = -0.3f;
    // B is turned by theta - pi / 2, which takes its face normal (1, 0) to (cos(theta - pi / 2),
    // sin(theta - pi / 2)) = (sin(theta), -cos(theta)).
    const peVec2 outward(sinf(theta), -cosf(theta)); // the right face's world normal
    // The face plane is put 0.005 beyond the edge's right end, along the face normal, so that end
    // lies 0.005 inside the box. The left end, 0.2 away, comes out 0.2 * 0.2955 - 0.005 = 0.054 in
    // front of the face, too far to touch, which is why a single point is expected.
    const peVec2 facePoint = peVec2(0.1f, 0.0f) + 0.005f * outward;
    const peTransform xfA = Pose(3.0f, -1.0f, 0.4f); // the edge's body is moved too
    peTransform xfB = Pose(0.0f, 0.0f, theta - 0.5f * pe_piValue);
    xfB.p = facePoint - 0.5f * outward;
    // Express B relative to the moved edge.
    xfB = peMul(xfA, xfB);

    peManifold manifold;
    // The box's lowest corner is about 0.6 below the edge's line, so along the edge's own normal
    // the overlap is far deeper than the 0.005 at the tilted face, and the polygon's face becomes
    // the reference.
    peCollideEdgeAndPolygon(&manifold, &edge, xfA, &box, xfB);
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.kind, pe_manifoldFaceB);
    EXPECT_EQ(manifold.localNormal, box.m_normals[1]) << "B's own face normal, B's frame";
    EXPECT_EQ(manifold.localPoint, box.m_vertices[1]) << "B's own face vertex, B's frame";
    EXPECT_NEAR(manifold.points[0].localPoint.x, 0.1f, 1e-5f) << "the edge's end, A's frame";
    EXPECT_NEAR(manifold.points[0].localPoint.y, 0.0f, 1e-5f) << "the edge's end, A's frame";
    EXPECT_EQ(manifold.points[0].id.key, Feature(1, 0, kFace, kVertex).key)
        << "ids swapped so that A's feature comes first";

    peVec2 normal = WorldNormal(manifold, xfA, edge.m_radius, xfB, box.m_radius);
    // The manifold stores B's outward normal, but the world normal has to run from A to B, so the
    // sign is reversed here. A's rotation is applied because xfA moved the whole scene.
    peVec2 expected = peMul(xfA.q, -outward);
    EXPECT_NEAR(normal.x, expected.x, 1e-5f) << "normal from the edge into the box";
    EXPECT_NEAR(normal.y, expected.y, 1e-5f);
}

TEST_F(FlatChain, SlidingBoxNeverCatchesOnAJoint)
{
    // A box resting 0.005 deep slides across the joints. With the chain's
    // neighbour vertices every normal must stay vertical; as lone edges the
    // same poses do catch a side face, which shows the poses reach the case.
    const pePolygonShape box = Box(0.5f, 0.5f);
    bool loneEdgesCatch = false;
    // The step is finer than the 0.005 depth, so the sweep meets poses where a side face passes a
    // joint by less than the box is deep. Near x = 0.502 the right side is at 1.002, only 0.002
    // past the start of child 5, and taken as a lone edge that child finds the side face shallower
    // than its own normal.
    for (float32 x = -2.0f; x <= 2.0f; x += 0.001f)
    {
        const peTransform xf = Pose(x, 0.495f);
        for (const Contact& contact : Collide(box, xf, true))
        {
            peVec2 normal =
                WorldNormal(contact.manifold, Pose(0.0f, 0.0f), m_chain.m_radius, xf, box.m_radius);
            ASSERT_NEAR(normal.x, 0.0f, 1e-5f)
                << "box at x = " << x << " caught on child " << contact.child;
            ASSERT_NEAR(normal.y, 1.0f, 1e-5f) << "box at x = " << x;
        }
        for (const Contact& contact : Collide(box, xf, false))
        {
            peVec2 normal =
                WorldNormal(contact.manifold, Pose(0.0f, 0.0f), m_chain.m_radius, xf, box.m_radius);
            // Neither shape is turned, so a normal is either vertical or sideways, and 0.5 parts
            // the two clearly. One catch in the whole sweep is enough.
            loneEdgesCatch = loneEdgesCatch || std::fabs(normal.x) > 0.5f;
        }
    }
    EXPECT_TRUE(loneEdgesCatch) << "the sweep should reach poses where a lone edge catches";
}

TEST(CollideEdge, DegenerateEdgesGiveFiniteManifolds)
{
    const peEdgeShape point = Edge(peVec2(0.5f, 0.5f), peVec2(0.5f, 0.5f));
    // With both neighbours on the same spot, the edge and its two neighbour segments all have zero
    // length, so none of the three gives a direction to build a normal from.
    peEdgeShape pointWithNeighbours = point;
    pointWithNeighbours.m_vertex0.Set(0.5f, 0.5f);
    pointWithNeighbours.m_vertex3.Set(0.5f, 0.5f);
    pointWithNeighbours.m_hasVertex0 = true;
    pointWithNeighbours.m_hasVertex3 = true;
    // The ends differ, but the squared length of 1e-48 is below the smallest float32 and becomes
    // zero, so comparing the ends alone would not reveal this edge as degenerate.
    const peEdgeShape tiny = Edge(peVec2(0.0f, 0.0f), peVec2(1e-24f, 0.0f));

    const peCircleShape circle = Circle(0.5f, peVec2(0.2f, 0.1f));
    const pePolygonShape box = Box(0.5f, 0.5f);
    const pePolygonShape pointBox = Box(0.0f, 0.0f);

    const peEdgeShape* edges[] = {&point, &pointWithNeighbours, &tiny};
    const peTransform poses[] = {Pose(0.0f, 0.0f), Pose(0.5f, 0.5f), Pose(0.3f, 0.2f, 1.0f),
                                 Pose(0.5f, 1.0f)};
    for (const peEdgeShape* edge : edges)
    {
        for (const peTransform& xf : poses)
        {
            peManifold manifold;
            peCollideEdgeAndCircle(&manifold, edge, Pose(0.0f, 0.0f), &circle, xf);
            EXPECT_TRUE(ManifoldIsSound(manifold)) << "edge and circle";
            peCollideEdgeAndPolygon(&manifold, edge, Pose(0.0f, 0.0f), &box, xf);
            EXPECT_TRUE(ManifoldIsSound(manifold)) << "edge and box";
            peCollideEdgeAndPolygon(&manifold, edge, Pose(0.0f, 0.0f), &pointBox, xf);
            EXPECT_TRUE(ManifoldIsSound(manifold)) << "edge and zero-size box";
        }
    }

    // Circle over a segment too short to give a direction: a vertex contact.
    peManifold manifold;
    peCollideEdgeAndCircle(&manifold, &tiny, Pose(0.0f, 0.0f), &circle, Pose(-0.2f, 0.2f));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.kind, pe_manifoldCircles);
}

namespace
{
struct SideAndLimits
{
    bool front;
    peVec2 lower, upper;
};

// The collider's side and normal range for an edge from (0, 0) to (1, 0),
// written out from the neighbour table: convex corners take the union of the
// neighbours' half-planes as the front, concave ones their intersection.
SideAndLimits ExpectedSideAndLimits(const peEdgeShape& edge, const peVec2& centroid)
{
    peVec2 d1 = edge.m_vertex2 - edge.m_vertex1;
    d1.Normalize();
    // This is the right-hand normal: an edge along (1, 0) gives (0, -1), so the front is below it.
    // The test compares the limits with exact equality, so an equivalent formula that rounds
    // differently could fail.
    const peVec2 n1(d1.y, -d1.x);
    peVec2 n0(0.0f, 0.0f), n2(0.0f, 0.0f);
    bool convex1 = false, convex2 = false;
    float32 o0 = 0.0f, o2 = 0.0f;
    const float32 o1 = peDot(n1, centroid - edge.m_vertex1);
    if (edge.m_hasVertex0)
    {
        peVec2 d0 = edge.m_vertex1 - edge.m_vertex0;
        d0.Normalize();
        n0.Set(d0.y, -d0.x);
        // A collinear neighbour counts as convex at this end but not at the other, where the
        // comparison is strict. A straight run with both neighbours therefore takes the branch in
        // which only the first corner is convex.
        convex1 = peCross(d0, d1) >= 0.0f;
        o0 = peDot(n0, centroid - edge.m_vertex0);
    }
    if (edge.m_hasVertex3)
    {
        peVec2 d2 = edge.m_vertex3 - edge.m_vertex2;
        d2.Normalize();
        n2.Set(d2.y, -d2.x);
        convex2 = peCross(d1, d2) > 0.0f;
        o2 = peDot(n2, centroid - edge.m_vertex2);
    }
    // An offset stays 0 when its neighbour is absent, and its flag then reads true, so f0 and f2
    // may be used only in branches where that neighbour exists.
    const bool f0 = o0 >= 0.0f, f1 = o1 >= 0.0f, f2 = o2 >= 0.0f;

    // The limits are passed as front lower, front upper, back lower, back upper.
    auto pick = [](bool front, peVec2 fl, peVec2 fu, peVec2 bl, peVec2 bu) {
        return front ? SideAndLimits{true, fl, fu} : SideAndLimits{false, bl, bu};
    };
    if (edge.m_hasVertex0 && edge.m_hasVertex3)
    {
        if (convex1 && convex2)
            return pick(f0 || f1 || f2, n0, n2, -n1, -n1);
        // A convex corner extends the front past the edge's own line. With vertex0 at (-1, 1) and
        // a centroid at (-1.25, 0.25), o1 is -0.25, but o0 is 0.707 * 0.25 + 0.707 * 0.75 = 0.707,
        // so the centroid is in front although it lies above the edge.
        if (convex1)
            return pick(f0 || (f1 && f2), n0, n1, -n2, -n1);
        if (convex2)
            return pick(f2 || (f0 && f1), n1, n2, -n1, -n0);
        return pick(f0 && f1 && f2, n1, n1, -n2, -n0);
    }
    if (edge.m_hasVertex0)
    {
        // At the free end the limit is the reverse of the chosen side's normal: -n1 as the upper
        // limit in front, n1 as the lower limit behind. The other limit comes from the joint at
        // vertex 1.
        if (convex1)
            return pick(f0 || f1, n0, -n1, n1, -n1);
        return pick(f0 && f1, n1, -n1, n1, -n0);
    }
    if (edge.m_hasVertex3)
    {
        if (convex2)
            return pick(f1 || f2, -n1, n2, -n1, n1);
        return pick(f1 && f2, -n1, n1, -n2, n1);
    }
    // Both ends are free, so both limits are the reverse of the chosen side's normal.
    return pick(f1, -n1, -n1, n1, n1);
}
} // namespace

TEST(EPCollider, FrontSideAndNormalLimitsFollowTheNeighbours)
{
    struct Case
    {
        const char* name;
        bool hasVertex0;
        peVec2 vertex0;
        bool hasVertex3;
        peVec2 vertex3;
    };
    const Case cases[] = {
        {"both, both corners convex", true, {-1.0f, 1.0f}, true, {2.0f, 1.0f}},
        {"both, first corner convex", true, {-1.0f, 1.0f}, true, {2.0f, -1.0f}},
        {"both, second corner convex", true, {-1.0f, -1.0f}, true, {2.0f, 1.0f}},
        {"both, neither convex", true, {-1.0f, -1.0f}, true, {2.0f, -1.0f}},
        {"both, collinear", true, {-1.0f, 0.0f}, true, {2.0f, 0.0f}},
        {"vertex0, convex", true, {-1.0f, 1.0f}, false, {0.0f, 0.0f}},
        {"vertex0, concave", true, {-1.0f, -1.0f}, false, {0.0f, 0.0f}},
        {"vertex3, convex", false, {0.0f, 0.0f}, true, {2.0f, 1.0f}},
        {"vertex3, concave", false, {0.0f, 0.0f}, true, {2.0f, -1.0f}},
        {"no neighbours", false, {0.0f, 0.0f}, false, {0.0f, 0.0f}},
    };
    const pePolygonShape box = Box(0.1f, 0.1f);
    for (const Case& c : cases)
    {
        peEdgeShape edge = Edge(peVec2(0.0f, 0.0f), peVec2(1.0f, 0.0f));
        edge.m_vertex0 = c.vertex0;
        edge.m_vertex3 = c.vertex3;
        edge.m_hasVertex0 = c.hasVertex0;
        edge.m_hasVertex3 = c.hasVertex3;
        // Centroids all around the edge, in every region the neighbour lines make.
        for (float32 x = -1.75f; x <= 2.8f; x += 0.5f)
        {
            for (float32 y = -1.75f; y <= 1.8f; y += 0.5f)
            {
                const peVec2 centroid(x, y);
                // Many of these poses are too far away to touch, yet the side and the limits are
                // read for each of them, so Collide has to set them before it gives up because of
                // the distance.
                peEPCollider collider;
                peManifold manifold;
                collider.Collide(&manifold, &edge, Pose(0.0f, 0.0f), &box, Pose(x, y));
                const SideAndLimits expected = ExpectedSideAndLimits(edge, centroid);
                ASSERT_EQ(collider.m_front, expected.front)
                    << c.name << ", centroid " << x << ", " << y;
                EXPECT_EQ(collider.m_normal,
                          expected.front ? collider.m_normal1 : -collider.m_normal1)
                    << c.name;
                EXPECT_EQ(collider.m_lowerLimit, expected.lower)
                    << c.name << ", centroid " << x << ", " << y;
                EXPECT_EQ(collider.m_upperLimit, expected.upper)
                    << c.name << ", centroid " << x << ", " << y;
            }
        }
    }
}
