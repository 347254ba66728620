/*
 * Runs scenes frame by frame without a window and checks stepping, text, mouse picking, bombs,
 * overlays, profiling and the random sequence. A typical test builds a small scene whose
 * constructor fills m_world, sets switches in Settings, calls RunFrame and then reads the world or
 * what the headless renderer recorded. Settings carries state between frames: a single-step
 * request is used up by the frame that serves it, while the pause switch stays. The recorded
 * drawing belongs to the latest frame, so results have to be read before the next RunFrame. The
 * last two tests check that the random numbers follow a fixed sequence and that starting a shell
 * or restarting a scene begins it again.
 */
#include "app/framework/HeadlessShellHost.h"
#include "app/framework/SceneKit.h"
#include "app/framework/Settings.h"
#include "app/framework/Test.h"
#include "engine/dynamics/joints/peMouseJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>
#include <cstdlib>
#include <cstdio>

namespace
{
// A scene with one ball falling freely from (0, 10), far from everything else.
class FallingBall : public Test
{
public:
    FallingBall()
    {
        // The scene also has a ground body without fixtures, so tests on this scene count two
        // bodies but one proxy.
        ball = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 10.0f));
        AddCircle(ball, 0.5f, 1.0f);
    }

    peBody* ball;
};

// The cast is unchecked. It holds as long as the scene was built with the default renderer or with
// a factory that returns a HeadlessDebugDraw.
HeadlessDebugDraw& Renderer(Test& scene)
{
    return *static_cast<HeadlessDebugDraw*>(scene.GetRenderer());
}

// One frame as the shell runs it.
void RunFrame(Test& scene, Settings& settings)
{
    // Starts a new recording, so counts and lines read afterwards come from this frame and do not
    // pile up over earlier ones.
    Renderer(scene).BeginFrame();
    // Drawing text moves this row down, so it has to go back to the first row before each step.
    scene.m_textRow = 30;
    scene.Step(&settings);
}

struct StepLengthCase
{
    const char* name;
    float32 hertz;
    int32 paused;
    int32 stepOnce;
    float32 expectedStep; ///< seconds
};

class StepLength : public ::testing::TestWithParam<StepLengthCase>
{
};

// Each case runs one frame from rest, so the ball's velocity reveals the step length: at 60 Hz it
// is -10/60, and with a step of zero it stays zero.
TEST_P(StepLength, FollowsHertzPauseAndSingleStep)
{
    const StepLengthCase& c = GetParam();
    FallingBall scene;
    Settings settings;
    settings.stepHertz = c.hertz;
    settings.paused = c.paused;
    settings.stepOnce = c.stepOnce;

    RunFrame(scene, settings);

    // Free fall from rest: one step of length h gives exactly h × gravity.
    EXPECT_EQ(scene.ball->GetLinearVelocity().y, c.expectedStep * -10.0f)
        << "expected a step of " << c.expectedStep << " s";
    // A frame with a zero-length step does not count as a step taken.
    EXPECT_EQ(scene.GetStepsTaken(), c.expectedStep > 0.0f ? 1 : 0);
    // This also holds at zero hertz, where the request is cleared although the world did not move.
    EXPECT_EQ(settings.stepOnce, 0) << "a paused step uses up the single-step request";
    EXPECT_EQ(settings.paused, c.paused) << "stepping never changes the pause switch";
}

// The case names become part of the test names, which may hold only letters, digits and
// underscores, hence no spaces in them.
INSTANTIATE_TEST_SUITE_P(
    Settings, StepLength,
    ::testing::Values(StepLengthCase{"Running60Hz", 60.0f, 0, 0, 1.0f / 60.0f},
                      StepLengthCase{"Running30Hz", 30.0f, 0, 0, 1.0f / 30.0f},
                      StepLengthCase{"ZeroHertz", 0.0f, 0, 0, 0.0f},
                      StepLengthCase{"NegativeHertz", -5.0f, 0, 0, 0.0f},
                      StepLengthCase{"Paused", 60.0f, 1, 0, 0.0f},
                      StepLengthCase{"PausedSingleStep", 60.0f, 1, 1, 1.0f / 60.0f},
                      StepLengthCase{"PausedSingleStepZeroHertz", 0.0f, 1, 1, 0.0f}),
    [](const ::testing::TestParamInfo<StepLengthCase>& info) { return info.param.name; });

TEST(SceneStep, SingleStep_RunsExactlyOneStepThenStaysPaused)
{
    FallingBall scene;
    Settings settings;
    settings.paused = 1;
    settings.stepOnce = 1;

    RunFrame(scene, settings);
    peVec2 afterStep = scene.ball->GetPosition();
    ASSERT_LT(afterStep.y, 10.0f) << "the single step should move the ball";

    // The ball has a downward speed by now, so it stands still in these frames only if their step
    // length is zero.
    for (int32 i = 0; i < 3; ++i)
    {
        RunFrame(scene, settings);
    }

    EXPECT_EQ(scene.GetStepsTaken(), 1);
    EXPECT_EQ(scene.ball->GetPosition().y, afterStep.y) << "the ball moved while paused";
    EXPECT_EQ(settings.paused, 1);
}

