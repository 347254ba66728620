#ifndef TEST_H
#define TEST_H

#include "app/framework/DebugDraw.h"
#include "app/framework/ProfileGraph.h"
#include "app/framework/SceneRegistry.h"
#include "engine/collision/peManifold.h"
#include "engine/dynamics/peTimeStep.h"
#include "engine/common/peTimer.h"
#include "engine/dynamics/peWorldCallbacks.h"

#include <string>
#include <vector>

struct Settings;
class Test;
class peBody;
class peMouseJoint;
class peWorld;

// How a scene gets its renderer: every scene owns one DebugDraw, made in the Test constructor
// by the renderer factory installed with Test::SetRendererFactory. The testbed installs a
// factory for its OpenGL renderer before it creates the first scene; tools and tests install
// nothing and get a HeadlessDebugDraw. The framework itself never links OpenGL.

/// Makes the renderer of a new scene; the scene owns it.
typedef DebugDraw* RendererFactory();

/// One entry of the world profile with its label, in the order the profile lines print.
struct ProfileField
{
    float32 peProfile::*value;
    const char* label;
};

/// The eight profile entries: step, collide, solve, solve init, solve velocity,
/// solve position, solveTOI, broad-phase.
extern const ProfileField g_profileFields[8];

/// Raises each entry of peak to the profile's value and adds the value to sum.
void AccumulateProfile(const peProfile& profile, peProfile* peak, peProfile* sum);

/// Sets the world's solver and sub-step count from the panel's choice, keeping the rest of
/// its tuning; a sub-step count out of range is clamped.
void ApplySolverChoice(const Settings& settings, peWorld* world);

/// Screen text of the scenes: the column lines start at, pixels between rows, the font's
/// character width, the gap kept before the view's right edge, the indent of a wrapped
/// line's continuation (characters), the fewest columns a row is given, the backing's opacity.
constexpr int32 e_textColumn = 5;
constexpr int32 e_textRowHeight = 15;
constexpr int32 e_textCharWidth = 8;
constexpr int32 e_textRightMargin = 4;
constexpr int32 e_textWrapIndent = 2;
constexpr int32 e_minTextColumns = 8;
constexpr float32 e_textBackingAlpha = 0.6f;
/// Most of a frame's scene text lines kept for the help overlay.
constexpr int32 e_maxSceneTextLines = 16;

/// Characters of text that fit between pixel column x and the right edge of a view
/// viewWidth pixels wide, keeping the margin; never fewer than e_minTextColumns.
int32 TextColumnsFrom(int32 x, int32 viewWidth);

/// Splits text into rows of at most columns characters (continuations e_textWrapIndent
/// fewer), breaking after spaces where it can; writes each row's start and length and
/// returns the number of rows, at most capacity.
int32 WrapTextLine(const char* text, int32 columns, int32 starts[], int32 lengths[],
                   int32 capacity);

/// Most contact points recorded in one step; further points are dropped.
constexpr int32 e_maxContactPoints = 2048;

/// Length of the "Contact Forces" segment per N·s of a point's normal impulse, metres.
constexpr float32 e_contactForceScale = 0.25f;
/// Length of the "Friction Forces" segment per N·s of a point's friction impulse, metres.
constexpr float32 e_frictionForceScale = 1.0f;
/// Colours of the force and pair overlays.
const peColor g_contactForceColor(0.9f, 0.9f, 0.3f);
const peColor g_frictionForceColor(1.0f, 0.5f, 0.1f);
const peColor g_pairColor(0.3f, 0.9f, 0.9f);

/// A contact point recorded by PreSolve during the last step.
struct RecordedContact
{
    peFixture* fixtureA;
    peFixture* fixtureB;
    peVec2 normal;   ///< world unit normal, from A to B
    peVec2 position; ///< world point, metres
    pePointState state;
    /// The point's impulses as the solver left them in the previous step (kept for warm
    /// starting; zero for a new point), N·s.
    float32 normalImpulse;
    float32 tangentImpulse;
};

/// Clears the scene's drag when the world destroys the dragged body's mouse joint, and
/// passes every other implicitly destroyed joint to the scene. Forgets the bomb when a scene
/// destroys the bomb's body itself, so that the next bomb does not destroy it again.
class DestructionListener : public peDestructionListener
{
public:
    void SayGoodbye(peJoint* joint) override;
    void SayGoodbye(peFixture* fixture) override;

    Test* test = nullptr; ///< the owning scene
};

/// Finds the first fixture of a dynamic body that contains a point.
class QueryCallback : public peQueryCallback
{
public:
    explicit QueryCallback(const peVec2& point) : m_point(point), m_fixture(nullptr) {}

    bool ReportFixture(peFixture* fixture) override;

    peVec2 m_point;       ///< the query point, world
    peFixture* m_fixture; ///< the fixture found, or null
};

/// The base class of every scene. It owns the scene's world and renderer, listens to the
/// world's contacts, steps the world with the panel settings, drags dynamic bodies with a
/// mouse joint and fires bombs. Scenes build their bodies in their constructors.
class Test : public peContactListener
{
public:
    Test();
    ~Test() override;
    Test(const Test&) = delete;
    Test& operator=(const Test&) = delete;

    /// Chooses how scenes created from now on get their renderer; null restores the headless
    /// renderer.
    static void SetRendererFactory(RendererFactory* factory);

    /// Records the contact's points into the contact buffer. The other contact events do
    /// nothing unless a scene overrides them.
    void PreSolve(peContact* contact, const peManifold* oldManifold) override;
    /// A scene's PostSolve only takes note (a break waits for the next Step), so on several
    /// workers the scene's islands are solved side by side and reported after.
    bool PostSolveChangesWorld() const override { return false; }

