#include "app/framework/ProfileGraph.h"

#include "engine/common/peMath.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
const int32 cornerMargin = 10;
const int32 padding = 4;
const int32 legendRowHeight = 12;
const int32 legendGap = 6;
const int32 swatchSize = 8;
const int32 charWidth = 8;
const int32 minPlotWidth = 60;
const int32 minPlotHeight = 40;
const float32 headroom = 1.1f;
const float32 budgetHeadroom = 1.1f;
const peColor backdrop(0.0f, 0.0f, 0.0f);
// Light enough that the bodies behind the graph still show.
const float32 backdropAlpha = 0.55f;
const peColor frameColor(0.4f, 0.4f, 0.4f);
const peColor budgetColor(1.0f, 0.25f, 0.25f);
const peColor labelColor(0.85f, 0.85f, 0.85f);

// Text with its baseline at (x, y) on a dark patch of its own size.
void DrawLabel(DebugDraw* renderer, float32 x, float32 y, const peColor& color, const char* text)
{
    float32 width = float32(std::strlen(text) * charWidth);
    renderer->DrawViewRect(x - 1.0f, y - 10.0f, width + 2.0f, 13.0f, backdrop, 0.75f);
    renderer->DrawViewText(int32(x), int32(y), color, text);
}

// The legend stands in two columns of legendRows, so that it is no taller than a small plot.
const int32 legendRows = 4;

int32 LegendColumnWidth(int32 column)
{
    int32 longest = 0;
    for (int32 b = column * legendRows; b < peMin((column + 1) * legendRows, e_profileBandCount); ++b)
    {
        longest = peMax(longest, int32(std::strlen(g_profileBands[b].label)));
    }
    return swatchSize + 3 + longest * charWidth;
}

int32 LegendWidth()
{
    return LegendColumnWidth(0) + legendGap + LegendColumnWidth(1);
}
} // namespace

// The order must match the indices SplitProfile writes, because times are paired with colours and
// labels by index alone.
const ProfileBand g_profileBands[e_profileBandCount] = {
    {"collide", peColor(0.95f, 0.55f, 0.75f)},   {"init", peColor(0.55f, 0.45f, 0.95f)},
    {"velocity", peColor(0.25f, 0.55f, 1.0f)},   {"position", peColor(0.25f, 0.85f, 0.55f)},
    {"broad-phase", peColor(0.95f, 0.8f, 0.2f)}, {"TOI", peColor(0.85f, 0.35f, 0.1f)},
    {"other", peColor(0.55f, 0.55f, 0.55f)},
};

void ProfileHistory::Push(const peProfile& profile)
{
    m_entries[m_next] = profile;
    m_next = (m_next + 1) % e_capacity;
    m_count = peMin(m_count + 1, e_capacity);
}

const peProfile& ProfileHistory::Get(int32 i) const
{
    // After 250 pushes m_next is 50 and m_count 200, so the oldest entry is in slot 50; after 3
    // pushes it is in slot 0. Adding e_capacity keeps the left side of % from going negative. The
    // caller keeps i below GetCount().
    int32 oldest = (m_next - m_count + e_capacity) % e_capacity;
    return m_entries[(oldest + i) % e_capacity];
}

void SplitProfile(const peProfile& profile, float32 bands[e_profileBandCount])
{
    bands[0] = peMax(profile.collide, 0.0f);
    bands[1] = peMax(profile.solveInit, 0.0f);
    bands[2] = peMax(profile.solveVelocity, 0.0f);
    bands[3] = peMax(profile.solvePosition, 0.0f);
    bands[4] = peMax(profile.broadphase, 0.0f);
    bands[5] = peMax(profile.solveTOI, 0.0f);
    float32 parts = 0.0f;
    for (int32 i = 0; i < e_profileBandCount - 1; ++i)
    {
        parts += bands[i];
    }
    // A 5 ms step with 4 ms of parts leaves 1 ms here; a 3.9 ms step with the same parts leaves 0.
    bands[6] = peMax(profile.step - parts, 0.0f);
}

