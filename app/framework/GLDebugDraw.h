#ifndef GL_DEBUG_DRAW_H
#define GL_DEBUG_DRAW_H

#include "app/framework/DebugDraw.h"

/// The OpenGL renderer: immediate-mode drawing into the current GLUT window under the
/// projection the shell sets. Solid shapes get a translucent fill at half the colour and an
/// opaque outline; text uses the 8-by-13 bitmap font.
class GLDebugDraw : public DebugDraw
{
public:
    /// A new renderer, for Test::SetRendererFactory.
    static DebugDraw* Create();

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
};

#endif
