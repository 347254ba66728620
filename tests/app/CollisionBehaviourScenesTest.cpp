/*
 * Builds demo scenes, drives them frame by frame with keys, velocities or pauses, and checks the
 * resulting bodies, fixtures and printed text lines. Polygon fixtures are copied into world
 * coordinates and compared face by face, so that tunnelling shows as measured overlap instead of
 * being judged by the engine's own contacts. Tests that depend on random launches seed the
 * generator before they build the scene, because construction may already draw from it. The
 * collision counters are globals shared by the tests in the process, so text built from them has
 * to be compared straight after the frame that printed it.
 */
#include "app/framework/DebugDraw.h"
#include "app/framework/SceneKit.h"
#include "app/framework/Settings.h"
#include "app/framework/Test.h"
#include "app/scenes/BulletTest.h"
#include "app/scenes/CharacterCollision.h"
#include "app/scenes/ContinuousTest.h"
#include "app/scenes/EdgeTest.h"
#include "app/scenes/ShapeEditing.h"
#include "engine/collision/peCircleShape.h"
#include "engine/collision/peDistance.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/collision/peTimeOfImpact.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"
#include "tests/app/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace
{
int32 CountFixtures(const peBody* body)
{
    int32 count = 0;
    for (const peFixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        ++count;
    }
    return count;
}

// The polygon of a body's fixture in world coordinates.
struct WorldPolygon
{
    // The two vectors run in parallel: normals[i] belongs to the face that passes through
    // vertices[i], which FaceSeparation relies on.
    std::vector<peVec2> vertices;
    std::vector<peVec2> normals;
};

// Casts without a type check, so the fixture must hold a polygon. The result is a snapshot of the
// body's present transform and has to be taken again after a step.
WorldPolygon ToWorld(const peFixture* fixture)
{
    const pePolygonShape* shape = static_cast<const pePolygonShape*>(fixture->GetShape());
    const peTransform& xf = fixture->GetBody()->GetTransform();
    WorldPolygon polygon;
    for (int32 i = 0; i < shape->m_count; ++i)
    {
        polygon.vertices.push_back(peMul(xf, shape->m_vertices[i]));
        // Normals get the rotation only. Adding the body's position, as for vertices, would turn a
        // direction into a point and spoil the dot products.
        polygon.normals.push_back(peMul(xf.q, shape->m_normals[i]));
    }
    return polygon;
}

// Largest separation of b from a along a's face normals: negative when they overlap.
float32 FaceSeparation(const WorldPolygon& a, const WorldPolygon& b)
{
    // Starts below any real distance so that the first face replaces it. For each face the nearest
    // vertex of b decides, and the face with the largest such distance wins. With a spanning -1..1
    // on both axes and b spanning 0.9..2.9 in x and -1..1 in y, a's right face gives 0.9 - 1 =
    // -0.1, the left -3.9, top and bottom -2, so the result is -0.1.
    float32 best = -pe_largeFloat;
    for (size_t i = 0; i < a.vertices.size(); ++i)
    {
        float32 nearest = pe_largeFloat;
        for (const peVec2& v : b.vertices)
        {
            nearest = std::min(nearest, peDot(a.normals[i], v - a.vertices[i]));
        }
        best = std::max(best, nearest);
    }
    return best;
}

// How deep two polygon fixtures overlap (metres), 0 when apart.
float32 Penetration(const peFixture* a, const peFixture* b)
{
    WorldPolygon pa = ToWorld(a);
    WorldPolygon pb = ToWorld(b);
    // One polygon's faces alone can miss a gap that only the other's faces reveal, so both
    // directions are tried. The polygons overlap only if both values are negative, and the larger
    // one is then the shallowest way out.
    float32 separation = std::max(FaceSeparation(pa, pb), FaceSeparation(pb, pa));
    // A gap of 0.3 gives 0, while a separation of -0.02 gives a depth of 0.02.
    return std::max(0.0f, -separation);
}

// Continuous collision keeps overlap to the solver's slop; a body that tunnelled in shows
// centimetres or more.
constexpr float32 e_overlapTolerance = 0.05f;

// The ground post of the continuous scenes: the static polygon fixture.
const peFixture* FindPost(peWorld* world)
{
    // Returns the first match in list order, so a scene with a second static polygon would make
    // the choice depend on that order. Callers assert that the result is not null before using it.
    for (peBody* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        for (peFixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            if (body->GetType() == pe_staticBody && f->GetType() == peShape::e_polygon)
            {
                return f;
            }
        }
    }
    return nullptr;
}

// Fails when a polygon fixture lies below the ground edge y = 0 inside its span |x| <= 10.
void ExpectAboveGround(const peFixture* fixture, int32 frame, const char* what)
{
    // The loop binds to a member of the returned temporary, which keeps the whole WorldPolygon
    // alive until the loop ends.
    for (const peVec2& v : ToWorld(fixture).vertices)
    {
        // The span is tested for each corner, not for the body, so a corner hanging past the end
        // of the ground may be lower than the edge.
        if (std::abs(v.x) <= 10.0f)
        {
            // A failed ASSERT returns from this helper only. Callers wrap the call in
            // ASSERT_NO_FATAL_FAILURE so that their frame loop stops as well.
            ASSERT_GE(v.y, -e_overlapTolerance)
                << what << " went through the ground at frame " << frame << ": corner ("
                << v.x << ", " << v.y << ")";
        }
    }
}

// --- Shape Editing ---------------------------------------------------------------------

struct KeyCase
{
    const char* keys;
    bool hasCircle;
    bool sensor;       ///< the scene's flag
    bool circleSensor; ///< the circle's own switch
};

class ShapeEditingKeys : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(ShapeEditingKeys, KeepAtMostOneCircleAndOnlySwitchAnExistingOne)
{
    const KeyCase& c = GetParam();
    // Each parameter gets a fresh scene, so the expected state follows from its key sequence
    // alone.
    ShapeEditing scene;
    Settings settings;
    for (const char* key = c.keys; *key; ++key)
    {
        scene.Keyboard(*key);
        RunFrame(scene, settings); // a step between keys uses whatever pointer the scene holds
    }

    peFixture* circle = scene.GetCircle();
    EXPECT_EQ(circle != nullptr, c.hasCircle) << "after keys '" << c.keys << "'";
    // The box always counts as one fixture. Counting catches a second circle that a repeated 'c'
    // might add without the scene's pointer showing it.
    EXPECT_EQ(CountFixtures(scene.GetBody()), c.hasCircle ? 2 : 1) << "after '" << c.keys << "'";
    EXPECT_EQ(scene.IsSensorOn(), c.sensor) << "after '" << c.keys << "'";
    EXPECT_FALSE(scene.GetBox()->IsSensor());
    // The circle's own sensor switch is compared only when a circle exists, so circleSensor has no
    // effect in the rows without one.
    if (circle != nullptr)
    {
        EXPECT_EQ(circle->IsSensor(), c.circleSensor);
        const peCircleShape* shape = static_cast<const peCircleShape*>(circle->GetShape());
        EXPECT_EQ(shape->m_radius, 3.0f);
        EXPECT_EQ(shape->m_p.x, 0.5f);
        EXPECT_EQ(shape->m_p.y, -4.0f);
        EXPECT_EQ(circle->GetDensity(), 10.0f);
    }
}

// The flag flips only while a circle exists. In "csds" the first 's' sets it, 'd' removes the
// circle and the last 's' finds none, so the flag stays true. In "csdcs" the second circle starts
// solid with the flag still true, and the final 's' turns the flag false and passes that value on,
// leaving the circle solid.
INSTANTIATE_TEST_SUITE_P(Sequences, ShapeEditingKeys,
                         ::testing::Values(KeyCase{"", false, false, false},
                                           KeyCase{"d", false, false, false},
                                           KeyCase{"s", false, false, false},
                                           KeyCase{"c", true, false, false},
                                           KeyCase{"cc", true, false, false},
                                           KeyCase{"cd", false, false, false},
                                           KeyCase{"cdd", false, false, false},
                                           KeyCase{"cdc", true, false, false},
                                           KeyCase{"cs", true, true, true},
                                           KeyCase{"css", true, false, false},
                                           KeyCase{"csd", false, true, false},
                                           KeyCase{"csds", false, true, false},
                                           // A new circle is solid; the flag keeps its value
                                           // until the next 's' hands it over.
                                           KeyCase{"csdc", true, true, false},
                                           KeyCase{"csdcs", true, false, false},
                                           KeyCase{"xcz", true, false, false}));

TEST(ShapeEditingScene, CreateAndDestroyWakeTheBody)
{
    ShapeEditing scene;
    peBody* body = scene.GetBody();

    // The body is put to sleep by hand and no frame runs before the check, so only the key can
    // have woken it.
    body->SetAwake(false);
    scene.Keyboard('c');
    EXPECT_TRUE(body->IsAwake()) << "'c' wakes the body";

    body->SetAwake(false);
    // Needs the circle made by the 'c' above, since this half tests destroying a fixture that
    // exists.
    scene.Keyboard('d');
    EXPECT_TRUE(body->IsAwake()) << "'d' wakes the body";
}

TEST(ShapeEditingScene, ASensorCircleNoLongerHoldsTheBoxUp)
{
    ShapeEditing scene;
    Settings settings;
    peBody* body = scene.GetBody();
    scene.Keyboard('c');
    RunFrames(scene, settings, 60);
    // The circle's bottom is 7 below the body origin.
    EXPECT_NEAR(body->GetPosition().y, 7.0f, 0.05f) << "the box stands on its circle";

    scene.Keyboard('s');
    std::vector<std::string> lines;
    // The box has to drop 3 m, from 7 to 4, and come to rest within these frames. Only the last
    // frame's text is kept for the check below.
    for (int32 frame = 0; frame < 90; ++frame)
    {
        lines = RunFrame(scene, settings);
    }
    EXPECT_NEAR(body->GetPosition().y, 4.0f, 0.05f) << "the box lands on its own bottom face";
    ASSERT_NE(scene.GetCircle(), nullptr) << "the sensor stays on the body";
    EXPECT_EQ(lines.back(), "sensor = 1");

    scene.Keyboard('d');
    EXPECT_EQ(scene.GetCircle(), nullptr) << "'d' removes the sensor circle too";
    EXPECT_EQ(CountFixtures(body), 1);
}

TEST(ShapeEditingScene, PrintsItsKeysAndTheSensorFlag)
{
    ShapeEditing scene;
    Settings settings;
    std::vector<std::string> lines = RunFrame(scene, settings);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Press: (c) create a shape, (d) destroy a shape.");
    EXPECT_EQ(lines[1], "sensor = 0");
}

// --- Character Collision ---------------------------------------------------------------

TEST(CharacterCollisionScene, CharactersKeepUprightAndAwake)
{
    CharacterCollision scene;
    int32 characters = 0;
    for (peBody* body = scene.GetWorld()->GetBodyList(); body; body = body->GetNext())
    {
        if (body->GetType() != pe_dynamicBody)
        {
            continue;
        }
        ++characters;
        EXPECT_FALSE(body->IsSleepingAllowed());
        EXPECT_EQ(body->GetFixtureList()->GetDensity(), 20.0f);
        // The driven circle moves by rolling, so it is the one body that must stay free to turn.
        EXPECT_EQ(body->IsFixedRotation(), body != scene.GetCharacter())
            << "all but the driven circle have fixed rotation";
    }
    EXPECT_EQ(characters, 5);
    EXPECT_EQ(scene.GetCharacter()->GetFixtureList()->GetFriction(), 1.0f);
}

TEST(CharacterCollisionScene, TheCharacterRollsLeftOverTheHillsWithoutCatching)
{
    CharacterCollision scene;
    Settings settings;
    peBody* character = scene.GetCharacter();
    // Driven at 5 m/s, it covers 0.83 m every ten frames while it stays on the hill loop,
    // which spans x = -16 .. -4.
    float32 lastX = character->GetPosition().x;
    // Ten windows of ten frames cover about 8.3 m. Measuring each window separately shows a short
    // snag that an average over the whole run could hide.
    for (int32 window = 0; window < 10; ++window)
    {
        RunFrames(scene, settings, 10);
        float32 x = character->GetPosition().x;
        // Leftward travel is negative, so a window passes only if it covers more than 0.7 m of the
        // expected 0.83 m.
        EXPECT_LT(x - lastX, -0.7f) << "the character slowed down near x = " << x;
        EXPECT_GT(character->GetPosition().y, 4.0f) << "the character fell into the hills";
        lastX = x;
    }
    EXPECT_EQ(character->GetLinearVelocity().x, -5.0f) << "the last frame's drive";
}

TEST(CharacterCollisionScene, PrintsItsThreeLines)
{
    CharacterCollision scene;
    Settings settings;
    std::vector<std::string> lines = RunFrame(scene, settings);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "This tests various character collision shapes.");
    EXPECT_EQ(lines[1], "Limitation: square and hexagon can snag on aligned boxes.");
    EXPECT_EQ(lines[2], "Feature: edge chains have smooth collision inside and out.");
}

