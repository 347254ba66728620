/*
 * Runs one physics scene at a time and turns window, key, mouse and panel input into changes to
 * that scene, the camera or the settings. StepFrame steps and draws the scene; EndFrame then
 * carries out a scene change that the list or keys only requested through m_testSelection. Input
 * meant for the scene passes through Input, which records it or, during a replay, drops it,
 * depending on m_mode. Camera changes write the centre or zoom, then call UpdateProjection to tell
 * the host. Saved states and recordings rest on world snapshots, and a checksum compares a
 * replay's end with the recording's.
 */
#include "app/framework/Shell.h"

#include "app/framework/HelpOverlay.h"
#include "app/framework/Panel.h"
#include "app/framework/SceneKit.h"
#include "app/framework/Test.h"
#include "app/framework/WorldChecksum.h"
#include "engine/common/peThreadPool.h"
#include "engine/dynamics/joints/peMouseJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"
#include "engine/dynamics/snapshot/peSnapshot.h"

#include <cmath>
#include <cstring>

namespace
{
// Stops at the first fixture whose box meets the query box.
class AnyFixture : public peQueryCallback
{
public:
    bool ReportFixture(peFixture*) override
    {
        found = true;
        return false;
    }

    bool found = false;
};

// Keeps the bodies clear of the view's edges after a fit.
const float32 fitMargin = 1.1f;
} // namespace

// Rows are counted up to the one with a null factory before CreateTest runs, since it relies on
// the count. Entries and host are kept as pointers, so both must outlive the shell.
Shell::Shell(const SceneEntry* entries, ShellHost* host) : m_entries(entries), m_host(host)
{
    m_testCount = 0;
    while (m_entries[m_testCount].factory != nullptr)
    {
        ++m_testCount;
    }
    // The inner maximum keeps the upper bound from falling below the lower one: with no rows it is
    // max(-1, 0) = 0, so the index stays 0 and CreateTest makes no scene.
    m_testIndex = peClamp(m_testIndex, 0, peMax(m_testCount - 1, 0));
    m_testSelection = m_testIndex;
    CreateTest();
}

Shell::~Shell()
{
    // The shell owns the scene its factory made; with an empty registry the pointer is null and
    // delete does nothing.
    delete m_test;
}

// Replaces the running scene with a fresh one from row m_testIndex, which must already lie within
// the counted rows. It leaves the camera and m_mode alone, so callers that need those reset do it
// themselves.
void Shell::CreateTest()
{
    // The old scene goes first: its world must be gone before the next one is built.
    delete m_test;
    // Cleared at once, since an empty registry returns just below and the other methods test this
    // pointer for null.
    m_test = nullptr;
    if (m_testCount == 0)
    {
        m_entry = nullptr;
        return;
    }
    m_entry = m_entries + m_testIndex;
    // A saved state belongs to the world it came from.
    m_savedState.clear();
    // Every scene the shell starts draws the same random layout, whatever ran before it.
    SeedRandom(1);
    m_test = m_entry->factory();
}

