/*
 * Checks the shell that runs the scenes: its camera and projection, keys, mouse, control panel,
 * scene switching, view fitting and help overlay. Most tests drive a Shell built on three stub
 * scenes and a fake window. What reaches a scene is written to one global log, and what the shell
 * asks of the window is kept in the host, so a test acts on the shell and then reads both.
 * Choosing a scene only marks it; EndFrame makes the switch, so tests call it before looking at
 * the new scene. The later tests use scenes placed out of view, the real scene registry, and the
 * help text functions directly.
 */
#include "app/framework/Shell.h"

#include "app/framework/HeadlessShellHost.h"
#include "app/framework/HelpOverlay.h"
#include "app/framework/Panel.h"
#include "app/framework/SceneKit.h"
#include "app/framework/Settings.h"
#include "app/framework/Test.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peWorld.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{

// What reached the running scene, in order, across every scene the shell made.
struct SceneLog
{
    // Each entry is the scene's name and what it received, such as "first key a" or "second down",
    // so a test can tell which scene got an input as well as which input it was.
    std::vector<std::string> events;
    // World points of the mouse presses and releases only. Steps and keys add an event but no
    // point, so an index into events is not an index into points.
    std::vector<peVec2> points;
    int created = 0;
    int destroyed = 0;
    // The -1 here and in the rate below means no step has run yet, so a test that expects a real
    // value fails if the shell never stepped the scene.
    int textRowAtStep = -1;
    float32 hertzAtStep = -1.0f;
    // The one field that tests write and scenes read: while it is set, every step shifts the
    // camera by one metre, as a scene that follows a body would.
    bool moveCameraInStep = false;
};

// Global because the scene factories are plain functions without arguments, which leaves no way to
// hand a scene its log.
SceneLog s_log;

// The overrides log and do not call the base class, so a step leaves the world as it stands and a
// key or click has no effect beyond its log entry.
class RecordingScene : public Test
{
public:
    explicit RecordingScene(const char* name) : m_name(name) { ++s_log.created; }
    ~RecordingScene() override { ++s_log.destroyed; }

    void Step(Settings* settings) override
    {
        s_log.events.push_back(m_name + " step");
        // The row is read at the start of the step, so it is the one the shell chose and not one
        // moved on by drawn text.
        s_log.textRowAtStep = m_textRow;
        s_log.hertzAtStep = settings->stepHertz;
        if (s_log.moveCameraInStep)
        {
            settings->cameraCentre.x += 1.0f;
        }
    }
    void Keyboard(unsigned char key) override
    {
        s_log.events.push_back(m_name + " key " + std::string(1, char(key)));
    }
    void KeyboardUp(unsigned char key) override
    {
        s_log.events.push_back(m_name + " keyup " + std::string(1, char(key)));
    }
    void MouseDown(const peVec2& p) override { Record("down", p); }
    void MouseUp(const peVec2& p) override { Record("up", p); }

    // Public so that a test can cast the running scene and see which of the three it is.
    std::string m_name;

private:
    // Adds the event and its point together, so the last point belongs to the last mouse event.
    void Record(const char* what, const peVec2& p)
    {
        s_log.events.push_back(m_name + " " + what);
        s_log.points.push_back(p);
    }
};

Test* CreateFirst()
{
    return new RecordingScene("first");
}
Test* CreateSecond()
{
    return new RecordingScene("second");
}
Test* CreateThird()
{
    return new RecordingScene("third");
}

// The row of null pointers ends the table. The shell is given no count, so it must find the three
// scenes from that end mark.
const SceneEntry s_entries[] = {
    {"First", CreateFirst},
    {"Second", CreateSecond},
    {"Third", CreateThird},
    {nullptr, nullptr},
};

// Stands in for the window: a viewport of 440 by 480 pixels, as a 640 by 480 window leaves
// beside the panel, and a record of what the shell asked of it.
class RecordingHost : public ShellHost
{
public:
    // Reads the two sizes below at each call, so a test can change them and then call Resize to
    // have the shell see another viewport.
    void GetViewportArea(int32* x, int32* y, int32* width, int32* height) override
    {
        *x = 0;
        *y = 0;
        *width = viewWidth;
        *height = viewHeight;
    }
    // Keeps the latest rectangle and counts the calls. The count shows whether a projection was
    // sent at all, which the rectangle cannot show when its values stay the same.
    void SetProjection(int32, int32, int32 width, int32 height, float32 l, float32 r, float32 b,
                       float32 t) override
    {
        ++projections;
        projectedWidth = width;
        projectedHeight = height;
        left = l;
        right = r;
        bottom = b;
        top = t;
    }
    void SyncPanel() override { ++syncs; }
    // Only notes the status and returns, so the shell object stays usable after a quit and a test
    // can go on to inspect it.
    void Quit(int32 status) override { quits.push_back(status); }

    int32 viewWidth = 440;
    int32 viewHeight = 480;
    int projections = 0;
    int32 projectedWidth = 0;
    int32 projectedHeight = 0;
    float32 left = 0.0f, right = 0.0f, bottom = 0.0f, top = 0.0f;
    int syncs = 0;
    std::vector<int32> quits;
};

// A new host, shell and first scene for each test. The first scene is made in the constructor,
// before SetUp, so the log's creation count is already above zero when a test body starts; tests
// compare counts with values they took themselves.
class ShellWithThreeScenes : public ::testing::Test
{
protected:
    // The Resize sends the first projection that the tests rely on: 640 by 480 for the window, of
    // which the host reports 440 by 480 as viewport.
    ShellWithThreeScenes() : shell(s_entries, &host) { shell.Resize(640, 480); }
    void SetUp() override
    {
        s_log.events.clear();
        s_log.points.clear();
        s_log.moveCameraInStep = false;
    }
    // Runs before the fixture's members are destroyed, so a scene deleted along with the shell is
    // counted in the new log. That is another reason to compare the counts as differences.
    void TearDown() override { s_log = SceneLog(); }

    // Sends the characters one at a time up to the terminating zero, as separate key presses with
    // no release.
    void Press(const char* keys)
    {
        for (const char* k = keys; *k != '\0'; ++k)
        {
            shell.Keyboard((unsigned char)*k);
        }
    }

    // Needs at least one event: back() on an empty vector is undefined.
    const std::string& LastEvent() const { return s_log.events.back(); }

    // Must stay declared before the shell, which is given its address: members are built in this
    // order and destroyed in reverse, so the host outlives the shell.
    RecordingHost host;
    Shell shell;
};

