#ifndef WEB_DEBUG_DRAW_H
#define WEB_DEBUG_DRAW_H

#include "app/framework/DebugDraw.h"

#include <string>
#include <vector>

/// The browser's renderer. A frame's fills, lines and points are collected into one vertex
/// array and drawn with WebGL 2 in three calls when the frame ends (fills first, blended, then
/// the opaque lines, then the points); text goes to the page, which draws it on a 2D canvas
/// laid over the GL canvas.
class WebDebugDraw : public DebugDraw
{
public:
    /// One vertex as the shader reads it.
    struct Vertex
    {
        float x, y;       ///< world, metres
        float r, g, b, a; ///< colour
        float size;       ///< point size in pixels; unused by fills and lines
    };

    /// One line of text of the frame, in drawing order.
    struct Text
    {
        bool onScreen; ///< true: window pixel (x, y); false: world point p
        int32 x, y;
        peVec2 p;
        std::string text;
        peColor color;
    };

    /// A rectangle in view pixels from the top-left corner, drawn over the world.
    struct ViewRect
    {
        float32 x, y, width, height;
        peColor color;
        float32 alpha;
    };

    static DebugDraw* Create();

    /// Forgets the previous frame.
    void BeginFrame();
    /// Draws the frame into the current WebGL context over the viewport of width by height
    /// pixels showing the world rectangle, and hands the text to the page.
    void EndFrame(int32 width, int32 height, float32 left, float32 right, float32 bottom,
                  float32 top);

    void DrawPolygon(const peVec2* vertices, int32 count, const peColor& color) override;
    void DrawSolidPolygon(const peVec2* vertices, int32 count, const peColor& color) override;
    void DrawCircle(const peVec2& center, float32 radius, const peColor& color) override;
    void DrawSolidCircle(const peVec2& center, float32 radius, const peVec2& axis,
                         const peColor& color) override;
    void DrawSegment(const peVec2& p1, const peVec2& p2, const peColor& color) override;
    void DrawTransform(const peTransform& xf) override;
    void DrawPoint(const peVec2& p, float32 size, const peColor& color) override;
    void DrawAABB(peAABB* aabb, const peColor& color) override;
    void DrawShadedSegment(const peVec2& p1, const peColor& color1, const peVec2& p2,
                           const peColor& color2, float32 alpha) override;
    void GetViewSize(int32* width, int32* height) const override;
    void DrawViewRect(float32 x, float32 y, float32 width, float32 height, const peColor& color,
                      float32 alpha) override;
    void DrawViewText(int32 x, int32 y, const peColor& color, const char* text) override;

protected:
    void DrawScreenText(int32 x, int32 y, const char* text) override;
    void DrawWorldText(const peVec2& p, const char* text) override;

private:
    void AddLoop(const peVec2* vertices, int32 count, const peColor& color);
    void AddFan(const peVec2* vertices, int32 count, const peColor& color);
    void AddLine(const peVec2& p1, const peVec2& p2, const peColor& color);

    std::vector<Vertex> m_fills;  // triangles
    std::vector<Vertex> m_lines;  // line pairs
    std::vector<Vertex> m_points; // points
    std::vector<Text> m_texts;
    std::vector<ViewRect> m_viewRects;
    // The canvas size of the last frame: view-pixel drawing during a step refers to it.
    int32 m_viewWidth = 640;
    int32 m_viewHeight = 480;
};

#endif