// The controls are bound to addresses of this shell's members and the buttons capture this, so the
// panel must not be used once the shell is destroyed.
void Shell::BuildPanel(Panel& panel)
{
    panel.AddStaticText("Tests");
    // The list writes the chosen item to m_testSelection, which is why the item ids are row
    // numbers; the scene itself changes later, in EndFrame.
    int list = panel.AddListBox("", &m_testSelection);
    for (int32 i = 0; i < m_testCount; ++i)
    {
        panel.AddListItem(list, i, m_entries[i].title);
    }
    panel.AddSeparator();

    // The soft-step solver runs sub-steps instead of iterations: each pair greys by solver.
    int velocityIters = panel.AddIntSpinner("Vel Iters", &m_settings.velocityIters, 1, 500);
    int positionIters = panel.AddIntSpinner("Pos Iters", &m_settings.positionIters, 0, 100);
    panel.ShowIdleWhile(velocityIters, &m_settings.solver, true);
    panel.ShowIdleWhile(positionIters, &m_settings.solver, true);
    // Bound to m_settingsHz and not to m_settings.stepHertz, which StepFrame overwrites from it at
    // the start of each frame.
    panel.AddFloatSpinner("Hertz", &m_settingsHz, 5.0f, 200.0f);
    // Threads that step the world; the results are the same for every count.
    panel.AddIntSpinner("Workers", &m_settings.workerCount, 1, pe_maxWorkers);

    panel.AddCheckBox("Warm Starting", &m_settings.warmStarting);
    panel.AddCheckBox("Time of Impact", &m_settings.timeOfImpact);
    panel.AddCheckBox("Sub-Stepping", &m_settings.subStepping);
    panel.AddCheckBox("Soft-Step Solver", &m_settings.solver);
    int subSteps = panel.AddIntSpinner("Sub-Steps", &m_settings.subSteps, 1, pe_solverIterationLimit);
    panel.ShowIdleWhile(subSteps, &m_settings.solver, false);

    int draw = panel.AddGroup("Draw");
    panel.AddCheckBox("Shapes", &m_settings.showShapes, draw);
    panel.AddCheckBox("Joints", &m_settings.showJoints, draw);
    panel.AddCheckBox("AABBs", &m_settings.showBoxes, draw);
    panel.AddCheckBox("Pairs", &m_settings.showPairs, draw);
    panel.AddCheckBox("Contact Points", &m_settings.showContactPoints, draw);
    panel.AddCheckBox("Contact Normals", &m_settings.showContactNormals, draw);
    panel.AddCheckBox("Contact Forces", &m_settings.showContactForces, draw);
    panel.AddCheckBox("Friction Forces", &m_settings.showFrictionForces, draw);
    panel.AddCheckBox("Center of Masses", &m_settings.showCentresOfMass, draw);
    panel.AddCheckBox("Statistics", &m_settings.showStatistics, draw);
    panel.AddCheckBox("Profile", &m_settings.showProfile, draw);

    // Buttons go two to a row, so that the column keeps room for more controls.
    int row = panel.AddRow();
    // Pause keeps its label and is drawn held down while the scene is paused.
    int pause = panel.AddButton("Pause", 0, [this](int) { Pause(); }, row);
    panel.ShowButtonDownWhile(pause, &m_settings.paused);
    panel.AddButton("Single Step", 0, [this](int) { SingleStep(); }, row);
    row = panel.AddRow();
    panel.AddButton("Restart", 0, [this](int) { Restart(); }, row);
    panel.AddButton("Fit", 0, [this](int) { FitView(); }, row);
    row = panel.AddRow();
    panel.AddButton("Help", 0, [this](int) { ToggleHelp(); }, row);
    // The id handed to the callback becomes the program's exit status.
    panel.AddButton("Quit", 0, [this](int id) { Exit(id); }, row);
}

void Shell::GetWorldRect(float32* left, float32* right, float32* bottom, float32* top) const
{
    // Zoom scales the height and the width follows from the view's pixel ratio, so a pixel covers
    // the same distance both ways. At zoom 1 in a 440 by 480 view the half-height is 25 metres and
    // the half-width 25 * 440 / 480, about 22.9.
    float32 halfHeight = viewHalfHeight * m_viewZoom;
    float32 halfWidth = halfHeight * float32(m_viewWidth) / float32(m_viewHeight);
    const peVec2& centre = m_settings.cameraCentre;
    *left = centre.x - halfWidth;
    *right = centre.x + halfWidth;
    *bottom = centre.y - halfHeight;
    *top = centre.y + halfHeight;
}

// Has to follow a change of the camera centre, the zoom or the window size, because the host
// learns of the new rectangle only here. It also refreshes the view size that GetWorldRect and
// ConvertScreenToWorld divide by.
void Shell::UpdateProjection()
{
    m_host->GetViewportArea(&m_viewX, &m_viewY, &m_viewWidth, &m_viewHeight);
    // A minimised window reports no area; keep the camera's ratio finite.
    m_viewWidth = peMax(m_viewWidth, 1);
    m_viewHeight = peMax(m_viewHeight, 1);
    float32 left, right, bottom, top;
    GetWorldRect(&left, &right, &bottom, &top);
    m_host->SetProjection(m_viewX, m_viewY, m_viewWidth, m_viewHeight, left, right, bottom, top);
}

peVec2 Shell::ConvertScreenToWorld(int32 x, int32 y) const
{
    // Both coordinates become fractions of the view, with y flipped because pixels count down and
    // the world counts up. With a 440 by 480 view centred on (0, 20) at zoom 1, pixel (220, 120)
    // gives u = 0.5 and v = 360 / 480 = 0.75, which is the world point (0, 32.5).
    float32 u = float32(x) / float32(m_viewWidth);
    float32 v = float32(m_viewHeight - y) / float32(m_viewHeight);
    float32 left, right, bottom, top;
    GetWorldRect(&left, &right, &bottom, &top);
    return peVec2((1.0f - u) * left + u * right, (1.0f - v) * bottom + v * top);
}