    /// Steps the world once with the settings and draws the world and the overlays.
    virtual void Step(Settings* settings);

    /// Gives the world the settings' switches, solver and worker count, as every Step does
    /// first: for a world saved before its first step.
    void ApplyWorldSettings(const Settings& settings);
    /// A key that the shell does not take itself.
    virtual void Keyboard(unsigned char key) { peNotUsed(key); }
    virtual void KeyboardUp(unsigned char key) { peNotUsed(key); }
    /// Left button pressed at world point p: starts dragging the dynamic body under it.
    virtual void MouseDown(const peVec2& p);
    /// Left button released: ends the drag and fires an aimed bomb.
    virtual void MouseUp(const peVec2& p);
    /// The keys the scene takes that its text lines do not name, for the help; null if none.
    virtual const char* GetKeyHelp() const { return nullptr; }
    /// A joint destroyed implicitly with one of its bodies, other than the drag joint.
    virtual void JointDestroyed(peJoint* joint) { peNotUsed(joint); }

    /// The world was just restored from a snapshot (the shell's rewind and replay): the bomb
    /// and the drag joint are the snapshot's (null for none); then WorldRestored runs.
    void OnWorldRestored(peBody* bomb, peMouseJoint* drag);
    /// Whether the body (the joint) is in the world now.
    bool HasBody(const peBody* body) const;
    bool HasJoint(const peJoint* joint) const;

    /// Draws the title text at window pixel (x, y).
    void DrawTitle(int32 x, int32 y, const char* text);
    /// Shift with the left button at p: starts aiming a bomb unless a drag is active.
    void ShiftMouseDown(const peVec2& p);
    /// The pointer moved to p with a button held.
    void MouseMove(const peVec2& p);
    /// Fires a bomb from a random point above the scene.
    void LaunchBomb();
    /// Fires a bomb from position (metres) with velocity (m/s), replacing the previous one.
    void LaunchBomb(const peVec2& position, const peVec2& velocity);
    void SpawnBomb(const peVec2& p);
    void CompleteBombSpawn(const peVec2& p);

    /// Draws a formatted line at column 5 of the current text row and moves to the next row.
    /// A line too long for the view is wrapped onto the following rows.
    void DrawTextLine(const char* format, ...) TEXT_FORMAT(2, 3);

    peWorld* GetWorld() const { return m_world; }
    peBody* GetGround() const { return m_ground; }
    DebugDraw* GetRenderer() const { return m_renderer; }
    /// The mouse joint of the current drag, or null.
    peMouseJoint* GetDragJoint() const { return m_dragJoint; }
    /// The last bomb, or null.
    peBody* GetBomb() const { return m_bombBody; }
    bool IsAimingBomb() const { return m_bombAiming; }
    /// Steps taken with a positive step length.
    int32 GetStepsTaken() const { return m_stepsTaken; }
    /// Contact points recorded in the last step, at most e_maxContactPoints.
    int32 GetContactCount() const { return m_contactCount; }
    const RecordedContact* GetContacts() const { return m_contactBuffer; }
    /// Per-entry maxima and sums of the world profile over the steps taken (those with a
    /// positive step length), milliseconds.
    const peProfile& GetPeakProfile() const { return m_peakProfile; }
    const peProfile& GetSumProfile() const { return m_sumProfile; }
    /// The world profile of the last step taken, zero before the first, milliseconds.
    const peProfile& GetLastProfile() const { return m_lastProfile; }
    /// Profiles of the last steps with a positive step length, for the profile graph.
    const ProfileHistory& GetProfileHistory() const { return m_profileHistory; }

    /// Starts a frame's text at pixel row row, forgetting the last frame's scene text.
    void BeginTextFrame(int32 row);
    /// The lines the scene itself wrote with DrawTextLine since BeginTextFrame, without the
    /// framework's statistics and profile (at most e_maxSceneTextLines).
    const std::vector<std::string>& GetSceneText() const { return m_sceneText; }
    /// Frames per second, from the time between the last calls of Step, smoothed.
    float32 GetFramesPerSecond() const
    {
        return m_frameMilliseconds > 0.0f ? 1000.0f / m_frameMilliseconds : 0.0f;
    }

    /// Pixel row of the next text line; the shell sets it to 30 before every frame.
    int32 m_textRow;

protected:
    friend class DestructionListener;

    peBody* m_ground;
    RecordedContact m_contactBuffer[e_maxContactPoints];
    int32 m_contactCount;
    DestructionListener m_goodbyeListener;
    DebugDraw* m_renderer;
    peWorld* m_world;
    peBody* m_bombBody;
    peMouseJoint* m_dragJoint;
    peVec2 m_bombAnchor;
    bool m_bombAiming;
    peVec2 m_cursorWorld;
    int32 m_stepsTaken;
    peProfile m_peakProfile;
    peProfile m_sumProfile;
    peProfile m_lastProfile;
    ProfileHistory m_profileHistory;

    /// For a scene that keeps pointers to bodies or joints it made or destroyed while running:
    /// after a restore, objects made since the snapshot are gone and objects destroyed since
    /// are back (as new objects), so such pointers are found again here. The scene's other
    /// variables stay as they are.
    virtual void WorldRestored() {}

private:
    std::vector<std::string> m_sceneText;
    peTimer m_frameTimer;
    float32 m_frameMilliseconds;

    void DrawWrappedText(int32 row, const char* text);
    void DrawBackedText(int32 x, int32 baseline, const char* text, int32 length);
    void DrawContactOverlays(const Settings& settings);
    void DrawPairs();
};

#endif
