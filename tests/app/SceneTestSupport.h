#ifndef SCENE_TEST_SUPPORT_H
#define SCENE_TEST_SUPPORT_H

#include "app/framework/DebugDraw.h"
#include "app/framework/SceneRegistry.h"
#include "app/framework/Settings.h"
#include "app/framework/Test.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peWorld.h"
#include "engine/dynamics/snapshot/peSnapshot.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

// Running scenes frame by frame as the shell does, for the scene group tests.

/// A title as a test name: letters and digits kept, the rest underscores.
inline std::string TestNameOf(const char* title)
{
    std::string name;
    for (const char* c = title; *c != '\0'; ++c)
    {
        name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

/// Whether two saved worlds hold the same state, whatever stamps their objects carry (two runs
/// of a scene make the same objects under other stamps): b restored by position over a world
/// restored from a takes a's stamps, so it saves a's bytes exactly when the rest is the same.
inline bool SameStateWhateverTheStamps(const std::vector<uint8>& a, const std::vector<uint8>& b)
{
    peWorld world(peVec2(0.0f, 0.0f));
    if (!peRestoreSnapshot(&world, a.data(), a.size()) ||
        !peRestoreSnapshot(&world, b.data(), b.size(), nullptr, nullptr, peSnapshotMatch::position))
    {
        return false;
    }
    std::vector<uint8> again;
    peSaveSnapshot(&world, &again);
    return again == a;
}

/// Dynamic bodies in the order the scene made them.
inline std::vector<peBody*> DynamicBodiesInOrder(peWorld* world)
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

/// One frame as the shell runs it: the text row starts at 30, then the scene steps and
/// prints. Returns the frame's text lines.
inline std::vector<std::string> RunFrame(::Test& scene, Settings& settings)
{
    HeadlessDebugDraw* renderer = static_cast<HeadlessDebugDraw*>(scene.GetRenderer());
    renderer->BeginFrame();
    scene.m_textRow = 30;
    scene.Step(&settings);
    std::vector<std::string> lines;
    for (const HeadlessDebugDraw::TextLine& line : renderer->GetLines())
    {
        lines.push_back(line.text);
    }
    return lines;
}

inline void RunFrames(::Test& scene, Settings& settings, int32 count)
{
    for (int32 i = 0; i < count; ++i)
    {
        RunFrame(scene, settings);
    }
}

/// Forty frames of the registry scene with this title, giving it keys (cycling through
/// keys), bombs, and drags that start at x = grabX on a rising line and end at random
/// moments. Run under the address sanitizer this shows any pointer a key left dangling.
inline void ExerciseScene(const char* title, const char* keys, float32 grabX)
{
    int32 index = FindTestEntry(title);
    ASSERT_GE(index, 0) << title << " is in the registry";
    std::unique_ptr<::Test> scene(g_testEntries[index].factory());
    Settings settings;
    const size_t keyCount = std::string(keys).size();
    for (int32 frame = 0; frame < 40; ++frame)
    {
        scene->Keyboard(keys[frame % keyCount]);
        if (frame % 7 == 0)
        {
            scene->LaunchBomb();
        }
        scene->MouseDown(peVec2(grabX, 2.0f + 0.25f * frame));
        RunFrame(*scene, settings);
        scene->MouseMove(peVec2(1.0f, 4.0f));
        if (frame % 3 == 0)
        {
            scene->MouseUp(peVec2(1.0f, 4.0f));
        }
    }
    EXPECT_EQ(scene->GetStepsTaken(), 40) << title;
}

#endif