void Shell::Resize(int32 width, int32 height)
{
    m_width = width;
    m_height = height;
    UpdateProjection();
}

void Shell::StepFrame()
{
    // Comes before the recording check below, so that a change of the Hertz spinner is recorded in
    // the frame it first affects.
    m_settings.stepHertz = m_settingsHz;
    if (m_test == nullptr)
    {
        return;
    }
    m_test->BeginTextFrame(firstTextRow);
    // Empties the drawn extent, so that GetWorldBounds works with what this frame draws and not
    // with leftovers of the last one.
    m_test->GetRenderer()->ResetDrawnBounds();

    // Recorded input goes in before the step, as it did live. An event carries the number of
    // frames finished when it came: a key pressed after two steps is marked 2 and is delivered
    // here when m_frame is 2, just before the third step.
    if (m_mode == Mode::replaying)
    {
        DeliverReplayInput();
    }
    else if (m_mode == Mode::recording)
    {
        SessionSettings settings = SessionSettings::From(m_settings);
        // Settings change through panel controls that do not pass through Input, so they are
        // compared once a frame and stored only when they differ.
        if (!(settings == m_recordedSettings))
        {
            SessionEvent event;
            event.frame = m_frame;
            event.kind = SessionInput::settings;
            event.settings = settings;
            m_recording.events.push_back(event);
            m_recordedSettings = settings;
        }
    }

    // The scene gets the settings by pointer and may move the camera during its step; the old
    // centre shows whether the host needs a new projection.
    peVec2 oldCentre = m_settings.cameraCentre;
    m_test->Step(&m_settings);
    // The help repeats the scene's own lines, not the shell's notes drawn after them.
    size_t sceneLineCount = m_test->GetSceneText().size();
    if (oldCentre != m_settings.cameraCentre)
    {
        UpdateProjection();
    }
    // ShowsView is asked first, so a host that shows nothing also skips the search for bodies.
    if (m_host->ShowsView() && !IsAnyBodyInView())
    {
        m_test->DrawTextLine("Nothing in view: press %c or Fit to find the bodies", fitKey);
    }
    m_test->DrawTitle(titleX, titleY, m_entry->title);

    if (m_mode != Mode::live)
    {
        // Counted after the step, so with 3 recorded frames the replay ends once m_frame reaches
        // 3. Frames pass here even while the scene is paused, in recording and replay alike, which
        // keeps the two in step.
        ++m_frame;
        if (m_mode == Mode::replaying)
        {
            m_test->DrawTextLine("Replay: frame %d of %d (F8 stops)", m_frame, m_recording.frames);
            if (m_frame >= m_recording.frames)
            {
                // Sets the mode back to live and writes the result into m_sessionStatus, which is
                // then drawn below in this same frame.
                FinishReplay();
            }
        }
        else
        {
            m_test->DrawTextLine("Recording: frame %d (F7 stops and writes %s)", m_frame,
                                 m_recordingPath.c_str());
        }
    }
    if (!m_sessionStatus.empty())
    {
        m_test->DrawTextLine("%s", m_sessionStatus.c_str());
    }
    if (m_showHelp)
    {
        const std::vector<std::string>& text = m_test->GetSceneText();
        std::vector<std::string> sceneLines(text.begin(), text.begin() + sceneLineCount);
        DrawHelpOverlay(m_test->GetRenderer(), m_entry->title, sceneLines, m_test->GetKeyHelp());
    }
}

bool Shell::IsAnyBodyInView() const
{
    if (m_test == nullptr)
    {
        // With no scene there is nothing to look for, so the answer is the one that brings up no
        // hint.
        return true;
    }
    peAABB view;
    GetWorldRect(&view.lowerBound.x, &view.upperBound.x, &view.lowerBound.y, &view.upperBound.y);
    // The query comes first because a single hit settles the answer; the box around everything,
    // which takes a walk over the fixtures, is computed only when it finds none.
    AnyFixture query;
    m_test->GetWorld()->QueryAABB(&query, view);
    if (query.found)
    {
        return true;
    }
    // What the scene drew in the frame counts too; with nothing at all there is nothing to find.
    peAABB bounds;
    if (!GetWorldBounds(&bounds))
    {
        return true;
    }
    return peTestOverlap(bounds, view);
}