// Boxes resting on the ground, touching from the first step on.
class RestingBoxes : public Test
{
public:
    explicit RestingBoxes(int32 count)
    {
        peBody* ground = MakeGround(m_world);
        // The edge is wide enough for the longest row used: 1100 boxes at a spacing of 1.5 end at
        // x = -1000 + 1099 × 1.5 = 648.5.
        AddEdge(ground, peVec2(-2000.0f, 0.0f), peVec2(2000.0f, 0.0f));
        pePolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        // A centre at y = 0.5 puts the bottom of a box exactly on the ground. The spacing of 1.5
        // leaves a gap of 0.5 between neighbours, so boxes touch the ground but not each other.
        MakeRow(m_world, box, 1.0f, peVec2(-1000.0f, 0.5f), peVec2(1.5f, 0.0f), count);
    }
};

TEST(SceneStep, PausedStep_UpdatesContactsButTakesNoStep)
{
    RestingBoxes scene(300);
    Settings settings;
    settings.paused = 1;

    RunFrame(scene, settings);
    // Read before the second frame, because each frame refills the contact buffer.
    int32 firstCount = scene.GetContactCount();
    RunFrame(scene, settings);

    EXPECT_EQ(scene.GetStepsTaken(), 0);
    EXPECT_EQ(scene.GetWorld()->GetContactCount(), 300) << "one contact per box and the ground";
    EXPECT_EQ(firstCount, 600) << "two points per resting box recorded in a zero-length step";
}

// The profile text reads as "label [ave] (max) = current [average] (peak)".
struct ProfileLine
{
    float32 current, average, peak;
};

// Picks the profile lines out of the frame's text by their fixed middle part and reads the three
// numbers after it. Other lines, such as the fps line, lack that part and are passed over.
std::vector<ProfileLine> ProfileLines(Test& scene)
{
    std::vector<ProfileLine> lines;
    for (const HeadlessDebugDraw::TextLine& line : Renderer(scene).GetLines())
    {
        ProfileLine p;
        size_t at = line.text.find("[ave] (max) = ");
        // 14 is the length of the searched text, so reading starts right after it. %f skips the
        // padding blanks, and a result of 3 means that all three numbers were read.
        if (at != std::string::npos &&
            std::sscanf(line.text.c_str() + at + 14, "%f [%f] (%f)", &p.current, &p.average,
                        &p.peak) == 3)
        {
            lines.push_back(p);
        }
    }
    return lines;
}

// Paused frames run zero-length steps that leave the last step's solver times in the world
// profile: counting them would lift the averages far above the peaks.
TEST(SceneProfile, PausedFramesAddNothingAndAveragesStayUnderThePeaks)
{
    RestingBoxes scene(300);
    Settings settings;
    settings.showProfile = 1;
    for (int32 i = 0; i < 3; ++i)
    {
        RunFrame(scene, settings);
    }
    settings.paused = 1;
    RunFrame(scene, settings);
    // Copies taken while paused. The 50 paused frames that follow must leave both unchanged, so
    // the single step at the end is the one difference.
    peProfile sum = scene.GetSumProfile();
    peProfile peak = scene.GetPeakProfile();
    for (int32 i = 0; i < 50; ++i)
    {
        RunFrame(scene, settings);
    }
    settings.stepOnce = 1;
    RunFrame(scene, settings);
    // Three running frames and the single step; the 51 paused frames add none.
    ASSERT_EQ(scene.GetStepsTaken(), 4);

    // field.value is a pointer to a member of peProfile, so one loop can check the same field in
    // the sum, the peak and the last step.
    for (const ProfileField& field : g_profileFields)
    {
        float32 stepped = scene.GetLastProfile().*field.value;
        // Exact equality is possible because the same single addition is done on both sides. One
        // more addition, even of a small time, could change the result.
        EXPECT_EQ(scene.GetSumProfile().*field.value, sum.*field.value + stepped)
            << field.label << ": only the single step adds to the sum";
        EXPECT_EQ(scene.GetPeakProfile().*field.value, peMax(peak.*field.value, stepped))
            << field.label;
    }

    std::vector<ProfileLine> lines = ProfileLines(scene);
    ASSERT_EQ(lines.size(), 8u);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // The lines are expected in the order of g_profileFields, so one index serves both.
        const ProfileField& field = g_profileFields[i];
        EXPECT_LE(lines[i].average, lines[i].peak) << field.label;
        // The text has two decimals, so rounding alone can move a value by 0.005.
        EXPECT_NEAR(lines[i].current, scene.GetLastProfile().*field.value, 0.006f)
            << field.label << ": the current column shows the last step taken";
    }
    EXPECT_LE(lines[2].average, lines[0].average + 0.01f) << "solving is part of the step";
}

