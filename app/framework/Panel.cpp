/*
 * Keeps the controls in one flat vector, lays them out in a column and turns mouse, wheel and key
 * input into changes of the bound variables. Controls are known by index, and groups and rows own
 * their children through the child's parent index. Layout has to run before hit tests, which read
 * the rectangles it stores. Each control holds a copy of its value: Commit writes the copy out,
 * and SyncLive pulls outside changes in. The open list, the field being typed into and the held
 * control are single indexes, negative when there is none.
 */
#include "app/framework/Panel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
// Row geometry in pixels; the font is 13 pixels high, so rows of 15 to 22 keep the column
// compact enough for the full control set to fit a 480-pixel window.
const int margin = 6;
const int groupIndent = 8;
const int groupTitleHeight = 14;
const int groupBottomPad = 5;
const int staticTextHeight = 16;
const int listBoxHeight = 22;
const int separatorHeight = 8;
const int spinnerHeight = 22;
const int checkBoxHeight = 15;
const int checkBoxSize = 13;
const int buttonHeight = 22;
const int fieldHeight = 18;
const int spinnerFieldWidth = 60;
const int spinnerArrowWidth = 13;
const int wheelRows = 3;
const int rowGap = 4;
// Keeps the panel's thumb big enough to grab when the content is much taller than the window.
const int minThumbHeight = 16;
const unsigned char keyBackspace = 8;
const unsigned char keyDelete = 127;
const unsigned char keyEnter = 13;
const unsigned char keyNewline = 10;
const unsigned char keyEscape = 27;
} // namespace

// The index returned stays valid because controls are only appended. A reference into m_controls
// does not survive the next Add, which may move the vector's storage, so hold on to indexes
// instead.
int Panel::Add(PanelControlKind kind, const char* label, int parent)
{
    PanelControl control;
    control.kind = kind;
    control.label = label;
    control.parent = parent;
    m_controls.push_back(control);
    return int(m_controls.size()) - 1;
}

int Panel::AddStaticText(const char* text, int parent)
{
    return Add(e_panelStaticText, text, parent);
}

// The variable is read here and again by every SyncLive, so it must not be null and must outlive
// the panel. The same holds for the spinners and check boxes below.
int Panel::AddListBox(const char* label, int* variable, int parent)
{
    int index = Add(e_panelListBox, label, parent);
    m_controls[index].intVariable = variable;
    m_controls[index].intValue = *variable;
    return index;
}

// The id is what ends up in the bound variable; the row is just the position in the order of
// adding. GetSelectedRow turns an id back into a row.
void Panel::AddListItem(int listBox, int id, const char* text)
{
    PanelItem item;
    item.text = text;
    item.id = id;
    m_controls[listBox].items.push_back(item);
}

int Panel::AddSeparator(int parent)
{
    return Add(e_panelSeparator, "", parent);
}

int Panel::AddIntSpinner(const char* label, int* variable, int lower, int upper, int parent)
{
    int index = Add(e_panelIntSpinner, label, parent);
    PanelControl& control = m_controls[index];
    control.intVariable = variable;
    control.intValue = *variable;
    // Integer limits share the float fields of the other spinner. A float holds whole numbers up
    // to 16,777,216 exactly, so limits within that range are kept as given.
    control.lower = float(lower);
    control.upper = float(upper);
    return index;
}

int Panel::AddFloatSpinner(const char* label, float* variable, float lower, float upper, float step,
                           int parent)
{
    int index = Add(e_panelFloatSpinner, label, parent);
    PanelControl& control = m_controls[index];
    control.floatVariable = variable;
    control.floatValue = *variable;
    control.lower = lower;
    control.upper = upper;
    control.step = step;
    return index;
}

int Panel::AddCheckBox(const char* label, int* variable, int parent)
{
    int index = Add(e_panelCheckBox, label, parent);
    m_controls[index].intVariable = variable;
    m_controls[index].intValue = *variable;
    return index;
}

int Panel::AddGroup(const char* title, int parent)
{
    return Add(e_panelGroup, title, parent);
}

int Panel::AddRow(int parent)
{
    return Add(e_panelRow, "", parent);
}

int Panel::AddButton(const char* label, int id, std::function<void(int)> callback, int parent)
{
    int index = Add(e_panelButton, label, parent);
    m_controls[index].id = id;
    m_controls[index].callback = std::move(callback);
    return index;
}