// Starts from the extent the renderer has drawn and widens it by the box of each child shape in
// the world. The caller must have checked that a scene exists, and must not use bounds when the
// result is false.
bool Shell::GetWorldBounds(peAABB* bounds) const
{
    bool found = m_test->GetRenderer()->GetDrawnBounds(bounds);
    for (const peBody* body = m_test->GetWorld()->GetBodyList(); body != nullptr;
         body = body->GetNext())
    {
        for (const peFixture* fixture = body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext())
        {
            const peShape* shape = fixture->GetShape();
            for (int32 child = 0; child < shape->GetChildCount(); ++child)
            {
                peAABB box;
                shape->ComputeAABB(&box, body->GetTransform(), child);
                // The first box is copied and not combined, because bounds holds nothing
                // meaningful until found is true.
                if (found)
                {
                    bounds->Combine(box);
                }
                else
                {
                    *bounds = box;
                }
                found = true;
            }
        }
    }
    return found;
}

void Shell::FitView()
{
    peAABB bounds;
    if (m_test == nullptr || !GetWorldBounds(&bounds))
    {
        return;
    }
    // The taller need wins: the height itself, or the height at which the width fits. In a 440 by
    // 480 view, a box 20 wide and 4 high needs 20 / 0.917 = 21.8; half of that with the margin is
    // 12, so the zoom becomes 12 / 25 = 0.48 and the half-width 11 metres.
    peVec2 size = bounds.upperBound - bounds.lowerBound;
    float32 aspect = float32(m_viewWidth) / float32(m_viewHeight);
    float32 halfHeight = 0.5f * fitMargin * peMax(size.y, size.x / aspect);
    m_settings.cameraCentre = bounds.GetCenter();
    // Within the zoom a single-precision camera can still show.
    m_viewZoom = peClamp(halfHeight / viewHalfHeight, minKeyZoom, 1e4f);
    UpdateProjection();
}

void Shell::ToggleHelp()
{
    m_showHelp = !m_showHelp;
}

void Shell::EndFrame()
{
    // A selection equal to the index means that no switch is pending.
    if (m_testSelection == m_testIndex || m_testCount == 0)
    {
        return;
    }
    // Must come before CreateTest, since the recording's closing checksum is taken from the old
    // scene's world.
    StopRecording();
    m_mode = Mode::live;
    m_testIndex = peClamp(m_testSelection, 0, m_testCount - 1);
    // The clamped value is written back; an out-of-range selection would otherwise keep differing
    // from the index and rebuild the scene every frame.
    m_testSelection = m_testIndex;
    CreateTest();
    m_viewZoom = 1.0f;
    // With the half-height of 25 at zoom 1, this centre shows heights from -5 to 45 metres.
    m_settings.cameraCentre = peVec2(0.0f, 20.0f);
    UpdateProjection();
}

void Shell::Keyboard(unsigned char key)
{
    switch (key)
    {
    case 27:
        // Escape closes what is open before it quits.
        if (m_showHelp)
        {
            m_showHelp = false;
        }
        else
        {
            Exit(0);
        }
        break;

    case helpKey:
    case '?':
        ToggleHelp();
        break;

    case fitKey:
        FitView();
        break;

    case 'z':
        // From a wheel zoom beyond the limit the key keeps the zoom rather than jumping back.
        m_viewZoom = peMax(m_viewZoom, peMin(1.1f * m_viewZoom, maxKeyZoom));
        UpdateProjection();
        break;

    case 'x':
        // The counterpart of z for the lower limit: 0.021 would become 0.0189 and is raised to
        // 0.02, while a zoom already at 0.01 stays there.
        m_viewZoom = peMin(m_viewZoom, peMax(0.9f * m_viewZoom, minKeyZoom));
        UpdateProjection();
        break;

    case 'r':
        // The same restart as the button, so that both give the scene's one layout.
        Restart();
        break;

    case ' ':
        // The scene is tested first, so nothing is recorded without one. During a replay Input
        // returns false and the recorded bomb events do the launching.
        if (m_test != nullptr && Input(SessionInput::bomb, key, peVec2_zero))
        {
            m_test->LaunchBomb();
        }
        break;

    case 'p':
        m_settings.paused = !m_settings.paused;
        break;

    case '[':
        if (m_testCount > 0)
        {
            // Wraps round: with 5 scenes, [ goes from row 0 to row 4 and ] from row 4 to row 0.
            // Only the selection changes here, so the panel is told to show it and EndFrame makes
            // the switch.
            m_testSelection = m_testSelection > 0 ? m_testSelection - 1 : m_testCount - 1;
            m_host->SyncPanel();
        }
        break;

    case ']':
        if (m_testCount > 0)
        {
            m_testSelection = m_testSelection < m_testCount - 1 ? m_testSelection + 1 : 0;
            m_host->SyncPanel();
        }
        break;

    default:
        SceneKeyboard(key);
        break;
    }
}