TEST(SceneStep, ContactBuffer_KeepsTheFirst2048PointsOfAStep)
{
    struct Case
    {
        int32 boxes;
        int32 expectedPoints;
    };
    // Two points per box: 1024 boxes fill the buffer exactly, while 1100 make 2200 points, of
    // which the last 152 are not recorded.
    const Case cases[] = {{10, 20}, {1024, 2048}, {1100, 2048}};
    for (const Case& c : cases)
    {
        RestingBoxes scene(c.boxes);
        Settings settings;
        settings.showContactPoints = 1;
        // The time-of-impact pass updates touching contacts again, which records their
        // points a second time; without it each point is recorded once per step.
        settings.timeOfImpact = 0;

        RunFrame(scene, settings);
        EXPECT_EQ(scene.GetContactCount(), c.expectedPoints) << c.boxes << " boxes";
        EXPECT_EQ(Renderer(scene).GetCounts().points, c.expectedPoints)
            << "every recorded point is drawn, " << c.boxes << " boxes";
        EXPECT_EQ(scene.GetContacts()[0].state, pe_addState) << "new on the first step";

        // The same number again, not twice as many, shows that the second step starts with an
        // empty buffer. The boxes still rest on the ground, so their points now count as kept.
        RunFrame(scene, settings);
        EXPECT_EQ(scene.GetContactCount(), c.expectedPoints) << "the buffer is refilled";
        EXPECT_EQ(scene.GetContacts()[0].state, pe_persistState) << "kept on the second step";
    }
}

TEST(SceneText, LinesStartAtRow30AndAdvanceBy15)
{
    FallingBall scene;
    Settings settings;
    settings.paused = 1;
    settings.showStatistics = 1;
    settings.showProfile = 1;

    RunFrame(scene, settings);
    // The title goes to a fixed place and leaves m_textRow alone, so it comes last in the list but
    // does not shift the rows.
    scene.DrawTitle(5, 15, "Title");

    const std::vector<HeadlessDebugDraw::TextLine>& lines = Renderer(scene).GetLines();
    ASSERT_EQ(lines.size(), 14u) << "paused, four statistics, eight profile lines and the title";
    EXPECT_EQ(lines[0].text, "****PAUSED****");
    EXPECT_EQ(lines[1].text, "bodies/contacts/joints = 2/0/0");
    EXPECT_EQ(lines[2].text, "proxies/height/balance/quality = 1/0/0/1");
    EXPECT_EQ(lines[3].text, "workers = 1");
    EXPECT_TRUE(std::regex_match(lines[4].text,
                                 std::regex("^fps = [0-9]+\\.[0-9], step time = 0\\.00 ms$")))
        << lines[4].text << ": no step taken yet";
    // Current and peak are timings; no step taken yet makes every average exactly 0.
    const char* const profileLabels[] = {"step",       "collide",        "solve",
                                         "solve init", "solve velocity", "solve position",
                                         "solveTOI",   "broad-phase"};
    for (int32 i = 0; i < 8; ++i)
    {
        const std::string& text = lines[5 + i].text;
        // The blanks are padding to a minimum width. The open-ended counts let a slow machine
        // print more digits without failing the test.
        std::string pattern = std::string("^") + profileLabels[i] +
                              " \\[ave\\] \\(max\\) = [ 0-9]{2,}\\.[0-9]{2} "
                              "\\[  0\\.00\\] \\([ 0-9]{3,}\\.[0-9]{2}\\)$";
        EXPECT_TRUE(std::regex_match(text, std::regex(pattern))) << text;
    }
    // Stops before the last line, which is the title and has its own row.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
    {
        EXPECT_TRUE(lines[i].onScreen);
        EXPECT_EQ(lines[i].x, 5) << "line " << i;
        EXPECT_EQ(lines[i].y, 30 + 15 * int32(i)) << "line " << i;
    }
    EXPECT_EQ(lines.back().text, "Title");
    EXPECT_EQ(lines.back().y, 15);
    // Thirteen lines were drawn through the running row, so it ends at 30 + 195 = 225.
    EXPECT_EQ(scene.m_textRow, 30 + 15 * 13);
}

TEST(SceneText, WrapTextLine_BreaksAfterSpacesWithinTheColumns)
{
    struct Case
    {
        const char* text;
        int32 columns;
        std::vector<std::string> rows;
    };
    // Rows after the first lose two columns to the indent: twelve letters in 5 columns give 5, 3,
    // 3 and 1. In the Keys case "hz" would still fit, ending at column 31 of 32, but the row ends
    // after the comma. The comma in "a, b c d e f g h" comes too early for that, so that row fills
    // up to its 12 columns.
    const Case cases[] = {
        {"fits exactly", 12, {"fits exactly"}},
        {"one two three four", 9, {"one two", "three", "four"}},
        {"abcdefghijkl", 5, {"abcde", "fgh", "ijk", "l"}},
        {"spaces   between", 8, {"spaces", "betwee", "n"}},
        {"Keys: left = a, hz down = q, hz up = e", 32, {"Keys: left = a, hz down = q,", "hz up = e"}},
        {"a, b c d e f g h", 12, {"a, b c d e f", "g h"}},
        {"step [ave] (max) =  0.35 [  0.34] (  1.06)", 25,
         {"step [ave] (max) =", "0.35 [  0.34] (  1.06)"}},
        {"", 10, {}},
    };
    for (const Case& c : cases)
    {
        // Rows come back as offsets and lengths into the original text, not as copies. The last
        // argument is the number of rows that the two arrays can hold.
        int32 starts[16], lengths[16];
        int32 count = WrapTextLine(c.text, c.columns, starts, lengths, 16);
        std::vector<std::string> rows;
        for (int32 i = 0; i < count; ++i)
        {
            rows.emplace_back(c.text + starts[i], size_t(lengths[i]));
            // The first row has the full width, and later rows give up the indent.
            int32 room = i == 0 ? c.columns : c.columns - e_textWrapIndent;
            EXPECT_LE(lengths[i], room) << "\"" << c.text << "\" row " << i;
        }
        EXPECT_EQ(rows, c.rows) << "\"" << c.text << "\" in " << c.columns << " columns";
    }
}

