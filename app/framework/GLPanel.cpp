/*
 * Docks a control panel as a GLUT sub-window at the right of the main window and routes input
 * between the panel and the application. GLUT events arrive in static handlers, which reach the
 * single instance through s_panel and offer clicks and keys to m_panel. What the panel does not
 * take goes on to the handlers stored by the Set functions. Changes in the panel post redraws, and
 * Display then fits the layout to the window and paints the controls from m_panel's state. Create
 * has to run first, since it sets s_panel and registers the handlers.
 */
#include "app/framework/GLPanel.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <string>

// Key codes from GLUT are passed to SpecialKey unconverted, so a mismatch has to stop the build.
static_assert(e_panelKeyLeft == GLUT_KEY_LEFT && e_panelKeyUp == GLUT_KEY_UP &&
                  e_panelKeyRight == GLUT_KEY_RIGHT && e_panelKeyDown == GLUT_KEY_DOWN &&
                  e_panelKeyPageUp == GLUT_KEY_PAGE_UP && e_panelKeyPageDown == GLUT_KEY_PAGE_DOWN &&
                  e_panelKeyHome == GLUT_KEY_HOME && e_panelKeyEnd == GLUT_KEY_END,
              "panel keys are GLUT's");

namespace
{
// GLUT callbacks carry no user pointer, so the static handlers find the panel here. It is null
// until Create runs.
GLPanel* s_panel = nullptr;

// Frames after a reshape during which the panel keeps redrawing itself.
const int settleFrameCount = 10;

struct Shade
{
    float r, g, b;
};

const Shade background = {0.83f, 0.83f, 0.83f};
const Shade text = {0.0f, 0.0f, 0.0f};
const Shade field = {1.0f, 1.0f, 1.0f};
const Shade border = {0.45f, 0.45f, 0.45f};
const Shade etchDark = {0.60f, 0.60f, 0.60f};
const Shade etchLight = {0.97f, 0.97f, 0.97f};
const Shade face = {0.91f, 0.91f, 0.91f};
const Shade facePressed = {0.70f, 0.70f, 0.70f};
const Shade highlight = {0.20f, 0.40f, 0.80f};
const Shade highlightText = {1.0f, 1.0f, 1.0f};
const Shade current = {0.80f, 0.86f, 0.97f};
const Shade track = {0.88f, 0.88f, 0.88f};
const Shade thumb = {0.58f, 0.58f, 0.58f};
const Shade mark = {0.10f, 0.10f, 0.10f};
const Shade idleText = {0.50f, 0.50f, 0.50f};

// Baseline of a line of 8-by-13 text in a field of the given top and height, leaving the
// descenders inside the field.
int Baseline(int top, int height)
{
    // With top 10 and height 20 the baseline is 10 + 29 / 2 = 24, as the integer division rounds
    // down.
    return top + (height + 9) / 2;
}

void SetShade(const Shade& s)
{
    glColor3f(s.r, s.g, s.b);
}

void FillRect(const PanelRect& r, const Shade& s)
{
    SetShade(s);
    // With one unit per pixel, this covers exactly w by h pixels starting at (x, y).
    glRecti(r.x, r.y, r.x + r.w, r.y + r.h);
}

// Outlines run through pixel centres so that each edge covers exactly one pixel row.
void OutlineRect(const PanelRect& r, const Shade& s)
{
    SetShade(s);
    glBegin(GL_LINE_LOOP);
    glVertex2f(r.x + 0.5f, r.y + 0.5f);
    // For x = 10 and w = 20 the sides run at 10.5 and 29.5, so the outline stays inside the area
    // that FillRect covers.
    glVertex2f(r.x + r.w - 0.5f, r.y + 0.5f);
    glVertex2f(r.x + r.w - 0.5f, r.y + r.h - 0.5f);
    glVertex2f(r.x + 0.5f, r.y + r.h - 0.5f);
    glEnd();
}

void DrawText(int x, int baseline, const std::string& s, const Shade& shade)
{
    // Set before the raster position, which captures the current colour for the bitmaps that
    // follow.
    SetShade(shade);
    glRasterPos2i(x, baseline);
    for (char c : s)
    {
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, c);
    }
}

