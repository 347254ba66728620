/*
 * Drives the panel through its public mouse, wheel, keyboard and timer calls and checks both what
 * the panel reports and what it writes to the variables bound to its controls. A fixture builds
 * one panel with a control of each kind; a second fixture derives from it, shortens the panel and
 * opens its list. Layout has to run before a rectangle is read, since clicks are aimed at the
 * rectangles the panel hands back and not at fixed pixels. Where a test changes a bound variable
 * itself, it calls SyncLive before relying on the panel's own copy of the value.
 */
#include "app/framework/Panel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Integer division rounds the half width down, so the point stays inside a rectangle at least one
// pixel wide: x 10 and width 5 give 12.
int CentreX(const PanelRect& r)
{
    return r.x + r.w / 2;
}

int CentreY(const PanelRect& r)
{
    return r.y + r.h / 2;
}

// A full click: press and release at one point, with no motion between them. Tests that need only
// the press, such as picking a list row, or a release elsewhere call MouseDown and MouseUp
// themselves.
void Click(Panel& panel, const PanelRect& r)
{
    panel.MouseDown(CentreX(r), CentreY(r));
    panel.MouseUp(CentreX(r), CentreY(r));
}

// A panel with one control of each kind, bound to plain variables, laid out in a column as
// wide as the application's.
class PanelWithEveryControl : public ::testing::Test
{
protected:
    // Builds the controls first and lays them out last, because the rectangles the tests aim at
    // come from Layout. Each Add call returns the handle later passed to GetControl, and the
    // handles also count up from 0 in the order of adding, as the loops over GetControlCount rely
    // on.
    void SetUp() override
    {
        title = panel.AddStaticText("Tests");
        list = panel.AddListBox("", &selection);
        for (int i = 0; i < 40; ++i)
        {
            std::string text = "Scene " + std::to_string(i);
            // The item's value is its row index, so the tests can compare the bound selection
            // directly with a row number.
            panel.AddListItem(list, i, text.c_str());
        }
        panel.AddSeparator();
        iters = panel.AddIntSpinner("Vel Iters", &velocityIters, 1, 500);
        hertz = panel.AddFloatSpinner("Hertz", &hz, 5.0f, 200.0f);
        group = panel.AddGroup("Draw");
        // Passing the group's handle makes the check box its child; the button after it is added
        // without a parent and so stacks below the whole group.
        check = panel.AddCheckBox("Shapes", &shapes, group);
        // The callback only records the id, so a test can tell from the length of pressedIds how
        // often the button fired. It captures the fixture, which owns the panel and so is there
        // for as long as the panel can call back.
        button = panel.AddButton("Pause", 7, [this](int id) { pressedIds.push_back(id); });
        panel.Layout(200, 480);
    }

    Panel panel;
    // The starting values lie inside the limits given in SetUp, and many expectations are worked
    // out from them: row 3 selected, 8 iterations, 60 hertz, box ticked. Changing one means
    // reworking those tests.
    int selection = 3;
    int velocityIters = 8;
    float hz = 60.0f;
    int shapes = 1;
    std::vector<int> pressedIds;
    // Handles start at -1, the value the panel itself uses for no control.
    int title = -1, list = -1, iters = -1, hertz = -1, group = -1, check = -1, button = -1;
};

TEST_F(PanelWithEveryControl, Layout_StacksControlsTopToBottomInsideThePanel)
{
    // Bottom edge of the last top-level control. Children are left out of the running total
    // because they lie inside their group's frame, which has already been counted; adding them
    // would make the frame seem to overlap its own content.
    int previousBottom = 0;
    for (int i = 0; i < panel.GetControlCount(); ++i)
    {
        const PanelControl& c = panel.GetControl(i);
        const PanelRect& r = c.rect;
        EXPECT_GE(r.x, 0) << c.label;
        EXPECT_LE(r.x + r.w, panel.GetWidth()) << c.label << " runs past the right edge";
        EXPECT_GT(r.h, 0) << c.label;
        if (c.parent < 0)
        {
            EXPECT_GE(r.y, previousBottom) << c.label << " overlaps the control above it";
            previousBottom = r.y + r.h;
        }
    }
    EXPECT_LE(panel.GetContentHeight(), panel.GetHeight());

    // A group encloses its children, indented.
    const PanelRect& frame = panel.GetControl(group).rect;
    const PanelRect& child = panel.GetControl(check).rect;
    EXPECT_GT(child.x, frame.x);
    EXPECT_GT(child.y, frame.y);
    EXPECT_LE(child.y + child.h, frame.y + frame.h);
    // The comparison is strict on the left, top and right, so the child must be inset there; only
    // at the bottom may it touch the frame.
    EXPECT_LT(child.x + child.w, frame.x + frame.w);
}