TEST_F(ShellWithThreeScenes, Start_RunsTheFirstSceneWithTheDefaultCamera)
{
    EXPECT_EQ(shell.GetTestCount(), 3);
    EXPECT_EQ(shell.GetTestIndex(), 0);
    EXPECT_EQ(shell.GetTestSelection(), 0);
    ASSERT_NE(shell.GetTest(), nullptr);
    // The cast holds because every factory in s_entries makes a RecordingScene.
    EXPECT_EQ(static_cast<RecordingScene*>(shell.GetTest())->m_name, "first");
    EXPECT_EQ(shell.GetViewZoom(), 1.0f);
    EXPECT_EQ(shell.GetSettings().cameraCentre, peVec2(0.0f, 20.0f));
    EXPECT_EQ(shell.GetSettingsHz(), 60.0f);
}

TEST_F(ShellWithThreeScenes, Projection_ShowsFiftyMetresOfHeightAtZoomOneWithTheViewportRatio)
{
    EXPECT_EQ(host.projectedWidth, 440);
    EXPECT_EQ(host.projectedHeight, 480);
    // Half of the 50 metre height is 25, and the width follows the viewport's ratio: 25 * 440 /
    // 480 is about 22.92. With the centre at (0, 20) the rectangle runs from -22.92 to 22.92 and
    // from -5 to 45.
    const float32 halfWidth = 25.0f * 440.0f / 480.0f;
    EXPECT_FLOAT_EQ(host.left, -halfWidth);
    EXPECT_FLOAT_EQ(host.right, halfWidth);
    EXPECT_FLOAT_EQ(host.bottom, -5.0f);
    EXPECT_FLOAT_EQ(host.top, 45.0f);

    // The rectangle follows the viewport the panel leaves free.
    host.viewWidth = 960;
    // The window is 1160 wide so that 960 remain beside the 200 pixel panel. 960 / 480 is 2, so
    // the half width becomes 25 * 2 = 50 while the height stays at 50 metres.
    shell.Resize(1160, 480);
    EXPECT_EQ(shell.GetWidth(), 1160);
    EXPECT_FLOAT_EQ(host.right, 50.0f);
    EXPECT_FLOAT_EQ(host.left, -50.0f);
}

TEST_F(ShellWithThreeScenes, ScreenToWorld_MapsWindowPixelsOntoTheVisibleRectangle)
{
    // Moves the centre off x = 0, so a conversion that forgot the camera's position would fail in
    // every case below.
    shell.KeyboardSpecial(e_keyRight);
    shell.KeyboardSpecial(e_keyRight); // centre (1, 20)
    const float32 halfWidth = 25.0f * 440.0f / 480.0f;
    struct Case
    {
        int32 x, y;
        peVec2 expected;
    };
    // In the last case the pixel lies a quarter of the way across and down: x is the centre less
    // half of the half width, and y is 45 - 0.25 * 50 = 32.5.
    const Case cases[] = {
        {0, 0, peVec2(1.0f - halfWidth, 45.0f)},     // top-left corner
        {440, 480, peVec2(1.0f + halfWidth, -5.0f)}, // bottom-right corner
        {220, 240, peVec2(1.0f, 20.0f)},             // centre
        {0, 480, peVec2(1.0f - halfWidth, -5.0f)},   // y counts down from the top
        {110, 120, peVec2(1.0f - 0.5f * halfWidth, 32.5f)},
    };
    for (const Case& c : cases)
    {
        peVec2 p = shell.ConvertScreenToWorld(c.x, c.y);
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f) << "pixel (" << c.x << ", " << c.y << ")";
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f) << "pixel (" << c.x << ", " << c.y << ")";
    }

    // Zooming scales the rectangle about the centre.
    shell.MouseWheel(1);
    // One notch up divides the zoom by 1.1, so the half height is 25 / 1.1, about 22.73, and the
    // top edge comes down from 45 to about 42.73.
    peVec2 corner = shell.ConvertScreenToWorld(0, 0);
    EXPECT_NEAR(corner.y, 20.0f + 25.0f / 1.1f, 1e-4f);
}

TEST_F(ShellWithThreeScenes, ZoomKeys_StopAtTheirLimitsButTheWheelGoesBeyond)
{
    // Each z multiplies the zoom by 1.1, and 1.1 to the power 32 is about 21.1, so the limit of 20
    // is met at the 32nd press and the other presses must leave it there.
    Press(std::string(100, 'z').c_str());
    EXPECT_EQ(shell.GetViewZoom(), Shell::maxKeyZoom) << "z shows more of the world up to 20";
    // At zoom 20 the view is 50 * 20 = 1000 metres high.
    EXPECT_FLOAT_EQ(host.top - host.bottom, 2.0f * 25.0f * 20.0f);
    shell.MouseWheel(-1);
    EXPECT_GT(shell.GetViewZoom(), Shell::maxKeyZoom) << "the wheel has no limit";
    // Beyond a limit the keys act on the zoom there: z never zooms in, x zooms in from it.
    const float32 wheeled = shell.GetViewZoom();
    // The zoom now lies past the key limit. Clamping the product to 20 would make z zoom in, so
    // the key has to leave such a zoom alone.
    Press("z");
    EXPECT_EQ(shell.GetViewZoom(), wheeled) << "z after a wheel zoom-out jumped to the limit";
    // x works from the zoom as it is, not from the limit: one press gives 0.9 of the wheeled zoom.
    Press("x");
    EXPECT_FLOAT_EQ(shell.GetViewZoom(), 0.9f * wheeled);

    // Going from 20 to 0.02 takes 66 factors of 0.9, so 200 presses reach the lower limit with
    // plenty to spare.
    Press(std::string(200, 'x').c_str());
    EXPECT_EQ(shell.GetViewZoom(), Shell::minKeyZoom) << "x shows less of the world down to 0.02";
    // The same two checks as at the upper limit, mirrored: now x must do nothing and z must leave
    // from the wheeled zoom.
    shell.MouseWheel(1);
    EXPECT_LT(shell.GetViewZoom(), Shell::minKeyZoom);
    const float32 close = shell.GetViewZoom();
    Press("x");
    EXPECT_EQ(shell.GetViewZoom(), close) << "x after a wheel zoom-in jumped to the limit";
    Press("z");
    EXPECT_FLOAT_EQ(shell.GetViewZoom(), 1.1f * close);
    EXPECT_TRUE(s_log.events.empty()) << "zoom keys must not reach the scene";
}

