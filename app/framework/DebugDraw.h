#ifndef DEBUG_DRAW_H
#define DEBUG_DRAW_H

#include "engine/collision/peAABB.h"
#include "engine/dynamics/peDraw.h"

#include <string>
#include <vector>

// Lets the compiler check printf-style arguments against their format.
#if defined(__GNUC__)
#define TEXT_FORMAT(formatIndex, firstArgument)                                                    \
    __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define TEXT_FORMAT(formatIndex, firstArgument)
#endif

/// The application's drawing interface: the engine's peDraw plus points, boxes and text.
/// Two backends implement it: GLDebugDraw draws with OpenGL into the current window, and
/// HeadlessDebugDraw records text and counts primitives without a display. World operations
/// take world coordinates in metres; screen text takes window pixels from the top-left
/// corner, y growing downwards. The view operations (for overlays such as the profile graph)
/// take pixels of the view, the part of the window the panel leaves free, from its top-left
/// corner, y growing downwards.
class DebugDraw : public peDraw
{
public:
    /// Longest text line kept, in characters; longer formatted text is cut off.
    static constexpr int32 e_textCapacity = 127;

    /// Sides of the polygon a circle is drawn as.
    static constexpr int32 e_circleSegments = 16;
    /// Length of the axes a transform is drawn with, metres.
    static constexpr float32 e_axisScale = 0.4f;
    /// Colours of screen text and of world text.
    static const peColor s_screenTextColor;
    static const peColor s_worldTextColor;

    /// The e_circleSegments vertices of a drawn circle, from +x counter-clockwise; the angle is
    /// summed in single precision, so every renderer draws a circle through the same points.
    static void CircleVertices(const peVec2& center, float32 radius, peVec2* vertices);

    /// A dot of size pixels at p.
    virtual void DrawPoint(const peVec2& p, float32 size, const peColor& color) = 0;

    /// The outline of an axis-aligned box.
    virtual void DrawAABB(peAABB* aabb, const peColor& color) = 0;

    /// Formatted (printf-style) text at a window pixel position.
    void DrawString(int32 x, int32 y, const char* format, ...) TEXT_FORMAT(4, 5);

    /// Formatted (printf-style) text at a world position.
    void DrawString(const peVec2& p, const char* format, ...) TEXT_FORMAT(3, 4);

    /// A segment shaded from color1 at p1 to color2 at p2, blended over the view with
    /// opacity alpha (0 invisible, 1 opaque).
    virtual void DrawShadedSegment(const peVec2& p1, const peColor& color1, const peVec2& p2,
                                   const peColor& color2, float32 alpha) = 0;

    /// Size of the view in pixels.
    virtual void GetViewSize(int32* width, int32* height) const = 0;

    /// A rectangle filled with color at opacity alpha, in view pixels.
    virtual void DrawViewRect(float32 x, float32 y, float32 width, float32 height,
                              const peColor& color, float32 alpha) = 0;

    /// Text in color with its baseline at view pixel (x, y).
    virtual void DrawViewText(int32 x, int32 y, const peColor& color, const char* text) = 0;

    /// True when the scenes' text lines are wrapped to the view's width, as on screen.
    virtual bool WrapsText() const { return true; }

    /// The box around every world-space primitive drawn since the last reset (tool scenes
    /// draw shapes that are not in their world); false if none was drawn.
    void ResetDrawnBounds();
    bool GetDrawnBounds(peAABB* bounds) const;

protected:
    /// Extends the drawn box by a disc of radius around centre, or by points.
    void NoteDrawn(const peVec2& centre, float32 radius);
    void NoteDrawn(const peVec2* points, int32 count);

    /// Draws already formatted text at a window pixel position.
    virtual void DrawScreenText(int32 x, int32 y, const char* text) = 0;

    /// Draws already formatted text at a world position.
    virtual void DrawWorldText(const peVec2& p, const char* text) = 0;

private:
    peAABB m_drawn;
    bool m_hasDrawn = false;
};

/// A renderer that draws nothing: it keeps the text lines of the current frame and counts the
/// primitives asked for, so that scenes run and can be inspected without a display.
class HeadlessDebugDraw : public DebugDraw
{
public:
    /// One line of text as it would appear.
    struct TextLine
    {
        bool onScreen; ///< true: at window pixel (x, y); false: at world point p
        int32 x, y;
        peVec2 p;
        std::string text;
    };

    /// How many of each primitive were asked for since the frame began.
    struct Counts
    {
        int32 polygons = 0;
        int32 solidPolygons = 0;
        int32 circles = 0;
        int32 solidCircles = 0;
        int32 segments = 0;
        int32 transforms = 0;
        int32 points = 0;
        int32 boxes = 0;
        int32 strings = 0;
        int32 shadedSegments = 0;
        int32 viewRects = 0;
        int32 viewTexts = 0;
    };

    /// A segment drawn in world coordinates.
    struct Segment
    {
        peVec2 p1, p2;
        peColor color;
    };
    /// Segments and view rectangles kept per frame; further ones are only counted.
    static constexpr int32 e_recordCapacity = 8192;

    /// A rectangle drawn in view pixels.
    struct ViewRect
    {
        float32 x, y, width, height;
        peColor color;
        float32 alpha;
    };

    /// Text drawn in view pixels.
    struct ViewText
    {
        int32 x, y;
        peColor color;
        std::string text;
    };

    /// Forgets the previous frame's text and counts.
    void BeginFrame();

    /// The text lines of the current frame, in drawing order.
    const std::vector<TextLine>& GetLines() const { return m_lines; }
    const Counts& GetCounts() const { return m_counts; }
    /// The segments of the current frame, in drawing order (at most e_recordCapacity).
    const std::vector<Segment>& GetSegments() const { return m_segments; }
    /// The view rectangles and view text of the current frame, in drawing order.
    const std::vector<ViewRect>& GetViewRects() const { return m_viewRects; }
    const std::vector<ViewText>& GetViewTexts() const { return m_viewTexts; }

    /// The view size reported to overlays; the testbed's at its start size unless set.
    void SetViewSize(int32 width, int32 height);
    /// Text lines are kept whole unless wrapping is switched on, so that tools print each
    /// line a scene writes as one line.
    void SetTextWrap(bool wrap) { m_wrapText = wrap; }
    bool WrapsText() const override { return m_wrapText; }
    void GetViewSize(int32* width, int32* height) const override;
    void DrawViewRect(float32 x, float32 y, float32 width, float32 height, const peColor& color,
                      float32 alpha) override;
    void DrawViewText(int32 x, int32 y, const peColor& color, const char* text) override;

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

protected:
    void DrawScreenText(int32 x, int32 y, const char* text) override;
    void DrawWorldText(const peVec2& p, const char* text) override;

private:
    std::vector<TextLine> m_lines;
    std::vector<Segment> m_segments;
    std::vector<ViewRect> m_viewRects;
    std::vector<ViewText> m_viewTexts;
    Counts m_counts;
    int32 m_viewWidth = 440;
    int32 m_viewHeight = 480;
    bool m_wrapText = false;
};

#endif