// --- Edge Test -------------------------------------------------------------------------

TEST(EdgeTestScene, EdgesKnowTheirNeighboursExceptAtTheOpenEnds)
{
    EdgeTest scene;
    std::vector<const peEdgeShape*> edges;
    for (peBody* body = scene.GetWorld()->GetBodyList(); body; body = body->GetNext())
    {
        for (peFixture* f = body->GetFixtureList(); f; f = f->GetNext())
        {
            if (f->GetType() == peShape::e_edge)
            {
                // Inserting at the front reverses the order in which the world's lists hand out
                // the edges. The index checks below need them in chain order, with edge 0 at the
                // open start. The pointers belong to the scene's fixtures and last only as long as
                // the scene.
                edges.insert(edges.begin(), static_cast<const peEdgeShape*>(f->GetShape()));
            }
        }
    }
    ASSERT_EQ(edges.size(), 6u);
    for (size_t i = 0; i < edges.size(); ++i)
    {
        // With six edges, edge 0 has no vertex before it and edge 5 has none after it. The four
        // between have both.
        EXPECT_EQ(edges[i]->m_hasVertex0, i > 0) << "edge " << i;
        EXPECT_EQ(edges[i]->m_hasVertex3, i + 1 < edges.size()) << "edge " << i;
        if (i > 0)
        {
            // An edge runs from m_vertex1 to m_vertex2, so the ghost vertex before edge i is the
            // far end of edge i - 1, not the joint that the two share.
            EXPECT_EQ(edges[i]->m_vertex0.x, edges[i - 1]->m_vertex1.x) << "edge " << i;
            EXPECT_EQ(edges[i]->m_vertex0.y, edges[i - 1]->m_vertex1.y) << "edge " << i;
        }
        if (i + 1 < edges.size())
        {
            // Mirrors the check above: the ghost vertex after edge i is the far end of edge i + 1.
            EXPECT_EQ(edges[i]->m_vertex3.x, edges[i + 1]->m_vertex2.x) << "edge " << i;
            EXPECT_EQ(edges[i]->m_vertex3.y, edges[i + 1]->m_vertex2.y) << "edge " << i;
        }
    }
}