TEST_F(ShellWithThreeScenes, BracketKeys_WrapAroundTheRegistryAndSyncThePanel)
{
    struct Case
    {
        int32 start;
        unsigned char key;
        int32 expected;
    };
    // Each case starts on the scene where the one before ended, so as the table stands the loop
    // below has nothing to walk. It keeps the cases right if they are reordered.
    const Case cases[] = {
        {0, '[', 2}, {2, ']', 0}, {0, ']', 1}, {1, ']', 2}, {2, '[', 1}, {1, '[', 0},
    };
    for (const Case& c : cases)
    {
        // Ends for any start from 0 to 2 because ']' wraps from the last scene to the first.
        while (shell.GetTestSelection() != c.start)
        {
            shell.Keyboard(']');
        }
        // Taken after the walk, since the key presses of the walk sync the panel too.
        int syncs = host.syncs;
        shell.Keyboard(c.key);
        EXPECT_EQ(shell.GetTestSelection(), c.expected) << c.key << " on scene " << c.start;
        EXPECT_EQ(host.syncs, syncs + 1) << "the list box follows the key";
        // No EndFrame is called in this test, so the running scene stays the first one while the
        // selection moves.
        EXPECT_EQ(shell.GetTestIndex(), 0) << "the switch waits for the end of the frame";
    }
    EXPECT_TRUE(s_log.events.empty()) << "bracket keys must not reach the scene";
}

TEST_F(ShellWithThreeScenes, Keys_TheShellTakesItsOwnAndPassesTheRestToTheScene)
{
    Press("p");
    EXPECT_EQ(shell.GetSettings().paused, 1);
    Press("p");
    EXPECT_EQ(shell.GetSettings().paused, 0);
    EXPECT_TRUE(s_log.events.empty());

    Press("aw,");
    ASSERT_EQ(s_log.events.size(), 3u);
    EXPECT_EQ(s_log.events[0], "first key a");
    EXPECT_EQ(s_log.events[2], "first key ,");
    shell.KeyboardUp('w');
    EXPECT_EQ(LastEvent(), "first keyup w");

    EXPECT_TRUE(host.quits.empty());
    // 27 is the character code of Escape. The help is closed here; with it open the same key would
    // close the help instead.
    shell.Keyboard(27);
    ASSERT_EQ(host.quits.size(), 1u) << "Escape leaves the main loop";
    EXPECT_EQ(host.quits[0], 0) << "with exit status 0";
}

TEST_F(ShellWithThreeScenes, SpaceKey_LaunchesABombInsteadOfReachingTheScene)
{
    // Shows that the bomb found below comes from the key and was not there from the start.
    ASSERT_EQ(shell.GetTest()->GetBomb(), nullptr);
    Press(" ");
    peBody* bomb = shell.GetTest()->GetBomb();
    ASSERT_NE(bomb, nullptr);
    // No frame has run since the launch, so position and velocity are still the ones the bomb was
    // given.
    EXPECT_NEAR(bomb->GetPosition().y, 30.0f, 1e-5f);
    EXPECT_EQ(bomb->GetLinearVelocity().y, -150.0f);
    EXPECT_TRUE(s_log.events.empty());
}

TEST_F(ShellWithThreeScenes, SpecialKeys_PanByHalfAMetreAndHomeResets)
{
    struct Case
    {
        int32 key;
        peVec2 move;
    };
    // The centre starts at (0, 20) and the moves are multiples of a half, which floats hold
    // exactly, so the differences below can be compared without a tolerance.
    const Case cases[] = {
        {e_keyLeft, peVec2(-0.5f, 0.0f)}, {e_keyF1, peVec2(-0.5f, 0.0f)},
        {e_keyRight, peVec2(0.5f, 0.0f)}, {e_keyUp, peVec2(0.0f, 0.5f)},
        {e_keyDown, peVec2(0.0f, -0.5f)},
    };
    for (const Case& c : cases)
    {
        peVec2 before = shell.GetSettings().cameraCentre;
        int projections = host.projections;
        shell.KeyboardSpecial(c.key);
        peVec2 after = shell.GetSettings().cameraCentre;
        EXPECT_EQ(after.x - before.x, c.move.x) << "special key " << c.key;
        EXPECT_EQ(after.y - before.y, c.move.y) << "special key " << c.key;
        // The host must hear of each pan at once; without a new projection the picture would stay
        // where it was until some later update.
        EXPECT_EQ(host.projections, projections + 1) << "special key " << c.key;
    }

    // Modifier keys arrive as special keys too and change nothing.
    int projections = host.projections;
    peVec2 before = shell.GetSettings().cameraCentre;
    shell.KeyboardSpecial(112);
    EXPECT_EQ(shell.GetSettings().cameraCentre, before);
    EXPECT_EQ(host.projections, projections);

    // The cases above leave the centre at (-0.5, 20), and two presses bring the zoom to 1.21, so
    // Home has both a centre and a zoom to put back.
    Press("zz");
    shell.KeyboardSpecial(e_keyHome);
    EXPECT_EQ(shell.GetSettings().cameraCentre, peVec2(0.0f, 20.0f));
    EXPECT_EQ(shell.GetViewZoom(), 1.0f);
}

TEST_F(ShellWithThreeScenes, Restart_KeepsTheCameraAndASwitchResetsIt)
{
    Press("zz");
    shell.KeyboardSpecial(e_keyUp);
    const float32 zoom = shell.GetViewZoom();
    const peVec2 centre = shell.GetSettings().cameraCentre;
    // Guards the test itself: with the zoom still at 1, keeping it and resetting it would look the
    // same.
    ASSERT_NE(zoom, 1.0f);

    int created = s_log.created;
    int destroyed = s_log.destroyed;
    // Takes effect within the key press, unlike a switch, which waits for EndFrame. The counters
    // show the replacement; comparing scene pointers would not be reliable, as a new scene may get
    // the old one's address.
    Press("r");
    EXPECT_EQ(s_log.created, created + 1) << "r makes the scene again";
    EXPECT_EQ(s_log.destroyed, destroyed + 1) << "r deletes the old scene";
    shell.Restart();
    EXPECT_EQ(s_log.created, created + 2) << "the Restart button makes the scene again";
    EXPECT_EQ(s_log.destroyed, destroyed + 2);
    EXPECT_EQ(static_cast<RecordingScene*>(shell.GetTest())->m_name, "first");
    EXPECT_NE(shell.GetTest(), nullptr);
    EXPECT_EQ(shell.GetViewZoom(), zoom) << "restarting keeps the zoom";
    EXPECT_EQ(shell.GetSettings().cameraCentre, centre) << "restarting keeps the centre";

    Press("]");
    shell.EndFrame();
    EXPECT_EQ(shell.GetTestIndex(), 1);
    EXPECT_EQ(static_cast<RecordingScene*>(shell.GetTest())->m_name, "second");
    EXPECT_EQ(s_log.destroyed, destroyed + 3) << "the old scene is deleted on a switch";
    EXPECT_EQ(shell.GetViewZoom(), 1.0f) << "a switch resets the zoom";
    EXPECT_EQ(shell.GetSettings().cameraCentre, peVec2(0.0f, 20.0f)) << "and the centre";
    EXPECT_FLOAT_EQ(host.top, 45.0f) << "and updates the projection";

    // Without a new selection the end of a frame changes nothing.
    ::Test* running = shell.GetTest();
    shell.EndFrame();
    EXPECT_EQ(shell.GetTest(), running);
}