// Gives the button a variable to reflect, not one to set: SyncLive refreshes the copy that
// IsButtonDown reads, and a click leaves the variable to the callback.
void Panel::ShowButtonDownWhile(int button, int* variable)
{
    m_controls[button].intVariable = variable;
    m_controls[button].intValue = *variable;
}

bool Panel::IsButtonDown(int button) const
{
    const PanelControl& control = m_controls[button];
    return control.pressed || (control.intVariable != nullptr && control.intValue != 0);
}

// With whenSet true the control is idle while the variable is non-zero, with false while it is
// zero. HitTest does not ask about this, so an idle control still takes clicks.
void Panel::ShowIdleWhile(int control, const int* variable, bool whenSet)
{
    m_controls[control].idleVariable = variable;
    m_controls[control].idleWhenSet = whenSet;
}

bool Panel::IsIdle(int control) const
{
    const PanelControl& c = m_controls[control];
    return c.idleVariable != nullptr && (*c.idleVariable != 0) == c.idleWhenSet;
}

// Labels are compared exactly and the first match in order of adding wins, whatever group it sits
// in.
int Panel::FindControl(const char* label) const
{
    for (int i = 0; i < GetControlCount(); ++i)
    {
        if (m_controls[i].label == label)
        {
            return i;
        }
    }
    return -1;
}

void Panel::Layout(int width, int height)
{
    m_width = width;
    m_height = height;
    // Row heights do not depend on the width, so the first pass measures and the second
    // places the rows under the scroll offset, leaving room for the bar when it is needed.
    m_contentHeight = LayoutChildren(-1, margin, margin, width - 2 * margin) + margin;
    // The window may have grown or the content shrunk since the last layout. With 700 pixels of
    // content in a 480-pixel window the offset may reach 220, so an old offset of 300 becomes 220;
    // in a 720-pixel window it becomes 0.
    m_scroll = std::min(std::max(m_scroll, 0), GetMaxScroll());
    int barRoom = GetMaxScroll() > 0 ? scrollBarWidth : 0;
    LayoutChildren(-1, margin, margin - m_scroll, width - 2 * margin - barRoom);
    // A new height changes how many list rows fit, and with it the furthest row the list may start
    // at.
    if (m_openList >= 0)
    {
        ScrollListTo(m_listScroll);
    }
}

int Panel::GetMaxScroll() const
{
    return std::max(0, m_contentHeight - m_height);
}

// The offset is built into the stored rectangles, so a move needs a new layout before the next hit
// test or drawing.
bool Panel::ScrollTo(int offset)
{
    int next = std::min(std::max(offset, 0), GetMaxScroll());
    if (next == m_scroll)
    {
        return false;
    }
    m_scroll = next;
    Layout(m_width, m_height);
    return true;
}

PanelRect Panel::GetPanelBarRect() const
{
    if (GetMaxScroll() == 0)
    {
        return PanelRect{};
    }
    return PanelRect{m_width - scrollBarWidth, 0, scrollBarWidth, m_height};
}

PanelRect Panel::GetPanelThumbRect() const
{
    PanelRect bar = GetPanelBarRect();
    if (bar.h == 0)
    {
        return bar;
    }
    // The thumb is to the bar as the window is to the content. A 480-pixel window on 700 pixels of
    // content gives a thumb of 329 and a travel of 151; scrolled by 110 of 220, the thumb sits at
    // 75. The divisor below is not zero, because a bar exists only when there is something to
    // scroll.
    int thumbHeight = std::max(minThumbHeight, bar.h * m_height / m_contentHeight);
    thumbHeight = std::min(thumbHeight, bar.h);
    int travel = bar.h - thumbHeight;
    int offset = travel * m_scroll / GetMaxScroll();
    return PanelRect{bar.x, bar.y + offset, bar.w, thumbHeight};
}

// The inverse of GetPanelThumbRect: top is where the thumb's upper edge should go. In a window of
// 480 pixels with 700 of content, a top of 151 gives the full offset of 220. Positions beyond the
// bar are clamped by ScrollTo.
void Panel::ScrollThumbTo(int top)
{
    PanelRect bar = GetPanelBarRect();
    PanelRect thumb = GetPanelThumbRect();
    int travel = bar.h - thumb.h;
    // Also covers the panel without a bar, where both rectangles are empty and the division would
    // be by zero.
    if (travel <= 0)
    {
        return;
    }
    // Rounded to the nearest pixel so that the thumb stays under the pointer.
    ScrollTo(((top - bar.y) * GetMaxScroll() + travel / 2) / travel);
}