// Text cut to fit width pixels of the 8-pixel font.
std::string Fit(const std::string& s, int width)
{
    // At 8 pixels a character, a width of 50 leaves room for 6. A negative width, as a narrow
    // control can produce, gives an empty string.
    int room = std::max(0, width / Panel::charWidth);
    return int(s.size()) <= room ? s : s.substr(0, size_t(room));
}

// A small solid triangle centred in r, pointing up or down.
void Arrow(const PanelRect& r, bool up, const Shade& s)
{
    float cx = r.x + r.w * 0.5f;
    float cy = r.y + r.h * 0.5f;
    float half = 3.0f;
    // y grows downwards, so a negative rise puts the tip above the base. The triangle is 6 pixels
    // wide and 4 high.
    float rise = up ? -2.0f : 2.0f;
    SetShade(s);
    glBegin(GL_TRIANGLES);
    glVertex2f(cx - half, cy - rise);
    glVertex2f(cx + half, cy - rise);
    glVertex2f(cx, cy + rise);
    glEnd();
}

void Button(const PanelRect& r, bool pressed)
{
    FillRect(r, pressed ? facePressed : face);
    OutlineRect(r, border);
}
} // namespace

GLPanel* GLPanel::Create(int mainWindow, int width)
{
    // The panel is a function-local static, so it lives until the program exits and the caller
    // must not delete the returned pointer. A further call returns the same object.
    static GLPanel panel;
    s_panel = &panel;
    panel.m_mainWindow = mainWindow;
    panel.m_width = width;
    // glutGet reports on the current window, so the main window must be selected before its size
    // is read.
    glutSetWindow(mainWindow);
    panel.m_mainWidth = glutGet(GLUT_WINDOW_WIDTH);
    panel.m_mainHeight = glutGet(GLUT_WINDOW_HEIGHT);

    // A main window 640 wide with a panel of 200 puts the sub-window at x = 440. The clamp keeps x
    // from going negative when the main window is narrower than the panel.
    panel.m_window = glutCreateSubWindow(mainWindow, std::max(0, panel.m_mainWidth - width), 0,
                                         width, panel.m_mainHeight);
    // GLUT callbacks belong to the current window, and creating the sub-window made it current, so
    // these are registered for the panel.
    glutDisplayFunc(Display);
    glutReshapeFunc(Reshape);
    glutMouseFunc(Mouse);
    glutMotionFunc(Motion);
    glutPassiveMotionFunc(PassiveMotion);
    glutMouseWheelFunc(Wheel);
    glutKeyboardFunc(Keyboard);
    glutKeyboardUpFunc(KeyboardUp);
    glutSpecialFunc(Special);

    // The main window's input passes through the panel first; the caller's handlers are
    // called from there.
    glutSetWindow(mainWindow);
    glutReshapeFunc(MainReshape);
    glutMouseFunc(MainMouse);
    glutMotionFunc(MainMotion);
    glutKeyboardFunc(MainKeyboard);
    glutKeyboardUpFunc(MainKeyboardUp);
    glutSpecialFunc(MainSpecial);
    return &panel;
}

// The handler is stored and not given to GLUT, because registering it there would replace
// MainReshape and cut the panel off from resizes. The other setters work the same way, and a null
// handler means the event is dropped.
void GLPanel::SetReshapeFunc(void (*callback)(int, int))
{
    m_reshape = callback;
}

void GLPanel::SetKeyboardFunc(void (*callback)(unsigned char, int, int))
{
    m_keyboard = callback;
}

void GLPanel::SetKeyboardUpFunc(void (*callback)(unsigned char, int, int))
{
    m_keyboardUp = callback;
}

void GLPanel::SetSpecialFunc(void (*callback)(int, int, int))
{
    m_special = callback;
}