TEST(EdgeTestScene, APushedBoxSlidesAcrossTheJointOfTwoEdges)
{
    EdgeTest scene;
    Settings settings;
    // Lets both bodies settle first, so that restY is a resting height and the friction check does
    // not start with a landing.
    RunFrames(scene, settings, 60);

    // The two dynamic bodies are told apart by shape: a polygon is the box and anything else is
    // the ball. With more dynamic bodies the last one in the list would win.
    peBody* box = nullptr;
    peBody* ball = nullptr;
    for (peBody* body = scene.GetWorld()->GetBodyList(); body; body = body->GetNext())
    {
        if (body->GetType() == pe_dynamicBody)
        {
            (body->GetFixtureList()->GetType() == peShape::e_polygon ? box : ball) = body;
        }
    }
    ASSERT_NE(box, nullptr);
    ASSERT_NE(ball, nullptr);
    const float32 restY = box->GetPosition().y;
    EXPECT_NEAR(restY, 0.5f, 0.02f) << "the box rests on the flat edges";

    // Roll the ball out of the way ahead of the box, then slide the box left across the
    // joint at x = 0 and on to x = -4 where the ground turns down.
    ball->SetLinearVelocity(peVec2(-6.0f, 0.0f));
    // Positive spin is counterclockwise, the way a ball rolling left turns, and 12 rad/s matches 6
    // m/s at a radius of 0.5 m. Being faster than the box, the ball stays ahead of it.
    ball->SetAngularVelocity(12.0f);
    box->SetLinearVelocity(peVec2(-5.0f, 0.0f));

    // Friction 0.2 under gravity 10 takes 2 m/s off every second, 1/30 m/s a frame.
    const float32 frictionPerFrame = 2.0f / 60.0f;
    float32 lastVx = box->GetLinearVelocity().x;
    int32 frame = 0;
    // Ends at -3.5, short of the bend at -4, because the height and angle checks hold only on the
    // flat stretch.
    while (box->GetPosition().x > -3.5f)
    {
        // Bounds the loop, which would otherwise never end if the box came to rest before -3.5.
        ASSERT_LT(frame++, 120) << "the box stopped at x = " << box->GetPosition().x;
        RunFrame(scene, settings);
        float32 vx = box->GetLinearVelocity().x;
        // The velocity is negative, so braking makes the difference positive. Going from -5.000 to
        // -4.967 adds 0.033 and passes the limit of about 0.043, while a catch at the joint that
        // cut the speed to -4.5 would add 0.5 and fail.
        EXPECT_LT(vx - lastVx, frictionPerFrame + 0.01f)
            << "the box was braked at x = " << box->GetPosition().x;
        EXPECT_NEAR(box->GetPosition().y, restY, 0.01f)
            << "the box hopped at x = " << box->GetPosition().x;
        EXPECT_NEAR(box->GetAngle(), 0.0f, 0.01f)
            << "the box tipped at x = " << box->GetPosition().x;
        lastVx = vx;
    }
}