// Returns the y below the last child, not a height, so callers subtract their own start. Children
// are placed in the order they were added.
int Panel::LayoutChildren(int parent, int x, int y, int width)
{
    for (int i = 0; i < GetControlCount(); ++i)
    {
        if (m_controls[i].parent == parent)
        {
            y += LayoutControl(i, x, y, width);
        }
    }
    return y;
}

// Places control index with its top-left corner at (x, y) in a column width pixels wide and
// returns the height it takes.
int Panel::LayoutControl(int index, int x, int y, int width)
{
    PanelControl& control = m_controls[index];
    int height = 0;
    switch (control.kind)
    {
    case e_panelStaticText:
        height = staticTextHeight;
        control.face = PanelRect{x, y, width, height};
        break;
    case e_panelListBox:
    {
        height = listBoxHeight;
        int labelWidth = control.label.empty() ? 0 : int(control.label.size()) * charWidth + 6;
        control.face = PanelRect{x + labelWidth, y + 2, width - labelWidth, fieldHeight};
        break;
    }
    case e_panelSeparator:
        height = separatorHeight;
        control.face = PanelRect{x, y + height / 2, width, 1};
        break;
    case e_panelIntSpinner:
    case e_panelFloatSpinner:
    {
        // Built from the right edge inwards: in a column 200 pixels wide at x = 0 the arrows start
        // at 187 and the field at 127, which leaves 127 pixels for the label. The two arrows split
        // the field's height, 9 pixels each.
        height = spinnerHeight;
        int arrowX = x + width - spinnerArrowWidth;
        control.face =
            PanelRect{arrowX - spinnerFieldWidth, y + 2, spinnerFieldWidth, fieldHeight};
        control.upArrow = PanelRect{arrowX, y + 2, spinnerArrowWidth, fieldHeight / 2};
        control.downArrow =
            PanelRect{arrowX, y + 2 + fieldHeight / 2, spinnerArrowWidth, fieldHeight / 2};
        break;
    }
    case e_panelCheckBox:
        height = checkBoxHeight;
        // The label is part of the face so that clicking the text toggles the box too.
        control.face = PanelRect{x, y + 2, width, checkBoxSize};
        break;
    case e_panelGroup:
    {
        int end =
            LayoutChildren(index, x + groupIndent, y + groupTitleHeight, width - 2 * groupIndent);
        // The end is an absolute position, so the group's own y is taken off. A group at y = 100
        // with two check boxes places them from 114 to 144 and is 49 high; its frame starts at
        // 107, level with the middle of the title, and ends at 149.
        height = end + groupBottomPad - y;
        control.face =
            PanelRect{x, y + groupTitleHeight / 2, width, height - groupTitleHeight / 2};
        break;
    }
    case e_panelButton:
        height = buttonHeight;
        control.face = PanelRect{x, y + 2, width, fieldHeight};
        break;
    case e_panelRow:
    {
        // The row's controls share its width in equal cells, side by side.
        int count = 0;
        for (const PanelControl& child : m_controls)
        {
            count += child.parent == index ? 1 : 0;
        }
        // Three controls in 200 pixels get (200 - 8) / 3 = 64 each, at offsets 0, 68 and 136. The
        // row becomes as high as its tallest control, and a row without controls takes no height.
        int cell = count > 0 ? (width - rowGap * (count - 1)) / count : width;
        int k = 0;
        for (int i = 0; i < GetControlCount(); ++i)
        {
            if (m_controls[i].parent == index)
            {
                height = std::max(height, LayoutControl(i, x + k * (cell + rowGap), y, cell));
                ++k;
            }
        }
        control.face = PanelRect{x, y, width, height};
        break;
    }
    }
    control.rect = PanelRect{x, y, width, height};
    return height;
}

PanelRect Panel::GetListRect() const
{
    if (m_openList < 0)
    {
        return PanelRect{};
    }
    const PanelControl& list = m_controls[m_openList];
    int top = list.face.y + list.face.h;
    return PanelRect{list.face.x, top, list.face.w, GetListVisibleRows() * listRowHeight};
}

// The list drops down from the field, so what fits is the space from the field's lower edge to the
// window's bottom margin. An empty list counts as one row too.
int Panel::GetListVisibleRows() const
{
    if (m_openList < 0)
    {
        return 0;
    }
    const PanelControl& list = m_controls[m_openList];
    int top = list.face.y + list.face.h;
    int fit = (m_height - margin - top) / listRowHeight;
    // A window too small for even one row still shows one, clipped by the window.
    return std::max(1, std::min(int(list.items.size()), fit));
}

