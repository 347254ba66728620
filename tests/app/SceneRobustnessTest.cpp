// Every registered scene, driven through the shell by a long random sequence of keys, mouse
// drags, bombs, restarts and panel changes, keeps a finite world and trips no assertion. Run
// under the sanitizers, a dangling body or joint pointer in a scene shows up here.
#include "app/framework/HeadlessShellHost.h"
#include "app/framework/SceneKit.h"
#include "app/framework/SceneRegistry.h"
#include "app/framework/Shell.h"
#include "app/framework/Test.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peWorld.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <deque>
#include <random>
#include <sstream>
#include <string>

namespace
{
const int32 s_frameCount = 300;

// Sum over every body of its position, angle and velocities: finite exactly when all are.
double WorldChecksum(const peWorld* world)
{
    double sum = 0.0;
    for (const peBody* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        sum += body->GetPosition().x + body->GetPosition().y + body->GetAngle();
        sum += body->GetLinearVelocity().x + body->GetLinearVelocity().y;
        sum += body->GetAngularVelocity();
    }
    return sum;
}

// Plays random input into a shell and remembers the last few actions for failure messages.
class RandomUser
{
public:
    RandomUser(Shell& shell, uint32 seed) : m_shell(shell), m_random(seed) {}

    // One frame's worth of input.
    void Act()
    {
        if (Chance(0.3))
        {
            PressKey();
        }
        if (Chance(0.05))
        {
            PressSpecialKey();
        }
        if (Chance(0.03))
        {
            Log("bomb");
            m_shell.Keyboard(' ');
        }
        if (Chance(0.02))
        {
            ChangePanel();
        }
        if (m_shell.GetSettings().paused && Chance(0.05))
        {
            Log("pause button");
            m_shell.Pause();
        }
        UseMouse();
    }

    std::string History() const
    {
        std::string text;
        for (const std::string& action : m_history)
        {
            text += action + "; ";
        }
        return text;
    }

private:
    bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < p; }

    int32 Uniform(int32 lo, int32 hi)
    {
        return std::uniform_int_distribution<int32>(lo, hi)(m_random);
    }

    void Log(const std::string& action)
    {
        m_history.push_back(action);
        if (m_history.size() > 12)
        {
            m_history.pop_front();
        }
    }

    // Any printable key but the scene switches, which would leave the scene under test;
    // 'r', 'p', 'z' and 'x' are the shell's own and restart, pause and zoom.
    void PressKey()
    {
        unsigned char key;
        do
        {
            key = static_cast<unsigned char>(Uniform(33, 126));
        } while (key == '[' || key == ']');

        Log(std::string("key ") + char(key));
        m_shell.Keyboard(key);
        if (Chance(0.5))
        {
            Log(std::string("key up ") + char(key));
            m_shell.KeyboardUp(key);
        }
    }

    void PressSpecialKey()
    {
        // F5 and F6 save the world and rewind to it: a scene's pointers must survive that too.
        const int32 keys[] = {e_keyLeft, e_keyRight, e_keyUp, e_keyDown,
                              e_keyHome, e_keyF1,    e_keyF5, e_keyF6};
        int32 key = keys[Uniform(0, 7)];
        Log("special " + std::to_string(key));
        m_shell.KeyboardSpecial(key);
    }

    void ChangePanel()
    {
        Settings& settings = m_shell.GetSettings();
        switch (Uniform(0, 7))
        {
        case 0:
            Log("warm starting");
            settings.warmStarting = !settings.warmStarting;
            break;
        case 1:
            Log("time of impact");
            settings.timeOfImpact = !settings.timeOfImpact;
            break;
        case 2:
            Log("sub-stepping");
            settings.subStepping = !settings.subStepping;
            break;
        case 3:
            Log("single step");
            m_shell.SingleStep();
            break;
        case 4:
            Log("restart");
            m_shell.Restart();
            break;
        case 5:
            m_shell.GetSettingsHz() = float32(Uniform(5, 200));
            Log("hertz " + std::to_string(m_shell.GetSettingsHz()));
            break;
        case 6:
            settings.velocityIters = Uniform(1, 20);
            settings.positionIters = Uniform(0, 10);
            Log("iterations");
            break;
        default:
            Log("overlays");
            settings.showBoxes = settings.showPairs = Uniform(0, 1);
            settings.showContactPoints = settings.showContactNormals = Uniform(0, 1);
            settings.showCentresOfMass = settings.showStatistics = Uniform(0, 1);
            settings.showProfile = Uniform(0, 1);
            break;
        }
    }