void GLPanel::SetMouseFunc(void (*callback)(int, int, int, int))
{
    m_mouse = callback;
}

void GLPanel::SetMotionFunc(void (*callback)(int, int))
{
    m_motion = callback;
}

// A main window of 640 by 480 with 200 docked leaves a view of 440 by 480. If the panel takes the
// full width, the view is still 1 wide.
void GLPanel::GetViewportArea(int* x, int* y, int* width, int* height) const
{
    *x = 0;
    *y = 0;
    // Keep at least one column so that the camera's aspect ratio stays finite.
    *width = std::max(1, m_mainWidth - DockedWidth());
    *height = std::max(1, m_mainHeight);
}

// The panel's width, limited to that of the main window: 200 in a window of 640, but 150 in a
// window of 150.
int GLPanel::DockedWidth() const
{
    return std::min(m_width, m_mainWidth);
}

// Redraws the panel when its live values changed or while it is still settling after a reshape.
// Each call uses up one settling frame.
void GLPanel::SyncLive()
{
    bool settling = m_settleFrames > 0;
    if (settling)
    {
        --m_settleFrames;
    }
    // The order of the operands matters: with settling first, the short circuit would skip
    // m_panel.SyncLive during those frames.
    if (m_panel.SyncLive() || settling)
    {
        glutPostWindowRedisplay(m_window);
    }
}

void GLPanel::Tick()
{
    int now = glutGet(GLUT_ELAPSED_TIME);
    // The first tick counts as no time passed, as there is no earlier reading to subtract. Later,
    // readings of 1000 and 1016 give 16 milliseconds.
    int elapsed = m_lastTick > 0 ? now - m_lastTick : 0;
    m_lastTick = now;
    int current = glutGetWindow();
    // Ticking may run panel callbacks, which expect the main window's context. The window that was
    // current is restored at the end.
    glutSetWindow(m_mainWindow);
    if (m_panel.Tick(elapsed))
    {
        Changed();
    }
    glutSetWindow(current);
}

// This only marks both windows for redrawing; the painting happens later from the GLUT loop, so
// repeated calls are cheap.
void GLPanel::Changed()
{
    glutPostWindowRedisplay(m_window);
    glutPostWindowRedisplay(m_mainWindow);
}

// The panel's layout follows the size its window really has, which is also the size the
// pointer positions of its events are measured in, so what is drawn is what is hit.
void GLPanel::FitToWindow()
{
    int current = glutGetWindow();
    glutSetWindow(m_window);
    int width = glutGet(GLUT_WINDOW_WIDTH);
    int height = glutGet(GLUT_WINDOW_HEIGHT);
    glutSetWindow(current);
    // Sizes of zero are ignored, and an unchanged size skips the layout work, which matters
    // because this runs on every redraw and left click.
    if (width > 0 && height > 0 && (width != m_panel.GetWidth() || height != m_panel.GetHeight()))
    {
        m_panel.Layout(width, height);
    }
}

void GLPanel::MainReshape(int width, int height)
{
    GLPanel& self = *s_panel;
    // The new size has to be stored before DockedWidth is used below, as that reads m_mainWidth.
    self.m_mainWidth = width;
    self.m_mainHeight = height;
    glutSetWindow(self.m_window);
    // A window narrower than the panel gets a panel as wide as itself, so that no control
    // lies beyond its right edge.
    glutPositionWindow(std::max(0, width - self.DockedWidth()), 0);
    glutReshapeWindow(std::max(1, self.DockedWidth()), std::max(1, height));
    // A window that shrinks gets no expose event, and a redraw right away may still go to the
    // old drawable, so the panel is redrawn over the next frames as well.
    glutPostRedisplay();
    self.m_settleFrames = settleFrameCount;
    // The application's handler runs last, with the main window current, so that the size stored
    // above already applies if it asks for GetViewportArea.
    glutSetWindow(self.m_mainWindow);
    if (self.m_reshape != nullptr)
    {
        self.m_reshape(width, height);
    }
}