PanelRect Panel::GetScrollBarRect() const
{
    if (m_openList < 0 || GetListVisibleRows() >= int(m_controls[m_openList].items.size()))
    {
        return PanelRect{};
    }
    PanelRect list = GetListRect();
    return PanelRect{list.x + list.w - scrollBarWidth, list.y, scrollBarWidth, list.h};
}

PanelRect Panel::GetScrollThumbRect() const
{
    PanelRect bar = GetScrollBarRect();
    if (bar.h == 0)
    {
        return bar;
    }
    int count = int(m_controls[m_openList].items.size());
    int visible = GetListVisibleRows();
    // List scrolling is counted in rows, not pixels: with 10 of 40 rows visible the thumb is a
    // quarter of the bar and its travel covers 30 steps. The count is not zero here, since the bar
    // appears only when rows are hidden.
    int thumbHeight = std::max(6, bar.h * visible / count);
    int travel = bar.h - thumbHeight;
    int maxScroll = count - visible;
    int offset = maxScroll > 0 ? travel * m_listScroll / maxScroll : 0;
    return PanelRect{bar.x, bar.y + offset, bar.w, thumbHeight};
}

// Gives -1 when the bound variable holds a value that no item has; OpenList then starts from the
// first row.
int Panel::GetSelectedRow(int control) const
{
    const PanelControl& list = m_controls[control];
    for (int i = 0; i < int(list.items.size()); ++i)
    {
        if (list.items[i].id == list.intValue)
        {
            return i;
        }
    }
    return -1;
}

std::string Panel::GetValueText(int control) const
{
    const PanelControl& spinner = m_controls[control];
    char text[32];
    if (spinner.kind == e_panelFloatSpinner)
    {
        std::snprintf(text, sizeof(text), "%.2f", double(spinner.floatValue));
    }
    else
    {
        std::snprintf(text, sizeof(text), "%d", spinner.intValue);
    }
    return text;
}

// The order of the tests is the stacking order: the open list covers the panel's scroll bar, and
// that bar covers the controls. Groups, rows, separators and static text are passed over, so a
// click inside a group reaches the child under it.
PanelHit Panel::HitTest(int x, int y) const
{
    PanelHit hit;
    if (m_openList >= 0)
    {
        PanelRect list = GetListRect();
        if (list.Contains(x, y))
        {
            hit.control = m_openList;
            if (GetScrollBarRect().Contains(x, y))
            {
                hit.part = e_partScrollBar;
            }
            else
            {
                hit.part = e_partListRow;
                // Rows are counted from the top of the whole list: the fourth visible row of a
                // list scrolled by 12 is row 15.
                hit.row = m_listScroll + (y - list.y) / listRowHeight;
            }
            return hit;
        }
    }

    if (GetPanelBarRect().Contains(x, y))
    {
        hit.part = e_partPanelBar;
        return hit;
    }

    for (int i = 0; i < GetControlCount(); ++i)
    {
        const PanelControl& control = m_controls[i];
        switch (control.kind)
        {
        case e_panelIntSpinner:
        case e_panelFloatSpinner:
            if (control.upArrow.Contains(x, y))
            {
                hit.part = e_partUpArrow;
            }
            else if (control.downArrow.Contains(x, y))
            {
                hit.part = e_partDownArrow;
            }
            else if (control.face.Contains(x, y))
            {
                hit.part = e_partBody;
            }
            break;
        case e_panelListBox:
        case e_panelCheckBox:
        case e_panelButton:
            if (control.face.Contains(x, y))
            {
                hit.part = e_partBody;
            }
            break;
        default:
            break;
        }
        if (hit.part != e_partNone)
        {
            hit.control = i;
            return hit;
        }
    }
    return hit;
}

// The variables are written first, so the callback already sees the new value. A callback must not
// add controls, because growing the vector would move the function that is running.
void Panel::Commit(int control)
{
    PanelControl& c = m_controls[control];
    if (c.intVariable != nullptr)
    {
        *c.intVariable = c.intValue;
    }
    if (c.floatVariable != nullptr)
    {
        *c.floatVariable = c.floatValue;
    }
    if (c.callback)
    {
        c.callback(c.id);
    }
}

// Clamps first, then rounds to the nearest whole number for an integer spinner, halves away from
// zero. An unchanged value returns before Commit, so the variable is not written and no callback
// runs.
bool Panel::SetSpinnerValue(int control, float value)
{
    PanelControl& spinner = m_controls[control];
    value = std::min(std::max(value, spinner.lower), spinner.upper);
    if (spinner.kind == e_panelIntSpinner)
    {
        int next = int(std::lround(value));
        if (next == spinner.intValue)
        {
            return false;
        }
        spinner.intValue = next;
    }
    else
    {
        if (value == spinner.floatValue)
        {
            return false;
        }
        spinner.floatValue = value;
    }
    Commit(control);
    return true;
}

