/*
 * Builds scenes without a window and checks the world, text and drawing that come out. The
 * registry tests go through g_testEntries: its titles are matched against the fixed application
 * order, and then each row's factory makes a fresh scene that is run for a few frames by hand. A
 * frame follows the same order each time: begin the renderer's frame, reset the text row, step the
 * scene, then draw the title. The later tests construct one scene class directly and compare its
 * bodies and joints with expected numbers, mostly before any step has moved them. They depend on
 * DynamicBodies returning bodies in creation order, so that an index stands for a known place in
 * the scene.
 */
#include "app/framework/DebugDraw.h"
#include "app/framework/Settings.h"
#include "app/framework/Test.h"
#include "app/scenes/Confined.h"
#include "app/scenes/DumpShell.h"
#include "app/scenes/Pyramid.h"
#include "app/scenes/SphereStack.h"
#include "app/scenes/Tiles.h"
#include "app/scenes/VerticalStack.h"
#include "engine/collision/peCircleShape.h"
#include "engine/dynamics/joints/pePrismaticJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Every scene title of the application, in list-box order.
const char* const s_applicationOrder[] = {"Trajectories",
                                          "Conveyor belts",
                                          "Convex Hull",
                                          "Varying Restitution",
                                          "Tumbler",
                                          "Tiles",
                                          "Dump Shell",
                                          "Gears",
                                          "Cantilever",
                                          "Character Collision",
                                          "Edge Test",
                                          "Body Types",
                                          "Shape Editing",
                                          "Car",
                                          "Apply Force",
                                          "Prismatic",
                                          "Vertical Stack",
                                          "SphereStack",
                                          "Revolute",
                                          "Pulleys",
                                          "Polygon Shapes",
                                          "Web",
                                          "RopeJoint",
                                          "One-Sided Platform",
                                          "Pinball",
                                          "Bullet Test",
                                          "Continuous Test",
                                          "Time of Impact",
                                          "Ray-Cast",
                                          "Confined",
                                          "Pyramid",
                                          "Quorrel's Walker",
                                          "Edge Shapes",
                                          "PolyCollision",
                                          "Bridge",
                                          "Breakable",
                                          "Chain",
                                          "Collision Filtering",
                                          "Collision Processing",
                                          "Compound Shapes",
                                          "Distance Test",
                                          "Dominos",
                                          "Dynamic Tree",
                                          "Sensor Test",
                                          "Slider Crank",
                                          "Varying Friction",
                                          "Add Pair Stress Test"};

// Walks the registry and the application order together. The registry may leave titles out, but
// those it has must appear in the same relative order.
TEST(SceneRegistry, ListsItsScenesInTheApplicationOrder)
{
    const int32 count = CountTestEntries();
    ASSERT_GE(count, 7) << "the seven stacking scenes at least";
    // The row just past the count is read on purpose: the table has to end with a row whose title
    // is null.
    EXPECT_EQ(g_testEntries[count].title, nullptr) << "the terminating row has no title";

    // Only moves forward through s_applicationOrder. For a registry that starts with "Tumbler" and
    // then "Tiles", it skips to 4, matches, becomes 5 and matches again at once.
    size_t next = 0;
    for (int32 i = 0; i < count; ++i)
    {
        const char* title = g_testEntries[i].title;
        while (next < sizeof(s_applicationOrder) / sizeof(s_applicationOrder[0]) &&
               strcmp(s_applicationOrder[next], title) != 0)
        {
            ++next;
        }
        // A title that is unknown, repeated or behind the current place runs the search off the
        // end of the array, so this one check catches all three. It must be fatal, because no
        // later row could match either.
        ASSERT_LT(next, sizeof(s_applicationOrder) / sizeof(s_applicationOrder[0]))
            << "row " << i << " '" << title << "' is unknown, repeated or out of order";
        // Steps past the matched title, so that a second row with the same title can't match it
        // again.
        ++next;
        // The lookup by title has to give back the row's own index, which also fails if an earlier
        // row carries the same title.
        EXPECT_EQ(FindTestEntry(title), i) << title;
    }
    EXPECT_EQ(FindTestEntry("Pyramid "), -1) << "titles match exactly";
}