TEST_F(PanelWithEveryControl, HitTest_FindsTheControlAndPartUnderThePointer)
{
    const PanelControl& spinner = panel.GetControl(iters);
    // One probe: the centre of a rectangle, with the control and part that must be found there. A
    // spinner has three separate targets, so its arrows and its field each get a row. Static text
    // takes no pointer input and must report no control at all.
    struct Case
    {
        const char* what;
        PanelRect where;
        int control;
        PanelPart part;
    };
    const Case cases[] = {
        {"spinner up arrow", spinner.upArrow, iters, e_partUpArrow},
        {"spinner down arrow", spinner.downArrow, iters, e_partDownArrow},
        {"spinner field", spinner.face, iters, e_partBody},
        {"check box", panel.GetControl(check).face, check, e_partBody},
        {"button", panel.GetControl(button).face, button, e_partBody},
        {"list field", panel.GetControl(list).face, list, e_partBody},
        {"static text", panel.GetControl(title).rect, -1, e_partNone},
    };
    for (const Case& c : cases)
    {
        PanelHit hit = panel.HitTest(CentreX(c.where), CentreY(c.where));
        EXPECT_EQ(hit.control, c.control) << c.what;
        EXPECT_EQ(hit.part, c.part) << c.what;
    }
    EXPECT_EQ(panel.HitTest(panel.GetWidth() + 5, 10).control, -1) << "outside the panel";
}

TEST(PanelSpinner, ArrowsStepAndClampToTheLimits)
{
    // One run of clicks on a fresh spinner. The sign of clicks picks the arrow and its size the
    // number of clicks. With 499, a limit of 500 and 4 clicks, the first click reaches 500 and the
    // other three must leave it there.
    struct Case
    {
        int start;
        int lower;
        int upper;
        int clicks; // positive: up arrow, negative: down arrow
        int expected;
    };
    const Case cases[] = {
        {8, 1, 500, 3, 11},    {8, 1, 500, -3, 5}, {2, 1, 500, -5, 1},
        {499, 1, 500, 4, 500}, {0, 0, 100, -1, 0}, {100, 0, 100, 1, 100},
    };
    for (const Case& c : cases)
    {
        int value = c.start;
        Panel panel;
        int spinner = panel.AddIntSpinner("Iters", &value, c.lower, c.upper);
        panel.Layout(200, 480);
        // A reference and not a copy: the last check of the loop reads intValue through it after
        // the clicks and expects the new value, so the panel's own copy is tested along with the
        // bound variable.
        const PanelControl& control = panel.GetControl(spinner);
        const PanelRect& arrow = c.clicks > 0 ? control.upArrow : control.downArrow;
        for (int i = 0; i < std::abs(c.clicks); ++i)
        {
            Click(panel, arrow);
        }
        EXPECT_EQ(value, c.expected) << "start " << c.start << ", " << c.clicks << " clicks in "
                                     << c.lower << ".." << c.upper;
        EXPECT_EQ(control.intValue, c.expected);
    }
}

// A drag counts whole steps of 1 from the value at the press, and rounds a part step towards zero.
// Ten pixels right are 5 steps, 60 to 65; seven pixels down are 3 steps, 60 to 57; one pixel is
// none. A thousand pixels would be 500 steps, and the limits cut the result to 200 or 5.
TEST_F(PanelWithEveryControl, Spinner_DraggingTheFieldChangesTheValueByPointerTravel)
{
    struct Case
    {
        int dx;
        int dy;
        float expected;
    };
    // Two pixels right or up per step; the limits hold however far the pointer goes.
    const Case cases[] = {
        {10, 0, 65.0f}, {0, -10, 65.0f},   {-10, 0, 55.0f}, {0, 7, 57.0f},
        {1, 0, 60.0f},  {1000, 0, 200.0f}, {0, 1000, 5.0f},
    };
    const PanelRect& field = panel.GetControl(hertz).face;
    for (const Case& c : cases)
    {
        hz = 60.0f;
        // Without this the panel would still hold the last case's result, and the drag would start
        // from there instead of from 60.
        panel.SyncLive();
        int x = CentreX(field);
        int y = CentreY(field);
        panel.MouseDown(x, y);
        // Intermediate motion must not accumulate: the value follows the total travel.
        panel.MouseMove(x + c.dx / 2, y + c.dy / 2);
        // For ten pixels the pointer passes through 5 first. Counting the two halves apart would
        // give 2 + 2 steps and 64, while the total travel gives 65.
        panel.MouseMove(x + c.dx, y + c.dy);
        panel.MouseUp(x + c.dx, y + c.dy);
        EXPECT_EQ(hz, c.expected) << "drag by (" << c.dx << ", " << c.dy << ")";
    }

    // Motion after the release no longer drags.
    float settled = hz;
    panel.MouseMove(0, 0);
    EXPECT_EQ(hz, settled);
}

