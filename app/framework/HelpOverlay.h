#ifndef HELP_OVERLAY_H
#define HELP_OVERLAY_H

#include "app/framework/DebugDraw.h"

#include <string>
#include <vector>

/// One line of the help: what to press or do, and what it does.
struct HelpEntry
{
    const char* input;
    const char* action;
};

/// The shell's own keys and the mouse actions, in the order the help lists them.
extern const HelpEntry g_shellKeyHelp[];
extern const int32 g_shellKeyHelpCount;
extern const HelpEntry g_mouseHelp[];
extern const int32 g_mouseHelpCount;

/// Makes the help list these keys and pointer actions instead of the desktop's above: for a
/// host whose input differs (the web page: touch, no quitting, the browser's function keys).
/// The tables must outlive every help drawn; null keys restore the desktop's tables.
void SetHelpEntries(const HelpEntry* keys, int32 keyCount, const HelpEntry* pointer,
                    int32 pointerCount);

/// The help overlay's lines for a view columns characters wide: the shell's keys, the mouse
/// actions, then the running scene's title, the lines it writes (which name most of its keys)
/// and keyHelp, the keys they do not name (may be null). Lines too long for the view are
/// wrapped.
std::vector<std::string> HelpLines(const char* sceneTitle,
                                   const std::vector<std::string>& sceneText,
                                   const char* keyHelp, int32 columns);

/// Draws the help over the view on a dark translucent backdrop, as many lines as fit.
void DrawHelpOverlay(DebugDraw* renderer, const char* sceneTitle,
                     const std::vector<std::string>& sceneText, const char* keyHelp);

#endif
