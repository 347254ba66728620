/*
 * Runs the geometry scenes without a window and checks them through what they draw, print and
 * expose. MakeScene builds a scene on a RecordingDraw, RunFrame empties that recorder and steps
 * the scene once, and the test then reads the picture of that single frame. Results of ray casts,
 * overlap queries and the dynamic tree are compared with plain loops over the fixtures or actors.
 * Tests that need a repeatable random layout call SeedRandom before they build the scene. Many
 * tests also count how often the interesting case came up, so that they cannot pass without
 * meeting it.
 */
#include "app/framework/DebugDraw.h"
#include "app/framework/SceneKit.h"
#include "app/framework/Settings.h"
#include "app/framework/Test.h"
#include "app/scenes/ConvexHull.h"
#include "app/scenes/DistanceTest.h"
#include "app/scenes/DynamicTreeTest.h"
#include "app/scenes/EdgeShapes.h"
#include "app/scenes/PolyCollision.h"
#include "app/scenes/PolyShapes.h"
#include "app/scenes/RayCast.h"
#include "app/scenes/TimeOfImpact.h"
#include "engine/collision/peShapeOverlap.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A headless renderer that also keeps what was drawn, so tests can look at the picture.
class RecordingDraw : public HeadlessDebugDraw
{
public:
    struct Polygon
    {
        // An own copy of the corners, since DrawPolygon receives only a pointer into the caller's
        // array.
        std::vector<peVec2> vertices;
        peColor color;
    };
    struct Point
    {
        peVec2 p;
        float32 size;
        peColor color;
    };
    struct Segment
    {
        peVec2 p1, p2;
        peColor color;
    };
    struct Circle
    {
        peVec2 center;
        float32 radius;
        peColor color;
    };
    struct Box
    {
        peAABB aabb;
        peColor color;
    };

    // BeginFrame resets the lines, counts and records of the base class but knows nothing of the
    // five lists added here, so both parts have to be emptied to start a new picture.
    void Clear()
    {
        BeginFrame();
        polygons.clear();
        points.clear();
        segments.clear();
        circles.clear();
        boxes.clear();
    }

    // Each override calls the base first, so that GetCounts keeps counting, and then stores the
    // arguments. Leaving out the base call would make the counts disagree with the lists.
    void DrawPolygon(const peVec2* vertices, int32 count, const peColor& color) override
    {
        HeadlessDebugDraw::DrawPolygon(vertices, count, color);
        polygons.push_back(Polygon{std::vector<peVec2>(vertices, vertices + count), color});
    }
    void DrawCircle(const peVec2& center, float32 radius, const peColor& color) override
    {
        HeadlessDebugDraw::DrawCircle(center, radius, color);
        circles.push_back(Circle{center, radius, color});
    }
    void DrawSegment(const peVec2& p1, const peVec2& p2, const peColor& color) override
    {
        HeadlessDebugDraw::DrawSegment(p1, p2, color);
        segments.push_back(Segment{p1, p2, color});
    }
    void DrawPoint(const peVec2& p, float32 size, const peColor& color) override
    {
        HeadlessDebugDraw::DrawPoint(p, size, color);
        points.push_back(Point{p, size, color});
    }
    // The box arrives by pointer and is copied by value, so the record stays as it was drawn even
    // if the scene moves its box later.
    void DrawAABB(peAABB* aabb, const peColor& color) override
    {
        HeadlessDebugDraw::DrawAABB(aabb, color);
        boxes.push_back(Box{*aabb, color});
    }

    // Returns the lines placed by screen coordinates in the order they were drawn. Labels placed
    // at world points are left out, and tests that need them read GetLines instead.
    std::vector<std::string> ScreenText() const
    {
        std::vector<std::string> texts;
        for (const TextLine& line : GetLines())
        {
            if (line.onScreen)
            {
                texts.push_back(line.text);
            }
        }
        return texts;
    }

    // The lists keep draw order, which the tests rely on when they index them, and unlike the base
    // class's records they have no capacity. Without a Clear before each frame they would mix
    // several frames.
    std::vector<Polygon> polygons;
    std::vector<Point> points;
    std::vector<Segment> segments;
    std::vector<Circle> circles;
    std::vector<Box> boxes;
};

