/*
 * Checks what a world hands to its drawing object: which primitives, in what order, at which
 * points and in which colours. A recorder stands in for a real renderer and stores each callback
 * as one plain record. A test sets the recorder's flags, attaches it to the world, builds bodies
 * or joints, calls DrawDebugData and then reads the records by index. The indexes depend on the
 * world drawing its newest bodies, fixtures and joints first, so creation order matters in these
 * scenes. No world is ever stepped, so bodies stay exactly where they were placed.
 */
#include "engine/dynamics/peDraw.h"

#include "engine/collision/peChainShape.h"
#include "engine/dynamics/joints/peDistanceJoint.h"
#include "engine/dynamics/joints/peFrictionJoint.h"
#include "engine/dynamics/joints/peGearJoint.h"
#include "engine/dynamics/joints/peMouseJoint.h"
#include "engine/dynamics/joints/pePrismaticJoint.h"
#include "engine/dynamics/joints/pePulleyJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/joints/peRopeJoint.h"
#include "engine/dynamics/joints/peWeldJoint.h"
#include "engine/dynamics/joints/peWheelJoint.h"
#include "tests/dynamics/peWorldTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace peWorldTest;

namespace
{

// One drawing call as the recorder saw it.
struct DrawCall
{
    std::string
        kind; ///< "polygon", "solidPolygon", "circle", "solidCircle", "segment", "transform"
    // Vertices for a polygon, the centre alone for a circle, both ends for a segment. A transform
    // stores its origin and then its x axis, which is a direction and not a second position.
    std::vector<peVec2> points;
    // Zero for kinds that have no radius, so a record can be built in one initializer list.
    float32 radius;
    peVec2 axis;
    // A transform arrives without a colour, so its record holds a default one that means nothing.
    peColor color;
};

// Keeps every callback in arrival order and draws nothing, so one list shows both what was drawn
// and how the kinds interleave.
class RecordingDraw : public peDraw
{
public:
    void DrawPolygon(const peVec2* vertices, int32 count, const peColor& color) override
    {
        // The vertices are copied because the record outlives the call, while the caller's array
        // may not.
        calls.push_back(
            {"polygon", std::vector<peVec2>(vertices, vertices + count), 0.0f, peVec2_zero, color});
    }
    void DrawSolidPolygon(const peVec2* vertices, int32 count, const peColor& color) override
    {
        calls.push_back({"solidPolygon", std::vector<peVec2>(vertices, vertices + count), 0.0f,
                         peVec2_zero, color});
    }
    void DrawCircle(const peVec2& center, float32 radius, const peColor& color) override
    {
        calls.push_back({"circle", {center}, radius, peVec2_zero, color});
    }
    void DrawSolidCircle(const peVec2& center, float32 radius, const peVec2& axis,
                         const peColor& color) override
    {
        calls.push_back({"solidCircle", {center}, radius, axis, color});
    }
    void DrawSegment(const peVec2& p1, const peVec2& p2, const peColor& color) override
    {
        calls.push_back({"segment", {p1, p2}, 0.0f, peVec2_zero, color});
    }
    void DrawTransform(const peTransform& xf) override
    {
        calls.push_back({"transform", {xf.p, xf.q.GetXAxis()}, 0.0f, peVec2_zero, peColor()});
    }

    // Reduces the records to their kinds, so one comparison checks number and order together.
    // Tests assert on this before they index into the calls.
    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> kinds;
        for (const DrawCall& call : calls)
        {
            kinds.push_back(call.kind);
        }
        return kinds;
    }

    // Nothing empties this list, so a second DrawDebugData on the same recorder adds to the first
    // one's records.
    std::vector<DrawCall> calls;
};

// Compares exactly, since colours are expected to pass through as constants with no arithmetic on
// them. Only red, green and blue are checked.
void ExpectColor(const peColor& color, float32 r, float32 g, float32 b, const std::string& what)
{
    EXPECT_EQ(color.r, r) << what;
    EXPECT_EQ(color.g, g) << what;
    EXPECT_EQ(color.b, b) << what;
}