TEST_F(ShellWithThreeScenes, Buttons_PauseTogglesAndSingleStepPausesAfterOneStep)
{
    // A reference into the shell, so the values read below follow each button without being
    // fetched again.
    Settings& settings = shell.GetSettings();
    shell.Pause();
    EXPECT_EQ(settings.paused, 1);
    shell.Pause();
    EXPECT_EQ(settings.paused, 0);
    // Starts from a running shell, so the pause flag seen next was set by this call. No frame runs
    // here: the test covers the two flags that ask for one step and then a halt.
    shell.SingleStep();
    EXPECT_EQ(settings.paused, 1);
    EXPECT_EQ(settings.stepOnce, 1);

    shell.Exit(0);
    ASSERT_EQ(host.quits.size(), 1u);
    EXPECT_EQ(host.quits[0], 0);
}

TEST_F(ShellWithThreeScenes, Frame_StepsWithThePanelRateFromTextRowThirtyAndDrawsTheTitle)
{
    // GetSettingsHz returns a reference to the rate the panel edits. It is a separate value from
    // stepHertz in the settings, which the scene reads, so the frame has to carry it over.
    shell.GetSettingsHz() = 30.0f;
    // A row far from the start, as if earlier frames had moved it on; the frame must set it back
    // before the step or the scene's text would creep down the view.
    shell.GetTest()->m_textRow = 500;
    shell.StepFrame();
    EXPECT_EQ(s_log.hertzAtStep, 30.0f) << "the Hertz spinner's value is copied before the step";
    EXPECT_EQ(s_log.textRowAtStep, Shell::firstTextRow);

    // The cast relies on the scene drawing through the headless renderer.
    auto* renderer = static_cast<HeadlessDebugDraw*>(shell.GetTest()->GetRenderer());
    ASSERT_FALSE(renderer->GetLines().empty());
    // The stub scene writes no text of its own, and the title is expected as the last line of the
    // frame.
    const HeadlessDebugDraw::TextLine& title = renderer->GetLines().back();
    EXPECT_TRUE(title.onScreen);
    EXPECT_EQ(title.x, 5);
    EXPECT_EQ(title.y, 15);
    EXPECT_EQ(title.text, "First");

    // A scene that moves the camera gets the projection updated after its step.
    s_log.moveCameraInStep = true;
    // The step moves the camera after the frame has begun, so exactly one more projection is due,
    // sent once the step is over.
    int projections = host.projections;
    shell.StepFrame();
    EXPECT_EQ(host.projections, projections + 1);
    s_log.moveCameraInStep = false;
    // Counted afresh, because the frame before has just added one.
    projections = host.projections;
    shell.StepFrame();
    EXPECT_EQ(host.projections, projections) << "an unmoved camera needs no new projection";
}

TEST_F(ShellWithThreeScenes, LeftButton_ReachesTheSceneAtTheWorldPointShiftAloneAims)
{
    struct Case
    {
        int32 modifiers;
        bool aims;
    };
    // Aiming needs Shift and nothing else: with Control held as well the click is an ordinary one,
    // so the shell must compare the whole modifier value and not test the Shift bit alone.
    const Case cases[] = {
        {0, false},
        {e_shiftModifier, true},
        {e_shiftModifier | e_controlModifier, false},
        {e_controlModifier, false},
    };
    for (const Case& c : cases)
    {
        Press("r"); // a fresh scene: no aim left over from the last case
        // Making the scene again does not empty the log. The release of the case before is still
        // in it and would be taken for this case's first event.
        s_log.events.clear();
        s_log.points.clear();
        // Pixel (220, 240) is the middle of the 440 by 480 viewport, so the scene should receive
        // the camera centre, (0, 20).
        shell.Mouse(e_leftButton, e_buttonDown, c.modifiers, 220, 240);
        EXPECT_EQ(shell.GetTest()->IsAimingBomb(), c.aims) << "modifiers " << c.modifiers;
        if (!c.aims)
        {
            ASSERT_EQ(s_log.events.size(), 1u);
            EXPECT_EQ(s_log.events[0], "first down");
            EXPECT_NEAR(s_log.points[0].x, 0.0f, 1e-4f);
            EXPECT_NEAR(s_log.points[0].y, 20.0f, 1e-4f);
        }
        // The release reaches the scene in every case, aiming or not. It is sent at pixel (0, 0),
        // whose y is 45, so it cannot be mistaken for the point of the press.
        shell.Mouse(e_leftButton, e_buttonUp, c.modifiers, 0, 0);
        EXPECT_EQ(LastEvent(), "first up");
        EXPECT_NEAR(s_log.points.back().y, 45.0f, 1e-4f);
    }

    // The middle button does nothing.
    s_log.events.clear();
    shell.Mouse(e_middleButton, e_buttonDown, 0, 10, 10);
    EXPECT_TRUE(s_log.events.empty());
}