void GLPanel::Reshape(int width, int height)
{
    // Lays the controls out for the new size at once, without waiting for the next Display.
    s_panel->m_panel.Layout(width, height);
    glViewport(0, 0, width, height);
    glutPostRedisplay();
    s_panel->m_settleFrames = settleFrameCount;
}

void GLPanel::Display()
{
    // The layout is corrected before painting, so a size change that has not yet arrived as a
    // reshape is still drawn correctly.
    s_panel->FitToWindow();
    s_panel->Draw();
    glutSwapBuffers();
}

// Remembers a key the panel used, so that its release can be kept from the application as well.
bool GLPanel::TakeKey(unsigned char key)
{
    if (!m_panel.KeyPress(key))
    {
        return false;
    }
    m_keyTaken[key] = true;
    Changed();
    return true;
}

// Takes a release only if the matching press was taken, and clears the mark. The application thus
// sees no release for a press it never got, and still gets the releases of its own keys.
bool GLPanel::TakeKeyUp(unsigned char key)
{
    if (!m_keyTaken[key])
    {
        return false;
    }
    m_keyTaken[key] = false;
    return true;
}

void GLPanel::MainMouse(int button, int state, int x, int y)
{
    GLPanel& self = *s_panel;
    // Guards the index into m_buttonTaken, since GLUT can report button numbers beyond the array,
    // for example for the wheel.
    bool known = button >= 0 && button < int(sizeof(self.m_buttonTaken));
    if (state == GLUT_DOWN)
    {
        // A click outside the open list only closes it.
        if (self.m_panel.CloseOpenList())
        {
            if (known)
            {
                // The mark makes the release and any drag in between disappear along with this
                // press.
                self.m_buttonTaken[button] = true;
            }
            self.Changed();
            return;
        }
        // Unlike closing a list, cancelling an edit does not use up the click, which goes on to
        // the application below.
        if (self.m_panel.CancelEdit())
        {
            self.Changed();
        }
    }
    else if (known && self.m_buttonTaken[button])
    {
        // This release belongs to a press that closed the list, so it ends here too.
        self.m_buttonTaken[button] = false;
        return;
    }
    if (self.m_mouse != nullptr)
    {
        self.m_mouse(button, state, x, y);
    }
}

void GLPanel::MainMotion(int x, int y)
{
    GLPanel& self = *s_panel;
    // While a swallowed button is held, motion is dropped; otherwise the application would see a
    // drag without a press.
    for (bool taken : self.m_buttonTaken)
    {
        if (taken)
        {
            return;
        }
    }
    if (self.m_motion != nullptr)
    {
        self.m_motion(x, y);
    }
}

void GLPanel::MainKeyboard(unsigned char key, int x, int y)
{
    GLPanel& self = *s_panel;
    // The panel has first claim on keys even when the main window has the focus, so typing into a
    // spinner works with the pointer over the view.
    if (self.TakeKey(key))
    {
        return;
    }
    if (self.m_keyboard != nullptr)
    {
        self.m_keyboard(key, x, y);
    }
}

void GLPanel::MainKeyboardUp(unsigned char key, int x, int y)
{
    GLPanel& self = *s_panel;
    if (self.TakeKeyUp(key))
    {
        return;
    }
    if (self.m_keyboardUp != nullptr)
    {
        self.m_keyboardUp(key, x, y);
    }
}

void GLPanel::MainSpecial(int key, int x, int y)
{
    GLPanel& self = *s_panel;
    // Nothing is remembered for the release here, because Create registers no handler for releases
    // of special keys.
    if (self.m_panel.SpecialKey(key))
    {
        self.Changed();
        return;
    }
    if (self.m_special != nullptr)
    {
        self.m_special(key, x, y);
    }
}