// Allows 1e-5 on each axis, because points turned by an angle go through sine and cosine and
// rarely land on round numbers.
void ExpectNear(const peVec2& actual, const peVec2& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
}

// The body gets no fixture, so it draws no shape until the caller adds one. The angle is in
// radians.
peBody* AddBody(peWorld* world, peBodyType type, const peVec2& position, float32 angle = 0.0f)
{
    peBodyDef bd;
    bd.type = type;
    bd.position = position;
    bd.angle = angle;
    return world->CreateBody(&bd);
}

} // namespace

TEST(DebugDraw, DrawDebugData_ColoursShapesByBodyState)
{
    struct Case
    {
        const char* name;
        peBodyType type;
        bool active;
        bool awake;
        float32 r, g, b;
    };
    // The first row is also dynamic and awake, so it would get the last row's colour if the
    // inactive state were not tested first.
    const Case cases[] = {
        {"inactive beats everything", pe_dynamicBody, false, true, 0.5f, 0.5f, 0.3f},
        {"static", pe_staticBody, true, true, 0.5f, 0.9f, 0.5f},
        {"kinematic", pe_kinematicBody, true, true, 0.5f, 0.5f, 0.9f},
        {"asleep", pe_dynamicBody, true, false, 0.6f, 0.6f, 0.6f},
        {"awake dynamic", pe_dynamicBody, true, true, 0.9f, 0.7f, 0.7f}};

    for (const Case& c : cases)
    {
        // A fresh world and recorder for each row keep the count at one call and stop one row's
        // shapes from showing up in the next.
        peWorld world(peVec2(0.0f, -10.0f));
        RecordingDraw draw;
        draw.SetFlags(peDraw::e_shapeBit);
        world.SetDebugDraw(&draw);
        peBodyDef bd;
        bd.type = c.type;
        bd.active = c.active;
        bd.awake = c.awake;
        peBody* body = world.CreateBody(&bd);
        peCircleShape circle;
        circle.m_radius = 1.0f;
        body->CreateFixture(&circle, 1.0f);

        world.DrawDebugData();

        ASSERT_EQ(draw.calls.size(), 1u) << c.name;
        ExpectColor(draw.calls[0].color, c.r, c.g, c.b, c.name);
    }
}