void Shell::KeyboardUp(unsigned char key)
{
    SceneKeyboardUp(key);
}

void Shell::SceneKeyboard(unsigned char key)
{
    if (m_test != nullptr && Input(SessionInput::keyDown, key, peVec2_zero))
    {
        m_test->Keyboard(key);
    }
}

void Shell::SceneKeyboardUp(unsigned char key)
{
    if (m_test != nullptr && Input(SessionInput::keyUp, key, peVec2_zero))
    {
        m_test->KeyboardUp(key);
    }
}

void Shell::KeyboardSpecial(int32 key)
{
    std::string message;
    switch (key)
    {
    case e_keyF5:
        SaveState();
        return;
    case e_keyF6:
        Rewind();
        return;
    case e_keyF7:
        ToggleRecording();
        return;
    case e_keyF8:
        if (m_mode == Mode::replaying)
        {
            // The world stays as the replay left it and runs on live from there; no checksum is
            // compared.
            m_mode = Mode::live;
            m_sessionStatus = "Replay stopped";
        }
        else
        {
            // StartReplay puts its own failure text into m_sessionStatus, so the message is not
            // used further here.
            StartReplay(&message);
        }
        return;
    default:
        break;
    }

    // The session keys have returned by now, so what remains are camera keys. They move the centre
    // by half a metre whatever the zoom.
    peVec2& centre = m_settings.cameraCentre;
    switch (key)
    {
    case e_keyLeft:
    case e_keyF1:
        centre.x -= 0.5f;
        break;
    case e_keyRight:
        centre.x += 0.5f;
        break;
    case e_keyUp:
        centre.y += 0.5f;
        break;
    case e_keyDown:
        centre.y -= 0.5f;
        break;
    case e_keyHome:
        m_viewZoom = 1.0f;
        centre = peVec2(0.0f, 20.0f);
        break;
    default:
        // Modifier keys and the rest arrive here too; they change nothing.
        return;
    }
    UpdateProjection();
}

void Shell::Mouse(int32 button, int32 state, int32 modifiers, int32 x, int32 y)
{
    if (button == e_leftButton)
    {
        if (m_test == nullptr)
        {
            return;
        }
        // Converted before it is recorded, so the stored point is a world position and its replay
        // does not depend on the window size or the camera.
        peVec2 p = ConvertScreenToWorld(x, y);
        if (state == e_buttonDown)
        {
            // Shift together with another modifier counts as a plain press.
            if (modifiers == e_shiftModifier)
            {
                if (Input(SessionInput::shiftMouseDown, 0, p))
                {
                    m_test->ShiftMouseDown(p);
                }
            }
            else if (Input(SessionInput::mouseDown, 0, p))
            {
                m_test->MouseDown(p);
            }
        }
        else if (state == e_buttonUp && Input(SessionInput::mouseUp, 0, p))
        {
            m_test->MouseUp(p);
        }
    }
    else if (button == e_rightButton)
    {
        if (state == e_buttonDown)
        {
            // Remembers the grabbed world point for MouseMotion. The right button moves only the
            // camera, so it goes past Input and works without a scene and during a replay.
            m_lastPoint = ConvertScreenToWorld(x, y);
            m_rightMouseDown = true;
        }
        else if (state == e_buttonUp)
        {
            m_rightMouseDown = false;
        }
    }
}

