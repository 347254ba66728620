#ifndef PANEL_H
#define PANEL_H

#include <functional>
#include <string>
#include <vector>

/// A rectangle in panel pixels: origin at the panel's top-left corner, y growing downwards.
struct PanelRect
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    /// True when the pixel (px, py) lies inside the rectangle.
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

/// The kinds of control a panel holds.
enum PanelControlKind
{
    e_panelStaticText,
    e_panelListBox,
    e_panelSeparator,
    e_panelIntSpinner,
    e_panelFloatSpinner,
    e_panelCheckBox,
    e_panelGroup,
    e_panelButton,
    e_panelRow ///< holds controls side by side in equal widths
};

/// The part of a control (or of the open list) that a pixel falls on.
enum PanelPart
{
    e_partNone,
    e_partBody,      ///< the control's face: check box, button, list field, spinner field
    e_partUpArrow,   ///< a spinner's increment arrow
    e_partDownArrow, ///< a spinner's decrement arrow
    e_partListRow,   ///< a row of the open list
    e_partScrollBar, ///< the open list's scroll bar
    e_partPanelBar   ///< the panel's own scroll bar, shown when the controls do not fit
};

/// Special (non-character) keys the panel takes; the codes are GLUT's.
enum PanelKey
{
    e_panelKeyLeft = 100,
    e_panelKeyUp = 101,
    e_panelKeyRight = 102,
    e_panelKeyDown = 103,
    e_panelKeyPageUp = 104,
    e_panelKeyPageDown = 105,
    e_panelKeyHome = 106,
    e_panelKeyEnd = 107
};

/// One entry of a list box: its text and the id written to the bound variable.
struct PanelItem
{
    std::string text;
    int id = 0;
};

/// One control. Its value is the panel's own copy of the bound variable; the rectangles are
/// set by Panel::Layout.
struct PanelControl
{
    PanelControlKind kind = e_panelStaticText;
    std::string label;
    int parent = -1;                   ///< index of the enclosing group, or -1
    int id = 0;                        ///< handed to the callback
    std::function<void(int)> callback; ///< called after the user changes or clicks the control
    int* intVariable = nullptr;        ///< bound variable of check boxes, int spinners, lists,
                                       ///< and of a button shown held down while it is set
    float* floatVariable = nullptr;    ///< bound variable of float spinners
    int intValue = 0;                  ///< current value of an int control (a list's item id)
    float floatValue = 0.0f;           ///< current value of a float spinner
    float lower = 0.0f;                ///< spinner lower limit
    float upper = 0.0f;                ///< spinner upper limit
    float step = 1.0f;                 ///< spinner increment of one arrow click
    std::vector<PanelItem> items;      ///< list box entries in display order
    PanelRect rect;                    ///< the whole row the control occupies
    PanelRect face;                    ///< the clickable face (box, field, button)
    PanelRect upArrow;                 ///< spinner arrows
    PanelRect downArrow;
    bool pressed = false; ///< a button or check box held down under the pointer
    const int* idleVariable = nullptr; ///< with idleWhenSet: when the control has no effect
    bool idleWhenSet = true;
};

/// Where a pixel falls: which control (or -1) and which part of it; for list rows, the item.
struct PanelHit
{
    int control = -1;
    PanelPart part = e_partNone;
    int row = -1; ///< item index for e_partListRow
};

/// The window-free model of the control panel: controls stacked top to bottom in a column of
/// fixed width, laid out with an 8-by-13 pixel font. Mouse and key input arrive in panel
/// pixels. Edits made with the mouse write through to the bound variable at once and then call
/// the control's callback; changes the program makes to bound variables reach the controls
/// through SyncLive. A panel shorter than its controls scrolls, so that every control stays
/// reachable. Clicking a spinner's field without dragging opens it for typing: the field then
/// has the keyboard until Enter applies the typed value, or Escape or a click elsewhere drops it.
/// An open list has a highlighted row that follows the pointer, the wheel and the cursor keys;
/// Enter picks it and Escape closes the list. A held spinner arrow repeats (see Tick).
class Panel
{
public:
    /// Width of one character of the panel font, in pixels.
    static constexpr int charWidth = 8;
    /// Height of one list row, in pixels.
    static constexpr int listRowHeight = 14;
    /// Pointer travel (right or up) that changes a dragged spinner by one step, in pixels.
    static constexpr int dragPixelsPerStep = 2;
    /// Width of the panel's scroll bar, in pixels.
    static constexpr int scrollBarWidth = 10;
    /// How far one wheel click scrolls the panel, in pixels.
    static constexpr int wheelScrollPixels = 48;
    /// Longest text a spinner field takes, in characters.
    static constexpr int maxEditLength = 10;
    /// How long a spinner arrow is held before it repeats, and the time between repeats, ms.
    static constexpr int repeatDelayMs = 400;
    static constexpr int repeatIntervalMs = 50;