bool SameColor(const peColor& a, const peColor& b)
{
    // Exact comparison, so an expected colour must be written with the same literals as the scene
    // uses. Only r, g and b take part.
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

bool SamePoint(const peVec2& a, const peVec2& b, float32 tolerance = 0.0f)
{
    // The tolerance applies to each axis on its own, so the accepted area is a square. With the
    // default of 0 the coordinates must be equal, and a NaN coordinate never matches.
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

// Builds a scene that draws into a RecordingDraw.
template <typename Scene> std::unique_ptr<Scene> MakeScene()
{
    // The factory is shared static state and has to be set before the scene is constructed, so
    // that the scene gets a RecordingDraw. The return type is written out because the lambda would
    // otherwise return RecordingDraw*, which makes a different function type.
    Test::SetRendererFactory([]() -> DebugDraw* { return new RecordingDraw; });
    std::unique_ptr<Scene> scene(new Scene);
    // Put back at once, so that scenes built later through the registry do not get a recorder.
    Test::SetRendererFactory(nullptr);
    return scene;
}

// The cast is unchecked, so the scene must come from MakeScene. A scene made by a registry factory
// has another renderer and must not be passed here or to RunFrame.
RecordingDraw& Picture(Test& scene)
{
    return *static_cast<RecordingDraw*>(scene.GetRenderer());
}

// One frame as the shell runs it.
void RunFrame(Test& scene, Settings& settings)
{
    // Cleared before the step and not after it, so that the picture of the frame is still there
    // for the test to read.
    Picture(scene).Clear();
    // The text row is set anew for every frame, so the scene's lines start from the same height
    // each time.
    scene.m_textRow = 30;
    scene.Step(&settings);
}

// The nearest hit of the segment over every fixture of the world, skipping those `skip`
// rejects; fraction 1 and no fixture when nothing is hit.
template <typename Skip>
const peFixture* BruteForceNearest(peWorld* world, const peVec2& p1, const peVec2& p2, Skip skip,
                                   float32* fraction)
{
    // The same input serves all fixtures and its maxFraction shrinks with each hit. This relies on
    // RayCast refusing hits beyond maxFraction: after hits at 0.6 and then 0.4, a fixture at 0.5
    // is out of reach, so the last one accepted is the nearest.
    peRayCastInput input;
    input.p1 = p1;
    input.p2 = p2;
    input.maxFraction = 1.0f;
    const peFixture* nearest = nullptr;
    for (peBody* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        for (peFixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
        {
            peRayCastOutput output;
            // The skip test comes first, so a rejected fixture cannot shorten the ray for the
            // others. Only child 0 is cast, which covers shapes that have a single child.
            if (!skip(fixture) && fixture->RayCast(&output, input, 0))
            {
                nearest = fixture;
                input.maxFraction = output.fraction;
            }
        }
    }
    *fraction = input.maxFraction;
    return nearest;
}

// ---------------------------------------------------------------------------------------
// The registry rows of this group make the scenes their titles name.

template <typename Scene> bool Makes(const char* title)
{
    // A negative row means that the title is not registered. It is turned away before it can index
    // the table.
    int32 row = FindTestEntry(title);
    if (row < 0)
    {
        return false;
    }
    std::unique_ptr<::Test> scene(g_testEntries[row].factory());
    // The cast checks the type of the object the factory really made, so a row whose title and
    // factory do not belong together gives false.
    return dynamic_cast<Scene*>(scene.get()) != nullptr;
}

TEST(GeometryScenes, RegistryTitlesMakeTheirScenes)
{
    // Expectations rather than assertions, so that one wrong row does not hide the others.
    EXPECT_TRUE(Makes<DistanceTest>("Distance Test"));
    EXPECT_TRUE(Makes<PolyCollision>("PolyCollision"));
    EXPECT_TRUE(Makes<TimeOfImpact>("Time of Impact"));
    EXPECT_TRUE(Makes<RayCast>("Ray-Cast"));
    EXPECT_TRUE(Makes<DynamicTreeTest>("Dynamic Tree"));
    EXPECT_TRUE(Makes<ConvexHull>("Convex Hull"));
    EXPECT_TRUE(Makes<EdgeShapes>("Edge Shapes"));
    EXPECT_TRUE(Makes<PolyShapes>("Polygon Shapes"));
}

// ---------------------------------------------------------------------------------------
// The pose keys of Distance Test and PolyCollision.

struct PoseKeyCase
{
    // One key press and the change of box B's pose that it should cause. All three changes are 0
    // for a key that must do nothing.
    unsigned char key;
    float32 dx, dy, dAngle;
};

// Carries only the parameter. Both scenes run through the same key cases, which holds them to the
// same step sizes.
class PoseKeys : public ::testing::TestWithParam<PoseKeyCase>
{
};

// A box drawn at a pose: the mean of its vertices is its centre and its first edge points
// along its x axis.
void ExpectBoxDrawnAt(const std::vector<peVec2>& vertices, const peVec2& centre, float32 angle)
{
    // A failure here leaves only this helper, and the calling test goes on. The check guards the
    // indexing below and the weight of a quarter per corner.
    ASSERT_EQ(vertices.size(), 4u);
    peVec2 mean(0.0f, 0.0f);
    for (const peVec2& v : vertices)
    {
        mean += 0.25f * v;
    }
    EXPECT_NEAR(mean.x, centre.x, 1e-4f);
    EXPECT_NEAR(mean.y, centre.y, 1e-4f);
    peVec2 edge = vertices[1] - vertices[0];
    // atan2 answers between -pi and pi while a scene's angle may lie outside that range. For an
    // angle of 3.5 the edge gives about -2.783, so turn is about -6.283, and remainder brings that
    // whole turn back to 0.
    float32 turn = std::atan2(edge.y, edge.x) - angle;
    EXPECT_NEAR(std::remainder(turn, 2.0f * pe_piValue), 0.0f, 1e-4f);
}

template <typename Scene> void ExpectPoseKeyMoves(const PoseKeyCase& c)
{
    std::unique_ptr<Scene> scene = MakeScene<Scene>();
    Settings settings;
    // The pose is copied before the key press, so the comparison is between the old pose and the
    // new one.
    peVec2 position = scene->GetPositionB();
    float32 angle = scene->GetAngleB();
    scene->Keyboard(c.key);
    EXPECT_FLOAT_EQ(scene->GetPositionB().x, position.x + c.dx) << "key " << c.key;
    EXPECT_FLOAT_EQ(scene->GetPositionB().y, position.y + c.dy) << "key " << c.key;
    EXPECT_FLOAT_EQ(scene->GetAngleB(), angle + c.dAngle) << "key " << c.key;

    // Box B is outlined second, at its new pose.
    RunFrame(*scene, settings);
    const RecordingDraw& picture = Picture(*scene);
    // Two outlines, A and then B. The assertion keeps the index 1 below within the list.
    ASSERT_EQ(picture.polygons.size(), 2u);
    ExpectBoxDrawnAt(picture.polygons[1].vertices, scene->GetPositionB(), scene->GetAngleB());
    for (const RecordingDraw::Polygon& polygon : picture.polygons)
    {
        EXPECT_TRUE(SameColor(polygon.color, peColor(0.9f, 0.9f, 0.9f)));
    }
}

TEST_P(PoseKeys, DistanceTestMovesBoxB)
{
    ExpectPoseKeyMoves<DistanceTest>(GetParam());
}

TEST_P(PoseKeys, PolyCollisionMovesBoxB)
{
    ExpectPoseKeyMoves<PolyCollision>(GetParam());
}

// The angle step 0.31415927 is a tenth of pi, or 18 degrees. The 'x' case has no movement at all
// and shows that a key without a meaning leaves the pose alone. Each key becomes part of a test
// name, so it must be a letter or a digit.
INSTANTIATE_TEST_SUITE_P(GeometryScenes, PoseKeys,
                         ::testing::Values(PoseKeyCase{'a', -0.1f, 0.0f, 0.0f},
                                           PoseKeyCase{'d', 0.1f, 0.0f, 0.0f},
                                           PoseKeyCase{'s', 0.0f, -0.1f, 0.0f},
                                           PoseKeyCase{'w', 0.0f, 0.1f, 0.0f},
                                           PoseKeyCase{'q', 0.0f, 0.0f, 0.31415927f},
                                           PoseKeyCase{'e', 0.0f, 0.0f, -0.31415927f},
                                           PoseKeyCase{'x', 0.0f, 0.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<PoseKeyCase>& info)
                         { return std::string("Key_") + char(info.param.key); });

// ---------------------------------------------------------------------------------------
// Distance Test

float32 ParseFloatLine(const std::string& line, const char* format)
{
    // The value stays at -1 when the line does not match the format. That also ends the loop in
    // the overlap test, which runs only while the distance is above 0. The format must hold
    // exactly one float conversion, because a single float pointer is passed.
    float value = -1.0f;
    EXPECT_EQ(sscanf(line.c_str(), format, &value), 1) << "line '" << line << "'";
    return value;
}

TEST(DistanceTestScene, PrintsDistanceAndIterationsOfTheQuery)
{
    std::unique_ptr<DistanceTest> scene = MakeScene<DistanceTest>();
    Settings settings;
    RunFrame(*scene, settings);

    const peDistanceOutput& output = scene->GetOutput();
    char distance[64], iterations[64];
    // The expected text is built from the scene's own result, so this part checks the printing
    // alone. The value itself is checked further down against the witness points.
    snprintf(distance, sizeof(distance), "distance = %g", double(output.distance));
    snprintf(iterations, sizeof(iterations), "iterations = %d", output.iterations);
    std::vector<std::string> text = Picture(*scene).ScreenText();
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0], distance);
    EXPECT_EQ(text[1], iterations);
    EXPECT_GT(output.distance, 0.0f) << "the boxes start apart";
    EXPECT_GT(output.iterations, 0);

    // The witness points are drawn red on A and yellow on B, and lie that distance apart.
    const RecordingDraw& picture = Picture(*scene);
    ASSERT_EQ(picture.points.size(), 2u);
    EXPECT_TRUE(SamePoint(picture.points[0].p, output.pointA));
    EXPECT_TRUE(SameColor(picture.points[0].color, peColor(1.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(SamePoint(picture.points[1].p, output.pointB));
    EXPECT_TRUE(SameColor(picture.points[1].color, peColor(1.0f, 1.0f, 0.0f)));
    EXPECT_EQ(picture.points[0].size, 4.0f);
    // An independent check of the number: the gap between the two reported points has to equal the
    // reported distance.
    EXPECT_NEAR(peDistanceBetween(output.pointA, output.pointB), output.distance, 1e-5f);
    // Box A is outlined first and stands unturned at (0, -0.2).
    ExpectBoxDrawnAt(picture.polygons[0].vertices, peVec2(0.0f, -0.2f), 0.0f);
}

TEST(DistanceTestScene, ReachesZeroWithEqualWitnessPointsWhenMovedIntoOverlap)
{
    std::unique_ptr<DistanceTest> scene = MakeScene<DistanceTest>();
    Settings settings;
    RunFrame(*scene, settings);

    // The distance counts the polygons' skins: it is the core distance less both radii.
    float32 previous = ParseFloatLine(Picture(*scene).ScreenText()[0], "distance = %g");
    int32 presses = 0;
    // At 0.1 per press, 200 presses move B at most 20 to the left. The limit ends the loop if the
    // distance never reaches 0.
    while (previous > 0.0f && presses < 200)
    {
        scene->Keyboard('a');
        ++presses;
        RunFrame(*scene, settings);
        previous = ParseFloatLine(Picture(*scene).ScreenText()[0], "distance = %g");
    }
    ASSERT_EQ(previous, 0.0f) << "still apart after " << presses << " presses of 'a'";
    // Comparing the text is stricter than comparing the number. A negative zero equals 0 but would
    // be printed as "-0".
    EXPECT_EQ(Picture(*scene).ScreenText()[0], "distance = 0");
    EXPECT_TRUE(SamePoint(scene->GetOutput().pointA, scene->GetOutput().pointB))
        << "touching skins share one witness point";

    // Pushing B down into A until the cores overlap keeps both.
    for (int32 i = 0; i < 3; ++i)
    {
        // Each press lowers B by 0.1, and the frame has to run before the output and the picture
        // show the new pose.
        scene->Keyboard('s');
        RunFrame(*scene, settings);
        EXPECT_EQ(Picture(*scene).ScreenText()[0], "distance = 0");
        const RecordingDraw& picture = Picture(*scene);
        EXPECT_TRUE(SamePoint(picture.points[0].p, picture.points[1].p))
            << "the drawn witness points differ at depth " << i;
    }
}

// ---------------------------------------------------------------------------------------
// PolyCollision

TEST(PolyCollisionScene, StartsApartAndNeverStepsTheWorld)
{
    std::unique_ptr<PolyCollision> scene = MakeScene<PolyCollision>();
    Settings settings;
    // Paused on purpose: a scene that went through the usual framework step would add its paused
    // line to the text.
    settings.paused = 1;
    RunFrame(*scene, settings);

    std::vector<std::string> text = Picture(*scene).ScreenText();
    ASSERT_EQ(text.size(), 1u) << "only its own line, not even the paused line";
    EXPECT_EQ(text[0], "point count = 0");
    EXPECT_TRUE(Picture(*scene).points.empty());
    EXPECT_EQ(Picture(*scene).GetCounts().transforms, 0) << "the world is not drawn";

    // Running again, so that a step count of 0 cannot be put down to the pause.
    settings.paused = 0;
    RunFrame(*scene, settings);
    EXPECT_EQ(scene->GetStepsTaken(), 0) << "the world is not stepped";
}

TEST(PolyCollisionScene, DrawsEveryManifoldPointWhenMovedOntoA)
{
    std::unique_ptr<PolyCollision> scene = MakeScene<PolyCollision>();
    Settings settings;
    // With 0.1 per key, 190 presses of 'a' and 15 of 's' carry B 19 to the left and 1.5 down,
    // which brings it onto A. No frame is needed in between, as the keys change the pose directly.
    for (int32 i = 0; i < 190; ++i)
    {
        scene->Keyboard('a');
    }
    for (int32 i = 0; i < 15; ++i)
    {
        scene->Keyboard('s');
    }
    RunFrame(*scene, settings);

    int32 count = scene->GetManifold().pointCount;
    // At least one point is required, or the loop over the points below would check nothing.
    ASSERT_GE(count, 1) << "B at (" << scene->GetPositionB().x << ", " << scene->GetPositionB().y
                        << ") overlaps A";
    EXPECT_EQ(Picture(*scene).ScreenText()[0], "point count = " + std::to_string(count));

    // Each world point sits between the two surfaces, so inside both boxes grown a little.
    const RecordingDraw& picture = Picture(*scene);
    ASSERT_EQ(picture.points.size(), size_t(count));
    for (const RecordingDraw::Point& point : picture.points)
    {
        EXPECT_TRUE(SameColor(point.color, peColor(0.9f, 0.3f, 0.3f)));
        EXPECT_EQ(point.size, 4.0f);
        // peMulT takes the world point into each box's own frame, where the box is upright.
        // Comparing the absolute coordinates with the half sizes is then enough, even though B may
        // be turned in the world. The half sizes are 0.2 by 0.4 for A and 0.5 by 0.5 for B, with
        // 0.05 to spare.
        peVec2 inA = peMulT(scene->GetTransformA(), point.p);
        peVec2 inB = peMulT(scene->GetTransformB(), point.p);
        EXPECT_LE(std::abs(inA.x), 0.2f + 0.05f);
        EXPECT_LE(std::abs(inA.y), 0.4f + 0.05f);
        EXPECT_LE(std::abs(inB.x), 0.5f + 0.05f);
        EXPECT_LE(std::abs(inB.y), 0.5f + 0.05f);
    }
}

// ---------------------------------------------------------------------------------------
// Time of Impact

TEST(TimeOfImpactScene, PrintsTheImpactAndDrawsBAtStartImpactAndEnd)
{
    std::unique_ptr<TimeOfImpact> scene = MakeScene<TimeOfImpact>();
    Settings settings;
    RunFrame(*scene, settings);

    const peTOIOutput& output = scene->GetOutput();
    char toi[64], iterations[96];
    // %g prints six significant digits, so the expected line is formatted the same way and not
    // compared as a number.
    snprintf(toi, sizeof(toi), "toi = %g", double(output.t));
    snprintf(iterations, sizeof(iterations), "max toi iters = %d, max root iters = %d",
             pe_toiMaxIters, pe_toiMaxRootIters);
    std::vector<std::string> text = Picture(*scene).ScreenText();
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0], toi);
    EXPECT_EQ(text[1], iterations);
    EXPECT_GE(pe_toiMaxIters, 1);

    // A, then B at 0, at the impact and at 1, each in its colour.
    const RecordingDraw& picture = Picture(*scene);
    ASSERT_EQ(picture.polygons.size(), 4u);
    const peColor colors[4] = {peColor(0.9f, 0.9f, 0.9f), peColor(0.5f, 0.9f, 0.5f),
                               peColor(0.5f, 0.7f, 0.9f), peColor(0.9f, 0.5f, 0.5f)};
    // The first entry belongs to A and the other three to B, in the order of the colours above.
    // The outline at the impact uses the time the scene found.
    const float32 times[4] = {0.0f, 0.0f, output.t, 1.0f};
    for (int32 i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(SameColor(picture.polygons[i].color, colors[i])) << "outline " << i;
        const peMotionSweep& sweep = i == 0 ? scene->GetSweepA() : scene->GetSweepB();
        peTransform xf;
        // The pose is worked out here from the sweep and then compared with the drawn corners, so
        // both the position and the turn along the sweep are covered.
        sweep.GetTransform(&xf, times[i]);
        ExpectBoxDrawnAt(picture.polygons[i].vertices, xf.p, xf.q.GetAngle());
    }

    // Until the reported time the cores of A and B stay apart.
    peDistanceInput input;
    input.proxyA.Set(&scene->GetShapeA(), 0);
    input.proxyB.Set(&scene->GetShapeB(), 0);
    // The radii are left out so that the distance is that of the cores. With them counted, skins
    // that touch would already give 0 although the cores are still apart.
    input.useRadii = false;
    // A is placed only once, at time 0, so the samples below fit a sweep in which A stands still.
    scene->GetSweepA().GetTransform(&input.transformA, 0.0f);
    for (int32 k = 0; k <= 20; ++k)
    {
        // Takes 21 samples from the start up to the impact, both ends included: k = 10 is half the
        // impact time and k = 20 the impact itself.
        scene->GetSweepB().GetTransform(&input.transformB, output.t * k / 20.0f);
        peSimplexCache cache;
        // A count of 0 marks the cache as empty, so each sample is solved from scratch and does
        // not lean on the one before.
        cache.count = 0;
        peDistanceOutput distance;
        peDistance(&distance, &cache, &input);
        EXPECT_GT(distance.distance, 0.0f) << "the boxes overlap before the time of impact";
    }
}

// ---------------------------------------------------------------------------------------
// The shape dropper shared by Ray-Cast, Edge Shapes and Polygon Shapes.

TEST(ShapeDropperRing, DropReplacesTheOldestBodyOnceEverySlotIsFull)
{
    peWorld world(peVec2(0.0f, -10.0f));
    ShapeDropper dropper;
    peBodyDef def;
    peBody* first = dropper.Drop(&world, def, 0, 0.0f);
    // Starts at 1 because the first body is already in slot 0. The remainder walks through the
    // shapes again and again until the ring is full.
    for (int32 i = 1; i < ShapeDropper::e_maxBodies; ++i)
    {
        dropper.Drop(&world, def, i % ShapeDropper::e_shapeCount, 0.0f);
    }
    EXPECT_EQ(world.GetBodyCount(), ShapeDropper::e_maxBodies);
    EXPECT_EQ(dropper.GetSlot(), 0) << "the ring wraps";
    // Filling the ring exactly must not destroy anything yet. Only the next drop reaches slot 0
    // again.
    EXPECT_EQ(dropper.GetBody(0), first);

    // Shape index 4 is the circle, which the type and the damping below confirm.
    peBody* replacement = dropper.Drop(&world, def, 4, 0.0f);
    EXPECT_EQ(world.GetBodyCount(), ShapeDropper::e_maxBodies) << "slot 0's body was replaced";
    EXPECT_EQ(dropper.GetBody(0), replacement);
    EXPECT_EQ(replacement->GetFixtureList()->GetType(), peShape::e_circle);
    EXPECT_EQ(replacement->GetAngularDamping(), 0.02f) << "the circle rolls out slowly";
    // Slot 1 holds shape 1, a polygon, so it gets no angular damping. This shows that the damping
    // belongs to the circle and not to every drop.
    EXPECT_EQ(dropper.GetBody(1)->GetAngularDamping(), 0.0f);
    EXPECT_EQ(dropper.GetBody(1)->GetFixtureList()->GetFriction(), 0.3f);

    // Destroying goes in slot order and leaves no body behind in its slot.
    EXPECT_TRUE(dropper.DestroyFirst(&world));
    EXPECT_EQ(dropper.GetBody(0), nullptr);
    // The second call has to pass over the emptied slot 0 and take slot 1, so two calls remove two
    // bodies.
    EXPECT_TRUE(dropper.DestroyFirst(&world));
    EXPECT_EQ(dropper.GetBody(1), nullptr);
    EXPECT_EQ(world.GetBodyCount(), ShapeDropper::e_maxBodies - 2);
}

TEST(ShapeDropperRing, DestroyFirstOnAnEmptyRingDoesNothing)
{
    peWorld world(peVec2(0.0f, -10.0f));
    ShapeDropper dropper;
    // The return value tells whether a body was destroyed, so an empty ring answers false.
    EXPECT_FALSE(dropper.DestroyFirst(&world));
    EXPECT_EQ(world.GetBodyCount(), 0);
}

TEST(ShapeDropperRing, KeysOneToFiveChooseTheFiveShapes)
{
    ShapeDropper dropper;
    // '0' and '6' are the characters on either side of the valid range. -1 stands for a key that
    // chooses no shape.
    EXPECT_EQ(ShapeDropper::ShapeIndexOfKey('0'), -1);
    EXPECT_EQ(ShapeDropper::ShapeIndexOfKey('6'), -1);
    // Corner counts of the four polygons in key order. Index 4 has no entry because it is the
    // circle, so the loop reads this array only while i is below 4.
    const int32 vertexCounts[4] = {3, 3, 8, 4};
    for (int32 i = 0; i < 5; ++i)
    {
        EXPECT_EQ(ShapeDropper::ShapeIndexOfKey(static_cast<unsigned char>('1' + i)), i);
        const peShape* shape = dropper.GetShape(i);
        if (i < 4)
        {
            ASSERT_EQ(shape->GetType(), peShape::e_polygon);
            const pePolygonShape* polygon = static_cast<const pePolygonShape*>(shape);
            EXPECT_EQ(polygon->m_count, vertexCounts[i]) << "shape " << i;
            EXPECT_TRUE(polygon->Validate());
        }
        else
        {
            ASSERT_EQ(shape->GetType(), peShape::e_circle);
            EXPECT_EQ(shape->m_radius, 0.5f);
        }
    }
    // The octagon is regular: width 1 and every side the same length.
    const pePolygonShape* octagon = static_cast<const pePolygonShape*>(dropper.GetShape(2));
    for (int32 i = 0; i < 8; ++i)
    {
        // The remainder closes the outline: side 7 runs from corner 7 back to corner 0. A regular
        // octagon of width 1 has sides of tan(22.5 degrees), which is the square root of 2 less 1,
        // or about 0.41421356.
        float32 side = peDistanceBetween(octagon->m_vertices[i], octagon->m_vertices[(i + 1) % 8]);
        EXPECT_NEAR(side, 0.41421356f, 1e-6f) << "side " << i;
    }
}

// ---------------------------------------------------------------------------------------
// Ray-Cast

bool IsFirstTriangle(const peFixture* fixture)
{
    // The dropped bodies of this scene carry a pointer to their shape index as user data. Ground
    // bodies have none, so null must be ruled out before the pointer is read. Index 0 is the shape
    // dropped with '1'.
    const int32* index = static_cast<const int32*>(fixture->GetBody()->GetUserData());
    return index != nullptr && *index == 0;
}

// The skip test for BruteForceNearest that rejects nothing, so that every fixture counts.
bool Never(const peFixture*)
{
    return false;
}

// Drops every shape kind, first triangles most.
void DropShapes(Test& scene, int32 rounds)
{
    for (int32 round = 0; round < rounds; ++round)
    {
        // Three of the seven keys are '1'. Six rounds press 42 keys and drop 18 first triangles,
        // which makes it likely that one of them stands in the ray's way.
        for (unsigned char key : {'1', '1', '2', '3', '1', '4', '5'})
        {
            scene.Keyboard(key);
        }
    }
}

TEST(RayCastScene, BuildsItsGroundAndDropsStaticShapesThatStayPut)
{
    // The random sequence is fixed before the scene and its drops, so every run sees the same
    // layout.
    SeedRandom(7);
    std::unique_ptr<RayCast> scene = MakeScene<RayCast>();
    peWorld* world = scene->GetWorld();
    ASSERT_EQ(world->GetBodyCount(), 2) << "the framework's ground and the scene's own";
    // The body at the head of the list has to be the scene's own ground, recognised by its edge
    // fixture.
    const peFixture* edge = world->GetBodyList()->GetFixtureList();
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->GetType(), peShape::e_edge);

    for (unsigned char key : {'1', '2', '3', '4', '5'})
    {
        scene->Keyboard(key);
    }
    // The two grounds and one body for each of the five keys.
    ASSERT_EQ(world->GetBodyCount(), 7);
    std::vector<peVec2> positions;
    for (int32 slot = 0; slot < 5; ++slot)
    {
        peBody* body = scene->GetDropper().GetBody(slot);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetType(), pe_staticBody);
        // The keys were pressed in order, so slot and shape index agree here. The pointer in the
        // user data is what the scene uses to know a shape again.
        EXPECT_EQ(*static_cast<const int32*>(body->GetUserData()), slot) << "its shape index";
        EXPECT_GE(body->GetPosition().x, -10.0f);
        EXPECT_LE(body->GetPosition().x, 10.0f);
        EXPECT_GE(body->GetPosition().y, 0.0f);
        EXPECT_LE(body->GetPosition().y, 20.0f);
        EXPECT_LE(std::abs(body->GetAngle()), pe_piValue);
        EXPECT_EQ(body->GetFixtureList()->GetDensity(), 0.0f);
        // Kept for the comparison after 60 frames, which asks for exactly equal positions, because
        // a static body must not move at all.
        positions.push_back(body->GetPosition());
    }
    EXPECT_EQ(scene->GetDropper().GetBody(4)->GetAngularDamping(), 0.02f);

    Settings settings;
    for (int32 frame = 0; frame < 60; ++frame)
    {
        RunFrame(*scene, settings);
    }
    for (int32 slot = 0; slot < 5; ++slot)
    {
        EXPECT_TRUE(SamePoint(scene->GetDropper().GetBody(slot)->GetPosition(), positions[slot]));
    }

    // The ring destroys from slot 0 on, so the first body dropped is the first to go.
    scene->Keyboard('d');
    EXPECT_EQ(scene->GetDropper().GetBody(0), nullptr) << "'d' takes the first slot";
    EXPECT_EQ(world->GetBodyCount(), 6);
}

TEST(RayCastScene, ModeKeyCyclesAndIsPrinted)
{
    std::unique_ptr<RayCast> scene = MakeScene<RayCast>();
    Settings settings;
    // The fourth entry shows that the mode returns to 0 after 2. The key is pressed at the end of
    // each pass, so the first pass sees the mode the scene starts in.
    const int32 expected[4] = {0, 1, 2, 0};
    for (int32 press = 0; press < 4; ++press)
    {
        RunFrame(*scene, settings);
        std::vector<std::string> text = Picture(*scene).ScreenText();
        ASSERT_EQ(text.size(), 2u);
        EXPECT_EQ(text[0], "Press 1-5 to drop stuff, m to change the mode");
        EXPECT_EQ(text[1], "Mode = " + std::to_string(expected[press]));
        EXPECT_EQ(scene->GetMode(), expected[press]);
        scene->Keyboard('m');
    }
}

// Turns the ray once around in the given mode and hands each frame's hits to check.
template <typename Check> void SweepOnce(RayCast& scene, int32 mode, Check check)
{
    // Presses the mode key until the mode fits. It ends only for a mode that the key can reach, so
    // pass 0, 1 or 2.
    while (scene.GetMode() != mode)
    {
        scene.Keyboard('m');
    }
    // Without the world's own shapes only the ray is drawn.
    Settings settings;
    settings.showShapes = 0;
    // At a quarter of a degree per frame, 1440 frames make 360 degrees. A failed assertion inside
    // check leaves only that call, and the sweep carries on with the next frame.
    for (int32 frame = 0; frame < 1440; ++frame)
    {
        RunFrame(scene, settings);
        check(scene.GetHits(), Picture(scene));
    }
}

TEST(RayCastScene, NeverReportsTheFirstTriangleInAnyMode)
{
    SeedRandom(11);
    std::unique_ptr<RayCast> scene = MakeScene<RayCast>();
    DropShapes(*scene, 6);

    // Counts the frames in which ignoring the triangle matters. Without at least one, the test
    // would pass even if nothing were ignored.
    int32 framesWhereATriangleIsNearest = 0;
    for (int32 mode = 0; mode < 3; ++mode)
    {
        SweepOnce(*scene, mode,
                  [&](const RayCast::Hits& hits, const RecordingDraw&)
                  {
                      for (int32 i = 0; i < hits.count; ++i)
                      {
                          ASSERT_FALSE(IsFirstTriangle(hits.fixtures[i]))
                              << "mode " << mode << " reported an ignored triangle";
                      }
                      float32 fraction;
                      // This cast skips nothing, so it can find a first triangle as the nearest
                      // fixture, which the scene is supposed to see through.
                      const peFixture* nearest =
                          BruteForceNearest(scene->GetWorld(), hits.p1, hits.p2, Never, &fraction);
                      if (nearest != nullptr && IsFirstTriangle(nearest))
                      {
                          ++framesWhereATriangleIsNearest;
                      }
                  });
    }
    EXPECT_GT(framesWhereATriangleIsNearest, 0) << "the ray never crossed a first triangle";
}

TEST(RayCastScene, ClosestModeAgreesWithABruteForceCast)
{
    SeedRandom(12);
    std::unique_ptr<RayCast> scene = MakeScene<RayCast>();
    DropShapes(*scene, 6);

    int32 hitFrames = 0;
    SweepOnce(*scene, RayCast::e_closest,
              [&](const RayCast::Hits& hits, const RecordingDraw& picture)
              {
                  float32 fraction;
                  // The reference cast skips the first triangles, as the scene must, so both look
                  // for the nearest of the remaining fixtures.
                  const peFixture* nearest = BruteForceNearest(scene->GetWorld(), hits.p1, hits.p2,
                                                               IsFirstTriangle, &fraction);
                  if (nearest == nullptr)
                  {
                      // With nothing in the way, one segment is drawn, over the full length of the
                      // ray and without a normal. The return leaves only this frame's check.
                      ASSERT_EQ(hits.count, 0) << "a hit where nothing is in the way";
                      ASSERT_EQ(picture.segments.size(), 1u);
                      EXPECT_TRUE(SamePoint(picture.segments[0].p2, hits.p2)) << "the whole ray";
                      return;
                  }
                  ++hitFrames;
                  ASSERT_EQ(hits.count, 1) << "a miss where a shape is in the way";
                  // Turns the fraction into a point: 0.25 lies a quarter of the way from p1 to p2.
                  peVec2 expected = hits.p1 + fraction * (hits.p2 - hits.p1);
                  ASSERT_TRUE(SamePoint(hits.points[0], expected, 1e-4f))
                      << "hit at (" << hits.points[0].x << ", " << hits.points[0].y
                      << "), nearest at (" << expected.x << ", " << expected.y << ")";
                  ASSERT_EQ(picture.points.size(), 1u);
                  EXPECT_EQ(picture.points[0].size, 5.0f);
                  EXPECT_TRUE(SameColor(picture.points[0].color, peColor(0.4f, 0.9f, 0.4f)));
                  // Segment 0 is the ray, cut off at the hit, and segment 1 is the normal, drawn
                  // half a unit long from the hit point.
                  ASSERT_EQ(picture.segments.size(), 2u) << "the ray up to the hit and the normal";
                  EXPECT_TRUE(SamePoint(picture.segments[0].p2, hits.points[0]));
                  EXPECT_TRUE(SamePoint(picture.segments[1].p2,
                                        hits.points[0] + 0.5f * hits.normals[0], 1e-6f));
              });
    // A sweep that mostly met nothing would hardly test the comparison, so more than 100 frames
    // with a hit are asked for.
    EXPECT_GT(hitFrames, 100);
}

TEST(RayCastScene, AnyModeStopsAtARealHitWhenThereIsOne)
{
    SeedRandom(13);
    std::unique_ptr<RayCast> scene = MakeScene<RayCast>();
    DropShapes(*scene, 6);

    SweepOnce(*scene, RayCast::e_any,
              [&](const RayCast::Hits& hits, const RecordingDraw&)
              {
                  float32 fraction;
                  const peFixture* nearest = BruteForceNearest(scene->GetWorld(), hits.p1, hits.p2,
                                                               IsFirstTriangle, &fraction);
                  // Any hit will do in this mode, so the brute-force result is used only to tell
                  // whether there is something to hit. Which fixture was nearest is not compared.
                  ASSERT_EQ(hits.count, nearest != nullptr ? 1 : 0);
                  if (hits.count == 1)
                  {
                      // The hit lies on the reported fixture's surface along the ray.
                      peRayCastInput input{hits.p1, hits.p2, 1.0f};
                      peRayCastOutput output;
                      // Casts against the reported fixture alone. The result must be a hit, and
                      // its point the one the scene reported.
                      ASSERT_TRUE(hits.fixtures[0]->RayCast(&output, input, 0));
                      peVec2 onSurface = hits.p1 + output.fraction * (hits.p2 - hits.p1);
                      EXPECT_TRUE(SamePoint(hits.points[0], onSurface, 1e-4f));
                  }
              });
}

TEST(RayCastScene, MultipleModeShowsAtMostThreeHits)
{
    SeedRandom(14);
    std::unique_ptr<RayCast> scene = MakeScene<RayCast>();
    // Ten rounds press 70 keys instead of the 42 used above, so that rays through three shapes
    // come up.
    DropShapes(*scene, 10);

    int32 fullFrames = 0;
    SweepOnce(*scene, RayCast::e_multiple,
              [&](const RayCast::Hits& hits, const RecordingDraw& picture)
              {
                  ASSERT_LE(hits.count, 3);
                  ASSERT_EQ(picture.points.size(), size_t(hits.count)) << "one dot per hit";
                  // The whole ray and two more segments for each hit: three hits make 7 segments,
                  // and no hit leaves 1.
                  ASSERT_EQ(picture.segments.size(), size_t(1 + 2 * hits.count));
                  EXPECT_TRUE(SamePoint(picture.segments[0].p2, hits.p2)) << "the whole ray";
                  // Frames that reach the limit are counted, because a limit that is never reached
                  // would prove nothing.
                  if (hits.count == 3)
                  {
                      ++fullFrames;
                  }
              });
    EXPECT_GT(fullFrames, 0) << "the ray never crossed three shapes";
}

// The advance switch: the ray turns while running and on a single step, not while paused.
struct AdvanceCase
{
    // Also the last part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    int32 paused;
    // Asks for a single step. It is tested together with paused, where it has to win and let the
    // ray turn.
    int32 stepOnce;
    bool turns;
};

class RayAdvance : public ::testing::TestWithParam<AdvanceCase>
{
};

template <typename Scene> float32 AngleAfterOneFrame(const AdvanceCase& c)
{
    // Each call builds a new scene, whose ray starts at angle 0, so the angle returned is the turn
    // of that one frame.
    std::unique_ptr<Scene> scene = MakeScene<Scene>();
    Settings settings;
    settings.paused = c.paused;
    settings.stepOnce = c.stepOnce;
    RunFrame(*scene, settings);
    return scene->GetAngle();
}

TEST_P(RayAdvance, RayCastTurnsAQuarterDegreePerAdvancingFrame)
{
    // A quarter of a degree is 0.25 * pi / 180, about 0.004363323. An exact comparison works
    // because a single step is added to 0 and no rounding can build up.
    EXPECT_EQ(AngleAfterOneFrame<RayCast>(GetParam()), GetParam().turns ? 0.004363323f : 0.0f);
}

TEST_P(RayAdvance, EdgeShapesTurnsAQuarterDegreePerAdvancingFrame)
{
    EXPECT_EQ(AngleAfterOneFrame<EdgeShapes>(GetParam()), GetParam().turns ? 0.004363323f : 0.0f);
}

// Running and paused are the two plain cases, and the third shows that a single step gets through
// the pause.
INSTANTIATE_TEST_SUITE_P(GeometryScenes, RayAdvance,
                         ::testing::Values(AdvanceCase{"Running", 0, 0, true},
                                           AdvanceCase{"Paused", 1, 0, false},
                                           AdvanceCase{"PausedSingleStep", 1, 1, true}),
                         [](const ::testing::TestParamInfo<AdvanceCase>& info)
                         { return info.param.name; });

// ---------------------------------------------------------------------------------------
// Dynamic Tree

int32 CountProxies(const DynamicTreeTest& scene)
{
    int32 count = 0;
    for (int32 i = 0; i < DynamicTreeTest::e_actorCount; ++i)
    {
        // An actor without a proxy is one that is not in the tree at the moment. It keeps its
        // place in the array.
        count += scene.GetActor(i).proxyId != pe_nullNode ? 1 : 0;
    }
    return count;
}

// Every proxy leads back to the actor holding its id, and the ray's actor is in the tree.
void ExpectActorsConsistent(const DynamicTreeTest& scene)
{
    for (int32 i = 0; i < DynamicTreeTest::e_actorCount; ++i)
    {
        const DynamicTreeTest::Actor& actor = scene.GetActor(i);
        if (actor.proxyId != pe_nullNode)
        {
            // The tree stores the address of the actor as its user data, so this compares
            // addresses and the actors have to stay where they are in memory.
            ASSERT_EQ(scene.GetTree().GetProxyData(actor.proxyId), &actor) << "actor " << i;
            // The tree keeps a larger box than the actor's own. A moved actor whose box leaves it
            // would be missed by queries, so the tree has to be updated before that happens.
            ASSERT_TRUE(scene.GetTree().GetProxyBox(actor.proxyId).Contains(actor.aabb))
                << "actor " << i << " left its fat box";
        }
    }
    const DynamicTreeTest::Actor* rayActor = scene.GetRayActor();
    ASSERT_TRUE(rayActor == nullptr || rayActor->proxyId != pe_nullNode)
        << "the ray's actor has no proxy any more";
    int32 proxies = CountProxies(scene);
    // Each inner node has two children, so n leaves need n - 1 inner nodes: 5 proxies make 9
    // nodes. An empty tree is set apart because the formula would give -1.
    ASSERT_EQ(scene.GetTree().GetNodeCount(), proxies > 0 ? 2 * proxies - 1 : 0);
}

TEST(DynamicTreeScene, AutomationKeepsTreeAndBruteForceQueryAndRayEqualOver1000Frames)
{
    std::unique_ptr<DynamicTreeTest> scene = MakeScene<DynamicTreeTest>();
    Settings settings;
    // Switches on the automation, which creates, destroys and moves actors by itself while the
    // frames run.
    scene->Keyboard('a');
    ASSERT_TRUE(scene->IsAutomated());

    int32 rayFrames = 0;
    int32 overlapFrames = 0;
    int32 fewestProxies = DynamicTreeTest::e_actorCount;
    for (int32 frame = 0; frame < 1000; ++frame)
    {
        RunFrame(*scene, settings);
        ASSERT_TRUE(scene->GetTree().Validate()) << "frame " << frame;
        // The assertions in the helper end only the helper. This wrapper passes a failure on and
        // stops the test at the first bad frame.
        ASSERT_NO_FATAL_FAILURE(ExpectActorsConsistent(*scene)) << "frame " << frame;
        fewestProxies = std::min(fewestProxies, CountProxies(*scene));

        // Query: exactly the boxes in the tree that overlap the query box are marked.
        bool anyOverlap = false;
        for (int32 i = 0; i < DynamicTreeTest::e_actorCount; ++i)
        {
            const DynamicTreeTest::Actor& actor = scene->GetActor(i);
            // The actor's own box is tested and not the larger one in the tree. A scene that
            // marked everything the tree hands back, without a second test, would mark too many
            // actors.
            bool expected =
                actor.proxyId != pe_nullNode && peTestOverlap(actor.aabb, scene->GetQueryBox());
            ASSERT_EQ(actor.overlap, expected) << "actor " << i << " at frame " << frame;
            anyOverlap = anyOverlap || expected;
        }
        overlapFrames += anyOverlap ? 1 : 0;

        // Ray: the nearest box over all boxes in the tree is the one the tree found.
        peRayCastInput input = scene->GetRayInput();
        // Any start above 1 works, since a hit on the ray has a fraction of at most 1. A value
        // still above 1 after the loop means that no box was hit.
        float32 nearest = 2.0f;
        for (int32 i = 0; i < DynamicTreeTest::e_actorCount; ++i)
        {
            const DynamicTreeTest::Actor& actor = scene->GetActor(i);
            peRayCastOutput output;
            if (actor.proxyId != pe_nullNode && actor.aabb.RayCast(&output, input))
            {
                // Here the input is not shortened after a hit, and the smallest fraction is picked
                // by comparison instead.
                nearest = peMin(nearest, output.fraction);
            }
        }
        if (nearest > 1.0f)
        {
            ASSERT_EQ(scene->GetRayActor(), nullptr) << "a hit where no box is in the way";
        }
        else
        {
            ASSERT_NE(scene->GetRayActor(), nullptr) << "frame " << frame << " missed a box";
            // Equal to the last bit, because the scene is expected to cast the same ray at the
            // same boxes. The tree may only change which boxes are looked at, not the result for
            // one of them.
            ASSERT_EQ(scene->GetRayOutput().fraction, nearest) << "frame " << frame;
            ASSERT_EQ(scene->GetRayActor()->fraction, nearest);
            ++rayFrames;
        }
    }
    EXPECT_EQ(scene->GetRayMismatches(), 0);
    // One step was counted for each of the 1000 frames, so the automation ran throughout.
    EXPECT_EQ(scene->GetStepCount(), 1000);
    EXPECT_GT(rayFrames, 100) << "the ray rarely hit a box";
    EXPECT_GT(overlapFrames, 100);
    // Shows that at some frame an actor was missing from the tree, so the cases without a proxy
    // were really met.
    EXPECT_LT(fewestProxies, DynamicTreeTest::e_actorCount) << "the automation destroyed none";
}

TEST(DynamicTreeScene, DrawsBoxesInTheColoursOfWhatFoundThem)
{
    std::unique_ptr<DynamicTreeTest> scene = MakeScene<DynamicTreeTest>();
    Settings settings;
    RunFrame(*scene, settings);

    const RecordingDraw& picture = Picture(*scene);
    // The boxes are drawn in actor order with the query box last, which is what the indexing below
    // relies on. In this first frame every actor is in the tree.
    ASSERT_EQ(picture.boxes.size(), size_t(DynamicTreeTest::e_actorCount + 1))
        << "every actor's box and the query box";
    for (int32 i = 0; i < DynamicTreeTest::e_actorCount; ++i)
    {
        const DynamicTreeTest::Actor& actor = scene->GetActor(i);
        peColor expected(0.9f, 0.9f, 0.9f);
        // The ray is asked about first, since an actor found by both ray and query has a colour of
        // its own. Only an actor that the ray did not choose gets the plain overlap colour.
        if (&actor == scene->GetRayActor())
        {
            expected = actor.overlap ? peColor(0.9f, 0.6f, 0.6f) : peColor(0.6f, 0.9f, 0.6f);
        }
        else if (actor.overlap)
        {
            expected = peColor(0.6f, 0.6f, 0.9f);
        }
        EXPECT_TRUE(SameColor(picture.boxes[i].color, expected)) << "actor " << i;
    }
    EXPECT_TRUE(SameColor(picture.boxes.back().color, peColor(0.7f, 0.7f, 0.7f)));

    std::vector<std::string> text = Picture(*scene).ScreenText();
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0], "dynamic tree height = " + std::to_string(scene->GetTree().GetHeight()));
    EXPECT_EQ(scene->GetStepsTaken(), 0) << "the world is never stepped";
}