// Every scene survives frames with every overlay, mouse use, keys and bombs.
class EveryScene : public ::testing::TestWithParam<int32>
{
};

// Runs once per registry row. Input comes after each step, so the next frame's step has to cope
// with whatever the keys, mouse and bomb did to the world; the input of the last frame is followed
// only by the scene's destruction.
TEST_P(EveryScene, RunsWithEveryOverlayAndInput)
{
    const SceneEntry& entry = g_testEntries[GetParam()];
    std::unique_ptr<::Test> scene(entry.factory());
    Settings settings;
    settings.showShapes = settings.showJoints = settings.showBoxes = settings.showPairs = 1;
    settings.showContactPoints = settings.showContactNormals = settings.showCentresOfMass = 1;
    settings.showStatistics = settings.showProfile = 1;

    // The checked cast proves that the scene draws through the headless renderer, whose recorded
    // lines and counts are read below.
    HeadlessDebugDraw* renderer = dynamic_cast<HeadlessDebugDraw*>(scene->GetRenderer());
    ASSERT_NE(renderer, nullptr) << entry.title;
    for (int32 frame = 0; frame < 5; ++frame)
    {
        renderer->BeginFrame();
        // Scene text starts at row 30, below the title, which is drawn at y = 15.
        scene->m_textRow = 30;
        scene->Step(&settings);
        // The title is drawn after the step so that it is the last line recorded; the check on the
        // last line after the loop relies on this.
        scene->DrawTitle(5, 15, entry.title);
        scene->MouseDown(peVec2(0.0f, 2.0f + frame));
        scene->MouseMove(peVec2(1.0f, 3.0f + frame));
        // Five frames give the keys c , x a and then c again, so a scene that reacts to c gets it
        // both at the start and after the other keys.
        scene->Keyboard("c,xa"[frame % 4]);
        scene->KeyboardUp('c');
        scene->MouseUp(peVec2(1.0f, 3.0f + frame));
        scene->LaunchBomb();
    }
    EXPECT_EQ(renderer->GetLines().back().text, entry.title);
    // Tool scenes that never step their world draw their own geometry instead of it.
    if (scene->GetStepsTaken() > 0)
    {
        EXPECT_GT(renderer->GetCounts().transforms, 0) << entry.title << " draws centres of mass";
    }
}

// At the start size the view is 440 pixels wide: every line of every scene, with the
// statistics, the profile and the paused line, ends before the panel.
TEST_P(EveryScene, TextEndsBeforeThePanelAtTheStartSize)
{
    // The scene gets no input here; only the text it prints by itself is measured.
    const SceneEntry& entry = g_testEntries[GetParam()];
    std::unique_ptr<::Test> scene(entry.factory());
    Settings settings;
    settings.showStatistics = settings.showProfile = 1;
    HeadlessDebugDraw* renderer = static_cast<HeadlessDebugDraw*>(scene->GetRenderer());
    renderer->SetTextWrap(true);
    int32 viewWidth, viewHeight;
    renderer->GetViewSize(&viewWidth, &viewHeight);
    // The limit below is computed from this width, so a different start size stops the test here.
    ASSERT_EQ(viewWidth, 440);
    for (int32 frame = 0; frame < 3; ++frame)
    {
        // Frames 0 and 1 run unpaused and frame 2 paused, so that the paused line is among those
        // read after the loop.
        settings.paused = frame == 2;
        renderer->BeginFrame();
        scene->m_textRow = 30;
        scene->Step(&settings);
        scene->DrawTitle(5, 15, entry.title);
    }
    for (const HeadlessDebugDraw::TextLine& line : renderer->GetLines())
    {
        // Lines that fell outside the view are not seen, so their width doesn't matter.
        if (line.onScreen)
        {
            // A character counts as 8 pixels wide. A line of 40 characters at x = 5 ends at 5 +
            // 320 = 325, and the right margin is taken off the 440 pixels before comparing.
            EXPECT_LE(line.x + 8 * int32(line.text.size()), viewWidth - e_textRightMargin)
                << entry.title << ": \"" << line.text << "\" runs under the panel";
        }
    }
}

