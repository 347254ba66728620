#include "app/framework/Panel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

int CentreX(const PanelRect& r)
{
    return r.x + r.w / 2;
}

int CentreY(const PanelRect& r)
{
    return r.y + r.h / 2;
}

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
    void SetUp() override
    {
        title = panel.AddStaticText("Tests");
        list = panel.AddListBox("", &selection);
        for (int i = 0; i < 40; ++i)
        {
            std::string text = "Scene " + std::to_string(i);
            panel.AddListItem(list, i, text.c_str());
        }
        panel.AddSeparator();
        iters = panel.AddIntSpinner("Vel Iters", &velocityIters, 1, 500);
        hertz = panel.AddFloatSpinner("Hertz", &hz, 5.0f, 200.0f);
        group = panel.AddGroup("Draw");
        check = panel.AddCheckBox("Shapes", &shapes, group);
        button = panel.AddButton("Pause", 7, [this](int id) { pressedIds.push_back(id); });
        panel.Layout(200, 480);
    }

    Panel panel;
    int selection = 3;
    int velocityIters = 8;
    float hz = 60.0f;
    int shapes = 1;
    std::vector<int> pressedIds;
    int title = -1, list = -1, iters = -1, hertz = -1, group = -1, check = -1, button = -1;
};

TEST_F(PanelWithEveryControl, Layout_StacksControlsTopToBottomInsideThePanel)
{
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
    EXPECT_LT(child.x + child.w, frame.x + frame.w);
}

TEST_F(PanelWithEveryControl, HitTest_FindsTheControlAndPartUnderThePointer)
{
    const PanelControl& spinner = panel.GetControl(iters);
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
        panel.SyncLive();
        int x = CentreX(field);
        int y = CentreY(field);
        panel.MouseDown(x, y);
        // Intermediate motion must not accumulate: the value follows the total travel.
        panel.MouseMove(x + c.dx / 2, y + c.dy / 2);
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
    ASSERT_EQ(pressedIds.size(), 1u);
    EXPECT_EQ(pressedIds[0], 7);

    panel.MouseDown(CentreX(face), CentreY(face));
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
    EXPECT_LE(first, 3);
    EXPECT_GT(first + visible, 3) << "the selected item is in view when the list opens";

    // The row under the pointer is the item selected.
    int row = first + 5;
    panel.MouseDown(rows.x + 10, rows.y + 5 * Panel::listRowHeight + 3);
    EXPECT_EQ(panel.GetOpenList(), -1) << "choosing an item closes the list";
    EXPECT_EQ(selection, row);
    EXPECT_EQ(panel.GetSelectedRow(list), row);
}

TEST_F(PanelWithEveryControl, ListBox_ScrollsToReachEveryItem)
{
    panel.Layout(200, 300); // too short for all forty rows
    Click(panel, panel.GetControl(list).face);
    int visible = panel.GetListVisibleRows();
    ASSERT_LT(visible, 40);
    EXPECT_GT(panel.GetScrollBarRect().w, 0) << "a list that does not fit shows a scroll bar";

    while (panel.Wheel(-1))
    {
    }
    EXPECT_EQ(panel.GetListScroll() + visible, 40) << "scrolling down stops at the last item";
    PanelRect rows = panel.GetListRect();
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
    EXPECT_EQ(hz, 31.0f);
}

} // namespace