TEST_F(PanelWithEveryControl, CheckBox_TogglesWhenReleasedOverItself)
{
    const PanelRect& face = panel.GetControl(check).face;
    Click(panel, face);
    EXPECT_EQ(shapes, 0);
    Click(panel, face);
    EXPECT_EQ(shapes, 1);

    // Follows a press that leaves the box before the release. The pressed look has to go as soon
    // as the pointer is outside, and the toggle is decided at the release, so shapes keeps the 1
    // that the two clicks above restored.
    panel.MouseDown(CentreX(face), CentreY(face));
    EXPECT_TRUE(panel.GetControl(check).pressed) << "a held check box shows it is pressed";
    panel.MouseMove(CentreX(face), face.y + face.h + 40);
    EXPECT_FALSE(panel.GetControl(check).pressed);
    panel.MouseUp(CentreX(face), face.y + face.h + 40);
    EXPECT_EQ(shapes, 1) << "releasing away from the box must not toggle it";
}

TEST_F(PanelWithEveryControl, Button_CallsItsCallbackWithItsIdOnClick)
{
    const PanelRect& face = panel.GetControl(button).face;
    Click(panel, face);
    // An assertion that ends the test, since the next line indexes the vector and would read past
    // its end if the button had not fired.
    ASSERT_EQ(pressedIds.size(), 1u);
    EXPECT_EQ(pressedIds[0], 7);

    panel.MouseDown(CentreX(face), CentreY(face));
    // An x of -5 is left of the whole panel. The count staying at 1 shows that the callback waits
    // for the release and does not run on the press.
    panel.MouseUp(-5, CentreY(face));
    EXPECT_EQ(pressedIds.size(), 1u) << "a press released off the button must not fire";
}

TEST_F(PanelWithEveryControl, ListBox_OpensAroundTheSelectionAndSelectsTheClickedRow)
{
    const PanelRect& field = panel.GetControl(list).face;
    Click(panel, field);
    ASSERT_EQ(panel.GetOpenList(), list);

    PanelRect rows = panel.GetListRect();
    EXPECT_LE(rows.y + rows.h, panel.GetHeight()) << "the open list stays inside the panel";
    int first = panel.GetListScroll();
    int visible = panel.GetListVisibleRows();
    // Together these two checks put row 3 in the half-open range from first to first + visible,
    // the rows on screen.
    EXPECT_LE(first, 3);
    EXPECT_GT(first + visible, 3) << "the selected item is in view when the list opens";

    // The row under the pointer is the item selected.
    int row = first + 5;
    // The press alone picks the row and closes the list; no release is sent. Five row heights plus
    // 3 pixels fall inside the sixth visible row, which is item first + 5 because the list may
    // have opened scrolled.
    panel.MouseDown(rows.x + 10, rows.y + 5 * Panel::listRowHeight + 3);
    EXPECT_EQ(panel.GetOpenList(), -1) << "choosing an item closes the list";
    EXPECT_EQ(selection, row);
    EXPECT_EQ(panel.GetSelectedRow(list), row);
}

TEST_F(PanelWithEveryControl, ListBox_ScrollsToReachEveryItem)
{
    // Laying out again replaces the height of 480 from SetUp. The handles stay valid, but the
    // rectangles have to be read afresh.
    panel.Layout(200, 300); // too short for all forty rows
    Click(panel, panel.GetControl(list).face);
    int visible = panel.GetListVisibleRows();
    ASSERT_LT(visible, 40);
    EXPECT_GT(panel.GetScrollBarRect().w, 0) << "a list that does not fit shows a scroll bar";

    // Wheel returns false once nothing moves any more, which ends the loop. A negative argument
    // scrolls down, a positive one up.
    while (panel.Wheel(-1))
    {
    }
    EXPECT_EQ(panel.GetListScroll() + visible, 40) << "scrolling down stops at the last item";
    PanelRect rows = panel.GetListRect();
    // Two pixels above the lower edge is the last visible row. With the scroll at 40 - visible
    // that row is item 39.
    panel.MouseDown(rows.x + 10, rows.y + rows.h - 2);
    EXPECT_EQ(selection, 39);

    Click(panel, panel.GetControl(list).face);
    while (panel.Wheel(1))
    {
    }
    EXPECT_EQ(panel.GetListScroll(), 0) << "scrolling up stops at the first item";

    // Paging with the scroll bar below the thumb moves down by a whole list height.
    PanelRect bar = panel.GetScrollBarRect();
    panel.MouseDown(CentreX(bar), bar.y + bar.h - 1);
    // The scroll cannot pass 40 - visible, as checked above, so a whole page fits only while at
    // most 20 rows are visible. A taller layout here would stop short of a full page and fail this
    // check.
    EXPECT_EQ(panel.GetListScroll(), visible);
    EXPECT_EQ(panel.GetOpenList(), list) << "paging keeps the list open";
}