TEST_F(ShellWithThreeScenes, RightDrag_PansSoThatTheGrabbedPointStaysUnderThePointer)
{
    shell.Mouse(e_rightButton, e_buttonDown, 0, 100, 100);
    peVec2 grabbed = shell.ConvertScreenToWorld(100, 100);
    // At zoom 1 a pixel is 50 / 480, about 0.104 metres. Going from (100, 100) to (150, 120) must
    // therefore move the centre about 5.21 to the left and 2.08 up, and the later points also go
    // back across the start, so an error that adds up from step to step would show.
    const int32 path[][2] = {{150, 120}, {90, 300}, {400, 10}};
    for (const auto& to : path)
    {
        shell.MouseMotion(to[0], to[1]);
        // Converted with the camera as the drag has just left it, so the point matches only if the
        // pan cancelled the pointer's movement.
        peVec2 under = shell.ConvertScreenToWorld(to[0], to[1]);
        EXPECT_NEAR(under.x, grabbed.x, 1e-3f) << "pointer at (" << to[0] << ", " << to[1] << ")";
        EXPECT_NEAR(under.y, grabbed.y, 1e-3f) << "pointer at (" << to[0] << ", " << to[1] << ")";
    }

    shell.Mouse(e_rightButton, e_buttonUp, 0, 400, 10);
    peVec2 centre = shell.GetSettings().cameraCentre;
    // A far jump of the pointer, so a drag still held after the release would move the centre
    // visibly.
    shell.MouseMotion(10, 10);
    EXPECT_EQ(shell.GetSettings().cameraCentre, centre) << "released: motion no longer pans";
}

TEST_F(ShellWithThreeScenes, ZoomAt_ScalesTheViewAndKeepsThePointUnderThePixel)
{
    const struct
    {
        // The cases build on each other: the zoom goes from 1 to 0.5, 1.5, 1.35 and stays at 1.35.
        // In the first, pixel (100, 100) lies over (-12.5, 34.58), so halving the zoom about it
        // must bring the centre to about (-6.25, 27.29).
        float32 factor;
        int32 x, y;
    } cases[] = {{0.5f, 100, 100}, {3.0f, 10, 400}, {0.9f, 220, 240}, {1.0f, 0, 0}};
    for (const auto& c : cases)
    {
        float32 zoom = shell.GetViewZoom();
        peVec2 before = shell.ConvertScreenToWorld(c.x, c.y);
        shell.ZoomAt(c.factor, c.x, c.y);
        peVec2 after = shell.ConvertScreenToWorld(c.x, c.y);
        EXPECT_FLOAT_EQ(shell.GetViewZoom(), zoom * c.factor);
        EXPECT_NEAR(after.x, before.x, 1e-3f) << "factor " << c.factor;
        EXPECT_NEAR(after.y, before.y, 1e-3f) << "factor " << c.factor;
    }
    float32 zoom = shell.GetViewZoom();
    // Zero would collapse the view, a negative factor would mirror it, and an infinite or
    // undefined one would spoil each later zoom, as the zoom is built up by multiplying. A zoom
    // that became NaN is caught too, because NaN equals nothing.
    for (float32 bad : {0.0f, -2.0f, std::numeric_limits<float32>::infinity(),
                        std::numeric_limits<float32>::quiet_NaN()})
    {
        shell.ZoomAt(bad, 50, 50);
        EXPECT_EQ(shell.GetViewZoom(), zoom) << "factor " << bad << " changes nothing";
    }
    EXPECT_TRUE(s_log.events.empty()) << "zooming must not reach the scene";
}

TEST_F(ShellWithThreeScenes, Panel_HoldsTheControlsInOrderWithTheirBindingsAndLimits)
{
    Panel panel;
    shell.BuildPanel(panel);
    // Layout has to run before the content height or the controls' faces are read; 200 by 480 is
    // the panel's share of the default window.
    panel.Layout(200, 480);
    EXPECT_LE(panel.GetContentHeight(), 480) << "every control fits the default window";

    // The empty labels are controls as well, such as the scene list at index 1 and the rows that
    // hold two buttons, so adding or moving one shifts the index of everything after it.
    const char* labels[] = {
        "Tests",
        "",
        "",
        "Vel Iters",
        "Pos Iters",
        "Hertz",
        "Workers",
        "Warm Starting",
        "Time of Impact",
        "Sub-Stepping",
        "Soft-Step Solver",
        "Sub-Steps",
        "Draw",
        "Shapes",
        "Joints",
        "AABBs",
        "Pairs",
        "Contact Points",
        "Contact Normals",
        "Contact Forces",
        "Friction Forces",
        "Center of Masses",
        "Statistics",
        "Profile",
        "", // rows of two buttons
        "Pause",
        "Single Step",
        "",
        "Restart",
        "Fit",
        "",
        "Help",
        "Quit",
    };
    // Stops the test on a different count, since the loop below indexes labels by control and
    // could otherwise read past its end.
    ASSERT_EQ(panel.GetControlCount(), int(sizeof(labels) / sizeof(labels[0])));
    for (int i = 0; i < panel.GetControlCount(); ++i)
    {
        EXPECT_EQ(panel.GetControl(i).label, labels[i]) << "control " << i;
    }
    // Relies on the order just checked: the controls after "Draw" up to and including "Profile"
    // are the group's children.
    int draw = panel.FindControl("Draw");
    for (int i = draw + 1; i <= panel.FindControl("Profile"); ++i)
    {
        EXPECT_EQ(panel.GetControl(i).parent, draw) << labels[i] << " sits in the Draw panel";
    }

    // The list holds every title with its index as id.
    const PanelControl& list = panel.GetControl(1);
    ASSERT_EQ(list.kind, e_panelListBox);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[2].text, "Third");
    EXPECT_EQ(list.items[2].id, 2);

    struct Limit
    {
        const char* label;
        float lower, upper;
    };
    const Limit limits[] = {{"Vel Iters", 1, 500}, {"Pos Iters", 0, 100}, {"Hertz", 5, 200}};
    for (const Limit& l : limits)
    {
        const PanelControl& c = panel.GetControl(panel.FindControl(l.label));
        EXPECT_EQ(c.lower, l.lower) << l.label;
        EXPECT_EQ(c.upper, l.upper) << l.label;
    }
}