TEST(DynamicTreeScene, KeysEmptyAndRefillTheTreeWithoutDanglingActors)
{
    std::unique_ptr<DynamicTreeTest> scene = MakeScene<DynamicTreeTest>();
    Settings settings;
    RunFrame(*scene, settings);
    // The test needs a ray actor at the start, so that the presses below can destroy or move an
    // actor the scene still points to.
    ASSERT_NE(scene->GetRayActor(), nullptr) << "the first layout has a box on the ray";

    // 'd' picks random actors; some presses find none once few are left.
    for (int32 press = 0; press < 4000 && CountProxies(*scene) > 0; ++press)
    {
        scene->Keyboard(press % 7 == 0 ? 'm' : 'd');
        // Checked right after the key and before any frame runs, because a stale ray actor would
        // be replaced by the next frame and go unnoticed.
        ASSERT_NO_FATAL_FAILURE(ExpectActorsConsistent(*scene)) << "press " << press;
        if (press % 16 == 0)
        {
            RunFrame(*scene, settings);
        }
    }
    ASSERT_EQ(CountProxies(*scene), 0);
    RunFrame(*scene, settings);
    EXPECT_EQ(scene->GetRayActor(), nullptr);
    // The empty tree must still be queried, cast against and drawn, with a height of 0.
    EXPECT_EQ(Picture(*scene).ScreenText()[0], "dynamic tree height = 0");
    EXPECT_EQ(Picture(*scene).boxes.size(), 1u) << "only the query box is left";

    for (int32 press = 0; press < 20; ++press)
    {
        scene->Keyboard('c');
    }
    // Each of the 20 presses has to create exactly one proxy, although the slots had been used
    // before.
    EXPECT_EQ(CountProxies(*scene), 20);
    RunFrame(*scene, settings);
    ASSERT_NO_FATAL_FAILURE(ExpectActorsConsistent(*scene));
    EXPECT_TRUE(scene->GetTree().Validate());
}