    /// Static text showing label.
    int AddStaticText(const char* text, int parent = -1);
    /// A list box bound to variable, which holds the id of the selected item.
    int AddListBox(const char* label, int* variable, int parent = -1);
    /// Appends an item to a list box.
    void AddListItem(int listBox, int id, const char* text);
    /// A horizontal rule.
    int AddSeparator(int parent = -1);
    /// An integer spinner bound to variable, clamped to lower..upper.
    int AddIntSpinner(const char* label, int* variable, int lower, int upper, int parent = -1);
    /// A float spinner bound to variable, clamped to lower..upper, stepping by step.
    int AddFloatSpinner(const char* label, float* variable, float lower, float upper,
                        float step = 1.0f, int parent = -1);
    /// A check box bound to an int variable that holds 0 or 1.
    int AddCheckBox(const char* label, int* variable, int parent = -1);
    /// A titled frame; controls added with it as parent are drawn inside it.
    int AddGroup(const char* title, int parent = -1);
    /// A row; controls added with it as parent share its width side by side.
    int AddRow(int parent = -1);
    /// A push button that calls callback(id) when clicked.
    int AddButton(const char* label, int id, std::function<void(int)> callback, int parent = -1);
    /// Shows a button held down while variable is non-zero (a Pause button while paused).
    void ShowButtonDownWhile(int button, int* variable);
    /// True when a button is drawn held down: pressed under the pointer or its state set.
    bool IsButtonDown(int button) const;
    /// Draws the control's label greyed while (*variable != 0) == whenSet: it stays usable,
    /// but the setting it holds has no effect then (iterations under another solver).
    void ShowIdleWhile(int control, const int* variable, bool whenSet);
    bool IsIdle(int control) const;

    /// Places every control for a panel of the given size in pixels, keeping the scroll
    /// position where it still fits.
    void Layout(int width, int height);
    /// Height in pixels the controls need.
    int GetContentHeight() const { return m_contentHeight; }
    /// How far the controls are scrolled up, in pixels; 0 when they fit.
    int GetScroll() const { return m_scroll; }
    int GetMaxScroll() const;
    /// Scrolls the controls to offset pixels, clamped; returns true if they moved.
    bool ScrollTo(int offset);
    /// Rectangle of the panel's scroll bar and of its thumb (empty when the controls fit).
    PanelRect GetPanelBarRect() const;
    PanelRect GetPanelThumbRect() const;
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    int GetControlCount() const { return int(m_controls.size()); }
    const PanelControl& GetControl(int index) const { return m_controls[index]; }
    /// Index of the first control with this label, or -1.
    int FindControl(const char* label) const;

    /// What lies under pixel (x, y); the open list covers the controls beneath it.
    PanelHit HitTest(int x, int y) const;

    /// Mouse input in panel pixels. Each returns true when the panel's look changed.
    bool MouseDown(int x, int y);
    bool MouseMove(int x, int y);
    bool MouseUp(int x, int y);
    /// The pointer moved over the panel with no button held: the open list highlights the
    /// row under it.
    bool Hover(int x, int y);
    /// Wheel over the panel: scrolls the open list and its highlight, or else the panel
    /// (direction > 0 scrolls up).
    bool Wheel(int direction);
    /// A special key (PanelKey). The open list takes the cursor keys to move its highlight; a
    /// field being typed into takes Left, Right, Home and End to move its caret, and swallows
    /// the rest. Returns true when the panel took the key.
    bool SpecialKey(int key);
    /// Time passes: a spinner arrow held under the pointer for repeatDelayMs steps again
    /// every repeatIntervalMs. Returns true if the value changed.
    bool Tick(int elapsedMs);
    /// A typed character. While a spinner field has the keyboard it takes every key (Enter
    /// applies, Escape cancels) and this returns true; while a list is open it takes Enter
    /// (picks the highlighted row) and Escape (closes it); otherwise it returns false and the
    /// key belongs to the program.
    bool KeyPress(unsigned char key);