// Panel callbacks run with the main window current, as the shell's camera and scene code
// draws and sets projections in the main window's context.
void GLPanel::Mouse(int button, int state, int x, int y)
{
    GLPanel& self = *s_panel;
    if (button != GLUT_LEFT_BUTTON)
    {
        return;
    }
    // Fitting comes before the hit test, so x and y are compared with control positions for the
    // window's real size.
    self.FitToWindow();
    glutSetWindow(self.m_mainWindow);
    bool changed = state == GLUT_DOWN ? self.m_panel.MouseDown(x, y) : self.m_panel.MouseUp(x, y);
    if (changed)
    {
        self.Changed();
    }
}

// Handles drags with a button held, which can change values, so both windows are redrawn when the
// panel reports a change.
void GLPanel::Motion(int x, int y)
{
    GLPanel& self = *s_panel;
    glutSetWindow(self.m_mainWindow);
    if (self.m_panel.MouseMove(x, y))
    {
        self.Changed();
    }
}

void GLPanel::PassiveMotion(int x, int y)
{
    if (s_panel->m_panel.Hover(x, y))
    {
        // Hovering redraws just the panel; the main view is left alone.
        glutPostWindowRedisplay(s_panel->m_window);
    }
}

// The wheel number and pointer position are ignored; only the direction reaches the panel.
void GLPanel::Wheel(int, int direction, int, int)
{
    if (s_panel->m_panel.Wheel(direction))
    {
        glutPostWindowRedisplay(s_panel->m_window);
    }
}

void GLPanel::Keyboard(unsigned char key, int x, int y)
{
    GLPanel& self = *s_panel;
    glutSetWindow(self.m_mainWindow);
    if (self.TakeKey(key))
    {
        return;
    }
    if (self.m_keyboard != nullptr)
    {
        self.m_keyboard(key, x, y);
        // The application's handler may have changed values that the panel shows, so they are
        // picked up right after it.
        self.SyncLive();
    }
}

void GLPanel::KeyboardUp(unsigned char key, int x, int y)
{
    GLPanel& self = *s_panel;
    glutSetWindow(self.m_mainWindow);
    if (self.TakeKeyUp(key))
    {
        return;
    }
    if (self.m_keyboardUp != nullptr)
    {
        self.m_keyboardUp(key, x, y);
    }
}

void GLPanel::Special(int key, int x, int y)
{
    GLPanel& self = *s_panel;
    if (self.m_panel.SpecialKey(key))
    {
        self.Changed();
        return;
    }
    if (self.m_special != nullptr)
    {
        // The handler runs in the main window's context, just as when MainSpecial calls it.
        glutSetWindow(self.m_mainWindow);
        self.m_special(key, x, y);
    }
}

void GLPanel::Draw()
{
    int width = m_panel.GetWidth();
    int height = m_panel.GetHeight();
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel with y down, matching the layout rectangles and the mouse positions.
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);

    glClearColor(background.r, background.g, background.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < m_panel.GetControlCount(); ++i)
    {
        DrawControl(i);
    }
    // With depth testing off, later drawing covers earlier drawing, so the open list comes last to
    // lie over the controls beneath it.
    DrawScrollBar();
    DrawOpenList();
}

void GLPanel::DrawScrollBar() const
{
    PanelRect bar = m_panel.GetPanelBarRect();
    // A width of zero means there is no scroll bar to draw.
    if (bar.w == 0)
    {
        return;
    }
    FillRect(bar, track);
    FillRect(m_panel.GetPanelThumbRect(), thumb);
    FillRect(PanelRect{bar.x, bar.y, 1, bar.h}, etchDark);
}