TEST_F(PanelWithEveryControl, ListBox_ClickElsewhereClosesWithoutChangingAnything)
{
    Click(panel, panel.GetControl(list).face);
    ASSERT_EQ(panel.GetOpenList(), list);
    // The open list covers the check box; the click only closes the list.
    panel.MouseDown(panel.GetWidth() - 1, panel.GetHeight() - 1);
    panel.MouseUp(panel.GetWidth() - 1, panel.GetHeight() - 1);
    EXPECT_EQ(panel.GetOpenList(), -1);
    EXPECT_EQ(selection, 3);
    EXPECT_EQ(shapes, 1);
    EXPECT_TRUE(pressedIds.empty());
}

TEST_F(PanelWithEveryControl, SyncLive_ShowsChangesTheProgramMadeToBoundVariables)
{
    // SyncLive returns whether some control's copy differed from its variable, so the first call
    // after building the panel must report no change.
    EXPECT_FALSE(panel.SyncLive()) << "nothing changed yet";
    selection = 39;
    hz = 30.0f;
    shapes = 0;
    EXPECT_EQ(panel.GetSelectedRow(list), 3) << "controls keep their copy until synchronised";
    EXPECT_TRUE(panel.SyncLive());
    EXPECT_EQ(panel.GetSelectedRow(list), 39);
    EXPECT_EQ(panel.GetValueText(hertz), "30.00");
    EXPECT_EQ(panel.GetControl(check).intValue, 0);

    // A later step continues from the synchronised value, not the stale one.
    Click(panel, panel.GetControl(hertz).upArrow);
    // 30 plus one step. Had the spinner stepped from its old copy, the result would be 61.
    EXPECT_EQ(hz, 31.0f);
}

// Sends the keys one at a time and expects the panel to take each of them, including those the
// field ignores. A carriage return closes the field, so it can only come last in the string.
void Type(Panel& panel, const char* keys)
{
    for (const char* k = keys; *k != '\0'; ++k)
    {
        // The cast keeps a character above 127 from reaching KeyPress as a negative number where
        // char is signed.
        EXPECT_TRUE(panel.KeyPress((unsigned char)*k))
            << "a field with the keyboard takes '" << *k << "'";
    }
}

TEST_F(PanelWithEveryControl, TypedValue_EnterAppliesItClampedToTheLimits)
{
    // One typed entry, ending in Enter. An entry with no number in it, either empty or a lone
    // point, leaves the value at 60. Characters the field refuses are dropped and the rest is
    // kept, so 4.5 in the integer field becomes 45 and not 4; limits are applied after that, which
    // turns 9999 into 500.
    struct Case
    {
        int spinner; // 0: Hertz (5..200, float), 1: Vel Iters (1..500, int)
        const char* typed;
        float expected;
    };
    const Case cases[] = {
        {0, "30\r", 30.0f},   {0, "12.5\r", 12.5f}, {0, "2\r", 5.0f},
        {0, "250\r", 200.0f}, {0, "\r", 60.0f},     {0, ".\r", 60.0f},
        {0, "1.2.3\r", 5.0f}, // the second point is refused: 1.23, clamped
        {1, "42\r", 42.0f},   {1, "0\r", 1.0f},     {1, "9999\r", 500.0f},
        {1, "4.5\r", 45.0f}, // an integer field takes no decimal point
        {1, "-3\r", 3.0f},   // nor a sign, when its limits are not negative
    };
    for (const Case& c : cases)
    {
        // Both variables are reset and synchronised, so that a case which applies nothing shows
        // the starting value and not the result of the case before.
        hz = 60.0f;
        velocityIters = 8;
        panel.SyncLive();
        int spinner = c.spinner == 0 ? hertz : iters;
        // A press and release without travel opens the field; the same press followed by motion
        // would be a drag.
        Click(panel, panel.GetControl(spinner).face);
        ASSERT_EQ(panel.GetEditing(), spinner) << "a click on the field opens it for typing";
        EXPECT_TRUE(panel.IsEditTextSelected()) << "the old value is selected, to be replaced";
        Type(panel, c.typed);
        // Both spinners are compared as float so that one expected column serves them; the whole
        // numbers used here are exact in that type.
        float value = c.spinner == 0 ? hz : float(velocityIters);
        EXPECT_FLOAT_EQ(value, c.expected) << "typed '" << c.typed << "'";
        EXPECT_EQ(panel.GetEditing(), -1) << "Enter closes the field";
    }
}

