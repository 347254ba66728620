// The testbed: one GLUT window showing the running scene, with the control panel docked on
// its right. The logic lives in Shell; this file binds it to GLUT and OpenGL.

#include "app/framework/GLDebugDraw.h"
#include "app/framework/GLPanel.h"
#include "app/framework/Shell.h"
#include "app/framework/Test.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
const unsigned int framePeriod = 16; // milliseconds between redraws

// Shell has its own button, modifier and key constants, and the callbacks below pass GLUT's
// numbers to it unchanged. These checks stop the build if the two sets ever differ.
static_assert(e_leftButton == GLUT_LEFT_BUTTON && e_middleButton == GLUT_MIDDLE_BUTTON &&
                  e_rightButton == GLUT_RIGHT_BUTTON,
              "shell buttons are GLUT's");
static_assert(e_buttonDown == GLUT_DOWN && e_buttonUp == GLUT_UP, "shell states are GLUT's");
static_assert(e_shiftModifier == GLUT_ACTIVE_SHIFT && e_controlModifier == GLUT_ACTIVE_CTRL &&
                  e_altModifier == GLUT_ACTIVE_ALT,
              "shell modifiers are GLUT's");
static_assert(e_keyF1 == GLUT_KEY_F1 && e_keyLeft == GLUT_KEY_LEFT && e_keyUp == GLUT_KEY_UP &&
                  e_keyRight == GLUT_KEY_RIGHT && e_keyDown == GLUT_KEY_DOWN &&
                  e_keyHome == GLUT_KEY_HOME,
              "shell special keys are GLUT's");

// GLUT callbacks carry no user pointer, so they reach the window, the panel and the shell through
// these. main fills them before glutMainLoop starts calling back.
int32 mainWindow = 0;
GLPanel* panel = nullptr;
Shell* shell = nullptr;

class GlutHost : public ShellHost
{
public:
    void GetViewportArea(int32* x, int32* y, int32* width, int32* height) override
    {
        panel->GetViewportArea(x, y, width, height);
    }

    void SetProjection(int32 x, int32 y, int32 width, int32 height, float32 left, float32 right,
                       float32 bottom, float32 top) override
    {
        // OpenGL calls act on the current window, and that may be another one when the shell asks
        // for a projection.
        if (glutGetWindow() != mainWindow)
        {
            glutSetWindow(mainWindow);
        }
        glViewport(x, y, width, height);
        glMatrixMode(GL_PROJECTION);
        // gluOrtho2D multiplies the current matrix, so it is reset first. The mode then goes back
        // to modelview, so that later transforms do not land in the projection.
        glLoadIdentity();
        gluOrtho2D(left, right, bottom, top);
        glMatrixMode(GL_MODELVIEW);
    }

    void SyncPanel() override { panel->SyncLive(); }

    void Quit(int32 code) override
    {
        // glutLeaveMainLoop only asks the loop to end, so the code is kept here until main returns
        // it.
        status = code;
        glutLeaveMainLoop();
    }

    int32 status = 0;
};

void SimulationLoop()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // StepFrame draws into the back buffer, so the swap has to follow it; EndFrame runs once the
    // finished frame has been handed over.
    shell->StepFrame();
    glutSwapBuffers();
    shell->EndFrame();
}

void Resize(int width, int height)
{
    shell->Resize(width, height);
}

void Keyboard(unsigned char key, int, int)
{
    shell->Keyboard(key);
}

void KeyboardUp(unsigned char key, int, int)
{
    shell->KeyboardUp(key);
}

void KeyboardSpecial(int key, int, int)
{
    shell->KeyboardSpecial(key);
}

void Mouse(int button, int state, int x, int y)
{
    // GLUT allows glutGetModifiers only inside an input callback, so the modifiers are read here
    // and passed along with the event.
    shell->Mouse(button, state, glutGetModifiers(), x, y);
}

void MouseMotion(int x, int y)
{
    shell->MouseMotion(x, y);
}

void MouseWheel(int, int direction, int, int)
{
    shell->MouseWheel(direction);
}

void Timer(int)
{
    // glutPostRedisplay marks the current window, so the main one is selected first.
    glutSetWindow(mainWindow);
    glutPostRedisplay();
    // Scenes may change settings the panel shows.
    panel->SyncLive();
    panel->Tick();
    // A GLUT timer fires once, so it is set again here. The period starts after this work, which
    // keeps the timer's redraws at or below 1000 / 16, about 62 a second.
    glutTimerFunc(framePeriod, Timer, 0);
}

