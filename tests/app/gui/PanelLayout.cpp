// Prints where the testbed's panel puts its controls, so that the end-to-end test clicks
// them from the same layout code the program uses instead of from copied pixel numbers.
//
//   pendra-panel-layout HEIGHT [OPEN_FROM [WHEEL]]
//
// lays the panel out HEIGHT pixels high, scrolled by WHEEL (default 0) wheel clicks down, and
// prints one line per control, "control INDEX X Y W H LABEL" (its face, in panel pixels),
// one line per registry row, "item INDEX TITLE", the scroll position, "scroll OFFSET MAX",
// and the list box as it opens while row OPEN_FROM (default 0) is selected:
// "list TOP ROW_HEIGHT FIRST_VISIBLE VISIBLE_ROWS".

#include "app/framework/HeadlessShellHost.h"
#include "app/framework/Panel.h"
#include "app/framework/Test.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: pendra-panel-layout HEIGHT [OPEN_FROM [WHEEL]]\n");
        return 2;
    }
    int height = std::atoi(argv[1]);
    int openFrom = argc > 2 ? std::atoi(argv[2]) : 0;
    int wheel = argc > 3 ? std::atoi(argv[3]) : 0;

    HeadlessShellHost host;
    Shell shell(g_testEntries, &host);
    Panel panel;
    shell.BuildPanel(panel);
    panel.Layout(Shell::panelWidth, height);
    for (int i = 0; i < wheel; ++i)
    {
        panel.Wheel(-1);
    }

    int list = -1;
    for (int i = 0; i < panel.GetControlCount(); ++i)
    {
        const PanelControl& c = panel.GetControl(i);
        std::printf("control %d %d %d %d %d %s\n", i, c.face.x, c.face.y, c.face.w, c.face.h,
                    c.label.c_str());
        if (c.kind == e_panelListBox)
        {
            list = i;
            for (const PanelItem& item : c.items)
            {
                std::printf("item %d %s\n", item.id, item.text.c_str());
            }
        }
    }
    std::printf("scroll %d %d\n", panel.GetScroll(), panel.GetMaxScroll());
    if (list >= 0)
    {
        panel.SelectListItem(list, openFrom);
        const PanelRect& face = panel.GetControl(list).face;
        panel.MouseDown(face.x + 1, face.y + 1);
        PanelRect rows = panel.GetListRect();
        std::printf("list %d %d %d %d\n", rows.y, Panel::listRowHeight, panel.GetListScroll(),
                    panel.GetListVisibleRows());
    }
    return 0;
}