TEST_F(PanelWithEveryControl, TypedValue_EscapeOrAClickElsewhereDropsIt)
{
    const PanelRect& field = panel.GetControl(hertz).face;
    Click(panel, field);
    Type(panel, "150");
    EXPECT_EQ(panel.GetEditText(), "150");
    EXPECT_EQ(hz, 60.0f) << "nothing is applied before Enter";
    // 27 is the character code of Escape. The panel must report the key as taken, so that the
    // program does not act on it as well.
    EXPECT_TRUE(panel.KeyPress(27));
    EXPECT_EQ(panel.GetEditing(), -1);
    EXPECT_EQ(hz, 60.0f);

    // A click on another control drops the typing and still does its own job.
    Click(panel, field);
    Type(panel, "150");
    Click(panel, panel.GetControl(check).face);
    EXPECT_EQ(panel.GetEditing(), -1);
    EXPECT_EQ(hz, 60.0f);
    EXPECT_EQ(shapes, 0) << "the click elsewhere toggled its check box";

    // Pressing in the field being typed into keeps the typing.
    Click(panel, field);
    Type(panel, "7");
    Click(panel, field);
    EXPECT_EQ(panel.GetEditing(), hertz);
    Type(panel, "5\r");
    // The 7 typed before the second click and the 5 after it make 75. If that click had selected
    // the text again, the 5 would have replaced the 7 and the result would be 5.
    EXPECT_EQ(hz, 75.0f);

    // Without a field open, keys belong to the program.
    EXPECT_FALSE(panel.KeyPress('p'));
}

TEST_F(PanelWithEveryControl, TypedValue_BackspaceEditsAndOtherKeysAreSwallowed)
{
    Click(panel, panel.GetControl(hertz).face);
    EXPECT_EQ(panel.GetEditText(), "60.00");
    Type(panel, "\b"); // clears the selected old value
    EXPECT_EQ(panel.GetEditText(), "");
    // After 123 the Backspace leaves 12, and the 4 makes 124. Type also checks that p, q, the
    // space and z are reported as taken, which keeps them from acting as the program's shortcuts
    // while a field is open.
    Type(panel, "123\b4pq z");
    EXPECT_EQ(panel.GetEditText(), "124") << "letters and spaces are taken but not typed";
    Type(panel, "\r");
    EXPECT_EQ(hz, 124.0f);
}

TEST_F(PanelWithEveryControl, Spinner_ADragOpensNoTyping)
{
    const PanelRect& field = panel.GetControl(hertz).face;
    panel.MouseDown(CentreX(field), CentreY(field));
    panel.MouseMove(CentreX(field) + 10, CentreY(field));
    panel.MouseUp(CentreX(field) + 10, CentreY(field));
    EXPECT_EQ(hz, 65.0f);
    EXPECT_EQ(panel.GetEditing(), -1);

    // A drag that starts in a field being typed into drops the typing and drags.
    Click(panel, field);
    Type(panel, "9");
    panel.MouseDown(CentreX(field), CentreY(field));
    panel.MouseMove(CentreX(field) + 10, CentreY(field));
    panel.MouseUp(CentreX(field) + 10, CentreY(field));
    EXPECT_EQ(panel.GetEditing(), -1);
    // The second drag starts from the 65 of the first and adds 5 steps. The 9 typed in between
    // must leave no trace.
    EXPECT_EQ(hz, 70.0f);
}

// Every control's face hit-tests to that control: what is drawn there is what is hit.
void ExpectFacesHitThemselves(const Panel& panel, const char* when)
{
    for (int i = 0; i < panel.GetControlCount(); ++i)
    {
        const PanelControl& c = panel.GetControl(i);
        // These kinds take no pointer input of their own, so a hit on their handle is not to be
        // expected.
        if (c.kind == e_panelStaticText || c.kind == e_panelSeparator || c.kind == e_panelGroup)
        {
            continue;
        }
        int y = CentreY(c.face);
        // The face rectangles move with the panel's scroll, so in a short panel a control's centre
        // can lie above 0 or at or below the height, where nothing can be clicked.
        if (y < 0 || y >= panel.GetHeight())
        {
            continue; // scrolled out of the window
        }
        PanelHit hit = panel.HitTest(CentreX(c.face) - 2, y);
        EXPECT_EQ(hit.control, i) << c.label << " " << when;
    }
}

