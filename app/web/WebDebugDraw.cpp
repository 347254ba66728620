/*
 * Collects a frame's drawing calls as coloured vertices and text, and hands them over in one go
 * when the frame ends. BeginFrame must come first, then the scene's drawing calls append to the
 * lists, and EndFrame converts view rectangles to triangles, exchanges vertex buffers with the
 * caller's frame and sends the text to the page. Drawing between EndFrame and the next BeginFrame
 * would be lost, since the lists then hold an older frame's vertices that BeginFrame clears.
 */
#include "app/web/WebDebugDraw.h"

#include "app/framework/Test.h"

#include <emscripten.h>

namespace
{
uint8 Channel(float32 value)
{
    // Clamping comes first because converting an out-of-range float to uint8 is undefined. Adding
    // 0.5 rounds to nearest: 0.5 gives 128, and 1.0 gives 255.5, cut to 255.
    return uint8(peClamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

WebDebugDraw::Vertex MakeVertex(const peVec2& p, float32 r, float32 g, float32 b, float32 a,
                                float32 size = 1.0f)
{
    return WebDebugDraw::Vertex{p.x, p.y, Channel(r), Channel(g), Channel(b), Channel(a), size};
}
} // namespace

// The page draws the text: Module.pendraText(onScreen, x, y, text, r, g, b), x and y in
// window pixels from the top-left corner.
EM_JS(void, PageText, (int onScreen, float x, float y, const char* text, float r, float g,
                       float b),
      {
          if (Module.pendraText)
          {
              Module.pendraText(onScreen !== 0, x, y, UTF8ToString(text), r, g, b);
          }
      });

DebugDraw* WebDebugDraw::Create()
{
    return new WebDebugDraw;
}

void WebDebugDraw::BeginFrame()
{
    // Clearing a vector keeps its capacity, so later frames seldom allocate. The overlay is
    // missing here because EndFrame clears it before filling it.
    m_fills.clear();
    m_lines.clear();
    m_points.clear();
    m_texts.clear();
    m_viewRects.clear();
}

void WebDebugDraw::EndFrame(int32 width, int32 height, float32 left, float32 right,
                            float32 bottom, float32 top, Frame* frame)
{
    m_viewWidth = width;
    m_viewHeight = height;
    // View rectangles go over everything else: their corners become world points under the
    // frame's projection.
    std::vector<Vertex>& overlay = m_overlay;
    overlay.clear();
    for (const ViewRect& rect : m_viewRects)
    {
        auto world = [&](float32 x, float32 y)
        {
            // Pixel y grows downwards and world y upwards, hence the subtraction from top. With a
            // view 800 wide showing -20 to 20, pixel x 200 becomes -20 + 0.25 * 40 = -10. Width
            // and height must not be zero.
            return peVec2(left + x / float32(width) * (right - left),
                          top - y / float32(height) * (top - bottom));
        };
        peVec2 a = world(rect.x, rect.y);
        peVec2 b = world(rect.x + rect.width, rect.y);
        peVec2 c = world(rect.x + rect.width, rect.y + rect.height);
        peVec2 d = world(rect.x, rect.y + rect.height);
        // Two triangles, abc and acd, share the diagonal from a to c.
        for (const peVec2& p : {a, b, c, a, c, d})
        {
            overlay.push_back(MakeVertex(p, rect.color.r, rect.color.g, rect.color.b, rect.alpha));
        }
    }

    // Swapped, not copied: a frame of 100,000 bodies is some 20 MB, and the two sets of
    // buffers keep their room from frame to frame.
    std::vector<Vertex>* batches[e_batchCount] = {&m_fills, &m_lines, &m_points, &overlay};
    // The array above must keep the order of the Batch enum, since the page asks for batches by
    // that index.
    for (int32 i = 0; i < e_batchCount; ++i)
    {
        frame->batches[i].swap(*batches[i]);
    }
    // Maps the world rectangle onto clip space from -1 to 1. For left -20 and right 60 the scale
    // is 0.025 and the offset -0.5, so -20 lands on -1 and 60 on 1. An empty rectangle would
    // divide by zero.
    frame->view[0] = 2.0f / (right - left);
    frame->view[1] = 2.0f / (top - bottom);
    frame->view[2] = -(left + right) / (right - left);
    frame->view[3] = -(bottom + top) / (top - bottom);

    // The page writes text on a canvas over the drawing; text that a later rectangle covers
    // (the help's backdrop over the scene's lines) is left out, as the desktop's drawing
    // order hides it.
    for (size_t i = 0; i < m_texts.size(); ++i)
    {
        const Text& text = m_texts[i];
        float32 x = float32(text.x);
        float32 y = float32(text.y);
        // World text is placed only now, by the inverse of the mapping used for the rectangles,
        // because the view is not known while the scene draws.
        if (!text.onScreen)
        {
            x = (text.p.x - left) / (right - left) * float32(width);
            y = (top - text.p.y) / (top - bottom) * float32(height);
        }
        // An estimate from a fixed width per byte, so a multi-byte UTF-8 character counts more
        // than once.
        float32 end = x + float32(text.text.size() * e_textCharWidth);
        bool covered = false;
        for (const ViewRect& rect : m_viewRects)
        {
            // A rectangle recorded after five texts can hide texts 0 to 4, while text 5 stays
            // visible on top of it. Any horizontal overlap is enough, but vertically only the
            // text's y is tested. A covered text is dropped whole, not clipped.
            covered = covered || (i < rect.texts && end > rect.x && x < rect.x + rect.width &&
                                  y >= rect.y && y < rect.y + rect.height);
        }
        if (covered)
        {
            continue;
        }
        const peColor& color = text.onScreen ? text.color : s_worldTextColor;
        PageText(text.onScreen ? 1 : 0, x, y, text.text.c_str(), color.r, color.g, color.b);
    }
}

void WebDebugDraw::AddLine(const peVec2& p1, const peVec2& p2, const peColor& color)
{
    // Every outline passes here, so the shell's Fit sees what the scene drew.
    NoteDrawn(p1, 0.0f);
    NoteDrawn(p2, 0.0f);
    m_lines.push_back(MakeVertex(p1, color.r, color.g, color.b, 1.0f));
    m_lines.push_back(MakeVertex(p2, color.r, color.g, color.b, 1.0f));
}

// The modulo joins the last vertex back to the first: four vertices give edges 0-1, 1-2, 2-3 and
// 3-0.
void WebDebugDraw::AddLoop(const peVec2* vertices, int32 count, const peColor& color)
{
    for (int32 i = 0; i < count; ++i)
    {
        AddLine(vertices[i], vertices[(i + 1) % count], color);
    }
}

// Splits a polygon into triangles that share vertex 0, which is right for convex outlines. Five
// vertices give 0-1-2, 0-2-3 and 0-3-4; fewer than three give nothing. Colour and alpha are halved
// so the fill stays dimmer than its outline.
void WebDebugDraw::AddFan(const peVec2* vertices, int32 count, const peColor& color)
{
    for (int32 i = 1; i + 1 < count; ++i)
    {
        for (const peVec2* v : {&vertices[0], &vertices[i], &vertices[i + 1]})
        {
            m_fills.push_back(
                MakeVertex(*v, 0.5f * color.r, 0.5f * color.g, 0.5f * color.b, 0.5f));
        }
    }
}

void WebDebugDraw::DrawPolygon(const peVec2* vertices, int32 count, const peColor& color)
{
    AddLoop(vertices, count, color);
}

void WebDebugDraw::DrawSolidPolygon(const peVec2* vertices, int32 count, const peColor& color)
{
    // Fill and outline go to separate batches, so the outline ends up above the fills of other
    // shapes too, whatever the order of calls.
    AddFan(vertices, count, color);
    AddLoop(vertices, count, color);
}

void WebDebugDraw::DrawCircle(const peVec2& center, float32 radius, const peColor& color)
{
    peVec2 vertices[e_circleSegments];
    CircleVertices(center, radius, vertices);
    AddLoop(vertices, e_circleSegments, color);
}

void WebDebugDraw::DrawSolidCircle(const peVec2& center, float32 radius, const peVec2& axis,
                                   const peColor& color)
{
    peVec2 vertices[e_circleSegments];
    CircleVertices(center, radius, vertices);
    AddFan(vertices, e_circleSegments, color);
    AddLoop(vertices, e_circleSegments, color);
    // The spoke makes the circle's rotation visible; it ends on the rim only if axis has unit
    // length.
    AddLine(center, center + radius * axis, color);
}

void WebDebugDraw::DrawSegment(const peVec2& p1, const peVec2& p2, const peColor& color)
{
    AddLine(p1, p2, color);
}

// Bypasses AddLine because each end has its own colour and the alpha may be below one. As a result
// these segments are not reported to NoteDrawn.
void WebDebugDraw::DrawShadedSegment(const peVec2& p1, const peColor& color1, const peVec2& p2,
                                     const peColor& color2, float32 alpha)
{
    // The line's colour is interpolated between its two vertices.
    m_lines.push_back(MakeVertex(p1, color1.r, color1.g, color1.b, alpha));
    m_lines.push_back(MakeVertex(p2, color2.r, color2.g, color2.b, alpha));
}

void WebDebugDraw::DrawTransform(const peTransform& xf)
{
    // The rotation's columns are the body's axes: x in red along (c, s), y in green along (-s, c).
    // At a quarter turn c is 0 and s is 1, so red points up and green left.
    AddLine(xf.p, xf.p + e_axisScale * peVec2(xf.q.c, xf.q.s), peColor(1.0f, 0.0f, 0.0f));
    AddLine(xf.p, xf.p + e_axisScale * peVec2(-xf.q.s, xf.q.c), peColor(0.0f, 1.0f, 0.0f));
}

void WebDebugDraw::DrawPoint(const peVec2& p, float32 size, const peColor& color)
{
    m_points.push_back(MakeVertex(p, color.r, color.g, color.b, 1.0f, size));
}

void WebDebugDraw::DrawAABB(peAABB* aabb, const peColor& color)
{
    // The corners run around the box in order; swapping two would make AddLoop draw diagonals.
    const peVec2 vertices[4] = {aabb->lowerBound, peVec2(aabb->upperBound.x, aabb->lowerBound.y),
                                aabb->upperBound, peVec2(aabb->lowerBound.x, aabb->upperBound.y)};
    AddLoop(vertices, 4, color);
}

void WebDebugDraw::DrawScreenText(int32 x, int32 y, const char* text)
{
    // Text holds its own copy of the string, so the caller's buffer may be reused at once. The
    // world point is a placeholder that EndFrame ignores for on-screen text.
    m_texts.push_back(Text{true, x, y, peVec2(0.0f, 0.0f), text, s_screenTextColor});
}

void WebDebugDraw::GetViewSize(int32* width, int32* height) const
{
    *width = m_viewWidth;
    *height = m_viewHeight;
}

void WebDebugDraw::DrawViewRect(float32 x, float32 y, float32 width, float32 height,
                                const peColor& color, float32 alpha)
{
    // The current text count marks this rectangle's place in the drawing order, which EndFrame
    // needs to tell earlier text from later.
    m_viewRects.push_back(ViewRect{x, y, width, height, color, alpha, m_texts.size()});
}

void WebDebugDraw::DrawViewText(int32 x, int32 y, const peColor& color, const char* text)
{
    // The canvas is the whole view, so view pixels are window pixels.
    m_texts.push_back(Text{true, x, y, peVec2(0.0f, 0.0f), text, color});
}

void WebDebugDraw::DrawWorldText(const peVec2& p, const char* text)
{
    m_texts.push_back(Text{false, 0, 0, p, text, s_worldTextColor});
}