// Puts one fixture of each shape kind on a single moved and turned body, so a shape drawn in local
// coordinates would show up at the wrong place.
TEST(DebugDraw, DrawShape_DrawsEveryShapeKindAtTheBodyTransform)
{
    peWorld world(peVec2(0.0f, -10.0f));
    RecordingDraw draw;
    draw.SetFlags(peDraw::e_shapeBit);
    world.SetDebugDraw(&draw);
    // Turned a quarter: local (x, y) lands at (1 - y, 2 + x).
    peBody* body = AddBody(&world, pe_staticBody, peVec2(1.0f, 2.0f), 0.5f * pe_piValue);

    // Three vertices make two segments. In the world they lie at (1, 2), (1, 3) and (0, 3).
    peVec2 chainPoints[3] = {peVec2(0.0f, 0.0f), peVec2(1.0f, 0.0f), peVec2(1.0f, 1.0f)};
    peChainShape chain;
    chain.CreateChain(chainPoints, 3);
    body->CreateFixture(&chain, 0.0f);
    pePolygonShape box;
    box.SetAsBox(0.5f, 0.25f);
    body->CreateFixture(&box, 0.0f);
    peEdgeShape edge;
    edge.Set(peVec2(0.0f, 0.0f), peVec2(2.0f, 0.0f));
    body->CreateFixture(&edge, 0.0f);
    peCircleShape circle;
    circle.m_radius = 0.75f;
    circle.m_p.Set(1.0f, 0.0f);
    body->CreateFixture(&circle, 0.0f);

    world.DrawDebugData();

    // The fixtures were added as chain, box, edge, circle and come back reversed. The chain
    // supplies the last four calls: each segment is followed by a mark at its start, so the end
    // point (0, 3) gets none.
    std::vector<std::string> expected = {"solidCircle", "segment", "solidPolygon", "segment",
                                         "circle",      "segment", "circle"};
    ASSERT_EQ(draw.Kinds(), expected)
        << "newest fixture first; a chain marks all but its last vertex";

    const DrawCall& c = draw.calls[0];
    // The local centre (1, 0) goes to (1 - 0, 2 + 1) = (1, 3).
    ExpectNear(c.points[0], peVec2(1.0f, 3.0f), "circle centre");
    EXPECT_EQ(c.radius, 0.75f);
    // An axis is only rotated: (1, 0) becomes (0, 1), without the body's offset.
    ExpectNear(c.axis, peVec2(0.0f, 1.0f), "the axis turns with the body");

    ExpectNear(draw.calls[1].points[0], peVec2(1.0f, 2.0f), "edge start");
    ExpectNear(draw.calls[1].points[1], peVec2(1.0f, 4.0f), "edge end");

    const DrawCall& p = draw.calls[2];
    ASSERT_EQ(p.points.size(), 4u);
    for (int32 i = 0; i < 4; ++i)
    {
        // Expected corners come from the shape's own vertex list, so the test does not depend on
        // the order in which SetAsBox lays them out.
        ExpectNear(p.points[i], peMul(body->GetTransform(), box.m_vertices[i]), "polygon vertex");
    }

    ExpectNear(draw.calls[3].points[0], peVec2(1.0f, 2.0f), "first chain segment start");
    ExpectNear(draw.calls[3].points[1], peVec2(1.0f, 3.0f), "first chain segment end");
    ExpectNear(draw.calls[4].points[0], peVec2(1.0f, 2.0f), "mark at the segment start");
    EXPECT_EQ(draw.calls[4].radius, 0.05f);
    ExpectNear(draw.calls[5].points[1], peVec2(0.0f, 3.0f), "second chain segment end");
    ExpectNear(draw.calls[6].points[0], peVec2(1.0f, 3.0f), "mark at the second start");
}