ProfileGraphLayout LayOutProfileGraph(const ProfileHistory& history, int32 viewWidth,
                                      int32 viewHeight, int32 textBottom)
{
    float32 slowest = 0.0f;
    for (int32 i = 0; i < history.GetCount(); ++i)
    {
        float32 bands[e_profileBandCount];
        SplitProfile(history.Get(i), bands);
        float32 total = 0.0f;
        for (float32 band : bands)
        {
            total += band;
        }
        slowest = peMax(slowest, total);
    }

    ProfileGraphLayout layout;
    // The plot takes a share of the view, so that small windows keep room for the scene.
    int32 room = viewWidth - 2 * (cornerMargin + padding);
    int32 legendRoom = legendGap + LegendWidth();
    int32 plotWidth = peMin(ProfileHistory::e_capacity, peMax(room - legendRoom, 0));
    layout.legend = plotWidth >= minPlotWidth;
    // Without room beside the plot, the legend goes above it if it fits the view's width.
    bool above = !layout.legend && room >= LegendWidth();
    if (!layout.legend)
    {
        plotWidth = peMin(ProfileHistory::e_capacity, room);
        layout.legend = above;
    }
    int32 plotHeight = peClamp(viewHeight / 8, minPlotHeight, e_profileGraphHeight);
    layout.width = float32(plotWidth);
    layout.height = float32(plotHeight);
    layout.left = float32(viewWidth - cornerMargin - padding - plotWidth);
    layout.top = float32(viewHeight - cornerMargin - padding - plotHeight);
    layout.legendLeft = above ? layout.left : layout.left - float32(legendRoom);
    // The legend's rows may stand higher than a small plot.
    float32 legendHeight = float32(legendRows * legendRowHeight);
    layout.legendBottom = above ? layout.top - float32(padding) : layout.top + layout.height;

    float32 contentTop =
        layout.legend ? peMin(layout.top, layout.legendBottom - legendHeight) : layout.top;
    layout.boxLeft = (layout.legend ? peMin(layout.legendLeft, layout.left) : layout.left) -
                     float32(padding);
    layout.boxTop = contentTop - float32(padding);
    layout.boxWidth = layout.left + layout.width + float32(padding) - layout.boxLeft;
    layout.boxHeight = layout.top + layout.height + float32(padding) - layout.boxTop;

    bool coversCentre = layout.boxTop <= 0.5f * float32(viewHeight) &&
                        layout.boxLeft <= 0.5f * float32(viewWidth);
    layout.visible = plotWidth >= minPlotWidth && layout.boxTop >= float32(textBottom) &&
                     !coversCentre;

    layout.topMilliseconds = peMax(budgetHeadroom * e_frameBudgetMilliseconds, headroom * slowest);
    layout.budgetY = layout.RowOf(e_frameBudgetMilliseconds);
    return layout;
}

float32 ProfileGraphLayout::RowOf(float32 milliseconds) const
{
    // A quarter of topMilliseconds lands at half the height, since sqrt(0.25) = 0.5.
    float32 fraction = peClamp(milliseconds / topMilliseconds, 0.0f, 1.0f);
    return top + height * (1.0f - sqrtf(fraction));
}

void DrawProfileGraph(DebugDraw* renderer, const ProfileHistory& history, int32 textBottom)
{
    int32 viewWidth, viewHeight;
    renderer->GetViewSize(&viewWidth, &viewHeight);
    ProfileGraphLayout g = LayOutProfileGraph(history, viewWidth, viewHeight, textBottom);
    if (!g.visible)
    {
        return;
    }

    // A dark backdrop keeps the graph readable over the scene.
    renderer->DrawViewRect(g.boxLeft, g.boxTop, g.boxWidth, g.boxHeight, backdrop, backdropAlpha);

    // Stacked bands, one column a step, the newest at the right edge; each band runs between
    // the rows of the running sums below and above it.
    float32 right = g.left + g.width;
    int32 count = history.GetCount();
    int32 first = peMax(0, count - int32(g.width));
    for (int32 i = first; i < count; ++i)
    {
        float32 bands[e_profileBandCount];
        SplitProfile(history.Get(i), bands);
        float32 x = right - float32(count - i);
        float32 sum = 0.0f;
        float32 bottom = g.top + g.height;
        for (int32 b = 0; b < e_profileBandCount; ++b)
        {
            sum += bands[b];
            float32 row = g.RowOf(sum);
            if (row < bottom)
            {
                renderer->DrawViewRect(x, row, 1.0f, bottom - row, g_profileBands[b].color, 1.0f);
                bottom = row;
            }
        }
    }

    // Over the bands: the plot's bottom and left edges, the 1 ms line and the budget line,
    // each with its value on a dark patch that keeps it readable over tall bands.
    renderer->DrawViewRect(g.left, g.top + g.height, g.width, 1.0f, frameColor, 1.0f);
    renderer->DrawViewRect(g.left - 1.0f, g.top, 1.0f, g.height + 1.0f, frameColor, 1.0f);
    renderer->DrawViewRect(g.left, g.RowOf(1.0f), g.width, 1.0f, frameColor, 1.0f);
    renderer->DrawViewRect(g.left, g.budgetY, g.width, 1.0f, budgetColor, 1.0f);
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f ms", double(e_frameBudgetMilliseconds));
    DrawLabel(renderer, g.left + 2.0f, g.budgetY - 3.0f, budgetColor, text);
    DrawLabel(renderer, g.left + 2.0f, g.RowOf(1.0f) - 3.0f, labelColor, "1 ms");
    if (g.topMilliseconds > budgetHeadroom * e_frameBudgetMilliseconds)
    {
        // The scale grew to fit a slow step: say how far it goes.
        std::snprintf(text, sizeof(text), "%.1f ms", double(g.topMilliseconds));
        DrawLabel(renderer, right - float32(std::strlen(text) * charWidth), g.top + 10.0f,
                  labelColor, text);
    }

    if (!g.legend)
    {
        return;
    }
    // The legend, bottom band at the bottom as in the plot.
    for (int32 b = 0; b < e_profileBandCount; ++b)
    {
        const ProfileBand& band = g_profileBands[b];
        int32 column = b / legendRows;
        float32 x = g.legendLeft + float32(column * (LegendColumnWidth(0) + legendGap));
        float32 rowTop = g.legendBottom - float32((b % legendRows + 1) * legendRowHeight);
        renderer->DrawViewRect(x, rowTop + 2.0f, float32(swatchSize), float32(swatchSize),
                               band.color, 1.0f);
        DrawLabel(renderer, x + float32(swatchSize + 3), rowTop + 10.0f, labelColor, band.label);
    }
}