TEST_F(PanelWithEveryControl, Layout_AfterAnyResizeFacesHitTheirControls)
{
    // The same panel is laid out again each time, shrinking, growing and ending at the first
    // height, so that a position or scroll left over from an earlier size would show up as a
    // missed hit.
    const int heights[] = {480, 120, 900, 300, 480};
    for (int height : heights)
    {
        panel.Layout(200, height);
        ExpectFacesHitThemselves(panel, ("at height " + std::to_string(height)).c_str());
    }
}

TEST_F(PanelWithEveryControl, ShortPanel_ScrollsToReachEveryControl)
{
    panel.Layout(200, 480);
    EXPECT_EQ(panel.GetMaxScroll(), 0) << "a panel that fits does not scroll";
    EXPECT_FALSE(panel.Wheel(-1));
    // A width of 0 is how the panel reports that there is no scroll bar.
    EXPECT_EQ(panel.GetPanelBarRect().w, 0);

    panel.Layout(200, 120);
    ASSERT_GT(panel.GetMaxScroll(), 0);
    PanelRect bar = panel.GetPanelBarRect();
    EXPECT_EQ(bar.x + bar.w, panel.GetWidth()) << "the scroll bar runs down the right edge";
    for (int i = 0; i < panel.GetControlCount(); ++i)
    {
        const PanelControl& c = panel.GetControl(i);
        EXPECT_LE(c.rect.x + c.rect.w, bar.x) << c.label << " runs under the scroll bar";
    }
    // Confirms the starting point of the test: unless the button begins below the window, clicking
    // it later would prove nothing about scrolling.
    EXPECT_GE(panel.GetControl(button).face.y, panel.GetHeight()) << "Pause starts out of view";

    while (panel.Wheel(-1))
    {
    }
    EXPECT_EQ(panel.GetScroll(), panel.GetMaxScroll());
    // Read after the scrolling, as the face has moved up with the content; the click has to go to
    // its new place.
    const PanelRect& pause = panel.GetControl(button).face;
    ASSERT_LE(pause.y + pause.h, panel.GetHeight())
        << "the wheel brings the last control into view";
    Click(panel, pause);
    EXPECT_EQ(pressedIds.size(), 1u) << "the scrolled button is hit where it is drawn";
    ExpectFacesHitThemselves(panel, "scrolled to the end");

    // Growing the window back shows everything again, unscrolled.
    panel.Layout(200, 480);
    // The panel was scrolled to its end just before. At 480 everything fits and the largest scroll
    // is 0, so the old offset may not survive the layout.
    EXPECT_EQ(panel.GetScroll(), 0);
}

TEST_F(PanelWithEveryControl, ShortPanel_TheThumbFollowsADragAndTheTrackPages)
{
    panel.Layout(200, 120);
    // Both rectangles are taken by value, so they keep the unscrolled positions while the drag
    // moves the real thumb.
    PanelRect thumb = panel.GetPanelThumbRect();
    PanelRect bar = panel.GetPanelBarRect();
    ASSERT_GT(thumb.h, 0);
    EXPECT_EQ(thumb.y, bar.y) << "unscrolled, the thumb is at the top";

    panel.MouseDown(CentreX(thumb), thumb.y + 2);
    // The thumb is held 2 pixels below its top, so moving the pointer to the end of the bar asks
    // for more travel than there is. The scroll has to stop at its maximum, with the lower edge of
    // the thumb on the lower edge of the bar.
    panel.MouseMove(CentreX(thumb), bar.y + bar.h);
    panel.MouseUp(CentreX(thumb), bar.y + bar.h);
    EXPECT_EQ(panel.GetScroll(), panel.GetMaxScroll()) << "dragging the thumb to the bottom";
    EXPECT_EQ(panel.GetPanelThumbRect().y + panel.GetPanelThumbRect().h, bar.y + bar.h);

    panel.MouseDown(CentreX(bar), bar.y + 1); // above the thumb: a page up
    panel.MouseUp(CentreX(bar), bar.y + 1);
    EXPECT_LT(panel.GetScroll(), panel.GetMaxScroll());
    EXPECT_TRUE(pressedIds.empty()) << "scrolling presses nothing";
}
} // namespace

namespace
{

// The open list of forty items in a panel that shows only some of them at once.
class OpenShortList : public PanelWithEveryControl
{
protected:
    void SetUp() override
    {
        // The base builds the panel and must run first; the new height and the click that opens
        // the list depend on its controls. The visible row count is read last, since it belongs to
        // the list as opened at this height.
        PanelWithEveryControl::SetUp();
        panel.Layout(200, 300);
        Click(panel, panel.GetControl(list).face);
        visible = panel.GetListVisibleRows();
    }

    // The highlighted row is on screen.
    bool HighlightInView() const
    {
        int lit = panel.GetListHighlight();
        return lit >= panel.GetListScroll() && lit < panel.GetListScroll() + visible;
    }

