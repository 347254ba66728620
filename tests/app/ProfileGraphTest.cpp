/*
 * Checks the profile graph from its data up to its drawing: the history of steps, the split of a
 * step into bands, the layout, and the rectangles that reach the renderer. StepOf makes the
 * timings that fill a history, and LayOutProfileGraph turns that history and a view size into plot
 * positions. The drawing tests run DrawProfileGraph into a headless renderer, then compute the
 * layout again from the same history and size, so that the recorded rectangles can be compared
 * with it. Rows count pixels from the top, so a longer time has a smaller row.
 */
#include "app/framework/ProfileGraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Derives the parts as fixed shares of the step, so the bands grow in proportion to it.
// solveVelocity lies inside solve: a 4 ms step has 2 ms of solve, 1.2 ms of which is velocity.
// Fields not set here stay zero.
peProfile StepOf(float32 milliseconds)
{
    peProfile p = peProfile();
    p.step = milliseconds;
    p.collide = 0.25f * milliseconds;
    p.solve = 0.5f * milliseconds;
    p.solveVelocity = 0.3f * milliseconds;
    return p;
}

TEST(ProfileHistory, KeepsTheLastStepsOldestFirst)
{
    ProfileHistory history;
    EXPECT_EQ(history.GetCount(), 0);
    // Fifty more than fit, so the steps 0 to 49 drop out and index 0 must then hold 50.
    const int32 pushed = ProfileHistory::e_capacity + 50;
    for (int32 i = 0; i < pushed; ++i)
    {
        history.Push(StepOf(float32(i)));
    }
    ASSERT_EQ(history.GetCount(), ProfileHistory::e_capacity);
    for (int32 i = 0; i < history.GetCount(); ++i)
    {
        EXPECT_EQ(history.Get(i).step, float32(50 + i)) << "entry " << i;
    }
}