// The step may overshoot, since SetSpinnerValue clamps it: with step 1 and upper limit 10, one
// step from 9.5 ends at 10.
bool Panel::StepSpinner(int control, int count)
{
    const PanelControl& spinner = m_controls[control];
    float value = spinner.kind == e_panelIntSpinner ? float(spinner.intValue) : spinner.floatValue;
    return SetSpinnerValue(control, value + float(count) * spinner.step);
}

// Picking the current item again still commits, though it reports no change. The range check also
// refuses the row of a click or Enter in an empty list.
bool Panel::SelectListItem(int control, int row)
{
    PanelControl& list = m_controls[control];
    if (row < 0 || row >= int(list.items.size()))
    {
        return false;
    }
    bool changed = list.intValue != list.items[row].id;
    list.intValue = list.items[row].id;
    Commit(control);
    return changed;
}

void Panel::OpenList(int control)
{
    // Must be set first: the visible row count and the scrolling below both read the open list.
    m_openList = control;
    // Centre the current item so that the rows either side of it are in view.
    int selected = std::max(0, GetSelectedRow(control));
    m_listHighlight = selected;
    // With 10 rows visible and row 20 current, the list starts at row 15. Near either end the
    // clamp in ScrollListTo moves the current row off centre.
    ScrollListTo(selected - GetListVisibleRows() / 2);
}

void Panel::CloseList()
{
    m_openList = -1;
    m_listScroll = 0;
    m_listHighlight = -1;
}

// Moves the highlight to row, clamped, and scrolls the list just enough to show it.
bool Panel::HighlightRow(int row)
{
    int count = int(m_controls[m_openList].items.size());
    // Stops at the ends rather than wrapping round.
    int next = std::min(std::max(row, 0), count - 1);
    int visible = GetListVisibleRows();
    int before = m_listScroll;
    if (next < m_listScroll)
    {
        ScrollListTo(next);
    }
    else if (next >= m_listScroll + visible)
    {
        // Makes row the last visible one: with 10 rows visible from row 0, moving to row 10 starts
        // the list at row 1.
        ScrollListTo(next - visible + 1);
    }
    bool changed = next != m_listHighlight || before != m_listScroll;
    m_listHighlight = next;
    return changed;
}

// The result says whether the key was taken, not whether anything moved, so Down on the last row
// does not reach the program. A page is one row less than is visible, which keeps one row in view
// for orientation.
bool Panel::ListKey(int key)
{
    int page = std::max(1, GetListVisibleRows() - 1);
    switch (key)
    {
    case e_panelKeyUp:
        HighlightRow(m_listHighlight - 1);
        return true;
    case e_panelKeyDown:
        HighlightRow(m_listHighlight + 1);
        return true;
    case e_panelKeyPageUp:
        HighlightRow(m_listHighlight - page);
        return true;
    case e_panelKeyPageDown:
        HighlightRow(m_listHighlight + page);
        return true;
    case e_panelKeyHome:
        HighlightRow(0);
        return true;
    case e_panelKeyEnd:
        HighlightRow(int(m_controls[m_openList].items.size()) - 1);
        return true;
    default:
        // Left and Right, and keys the list has no use for, stay with the program.
        return false;
    }
}

// The caret is a position between characters, from 0 to the length of the text. While m_editFresh
// is set the old value counts as selected; a caret key drops that selection, so the next character
// is inserted instead of replacing the text.
bool Panel::CaretKey(int key)
{
    int length = int(m_editText.size());
    switch (key)
    {
    case e_panelKeyLeft:
        // With the old value selected, Left goes to its start, as over a selection.
        m_editCaret = m_editFresh ? 0 : std::max(0, m_editCaret - 1);
        break;
    case e_panelKeyRight:
        m_editCaret = m_editFresh ? length : std::min(length, m_editCaret + 1);
        break;
    case e_panelKeyHome:
        m_editCaret = 0;
        break;
    case e_panelKeyEnd:
        m_editCaret = length;
        break;
    default:
        // A field being typed into has the keyboard: the camera keys do not move the view.
        return true;
    }
    m_editFresh = false;
    return true;
}

bool Panel::SpecialKey(int key)
{
    if (m_editing >= 0)
    {
        return CaretKey(key);
    }
    if (m_openList >= 0)
    {
        return ListKey(key);
    }
    return false;
}