// --- Continuous Test and Bullet Test ---------------------------------------------------

TEST(ContinuousTestScene, StartsItsBarFallingFastWithARandomSpin)
{
    // Has to come before the scene is built, since the spin is already drawn by the time the
    // constructor returns.
    SeedRandom(3);
    ContinuousTest scene;
    peBody* bar = scene.GetBar();
    EXPECT_EQ(bar->GetLinearVelocity().y, -100.0f);
    EXPECT_EQ(bar->GetAngularVelocity(), scene.GetThrowSpin());
    EXPECT_LE(std::abs(scene.GetThrowSpin()), 50.0f);
}

class ContinuousTestSeeds : public ::testing::TestWithParam<uint32>
{
};

TEST_P(ContinuousTestSeeds, TheBarNeverPassesThroughTheGroundOrThePost)
{
    SeedRandom(GetParam());
    ContinuousTest scene;
    Settings settings;
    // Both fixtures are looked up once and used for the whole run, so the scene must not recreate
    // the bar or the post while it is stepping.
    const peFixture* bar = scene.GetBar()->GetFixtureList();
    const peFixture* post = FindPost(scene.GetWorld());
    ASSERT_NE(post, nullptr);

    for (int32 frame = 0; frame < 1200; ++frame)
    {
        RunFrame(scene, settings);
        // Once it slides off the end of the ground it falls past the edge lawfully.
        if (std::abs(scene.GetBar()->GetPosition().x) < 10.0f)
        {
            ASSERT_NO_FATAL_FAILURE(ExpectAboveGround(bar, frame, "the bar"));
        }
        // Checked in every frame, even after the bar has left the ground's span, since this test
        // does not depend on the ground.
        ASSERT_LT(Penetration(bar, post), e_overlapTolerance)
            << "the bar went into the post at frame " << frame << " (spin "
            << scene.GetThrowSpin() << " rad/s)";
    }
}