void Shell::MouseMotion(int32 x, int32 y)
{
    peVec2 p = ConvertScreenToWorld(x, y);
    if (m_test != nullptr && Input(SessionInput::mouseMove, 0, p))
    {
        m_test->MouseMove(p);
    }

    if (m_rightMouseDown)
    {
        // Moving the camera against the pointer keeps the grabbed world point under it.
        peVec2 diff = p - m_lastPoint;
        m_settings.cameraCentre.x -= diff.x;
        m_settings.cameraCentre.y -= diff.y;
        UpdateProjection();
        // Taken again because the same pixel now shows another world point. When the pointer moves
        // 1 metre right, the camera moves 1 metre left and the pixel maps back to the grabbed
        // point; had p been kept, the next equal move would give a diff of zero.
        m_lastPoint = ConvertScreenToWorld(x, y);
    }
}

void Shell::MouseWheel(int32 direction)
{
    if (direction > 0)
    {
        // A smaller zoom shows less of the world. Dividing and multiplying by the same number lets
        // a click in and a click out cancel, apart from rounding.
        m_viewZoom /= 1.1f;
    }
    else
    {
        m_viewZoom *= 1.1f;
    }
    UpdateProjection();
}

void Shell::ZoomAt(float32 factor, int32 x, int32 y)
{
    // The negated comparison also turns away NaN, which compares false with everything; isfinite
    // turns away infinity.
    if (!(factor > 0.0f) || !std::isfinite(factor))
    {
        return;
    }
    peVec2 before = ConvertScreenToWorld(x, y);
    // Far beyond what a scene needs, short of what single precision can show.
    m_viewZoom = peClamp(m_viewZoom * factor, 1e-4f, 1e4f);
    peVec2 after = ConvertScreenToWorld(x, y);
    // Moves the centre by as much as the point under the pixel slid away. From centre height 20 at
    // zoom 1 the top edge lies at 45; a factor of 0.5 brings it to 32.5, so the centre rises by
    // 12.5 and the edge is at 45 again.
    m_settings.cameraCentre += before - after;
    UpdateProjection();
}

void Shell::Pause()
{
    m_settings.paused = !m_settings.paused;
}

void Shell::SingleStep()
{
    m_settings.paused = 1;
    m_settings.stepOnce = 1;
}

void Shell::Restart()
{
    // Writes out a running recording while its world still exists; setting the mode to live then
    // ends a replay as well. Zoom and camera centre are kept.
    StopRecording();
    m_mode = Mode::live;
    CreateTest();
    UpdateProjection();
}

void Shell::SelectTest(int32 index)
{
    m_testSelection = peClamp(index, 0, peMax(m_testCount - 1, 0));
}

void Shell::Exit(int32 status)
{
    m_host->Quit(status);
}

namespace
{

// Position counted from the oldest object, the numbering snapshots use; -1 when absent.
template <typename Node> int32 IndexFromOldest(const Node* list, const Node* node)
{
    int32 position = -1;
    int32 count = 0;
    for (const Node* n = list; n != nullptr; n = n->GetNext(), ++count)
    {
        if (n == node)
        {
            position = count;
        }
    }
    // Turns a place in the list, which has the newest first, into a count from the oldest: in a
    // list of 5, the node at position 1 gets 5 - 1 - 1 = 3. A null node matches nothing and gives
    // -1.
    return position < 0 ? -1 : count - 1 - position;
}

// Finds the bomb and the drag joint among the restored objects by their saved indices.
class RestoredObjects : public peSnapshotListener
{
public:
    RestoredObjects(int32 bomb, int32 drag) : m_bombIndex(bomb), m_dragIndex(drag) {}
    void RestoredBody(peBody* body, int32 index) override
    {
        if (index == m_bombIndex)
        {
            bomb = body;
        }
    }
    void RestoredJoint(peJoint* joint, int32 index) override
    {
        // The kind is checked before the cast, since an index alone does not prove that the joint
        // is a mouse joint.
        if (index == m_dragIndex && joint->GetType() == peJointKind::mouse)
        {
            drag = static_cast<peMouseJoint*>(joint);
        }
    }
    // Both stay null when no restored object has the saved index, and Rewind passes them on like
    // that.
    peBody* bomb = nullptr;
    peMouseJoint* drag = nullptr;

private:
    int32 m_bombIndex;
    int32 m_dragIndex;
};

} // namespace