TEST(SplitProfile, BandsDoNotOverlapAndAddUpToTheStep)
{
    struct Case
    {
        const char* what;
        peProfile profile;
        float32 expectedTotal;
        float32 expectedOther;
    };
    // The separate parts add up to 2 + 1 + 2 + 1 + 0.5 + 1.5 = 8, which leaves 2 of the 10 ms for
    // the last band. solve is not added itself, since that would count its parts twice.
    peProfile typical = peProfile();
    typical.step = 10.0f;
    typical.collide = 2.0f;
    typical.solve = 6.0f; // holds init, velocity, position and broad-phase
    typical.solveInit = 1.0f;
    typical.solveVelocity = 2.0f;
    typical.solvePosition = 1.0f;
    typical.broadphase = 0.5f;
    typical.solveTOI = 1.5f;
    peProfile noisy = typical; // timer noise: the parts exceed the whole
    // The parts still add up to 8, above this step of 7, so the last band must stop at zero
    // instead of becoming -1.
    noisy.step = 7.0f;
    const Case cases[] = {
        {"typical", typical, 10.0f, 2.0f},
        {"parts above the step", noisy, 8.0f, 0.0f},
        {"idle", peProfile(), 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        float32 bands[e_profileBandCount];
        SplitProfile(c.profile, bands);
        float32 total = 0.0f;
        for (float32 band : bands)
        {
            EXPECT_GE(band, 0.0f) << c.what;
            total += band;
        }
        EXPECT_FLOAT_EQ(total, c.expectedTotal) << c.what;
        EXPECT_FLOAT_EQ(bands[e_profileBandCount - 1], c.expectedOther) << c.what;
    }
}

TEST(ProfileGraph, SitsInTheBottomRightCornerWithTheBudgetLineInside)
{
    ProfileHistory history;
    // A step far below the budget shows that the budget line stays inside the plot even when no
    // column comes near it.
    history.Push(StepOf(0.5f));
    ProfileGraphLayout g = LayOutProfileGraph(history, 440, 480);
    EXPECT_LE(g.left + g.width, 440.0f);
    EXPECT_GT(g.left, 440.0f / 4.0f) << "the plot stays on the right";
    EXPECT_LE(g.top + g.height, 480.0f);
    EXPECT_GT(g.budgetY, g.top) << "the budget line is inside the plot";
    EXPECT_LT(g.budgetY, g.top + g.height);
    EXPECT_LT(g.RowOf(1.0f), g.RowOf(0.5f)) << "longer times are higher";
    EXPECT_FLOAT_EQ(g.RowOf(0.0f), g.top + g.height);
}

TEST(ProfileGraph, ASpikeAboveTheBudgetRaisesTheScaleInsteadOfBeingCut)
{
    ProfileHistory history;
    for (int i = 0; i < 100; ++i)
    {
        history.Push(StepOf(0.5f));
    }
    float32 spike = 3.0f * e_frameBudgetMilliseconds;
    history.Push(StepOf(spike));

    HeadlessDebugDraw renderer;
    renderer.SetViewSize(440, 480);
    DrawProfileGraph(&renderer, history);
    ProfileGraphLayout g = LayOutProfileGraph(history, 440, 480);
    EXPECT_GT(g.topMilliseconds, spike);
    EXPECT_GT(g.budgetY, g.RowOf(spike)) << "the budget line sits below the spike";

    // The newest column is the spike: its bands reach the row of its total.
    float32 column = g.left + g.width - 1.0f;
    // Starts at the bottom of the plot, so if no rectangle matches the column, the comparison with
    // the spike's row fails.
    float32 highest = g.top + g.height;
    for (const HeadlessDebugDraw::ViewRect& r : renderer.GetViewRects())
    {
        // Bands are one pixel wide and stacked, so the smallest y in this column is the top of the
        // whole stack.
        if (r.x == column && r.width == 1.0f)
        {
            highest = peMin(highest, r.y);
        }
    }
    EXPECT_NEAR(highest, g.RowOf(spike), 0.01f);
    EXPECT_GE(highest, g.top) << "the spike stays inside the plot";
}

TEST(ProfileGraph, FitsEveryViewBelowTheTextAndOffTheCentre)
{
    ProfileHistory history;
    for (int i = 0; i < 250; ++i)
    {
        history.Push(StepOf(0.5f + 0.01f * float32(i % 7)));
    }
    struct Case
    {
        int32 width, height, textBottom;
        bool visible, legend;
    };
    const Case cases[] = {
        {440, 480, 200, true, true},   // the start size with statistics and profile
        {220, 480, 200, true, true},   // a 420-pixel window: the legend above the plot
        {160, 480, 200, true, false},  // no room for the legend at all
        {824, 740, 200, true, true},   // a large window
        {100, 200, 195, false, false}, // 300 by 200: the text takes the whole height
        {100, 200, 0, true, false},    // the same without text
        {440, 120, 0, false, false},   // too low: the graph would cover the centre
    };
    for (const Case& c : cases)
    {
        ProfileGraphLayout g = LayOutProfileGraph(history, c.width, c.height, c.textBottom);
        std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " text to " +
                           std::to_string(c.textBottom);
        EXPECT_EQ(g.visible, c.visible) << what;
        if (!g.visible)
        {
            // A hidden graph has no position to check.
            continue;
        }
        EXPECT_EQ(g.legend, c.legend) << what;
        EXPECT_GE(g.boxLeft, 0.0f) << what << ": the legend and backdrop stay inside the view";
        EXPECT_LE(g.boxLeft + g.boxWidth, float32(c.width)) << what;
        EXPECT_LE(g.boxTop + g.boxHeight, float32(c.height)) << what;
        EXPECT_GE(g.boxTop, float32(c.textBottom)) << what << ": the text stays clear";
        EXPECT_GT(g.boxTop, 0.5f * float32(c.height)) << what << ": the centre stays clear";
        EXPECT_LE(g.width, float32(ProfileHistory::e_capacity)) << what;
        EXPECT_LE(g.height, float32(e_profileGraphHeight)) << what;
        // The sixth of the view has a floor of 40 pixels: a height of 480 allows 80, while 200
        // would give 33.3 and so allows 40.
        EXPECT_LE(g.height, peMax(40.0f, float32(c.height) / 6.0f)) << what << ": scaled to the view";
        if (g.legend)
        {
            EXPECT_GE(g.legendLeft, g.boxLeft) << what;
            // The legend counts as beside the plot when 150 pixels from its left edge still end
            // before the plot begins.
            bool beside = g.legendLeft + 150.0f < g.left;
            bool above = g.legendBottom <= g.top;
            EXPECT_TRUE(beside || above) << what << ": the legend must not cover the plot";
        }
    }
}

TEST(ProfileGraph, ReferenceLinesAreDrawnOverTheBands)
{
    ProfileHistory history;
    for (int i = 0; i < 200; ++i)
    {
        history.Push(StepOf(4.0f)); // every column rises above the 1 ms line
    }
    HeadlessDebugDraw renderer;
    renderer.SetViewSize(440, 480);
    DrawProfileGraph(&renderer, history);
    ProfileGraphLayout g = LayOutProfileGraph(history, 440, 480);
    const std::vector<HeadlessDebugDraw::ViewRect>& rects = renderer.GetViewRects();
    // Indices into the recorded rectangles, where a later one is drawn over an earlier one. A line
    // that is not found keeps -1 and fails the comparison with lastBand.
    int lastBand = -1, oneMillisecond = -1, budget = -1;
    for (int i = 0; i < int(rects.size()); ++i)
    {
        const HeadlessDebugDraw::ViewRect& r = rects[size_t(i)];
        if (r.width == 1.0f && r.x >= g.left)
        {
            lastBand = i;
        }
        // A reference line is one pixel high and spans the full plot width, which tells it apart
        // from the one-pixel-wide bands.
        if (r.height == 1.0f && r.width == g.width && r.y == g.RowOf(1.0f))
        {
            oneMillisecond = i;
        }
        if (r.height == 1.0f && r.width == g.width && r.y == g.budgetY)
        {
            budget = i;
        }
    }
    ASSERT_GE(lastBand, 0);
    EXPECT_GT(oneMillisecond, lastBand) << "the 1 ms line is hidden behind the bands";
    EXPECT_GT(budget, lastBand) << "the budget line is hidden behind the bands";
}
} // namespace