// ---------------------------------------------------------------------------------------
// Convex Hull

TEST(ConvexHullScene, AlwaysDrawsAConvexOutlineThroughItsPoints)
{
    SeedRandom(21);
    std::unique_ptr<ConvexHull> scene = MakeScene<ConvexHull>();
    Settings settings;
    // Makes the scene replace its points by itself, so that the 500 frames look at many different
    // hulls.
    scene->Keyboard('a');

    int32 pointsLeftOut = 0;
    int32 pointsInsideAnEdge = 0;
    for (int32 frame = 0; frame < 500; ++frame)
    {
        // Copied before the frame, since the automatic mode may replace the points during the
        // step. The outline drawn in this frame belongs to the old ones.
        std::vector<peVec2> points(scene->GetPoints(), scene->GetPoints() + ConvexHull::e_count);
        RunFrame(*scene, settings);
        const RecordingDraw& picture = Picture(*scene);
        ASSERT_EQ(picture.polygons.size(), 1u);
        const std::vector<peVec2>& hull = picture.polygons[0].vertices;
        ASSERT_GE(hull.size(), 3u);

        // Every corner is one of the points, and every turn is strictly to the left.
        const int32 n = int32(hull.size());
        for (int32 i = 0; i < n; ++i)
        {
            bool isPoint = false;
            for (const peVec2& point : points)
            {
                // Compared without tolerance, as the hull may choose among the points but must not
                // change them.
                isPoint = isPoint || SamePoint(point, hull[i]);
            }
            ASSERT_TRUE(isPoint) << "corner " << i << " is no point, frame " << frame;
            peVec2 e1 = hull[(i + 1) % n] - hull[i];
            peVec2 e2 = hull[(i + 2) % n] - hull[(i + 1) % n];
            // A straight run gives a cross product of 0 and fails, so a point in the middle of an
            // edge may not be a corner. For edges (1, 0) and (0, 1) the product is 1, a turn to
            // the left.
            ASSERT_GT(peCross(e1, e2), 0.0f) << "not convex at corner " << (i + 1) % n;
        }

        // Every point is inside the outline or on it.
        for (const peVec2& point : points)
        {
            for (int32 i = 0; i < n; ++i)
            {
                peVec2 edge = hull[(i + 1) % n] - hull[i];
                float32 side = peCross(edge, point - hull[i]);
                // The cross product is the edge length times the signed distance from the edge.
                // Scaling the limit by the length therefore allows every point the same 1e-4
                // outside, whether the edge is long or short.
                ASSERT_GE(side, -1e-4f * edge.Length())
                    << "a point outside the outline at frame " << frame;
                // A point clamped onto the middle of a border edge is no corner.
                float32 along = peDot(edge, point - hull[i]);
                // On the line and strictly between both ends. For an edge of (4, 0), a point 1
                // along it gives 4, which lies between 0 and 16, while the corners themselves give
                // 0 and 16 and are not counted.
                if (side == 0.0f && 0.0f < along && along < peDot(edge, edge))
                {
                    ++pointsInsideAnEdge;
                }
            }
        }
        pointsLeftOut += ConvexHull::e_count - n;
    }
    EXPECT_GT(pointsLeftOut, 500) << "few points were left out of the hull";
    // Makes sure that the hard case for a hull, points in line on one edge, did occur.
    EXPECT_GT(pointsInsideAnEdge, 0) << "no point ever lay in the middle of a hull edge";
}