TEST(SceneText, ALongLineWrapsOntoTheNextRowsWithABacking)
{
    FallingBall scene;
    Settings settings;
    Renderer(scene).SetViewSize(200, 480);
    Renderer(scene).SetTextWrap(true);
    Renderer(scene).BeginFrame();
    scene.m_textRow = 30;
    // Called without a step, so the renderer holds the rows of this one line and nothing from the
    // scene itself.
    scene.DrawTextLine("%s", "Use q/w/e to control circle, a/d to control polygon");
    const std::vector<HeadlessDebugDraw::TextLine>& lines = Renderer(scene).GetLines();
    ASSERT_EQ(lines.size(), 3u);
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_EQ(lines[i].y, 30 + 15 * int32(i));
        EXPECT_EQ(lines[i].x, i == 0 ? 5 : 5 + 8 * e_textWrapIndent) << "continuations indent";
        // A character is 8 pixels wide, so this checks the pixel position of the row's right end
        // against the margin.
        EXPECT_LE(lines[i].x + 8 * int32(lines[i].text.size()), 200 - e_textRightMargin);
        // A break drops the space it falls on, so joining the rows with one space must give the
        // original text back.
        joined += (i > 0 ? " " : "") + lines[i].text;
    }
    EXPECT_EQ(joined, "Use q/w/e to control circle, a/d to control polygon") << "no word lost";
    EXPECT_EQ(scene.m_textRow, 30 + 15 * 3) << "the next line goes below the wrapped rows";
    // Each row lies on a translucent band that covers it.
    const std::vector<HeadlessDebugDraw::ViewRect>& rects = Renderer(scene).GetViewRects();
    ASSERT_EQ(rects.size(), 3u);
    for (size_t i = 0; i < rects.size(); ++i)
    {
        EXPECT_LT(rects[i].alpha, 1.0f);
        EXPECT_LE(rects[i].x, float32(lines[i].x));
        EXPECT_GE(rects[i].x + rects[i].width, float32(lines[i].x + 8 * lines[i].text.size()));
        // The text's y is its baseline: letters reach up to 10 pixels above it and 3 below, and
        // the band must cover both.
        EXPECT_LE(rects[i].y, float32(lines[i].y - 10));
        EXPECT_GE(rects[i].y + rects[i].height, float32(lines[i].y + 3));
    }
}

// A static, a kinematic and a dynamic box side by side, and a joint observer.
class PickingScene : public Test
{
public:
    PickingScene()
    {
        staticBox = MakeBody(m_world, pe_staticBody, peVec2(-5.0f, 10.0f));
        kinematicBox = MakeBody(m_world, pe_kinematicBody, peVec2(0.0f, 10.0f));
        dynamicBox = MakeBody(m_world, pe_dynamicBody, peVec2(5.0f, 10.0f));
        for (peBody* body : {staticBox, kinematicBox, dynamicBox})
        {
            // Half sizes of 1 make boxes of 2 by 2, so the dynamic one spans x from 4 to 6 and y
            // from 9 to 11. With density 2 its mass is 8.
            AddBox(body, 1.0f, 1.0f, 2.0f);
        }
    }

    // Collects the joints reported as destroyed. The pointers serve for comparison only, since the
    // joint no longer exists once its body is gone.
    void JointDestroyed(peJoint* joint) override { destroyedJoints.push_back(joint); }

    peBody* staticBox;
    peBody* kinematicBox;
    peBody* dynamicBox;
    std::vector<peJoint*> destroyedJoints;
};

TEST(ScenePicking, MouseDown_DragsOnlyDynamicBodiesUnderThePoint)
{
    struct Case
    {
        const char* what;
        peVec2 point;
        bool drags;
    };
    // The corner point lies 0.1 inside the edges at x = 6 and y = 11, and the last point 0.05
    // outside the edge at x = 6.
    const Case cases[] = {
        {"static box", peVec2(-5.0f, 10.0f), false},
        {"kinematic box", peVec2(0.0f, 10.0f), false},
        {"empty space", peVec2(20.0f, 20.0f), false},
        {"dynamic box centre", peVec2(5.0f, 10.0f), true},
        {"dynamic box corner", peVec2(5.9f, 10.9f), true},
        {"just outside the dynamic box", peVec2(6.05f, 10.0f), false},
    };
    for (const Case& c : cases)
    {
        // A new scene per case, so a drag from one case cannot affect the joint count of the next.
        PickingScene scene;
        // Put to sleep first; otherwise the check that picking wakes the body would pass without
        // any effect of the press.
        scene.dynamicBox->SetAwake(false);
        scene.MouseDown(c.point);

        peMouseJoint* joint = scene.GetDragJoint();
        ASSERT_EQ(joint != nullptr, c.drags) << c.what;
        EXPECT_EQ(scene.GetWorld()->GetJointCount(), c.drags ? 1 : 0) << c.what;
        if (joint == nullptr)
        {
            continue;
        }
        EXPECT_EQ(joint->GetBodyA(), scene.GetGround()) << c.what;
        EXPECT_EQ(joint->GetBodyB(), scene.dynamicBox) << c.what;
        EXPECT_EQ(joint->GetTarget().x, c.point.x) << c.what;
        EXPECT_EQ(joint->GetTarget().y, c.point.y) << c.what;
        // The limit grows with the mass, so heavy and light bodies follow the mouse alike. For
        // this box of mass 8 it is 8000.
        EXPECT_EQ(joint->GetMaxForce(), 1000.0f * scene.dynamicBox->GetMass()) << c.what;
        EXPECT_EQ(joint->GetFrequency(), 5.0f) << c.what;
        EXPECT_EQ(joint->GetDampingRatio(), 0.7f) << c.what;
        EXPECT_TRUE(scene.dynamicBox->IsAwake()) << "picking wakes the body: " << c.what;
    }
}

