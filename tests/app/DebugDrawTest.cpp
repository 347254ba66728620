/*
 * Drives HeadlessDebugDraw, a renderer that records calls, and checks its records afterwards. The
 * tests draw by hand or let a peWorld draw through it, then compare text lines, counts and kept
 * shapes with what was sent in. Calls pile up in one frame until BeginFrame empties lines, counts
 * and records together, so the checks on a frame come before that call.
 */
#include "app/framework/DebugDraw.h"
#include "app/framework/SceneKit.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(HeadlessText, FormatsAndCutsLongLines)
{
    struct Case
    {
        std::string text;
        size_t expectedLength;
    };
    // 127 characters is the longest line kept whole. The 128-character case is the shortest that
    // loses anything, and 500 shows that the cut does not depend on how far a line runs over.
    const Case cases[] = {
        {"", 0},
        {"short", 5},
        {std::string(127, 'a'), 127},
        {std::string(128, 'b'), 127},
        {std::string(500, 'c'), 127},
    };
    for (const Case& c : cases)
    {
        HeadlessDebugDraw renderer;
        renderer.DrawString(5, 30, "%s", c.text.c_str());
        // An assertion rather than an expectation, because the next check indexes the first line.
        ASSERT_EQ(renderer.GetLines().size(), 1u);
        EXPECT_EQ(renderer.GetLines()[0].text, c.text.substr(0, c.expectedLength))
            << "a " << c.text.size() << "-character line keeps " << c.expectedLength;
    }
}

TEST(HeadlessText, RecordsScreenAndWorldPositions)
{
    HeadlessDebugDraw renderer;
    renderer.DrawString(5, 45, "bodies = %d, quality = %4.2f", 3, 1.5);
    renderer.DrawString(peVec2(1.5f, -2.0f), "%s", "label");

    const std::vector<HeadlessDebugDraw::TextLine>& lines = renderer.GetLines();
    ASSERT_EQ(lines.size(), 2u);
    // onScreen tells which position is filled in: integer x and y for the first overload, the
    // world point p for the second.
    EXPECT_TRUE(lines[0].onScreen);
    EXPECT_EQ(lines[0].x, 5);
    EXPECT_EQ(lines[0].y, 45);
    EXPECT_EQ(lines[0].text, "bodies = 3, quality = 1.50");
    EXPECT_FALSE(lines[1].onScreen);
    EXPECT_EQ(lines[1].p.x, 1.5f);
    EXPECT_EQ(lines[1].p.y, -2.0f);
    EXPECT_EQ(lines[1].text, "label");
    EXPECT_EQ(renderer.GetCounts().strings, 2);
}

TEST(HeadlessCounts, CountEachPrimitiveUntilTheFrameBegins)
{
    // A circle, a box and an edge on one dynamic and one static body, drawn with every flag.
    peWorld world(peVec2(0.0f, -10.0f));
    HeadlessDebugDraw renderer;
    world.SetDebugDraw(&renderer);
    peBody* ground = MakeGround(&world);
    AddEdge(ground, peVec2(-5.0f, 0.0f), peVec2(5.0f, 0.0f));
    peBody* body = MakeBody(&world, pe_dynamicBody, peVec2(0.0f, 5.0f));
    AddCircle(body, 0.5f, 1.0f);
    AddBox(body, 1.0f, 0.5f, 1.0f);
    renderer.SetFlags(peDraw::e_shapeBit | peDraw::e_aabbBit | peDraw::e_centerOfMassBit);

    world.DrawDebugData();
    peAABB box;
    box.lowerBound.Set(0.0f, 0.0f);
    box.upperBound.Set(1.0f, 1.0f);
    renderer.DrawAABB(&box, peColor(1.0f, 1.0f, 1.0f));
    renderer.DrawPoint(peVec2(0.0f, 0.0f), 4.0f, peColor(0.0f, 1.0f, 0.0f));

    const HeadlessDebugDraw::Counts& counts = renderer.GetCounts();
    EXPECT_EQ(counts.solidCircles, 1);
    EXPECT_EQ(counts.solidPolygons, 1);
    EXPECT_EQ(counts.segments, 1);
    // The circle, the box and the edge have one proxy each. The box's filled shape is counted
    // under solidPolygons, and the direct DrawAABB call goes to boxes, so neither raises this
    // number.
    EXPECT_EQ(counts.polygons, 3) << "one fat box per proxy";
    EXPECT_EQ(counts.transforms, 2) << "one frame per body";
    EXPECT_EQ(counts.boxes, 1);
    EXPECT_EQ(counts.points, 1);
    EXPECT_EQ(counts.circles, 0);

    renderer.DrawString(5, 30, "x");
    renderer.BeginFrame();
    EXPECT_TRUE(renderer.GetLines().empty());
    EXPECT_EQ(renderer.GetCounts().solidCircles, 0);
    EXPECT_EQ(renderer.GetCounts().points, 0);
    EXPECT_EQ(renderer.GetCounts().strings, 0);
}

TEST(HeadlessRecords, KeepSegmentsAndViewDrawingOfOneFrameUpToTheirCapacity)
{
    HeadlessDebugDraw renderer;
    // A caller that never begins a frame must not make the records grow without end.
    const int32 drawn = HeadlessDebugDraw::e_recordCapacity + 100;
    for (int32 i = 0; i < drawn; ++i)
    {
        renderer.DrawSegment(peVec2(0.0f, 0.0f), peVec2(float32(i), 1.0f), peColor(1, 0, 0));
        renderer.DrawViewRect(1.0f, 2.0f, 3.0f, 4.0f, peColor(0, 1, 0), 0.5f);
    }
    renderer.DrawViewText(7, 9, peColor(0, 0, 1), "1 ms");
    EXPECT_EQ(int32(renderer.GetSegments().size()), HeadlessDebugDraw::e_recordCapacity);
    EXPECT_EQ(int32(renderer.GetViewRects().size()), HeadlessDebugDraw::e_recordCapacity);
    EXPECT_EQ(renderer.GetCounts().segments, drawn) << "the count goes on past the capacity";
    // Segment i ends at x = i, so the value shows which call was kept. Had the oldest entries been
    // dropped for new ones, index 5 would hold 105.
    EXPECT_EQ(renderer.GetSegments()[5].p2.x, 5.0f) << "the first segments are the ones kept";
    ASSERT_EQ(renderer.GetViewTexts().size(), 1u);
    EXPECT_EQ(renderer.GetViewTexts()[0].text, "1 ms");

    renderer.BeginFrame();
    EXPECT_TRUE(renderer.GetSegments().empty());
    EXPECT_TRUE(renderer.GetViewRects().empty());
    EXPECT_TRUE(renderer.GetViewTexts().empty());
}
} // namespace