    /// Changes a spinner by count steps, clamped, as the user would; returns true if it moved.
    bool StepSpinner(int control, int count);
    /// Selects a list item as the user would; returns true if the selection changed.
    bool SelectListItem(int control, int row);

    /// Copies every bound variable into its control; returns true if any control changed.
    bool SyncLive();

    /// The control held under a press that has not been released, or -1, and the part held.
    int GetActive() const { return m_active; }
    PanelPart GetActivePart() const { return m_activePart; }

    /// The spinner whose field has the keyboard, or -1, and the text typed into it.
    int GetEditing() const { return m_editing; }
    const std::string& GetEditText() const { return m_editText; }
    /// True while the typed text is still the whole old value, which the first key replaces.
    bool IsEditTextSelected() const { return m_editFresh; }
    /// Characters of the typed text before the caret.
    int GetEditCaret() const { return m_editCaret; }
    /// Starts typing into a spinner's field; returns false for other controls.
    bool BeginEdit(int control);
    /// Drops the typed text, keeping the spinner's value; returns true if a field was open.
    bool CancelEdit();

    /// The list box whose item list is open, or -1.
    int GetOpenList() const { return m_openList; }
    /// Closes the open list without choosing; returns true if a list was open.
    bool CloseOpenList();
    /// Rectangle of the open list's rows (empty when closed).
    PanelRect GetListRect() const;
    /// Index of the first item shown in the open list.
    int GetListScroll() const { return m_listScroll; }
    /// The open list's highlighted row, which Enter picks, or -1.
    int GetListHighlight() const { return m_openList >= 0 ? m_listHighlight : -1; }
    /// Number of item rows the open list shows at once.
    int GetListVisibleRows() const;
    /// Rectangle of the open list's scroll bar (empty when every item fits).
    PanelRect GetScrollBarRect() const;
    /// Rectangle of the thumb inside the scroll bar (empty when every item fits).
    PanelRect GetScrollThumbRect() const;
    /// Index of the item of a list box whose id is its value, or -1.
    int GetSelectedRow(int control) const;
    /// Text a spinner shows for its value.
    std::string GetValueText(int control) const;

private:
    int Add(PanelControlKind kind, const char* label, int parent);
    int LayoutChildren(int parent, int x, int y, int width);
    int LayoutControl(int index, int x, int y, int width);
    void OpenList(int control);
    void CloseList();
    void ScrollListTo(int first);
    bool HighlightRow(int row);
    bool ListKey(int key);
    bool CaretKey(int key);
    bool SetSpinnerValue(int control, float value);
    void Commit(int control);
    void ApplyEdit();
    void ScrollThumbTo(int y);

    std::vector<PanelControl> m_controls;
    int m_width = 0;
    int m_height = 0;
    int m_contentHeight = 0;

    int m_active = -1; ///< control under a press that has not been released
    PanelPart m_activePart = e_partNone;
    int m_dragX = 0;
    int m_dragY = 0;
    float m_dragValue = 0.0f;
    bool m_dragMoved = false; ///< the held spinner field was dragged, so it opens no typing
    int m_scroll = 0;
    int m_thumbGrab = -1; ///< pointer row inside the panel's thumb while it is dragged

    int m_editing = -1;
    std::string m_editText;
    bool m_editFresh = false;
    int m_editCaret = 0;

    int m_openList = -1;
    int m_listScroll = 0;
    int m_listHighlight = -1;

    int m_heldMs = 0;          ///< how long the held spinner arrow has been down
    bool m_arrowUnder = false; ///< the pointer is still over the held arrow
};

#endif