    int visible = 0;
};

TEST_F(OpenShortList, CursorKeysMoveTheHighlightAndKeepItInView)
{
    ASSERT_LT(visible, 40);
    ASSERT_EQ(panel.GetListHighlight(), 3) << "the list opens on the selected row";
    // The cases form one sequence, each starting where the one before ended, so their order
    // matters. From 3 the highlight goes to 4, 3, 3 + page, 3, 0, 0, 39, 39 and 0; the repeats
    // show that it stops at both ends and does not wrap round.
    struct Case
    {
        int key;
        int expected;
    };
    // A page is one row less than the list shows, so one row from the old view stays in sight.
    const int page = visible - 1;
    const Case cases[] = {
        {e_panelKeyDown, 4},         {e_panelKeyUp, 3},          {e_panelKeyPageDown, 3 + page},
        {e_panelKeyPageUp, 3},       {e_panelKeyPageUp, 0},      {e_panelKeyUp, 0},
        {e_panelKeyEnd, 39},         {e_panelKeyDown, 39},       {e_panelKeyHome, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(panel.SpecialKey(c.key)) << "key " << c.key;
        EXPECT_EQ(panel.GetListHighlight(), c.expected) << "after key " << c.key;
        EXPECT_TRUE(HighlightInView()) << "after key " << c.key;
    }
    EXPECT_FALSE(panel.SpecialKey(e_panelKeyLeft)) << "Left has no use in a list";
    EXPECT_EQ(selection, 3) << "moving the highlight chooses nothing";
    EXPECT_EQ(panel.GetOpenList(), list);
}

TEST_F(OpenShortList, EnterPicksTheHighlightedRowAndEscapeClosesWithoutChoosing)
{
    panel.SpecialKey(e_panelKeyDown);
    panel.SpecialKey(e_panelKeyDown);
    EXPECT_TRUE(panel.KeyPress(27));
    EXPECT_EQ(panel.GetOpenList(), -1) << "Escape closes the list";
    EXPECT_EQ(selection, 3);
    EXPECT_FALSE(panel.KeyPress(27)) << "with nothing open, Escape is the program's";

    // The reopened list must start from the selected row 3 again. Two steps then give 5; had the
    // highlight abandoned by Escape been kept, they would give 7.
    Click(panel, panel.GetControl(list).face);
    panel.SpecialKey(e_panelKeyDown);
    panel.SpecialKey(e_panelKeyDown);
    EXPECT_TRUE(panel.KeyPress(13));
    EXPECT_EQ(panel.GetOpenList(), -1);
    EXPECT_EQ(selection, 5) << "Enter picks the highlighted row";
    EXPECT_FALSE(panel.KeyPress('p')) << "keys the list has no use for are the program's";
}

TEST_F(OpenShortList, ThePointerAndTheWheelMoveTheHighlight)
{
    PanelRect rows = panel.GetListRect();
    int first = panel.GetListScroll();
    // Hover returns true only when the lit row changes. The list opens with row 3 lit, so this
    // check also needs first + 2 to be a different row.
    EXPECT_TRUE(panel.Hover(rows.x + 10, rows.y + 2 * Panel::listRowHeight + 3));
    EXPECT_EQ(panel.GetListHighlight(), first + 2) << "the row under the pointer is lit";
    EXPECT_FALSE(panel.Hover(rows.x + 10, rows.y + 2 * Panel::listRowHeight + 5))
        << "moving within the row changes nothing";
    EXPECT_FALSE(panel.Hover(rows.x + 10, rows.y - 3)) << "off the rows the highlight stays";
    EXPECT_EQ(panel.GetListHighlight(), first + 2);

    // The wheel scrolls the rows and the highlight with them: the row under a still
    // pointer stays lit.
    ASSERT_TRUE(panel.Wheel(-1));
    // One notch of the wheel moves three rows, and the highlight goes from first + 2 to first + 5
    // along with them.
    EXPECT_EQ(panel.GetListScroll(), first + 3);
    EXPECT_EQ(panel.GetListHighlight(), first + 5);
    EXPECT_TRUE(panel.KeyPress(13));
    EXPECT_EQ(selection, first + 5);
}

// Tick is given the milliseconds that have passed, so the test sets the time itself and needs no
// real waiting. One call can cover several intervals and must then make several steps.
TEST(PanelSpinner, AHeldArrowRepeatsAfterADelayUntilReleasedOrLeft)
{
    int value = 50;
    Panel panel;
    int spinner = panel.AddIntSpinner("Iters", &value, 0, 100);
    panel.Layout(200, 480);
    const PanelRect arrow = panel.GetControl(spinner).upArrow;
    panel.MouseDown(CentreX(arrow), CentreY(arrow));
    EXPECT_EQ(value, 51) << "the press itself steps once";
    // One millisecond short of the delay nothing may happen; the next call adds the missing one,
    // which also shows that time is summed over calls.
    EXPECT_FALSE(panel.Tick(Panel::repeatDelayMs - 1)) << "no repeat before the delay";
    EXPECT_TRUE(panel.Tick(1));
    EXPECT_EQ(value, 52) << "the first repeat comes at the delay";
    panel.Tick(4 * Panel::repeatIntervalMs);
    EXPECT_EQ(value, 56) << "then one step per interval";

    panel.MouseMove(CentreX(arrow), arrow.y + arrow.h + 20);
    EXPECT_FALSE(panel.Tick(10 * Panel::repeatIntervalMs)) << "off the arrow it stops";
    panel.MouseMove(CentreX(arrow), CentreY(arrow));
    panel.Tick(Panel::repeatIntervalMs);
    // Only one step for the one interval: the ten intervals spent off the arrow are not made up,
    // and the first delay is not waited for again.
    EXPECT_EQ(value, 57) << "back over the arrow it goes on";

    panel.MouseUp(CentreX(arrow), CentreY(arrow));
    EXPECT_FALSE(panel.Tick(10 * Panel::repeatIntervalMs)) << "released, it stops";
    EXPECT_EQ(value, 57);
    panel.MouseDown(CentreX(arrow), CentreY(arrow));
    panel.Tick(100 * Panel::repeatIntervalMs);
    // The new press makes 58, so 42 repeats are needed to reach 100. The hundred intervals
    // therefore have to cover the first delay and 41 intervals more; anything beyond is stopped by
    // the limit.
    EXPECT_EQ(value, 100) << "a long hold stops at the limit";
}

TEST_F(PanelWithEveryControl, TypedValue_CursorKeysMoveTheCaretInsideTheField)
{
    Click(panel, panel.GetControl(iters).face);
    ASSERT_EQ(panel.GetEditText(), "8");
    EXPECT_TRUE(panel.SpecialKey(e_panelKeyLeft)) << "the field takes the cursor keys";
    EXPECT_FALSE(panel.IsEditTextSelected()) << "Left leaves the old value in place";
    // The caret is an index between characters, so 0 is in front of the 8. Typing 12 there gives
    // 128 and leaves the caret before the 8, which is why Right is needed before the 0 can go at
    // the end.
    EXPECT_EQ(panel.GetEditCaret(), 0);
    Type(panel, "12");
    EXPECT_EQ(panel.GetEditText(), "128") << "typing goes in at the caret";
    panel.SpecialKey(e_panelKeyRight);
    Type(panel, "0");
    EXPECT_EQ(panel.GetEditText(), "1280");
    panel.SpecialKey(e_panelKeyHome);
    panel.SpecialKey(e_panelKeyRight);
    Type(panel, "\b");
    // Home and Right put the caret behind the 1. Backspace removes it and leaves the caret at 0,
    // so the Delete that follows takes the 2.
    EXPECT_EQ(panel.GetEditText(), "280") << "Backspace takes the character before the caret";
    Type(panel, "\x7f");
    EXPECT_EQ(panel.GetEditText(), "80") << "Delete takes the character after it";
    panel.SpecialKey(e_panelKeyEnd);
    Type(panel, "5");
    EXPECT_EQ(panel.GetEditText(), "805");
    EXPECT_TRUE(panel.SpecialKey(e_panelKeyUp)) << "other special keys are swallowed too";
    Type(panel, "\r");
    EXPECT_EQ(velocityIters, 500) << "805 is clamped to the limit";
}

TEST_F(PanelWithEveryControl, Button_ShownDownWhileItsStateIsSet)
{
    int paused = 0;
    // The panel keeps the address and looks at the variable again in SyncLive, so a variable
    // passed here has to exist for as long as the panel is synchronised.
    panel.ShowButtonDownWhile(button, &paused);
    EXPECT_FALSE(panel.IsButtonDown(button));
    paused = 1;
    EXPECT_TRUE(panel.SyncLive());
    EXPECT_TRUE(panel.IsButtonDown(button)) << "drawn down while paused";
    EXPECT_EQ(panel.GetControl(button).label, "Pause") << "the label stays";
    // The down state is only a display: the click must still fire the callback, and it is the
    // program that would change paused in response.
    Click(panel, panel.GetControl(button).face);
    EXPECT_EQ(pressedIds.size(), 1u) << "it still clicks";
    paused = 0;
    panel.SyncLive();
    EXPECT_FALSE(panel.IsButtonDown(button));
}
} // namespace