TEST(ScenePicking, DragFollowsTheMouseAndEndsOnRelease)
{
    PickingScene scene;
    scene.MouseDown(peVec2(5.0f, 10.0f));
    peMouseJoint* joint = scene.GetDragJoint();
    ASSERT_NE(joint, nullptr);

    // This press hits the kinematic box while the drag is running. The same joint must remain, as
    // the later move and release refer to it.
    scene.MouseDown(peVec2(0.0f, 10.0f));
    EXPECT_EQ(scene.GetDragJoint(), joint) << "a second press keeps the running drag";

    scene.MouseMove(peVec2(7.0f, 12.0f));
    EXPECT_EQ(joint->GetTarget().x, 7.0f);
    EXPECT_EQ(joint->GetTarget().y, 12.0f);

    Settings settings;
    RunFrame(scene, settings);
    EXPECT_EQ(Renderer(scene).GetCounts().points, 2) << "both drag ends are drawn";

    scene.MouseUp(peVec2(7.0f, 12.0f));
    EXPECT_EQ(scene.GetDragJoint(), nullptr);
    EXPECT_EQ(scene.GetWorld()->GetJointCount(), 0);
}

TEST(ScenePicking, DestroyingTheDraggedBody_ClearsTheDragWithoutReportingIt)
{
    PickingScene scene;
    // A second joint on the same body is reported as destroyed; the drag joint is not.
    peRevoluteJointDef jd;
    // The hinge joins the static and the dynamic box, so destroying the dynamic one takes both
    // this joint and the drag joint with it.
    jd.Initialize(scene.staticBox, scene.dynamicBox, peVec2(0.0f, 10.0f));
    peJoint* hinge = scene.GetWorld()->CreateJoint(&jd);
    scene.MouseDown(peVec2(5.0f, 10.0f));
    ASSERT_NE(scene.GetDragJoint(), nullptr);

    scene.GetWorld()->DestroyBody(scene.dynamicBox);

    EXPECT_EQ(scene.GetDragJoint(), nullptr);
    ASSERT_EQ(scene.destroyedJoints.size(), 1u);
    EXPECT_EQ(scene.destroyedJoints[0], hinge);

    // The release comes after the joint has already gone with its body. It must find no drag, or
    // it would destroy the joint a second time.
    scene.MouseUp(peVec2(5.0f, 10.0f));
    EXPECT_EQ(scene.GetWorld()->GetJointCount(), 0);
}

TEST(SceneBomb, SecondBombReplacesTheFirst)
{
    FallingBall scene;
    int32 bodies = scene.GetWorld()->GetBodyCount();

    scene.LaunchBomb(peVec2(1.0f, 30.0f), peVec2(2.0f, -3.0f));
    // The press lands on the bomb's centre and ties a drag joint to it, so the next launch has to
    // remove a body that is being dragged.
    scene.MouseDown(peVec2(1.0f, 30.0f));
    ASSERT_NE(scene.GetDragJoint(), nullptr) << "the first bomb can be dragged";
    scene.LaunchBomb(peVec2(-4.0f, 25.0f), peVec2(5.0f, -150.0f));

    // The count was taken before the first launch, so one more means that the first bomb was
    // removed and not just forgotten.
    EXPECT_EQ(scene.GetWorld()->GetBodyCount(), bodies + 1) << "only one bomb at a time";
    EXPECT_EQ(scene.GetDragJoint(), nullptr) << "removing the dragged bomb ends the drag";
    peBody* bomb = scene.GetBomb();
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->GetPosition().x, -4.0f);
    EXPECT_EQ(bomb->GetPosition().y, 25.0f);
    EXPECT_EQ(bomb->GetLinearVelocity().x, 5.0f);
    EXPECT_EQ(bomb->GetLinearVelocity().y, -150.0f);
    EXPECT_TRUE(bomb->IsBullet());
    EXPECT_EQ(bomb->GetType(), pe_dynamicBody);

    peFixture* fixture = bomb->GetFixtureList();
    ASSERT_NE(fixture, nullptr);
    // No next fixture means that the circle checked below is the whole bomb.
    EXPECT_EQ(fixture->GetNext(), nullptr);
    EXPECT_EQ(fixture->GetType(), peShape::e_circle);
    EXPECT_EQ(fixture->GetShape()->m_radius, 0.3f);
    EXPECT_EQ(fixture->GetDensity(), 20.0f);
    EXPECT_EQ(fixture->GetFriction(), 0.2f);
    EXPECT_EQ(fixture->GetRestitution(), 0.0f);
}

