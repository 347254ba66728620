/*
 * Builds the help as a flat list of text lines and draws it over the view. HelpLines wraps
 * everything to a given number of columns; DrawHelpOverlay works that number out from the view's
 * width, cuts the list to the rows that fit and draws them. Headings travel in the same list as
 * ordinary lines and are told apart by their first character. The key and pointer tables in use
 * are shared file-wide pointers, so a change made by SetHelpEntries shows in the next list built.
 */
#include "app/framework/HelpOverlay.h"

#include "app/framework/Test.h"

#include <string>

namespace
{
const int32 margin = 8;
const int32 padding = 8;
const int32 rowHeight = 14;
const int32 inputColumns = 14;
const peColor backdrop(0.05f, 0.05f, 0.12f);
const float32 backdropAlpha = 0.95f;
const peColor headingColor(1.0f, 0.85f, 0.4f);
const peColor entryColor(0.9f, 0.9f, 0.9f);

// Headings are marked by a leading '#' in the line list and drawn in their own colour.
const char headingMark = '#';

// The first row keeps its text unchanged, so a heading's mark stays at index 0, where the drawing
// code looks for it. Later rows get the indent in front.
void AddWrapped(std::vector<std::string>& lines, const std::string& text, int32 columns)
{
    const int32 capacity = 16;
    int32 starts[capacity];
    int32 lengths[capacity];
    int32 count = WrapTextLine(text.c_str(), columns, starts, lengths, capacity);
    for (int32 i = 0; i < count; ++i)
    {
        std::string row = text.substr(size_t(starts[i]), size_t(lengths[i]));
        lines.push_back(i == 0 ? row : std::string(size_t(e_textWrapIndent), ' ') + row);
    }
}

void AddEntries(std::vector<std::string>& lines, const HelpEntry* entries, int32 count,
                int32 columns)
{
    for (int32 i = 0; i < count; ++i)
    {
        std::string input = entries[i].input;
        // Pads the input to 14 columns so that the actions line up. An input of 14 characters or
        // more grows by one instead, which keeps a space before the action.
        input.resize(size_t(peMax(int32(input.size()) + 1, inputColumns)), ' ');
        AddWrapped(lines, input + entries[i].action, columns);
    }
}
} // namespace

const HelpEntry g_shellKeyHelp[] = {
    {"h or ?", "this help; h, ? or Esc closes it"},
    {"Esc", "close list, field or help; else quit"},
    {"p", "pause or resume (Pause)"},
    {"r", "restart the scene (Restart)"},
    {"v", "fit the view to the bodies (Fit)"},
    {"space", "fire a bomb from above"},
    {"[ ]", "previous or next scene"},
    {"z x", "zoom out or in"},
    {"arrows", "move the camera (F1: left too)"},
    {"Home", "camera back to the start"},
    {"F5 F6", "save the world; rewind it to the save"},
    {"F7 F8", "record the session; replay it"},
};
const int32 g_shellKeyHelpCount = int32(sizeof(g_shellKeyHelp) / sizeof(g_shellKeyHelp[0]));

const HelpEntry g_mouseHelp[] = {
    {"left drag", "pull a body along"},
    {"Shift+left", "drag to aim a bomb, release to fire"},
    {"right drag", "move the camera"},
    {"wheel", "zoom around the view's centre"},
};
const int32 g_mouseHelpCount = int32(sizeof(g_mouseHelp) / sizeof(g_mouseHelp[0]));

namespace
{
// Each table has no end marker, so its pointer and count must change together.
const HelpEntry* s_keyHelp = g_shellKeyHelp;
int32 s_keyHelpCount = g_shellKeyHelpCount;
const HelpEntry* s_pointerHelp = g_mouseHelp;
int32 s_pointerHelpCount = g_mouseHelpCount;
} // namespace

void SetHelpEntries(const HelpEntry* keys, int32 keyCount, const HelpEntry* pointer,
                    int32 pointerCount)
{
    // Null keys alone decide: the other three arguments are then ignored and all four values go
    // back to the desktop's.
    bool desktop = keys == nullptr;
    s_keyHelp = desktop ? g_shellKeyHelp : keys;
    s_keyHelpCount = desktop ? g_shellKeyHelpCount : keyCount;
    s_pointerHelp = desktop ? g_mouseHelp : pointer;
    s_pointerHelpCount = desktop ? g_mouseHelpCount : pointerCount;
}

std::vector<std::string> HelpLines(const char* sceneTitle,
                                   const std::vector<std::string>& sceneText,
                                   const char* keyHelp, int32 columns)
{
    std::vector<std::string> lines;
    lines.push_back(std::string(1, headingMark) + "Keys");
    AddEntries(lines, s_keyHelp, s_keyHelpCount, columns);
    lines.push_back(std::string(1, headingMark) + "Mouse");
    AddEntries(lines, s_pointerHelp, s_pointerHelpCount, columns);
    // The mark takes up a column in the list but is not drawn, so the wrap is given one more.
    AddWrapped(lines, std::string(1, headingMark) + "This scene: " + sceneTitle, columns + 1);
    if (sceneText.empty() && keyHelp == nullptr)
    {
        AddWrapped(lines, "no notes; other keys go to the scene", columns);
    }
    for (const std::string& line : sceneText)
    {
        AddWrapped(lines, line, columns);
    }
    if (keyHelp != nullptr)
    {
        AddWrapped(lines, std::string("Keys: ") + keyHelp, columns);
    }
    return lines;
}

void DrawHelpOverlay(DebugDraw* renderer, const char* sceneTitle,
                     const std::vector<std::string>& sceneText, const char* keyHelp)
{
    int32 viewWidth, viewHeight;
    renderer->GetViewSize(&viewWidth, &viewHeight);
    int32 left = margin + padding;
    int32 columns = peMax(e_minTextColumns, (viewWidth - 2 * left) / e_textCharWidth);
    std::vector<std::string> lines = HelpLines(sceneTitle, sceneText, keyHelp, columns);

    // Margin and padding count at top and bottom: a view 480 pixels high leaves 448, which is 32
    // rows of 14.
    int32 fit = peMax(0, (viewHeight - 2 * (margin + padding)) / rowHeight);
    int32 shown = peMin(int32(lines.size()), fit);
    if (shown > 0 && shown < int32(lines.size()))
    {
        // A view too low for the help says what it leaves out rather than ending mid-list.
        int32 hidden = int32(lines.size()) - shown + 1;
        // The note takes the place of the last row shown, hence the extra one in the count: of 40
        // lines with room for 32, 31 stay and the note says 9.
        std::string note = "... " + std::to_string(hidden) + " more lines";
        const std::string hint = " (a taller window shows them)";
        // The note is not wrapped, so the hint is added when the whole still fits on one row.
        if (int32(note.size() + hint.size()) <= columns)
        {
            note += hint;
        }
        lines[size_t(shown - 1)] = note;
    }
    renderer->DrawViewRect(float32(margin), float32(margin), float32(viewWidth - 2 * margin),
                           float32(shown * rowHeight + 2 * padding), backdrop, backdropAlpha);
    for (int32 i = 0; i < shown; ++i)
    {
        const std::string& line = lines[size_t(i)];
        bool heading = !line.empty() && line[0] == headingMark;
        // The baseline lies 10 pixels into its 14-pixel row: 26 for the first row, 40 for the
        // second.
        int32 baseline = margin + padding + i * rowHeight + 10;
        renderer->DrawViewText(left, baseline, heading ? headingColor : entryColor,
                               heading ? line.c_str() + 1 : line.c_str());
    }
}
