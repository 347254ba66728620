#ifndef SHELL_H
#define SHELL_H

#include "app/framework/SessionRecording.h"
#include "app/framework/Settings.h"
#include "engine/common/peMath.h"

#include <string>
#include <vector>

class Panel;
class Test;
struct SceneEntry;
struct peAABB;

/// Mouse buttons and button states as the shell's input callbacks receive them.
enum ShellButton
{
    e_leftButton = 0,
    e_middleButton = 1,
    e_rightButton = 2
};

enum ShellButtonState
{
    e_buttonDown = 0,
    e_buttonUp = 1
};

/// Modifier bits held during a mouse press.
enum ShellModifier
{
    e_shiftModifier = 0x1,
    e_controlModifier = 0x2,
    e_altModifier = 0x4
};

/// Special (non-character) keys the shell handles.
enum ShellSpecialKey
{
    e_keyF1 = 1,
    e_keyF5 = 5, ///< save the world's state
    e_keyF6 = 6, ///< rewind to the saved state
    e_keyF7 = 7, ///< start or stop recording the session
    e_keyF8 = 8, ///< replay the last recording
    e_keyLeft = 100,
    e_keyUp = 101,
    e_keyRight = 102,
    e_keyDown = 103,
    e_keyHome = 106
};

/// What the shell needs from the window system. The testbed implements it with GLUT and the
/// panel; tests implement it with a recorder.
class ShellHost
{
public:
    virtual ~ShellHost() = default;

    /// The part of the window the panel leaves for the view, pixels from its bottom-left.
    virtual void GetViewportArea(int32* x, int32* y, int32* width, int32* height) = 0;
    /// Sets the viewport and an orthographic projection of the world rectangle (metres).
    virtual void SetProjection(int32 x, int32 y, int32 width, int32 height, float32 left,
                               float32 right, float32 bottom, float32 top) = 0;
    /// Makes the panel show the current values of its bound variables.
    virtual void SyncPanel() = 0;
    /// Leaves the main loop; the program then ends with status.
    virtual void Quit(int32 status) = 0;
    /// False for a host that shows nothing (tools), where hints about the view mean nothing.
    virtual bool ShowsView() const { return true; }
};

/// The testbed's logic without a window: the running scene, the camera, the keys and mouse
/// bindings, scene switching and restart, and what the panel's controls change. Exactly one
/// scene exists at a time; the camera survives restarts and is reset by a scene switch or Home.
class Shell
{
public:
    /// Closest and farthest zoom the z and x keys reach (the wheel is not limited).
    static constexpr float32 maxKeyZoom = 20.0f;
    static constexpr float32 minKeyZoom = 0.02f;
    /// Half-height of the visible world at zoom 1, metres.
    static constexpr float32 viewHalfHeight = 25.0f;
    /// Pixel position of the scene title.
    static constexpr int32 titleX = 5;
    static constexpr int32 titleY = 15;
    /// Pixel row of the first text line of a frame.
    static constexpr int32 firstTextRow = 30;
    /// Window size at start and the width of the panel docked on its right, pixels.
    static constexpr int32 startWidth = 640;
    static constexpr int32 startHeight = 480;
    static constexpr int32 panelWidth = 200;
    /// Keys of the help overlay and of fitting the view to the bodies; no scene uses them.
    static constexpr unsigned char helpKey = 'h';
    static constexpr unsigned char fitKey = 'v';

    /// Starts with the first scene of entries, a registry ended by a row with a null factory.
    Shell(const SceneEntry* entries, ShellHost* host);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    /// Adds the panel's controls, bound to this shell's settings and selection.
    void BuildPanel(Panel& panel);

    /// The window was resized to width by height pixels.
    void Resize(int32 width, int32 height);
    /// Steps and draws the running scene and its title; the window system swaps buffers next.
    void StepFrame();
    /// After the buffers are swapped: switches to the scene chosen in the list, if it changed.
    void EndFrame();

    /// A character key; the shell's own keys do not reach the scene.
    void Keyboard(unsigned char key);
    void KeyboardUp(unsigned char key);
    /// A key for the scene alone, past the shell's own bindings (as pendra-run --keys gives
    /// them); recorded like any other input while recording.
    void SceneKeyboard(unsigned char key);
    void SceneKeyboardUp(unsigned char key);
    /// A special key (ShellSpecialKey); others do nothing.
    void KeyboardSpecial(int32 key);
    /// A mouse button (ShellButton) pressed or released (ShellButtonState) at window pixel
    /// (x, y) with the modifier bits held.
    void Mouse(int32 button, int32 state, int32 modifiers, int32 x, int32 y);
    /// The pointer moved to window pixel (x, y) with a button held.
    void MouseMotion(int32 x, int32 y);
    /// A wheel click; direction > 0 zooms in.
    void MouseWheel(int32 direction);
    /// Multiplies the zoom by factor (< 1 zooms in), keeping the world point under window
    /// pixel (x, y) where it is: a trackpad's or a pinch's zoom, by any amount.
    void ZoomAt(float32 factor, int32 x, int32 y);