TEST(ConvexHullScene, LabelsEachPointAndKeepsPointsUntilAsked)
{
    SeedRandom(22);
    std::unique_ptr<ConvexHull> scene = MakeScene<ConvexHull>();
    Settings settings;
    std::vector<peVec2> points(scene->GetPoints(), scene->GetPoints() + ConvexHull::e_count);
    // Two frames without a key in between, so that points which changed on their own would differ
    // from the copy.
    RunFrame(*scene, settings);
    RunFrame(*scene, settings);

    const RecordingDraw& picture = Picture(*scene);
    std::vector<std::string> text = picture.ScreenText();
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0], "Press g to generate a new random convex hull");
    std::vector<HeadlessDebugDraw::TextLine> labels;
    for (const HeadlessDebugDraw::TextLine& line : picture.GetLines())
    {
        // The scene's one screen line is split off, which leaves the labels in the order of the
        // points.
        if (!line.onScreen)
        {
            labels.push_back(line);
        }
    }
    ASSERT_EQ(labels.size(), size_t(ConvexHull::e_count));
    ASSERT_EQ(picture.points.size(), size_t(ConvexHull::e_count));
    for (int32 i = 0; i < ConvexHull::e_count; ++i)
    {
        EXPECT_TRUE(SamePoint(scene->GetPoints()[i], points[i])) << "points change without a key";
        EXPECT_LE(std::abs(points[i].x), 8.0f);
        EXPECT_LE(std::abs(points[i].y), 8.0f);
        EXPECT_EQ(labels[i].text, std::to_string(i));
        // The label stands slightly up and to the right of its point. The sum is formed the same
        // way here, so it can be compared exactly.
        EXPECT_TRUE(SamePoint(labels[i].p, points[i] + peVec2(0.05f, 0.05f)));
        EXPECT_TRUE(SamePoint(picture.points[i].p, points[i]));
        EXPECT_EQ(picture.points[i].size, 2.0f);
    }

    scene->Keyboard('g');
    bool changed = false;
    for (int32 i = 0; i < ConvexHull::e_count; ++i)
    {
        // One point that moved is enough, so a new point that happens to equal the old one does no
        // harm.
        changed = changed || !SamePoint(scene->GetPoints()[i], points[i]);
    }
    EXPECT_TRUE(changed) << "'g' generates new points";
}