INSTANTIATE_TEST_SUITE_P(Spins, ContinuousTestSeeds, ::testing::Values(1u, 2u, 3u, 5u, 8u, 13u));

// The counter lines of the two continuous scenes, checked against the counters themselves.
void ExpectCounterLines(const std::vector<std::string>& lines)
{
    // Builds the expected text from the global counters as they stand now. The lines must
    // therefore come from the latest frame, with no collision work in between.
    char expected[3][128];
    snprintf(expected[0], sizeof(expected[0]),
             "gjk calls = %lld, ave gjk iters = %3.1f, max gjk iters = %lld",
             static_cast<long long>(pe_gjkCalls), double(float32(pe_gjkIters) / float32(pe_gjkCalls)),
             static_cast<long long>(pe_gjkMaxIters));
    snprintf(expected[1], sizeof(expected[1]),
             "toi calls = %lld, ave toi iters = %3.1f, max toi iters = %lld",
             static_cast<long long>(pe_toiCalls), double(float32(pe_toiIters) / float32(pe_toiCalls)),
             static_cast<long long>(pe_toiMaxIters));
    // Root iterations are averaged over time-of-impact calls, not over root searches, so this
    // average can exceed the iterations of a single search.
    snprintf(expected[2], sizeof(expected[2]),
             "ave toi root iters = %3.1f, max toi root iters = %lld",
             double(float32(pe_toiRootIters) / float32(pe_toiCalls)),
             static_cast<long long>(pe_toiMaxRootIters));
    // Must precede the loop, which indexes three lines.
    ASSERT_EQ(lines.size(), 3u);
    for (int32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(lines[i], expected[i]);
    }
    // The comparison above shows only that both sides print the same counters. The pattern also
    // demands a nonzero call count and a numeric average, which a division by zero calls would not
    // give.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("gjk calls = [1-9][0-9]*, ave gjk iters = "
                                                      "[0-9]+\\.[0-9], max gjk iters = [0-9]+")))
        << lines[0];
}