    /// The panel's buttons.
    void Pause();
    void SingleStep();
    void Restart();
    void Exit(int32 status);
    /// Centres the camera on the box around every fixture of the world and zooms so that it
    /// fills the view, with a margin; a world without fixtures keeps the camera.
    void FitView();
    /// Shows or hides the help overlay, which lists the keys and mouse actions.
    void ToggleHelp();
    bool IsHelpShown() const { return m_showHelp; }
    /// True unless the world has fixtures and none of them meets the visible rectangle.
    bool IsAnyBodyInView() const;
    /// Chooses the scene of row index as the list box does: the switch happens in EndFrame.
    void SelectTest(int32 index);

    /// F5: keeps a snapshot of the running scene's world.
    void SaveState();
    /// F6: puts the world back to the saved state (the scene's own variables stay);
    /// false when nothing was saved since the scene started.
    bool Rewind();
    /// F7: restarts the scene and records its initial world and every input from
    /// then on; pressed again (or on a restart or scene switch), stops and writes the
    /// recording to the recording path.
    void ToggleRecording();
    /// F8: plays the recording at the recording path from its start.
    bool StartReplay(std::string* message);
    /// Plays recording: switches to its scene, restores its initial world and gives the scene
    /// the recorded input frame by frame; false (nothing changed) when its scene is unknown or
    /// its snapshot is refused.
    bool StartReplay(const SessionRecording& recording, std::string* message);
    /// Where ToggleRecording writes and F8 reads.
    void SetRecordingPath(const std::string& path) { m_recordingPath = path; }
    const std::string& GetRecordingPath() const { return m_recordingPath; }
    bool IsRecording() const { return m_mode == Mode::recording; }
    bool IsReplaying() const { return m_mode == Mode::replaying; }
    /// What the last save, rewind, recording or replay did, for the screen.
    const std::string& GetSessionStatus() const { return m_sessionStatus; }
    /// The recording being made or played.
    const SessionRecording& GetRecording() const { return m_recording; }

    /// Recomputes the world rectangle from the camera and hands it to the host.
    void UpdateProjection();
    /// The world point (metres) under window pixel (x, y), y counted down from the top.
    peVec2 ConvertScreenToWorld(int32 x, int32 y) const;
    /// The visible world rectangle, metres.
    void GetWorldRect(float32* left, float32* right, float32* bottom, float32* top) const;

    Settings& GetSettings() { return m_settings; }
    /// The step rate the Hertz spinner edits; copied into the settings every frame.
    float32& GetSettingsHz() { return m_settingsHz; }
    float32 GetViewZoom() const { return m_viewZoom; }
    int32 GetTestIndex() const { return m_testIndex; }
    int32 GetTestSelection() const { return m_testSelection; }
    int32 GetTestCount() const { return m_testCount; }
    Test* GetTest() const { return m_test; }
    int32 GetWidth() const { return m_width; }
    int32 GetHeight() const { return m_height; }

private:
    enum class Mode
    {
        live,
        recording,
        replaying
    };

    void CreateTest();
    /// Records an input while recording; false while replaying, when live input is ignored.
    bool Input(SessionInput kind, unsigned char key, const peVec2& point);
    void StopRecording();
    /// The recorded inputs of this frame, then the recorded settings.
    void DeliverReplayInput();
    void FinishReplay();
    bool GetWorldBounds(peAABB* bounds) const;

    const SceneEntry* m_entries;
    ShellHost* m_host;
    Settings m_settings;
    int32 m_width = startWidth;
    int32 m_height = startHeight;
    float32 m_settingsHz = 60.0f;
    float32 m_viewZoom = 1.0f;
    int32 m_testIndex = 0;
    int32 m_testSelection = 0;
    int32 m_testCount = 0;
    const SceneEntry* m_entry = nullptr;
    Test* m_test = nullptr;
    bool m_rightMouseDown = false;
    bool m_showHelp = false;
    peVec2 m_lastPoint = peVec2(0.0f, 0.0f);
    int32 m_viewX = 0;
    int32 m_viewY = 0;
    int32 m_viewWidth = startWidth - panelWidth;
    int32 m_viewHeight = startHeight;

    std::vector<uint8> m_savedState;
    int32 m_savedBomb = -1;     ///< the bomb's body index in the saved state, or -1
    int32 m_savedDragJoint = -1; ///< the drag joint's index in the saved state, or -1
    Mode m_mode = Mode::live;
    SessionRecording m_recording;
    SessionSettings m_recordedSettings;
    int32 m_frame = 0;          ///< frames recorded or replayed so far
    size_t m_nextEvent = 0;     ///< the next recorded input to replay
    std::string m_recordingPath = "pendra-session.prec";
    std::string m_sessionStatus;
};

#endif