    // A pixel of the view, half of the time on a body so that drags grab something.
    void PickPixel(int32* x, int32* y)
    {
        const int32 width = Shell::startWidth - Shell::panelWidth;
        const int32 height = Shell::startHeight;
        *x = Uniform(0, width - 1);
        *y = Uniform(0, height - 1);

        const peWorld* world = m_shell.GetTest()->GetWorld();
        if (world->GetBodyCount() == 0 || Chance(0.5))
        {
            return;
        }
        const peBody* body = world->GetBodyList();
        for (int32 skip = Uniform(0, world->GetBodyCount() - 1); skip > 0; --skip)
        {
            body = body->GetNext();
        }
        float32 left, right, bottom, top;
        m_shell.GetWorldRect(&left, &right, &bottom, &top);
        const peVec2 p = body->GetPosition();
        const float32 u = (p.x - left) / (right - left);
        const float32 v = (p.y - bottom) / (top - bottom);
        if (u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)
        {
            *x = int32(u * width);
            *y = height - int32(v * height);
        }
    }

    void UseMouse()
    {
        int32 x, y;
        PickPixel(&x, &y);
        if (m_button < 0)
        {
            if (Chance(0.1))
            {
                // Left alone, with Shift (a bomb), with Shift and Control (a plain press);
                // or the right button, which pans.
                const int32 modifiers[] = {0, e_shiftModifier, e_shiftModifier | e_controlModifier};
                m_button = Chance(0.8) ? e_leftButton : e_rightButton;
                int32 modifier = modifiers[Uniform(0, 2)];
                Log("press " + std::to_string(m_button) + "/" + std::to_string(modifier));
                m_shell.Mouse(m_button, e_buttonDown, modifier, x, y);
            }
            else if (Chance(0.02))
            {
                Log("wheel");
                m_shell.MouseWheel(Chance(0.5) ? 1 : -1);
            }
            return;
        }

        if (Chance(0.15))
        {
            Log("release");
            m_shell.Mouse(m_button, e_buttonUp, 0, x, y);
            m_button = -1;
        }
        else
        {
            m_shell.MouseMotion(x, y);
        }
    }

    Shell& m_shell;
    std::mt19937 m_random;
    std::deque<std::string> m_history;
    int32 m_button = -1; ///< the button held, or -1
};

class SceneRobustness : public ::testing::TestWithParam<int32>
{
};

TEST_P(SceneRobustness, RandomInputKeepsTheWorldFinite)
{
    const int32 index = GetParam();
    const char* title = g_testEntries[index].title;
    SeedRandom(20261225u);

    // The shell sees the scene's row as its whole registry, so restarts rebuild this scene.
    HeadlessShellHost host;
    Shell shell(g_testEntries + index, &host);
    shell.UpdateProjection();
    RandomUser user(shell, 1000u + uint32(index));

    for (int32 frame = 0; frame < s_frameCount; ++frame)
    {
        user.Act();
        shell.StepFrame();
        shell.EndFrame();

        const double checksum = WorldChecksum(shell.GetTest()->GetWorld());
        ASSERT_TRUE(std::isfinite(checksum))
            << title << ": the world is no longer finite after frame " << frame
            << "; last input: " << user.History();
    }
}

INSTANTIATE_TEST_SUITE_P(Registry, SceneRobustness, ::testing::Range(0, CountTestEntries()),
                         [](const ::testing::TestParamInfo<int32>& info)
                         {
                             std::string name;
                             for (const char* c = g_testEntries[info.param].title; *c; ++c)
                             {
                                 if (isalnum(static_cast<unsigned char>(*c)))
                                 {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

} // namespace
