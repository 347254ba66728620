// The shell's saving and rewinding (F5, F6), and its session recorder (F7) and replay (F8,
// pendra-testbed --replay, pendra-run --replay): a rewind puts the world back exactly, and a
// recorded session replays to the same bits.

#include "SceneTestSupport.h"

#include "app/framework/HeadlessShellHost.h"
#include "app/framework/SceneRegistry.h"
#include "app/framework/SessionRecording.h"
#include "app/framework/Shell.h"
#include "app/framework/Test.h"
#include "app/framework/WorldChecksum.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peWorld.h"
#include "engine/dynamics/snapshot/peSnapshot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

std::vector<uint8> Save(const peWorld* world)
{
    std::vector<uint8> bytes;
    peSaveSnapshot(world, &bytes);
    return bytes;
}

// A shell started on the scene of that title.
struct ShellOnScene
{
    explicit ShellOnScene(const char* title) : shell(g_testEntries, &host)
    {
        shell.SelectTest(Row(title));
        shell.EndFrame();
    }
    static int32 Row(const char* title)
    {
        Test::SetRendererFactory(nullptr);
        int32 row = FindTestEntry(title);
        EXPECT_GE(row, 0) << "no scene titled '" << title << "'";
        return row < 0 ? 0 : row;
    }
    HeadlessShellHost host;
    Shell shell;
};

// The pixel of the view above a world point.
void PixelOf(Shell& shell, const peVec2& p, int32* x, int32* y)
{
    float32 left, right, bottom, top;
    shell.GetWorldRect(&left, &right, &bottom, &top);
    const int32 width = Shell::startWidth - Shell::panelWidth;
    const int32 height = Shell::startHeight;
    *x = int32((p.x - left) / (right - left) * float32(width));
    *y = height - int32((p.y - bottom) / (top - bottom) * float32(height));
}

// Input through the shell as a person would give it: keys, a bomb, a drag of the newest
// dynamic body, panel changes.
void Play(Shell& shell, int32 frames, const char* keys)
{
    for (int32 frame = 0; frame < frames; ++frame)
    {
        if (keys[0] != '\0' && frame % 7 == 3)
        {
            shell.Keyboard(static_cast<unsigned char>(keys[(frame / 7) % strlen(keys)]));
        }
        if (frame == 5)
        {
            shell.Keyboard(' ');
        }
        if (frame == 12)
        {
            for (peBody* b = shell.GetTest()->GetWorld()->GetBodyList(); b != nullptr;
                 b = b->GetNext())
            {
                if (b->GetType() == pe_dynamicBody)
                {
                    int32 x, y;
                    PixelOf(shell, b->GetWorldCenter(), &x, &y);
                    shell.Mouse(e_leftButton, e_buttonDown, 0, x, y);
                    break;
                }
            }
        }
        if (frame > 12 && frame < 30)
        {
            shell.MouseMotion(200 + 3 * frame, 150);
        }
        if (frame == 30)
        {
            shell.Mouse(e_leftButton, e_buttonUp, 0, 290, 150);
        }
        if (frame == 35)
        {
            shell.GetSettings().subStepping = 1;
        }
        // The other solver from the panel: a replay on a shell set to the default one must
        // switch as the recording did.
        if (frame == 40)
        {
            shell.GetSettings().solver = 1;
            shell.GetSettings().subSteps = 3;
        }
        shell.StepFrame();
        shell.EndFrame();
    }
}

struct SceneCase
{
    const char* title;
    const char* keys; ///< scene keys the play presses
};

const SceneCase sceneCases[] = {
    {"Pyramid", ""},
    {"Car", "adsadsas"},
    {"Bullet Test", ""},
    {"Vertical Stack", ",,,"},
    {"Web", "bbbb"},
    {"RopeJoint", "jjj"},
    {"Breakable", ""},
};

class ShellSnapshot : public ::testing::TestWithParam<SceneCase>
{
};

TEST_P(ShellSnapshot, Rewind_PutsTheWorldBackExactly)
{
    ShellOnScene scene(GetParam().title);
    Shell& shell = scene.shell;
    EXPECT_FALSE(shell.Rewind()) << "nothing was saved yet";
    Play(shell, 20, GetParam().keys);
    shell.KeyboardSpecial(e_keyF5);
    std::vector<uint8> saved = Save(shell.GetTest()->GetWorld());
    Play(shell, 40, GetParam().keys);
    shell.KeyboardSpecial(e_keyF6);
    EXPECT_TRUE(Save(shell.GetTest()->GetWorld()) == saved) << shell.GetSessionStatus();
    // The scene runs on after the rewind (under the sanitizers: no pointer it holds dangles),
    // and can rewind again.
    Play(shell, 40, GetParam().keys);
    EXPECT_TRUE(shell.Rewind());
    EXPECT_TRUE(Save(shell.GetTest()->GetWorld()) == saved);
    Play(shell, 20, GetParam().keys);
}