const char* const usage =
    "usage: pendra-testbed [--replay FILE] [GLUT options such as -display DISPLAY]\n"
    "       pendra-testbed --help | --version\n"
    "  --replay FILE  replays the session recorded in FILE; F7 then records to FILE\n";

// Reads the program's own options before GLUT opens the display, so that a mistyped one is
// told at once, with or without a display. Single-dash arguments are GLUT's (-display and
// -geometry take a value). Returns the exit status, or -1 to go on.
int ReadArguments(int argc, char** argv, const char** replay)
{
    for (int i = 1; i < argc; ++i)
    {
        // -h becomes --help here, so the checks and the message below deal with one spelling.
        const char* argument = std::strcmp(argv[i], "-h") == 0 ? "--help" : argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "--version") == 0)
        {
            if (argc != 2)
            {
                std::fprintf(stderr, "pendra-testbed: %s takes no other arguments\n%s", argument,
                             usage);
                return 2;
            }
            // The first letter after the dashes tells the two apart.
            if (argument[2] == 'h')
            {
                std::fputs(usage, stdout);
            }
            else
            {
                std::printf("pendra-testbed %d.%d.%d\n", pe_version.major, pe_version.minor,
                            pe_version.revision);
            }
            return 0;
        }
        if (std::strcmp(argument, "--replay") == 0)
        {
            if (i + 1 >= argc)
            {
                std::fprintf(stderr, "pendra-testbed: --replay needs a FILE\n%s", usage);
                return 2;
            }
            if (*replay != nullptr)
            {
                std::fprintf(stderr, "pendra-testbed: --replay is given twice\n%s", usage);
                return 2;
            }
            *replay = argv[++i];
            continue;
        }
        // A lone "-" and unknown "--" options do not match here and end in the error below.
        if (argument[0] == '-' && argument[1] != '-' && argument[1] != '\0')
        {
            // The value is skipped with its option; in "-geometry 800x600" the second word would
            // otherwise be reported as unexpected.
            if ((std::strcmp(argument, "-display") == 0 || std::strcmp(argument, "-geometry") == 0) &&
                i + 1 < argc)
            {
                ++i;
            }
            continue;
        }
        std::fprintf(stderr, argument[0] == '-' ? "pendra-testbed: unknown option %s\n%s"
                                                : "pendra-testbed: unexpected argument '%s'\n%s",
                     argument, usage);
        return 2;
    }
    return -1;
}
} // namespace

int main(int argc, char** argv)
{
    const char* replay = nullptr;
    int status = ReadArguments(argc, argv, &replay);
    // 0 means help or version was printed, 2 a mistake; only -1 goes on to open the window.
    if (status >= 0)
    {
        return status;
    }
    Test::SetRendererFactory(GLDebugDraw::Create);
    // Declared before the shell, which is given its address: locals are destroyed in reverse
    // order, so the host outlives the shell.
    GlutHost host;
    Shell testbed(g_testEntries, &host);
    shell = &testbed;

    glutInit(&argc, argv);
    // Quit and Escape leave the loop so that the scene is deleted before the program ends.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowSize(Shell::startWidth, Shell::startHeight);
    char title[64];
    std::snprintf(title, sizeof(title), "Pendra Version %d.%d.%d", pe_version.major,
                  pe_version.minor, pe_version.revision);
    mainWindow = glutCreateWindow(title);
    glutDisplayFunc(SimulationLoop);

    panel = GLPanel::Create(mainWindow, Shell::panelWidth);
    panel->SetReshapeFunc(Resize);
    panel->SetKeyboardFunc(Keyboard);
    panel->SetSpecialFunc(KeyboardSpecial);
    panel->SetMouseFunc(Mouse);
    panel->SetKeyboardUpFunc(KeyboardUp);
    panel->SetMotionFunc(MouseMotion);
    // glutMouseWheelFunc acts on the current window, and creating the panel may have changed that.
    glutSetWindow(mainWindow);
    glutMouseWheelFunc(MouseWheel);

    testbed.BuildPanel(panel->GetPanel());

    // --replay FILE plays a recorded session (and is where F7 records and F8 replays from).
    if (replay != nullptr)
    {
        testbed.SetRecordingPath(replay);
        std::string message;
        // A replay that cannot start is reported, and the testbed goes on without it.
        if (!testbed.StartReplay(&message))
        {
            std::fprintf(stderr, "pendra-testbed: %s\n", message.c_str());
        }
    }

    glutTimerFunc(framePeriod, Timer, 0);
    glutMainLoop();
    // The shell leaves scope when main returns, so the global pointer is cleared first.
    shell = nullptr;
    return host.status;
}