TEST(ContinuousTestScene, ShowsTheCountersOnlyOnceTheyCount)
{
    // Earlier tests in the same process may have left counts behind, and then the paused frame
    // would show more than one line.
    ResetCollisionCounters();
    SeedRandom(1);
    ContinuousTest scene;
    Settings settings;
    settings.paused = 1;
    EXPECT_EQ(RunFrame(scene, settings).size(), 1u) << "only the paused line while nothing ran";

    settings.paused = 0;
    std::vector<std::string> lines;
    // Stops at the first frame that prints all three lines. If none does within 60 frames, the
    // size check in ExpectCounterLines fails.
    for (int32 frame = 0; frame < 60 && lines.size() < 3; ++frame)
    {
        lines = RunFrame(scene, settings);
    }
    ExpectCounterLines(lines);
    EXPECT_GT(pe_toiCalls, 0) << "the bar's impact needed a time-of-impact search";
}

TEST(BulletTestScene, StartsWithTheBulletAboveTheBar)
{
    BulletTest scene;
    peBody* bullet = scene.GetBullet();
    EXPECT_TRUE(bullet->IsBullet());
    // No seed is set here, so the first bullet must start at a fixed x. Only later launches draw
    // one.
    EXPECT_EQ(bullet->GetPosition().x, 0.20352793f);
    EXPECT_EQ(bullet->GetPosition().y, 10.0f);
    EXPECT_EQ(bullet->GetLinearVelocity().y, -50.0f);
    EXPECT_EQ(bullet->GetFixtureList()->GetDensity(), 100.0f);
    EXPECT_EQ(scene.GetBar()->GetPosition().y, 4.0f);
}