bool Panel::Hover(int x, int y)
{
    if (m_openList < 0)
    {
        return false;
    }
    PanelHit hit = HitTest(x, y);
    if (hit.part != e_partListRow)
    {
        return false;
    }
    // Pointing at the list's scroll bar or outside the list returns earlier and leaves the
    // highlight where it was.
    return HighlightRow(hit.row);
}

bool Panel::Tick(int elapsedMs)
{
    bool holding = m_active >= 0 && (m_activePart == e_partUpArrow || m_activePart == e_partDownArrow);
    // Time spent with the pointer off the arrow is not counted, so sliding back carries on from
    // the time already held.
    if (!holding || !m_arrowUnder)
    {
        return false;
    }
    // Steps are due at the delay and every interval after it.
    int before = m_heldMs;
    m_heldMs += std::max(0, elapsedMs);
    auto due = [](int held) {
        return held < repeatDelayMs ? 0 : 1 + (held - repeatDelayMs) / repeatIntervalMs;
    };
    // Counts the steps due by the new time less those due by the old one, so a slow frame catches
    // up and no step is made twice. Held for the delay plus two intervals, three steps have come
    // due in all.
    int steps = due(m_heldMs) - due(before);
    if (steps == 0)
    {
        return false;
    }
    return StepSpinner(m_active, m_activePart == e_partUpArrow ? steps : -steps);
}

// With 40 items and 10 visible the first row stays within 0 to 30. Needs an open list, and leaves
// the highlight to the caller.
void Panel::ScrollListTo(int first)
{
    int count = int(m_controls[m_openList].items.size());
    int maxScroll = std::max(0, count - GetListVisibleRows());
    m_listScroll = std::min(std::max(first, 0), maxScroll);
}

bool Panel::MouseDown(int x, int y)
{
    PanelHit hit = HitTest(x, y);

    // A click anywhere but in the field being typed into drops the typing, then acts. A press
    // in that field keeps the typing unless it turns into a drag.
    bool changed = false;
    if (m_editing >= 0 && !(hit.control == m_editing && hit.part == e_partBody))
    {
        CancelEdit();
        changed = true;
    }

    if (m_openList >= 0)
    {
        // With the list open a click either picks from it, scrolls it, or closes it.
        if (hit.part == e_partListRow)
        {
            // CloseList forgets which list was open, so the index is kept first. Closing before
            // selecting means that Commit runs with the list already shut.
            int list = m_openList;
            CloseList();
            SelectListItem(list, hit.row);
        }
        else if (hit.part == e_partScrollBar)
        {
            int page = GetListVisibleRows();
            PanelRect thumb = GetScrollThumbRect();
            ScrollListTo(m_listScroll + (y < thumb.y ? -page : page));
        }
        else
        {
            // The click is used up by closing, so the control under the pointer is not pressed.
            // Clicking the field of the open list therefore shuts it instead of opening it again.
            CloseList();
        }
        return true;
    }

    if (hit.part == e_partPanelBar)
    {
        PanelRect thumb = GetPanelThumbRect();
        if (thumb.Contains(x, y))
        {
            // Remembers where inside the thumb it was caught, so that it does not jump to the
            // pointer. A value of 0 or more is also what marks the drag for MouseMove and MouseUp.
            m_thumbGrab = y - thumb.y;
        }
        else
        {
            // Two wheel steps less than the window's height, so that some rows stay in view; at
            // least one pixel, in case the window is very low.
            int page = std::max(1, m_height - 2 * wheelScrollPixels);
            ScrollTo(m_scroll + (y < thumb.y ? -page : page));
        }
        return true;
    }

    if (hit.control < 0)
    {
        return changed;
    }

    PanelControl& control = m_controls[hit.control];
    // The control keeps the mouse from here until MouseUp, even when the pointer leaves it.
    m_active = hit.control;
    m_activePart = hit.part;
    switch (control.kind)
    {
    case e_panelCheckBox:
    case e_panelButton:
        control.pressed = true;
        break;
    case e_panelListBox:
        // The list opens on the press and does not hold the mouse, so the release that follows
        // finds no held control and does nothing.
        m_active = -1;
        OpenList(hit.control);
        break;
    case e_panelIntSpinner:
    case e_panelFloatSpinner:
        if (hit.part == e_partUpArrow || hit.part == e_partDownArrow)
        {
            // The first step comes at once; Tick makes the later ones as the held time grows from
            // zero.
            StepSpinner(hit.control, hit.part == e_partUpArrow ? 1 : -1);
            m_heldMs = 0;
            m_arrowUnder = true;
        }
        else
        {
            m_dragX = x;
            m_dragY = y;
            m_dragMoved = false;
            m_dragValue =
                control.kind == e_panelIntSpinner ? float(control.intValue) : control.floatValue;
        }
        break;
    default:
        break;
    }
    return true;
}