// Paints one control from its current state without changing it. For most kinds, face is the box
// drawn as the control, while rect gives the left edge where a label starts.
void GLPanel::DrawControl(int index) const
{
    const PanelControl& c = m_panel.GetControl(index);
    const PanelRect& r = c.rect;
    switch (c.kind)
    {
    case e_panelStaticText:
        DrawText(r.x, Baseline(r.y, r.h), Fit(c.label, r.w), text);
        break;

    case e_panelListBox:
    {
        if (!c.label.empty())
        {
            DrawText(r.x, Baseline(c.face.y, c.face.h), c.label, text);
        }
        FillRect(c.face, field);
        OutlineRect(c.face, border);
        // The drop button is a square at the right end of the face: with x = 100, w = 120 and h =
        // 20 it starts at x = 200.
        PanelRect drop{c.face.x + c.face.w - c.face.h, c.face.y, c.face.h, c.face.h};
        Button(drop, m_panel.GetOpenList() == index);
        Arrow(drop, false, mark);
        int row = m_panel.GetSelectedRow(index);
        // A negative row means nothing is selected, and it must not be used as an index into
        // items.
        if (row >= 0)
        {
            DrawText(c.face.x + 4, Baseline(c.face.y, c.face.h),
                     Fit(c.items[row].text, c.face.w - drop.w - 6), text);
        }
        break;
    }

    case e_panelSeparator:
        // A dark line directly above a light one looks like a groove.
        FillRect(PanelRect{c.face.x, c.face.y, c.face.w, 1}, etchDark);
        FillRect(PanelRect{c.face.x, c.face.y + 1, c.face.w, 1}, etchLight);
        break;

    case e_panelIntSpinner:
    case e_panelFloatSpinner:
    {
        DrawText(r.x, Baseline(c.face.y, c.face.h), Fit(c.label, c.face.x - r.x - 4),
                 m_panel.IsIdle(index) ? idleText : text);
        bool held = m_panel.GetActive() == index;
        bool typing = m_panel.GetEditing() == index;
        PanelPart part = m_panel.GetActivePart();
        FillRect(c.face, field);
        // A spinner being dragged or typed into shows it with a highlighted frame.
        OutlineRect(c.face, typing || (held && part == e_partBody) ? highlight : border);
        int baseline = Baseline(c.face.y, c.face.h);
        if (typing)
        {
            // The typed text ends at a caret; the old value, until replaced, is selected.
            const std::string& typed = m_panel.GetEditText();
            int typedWidth = int(typed.size()) * Panel::charWidth;
            // Typed text is right-aligned 6 pixels from the edge. For a face at x = 100 with w =
            // 80, right is 174; four characters take 32 pixels and start at 142, and a caret index
            // of 2 gives caretX = 158.
            int right = c.face.x + c.face.w - 6;
            bool selected = m_panel.IsEditTextSelected();
            if (selected && typedWidth > 0)
            {
                // The highlight reaches one pixel past the text on both sides and must be painted
                // before it.
                FillRect(
                    PanelRect{right - typedWidth - 1, c.face.y + 3, typedWidth + 2, c.face.h - 6},
                    highlight);
            }
            DrawText(right - typedWidth, baseline, typed, selected ? highlightText : text);
            int caretX = right - typedWidth + m_panel.GetEditCaret() * Panel::charWidth;
            FillRect(PanelRect{caretX + 1, c.face.y + 3, 1, c.face.h - 6}, text);
        }
        else
        {
            std::string value = m_panel.GetValueText(index);
            // The width comes from the character count, which works because the font has a fixed
            // width.
            int valueWidth = int(value.size()) * Panel::charWidth;
            DrawText(c.face.x + c.face.w - 4 - valueWidth, baseline, value, text);
        }
        Button(c.upArrow, held && part == e_partUpArrow);
        Button(c.downArrow, held && part == e_partDownArrow);
        Arrow(c.upArrow, true, mark);
        Arrow(c.downArrow, false, mark);
        break;
    }

    case e_panelCheckBox:
    {
        PanelRect box{c.face.x, c.face.y, c.face.h, c.face.h};
        // A darker box shows the mouse button held on it, separately from the tick, which follows
        // intValue.
        FillRect(box, c.pressed ? facePressed : field);
        OutlineRect(box, border);
        if (c.intValue != 0)
        {
            // A tick drawn two pixels thick.
            SetShade(mark);
            glLineWidth(2.0f);
            glBegin(GL_LINE_STRIP);
            glVertex2f(box.x + 3.0f, box.y + 6.5f);
            glVertex2f(box.x + 5.5f, box.y + 9.5f);
            glVertex2f(box.x + 10.0f, box.y + 3.0f);
            glEnd();
            // Line width is OpenGL state that outlasts this call, so without the reset later
            // outlines would be two pixels thick.
            glLineWidth(1.0f);
        }
        DrawText(box.x + box.w + 6, Baseline(c.face.y, c.face.h),
                 Fit(c.label, c.face.w - box.w - 6), text);
        break;
    }

    case e_panelGroup:
    {
        // An etched frame with the title set into its top edge.
        PanelRect frame = c.face;
        // The light frame is offset by one pixel and drawn first, so the dark one overlaps it and
        // the pair looks engraved.
        OutlineRect(PanelRect{frame.x + 1, frame.y + 1, frame.w - 1, frame.h - 1}, etchLight);
        OutlineRect(PanelRect{frame.x, frame.y, frame.w - 1, frame.h - 1}, etchDark);
        int titleWidth = int(c.label.size()) * Panel::charWidth;
        // Clears a gap in the top edge for the title. The three rows from y - 1 cover both the
        // dark and the light line. A 32-pixel title gets a gap from x + 6 to x + 44, with the text
        // from x + 9 to x + 41.
        FillRect(PanelRect{frame.x + 6, frame.y - 1, titleWidth + 6, 3}, background);
        DrawText(frame.x + 9, frame.y + 4, c.label, text);
        break;
    }

    // A row has no look of its own.
    case e_panelRow:
        break;

    case e_panelButton:
    {
        Button(c.face, m_panel.IsButtonDown(index));
        int labelWidth = int(c.label.size()) * Panel::charWidth;
        // Centres the label: 5 characters take 40 pixels, so on a face 80 wide they start 20
        // pixels in.
        DrawText(c.face.x + (c.face.w - labelWidth) / 2, Baseline(c.face.y, c.face.h), c.label,
                 text);
        break;
    }
    }
}