// ---------------------------------------------------------------------------------------
// Edge Shapes

TEST(EdgeShapesScene, GroundFollowsTheCosineCurveWithoutGaps)
{
    std::unique_ptr<EdgeShapes> scene = MakeScene<EdgeShapes>();
    std::vector<const peEdgeShape*> edges;
    for (const peFixture* f = scene->GetGroundBody()->GetFixtureList(); f; f = f->GetNext())
    {
        ASSERT_EQ(f->GetType(), peShape::e_edge);
        // The list begins with the fixture added last. Putting each one at the front turns the
        // order round, so that edges[0] is the leftmost edge.
        edges.insert(edges.begin(), static_cast<const peEdgeShape*>(f->GetShape()));
    }
    ASSERT_EQ(edges.size(), 80u);
    for (int32 k = 0; k < 80; ++k)
    {
        const peEdgeShape* edge = edges[k];
        // Edge 0 runs from -20 to -19.5 and edge 79 from 19.5 to 20. Multiples of a half are exact
        // in floating point, so these can be compared for equality.
        EXPECT_EQ(edge->m_vertex1.x, -20.0f + 0.5f * k);
        EXPECT_EQ(edge->m_vertex2.x, -19.5f + 0.5f * k);
        // The height follows 2 * cos(pi * x / 10). At x = -20 the angle is two full turns of pi,
        // the cosine is 1 and the height 2.
        EXPECT_NEAR(edge->m_vertex1.y, 2.0f * std::cos(edge->m_vertex1.x * pe_piValue / 10.0f),
                    1e-5f);
        if (k > 0)
        {
            // Neighbouring edges must share their end point exactly, with no tolerance, so that no
            // gap is left between them.
            EXPECT_TRUE(SamePoint(edge->m_vertex1, edges[k - 1]->m_vertex2)) << "gap at " << k;
        }
    }
}

