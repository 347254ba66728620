/*
 * Turns printf-style text into finished strings, keeps a running box around world-space drawing,
 * and implements a renderer that records instead of displaying. Formatted text goes through
 * DrawString into the virtual DrawScreenText or DrawWorldText, so a backend receives plain
 * characters. The world-space draw calls that count towards the box pass their geometry to
 * NoteDrawn before doing their own work. The headless records last until BeginFrame, while the
 * drawn box has its own separate reset.
 */
#include "app/framework/DebugDraw.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

const peColor DebugDraw::s_screenTextColor(0.9f, 0.6f, 0.6f);
const peColor DebugDraw::s_worldTextColor(0.5f, 0.9f, 0.5f);

void DebugDraw::CircleVertices(const peVec2& center, float32 radius, peVec2* vertices)
{
    const float32 increment = 2.0f * pe_piValue / float32(e_circleSegments);
    float32 theta = 0.0f;
    for (int32 i = 0; i < e_circleSegments; ++i)
    {
        vertices[i] = center + radius * peVec2(cosf(theta), sinf(theta));
        theta += increment;
    }
}

void DebugDraw::DrawString(int32 x, int32 y, const char* format, ...)
{
    char buffer[e_textCapacity + 1];
    va_list args;
    va_start(args, format);
    // The size passed includes the terminator, so 127 characters fit and longer text is cut but
    // still terminated.
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    DrawScreenText(x, y, buffer);
}

void DebugDraw::DrawString(const peVec2& p, const char* format, ...)
{
    // The buffer lives only for this call, so a backend that keeps the text must copy it, as the
    // headless one does into a std::string.
    char buffer[e_textCapacity + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    DrawWorldText(p, buffer);
}

void DebugDraw::ResetDrawnBounds()
{
    m_hasDrawn = false;
}

// When nothing was drawn, *bounds is left as the caller had it, so check the result before reading
// it.
bool DebugDraw::GetDrawnBounds(peAABB* bounds) const
{
    if (m_hasDrawn)
    {
        *bounds = m_drawn;
    }
    return m_hasDrawn;
}

// A disc at (2, 3) with radius 1 gives the box (1, 2) to (3, 4). A radius of 0 adds a bare point.
void DebugDraw::NoteDrawn(const peVec2& centre, float32 radius)
{
    peAABB box;
    box.lowerBound = centre - peVec2(radius, radius);
    box.upperBound = centre + peVec2(radius, radius);
    if (m_hasDrawn)
    {
        m_drawn.Combine(box);
    }
    else
    {
        // The first box replaces m_drawn instead of joining it, otherwise the box from before the
        // reset would leak into the result.
        m_drawn = box;
        m_hasDrawn = true;
    }
}

void DebugDraw::NoteDrawn(const peVec2* points, int32 count)
{
    for (int32 i = 0; i < count; ++i)
    {
        NoteDrawn(points[i], 0.0f);
    }
}

// The view size, the wrap setting and the drawn box survive from frame to frame.
void HeadlessDebugDraw::BeginFrame()
{
    m_lines.clear();
    m_segments.clear();
    m_viewRects.clear();
    m_viewTexts.clear();
    m_counts = Counts();
}

void HeadlessDebugDraw::SetViewSize(int32 width, int32 height)
{
    m_viewWidth = width;
    m_viewHeight = height;
}

void HeadlessDebugDraw::GetViewSize(int32* width, int32* height) const
{
    *width = m_viewWidth;
    *height = m_viewHeight;
}

void HeadlessDebugDraw::DrawViewRect(float32 x, float32 y, float32 width, float32 height,
                                     const peColor& color, float32 alpha)
{
    if (int32(m_viewRects.size()) < e_recordCapacity)
    {
        m_viewRects.push_back(ViewRect{x, y, width, height, color, alpha});
    }
    // Counted even when the record is full, so the count can exceed the number of stored
    // rectangles.
    ++m_counts.viewRects;
}

void HeadlessDebugDraw::DrawViewText(int32 x, int32 y, const peColor& color, const char* text)
{
    m_viewTexts.push_back(ViewText{x, y, color, text});
    ++m_counts.viewTexts;
}

void HeadlessDebugDraw::DrawPolygon(const peVec2* vertices, int32 count, const peColor& color)
{
    NoteDrawn(vertices, count);
    peNotUsed(vertices);
    peNotUsed(count);
    peNotUsed(color);
    ++m_counts.polygons;
}

void HeadlessDebugDraw::DrawSolidPolygon(const peVec2* vertices, int32 count, const peColor& color)
{
    NoteDrawn(vertices, count);
    peNotUsed(vertices);
    peNotUsed(count);
    peNotUsed(color);
    ++m_counts.solidPolygons;
}

void HeadlessDebugDraw::DrawCircle(const peVec2& center, float32 radius, const peColor& color)
{
    NoteDrawn(center, radius);
    peNotUsed(center);
    peNotUsed(radius);
    peNotUsed(color);
    ++m_counts.circles;
}

void HeadlessDebugDraw::DrawSolidCircle(const peVec2& center, float32 radius, const peVec2& axis,
                                        const peColor& color)
{
    NoteDrawn(center, radius);
    peNotUsed(center);
    peNotUsed(radius);
    peNotUsed(axis);
    peNotUsed(color);
    ++m_counts.solidCircles;
}

void HeadlessDebugDraw::DrawSegment(const peVec2& p1, const peVec2& p2, const peColor& color)
{
    NoteDrawn(p1, 0.0f);
    NoteDrawn(p2, 0.0f);
    if (int32(m_segments.size()) < e_recordCapacity)
    {
        m_segments.push_back(Segment{p1, p2, color});
    }
    ++m_counts.segments;
}

// Transforms are counted without extending the drawn box.
void HeadlessDebugDraw::DrawTransform(const peTransform& xf)
{
    peNotUsed(xf);
    ++m_counts.transforms;
}

void HeadlessDebugDraw::DrawPoint(const peVec2& p, float32 size, const peColor& color)
{
    // The size is in pixels, not metres, so the point enters the box without any extent.
    NoteDrawn(p, 0.0f);
    peNotUsed(p);
    peNotUsed(size);
    peNotUsed(color);
    ++m_counts.points;
}

void HeadlessDebugDraw::DrawAABB(peAABB* aabb, const peColor& color)
{
    // Two opposite corners are enough to extend an axis-aligned box.
    NoteDrawn(aabb->lowerBound, 0.0f);
    NoteDrawn(aabb->upperBound, 0.0f);
    peNotUsed(aabb);
    peNotUsed(color);
    ++m_counts.boxes;
}

void HeadlessDebugDraw::DrawScreenText(int32 x, int32 y, const char* text)
{
    // Screen and world lines share one list to keep their drawing order; the flag tells which
    // position is valid, and the other is zero.
    m_lines.push_back(TextLine{true, x, y, peVec2(0.0f, 0.0f), text});
    ++m_counts.strings;
}

void HeadlessDebugDraw::DrawWorldText(const peVec2& p, const char* text)
{
    m_lines.push_back(TextLine{false, 0, 0, p, text});
    ++m_counts.strings;
}

void HeadlessDebugDraw::DrawShadedSegment(const peVec2& p1, const peColor& color1, const peVec2& p2,
                                          const peColor& color2, float32 alpha)
{
    NoteDrawn(p1, 0.0f);
    NoteDrawn(p2, 0.0f);
    peNotUsed(p1);
    peNotUsed(color1);
    peNotUsed(p2);
    peNotUsed(color2);
    peNotUsed(alpha);
    ++m_counts.shadedSegments;
}