// Creates one joint of each kind listed here and rebuilds the expected segments from the joints'
// public getters, so no coordinates are written out by hand.
TEST(DebugDraw, DrawJoint_DrawsEachKindsSegments)
{
    peWorld world(peVec2(0.0f, -10.0f));
    RecordingDraw draw;
    // With only the joint bit set, the boxes stay undrawn and every recorded call belongs to a
    // joint.
    draw.SetFlags(peDraw::e_jointBit);
    world.SetDebugDraw(&draw);
    peBody* ground = AddBody(&world, pe_staticBody, peVec2(0.0f, 0.0f));
    peBody* a = AddBox(&world, peVec2(-2.0f, 5.0f), 0.5f, 0.5f);
    peBody* b = AddBox(&world, peVec2(3.0f, 6.0f), 0.5f, 0.5f);
    const peVec2 anchor(0.5f, 5.5f);

    std::vector<peJoint*> joints;
    peRevoluteJointDef revolute;
    revolute.Initialize(ground, a, peVec2(-2.0f, 6.0f));
    peJoint* revoluteJoint = world.CreateJoint(&revolute);
    joints.push_back(revoluteJoint);
    pePrismaticJointDef prismatic;
    prismatic.Initialize(ground, b, peVec2(3.0f, 6.0f), peVec2(1.0f, 0.0f));
    peJoint* prismaticJoint = world.CreateJoint(&prismatic);
    joints.push_back(prismaticJoint);
    // The gear refers to the revolute and prismatic joints, so both must exist before it. Its
    // bodies are the second bodies of those two joints.
    peGearJointDef gear;
    gear.bodyA = a;
    gear.bodyB = b;
    gear.joint1 = revoluteJoint;
    gear.joint2 = prismaticJoint;
    joints.push_back(world.CreateJoint(&gear));
    peDistanceJointDef distance;
    distance.Initialize(a, b, peVec2(-2.0f, 5.5f), peVec2(3.0f, 5.5f));
    joints.push_back(world.CreateJoint(&distance));
    pePulleyJointDef pulley;
    pulley.Initialize(a, b, peVec2(-2.0f, 10.0f), peVec2(3.0f, 10.0f), a->GetPosition(),
                      b->GetPosition(), 1.0f);
    joints.push_back(world.CreateJoint(&pulley));
    peMouseJointDef mouse;
    mouse.bodyA = ground;
    mouse.bodyB = a;
    mouse.target = a->GetPosition();
    mouse.maxForce = 10.0f;
    joints.push_back(world.CreateJoint(&mouse));
    peRopeJointDef rope;
    rope.bodyA = a;
    rope.bodyB = b;
    rope.localAnchorA.Set(0.5f, 0.0f);
    rope.localAnchorB.Set(-0.5f, 0.0f);
    rope.maxLength = 6.0f;
    joints.push_back(world.CreateJoint(&rope));
    peWeldJointDef weld;
    weld.Initialize(a, b, anchor);
    joints.push_back(world.CreateJoint(&weld));
    peWheelJointDef wheel;
    wheel.Initialize(a, b, anchor, peVec2(0.0f, 1.0f));
    joints.push_back(world.CreateJoint(&wheel));
    peFrictionJointDef friction;
    friction.Initialize(a, b, anchor);
    joints.push_back(world.CreateJoint(&friction));
    for (peJoint* j : joints)
    {
        ASSERT_NE(j, nullptr) << "every kind must be created";
    }

    world.DrawDebugData();

    // Expected segments, newest joint first.
    std::vector<std::vector<peVec2>> expected;
    // Walks the joints backwards to match the world's newest-first order, so the friction joint's
    // segments come first and the revolute's last.
    for (auto it = joints.rbegin(); it != joints.rend(); ++it)
    {
        peJoint* j = *it;
        peVec2 x1 = j->GetBodyA()->GetPosition();
        peVec2 x2 = j->GetBodyB()->GetPosition();
        peVec2 p1 = j->GetAnchorA();
        peVec2 p2 = j->GetAnchorB();
        switch (j->GetType())
        {
        case peJointKind::distance:
            expected.push_back({p1, p2});
            break;
        case peJointKind::pulley:
        {
            pePulleyJoint* pj = static_cast<pePulleyJoint*>(j);
            peVec2 s1 = pj->GetGroundAnchorA();
            peVec2 s2 = pj->GetGroundAnchorB();
            expected.push_back({s1, p1});
            expected.push_back({s2, p2});
            // The pulley's third segment joins the two ground anchors; the body centres play no
            // part in its drawing.
            expected.push_back({s1, s2});
        }
        break;
        case peJointKind::mouse:
            break;
        // Seven kinds share this shape: centre to anchor, anchor to anchor, then the second body's
        // centre to its anchor. With three pulley segments and one for distance that makes 21 + 3
        // + 1 = 25 calls.
        default:
            expected.push_back({x1, p1});
            expected.push_back({p1, p2});
            expected.push_back({x2, p2});
        }
    }

    // Must stop the test on a mismatch, because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(draw.calls.size(), expected.size())
        << "three segments per joint, one for distance, none for mouse";
    for (size_t i = 0; i < expected.size(); ++i)
    {
        std::string what = "segment " + std::to_string(i);
        EXPECT_EQ(draw.calls[i].kind, "segment") << what;
        ExpectNear(draw.calls[i].points[0], expected[i][0], what + " start");
        ExpectNear(draw.calls[i].points[1], expected[i][1], what + " end");
        ExpectColor(draw.calls[i].color, 0.5f, 0.8f, 0.8f, what);
    }
}