TEST(BulletTestScene, TheBulletNeverPassesThroughTheBar)
{
    SeedRandom(11);
    BulletTest scene;
    Settings settings;
    const peFixture* bar = scene.GetBar()->GetFixtureList();
    const peFixture* bullet = scene.GetBullet()->GetFixtureList();
    const peFixture* post = FindPost(scene.GetWorld());
    ASSERT_NE(post, nullptr);

    // Which face of the bar the bullet's centre is beyond while it is over the bar: 1 above
    // the top face, -1 below the bottom face, 0 beyond the bar's ends (where it may pass the
    // bar lawfully). In between, when the solver lets the bullet sink briefly into the bar,
    // the last face holds.
    auto side = [&](int32 last)
    {
        // Working in the bar's local frame removes its tilt, so "above" means the bar's own top
        // side even when it has turned over.
        peVec2 local = scene.GetBar()->GetLocalPoint(scene.GetBullet()->GetPosition());
        if (std::abs(local.x) >= 1.75f)
        {
            return 0;
        }
        // With last = 1, a centre at local (0.3, -0.04) still counts as 1, so a brief sinking is
        // not a crossing. At (0.3, -0.25) the result is -1 and the caller reports a passage.
        if (std::abs(local.y) <= 0.1f)
        {
            return last;
        }
        return local.y > 0.0f ? 1 : -1;
    };

    int32 lastSide = side(0);
    ASSERT_EQ(lastSide, 1);
    for (int32 frame = 0; frame < 1200; ++frame)
    {
        RunFrame(scene, settings);
        // The scene has just moved the bullet and reset the bar, so comparing with the previous
        // side would report a false crossing.
        if (scene.GetStepsTaken() % BulletTest::e_launchPeriod == 0)
        {
            // After a launch the bar lies level at y = 4 and the bullet is at y = 10 with |x| at
            // most 1. Its local y is 6, which gives side 1.
            lastSide = side(0); // launched again
            continue;
        }
        int32 now = side(lastSide);
        // Only a direct change between 1 and -1 fails. Going 1, 0, -1 is allowed, because the
        // bullet went round an end, and the 0 stored in lastSide clears the history.
        ASSERT_FALSE(now != 0 && lastSide != 0 && now != lastSide)
            << "the bullet went through the bar at frame " << frame << " (launched at x = "
            << scene.GetLaunchX() << ")";
        lastSide = now;
        ASSERT_LT(Penetration(bullet, post), e_overlapTolerance) << "frame " << frame;
        if (std::abs(scene.GetBar()->GetPosition().x) < 10.0f)
        {
            ASSERT_NO_FATAL_FAILURE(ExpectAboveGround(bar, frame, "the bar"));
        }
        // Needs no test of the bullet's position first, since the helper skips corners outside the
        // ground's span.
        ASSERT_NO_FATAL_FAILURE(ExpectAboveGround(bullet, frame, "the bullet"));
    }
}