TEST(SceneBomb, BombDestroyedByTheSceneIsForgotten)
{
    FallingBall scene;
    int32 bodies = scene.GetWorld()->GetBodyCount();
    scene.LaunchBomb(peVec2(1.0f, 30.0f), peVec2(0.0f, 0.0f));
    scene.GetWorld()->DestroyBody(scene.GetBomb());
    // A launch removes the previous bomb, so a pointer left over here would make the next launch
    // destroy a body that no longer exists.
    EXPECT_EQ(scene.GetBomb(), nullptr);

    scene.LaunchBomb(peVec2(2.0f, 30.0f), peVec2(0.0f, 0.0f));
    EXPECT_EQ(scene.GetWorld()->GetBodyCount(), bodies + 1);
    EXPECT_EQ(scene.GetBomb()->GetPosition().x, 2.0f);
}

// The bomb starts at the press point with 30 times the vector from release to press: (20 - 21) ×
// 30 = -30 and (20 - 18) × 30 = 60. Pulling down and to the right thus throws it up and to the
// left.
TEST(SceneBomb, AimedBombFliesAwayFromTheReleasePoint)
{
    PickingScene scene;
    scene.ShiftMouseDown(peVec2(20.0f, 20.0f));
    ASSERT_TRUE(scene.IsAimingBomb());
    scene.MouseMove(peVec2(21.0f, 18.0f));
    scene.MouseUp(peVec2(21.0f, 18.0f));

    EXPECT_FALSE(scene.IsAimingBomb());
    peBody* bomb = scene.GetBomb();
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->GetPosition().x, 20.0f);
    EXPECT_EQ(bomb->GetPosition().y, 20.0f);
    EXPECT_EQ(bomb->GetLinearVelocity().x, -30.0f);
    EXPECT_EQ(bomb->GetLinearVelocity().y, 60.0f);
}

// The running drag has priority, and the release then ends that drag instead of launching a bomb.
TEST(SceneBomb, ShiftPressDuringADragAimsNothing)
{
    PickingScene scene;
    scene.MouseDown(peVec2(5.0f, 10.0f));
    scene.ShiftMouseDown(peVec2(20.0f, 20.0f));
    EXPECT_FALSE(scene.IsAimingBomb());
    scene.MouseUp(peVec2(20.0f, 20.0f));
    EXPECT_EQ(scene.GetBomb(), nullptr);
}

TEST(SceneBomb, RandomBombStartsAbove30AndFallsFast)
{
    FallingBall scene;
    scene.LaunchBomb();
    peBody* bomb = scene.GetBomb();
    ASSERT_NE(bomb, nullptr);
    float32 s = bomb->GetPosition().x;
    EXPECT_GE(s, -15.0f);
    EXPECT_LE(s, 15.0f);
    EXPECT_EQ(bomb->GetPosition().y, 30.0f);
    // The sideways speed leads back towards the middle. At 150 down, the 30 to y = 0 take 0.2 s,
    // and -5s × 0.2 = -s brings the bomb to about x = 0.
    EXPECT_EQ(bomb->GetLinearVelocity().x, -5.0f * s);
    EXPECT_EQ(bomb->GetLinearVelocity().y, -150.0f);
}

// The renderer a scene gets comes from the installed factory.
int32 s_factoryCalls = 0;
DebugDraw* CountingFactory()
{
    ++s_factoryCalls;
    return new HeadlessDebugDraw;
}

TEST(SceneRenderer, EveryNewSceneGetsItsOwnRendererFromTheFactory)
{
    ::Test::SetRendererFactory(CountingFactory);
    // Inside a TEST body the plain name Test means the base class from Google Test, so the scene
    // class needs the leading colons.
    std::unique_ptr<::Test> first(new FallingBall);
    std::unique_ptr<::Test> second(new FallingBall);
    ::Test::SetRendererFactory(nullptr);
    // With no factory set, a scene falls back to the headless renderer. Renderer() in the other
    // tests depends on this, so the factory must be reset before this test ends.
    std::unique_ptr<::Test> third(new FallingBall);

    EXPECT_EQ(s_factoryCalls, 2);
    EXPECT_NE(first->GetRenderer(), second->GetRenderer());
    EXPECT_NE(dynamic_cast<HeadlessDebugDraw*>(third->GetRenderer()), nullptr);
}

TEST(SceneRenderer, DrawFlagsFollowTheSettings)
{
    FallingBall scene;
    Settings settings;
    settings.showShapes = 0;
    settings.showJoints = 1;
    settings.showBoxes = 1;
    settings.showPairs = 0;
    settings.showCentresOfMass = 1;
    RunFrame(scene, settings);
    // Compares the whole flag word, so this also proves that the bits for shapes and pairs are
    // off.
    EXPECT_EQ(scene.GetRenderer()->GetFlags(),
              uint32(peDraw::e_jointBit | peDraw::e_aabbBit | peDraw::e_centerOfMassBit));
    EXPECT_EQ(Renderer(scene).GetCounts().solidCircles, 0) << "shapes are off";
    EXPECT_EQ(Renderer(scene).GetCounts().polygons, 1) << "the ball's fat box";
    EXPECT_EQ(Renderer(scene).GetCounts().transforms, 2) << "a frame per body";
}
// The overlays beyond the plain world drawing: contact and friction forces, broad-phase
// pairs, and the profile graph.