TEST(EdgeShapesScene, RayPointsDownAndFindsTheNearestHit)
{
    SeedRandom(31);
    std::unique_ptr<EdgeShapes> scene = MakeScene<EdgeShapes>();
    for (unsigned char key : {'1', '2', '3', '4', '5', '1', '3', '5'})
    {
        scene->Keyboard(key);
    }
    // One slot for each of the eight keys. The poses are read before any frame has run, so the
    // height is still that of the drop.
    for (int32 slot = 0; slot < 8; ++slot)
    {
        peBody* body = scene->GetDropper().GetBody(slot);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetType(), pe_dynamicBody);
        EXPECT_GE(body->GetPosition().y, 10.0f);
        EXPECT_EQ(body->GetFixtureList()->GetDensity(), 20.0f);
        // Unlike in Ray-Cast, the shapes carry no index, because this scene has no shape that the
        // ray ignores.
        EXPECT_EQ(body->GetUserData(), nullptr);
    }

    Settings settings;
    int32 groundHits = 0;
    int32 shapeHits = 0;
    for (int32 frame = 0; frame < 1440; ++frame)
    {
        RunFrame(*scene, settings);
        const EdgeShapes::Ray& ray = scene->GetRay();
        ASSERT_LE(ray.p2.y, ray.p1.y) << "the ray points up at frame " << frame;
        ASSERT_NEAR(peDistanceBetween(ray.p1, ray.p2), 25.0f, 1e-4f);

        float32 fraction;
        // The reference cast looks at the world as it is after the frame, so it agrees only if the
        // scene casts its ray after stepping the bodies.
        const peFixture* nearest =
            BruteForceNearest(scene->GetWorld(), ray.p1, ray.p2, Never, &fraction);
        // Both must find something or both nothing. The point is compared afterwards, and only if
        // there was a hit.
        ASSERT_EQ(ray.fixture == nullptr, nearest == nullptr) << "frame " << frame;
        if (nearest != nullptr)
        {
            peVec2 expected = ray.p1 + fraction * (ray.p2 - ray.p1);
            ASSERT_TRUE(SamePoint(ray.point, expected, 1e-4f)) << "frame " << frame;
            // Hits on the ground and on the shapes are counted apart, since the ground alone could
            // otherwise hide that no dropped shape was ever met.
            bool ground = ray.fixture->GetBody() == scene->GetGroundBody();
            groundHits += ground ? 1 : 0;
            shapeHits += ground ? 0 : 1;
        }
    }
    EXPECT_GT(groundHits, 100);
    EXPECT_GT(shapeHits, 0) << "the ray never met a dropped shape";

    // The shapes came to rest on the waves, none fell through.
    for (int32 slot = 0; slot < 8; ++slot)
    {
        peVec2 p = scene->GetDropper().GetBody(slot)->GetPosition();
        // The centre may lie at most 1 below the curve at its own x. A body that had fallen
        // through would be far lower by now, and the second check shows that it did leave the drop
        // height.
        EXPECT_GT(p.y, 2.0f * std::cos(p.x * pe_piValue / 10.0f) - 1.0f) << "shape " << slot;
        EXPECT_LT(p.y, 10.0f);
    }
    std::vector<std::string> text = Picture(*scene).ScreenText();
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0], "Press 1-5 to drop stuff");
}

// ---------------------------------------------------------------------------------------
// Polygon Shapes

// Fixtures of active bodies whose shapes overlap the scene's query circle.
int32 CountOverlapping(peWorld* world)
{
    // The circle's centre is held in the shape itself, so it is used with the identity transform
    // and its coordinates are world coordinates.
    peCircleShape circle;
    circle.m_radius = 2.0f;
    circle.m_p.Set(0.0f, 1.1f);
    peTransform identity;
    identity.SetIdentity();
    int32 count = 0;
    for (peBody* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        for (peFixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            // Inactive bodies are left out before the overlap test, since the scene's query must
            // not find them either.
            if (body->IsActive() &&
                peTestOverlap(f->GetShape(), 0, &circle, 0, body->GetTransform(), identity))
            {
                ++count;
            }
        }
    }
    return count;
}

TEST(PolyShapesScene, HighlightsAtMostFourOverlappingFixturesCountingTheGround)
{
    SeedRandom(41);
    std::unique_ptr<PolyShapes> scene = MakeScene<PolyShapes>();
    Settings settings;
    int32 fullFrames = 0;
    int32 partFrames = 0;
    for (int32 frame = 0; frame < 600; ++frame)
    {
        // Drops a body every 40 frames up to frame 360, ten in all, going through the five shapes
        // twice: frame 80 presses '3' and frame 200 presses '1' again.
        if (frame % 40 == 0 && frame < 400)
        {
            scene->Keyboard(static_cast<unsigned char>('1' + (frame / 40) % 5));
        }
        RunFrame(*scene, settings);

        int32 count = scene->GetHighlightCount();
        // The scene stops at four fixtures. The ground is among those counted here, so it can take
        // one of the four places.
        ASSERT_EQ(count, std::min(4, CountOverlapping(scene->GetWorld()))) << "frame " << frame;
        fullFrames += count == 4 ? 1 : 0;
        partFrames += (count > 0 && count < 4) ? 1 : 0;

        // The ground edge counts but is not drawn; the others are outlined in pale yellow,
        // after the circle itself.
        int32 drawnShapes = 0;
        for (int32 i = 0; i < count; ++i)
        {
            drawnShapes += scene->GetHighlighted(i)->GetType() != peShape::e_edge ? 1 : 0;
        }
        const RecordingDraw& picture = Picture(*scene);
        int32 yellow = 0;
        for (const RecordingDraw::Polygon& polygon : picture.polygons)
        {
            // The highlight colour tells these outlines from everything else drawn in the frame.
            // Polygons and circles are recorded in separate lists, so both are searched.
            yellow += SameColor(polygon.color, peColor(0.95f, 0.95f, 0.6f)) ? 1 : 0;
        }
        for (const RecordingDraw::Circle& circle : picture.circles)
        {
            yellow += SameColor(circle.color, peColor(0.95f, 0.95f, 0.6f)) ? 1 : 0;
        }
        ASSERT_EQ(yellow, drawnShapes) << "frame " << frame;
        // back() may not be called on an empty list, so this has to stop the test first.
        ASSERT_FALSE(picture.circles.empty());
        // The query circle is drawn after the highlighted circles, which makes it the last one.
        const RecordingDraw::Circle& query = picture.circles.back();
        EXPECT_TRUE(SameColor(query.color, peColor(0.4f, 0.7f, 0.8f)));
        EXPECT_EQ(query.radius, 2.0f);
        EXPECT_TRUE(SamePoint(query.center, peVec2(0.0f, 1.1f)));
    }
    // Both counts are needed: full frames show that the limit was reached, partly filled ones that
    // fewer fixtures are reported correctly too.
    EXPECT_GT(fullFrames, 0) << "the circle never held four fixtures";
    EXPECT_GT(partFrames, 0);

    std::vector<std::string> text = Picture(*scene).ScreenText();
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0], "Press 1-5 to drop stuff");
    EXPECT_EQ(text[1], "Press 'a' to (de)activate some bodies");
    EXPECT_EQ(text[2], "Press 'd' to destroy a body");
}