TEST_F(ShellWithThreeScenes, Panel_GreysTheIterationsOrTheSubStepsByTheSolverInUse)
{
    Panel panel;
    shell.BuildPanel(panel);
    panel.Layout(200, 480);
    int velocity = panel.FindControl("Vel Iters");
    int position = panel.FindControl("Pos Iters");
    int subSteps = panel.FindControl("Sub-Steps");
    int solver = panel.FindControl("Soft-Step Solver");
    // Checks the starting state first, then the change to the other solver, then the change back,
    // so a control that is greyed but never freed again would fail.
    for (int softStep : {0, 1, 0})
    {
        // A click on the check box, as a user switches the solver.
        if ((shell.GetSettings().solver != 0) != (softStep != 0))
        {
            // The rectangle comes from the layout above. Two pixels in from its corner is enough
            // to hit the check box.
            const PanelRect& box = panel.GetControl(solver).face;
            panel.MouseDown(box.x + 2, box.y + 2);
            panel.MouseUp(box.x + 2, box.y + 2);
        }
        // Asserted first, since the checks below mean nothing if the click did not reach the
        // setting.
        ASSERT_EQ(shell.GetSettings().solver, softStep);
        EXPECT_EQ(panel.IsIdle(velocity), softStep != 0) << "the soft-step solver runs no iterations";
        EXPECT_EQ(panel.IsIdle(position), softStep != 0);
        EXPECT_EQ(panel.IsIdle(subSteps), softStep == 0) << "the default solver runs no sub-steps";
        EXPECT_FALSE(panel.IsIdle(solver));
        EXPECT_FALSE(panel.IsIdle(panel.FindControl("Hertz")));
    }
}

TEST_F(ShellWithThreeScenes, Panel_EditsReachTheSettingsAndTheButtonsActOnTheShell)
{
    Panel panel;
    shell.BuildPanel(panel);
    panel.Layout(200, 480);
    Settings& settings = shell.GetSettings();

    panel.StepSpinner(panel.FindControl("Vel Iters"), 2);
    EXPECT_EQ(settings.velocityIters, 10);
    // More steps down than the range allows, to run into the lower limit; the Hertz spinner below
    // is pushed past its upper limit in the same way.
    panel.StepSpinner(panel.FindControl("Pos Iters"), -10);
    EXPECT_EQ(settings.positionIters, 0) << "Pos Iters is clamped at 0";
    panel.StepSpinner(panel.FindControl("Hertz"), 500);
    EXPECT_EQ(shell.GetSettingsHz(), 200.0f) << "Hertz is clamped at 200";

    // Each Draw check box is bound to its own switch, in the order of the settings.
    int32* switches[] = {
        &settings.showShapes,        &settings.showJoints,         &settings.showBoxes,
        &settings.showPairs,         &settings.showContactPoints,  &settings.showContactNormals,
        &settings.showContactForces, &settings.showFrictionForces, &settings.showCentresOfMass,
        &settings.showStatistics,    &settings.showProfile};
    int first = panel.FindControl("Shapes");
    // Walks the 11 check boxes from "Shapes" to "Profile" next to the 11 settings. It compares
    // addresses, not values, so two boxes bound to each other's switch are found even when both
    // are on.
    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ(panel.GetControl(first + i).intVariable, switches[i])
            << panel.GetControl(first + i).label;
    }
    EXPECT_EQ(panel.GetControl(panel.FindControl("Warm Starting")).intVariable,
              &settings.warmStarting);
    EXPECT_EQ(panel.GetControl(panel.FindControl("Time of Impact")).intVariable,
              &settings.timeOfImpact);
    EXPECT_EQ(panel.GetControl(panel.FindControl("Sub-Stepping")).intVariable,
              &settings.subStepping);
    EXPECT_EQ(panel.GetControl(panel.FindControl("Soft-Step Solver")).intVariable,
              &settings.solver);
    EXPECT_EQ(panel.GetControl(panel.FindControl("Sub-Steps")).intVariable, &settings.subSteps);

    // Picking a title switches the scene at the end of the frame.
    panel.SelectListItem(1, 2);
    // The selection changes at the click, the running scene only in EndFrame.
    EXPECT_EQ(shell.GetTestSelection(), 2);
    shell.EndFrame();
    EXPECT_EQ(static_cast<RecordingScene*>(shell.GetTest())->m_name, "third");

    // Presses and releases at the same spot inside the face, looking the button up by label each
    // time. It needs the faces from the layout above.
    auto click = [&panel](const char* label)
    {
        const PanelRect& face = panel.GetControl(panel.FindControl(label)).face;
        panel.MouseDown(face.x + 2, face.y + 2);
        panel.MouseUp(face.x + 2, face.y + 2);
    };
    click("Single Step");
    EXPECT_EQ(settings.paused, 1);
    EXPECT_EQ(settings.stepOnce, 1);
    // The single step left the shell paused, so one press of Pause lets it run.
    click("Pause");
    EXPECT_EQ(settings.paused, 0);
    int created = s_log.created;
    // The third scene is running by now, so a restart that went back to the first one would be
    // noticed.
    click("Restart");
    EXPECT_EQ(s_log.created, created + 1);
    EXPECT_EQ(static_cast<RecordingScene*>(shell.GetTest())->m_name, "third")
        << "Restart makes the running scene again";
    click("Help");
    EXPECT_TRUE(shell.IsHelpShown());
    click("Help");
    EXPECT_FALSE(shell.IsHelpShown()) << "the Help button opens and closes the help";
    click("Quit");
    ASSERT_EQ(host.quits.size(), 1u);
    EXPECT_EQ(host.quits[0], 0) << "Quit ends with the button's id, 0";
}

// A box far below the start view, and a drawn outline of a shape that is not in the world,
// as the tool scenes draw them.
class FarAwayScene : public ::Test
{
public:
    // The box measures 10 and 5 to each side of its middle, so it covers x from 30 to 50 and y
    // from -65 to -55, below the start view, whose lower edge is at -5.
    FarAwayScene()
    {
        peBody* box = MakeBody(m_world, pe_staticBody, peVec2(40.0f, -60.0f));
        AddBox(box, 10.0f, 5.0f, 0.0f);
    }
    static ::Test* Create() { return new FarAwayScene; }
};

class DrawnOnlyScene : public ::Test
{
public:
    // The outline exists only while a step draws it, so the fit can learn of it only from a frame
    // that has been drawn. The corners cover x from -80 to -60 and y from -50 to -40.
    void Step(Settings* settings) override
    {
        ::Test::Step(settings);
        peVec2 corners[4] = {peVec2(-80.0f, -50.0f), peVec2(-60.0f, -50.0f),
                             peVec2(-60.0f, -40.0f), peVec2(-80.0f, -40.0f)};
        m_renderer->DrawPolygon(corners, 4, peColor(1.0f, 1.0f, 1.0f));
    }
    static ::Test* Create() { return new DrawnOnlyScene; }
};

const SceneEntry s_farEntries[] = {
    {"Far Away", FarAwayScene::Create},
    {"Drawn Only", DrawnOnlyScene::Create},
    {nullptr, nullptr},
};