bool SameColor(const peColor& a, const peColor& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Overlays share one list of segments and differ by colour, so the colour selects the segments of
// one overlay.
std::vector<HeadlessDebugDraw::Segment> SegmentsIn(Test& scene, const peColor& color)
{
    std::vector<HeadlessDebugDraw::Segment> found;
    for (const HeadlessDebugDraw::Segment& s : Renderer(scene).GetSegments())
    {
        if (SameColor(s.color, color))
        {
            found.push_back(s);
        }
    }
    return found;
}

// A 2 kg box (1 m square, density 2) on flat ground, friction 0.5 on both.
class BoxOnGround : public Test
{
public:
    explicit BoxOnGround(const peVec2& velocity = peVec2(0.0f, 0.0f))
    {
        // Both surfaces get the same friction, so the contact between them also has 0.5, the value
        // used for the expected sliding force.
        AddEdge(m_ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f))->SetFriction(0.5f);
        box = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 0.5f));
        AddBox(box, 0.5f, 0.5f, 2.0f)->SetFriction(0.5f);
        box->SetLinearVelocity(velocity);
    }

    peBody* box;
};

TEST(ContactForces, SegmentsRiseAlongTheNormalAndAddUpToTheWeightTimesTheStep)
{
    BoxOnGround scene;
    Settings settings;
    // Long enough to settle, short of falling asleep (a sleeping box records no contacts).
    for (int i = 0; i < 20; ++i)
    {
        RunFrame(scene, settings);
    }
    // The box already rests on two contact points here, so an empty result is due to the switch
    // and not to missing contacts.
    EXPECT_TRUE(SegmentsIn(scene, g_contactForceColor).empty()) << "the overlay is off";

    settings.showContactForces = 1; // drawn without "Contact Points"
    RunFrame(scene, settings);
    std::vector<HeadlessDebugDraw::Segment> forces = SegmentsIn(scene, g_contactForceColor);
    ASSERT_EQ(forces.size(), 2u) << "one segment per contact point of the resting box";
    float32 total = 0.0f;
    for (const HeadlessDebugDraw::Segment& s : forces)
    {
        peVec2 d = s.p2 - s.p1;
        EXPECT_NEAR(d.x, 0.0f, 1e-4f) << "the ground's normal is vertical";
        EXPECT_GT(d.y, 0.0f) << "the normal impulse pushes the box up";
        total += d.y;
    }
    // Resting, the two normal impulses carry the weight over one step: m g h.
    float32 weightImpulse = 2.0f * 10.0f / 60.0f;
    EXPECT_NEAR(total, e_contactForceScale * weightImpulse,
                0.05f * e_contactForceScale * weightImpulse);
}

TEST(FrictionForces, SegmentsPointAgainstTheSlideAtFrictionTimesTheNormalImpulse)
{
    BoxOnGround scene(peVec2(6.0f, 0.0f));
    Settings settings;
    settings.showFrictionForces = 1;
    // The box settles onto the ground and slides; it stops after v / (mu g) = 1.2 s.
    for (int i = 0; i < 10; ++i)
    {
        RunFrame(scene, settings);
    }
    ASSERT_GT(scene.box->GetLinearVelocity().x, 1.0f) << "the box is still sliding";
    std::vector<HeadlessDebugDraw::Segment> friction = SegmentsIn(scene, g_frictionForceColor);
    ASSERT_EQ(friction.size(), 2u);
    float32 total = 0.0f;
    for (const HeadlessDebugDraw::Segment& s : friction)
    {
        peVec2 d = s.p2 - s.p1;
        EXPECT_NEAR(d.y, 0.0f, 1e-4f) << "friction acts along the ground";
        EXPECT_LT(d.x, 0.0f) << "friction opposes the slide to +x";
        // The segments point to -x, so subtracting gives a positive total to compare with the
        // limit.
        total -= d.x;
    }
    // While sliding, friction is at its limit: mu times the weight's impulse.
    float32 limit = 0.5f * 2.0f * 10.0f / 60.0f;
    EXPECT_NEAR(total, e_frictionForceScale * limit, 0.1f * e_frictionForceScale * limit);
    EXPECT_TRUE(SegmentsIn(scene, g_contactForceColor).empty()) << "each overlay has its switch";
}

// Two balls whose fat boxes overlap without touching, and a third far away.
class NearBalls : public Test
{
public:
    NearBalls()
    {
        // Without gravity the balls stay where they are, and the pair is the same in every frame.
        m_world->SetGravity(peVec2(0.0f, 0.0f));
        a = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 5.0f));
        AddCircle(a, 0.5f, 1.0f);
        // The centres are 1.1 apart and the radii add up to 1, which leaves a gap of 0.1. The fat
        // boxes are large enough to bridge it.
        b = MakeBody(m_world, pe_dynamicBody, peVec2(1.1f, 5.0f));
        AddCircle(b, 0.5f, 1.0f);
        peBody* far = MakeBody(m_world, pe_dynamicBody, peVec2(20.0f, 5.0f));
        AddCircle(far, 0.5f, 1.0f);
    }

    peBody* a;
    peBody* b;
};