bool Panel::MouseMove(int x, int y)
{
    if (m_openList >= 0)
    {
        return Hover(x, y);
    }
    if (m_thumbGrab >= 0)
    {
        int before = m_scroll;
        ScrollThumbTo(y - m_thumbGrab);
        return m_scroll != before;
    }
    if (m_active < 0)
    {
        return false;
    }
    PanelControl& control = m_controls[m_active];
    switch (control.kind)
    {
    case e_panelCheckBox:
    case e_panelButton:
    {
        // Sliding off a held button releases its look; sliding back restores it.
        bool inside = control.face.Contains(x, y);
        if (inside == control.pressed)
        {
            return false;
        }
        control.pressed = inside;
        return true;
    }
    case e_panelIntSpinner:
    case e_panelFloatSpinner:
    {
        if (m_activePart == e_partUpArrow || m_activePart == e_partDownArrow)
        {
            // Sliding off a held arrow stops its repeat; sliding back resumes it.
            m_arrowUnder = (m_activePart == e_partUpArrow ? control.upArrow : control.downArrow)
                               .Contains(x, y);
            return false;
        }
        if (m_activePart != e_partBody)
        {
            return false;
        }
        // Right and up both raise the value, y growing downwards: 12 pixels right and 8 up make a
        // travel of 20. The division below drops the remainder in either direction, so a small
        // wobble is still a click.
        int travel = (x - m_dragX) + (m_dragY - y);
        int steps = travel / dragPixelsPerStep;
        if (steps != 0)
        {
            // Stays set for the rest of the press, so dragging back to the start does not turn it
            // into a click that opens the field.
            m_dragMoved = true;
            if (m_editing == m_active)
            {
                CancelEdit();
            }
        }
        // Worked out from the value at the press rather than the last one, so rounding does not
        // build up and dragging back restores the starting value.
        return SetSpinnerValue(m_active, m_dragValue + float(steps) * control.step);
    }
    default:
        return false;
    }
}

bool Panel::MouseUp(int x, int y)
{
    if (m_thumbGrab >= 0)
    {
        m_thumbGrab = -1;
        return true;
    }
    if (m_active < 0)
    {
        return false;
    }
    int index = m_active;
    // The hold is cleared before any callback runs, so a callback finds no control held.
    m_active = -1;
    PanelPart part = m_activePart;
    m_activePart = e_partNone;

    PanelControl& control = m_controls[index];
    bool inside = control.face.Contains(x, y);
    switch (control.kind)
    {
    case e_panelCheckBox:
        control.pressed = false;
        // Releasing off the control gives up the click. Any non-zero value counts as checked and
        // turns to 0.
        if (inside)
        {
            control.intValue = control.intValue != 0 ? 0 : 1;
            Commit(index);
        }
        return true;
    case e_panelButton:
        control.pressed = false;
        // Called directly rather than through Commit, which would write the button's copy over the
        // variable bound by ShowButtonDownWhile.
        if (inside && control.callback)
        {
            control.callback(control.id);
        }
        return true;
    case e_panelIntSpinner:
    case e_panelFloatSpinner:
        // A click on the field that did not drag it opens it for typing.
        if (part == e_partBody && !m_dragMoved && m_editing != index)
        {
            BeginEdit(index);
        }
        return true;
    default:
        return part != e_partNone;
    }
}

bool Panel::Wheel(int direction)
{
    if (m_openList < 0)
    {
        return ScrollTo(m_scroll + (direction > 0 ? -wheelScrollPixels : wheelScrollPixels));
    }
    // The highlight rides with the rows, so that the row under a still pointer stays lit.
    int before = m_listScroll;
    // Scrolling down by three rows from 10 with row 14 lit gives 13 and row 17. At the end of the
    // list nothing moves, and the highlight stays too.
    int offset = m_listHighlight - m_listScroll;
    ScrollListTo(m_listScroll + (direction > 0 ? -wheelRows : wheelRows));
    bool moved = m_listScroll != before;
    if (moved)
    {
        m_listHighlight = m_listScroll + offset;
    }
    return moved;
}

