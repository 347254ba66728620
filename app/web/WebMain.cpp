// The test application in the browser: the page's script calls these functions. It drives
// the shell once per animation frame, forwards the canvas's keys and mouse, edits the
// settings from its HTML controls, and reads and writes JSON world documents.

#include "app/framework/HeadlessShellHost.h"
#include "app/framework/SessionRecording.h"
#include "app/framework/HelpOverlay.h"
#include "app/framework/Settings.h"
#include "app/framework/Shell.h"
#include "app/framework/Test.h"
#include "app/framework/WorldChecksum.h"
#include "engine/dynamics/snapshot/peSnapshot.h"
#include "app/web/DocumentScene.h"
#include "app/web/WebBench.h"
#include "app/web/WebDebugDraw.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peWorld.h"
#include "serialization/peJson.h"

#include <emscripten.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The page's canvas: its size comes from the page, and nothing is synchronised or left.
class WebShellHost : public ShellHost
{
public:
    void GetViewportArea(int32* x, int32* y, int32* width, int32* height) override
    {
        *x = 0;
        *y = 0;
        *width = m_width;
        *height = m_height;
    }
    void SetProjection(int32, int32, int32, int32, float32, float32, float32, float32) override
    {
    }
    // The page reads every control back from the settings after each frame.
    void SyncPanel() override {}
    // A page cannot close itself; Esc changes nothing.
    void Quit(int32) override {}

    int32 m_width = Shell::startWidth - Shell::panelWidth;
    int32 m_height = Shell::startHeight;
};

// The registry's scenes, then the row of the last opened document.
std::vector<SceneEntry> s_entries;
int32 s_sceneCount = 0;
std::string s_documentTitle = "JSON document";
WebShellHost s_host;
Shell* s_shell = nullptr;
std::string s_result; // the text the last call returned
WebDebugDraw::Frame s_frame; // the last frame laid out, for the page to draw

// A switch or spinner of the panel, by the name the page uses.
struct SettingField
{
    const char* name;
    int32 Settings::*value;
    int32 lower, upper;
};

const SettingField s_fields[] = {
    {"velocityIters", &Settings::velocityIters, 1, 500},
    {"positionIters", &Settings::positionIters, 0, 100},
    {"warmStarting", &Settings::warmStarting, 0, 1},
    {"timeOfImpact", &Settings::timeOfImpact, 0, 1},
    {"subStepping", &Settings::subStepping, 0, 1},
    {"solver", &Settings::solver, 0, 1},
    {"subSteps", &Settings::subSteps, 1, 64},
    // The page is built without threads: the world keeps one worker whatever is asked.
    {"workerCount", &Settings::workerCount, 1, 1},
    {"showShapes", &Settings::showShapes, 0, 1},
    {"showJoints", &Settings::showJoints, 0, 1},
    {"showBoxes", &Settings::showBoxes, 0, 1},
    {"showPairs", &Settings::showPairs, 0, 1},
    {"showContactPoints", &Settings::showContactPoints, 0, 1},
    {"showContactNormals", &Settings::showContactNormals, 0, 1},
    {"showContactForces", &Settings::showContactForces, 0, 1},
    {"showFrictionForces", &Settings::showFrictionForces, 0, 1},
    {"showCentresOfMass", &Settings::showCentresOfMass, 0, 1},
    {"showStatistics", &Settings::showStatistics, 0, 1},
    {"showProfile", &Settings::showProfile, 0, 1},
    {"paused", &Settings::paused, 0, 1},
};

const SettingField* FindField(const char* name)
{
    for (const SettingField& field : s_fields)
    {
        if (strcmp(field.name, name) == 0)
        {
            return &field;
        }
    }
    return nullptr;
}

const char* Hex(uint64_t value)
{
    char text[17];
    snprintf(text, sizeof(text), "%016" PRIx64, value);
    s_result = text;
    return s_result.c_str();
}

peWorld* RunningWorld()
{
    return s_shell != nullptr && s_shell->GetTest() != nullptr ? s_shell->GetTest()->GetWorld()
                                                               : nullptr;
}