// Runs one whole frame, so the scene moves on by a step. It looks for a text line that has both
// the message and the fit key's character, since a message that does not name the key would not
// help the user.
bool SaysNothingIsInView(Shell& shell)
{
    HeadlessDebugDraw* renderer = static_cast<HeadlessDebugDraw*>(shell.GetTest()->GetRenderer());
    // Starts a fresh record of the drawing; lines left from an earlier frame would otherwise still
    // be found after the view has been fitted.
    renderer->BeginFrame();
    shell.StepFrame();
    for (const HeadlessDebugDraw::TextLine& line : renderer->GetLines())
    {
        if (line.text.find("Nothing in view") != std::string::npos &&
            line.text.find(char(Shell::fitKey)) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

TEST(ShellFit, ASceneOutsideTheStartViewSaysSoAndFitFramesIt)
{
    struct Case
    {
        int32 index;
        peVec2 lower, upper; // what must come into view
        bool byKey;
    };
    // The rectangles are the extents of the two scenes above, in the order of s_farEntries. One
    // case fits by the key and the other by the call, which covers both ways in.
    const Case cases[] = {
        {0, peVec2(30.0f, -65.0f), peVec2(50.0f, -55.0f), true},
        {1, peVec2(-80.0f, -50.0f), peVec2(-60.0f, -40.0f), false},
    };
    for (const Case& c : cases)
    {
        RecordingHost host;
        Shell shell(s_farEntries, &host);
        shell.SelectTest(c.index);
        shell.EndFrame();
        shell.Resize(640, 480);
        const char* title = s_farEntries[c.index].title;
        // Besides checking the message, this draws the frame that the fit of the second scene
        // depends on, so it must come before the fit.
        EXPECT_TRUE(SaysNothingIsInView(shell)) << title << ": the start view shows nothing";

        if (c.byKey)
        {
            shell.Keyboard(Shell::fitKey);
        }
        else
        {
            shell.FitView();
        }
        float32 left, right, bottom, top;
        shell.GetWorldRect(&left, &right, &bottom, &top);
        EXPECT_LE(left, c.lower.x) << title;
        EXPECT_GE(right, c.upper.x) << title;
        EXPECT_LE(bottom, c.lower.y) << title;
        EXPECT_GE(top, c.upper.y) << title;
        // Framed, not lost in a wide view: the bodies fill most of one of its sides.
        float32 fill = peMax((c.upper.x - c.lower.x) / (right - left),
                             (c.upper.y - c.lower.y) / (top - bottom));
        // Only the tighter side can fill the view. In the first case the box is 20 by 10 in a view
        // of ratio 440 / 480: a width under 25 gives more than 0.8, while the height is then
        // filled to well under a half.
        EXPECT_GT(fill, 0.8f) << title;
        EXPECT_FLOAT_EQ(host.top, top) << title << ": the projection follows";
        EXPECT_FALSE(SaysNothingIsInView(shell)) << title << ": in view after the fit";
    }
}

TEST_F(ShellWithThreeScenes, HelpKey_TogglesTheHelpAndEscapeClosesItBeforeQuitting)
{
    Press("h");
    EXPECT_TRUE(shell.IsHelpShown());
    Press("h");
    EXPECT_FALSE(shell.IsHelpShown());
    Press("?");
    EXPECT_TRUE(shell.IsHelpShown());
    // The character 27, Escape, written so that it can go through Press.
    Press("\x1b");
    EXPECT_FALSE(shell.IsHelpShown()) << "Escape closes the help";
    EXPECT_TRUE(host.quits.empty()) << "and does not quit while the help is open";
    Press("\x1b");
    EXPECT_EQ(host.quits.size(), 1u) << "with nothing open Escape quits";
    EXPECT_TRUE(s_log.events.empty()) << "the help and fit keys are the shell's";
    Press("v");
    EXPECT_TRUE(s_log.events.empty());
}

// The keys the help names are the keys the shell takes, and no scene's.
TEST(ShellHelp, NoSceneUsesTheHelpOrTheFitKey)
{
    for (int32 i = 0; i < CountTestEntries(); ++i)
    {
        HeadlessShellHost host;
        // Passing the table from entry i on makes that scene the first of the shell's list, so it
        // is started at once, without a selection and an EndFrame.
        Shell shell(g_testEntries + i, &host);
        ::Test* scene = shell.GetTest();
        peWorld* world = scene->GetWorld();
        int32 bodies = world->GetBodyCount();
        int32 joints = world->GetJointCount();
        // The fit key is pressed while the help is open, and the second help key closes it again.
        // No frame is stepped in between, so a change in the counts below can come only from the
        // keys.
        shell.Keyboard(Shell::helpKey);
        shell.Keyboard(Shell::fitKey);
        shell.Keyboard(Shell::helpKey);
        EXPECT_EQ(shell.GetTest(), scene);
        EXPECT_EQ(world->GetBodyCount(), bodies) << g_testEntries[i].title;
        EXPECT_EQ(world->GetJointCount(), joints) << g_testEntries[i].title;
    }
}

TEST(ShellHelp, ListsTheShellKeysTheMouseAndTheScenesOwnLines)
{
    std::vector<std::string> sceneText = {"Keys: left = a, brake = s, right = d, hz down = q"};
    // The scene's line has 49 characters and the width is 40, so it has to be wrapped.
    std::vector<std::string> lines = HelpLines("Car", sceneText, "hz up = e", 40);
    // Searches line by line, so a part that the wrapping split in two is not found. "hz down = q"
    // therefore also checks that a key and its meaning stay together.
    auto has = [&lines](const std::string& part) {
        for (const std::string& line : lines)
        {
            if (line.find(part) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    };
    for (const char* part : {"Esc", "space", "Home", "F1", "F5", "F8", "right drag", "wheel", "Shift",
                             "Car", "hz down = q", "hz up = e"})
    {
        EXPECT_TRUE(has(part)) << "the help does not mention " << part;
    }
    EXPECT_TRUE(has(std::string(1, char(Shell::helpKey)) + " or ?"));
    EXPECT_TRUE(has(std::string(1, char(Shell::fitKey)) + " "));
    for (const std::string& line : lines)
    {
        // Allows one character more than the 40 columns asked for.
        EXPECT_LE(int32(line.size()), 41) << line;
    }
}

TEST(ShellHelp, AHostsOwnEntriesReplaceTheDesktopsUntilRestored)
{
    const HelpEntry keys[] = {{"p", "pause"}};
    const HelpEntry pointer[] = {{"wheel", "zoom about the pointer"}};
    // Builds the text at each call, so the same function gives the host's version and then the
    // desktop's, depending on the entries set at that moment.
    auto joined = []() {
        std::string all;
        for (const std::string& line : HelpLines("Car", {}, nullptr, 60))
        {
            all += line + "\n";
        }
        return all;
    };
    // The entries are global to the program and stay set after this test unless they are put back.
    SetHelpEntries(keys, 1, pointer, 1);
    std::string host = joined();
    // Null tables with zero counts bring the desktop's entries back. This is done before the
    // checks, so tests that run later find the usual help.
    SetHelpEntries(nullptr, 0, nullptr, 0);
    std::string desktop = joined();
    EXPECT_NE(host.find("zoom about the pointer"), std::string::npos) << host;
    EXPECT_EQ(host.find("F5"), std::string::npos) << host;
    EXPECT_EQ(host.find("centre"), std::string::npos) << host;
    EXPECT_NE(desktop.find("F5"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("zoom around the view's centre"), std::string::npos) << desktop;
}

TEST(ShellHelp, TheOverlayShowsTheRunningScenesLinesOverADarkBackdrop)
{
    HeadlessShellHost host;
    Shell shell(g_testEntries, &host);
    // Opened before the step, because the overlay is drawn as part of the frame.
    shell.ToggleHelp();
    HeadlessDebugDraw* renderer = static_cast<HeadlessDebugDraw*>(shell.GetTest()->GetRenderer());
    renderer->BeginFrame();
    shell.StepFrame();
    ASSERT_FALSE(shell.GetTest()->GetSceneText().empty()) << "the first scene writes its keys";
    bool shown = false;
    for (const HeadlessDebugDraw::ViewText& text : renderer->GetViewTexts())
    {
        // The line may be wrapped to the overlay's width.
        const std::string& first = shell.GetTest()->GetSceneText()[0];
        // A wrapped line begins with the same characters as the whole, so each drawn text is
        // compared as a prefix. The minimum of 20 characters keeps out short chance matches and
        // empty texts, which are a prefix of anything.
        shown = shown || (text.text.size() > 20 && first.compare(0, text.text.size(), text.text) == 0);
    }
    EXPECT_TRUE(shown) << "the scene's first line is in the help";
    ASSERT_FALSE(renderer->GetViewRects().empty());
    const HeadlessDebugDraw::ViewRect& backdrop = renderer->GetViewRects().back();
    EXPECT_GT(backdrop.alpha, 0.8f);
    EXPECT_GT(backdrop.width, 400.0f) << "the help covers the view";
}

TEST(ShellHelp, TheSceneSectionLeavesOutTheShellsOwnNotes)
{
    HeadlessShellHost host;
    Shell shell(g_testEntries, &host);
    HeadlessDebugDraw* renderer = static_cast<HeadlessDebugDraw*>(shell.GetTest()->GetRenderer());
    // Save, step, rewind: the rewind needs a saved state, and it leaves the status note this test
    // is about.
    shell.KeyboardSpecial(e_keyF5);
    shell.StepFrame();
    shell.KeyboardSpecial(e_keyF6);
    shell.ToggleHelp();
    renderer->BeginFrame();
    shell.StepFrame();
    const std::string note = shell.GetSessionStatus();
    ASSERT_EQ(note, "Rewound to the saved state");
    const std::vector<std::string>& text = shell.GetTest()->GetSceneText();
    ASSERT_FALSE(text.empty());
    // The note shares the list with the scene's own text, so the overlay has to tell the two
    // apart; the loop below checks that it does.
    EXPECT_EQ(text.back(), note) << "the note is drawn on the scene's text rows";
    bool firstLineShown = false;
    for (const HeadlessDebugDraw::ViewText& line : renderer->GetViewTexts())
    {
        EXPECT_EQ(line.text.find("Rewound"), std::string::npos)
            << "the help lists a shell note as the scene's: " << line.text;
        firstLineShown = firstLineShown || (line.text.size() > 20 &&
                                            text[0].compare(0, line.text.size(), line.text) == 0);
    }
    EXPECT_TRUE(firstLineShown) << "the scene's own lines stay in the help";
}

TEST(ShellHelp, AViewTooLowForTheHelpSaysHowManyLinesItLeavesOut)
{
    HeadlessDebugDraw renderer;
    const std::vector<std::string> sceneText = {"Keys: left = a, brake = s, right = d"};
    struct Case
    {
        int32 width, height;
        bool cut;
    };
    // One view with room for everything, one that is too low, and one that is also so narrow that
    // the smallest number of columns comes into play.
    for (const Case& view : {Case{640, 900, false}, Case{440, 200, true}, Case{190, 300, true}})
    {
        renderer.SetViewSize(view.width, view.height);
        renderer.BeginFrame();
        DrawHelpOverlay(&renderer, "Car", sceneText, nullptr);
        const std::vector<HeadlessDebugDraw::ViewText>& texts = renderer.GetViewTexts();
        ASSERT_FALSE(texts.empty());
        const std::string& last = texts.back().text;
        SCOPED_TRACE(std::to_string(view.width) + "x" + std::to_string(view.height) + ": " + last);
        // A search that may match only at position 0 tests whether the line starts with the dots.
        EXPECT_EQ(last.rfind("... ", 0) == 0, view.cut) << "a cut list ends on the count it leaves out";
        if (view.cut)
        {
            // The note counts what is not shown, itself replacing one line: all add up.
            int32 left = std::stoi(last.substr(4));
            // Has to work out the columns as the overlay does, with 32 pixels kept free and a
            // lower bound, or the help would wrap into a different number of lines than the one
            // drawn.
            int32 columns = (view.width - 32) / e_textCharWidth;
            size_t all = HelpLines("Car", sceneText, nullptr, peMax(e_minTextColumns, columns)).size();
            // The note takes a row but is no help line, hence the 1. If the help had 30 lines and
            // 12 texts were drawn, 11 would be help lines and the note would have to say 19.
            EXPECT_EQ(texts.size() - 1 + size_t(left), all);
            EXPECT_LE(int32(last.size()), peMax(e_minTextColumns, columns)) << "the note fits the view";
        }
        else
        {
            // The scene's line closes the help and, with 36 characters, fits the wide view without
            // wrapping, so finding it whole at the end shows that nothing was cut.
            EXPECT_EQ(last, sceneText[0]) << "a view tall enough shows the help to its end";
        }
    }
}
} // namespace