TEST_P(ShellSnapshot, RecordedSession_ReplaysToTheSameBits)
{
    std::string path = ::testing::TempDir() + "session-" +
                       std::to_string(FindTestEntry(GetParam().title)) + ".prec";
    std::vector<uint8> recorded;
    {
        ShellOnScene scene(GetParam().title);
        Shell& shell = scene.shell;
        shell.SetRecordingPath(path);
        Play(shell, 10, GetParam().keys); // before recording: not part of the session
        shell.KeyboardSpecial(e_keyF7);
        ASSERT_TRUE(shell.IsRecording());
        Play(shell, 50, GetParam().keys);
        shell.KeyboardSpecial(e_keyF7);
        ASSERT_FALSE(shell.IsRecording());
        recorded = Save(shell.GetTest()->GetWorld());
    }

    // Another shell, on another scene, replays the file.
    ShellOnScene other("Tiles");
    Shell& shell = other.shell;
    shell.SetRecordingPath(path);
    shell.KeyboardSpecial(e_keyF8);
    ASSERT_TRUE(shell.IsReplaying()) << shell.GetSessionStatus();
    EXPECT_STREQ(g_testEntries[shell.GetTestIndex()].title, GetParam().title);
    // Live input is ignored while the recording plays.
    for (int32 frame = 0; frame < 50; ++frame)
    {
        shell.Keyboard(' ');
        shell.StepFrame();
        shell.EndFrame();
    }
    EXPECT_FALSE(shell.IsReplaying());
    EXPECT_TRUE(SameStateWhateverTheStamps(Save(shell.GetTest()->GetWorld()), recorded));
    EXPECT_NE(shell.GetSessionStatus().find("the same bits"), std::string::npos)
        << shell.GetSessionStatus();
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Shell, ShellSnapshot, ::testing::ValuesIn(sceneCases),
                         [](const ::testing::TestParamInfo<SceneCase>& info)
                         { return TestNameOf(info.param.title); });

TEST(SessionRecording, DamagedFiles_AreRefusedWithAReason)
{
    SessionRecording recording;
    recording.scene = "Pyramid";
    recording.frames = 3;
    SessionEvent event;
    event.frame = 2;
    event.kind = SessionInput::keyDown;
    event.key = 'a';
    recording.events.push_back(event);
    std::vector<uint8> bytes;
    recording.Encode(&bytes);

    SessionRecording read;
    std::string message;
    ASSERT_TRUE(read.Decode(bytes.data(), bytes.size(), &message)) << message;
    EXPECT_EQ(read.scene, "Pyramid");
    ASSERT_EQ(read.events.size(), 1u);
    EXPECT_EQ(read.events[0].key, 'a');

    for (size_t size = 0; size < bytes.size(); ++size)
    {
        EXPECT_FALSE(read.Decode(bytes.data(), size, &message)) << "cut to " << size;
        EXPECT_FALSE(message.empty());
    }
    std::vector<uint8> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(read.Decode(longer.data(), longer.size(), &message));
    EXPECT_NE(message.find("after its end"), std::string::npos) << message;
}

// Version 1 recordings, made before the solver could be chosen, still replay: on the default
// solver.
TEST(SessionRecording, Version1_IsReadWithTheDefaultSolver)
{
    SessionRecording recording;
    recording.scene = "Pyramid";
    recording.frames = 3;
    SessionEvent event;
    event.kind = SessionInput::settings;
    event.settings.velocityIters = 5;
    event.settings.solver = 1;
    event.settings.subSteps = 9;
    recording.events.push_back(event);
    std::vector<uint8> bytes;
    recording.Encode(&bytes);
    // Version 1 is the same without the last event's solver and sub-steps.
    bytes.resize(bytes.size() - 8);
    uint32 version = 1;
    memcpy(bytes.data() + 8, &version, sizeof(version));

    SessionRecording read;
    std::string message;
    ASSERT_TRUE(read.Decode(bytes.data(), bytes.size(), &message)) << message;
    ASSERT_EQ(read.events.size(), 1u);
    EXPECT_EQ(read.events[0].settings.velocityIters, 5);
    EXPECT_EQ(read.events[0].settings.solver, 0);
    EXPECT_EQ(read.events[0].settings.subSteps, 4);
}

TEST(SessionRecording, UnknownSceneOrBadSnapshot_LeavesTheShellAsItWas)
{
    ShellOnScene scene("Pyramid");
    Shell& shell = scene.shell;
    Play(shell, 10, "");
    std::vector<uint8> before = Save(shell.GetTest()->GetWorld());

    SessionRecording recording;
    recording.scene = "No Such Scene";
    std::string message;
    EXPECT_FALSE(shell.StartReplay(recording, &message));
    EXPECT_NE(message.find("not in this build"), std::string::npos) << message;

    recording.scene = "Pyramid";
    recording.snapshot = {1, 2, 3};
    EXPECT_FALSE(shell.StartReplay(recording, &message));
    EXPECT_FALSE(shell.IsReplaying());
    EXPECT_TRUE(Save(shell.GetTest()->GetWorld()) == before);
}

} // namespace