// The help as the page's input works: touch beside the mouse, the wheel zooms about the
// pointer, the browser keeps its function keys, and Esc quits nothing.
const HelpEntry s_pageKeyHelp[] = {
    {"h or ?", "this help (the ? button too); h, ? or Esc closes it"},
    {"p", "pause or resume (Pause)"},
    {"r", "restart the scene (Restart)"},
    {"v", "fit the view to the bodies (Fit)"},
    {"space", "fire a bomb from above (Bomb)"},
    {"[ ]", "previous or next scene"},
    {"z x", "zoom out or in"},
    {"arrows", "move the camera"},
    {"Home", "camera back to the start"},
};
const HelpEntry s_pagePointerHelp[] = {
    {"left drag", "pull a body along (one finger too)"},
    {"Shift+left", "drag to aim a bomb, release to fire"},
    {"right drag", "move the camera (two fingers too)"},
    {"wheel", "zoom about the pointer (a pinch too)"},
};

void BuildEntries()
{
    s_sceneCount = CountTestEntries();
    s_entries.assign(g_testEntries, g_testEntries + s_sceneCount);
    s_entries.push_back(SceneEntry{s_documentTitle.c_str(), DocumentScene::Create});
    s_entries.push_back(SceneEntry{nullptr, nullptr});
}
// A fresh scene of row index run for steps frames with default settings, headless and apart
// from the page's shell, exactly as pendra-run runs it; then done is given its world.
template <typename Done> bool RunSceneApart(int index, int steps, Done done, int subSteps = 0)
{
    if (index < 0 || index >= CountTestEntries())
    {
        return false;
    }
    Test::SetRendererFactory(nullptr);
    {
        HeadlessShellHost host;
        Shell shell(g_testEntries + index, &host);
        if (subSteps > 0)
        {
            // As pendra-run --solver soft-step --substeps N runs it.
            shell.GetSettings().solver = 1;
            shell.GetSettings().subSteps = subSteps;
        }
        HeadlessDebugDraw* renderer =
            static_cast<HeadlessDebugDraw*>(shell.GetTest()->GetRenderer());
        for (int32 frame = 0; frame < steps; ++frame)
        {
            renderer->BeginFrame();
            shell.StepFrame();
        }
        done(shell.GetTest()->GetWorld());
    }
    Test::SetRendererFactory(s_shell != nullptr ? WebDebugDraw::Create : nullptr);
    return true;
}

// The bytes web_run_snapshot saved last.
std::vector<uint8> s_snapshot;

// What web_body_table filled last.
std::vector<double> s_bodyTable;

} // namespace