void GLPanel::DrawOpenList() const
{
    int index = m_panel.GetOpenList();
    // A negative index means no list is open.
    if (index < 0)
    {
        return;
    }
    const PanelControl& c = m_panel.GetControl(index);
    PanelRect list = m_panel.GetListRect();
    PanelRect bar = m_panel.GetScrollBarRect();
    FillRect(list, field);

    int selected = m_panel.GetSelectedRow(index);
    int lit = m_panel.GetListHighlight();
    int first = m_panel.GetListScroll();
    int rows = m_panel.GetListVisibleRows();
    // Keeps the text clear of the scroll bar. With a list 160 wide and a bar of 12, 142 pixels
    // remain, or 17 characters.
    int textWidth = list.w - bar.w - 6;
    // Stops at the last visible row or the last item, whichever comes first. With first = 5, rows
    // = 10 and 12 items, rows 5 to 11 are drawn.
    for (int i = 0; i < rows && first + i < int(c.items.size()); ++i)
    {
        int row = first + i;
        PanelRect line{list.x, list.y + i * Panel::listRowHeight, list.w - bar.w,
                       Panel::listRowHeight};
        // The highlighted row is what Enter or a click picks; the running one keeps a tint.
        bool chosen = row == lit;
        if (chosen)
        {
            FillRect(line, highlight);
        }
        else if (row == selected)
        {
            FillRect(line, current);
        }
        DrawText(line.x + 4, Baseline(line.y, line.h), Fit(c.items[row].text, textWidth),
                 chosen ? highlightText : text);
    }

    if (bar.w > 0)
    {
        FillRect(bar, track);
        FillRect(m_panel.GetScrollThumbRect(), thumb);
    }
    // The border is drawn last, as the row fills and the scroll bar would otherwise paint over it.
    OutlineRect(list, border);
}