TEST(BulletTestScene, RelaunchesEverySixtyStepsAndRestartsTheCounters)
{
    SeedRandom(5);
    BulletTest scene;
    Settings settings;
    std::vector<float32> launches;
    // Counts from 1 so that frame equals the number of steps taken after RunFrame. Launches then
    // fall on frames 60, 120, 180, 240 and 300, which gives the five entries checked below.
    for (int32 frame = 1; frame <= 300; ++frame)
    {
        std::vector<std::string> lines = RunFrame(scene, settings);
        ASSERT_EQ(scene.GetStepsTaken(), frame);
        if (frame % 60 != 0)
        {
            continue;
        }

        peBody* bar = scene.GetBar();
        peBody* bullet = scene.GetBullet();
        // Exact comparison works because the launch follows the step within the frame, so nothing
        // moves the bodies before they are read.
        EXPECT_EQ(bar->GetPosition().x, 0.0f);
        EXPECT_EQ(bar->GetPosition().y, 4.0f);
        EXPECT_EQ(bar->GetAngle(), 0.0f);
        EXPECT_EQ(bar->GetLinearVelocity().Length(), 0.0f);
        EXPECT_EQ(bar->GetAngularVelocity(), 0.0f);
        EXPECT_EQ(bullet->GetPosition().x, scene.GetLaunchX());
        EXPECT_EQ(bullet->GetPosition().y, 10.0f);
        EXPECT_EQ(bullet->GetAngle(), 0.0f);
        EXPECT_EQ(bullet->GetLinearVelocity().x, 0.0f);
        EXPECT_EQ(bullet->GetLinearVelocity().y, -50.0f);
        EXPECT_EQ(bullet->GetAngularVelocity(), 0.0f);
        EXPECT_GE(scene.GetLaunchX(), -1.0f);
        EXPECT_LE(scene.GetLaunchX(), 1.0f);
        launches.push_back(scene.GetLaunchX());

        // The launch clears the counters after the step that filled them, so they must all still
        // be zero here.
        EXPECT_EQ(pe_gjkCalls, 0);
        EXPECT_EQ(pe_gjkIters, 0);
        EXPECT_EQ(pe_gjkMaxIters, 0);
        EXPECT_EQ(pe_toiCalls, 0);
        EXPECT_EQ(pe_toiIters, 0);
        EXPECT_EQ(pe_toiMaxIters, 0);
        EXPECT_EQ(pe_toiRootIters, 0);
        EXPECT_EQ(pe_toiMaxRootIters, 0);
    }
    ASSERT_EQ(launches.size(), 5u);
    EXPECT_NE(launches[0], launches[1]) << "each launch draws a new x";

    // Between launches the impact is counted and shown.
    std::vector<std::string> lines;
    // The bullet covers the 6 m to the bar at 50 m/s in about 7 frames, so 30 are enough for an
    // impact. They end at step 330, before the launch at 360 clears the counters again.
    for (int32 frame = 0; frame < 30; ++frame)
    {
        lines = RunFrame(scene, settings);
    }
    ExpectCounterLines(lines);
}

TEST(BulletTestScene, PausedOnALaunchStepItLaunchesEveryFrame)
{
    SeedRandom(1);
    BulletTest scene;
    Settings settings;
    settings.paused = 1;
    float32 first = 0.0f;
    for (int32 frame = 0; frame < 3; ++frame)
    {
        RunFrame(scene, settings);
        // Pausing keeps the step count at 0, and 0 is a multiple of the launch period, so the
        // launch condition holds in each frame.
        EXPECT_EQ(scene.GetStepsTaken(), 0);
        EXPECT_EQ(scene.GetBullet()->GetPosition().x, scene.GetLaunchX());
        if (frame == 0)
        {
            first = scene.GetLaunchX();
        }
    }
    // Compares the third draw with the first. The fixed seed makes the outcome the same on each
    // run.
    EXPECT_NE(scene.GetLaunchX(), first) << "x is drawn again on every paused frame";
}
// --- Every scene of the group ----------------------------------------------------------

// The circle's create, sensor and destroy keys in every order, with drags on the body and
// bombs, leave no pointer dangling (run under the address sanitizer).
TEST(CollisionBehaviourScenes, SurviveEveryKeyWithDragsAndBombs)
{
    const char* const titles[] = {"Shape Editing", "Character Collision", "Edge Test",
                                  "Continuous Test", "Bullet Test"};
    for (const char* title : titles)
    {
        // In the shape editing scene this string covers 's' and 'd' with and without a circle, a
        // second 'c' while one exists, and a final 'd' after the circle has gone. The same keys go
        // to the other scenes.
        ExerciseScene(title, "csdsdccsdsscdd", 0.5f);
    }
}
} // namespace