extern "C" {

/// Starts the shell on the scene of row index over a view of width by height CSS pixels.
/// The page (or its worker) draws what web_frame lays out; the module makes no GL call.
EMSCRIPTEN_KEEPALIVE int web_start(int index, int width, int height)
{
    BuildEntries();
    Test::SetRendererFactory(WebDebugDraw::Create);
    SetHelpEntries(s_pageKeyHelp, int32(sizeof(s_pageKeyHelp) / sizeof(s_pageKeyHelp[0])),
                   s_pagePointerHelp,
                   int32(sizeof(s_pagePointerHelp) / sizeof(s_pagePointerHelp[0])));
    s_host.m_width = width;
    s_host.m_height = height;
    delete s_shell;
    s_shell = new Shell(s_entries.data(), &s_host);
    s_shell->Resize(width, height);
    s_shell->SelectTest(index);
    s_shell->EndFrame();
    return 1;
}

EMSCRIPTEN_KEEPALIVE void web_resize(int width, int height)
{
    s_host.m_width = width;
    s_host.m_height = height;
    if (s_shell != nullptr)
    {
        s_shell->Resize(width, height);
    }
}

/// One frame: a step at the chosen rate, the drawing laid out for web_frame_vertices, then
/// a pending scene switch. The frame's text goes to Module.pendraText.
EMSCRIPTEN_KEEPALIVE void web_frame()
{
    if (s_shell == nullptr || s_shell->GetTest() == nullptr)
    {
        return;
    }
    WebDebugDraw* renderer = static_cast<WebDebugDraw*>(s_shell->GetTest()->GetRenderer());
    renderer->BeginFrame();
    s_shell->StepFrame();
    float32 left, right, bottom, top;
    s_shell->GetWorldRect(&left, &right, &bottom, &top);
    renderer->EndFrame(s_host.m_width, s_host.m_height, left, right, bottom, top, &s_frame);
    s_shell->EndFrame();
}

/// The last frame's vertices of batch (0 fills, 1 lines, 2 points, 3 view rectangles), 16
/// bytes each (WebDebugDraw::Vertex); valid until the next frame.
EMSCRIPTEN_KEEPALIVE const void* web_frame_vertices(int batch)
{
    return batch >= 0 && batch < WebDebugDraw::e_batchCount ? s_frame.batches[batch].data()
                                                             : nullptr;
}

/// The number of vertices of batch of the last frame.
EMSCRIPTEN_KEEPALIVE int web_frame_count(int batch)
{
    return batch >= 0 && batch < WebDebugDraw::e_batchCount
               ? int(s_frame.batches[batch].size())
               : 0;
}

/// The last frame's world-to-clip transform: scale x, scale y, offset x, offset y (i 0-3).
EMSCRIPTEN_KEEPALIVE double web_frame_view(int i)
{
    return i >= 0 && i < 4 ? s_frame.view[i] : 0.0;
}

EMSCRIPTEN_KEEPALIVE void web_key(int key)
{
    if (s_shell == nullptr)
    {
        return;
    }
    // [ and ] go round the registry's scenes only; the document row is reached by opening one.
    if (key == '[' || key == ']')
    {
        int32 selection = s_shell->GetTestSelection();
        if (selection >= s_sceneCount)
        {
            selection = key == '[' ? 0 : s_sceneCount - 1;
        }
        selection += key == '[' ? s_sceneCount - 1 : 1;
        s_shell->SelectTest(selection % s_sceneCount);
        return;
    }
    s_shell->Keyboard(static_cast<unsigned char>(key));
}

EMSCRIPTEN_KEEPALIVE void web_key_up(int key)
{
    if (s_shell != nullptr)
    {
        s_shell->KeyboardUp(static_cast<unsigned char>(key));
    }
}

EMSCRIPTEN_KEEPALIVE void web_special_key(int key)
{
    if (s_shell != nullptr)
    {
        s_shell->KeyboardSpecial(key);
    }
}

EMSCRIPTEN_KEEPALIVE void web_mouse(int button, int state, int modifiers, int x, int y)
{
    if (s_shell != nullptr)
    {
        s_shell->Mouse(button, state, modifiers, x, y);
    }
}

EMSCRIPTEN_KEEPALIVE void web_mouse_motion(int x, int y)
{
    if (s_shell != nullptr)
    {
        s_shell->MouseMotion(x, y);
    }
}

EMSCRIPTEN_KEEPALIVE void web_mouse_wheel(int direction)
{
    if (s_shell != nullptr)
    {
        s_shell->MouseWheel(direction);
    }
}

EMSCRIPTEN_KEEPALIVE void web_pause()
{
    if (s_shell != nullptr)
    {
        s_shell->Pause();
    }
}

EMSCRIPTEN_KEEPALIVE void web_single_step()
{
    if (s_shell != nullptr)
    {
        s_shell->SingleStep();
    }
}

EMSCRIPTEN_KEEPALIVE void web_restart()
{
    if (s_shell != nullptr)
    {
        s_shell->Restart();
    }
}

/// Rows of the registry; the document's row comes after them.
EMSCRIPTEN_KEEPALIVE int web_scene_count()
{
    return CountTestEntries();
}

EMSCRIPTEN_KEEPALIVE const char* web_scene_title(int index)
{
    if (index >= 0 && index < int(s_entries.size()) - 1)
    {
        return s_entries[index].title;
    }
    return index >= 0 && index < CountTestEntries() ? g_testEntries[index].title : "";
}

/// The running scene's row, or the chosen one when a switch is pending.
EMSCRIPTEN_KEEPALIVE int web_scene_index()
{
    return s_shell != nullptr ? s_shell->GetTestSelection() : 0;
}

EMSCRIPTEN_KEEPALIVE void web_select_scene(int index)
{
    if (s_shell != nullptr && index >= 0 && index < s_sceneCount)
    {
        s_shell->SelectTest(index);
    }
}

/// Goes back to the opened document's row, if a document was opened.
EMSCRIPTEN_KEEPALIVE void web_select_document()
{
    if (s_shell != nullptr && DocumentScene::HasDocument())
    {
        s_shell->SelectTest(s_sceneCount);
    }
}

/// A setting by name; the Hertz spinner's rate is "hz". Unknown names read 0.
EMSCRIPTEN_KEEPALIVE double web_get_setting(const char* name)
{
    if (s_shell == nullptr)
    {
        return 0.0;
    }
    if (strcmp(name, "hz") == 0)
    {
        return s_shell->GetSettingsHz();
    }
    const SettingField* field = FindField(name);
    return field != nullptr ? s_shell->GetSettings().*field->value : 0.0;
}

/// Every setting at once, for the page's once-a-frame look at the panel: the names separated
/// by commas, "hz" first, in the order web_settings writes their values.
EMSCRIPTEN_KEEPALIVE const char* web_setting_names()
{
    s_result = "hz";
    for (const SettingField& field : s_fields)
    {
        s_result += std::string(",") + field.name;
    }
    return s_result.c_str();
}

/// Writes the values of web_setting_names' settings to values; one call a frame instead of
/// one a setting.
EMSCRIPTEN_KEEPALIVE void web_settings(double* values)
{
    if (s_shell == nullptr)
    {
        return;
    }
    values[0] = s_shell->GetSettingsHz();
    for (size_t i = 0; i < sizeof(s_fields) / sizeof(s_fields[0]); ++i)
    {
        values[i + 1] = s_shell->GetSettings().*s_fields[i].value;
    }
}

/// What the page shows of the running scene beside the settings, in one call a frame: the
/// scene's row, the camera's centre x and y and zoom, the last step's time (ms), the steps
/// taken, whether the help is shown, whether a body is dragged, and the body count.
EMSCRIPTEN_KEEPALIVE void web_status(double* values)
{
    Test* test = s_shell != nullptr ? s_shell->GetTest() : nullptr;
    peWorld* world = RunningWorld();
    values[0] = s_shell != nullptr ? s_shell->GetTestSelection() : 0;
    values[1] = s_shell != nullptr ? s_shell->GetSettings().cameraCentre.x : 0.0;
    values[2] = s_shell != nullptr ? s_shell->GetSettings().cameraCentre.y : 0.0;
    values[3] = s_shell != nullptr ? s_shell->GetViewZoom() : 1.0;
    values[4] = world != nullptr ? world->GetProfile().step : 0.0;
    values[5] = test != nullptr ? test->GetStepsTaken() : 0;
    values[6] = s_shell != nullptr && s_shell->IsHelpShown() ? 1 : 0;
    values[7] = test != nullptr && test->GetDragJoint() != nullptr ? 1 : 0;
    values[8] = world != nullptr ? world->GetBodyCount() : 0;
}

/// Sets a setting, clamped to the panel's limits, and returns the value it now has.
EMSCRIPTEN_KEEPALIVE double web_set_setting(const char* name, double value)
{
    if (s_shell == nullptr || !(value == value))
    {
        return web_get_setting(name);
    }
    if (strcmp(name, "hz") == 0)
    {
        s_shell->GetSettingsHz() = float32(peClamp(value, 5.0, 200.0));
        return s_shell->GetSettingsHz();
    }
    const SettingField* field = FindField(name);
    if (field == nullptr)
    {
        return 0.0;
    }
    double clamped = peClamp(value, double(field->lower), double(field->upper));
    s_shell->GetSettings().*field->value = int32(clamped);
    return s_shell->GetSettings().*field->value;
}

/// The running world's checksum, 16 hex digits.
EMSCRIPTEN_KEEPALIVE const char* web_checksum()
{
    peWorld* world = RunningWorld();
    return Hex(world != nullptr ? WorldChecksum(world) : 0);
}

/// The checksum of scene index after steps frames run apart (RunSceneApart).
EMSCRIPTEN_KEEPALIVE const char* web_run_checksum(int index, int steps)
{
    uint64_t checksum = 0;
    if (!RunSceneApart(index, steps, [&](peWorld* world) { checksum = WorldChecksum(world); }))
    {
        return "";
    }
    return Hex(checksum);
}

/// The same with the soft-step solver at subSteps sub-steps: this build's SIMD lanes against
/// the native builds' (pendra-run --solver soft-step --substeps subSteps).
EMSCRIPTEN_KEEPALIVE const char* web_run_checksum_soft_step(int index, int steps, int subSteps)
{
    uint64_t checksum = 0;
    if (subSteps < 1 ||
        !RunSceneApart(index, steps, [&](peWorld* world) { checksum = WorldChecksum(world); },
                       subSteps))
    {
        return "";
    }
    return Hex(checksum);
}

/// Saves the snapshot of scene index after steps frames run apart (RunSceneApart), as
/// pendra-run --snapshot-out does; its size in bytes (0 for no such scene), the bytes at
/// web_snapshot_data.
EMSCRIPTEN_KEEPALIVE int web_run_snapshot(int index, int steps)
{
    s_snapshot.clear();
    RunSceneApart(index, steps, [](peWorld* world) { peSaveSnapshot(world, &s_snapshot); });
    return int(s_snapshot.size());
}

EMSCRIPTEN_KEEPALIVE const uint8* web_snapshot_data()
{
    return s_snapshot.data();
}

/// A snapshot of size bytes (from peSaveSnapshot or pendra-run --snapshot-out, on any build)
/// restored into a fresh world and stepped steps times at 60 Hz with 8 and 3 iterations, as
/// pendra-run --snapshot-in steps it; its world's checksum, or "refused: " and the reason.
EMSCRIPTEN_KEEPALIVE const char* web_snapshot_checksum(const uint8* data, int size, int steps)
{
    peWorld world(peVec2(0.0f, 0.0f));
    std::string message;
    if (size < 0 || !peRestoreSnapshot(&world, data, size_t(size), nullptr, &message))
    {
        s_result = "refused: " + message;
        return s_result.c_str();
    }
    for (int32 i = 0; i < steps; ++i)
    {
        world.Step(1.0f / 60.0f, 8, 3);
    }
    return Hex(WorldChecksum(&world));
}

/// Replays a session recording of size bytes (the testbed's F7, pendra-run --record) in the
/// page's shell from its first frame; the screen then says whether it reached the recorded
/// bits. Returns false when it cannot; web_result then says why.
EMSCRIPTEN_KEEPALIVE int web_replay_recording(const uint8* data, int size)
{
    s_result.clear();
    SessionRecording recording;
    if (s_shell == nullptr || size < 0 || !recording.Decode(data, size_t(size), &s_result) ||
        !s_shell->StartReplay(recording, &s_result))
    {
        return 0;
    }
    return 1;
}

/// Reads a JSON world document of length bytes and runs it in place of the current scene.
/// Returns false when it is not one; web_result then gives the same sentence pendra-run
/// --world prints. The reader's notes and errors go to standard output.
EMSCRIPTEN_KEEPALIVE int web_open_document(const char* text, int length, const char* title)
{
    s_result.clear();
    if (s_shell == nullptr || length < 0)
    {
        return 0;
    }
    std::string problem;
    if (!DocumentScene::SetDocument(std::string(text, size_t(length)), &problem))
    {
        s_result = std::string("'") + title + "' is not a valid JSON world document";
        if (problem.find("larger than") == 0)
        {
            s_result = std::string("cannot read '") + title + "': " + problem;
        }
        else if (!problem.empty())
        {
            s_result += ": " + problem;
        }
        return 0;
    }
    // The row keeps pointing at the same string; only its contents change.
    s_documentTitle.assign(title);
    s_entries[s_sceneCount].title = s_documentTitle.c_str();
    if (s_shell->GetTestSelection() == s_sceneCount)
    {
        s_shell->Restart();
    }
    else
    {
        s_shell->SelectTest(s_sceneCount);
        s_shell->EndFrame();
    }
    return 1;
}

/// The text of the last call that leaves one (a refused document's reason).
EMSCRIPTEN_KEEPALIVE const char* web_result()
{
    return s_result.c_str();
}

/// The running world as a JSON world document, written as pendra-run --json-out writes
/// it: floats as exact hex bit patterns, or as decimal numbers.
EMSCRIPTEN_KEEPALIVE const char* web_save_document(int decimal)
{
    peWorld* world = RunningWorld();
    if (world == nullptr)
    {
        return "";
    }
    peJson json(decimal != 0);
    s_result = json.writeToString(world);
    return s_result.c_str();
}

/// The camera: axis 0 and 1 the world point at the view's centre, 2 the zoom.
EMSCRIPTEN_KEEPALIVE double web_camera(int axis)
{
    if (s_shell == nullptr)
    {
        return 0.0;
    }
    peVec2 centre = s_shell->GetSettings().cameraCentre;
    return axis == 0 ? centre.x : axis == 1 ? centre.y : s_shell->GetViewZoom();
}

/// Moves the camera to the centre (x, y) at the zoom; values that are not finite and
/// positive (the zoom) are left alone.
EMSCRIPTEN_KEEPALIVE void web_set_camera(double x, double y, double zoom)
{
    if (s_shell == nullptr || !std::isfinite(x) || !std::isfinite(y))
    {
        return;
    }
    s_shell->GetSettings().cameraCentre = peVec2(float32(x), float32(y));
    s_shell->ZoomAt(float32(zoom / s_shell->GetViewZoom()), s_host.m_width / 2,
                    s_host.m_height / 2);
    s_shell->UpdateProjection();
}

/// Zooms by factor (< 1 zooms in) about view pixel (x, y): the wheel by its delta, a pinch.
EMSCRIPTEN_KEEPALIVE void web_zoom_at(double factor, int x, int y)
{
    if (s_shell != nullptr)
    {
        s_shell->ZoomAt(float32(factor), x, y);
    }
}

/// The last step's time as the engine measured it, milliseconds.
EMSCRIPTEN_KEEPALIVE double web_step_time()
{
    peWorld* world = RunningWorld();
    return world != nullptr ? world->GetProfile().step : 0.0;
}

/// What the page's tests look at: steps taken, the drag, and bodies in body-list order.
EMSCRIPTEN_KEEPALIVE int web_steps_taken()
{
    return s_shell != nullptr && s_shell->GetTest() != nullptr
               ? s_shell->GetTest()->GetStepsTaken()
               : 0;
}

EMSCRIPTEN_KEEPALIVE int web_help_shown()
{
    return s_shell != nullptr && s_shell->IsHelpShown();
}

EMSCRIPTEN_KEEPALIVE int web_is_dragging()
{
    return s_shell != nullptr && s_shell->GetTest() != nullptr &&
           s_shell->GetTest()->GetDragJoint() != nullptr;
}

EMSCRIPTEN_KEEPALIVE int web_body_count()
{
    peWorld* world = RunningWorld();
    return world != nullptr ? world->GetBodyCount() : 0;
}

/// Every body of the running world in its list's order, five numbers each: the type (0
/// static, 1 kinematic, 2 dynamic), the position (metres) and the window pixel it is drawn
/// at (x, y from the top left); web_body_count bodies, valid until the next call.
EMSCRIPTEN_KEEPALIVE const double* web_body_table()
{
    s_bodyTable.clear();
    peWorld* world = RunningWorld();
    if (world == nullptr || s_shell == nullptr)
    {
        return nullptr;
    }
    float32 left, right, bottom, top;
    s_shell->GetWorldRect(&left, &right, &bottom, &top);
    for (peBody* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        peVec2 p = body->GetPosition();
        s_bodyTable.insert(s_bodyTable.end(),
                           {double(body->GetType()), p.x, p.y,
                            (p.x - left) / (right - left) * s_host.m_width,
                            (top - p.y) / (top - bottom) * s_host.m_height});
    }
    return s_bodyTable.data();
}

/// Milliseconds per frame of a scene (BenchSceneTime), run headless.
EMSCRIPTEN_KEEPALIVE double web_bench_scene(const char* title, int leadIn, int frames)
{
    Test::SetRendererFactory(nullptr);
    double time = BenchSceneTime(title, leadIn, frames);
    Test::SetRendererFactory(s_shell != nullptr ? WebDebugDraw::Create : nullptr);
    return time;
}

/// Milliseconds per step of a benchmark world (BenchWorld), run headless.
EMSCRIPTEN_KEEPALIVE double web_bench(int world, int steps)
{
    Test::SetRendererFactory(nullptr);
    double time = BenchStepTime(BenchWorld(world), steps);
    Test::SetRendererFactory(s_shell != nullptr ? WebDebugDraw::Create : nullptr);
    return time;
}
}