// Copies inwards without Commit, so no callback runs. Text being typed into a field is held apart
// from the value and is not disturbed.
bool Panel::SyncLive()
{
    bool changed = false;
    for (PanelControl& control : m_controls)
    {
        if (control.intVariable != nullptr && *control.intVariable != control.intValue)
        {
            control.intValue = *control.intVariable;
            changed = true;
        }
        if (control.floatVariable != nullptr && *control.floatVariable != control.floatValue)
        {
            control.floatValue = *control.floatVariable;
            changed = true;
        }
    }
    return changed;
}

bool Panel::CloseOpenList()
{
    if (m_openList < 0)
    {
        return false;
    }
    CloseList();
    return true;
}

// The current value starts out selected with the caret at its end, so typing replaces it and an
// arrow key begins to edit it.
bool Panel::BeginEdit(int control)
{
    PanelControlKind kind = m_controls[control].kind;
    if (kind != e_panelIntSpinner && kind != e_panelFloatSpinner)
    {
        return false;
    }
    m_editing = control;
    m_editText = GetValueText(control);
    m_editFresh = true;
    m_editCaret = int(m_editText.size());
    return true;
}

bool Panel::CancelEdit()
{
    if (m_editing < 0)
    {
        return false;
    }
    m_editing = -1;
    m_editText.clear();
    m_editFresh = false;
    m_editCaret = 0;
    return true;
}

void Panel::ApplyEdit()
{
    // Both are copied because CancelEdit clears them. Typing ends whether or not the text proves
    // to be a number.
    int control = m_editing;
    std::string text = m_editText;
    CancelEdit();
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // Text that is not a whole number ("", "-", ".") leaves the value as it was.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value))
    {
        return;
    }
    // The limits and rounding apply here, not while typing: 500 entered where the upper limit is
    // 100 becomes 100.
    SetSpinnerValue(control, float(value));
}

// Returns whether the key was taken. A field being typed into comes before an open list, as in
// SpecialKey, and takes every key; an open list takes Enter and Escape and leaves the rest to the
// program.
bool Panel::KeyPress(unsigned char key)
{
    if (m_editing < 0 && m_openList >= 0)
    {
        if (key == keyEnter || key == keyNewline)
        {
            int list = m_openList;
            // Read before CloseList, which resets the highlight to -1.
            int row = m_listHighlight;
            CloseList();
            SelectListItem(list, row);
            return true;
        }
        if (key == keyEscape)
        {
            CloseList();
            return true;
        }
        return false;
    }
    if (m_editing < 0)
    {
        return false;
    }
    const PanelControl& spinner = m_controls[m_editing];
    switch (key)
    {
    case keyEnter:
    case keyNewline:
        ApplyEdit();
        return true;
    case keyEscape:
        CancelEdit();
        return true;
    case keyBackspace:
    case keyDelete:
        // With the old value still selected, either key clears all of it. Otherwise Backspace
        // removes the character before the caret and Delete the one after it.
        if (m_editFresh)
        {
            m_editText.clear();
            m_editCaret = 0;
        }
        else if (key == keyBackspace && m_editCaret > 0)
        {
            m_editText.erase(size_t(m_editCaret - 1), 1);
            --m_editCaret;
        }
        else if (key == keyDelete && m_editCaret < int(m_editText.size()))
        {
            m_editText.erase(size_t(m_editCaret), 1);
        }
        m_editFresh = false;
        return true;
    default:
        break;
    }

    // The text and caret as they would be once a selected value is replaced. They are stored only
    // if the key is accepted, so a refused letter leaves the old value selected.
    std::string kept = m_editFresh ? std::string() : m_editText;
    int caret = m_editFresh ? 0 : m_editCaret;
    bool accepted = std::isdigit(key) != 0;
    if (key == '.')
    {
        accepted = spinner.kind == e_panelFloatSpinner && kept.find('.') == std::string::npos;
    }
    if (key == '-')
    {
        // A minus sign goes in at the very front, once, and only where the spinner's range reaches
        // below zero.
        accepted = spinner.lower < 0.0f && caret == 0 && kept.find('-') == std::string::npos;
    }
    // Any other key is taken too, so that nothing typed into a field reaches the program.
    if (accepted && int(kept.size()) < maxEditLength)
    {
        // Typing 7 into "25" with the caret after the 2 gives "275" and moves the caret to 2; with
        // "25" still selected it gives "7".
        m_editText = kept.insert(size_t(caret), 1, char(key));
        m_editCaret = caret + 1;
        m_editFresh = false;
    }
    return true;
}
