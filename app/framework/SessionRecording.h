#ifndef SESSION_RECORDING_H
#define SESSION_RECORDING_H

#include "engine/common/peMath.h"

#include <cstdint>
#include <string>
#include <vector>

struct Settings;

// A recorded testbed session: the scene, the snapshot of its world when recording started, and
// every input the shell gave the scene, frame by frame. Played back from that snapshot, the
// session repeats bit for bit (the engine gives the same bits on every build), so a recording
// made in the testbed replays in pendra-run --replay or in another build.

/// What the shell handed the scene.
enum class SessionInput : uint8
{
    keyDown = 1,        ///< Keyboard(key)
    keyUp = 2,          ///< KeyboardUp(key)
    mouseDown = 3,      ///< MouseDown(point)
    shiftMouseDown = 4, ///< ShiftMouseDown(point)
    mouseUp = 5,        ///< MouseUp(point)
    mouseMove = 6,      ///< MouseMove(point)
    bomb = 7,           ///< LaunchBomb()
    settings = 8        ///< the simulation settings changed (panel, pause, single step)
};

/// The settings that change what a step does; drawing switches and the camera do not.
struct SessionSettings
{
    float32 stepHertz = 60.0f;
    int32 velocityIters = 8;
    int32 positionIters = 3;
    int32 warmStarting = 1;
    int32 timeOfImpact = 1;
    int32 subStepping = 0;
    int32 paused = 0;
    int32 stepOnce = 0;
    int32 solver = 0;   ///< Settings::solver
    int32 subSteps = 4; ///< Settings::subSteps

    static SessionSettings From(const Settings& settings);
    void ApplyTo(Settings* settings) const;
    bool operator==(const SessionSettings& other) const;
};

/// One input, delivered before the step of its frame (frames count from 0 at the start).
struct SessionEvent
{
    int32 frame = 0;
    SessionInput kind = SessionInput::keyDown;
    uint8 key = 0;            ///< for key events
    peVec2 point = peVec2_zero; ///< world point (metres) for mouse events
    SessionSettings settings; ///< for settings events
};

class SessionRecording
{
public:
    std::string scene;           ///< the scene's title
    std::vector<uint8> snapshot; ///< the scene's world when recording started
    std::vector<SessionEvent> events;
    int32 frames = 0;            ///< frames recorded
    uint64_t checksum = 0;       ///< WorldChecksum after the last frame

    /// The whole recording as bytes (little-endian, versioned).
    void Encode(std::vector<uint8>* bytes) const;
    /// Reads bytes written by Encode; false with the reason for anything else.
    bool Decode(const uint8* data, size_t size, std::string* message);

    bool WriteFile(const char* path, std::string* message) const;
    bool ReadFile(const char* path, std::string* message);
};

#endif