// Turns on every kind of drawing at once to fix the order of the passes.
TEST(DebugDraw, DrawDebugData_DrawsShapesJointsBoxesThenCentres)
{
    peWorld world(peVec2(0.0f, -10.0f));
    RecordingDraw draw;
    draw.SetFlags(peDraw::e_shapeBit | peDraw::e_jointBit | peDraw::e_aabbBit | peDraw::e_pairBit |
                  peDraw::e_centerOfMassBit);
    world.SetDebugDraw(&draw);
    peBody* ground = AddBody(&world, pe_staticBody, peVec2(0.0f, 0.0f));
    peBody* ball = AddBall(&world, peVec2(2.0f, 3.0f), 0.5f);
    peBody* sleeping = AddBall(&world, peVec2(-4.0f, 3.0f), 0.5f);
    // Deactivating removes the ball's broad-phase proxy but leaves its shape and centre to be
    // drawn, which is why two circles but only one box are expected.
    sleeping->SetActive(false);
    peDistanceJointDef jd;
    jd.Initialize(ground, ball, peVec2(0.0f, 0.0f), ball->GetPosition());
    world.CreateJoint(&jd);

    world.DrawDebugData();

    // The ground has no fixture, so it adds no shape or box, yet it still gets a centre frame.
    // That makes the three transforms.
    std::vector<std::string> expected = {"solidCircle", "solidCircle", "segment",  "polygon",
                                         "transform",   "transform",   "transform"};
    ASSERT_EQ(draw.Kinds(), expected)
        << "two shapes, one joint, one box (the inactive body has no proxy), three centres";

    ExpectColor(draw.calls[0].color, 0.5f, 0.5f, 0.3f, "the inactive body is drawn first");
    const DrawCall& box = draw.calls[3];
    ExpectColor(box.color, 0.9f, 0.3f, 0.9f, "boxes");
    // The proxy exists as soon as the fixture is created on an active body, so its box can be read
    // without a step.
    int32 proxyId = ball->GetFixtureList()->m_proxies[0].proxyId;
    const peAABB& fat = world.GetContactManager().m_broadPhase.GetProxyBox(proxyId);
    // The strict comparison proves that the two boxes differ; otherwise the corner checks below
    // could not tell which one was drawn.
    EXPECT_LT(fat.lowerBound.x, ball->GetFixtureList()->GetAABB(0).lowerBound.x)
        << "the broad-phase's fat box is drawn, not the shape's box";
    ASSERT_EQ(box.points.size(), 4u);
    ExpectNear(box.points[0], fat.lowerBound, "lower left first");
    ExpectNear(box.points[1], peVec2(fat.upperBound.x, fat.lowerBound.y), "then lower right");
    ExpectNear(box.points[2], fat.upperBound, "then upper right");
    ExpectNear(box.points[3], peVec2(fat.lowerBound.x, fat.upperBound.y), "then upper left");
    // Frames also run newest body first: call 4 is the inactive ball, 5 this ball and 6 the
    // ground.
    ExpectNear(draw.calls[5].points[0], ball->GetWorldCenter(), "a frame at the centre of mass");
}

TEST(DebugDraw, DrawDebugData_WithoutDrawObjectOrFlagsDrawsNothing)
{
    peWorld world(peVec2(0.0f, -10.0f));
    AddBall(&world, peVec2(0.0f, 0.0f), 0.5f);
    world.DrawDebugData(); // No drawing object: nothing to call, nothing to crash.

    RecordingDraw draw;
    // The world does hold a ball, so an empty record here comes from the flags and not from an
    // empty scene.
    draw.SetFlags(peDraw::e_pairBit);
    world.SetDebugDraw(&draw);
    world.DrawDebugData();
    EXPECT_TRUE(draw.calls.empty()) << "the pair bit draws nothing";

    // Appending keeps the pair bit set earlier, and clearing drops only the named bit, so pair and
    // shape remain.
    draw.AppendFlags(peDraw::e_shapeBit | peDraw::e_aabbBit);
    draw.ClearFlags(peDraw::e_aabbBit);
    EXPECT_EQ(draw.GetFlags(), uint32(peDraw::e_pairBit | peDraw::e_shapeBit));
}