TEST(PolyShapesScene, DeactivatedBodiesAreNotFound)
{
    SeedRandom(42);
    std::unique_ptr<PolyShapes> scene = MakeScene<PolyShapes>();
    Settings settings;
    // Drops six boxes with 60 frames between them, so that each has time to fall towards the
    // circle before the next one comes.
    for (int32 i = 0; i < 6; ++i)
    {
        scene->Keyboard('4');
        for (int32 frame = 0; frame < 60; ++frame)
        {
            RunFrame(*scene, settings);
        }
    }
    // Some of the bodies that 'a' switches off lie in the circle.
    bool evenSlotFound = false;
    for (int32 i = 0; i < scene->GetHighlightCount(); ++i)
    {
        // 'a' switches off the bodies in slots 0, 2 and 4. At least one of them must be
        // highlighted now, or the check that inactive bodies are not found would have nothing to
        // show.
        for (int32 slot = 0; slot < 6; slot += 2)
        {
            evenSlotFound = evenSlotFound || scene->GetHighlighted(i)->GetBody() ==
                                                 scene->GetDropper().GetBody(slot);
        }
    }
    ASSERT_TRUE(evenSlotFound);

    scene->Keyboard('a');
    for (int32 slot = 0; slot < 6; ++slot)
    {
        // The odd slots stay active, so there is still something that the query may find.
        EXPECT_EQ(scene->GetDropper().GetBody(slot)->IsActive(), slot % 2 == 1) << slot;
    }
    for (int32 frame = 0; frame < 60; ++frame)
    {
        RunFrame(*scene, settings);
        for (int32 i = 0; i < scene->GetHighlightCount(); ++i)
        {
            // Checked after each frame and not only once, as the remaining bodies may move when
            // the others stop holding them.
            ASSERT_TRUE(scene->GetHighlighted(i)->GetBody()->IsActive())
                << "a switched-off body was found";
        }
    }

    scene->Keyboard('a');
    for (int32 slot = 0; slot < 6; ++slot)
    {
        EXPECT_TRUE(scene->GetDropper().GetBody(slot)->IsActive()) << "'a' switches back";
    }

    // Counted just before the key, so the difference is due to that one destroyed body.
    int32 bodies = scene->GetWorld()->GetBodyCount();
    scene->Keyboard('d');
    EXPECT_EQ(scene->GetDropper().GetBody(0), nullptr);
    EXPECT_EQ(scene->GetWorld()->GetBodyCount(), bodies - 1);
    // One more frame after the destruction shows that the scene can still query and draw without
    // the body in slot 0.
    RunFrame(*scene, settings);
}

// ---------------------------------------------------------------------------------------
// Every scene of the group under random use of its keys, the mouse and bombs.

struct KeyMashCase
{
    // Must match a registry title exactly. It also gives the test its name, once spaces and dashes
    // are taken out.
    const char* title;
    // One character is picked at random for each press, so a repeated letter is pressed more
    // often: 'd' twice as often as 'm' in "12345ddm". The string may not be empty, because its
    // length is used as a divisor.
    const char* keys;
};

class KeyMash : public ::testing::TestWithParam<KeyMashCase>
{
};

// Only compares addresses and never reads through body, which is what allows it to be asked about
// a body that may have been destroyed.
bool InWorld(peWorld* world, const peBody* body)
{
    for (const peBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext())
    {
        if (b == body)
        {
            return true;
        }
    }
    return false;
}

TEST_P(KeyMash, KeepsEveryBodyFiniteAndEverySlotInTheWorld)
{
    const KeyMashCase& c = GetParam();
    int32 row = FindTestEntry(c.title);
    ASSERT_GE(row, 0) << c.title;
    SeedRandom(51);
    // Written as ::Test because inside a test body the plain name means the GoogleTest base class.
    // The registry's factory gives the scene its usual renderer, so RunFrame cannot be used and
    // its last two lines are repeated below.
    std::unique_ptr<::Test> scene(g_testEntries[row].factory());
    const int32 keyCount = int32(strlen(c.keys));
    Settings settings;
    for (int32 frame = 0; frame < 400; ++frame)
    {
        // Up to three presses come before the step, so several changes can meet in one frame.
        for (int32 press = RandomInt() % 4; press > 0; --press)
        {
            scene->Keyboard(static_cast<unsigned char>(c.keys[RandomInt() % keyCount]));
        }
        peVec2 p(RandomFloat(-10.0f, 10.0f), RandomFloat(0.0f, 20.0f));
        // Four of the eight values do something and the rest leave the frame alone. The events
        // come in no sensible order, so a button may go down twice or be released without having
        // been pressed.
        switch (RandomInt() % 8)
        {
        case 0:
            scene->MouseDown(p);
            break;
        case 1:
            scene->MouseMove(p);
            break;
        case 2:
            scene->MouseUp(p);
            break;
        case 3:
            scene->LaunchBomb();
            break;
        default:
            break;
        }
        // Pauses the last frame of every 50, such as 49 and 99, so that keys and mouse events also
        // reach a scene at rest.
        settings.paused = frame % 50 == 49 ? 1 : 0;
        scene->m_textRow = 30;
        scene->Step(&settings);

        peWorld* world = scene->GetWorld();
        for (peBody* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        {
            // A force or position that got out of hand shows up as an infinite or undefined
            // number, and stopping here names the first frame in which it happened.
            ASSERT_TRUE(body->GetPosition().IsValid()) << c.title << " frame " << frame;
            ASSERT_TRUE(std::isfinite(body->GetAngle()));
        }
        // Stays null for scenes without a dropper. The three that have one are asked in turn by
        // their own type, as each offers GetDropper itself.
        const ShapeDropper* dropper = nullptr;
        if (RayCast* rays = dynamic_cast<RayCast*>(scene.get()))
        {
            dropper = &rays->GetDropper();
        }
        else if (EdgeShapes* edges = dynamic_cast<EdgeShapes*>(scene.get()))
        {
            dropper = &edges->GetDropper();
        }
        else if (PolyShapes* shapes = dynamic_cast<PolyShapes*>(scene.get()))
        {
            dropper = &shapes->GetDropper();
        }
        // The null test is part of the loop condition, so a scene without a dropper skips the
        // loop.
        for (int32 slot = 0; dropper != nullptr && slot < ShapeDropper::e_maxBodies; ++slot)
        {
            const peBody* body = dropper->GetBody(slot);
            // An empty slot is fine, but a slot that is filled must point to a body the world
            // still has. A body destroyed without clearing its slot is caught here.
            ASSERT_TRUE(body == nullptr || InWorld(world, body))
                << c.title << " keeps a destroyed body in slot " << slot;
        }
        // This scene keeps its actors in a tree and not in bodies, so it gets the tree's own
        // checks after each frame.
        if (DynamicTreeTest* tree = dynamic_cast<DynamicTreeTest*>(scene.get()))
        {
            ASSERT_NO_FATAL_FAILURE(ExpectActorsConsistent(*tree));
            ASSERT_EQ(tree->GetRayMismatches(), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    GeometryScenes, KeyMash,
    ::testing::Values(KeyMashCase{"Distance Test", "adswqe"},
                      KeyMashCase{"PolyCollision", "adswqe"}, KeyMashCase{"Time of Impact", "ax"},
                      KeyMashCase{"Ray-Cast", "12345ddm"}, KeyMashCase{"Dynamic Tree", "acdmmm"},
                      KeyMashCase{"Convex Hull", "ag"}, KeyMashCase{"Edge Shapes", "12345d"},
                      KeyMashCase{"Polygon Shapes", "12345ad"}),
    [](const ::testing::TestParamInfo<KeyMashCase>& info)
    {
        std::string name;
        for (const char* c = info.param.title; *c; ++c)
        {
            // GoogleTest accepts only letters, digits and underscores in a name, so "Ray-Cast"
            // becomes "RayCast". The cast to unsigned char is there because isalnum is undefined
            // for negative values other than EOF.
            if (isalnum(static_cast<unsigned char>(*c)))
            {
                name += *c;
            }
        }
        return name;
    });

} // namespace