void Shell::SaveState()
{
    if (m_test == nullptr)
    {
        return;
    }
    if (m_mode != Mode::live)
    {
        m_sessionStatus = "Saving (F5) is off while recording or replaying";
        return;
    }
    peWorld* world = m_test->GetWorld();
    peSaveSnapshot(world, &m_savedState);
    // Kept as indices so that Rewind can pick both out of the restored world. Naming the node type
    // lets the two arguments convert to it, where deduction would need them to agree.
    m_savedBomb = IndexFromOldest<peBody>(world->GetBodyList(), m_test->GetBomb());
    m_savedDragJoint = IndexFromOldest<peJoint>(world->GetJointList(), m_test->GetDragJoint());
    char text[96];
    snprintf(text, sizeof(text), "State saved: %d bytes (F6 rewinds)", int(m_savedState.size()));
    m_sessionStatus = text;
}

bool Shell::Rewind()
{
    // CreateTest empties the saved state, so this also refuses after a restart or a scene switch.
    if (m_test == nullptr || m_savedState.empty())
    {
        m_sessionStatus = "Nothing to rewind to: save with F5 first";
        return false;
    }
    // A recording has no kind of event for a rewind, so a replay could not repeat one.
    if (m_mode != Mode::live)
    {
        m_sessionStatus = "Rewinding (F6) is off while recording or replaying";
        return false;
    }
    RestoredObjects restored(m_savedBomb, m_savedDragJoint);
    std::string message;
    if (!peRestoreSnapshot(m_test->GetWorld(), m_savedState.data(), m_savedState.size(),
                           &restored, &message))
    {
        m_sessionStatus = "Rewind refused: " + message;
        return false;
    }
    // Gives the scene its bomb and drag joint as they are in the restored world, so that it does
    // not go on with the ones from before.
    m_test->OnWorldRestored(restored.bomb, restored.drag);
    m_sessionStatus = "Rewound to the saved state";
    return true;
}

// The gate before each live call into the scene: callers pass the input on only when it returns
// true. DeliverReplayInput calls the scene directly, so recorded input is not held back by it.
bool Shell::Input(SessionInput kind, unsigned char key, const peVec2& point)
{
    if (m_mode == Mode::replaying)
    {
        return false;
    }
    if (m_mode == Mode::recording)
    {
        SessionEvent event;
        event.frame = m_frame;
        event.kind = kind;
        event.key = key;
        event.point = point;
        m_recording.events.push_back(event);
    }
    return true;
}

void Shell::ToggleRecording()
{
    if (m_mode == Mode::recording)
    {
        StopRecording();
        return;
    }
    if (m_testCount == 0)
    {
        return;
    }
    // Ends a replay that may be running, then rebuilds the scene so that the recording starts from
    // a fresh world. CreateTest also discards a state saved with F5.
    m_mode = Mode::live;
    CreateTest();
    UpdateProjection();
    m_recording = SessionRecording();
    m_recording.scene = m_entry->title;
    peSaveSnapshot(m_test->GetWorld(), &m_recording.snapshot);
    // Brought up to date before the settings are captured; otherwise the first StepFrame could see
    // a changed step rate and record a second settings event.
    m_settings.stepHertz = m_settingsHz;
    m_recordedSettings = SessionSettings::From(m_settings);
    // The first event holds the settings in force at the start, so a replay does not run with
    // whatever the panel shows at the time. Later settings events follow only on a change.
    SessionEvent start;
    start.kind = SessionInput::settings;
    start.settings = m_recordedSettings;
    m_recording.events.push_back(start);
    m_frame = 0;
    m_mode = Mode::recording;
    m_sessionStatus.clear();
}

void Shell::StopRecording()
{
    if (m_mode != Mode::recording)
    {
        return;
    }
    // The mode changes before the file is written, so the recording ends even when writing fails;
    // its data then stay in m_recording.
    m_mode = Mode::live;
    m_recording.frames = m_frame;
    // A replay is judged against this value, so the world must still be the recorded one: callers
    // stop the recording before they replace the scene.
    m_recording.checksum = WorldChecksum(m_test->GetWorld());
    std::string message;
    if (m_recording.WriteFile(m_recordingPath.c_str(), &message))
    {
        char text[160];
        snprintf(text, sizeof(text), "Recorded %d frames to %s (F8 replays)", m_frame,
                 m_recordingPath.c_str());
        m_sessionStatus = text;
    }
    else
    {
        m_sessionStatus = "Recording not written: " + message;
    }
}

