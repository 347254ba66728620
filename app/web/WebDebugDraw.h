#ifndef WEB_DEBUG_DRAW_H
#define WEB_DEBUG_DRAW_H

#include "app/framework/DebugDraw.h"

#include <string>
#include <vector>

/// The browser's renderer. A frame's fills, lines, points and view rectangles are collected
/// into one vertex array that the page draws with WebGL 2 (fills first, blended, then the
/// opaque lines, the points, and the rectangles over them); text goes to the page, which
/// draws it on a 2D canvas laid over the GL canvas. The module itself makes no GL call, so
/// it can step in a worker while the page draws.
class WebDebugDraw : public DebugDraw
{
public:
    /// One vertex as the page's shader reads it: 16 bytes, so a frame of many bodies is
    /// cheap to hand over.
    struct Vertex
    {
        float x, y;          ///< world, metres
        uint8 r, g, b, a;    ///< colour, 0 to 255
        float size;          ///< point size in CSS pixels; unused by fills and lines
    };

    /// The batches of a frame's vertex array, in drawing order.
    enum Batch
    {
        e_fills,
        e_lines,
        e_points,
        e_overlay,
        e_batchCount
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

    /// A rectangle in view pixels from the top-left corner, drawn over the world and over
    /// the text written before it (texts, the number of those).
    struct ViewRect
    {
        float32 x, y, width, height;
        peColor color;
        float32 alpha;
        size_t texts;
    };

    static DebugDraw* Create();

    /// Forgets the previous frame.
    void BeginFrame();
    /// What the page draws of a frame: the vertices of each batch and the transform from
    /// world to clip space (scale x, scale y, offset x, y).
    struct Frame
    {
        std::vector<Vertex> batches[e_batchCount];
        float32 view[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    };

    /// Ends the frame over a view of width by height CSS pixels showing the world
    /// rectangle: hands its batches to frame (which outlives a scene switch, unlike the
    /// renderer), taking frame's earlier ones to fill next, and the text to the page.
    void EndFrame(int32 width, int32 height, float32 left, float32 right, float32 bottom,
                  float32 top, Frame* frame);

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
    std::vector<Vertex> m_overlay;
    // The canvas size of the last frame: view-pixel drawing during a step refers to it.
    int32 m_viewWidth = 640;
    int32 m_viewHeight = 480;
};

#endif