// Range leaves out its end, so the terminating row with the null title is never used as a
// parameter. GoogleTest accepts only letters, digits and underscores in these names and needs them
// to be unique, so "One-Sided Platform" becomes OneSidedPlatform; two titles that differ only in
// punctuation or spaces would clash.
INSTANTIATE_TEST_SUITE_P(Registry, EveryScene, ::testing::Range(0, CountTestEntries()),
                         [](const ::testing::TestParamInfo<int32>& info)
                         {
                             std::string name;
                             for (const char* c = g_testEntries[info.param].title; *c; ++c)
                             {
                                 // The cast is needed because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 if (isalnum(static_cast<unsigned char>(*c)))
                                 {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

// Collects the dynamic bodies oldest first by inserting each at the front while walking the list.
// Static bodies are left out, so ground doesn't shift the indices. The pointers still belong to
// the world and are good only while the scene lives.
std::vector<peBody*> DynamicBodies(peWorld* world)
{
    std::vector<peBody*> bodies;
    for (peBody* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == pe_dynamicBody)
        {
            bodies.insert(bodies.begin(), body); // the list is newest first
        }
    }
    return bodies;
}

// Rows of 20, 19, and so on down to 1 box make 210. Index 19 therefore ends the first row, 20
// starts the second and 209 is the single box on top.
TEST(PyramidScene, RowsShrinkByOneAndShiftHalfABox)
{
    Pyramid scene;
    std::vector<peBody*> boxes = DynamicBodies(scene.GetWorld());
    ASSERT_EQ(boxes.size(), 210u);

    // First row: 20 boxes from (-7, 0.75) every 1.125; the last box is the top of the pyramid.
    EXPECT_EQ(boxes[0]->GetPosition().x, -7.0f);
    EXPECT_EQ(boxes[0]->GetPosition().y, 0.75f);
    EXPECT_FLOAT_EQ(boxes[19]->GetPosition().x, -7.0f + 19 * 1.125f);
    EXPECT_FLOAT_EQ(boxes[20]->GetPosition().x, -7.0f + 0.5625f) << "second row starts";
    EXPECT_FLOAT_EQ(boxes[20]->GetPosition().y, 2.0f);
    // The top box is 19 rows up, each shifted by half of 1.125: x = -7 + 10.6875 = 3.6875 and y =
    // 0.75 + 23.75 = 24.5.
    EXPECT_FLOAT_EQ(boxes[209]->GetPosition().x, -7.0f + 19 * 0.5625f);
    EXPECT_FLOAT_EQ(boxes[209]->GetPosition().y, 0.75f + 19 * 1.25f);
    EXPECT_EQ(boxes[0]->GetFixtureList()->GetDensity(), 5.0f);
}

// Steps the scene with default settings long enough for the pile to come to rest, then checks that
// it is still a pyramid.
TEST(PyramidScene, SettlesStandingAndFallsAsleep)
{
    Pyramid scene;
    Settings settings;
    for (int32 frame = 0; frame < 600; ++frame)
    {
        scene.Step(&settings);
    }

    std::vector<peBody*> boxes = DynamicBodies(scene.GetWorld());
    for (peBody* box : boxes)
    {
        ASSERT_FALSE(box->IsAwake()) << "every box rests after ten seconds";
    }
    // The rows start 0.25 apart and close up: the top box ends one box height per row up.
    peVec2 top = boxes.back()->GetPosition();
    // The top box starts at 24.5 and twenty gaps of 0.25 close beneath it, which leaves 19.5.
    // Losing a single row would put it near 18.5, well outside the tolerance.
    EXPECT_NEAR(top.y, 19.5f, 0.3f) << "the pyramid fell over";
    EXPECT_NEAR(top.x, -7.0f + 19 * 0.5625f, 0.3f) << "the pyramid leans";
}

// Five columns of 16 boxes, made one column after another. Body 37 is in column 37 / 16 = 2 at x =
// -5 and in row 37 % 16 = 5 at y = 0.752 + 7.7 = 8.452.
TEST(VerticalStackScene, BodiesCarryTheirIndexInColumnOrder)
{
    VerticalStack scene;
    std::vector<peBody*> boxes = DynamicBodies(scene.GetWorld());
    ASSERT_EQ(boxes.size(), 80u);
    const float32 columnX[] = {0.0f, -10.0f, -5.0f, 5.0f, 10.0f};
    for (int32 n = 0; n < 80; ++n)
    {
        const int32* index = static_cast<const int32*>(boxes[n]->GetUserData());
        // Fatal, because the next line reads through the pointer.
        ASSERT_NE(index, nullptr);
        EXPECT_EQ(*index, n);
        EXPECT_EQ(boxes[n]->GetPosition().x, columnX[n / 16]) << "body " << n;
        EXPECT_EQ(boxes[n]->GetPosition().y, 0.752f + 1.54f * (n % 16)) << "body " << n;
        EXPECT_EQ(boxes[n]->GetFixtureList()->GetFriction(), 0.3f);
    }
    // There is no bullet until the comma key is pressed.
    EXPECT_EQ(scene.GetBullet(), nullptr);
}

// Two comma presses must leave one extra body, not two, and the x between them must not add one.
// The scene isn't stepped, so position and velocity are still those the bullet was created with.
TEST(VerticalStackScene, CommaReplacesTheBullet)
{
    VerticalStack scene;
    int32 bodies = scene.GetWorld()->GetBodyCount();
    scene.Keyboard(',');
    scene.Keyboard('x');
    scene.Keyboard(',');

    peBody* bullet = scene.GetBullet();
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(scene.GetWorld()->GetBodyCount(), bodies + 1);
    EXPECT_TRUE(bullet->IsBullet());
    EXPECT_EQ(bullet->GetPosition().x, -31.0f);
    EXPECT_EQ(bullet->GetPosition().y, 5.0f);
    EXPECT_EQ(bullet->GetLinearVelocity().x, 400.0f);
    const peFixture* fixture = bullet->GetFixtureList();
    EXPECT_EQ(fixture->GetShape()->m_radius, 0.25f);
    EXPECT_EQ(fixture->GetDensity(), 20.0f);
    EXPECT_EQ(fixture->GetRestitution(), 0.05f);
}

// Balls of radius 1 stand 3 apart from y = 4 to y = 31, leaving a gap of 1 between neighbours.
// Without a step, gravity has not yet changed the starting speed.
TEST(SphereStackScene, TenBallsAreThrownDown)
{
    SphereStack scene;
    std::vector<peBody*> balls = DynamicBodies(scene.GetWorld());
    ASSERT_EQ(balls.size(), 10u);
    for (int32 i = 0; i < 10; ++i)
    {
        EXPECT_EQ(balls[i]->GetPosition().y, 4.0f + 3.0f * i);
        EXPECT_EQ(balls[i]->GetLinearVelocity().y, -50.0f);
        EXPECT_EQ(balls[i]->GetFixtureList()->GetShape()->m_radius, 1.0f);
    }
}

TEST(TilesScene, GroundTopIsAtZeroUnderThePyramid)
{
    Tiles scene;
    // 2000 ground tiles and the 210 boxes of the pyramid, one fixture each.
    EXPECT_EQ(scene.GetFixtureCount(), 2210);
    // One static body half a tile down carries all 2000 tiles.
    int32 staticBodies = 0;
    for (peBody* body = scene.GetWorld()->GetBodyList(); body; body = body->GetNext())
    {
        // A static body without fixtures carries no tiles, so it is not counted.
        if (body->GetType() == pe_staticBody && body->GetFixtureList() != nullptr)
        {
            ++staticBodies;
            EXPECT_EQ(body->GetPosition().y, -0.5f);
        }
    }
    // Also makes sure that the height check inside the loop ran.
    EXPECT_EQ(staticBodies, 1);
    // Each fixture has exactly one broad-phase proxy.
    EXPECT_EQ(scene.GetWorld()->GetProxyCount(), 2210);
}

// Each new ball is the newest body, so it is the last in creation order. Its centre must lie with
// x from -1 to 1 and y from 2 to 4.
TEST(ConfinedScene, EachCPressAddsABallNearTheBottomCentre)
{
    Confined scene;
    EXPECT_EQ(scene.GetWorld()->GetGravity().y, 0.0f);
    for (int32 press = 1; press <= 3; ++press)
    {
        scene.Keyboard('c');
        std::vector<peBody*> balls = DynamicBodies(scene.GetWorld());
        ASSERT_EQ(balls.size(), size_t(press));
        peBody* ball = balls.back();
        EXPECT_LE(std::abs(ball->GetPosition().x), 1.0f);
        EXPECT_LE(std::abs(ball->GetPosition().y - 3.0f), 1.0f);
        const peFixture* fixture = ball->GetFixtureList();
        EXPECT_EQ(fixture->GetShape()->m_radius, 2.0f);
        EXPECT_EQ(fixture->GetFriction(), 0.0f);
    }
    scene.Keyboard('d');
    EXPECT_EQ(DynamicBodies(scene.GetWorld()).size(), 3u) << "other keys add nothing";
}

TEST(DumpShellScene, RebuildsTheDumpedBodiesAndJoints)
{
    DumpShell scene;
    peWorld* world = scene.GetWorld();
    EXPECT_EQ(world->GetGravity().x, 0.0f);
    EXPECT_EQ(world->GetGravity().y, 0.0f);
    ASSERT_EQ(world->GetBodyCount(), 4) << "three dumped bodies and the framework's ground";

    std::vector<peBody*> bodies = DynamicBodies(world);
    // Only two of the four bodies are dynamic; one of the dumped bodies is not, nor is the ground.
    // The size check protects the indexing below.
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0]->GetPosition().x, 13.043478f);
    EXPECT_EQ(bodies[1]->GetPosition().x, 0.84782606f);
    EXPECT_EQ(bodies[0]->GetLinearDamping(), 0.5f);
    EXPECT_EQ(bodies[0]->GetFixtureList()->GetRestitution(), 0.5f);

    // The joint list is newest first: the revolute joint, then the prismatic one.
    ASSERT_EQ(world->GetJointCount(), 2);
    peJoint* revolute = world->GetJointList();
    // Relies on the joint count checked above; with a single joint there would be no second one to
    // read.
    peJoint* prismatic = revolute->GetNext();
    ASSERT_EQ(revolute->GetType(), peJointKind::revolute);
    ASSERT_EQ(prismatic->GetType(), peJointKind::prismatic);
    // The static cast is valid only because the joint's type was asserted just before.
    pePrismaticJoint* slider = static_cast<pePrismaticJoint*>(prismatic);
    // The joint's first body is the dynamic body created second, so swapping the ends or the
    // creation order fails here.
    EXPECT_EQ(slider->GetBodyA(), bodies[1]);
    EXPECT_EQ(slider->GetBodyB(), bodies[0]);
    EXPECT_FLOAT_EQ(slider->GetLocalAxisA().x, -1.0f) << "the axis is normalised";
    EXPECT_TRUE(slider->IsLimitEnabled());
    EXPECT_EQ(slider->GetLowerLimit(), -20.0f);
    EXPECT_EQ(slider->GetUpperLimit(), 0.0f);
    EXPECT_TRUE(slider->IsMotorEnabled());
    EXPECT_EQ(slider->GetMaxMotorForce(), 10.0f);
}
} // namespace
