#ifndef GL_PANEL_H
#define GL_PANEL_H

#include "app/framework/Panel.h"

/// The control panel on screen: a GLUT sub-window docked along the right edge of the main
/// window, drawing a Panel with OpenGL and the 8-by-13 bitmap font and feeding it the mouse.
/// The main window's reshape, keyboard, special-key, mouse and motion callbacks are registered
/// through it, so that it can keep itself docked, pass on the keys typed while the pointer is
/// over it, give a spinner field that is being typed into every key, and keep a click that
/// closes the open list from reaching the view. Control callbacks run with the main window
/// current, and the main window is redrawn after every change. There is one panel per program.
class GLPanel
{
public:
    /// Creates the panel, width pixels wide, docked on mainWindow; the main window stays current.
    static GLPanel* Create(int mainWindow, int width);

    /// The controls; add them before the main loop starts.
    Panel& GetPanel() { return m_panel; }
    /// GLUT id of the panel's sub-window.
    int GetWindow() const { return m_window; }

    /// Main window reshape; the panel re-docks itself before callback runs.
    void SetReshapeFunc(void (*callback)(int width, int height));
    /// Main window keyboard; keys typed over the panel go to it as well.
    void SetKeyboardFunc(void (*callback)(unsigned char key, int x, int y));
    /// Key release over the panel, passed on like the keys.
    void SetKeyboardUpFunc(void (*callback)(unsigned char key, int x, int y));
    /// Main window special keys; special keys typed over the panel go to it as well.
    void SetSpecialFunc(void (*callback)(int key, int x, int y));
    /// Main window mouse buttons.
    void SetMouseFunc(void (*callback)(int button, int state, int x, int y));
    /// Main window motion with a button held.
    void SetMotionFunc(void (*callback)(int x, int y));

    /// The part of the main window the panel leaves free, in pixels from its bottom-left corner.
    void GetViewportArea(int* x, int* y, int* width, int* height) const;

    /// Pulls the bound variables into the controls and redraws the panel if any changed, or
    /// if the window was reshaped in the last frames. Called once a frame.
    void SyncLive();
    /// Lets the time since the last call pass for a held spinner arrow. Called once a frame.
    void Tick();

private:
    GLPanel() = default;

    static void Display();
    static void Reshape(int width, int height);
    static void MainReshape(int width, int height);
    static void MainMouse(int button, int state, int x, int y);
    static void MainMotion(int x, int y);
    static void MainKeyboard(unsigned char key, int x, int y);
    static void MainKeyboardUp(unsigned char key, int x, int y);
    static void MainSpecial(int key, int x, int y);
    static void Mouse(int button, int state, int x, int y);
    static void Motion(int x, int y);
    static void PassiveMotion(int x, int y);
    static void Wheel(int wheel, int direction, int x, int y);
    static void Keyboard(unsigned char key, int x, int y);
    static void KeyboardUp(unsigned char key, int x, int y);
    static void Special(int key, int x, int y);

    int DockedWidth() const;
    bool TakeKey(unsigned char key);
    bool TakeKeyUp(unsigned char key);
    void FitToWindow();
    void Draw();
    void DrawScrollBar() const;
    void DrawControl(int index) const;
    void DrawOpenList() const;
    void Changed();

    Panel m_panel;
    int m_mainWindow = 0;
    int m_window = 0;
    int m_width = 0;
    int m_mainWidth = 0;
    int m_mainHeight = 0;
    int m_settleFrames = 0;
    int m_lastTick = 0;

    void (*m_reshape)(int, int) = nullptr;
    void (*m_keyboard)(unsigned char, int, int) = nullptr;
    void (*m_keyboardUp)(unsigned char, int, int) = nullptr;
    void (*m_special)(int, int, int) = nullptr;
    void (*m_mouse)(int, int, int, int) = nullptr;
    void (*m_motion)(int, int) = nullptr;

    /// Keys pressed while a field had the keyboard: their releases are not passed on either.
    bool m_keyTaken[256] = {};
    /// Buttons whose press in the view only closed the open list: their release and the
    /// motion in between are not passed on either.
    bool m_buttonTaken[8] = {};
};

#endif