bool Shell::StartReplay(std::string* message)
{
    SessionRecording recording;
    // A file that cannot be read leaves the running scene and the mode as they are.
    if (!recording.ReadFile(m_recordingPath.c_str(), message))
    {
        m_sessionStatus = "No replay: " + *message;
        return false;
    }
    return StartReplay(recording, message);
}

bool Shell::StartReplay(const SessionRecording& recording, std::string* message)
{
    int32 index = -1;
    for (int32 i = 0; i < m_testCount; ++i)
    {
        // Matched by title, so a recording still plays after rows have moved, but not after its
        // scene was renamed.
        if (recording.scene == m_entries[i].title)
        {
            index = i;
        }
    }
    if (index < 0)
    {
        *message = "the recording's scene '" + recording.scene + "' is not in this build";
        m_sessionStatus = "No replay: " + *message;
        return false;
    }
    // The snapshot is checked before anything changes.
    peSnapshotInfo info;
    if (!peReadSnapshotInfo(recording.snapshot.data(), recording.snapshot.size(), &info, message))
    {
        m_sessionStatus = "No replay: " + *message;
        return false;
    }
    // Closes a running recording before the index and the scene change, because its checksum needs
    // the present world.
    StopRecording();
    m_testIndex = index;
    // Set along with the index, so that EndFrame sees no pending switch and does not rebuild the
    // scene in the middle of the replay.
    m_testSelection = index;
    m_host->SyncPanel();
    CreateTest();
    UpdateProjection();
    // The scene as it was built when recording started; restored over it, the world is also
    // exactly the recorded one should the scene's construction have changed since. The scene
    // is built anew, so its objects are kept by position and its pointers stay valid.
    if (!peRestoreSnapshot(m_test->GetWorld(), recording.snapshot.data(),
                           recording.snapshot.size(), nullptr, message,
                           peSnapshotMatch::position))
    {
        m_sessionStatus = "No replay: " + *message;
        return false;
    }
    // The restore ran without a listener to look for a bomb or drag joint, so the scene is told of
    // neither.
    m_test->OnWorldRestored(nullptr, nullptr);
    m_recording = recording;
    m_frame = 0;
    m_nextEvent = 0;
    m_mode = Mode::replaying;
    m_sessionStatus.clear();
    // StepFrame compares the count only after a step, so a recording without frames would get one
    // step it never had; it is finished here instead.
    if (m_recording.frames == 0)
    {
        FinishReplay();
    }
    return true;
}

void Shell::DeliverReplayInput()
{
    const std::vector<SessionEvent>& events = m_recording.events;
    // Relies on the events being in frame order, as recording appends them. The cursor only moves
    // forward, so each event is delivered once, and several events of one frame keep their order.
    for (; m_nextEvent < events.size() && events[m_nextEvent].frame <= m_frame; ++m_nextEvent)
    {
        const SessionEvent& e = events[m_nextEvent];
        switch (e.kind)
        {
        case SessionInput::keyDown:
            m_test->Keyboard(e.key);
            break;
        case SessionInput::keyUp:
            m_test->KeyboardUp(e.key);
            break;
        case SessionInput::mouseDown:
            m_test->MouseDown(e.point);
            break;
        case SessionInput::shiftMouseDown:
            m_test->ShiftMouseDown(e.point);
            break;
        case SessionInput::mouseUp:
            m_test->MouseUp(e.point);
            break;
        case SessionInput::mouseMove:
            m_test->MouseMove(e.point);
            break;
        case SessionInput::bomb:
            m_test->LaunchBomb();
            break;
        case SessionInput::settings:
            e.settings.ApplyTo(&m_settings);
            // The spinner's value has to follow, or the next StepFrame would copy the old rate
            // back over the recorded one.
            m_settingsHz = e.settings.stepHertz;
            break;
        }
    }
}

void Shell::FinishReplay()
{
    // Input given after the last recorded frame, before the recording stopped.
    DeliverReplayInput();
    // The scene keeps running live from the replay's last state. The checksum is taken after the
    // last input was delivered, the same point at which StopRecording took its own.
    m_mode = Mode::live;
    bool same = WorldChecksum(m_test->GetWorld()) == m_recording.checksum;
    char text[128];
    snprintf(text, sizeof(text), "Replayed %d frames: %s", m_recording.frames,
             same ? "the same bits as the recording" : "DIFFERENT from the recording");
    m_sessionStatus = text;
}
