#ifndef PROFILE_GRAPH_H
#define PROFILE_GRAPH_H

#include "app/framework/DebugDraw.h"
#include "engine/dynamics/peTimeStep.h"

/// The profiles of the last steps, oldest first, for the profile graph.
class ProfileHistory
{
public:
    /// Steps kept; the graph gives each one pixel column.
    static constexpr int32 e_capacity = 200;

    /// Adds a step's profile, dropping the oldest once the history is full.
    void Push(const peProfile& profile);
    int32 GetCount() const { return m_count; }
    /// Entry i, 0 being the oldest kept.
    const peProfile& Get(int32 i) const;

private:
    peProfile m_entries[e_capacity] = {};
    int32 m_next = 0;
    int32 m_count = 0;
};

/// A phase of the step as the graph stacks it.
struct ProfileBand
{
    const char* label;
    peColor color;
};

/// The step split into parts that do not overlap, bottom to top: collide, solve init,
/// solve velocity, solve position, broad-phase, solveTOI, and the rest of the step (island
/// building, integration and the step's own work).
constexpr int32 e_profileBandCount = 7;
extern const ProfileBand g_profileBands[e_profileBandCount];

/// The time of each band in milliseconds. They add up to the step time, or to the sum of the
/// parts when the timers' own noise makes the parts exceed the step.
void SplitProfile(const peProfile& profile, float32 bands[e_profileBandCount]);

/// Placement of the graph in view pixels.
struct ProfileGraphLayout
{
    /// False when the view has no room for the graph below its text.
    bool visible;
    /// Whether the legend is drawn (on the left of the plot, or above it where the view is
    /// too narrow for both side by side), its left edge and the row below its last line.
    bool legend;
    float32 legendLeft, legendBottom;
    /// Plot area: one column per kept step, the newest on the right; a plot narrower than
    /// the history shows the newest steps.
    float32 left, top, width, height;
    /// The box the graph covers with its backdrop, legend included.
    float32 boxLeft, boxTop, boxWidth, boxHeight;
    /// Milliseconds at the plot's top edge: at least a tenth above the frame budget, and
    /// above the slowest kept step, so that a spike is never cut off.
    float32 topMilliseconds;
    /// Pixel row of the frame budget line.
    float32 budgetY;

    /// Pixel row of a time in milliseconds. The time axis is a square root, so that steps of
    /// a fraction of a millisecond and the frame budget both show in a small plot.
    float32 RowOf(float32 milliseconds) const;
};

/// Milliseconds one frame of the 60 Hz display has, drawn as a line across the graph.
constexpr float32 e_frameBudgetMilliseconds = 1000.0f / 60.0f;
/// Largest height of the plot area in pixels; smaller views get a smaller plot.
constexpr int32 e_profileGraphHeight = 84;

/// Where the graph of history goes in a view of the given size: the bottom-right corner, with
/// its legend on the left of the plot, the plot scaled to the view (at most e_capacity columns
/// wide and e_profileGraphHeight high). The legend goes above the plot where it does not fit
/// beside it, and is left out where the view is narrower than it; the whole graph is left out where it would reach up to textBottom (the pixel row
/// below the text lines) or over the view's centre.
ProfileGraphLayout LayOutProfileGraph(const ProfileHistory& history, int32 viewWidth,
                                      int32 viewHeight, int32 textBottom = 0);

/// Draws the stacked step times of history with a legend, and over them the budget line and a
/// line at 1 ms, placed by LayOutProfileGraph.
void DrawProfileGraph(DebugDraw* renderer, const ProfileHistory& history, int32 textBottom = 0);

#endif