TEST(Pairs, OneSegmentBetweenTheBoxCentresOfEachPairTheBroadPhaseHolds)
{
    NearBalls scene;
    Settings settings;
    RunFrame(scene, settings);
    EXPECT_TRUE(SegmentsIn(scene, g_pairColor).empty()) << "the overlay is off";

    settings.showPairs = 1;
    RunFrame(scene, settings);
    // The world keeps a contact as soon as two fat boxes overlap, even while the shapes do not
    // touch. That makes this count the number of pairs.
    ASSERT_EQ(scene.GetWorld()->GetContactCount(), 1);
    std::vector<HeadlessDebugDraw::Segment> pairs = SegmentsIn(scene, g_pairColor);
    ASSERT_EQ(pairs.size(), 1u) << "the far ball is in no pair";
    peVec2 ends[2] = {pairs[0].p1, pairs[0].p2};
    peVec2 centres[2] = {scene.a->GetFixtureList()->GetAABB(0).GetCenter(),
                         scene.b->GetFixtureList()->GetAABB(0).GetCenter()};
    // Which ball of a pair comes first is not fixed, so both directions of the segment are
    // accepted.
    bool direct =
        (ends[0] - centres[0]).Length() < 1e-5f && (ends[1] - centres[1]).Length() < 1e-5f;
    bool swapped =
        (ends[0] - centres[1]).Length() < 1e-5f && (ends[1] - centres[0]).Length() < 1e-5f;
    EXPECT_TRUE(direct || swapped) << "the segment joins the two fat boxes' centres";
}

TEST(SceneProfile, HistoryGrowsOnlyWithStepsThatMoveTheWorld)
{
    BoxOnGround scene;
    Settings settings;
    for (int i = 0; i < 5; ++i)
    {
        RunFrame(scene, settings);
    }
    settings.paused = 1;
    // Paused frames still call Step, so the history must leave them out by their zero length, or
    // it would hold 10 entries.
    for (int i = 0; i < 5; ++i)
    {
        RunFrame(scene, settings);
    }
    EXPECT_EQ(scene.GetProfileHistory().GetCount(), 5) << "paused frames step by zero";
}

TEST(SceneProfile, GraphDrawnOnlyWithProfileOn)
{
    BoxOnGround scene;
    Settings settings;
    RunFrame(scene, settings);
    // The contacts and text of this frame must add no rectangles either, so the ones counted below
    // appear with the profile switch.
    EXPECT_EQ(Renderer(scene).GetCounts().viewRects, 0);
    settings.showProfile = 1;
    RunFrame(scene, settings);
    EXPECT_GT(Renderer(scene).GetCounts().viewRects, 0);
    bool budgetLabel = false;
    for (const HeadlessDebugDraw::ViewText& t : Renderer(scene).GetViewTexts())
    {
        // 1000 / 60 = 16.67, shown with one decimal. The flag keeps a match once found, wherever
        // the label stands in the list.
        budgetLabel = budgetLabel || t.text == "16.7 ms";
    }
    EXPECT_TRUE(budgetLabel) << "the budget line is labelled with its time";
}
} // namespace

TEST(SceneRandom, GivesTheSequenceOfTheGnuCLibraryOnEveryBuild)
{
#ifdef __GLIBC__
    // Includes 0, which the GNU library treats as seed 1, and two values that are negative as a
    // signed 32-bit number, where the seeding arithmetic depends on the sign.
    for (uint32 seed : {1u, 888u, 0u, 12345u, 0x80000001u, 0xFFFFFFFFu})
    {
        srand(seed);
        SeedRandom(seed);
        for (int32 i = 0; i < 1000; ++i)
        {
            // Both generators advance by one draw per round. An extra draw on one side would shift
            // every later comparison.
            ASSERT_EQ(RandomInt(), rand()) << "seed " << seed << ", draw " << i;
        }
    }
#else
    GTEST_SKIP() << "the reference sequence comes from the GNU C library";
#endif
}

TEST(SceneRandom, EveryScenesTheShellStartsBeginsTheSequenceAfresh)
{
    HeadlessShellHost host;
    // The shell lives only inside the lambda, so each call starts a scene afresh. Values in braces
    // are evaluated from left to right, which keeps the three draws in order.
    auto drawsAfterStart = [&host] {
        Shell shell(g_testEntries, &host);
        return std::vector<int32>{RandomInt(), RandomInt(), RandomInt()};
    };
    std::vector<int32> first = drawsAfterStart();
    // Moves the sequence on by one, so the second start can match only if it seeds the generator
    // again.
    RandomInt();
    EXPECT_EQ(drawsAfterStart(), first) << "a scene's random layout must not depend on what ran before";

    Shell shell(g_testEntries, &host);
    // Without the reseeding in Restart, the next draw would be a later number of the sequence and
    // not the first.
    RandomInt();
    shell.Restart();
    EXPECT_EQ(RandomInt(), first[0]) << "a restart draws the same layout again";
    // The check above has just used the first number, so getting it again shows that the key
    // reseeds too.
    shell.Keyboard('r');
    EXPECT_EQ(RandomInt(), first[0]) << "the r key restarts with the same layout as the button";
}
