/*
 * Draws the debug primitives with immediate-mode OpenGL in whichever window is current. World
 * shapes use the matrices already set, while screen text and view overlays switch to a pixel
 * projection between BeginViewPixels and EndViewPixels. Blending is turned on just for translucent
 * parts and turned off again afterwards, because the plain line and text calls do not set it
 * themselves. World shapes other than transforms are also reported to NoteDrawn, which keeps the
 * drawn box in step with the headless renderer.
 */
#include "app/framework/GLDebugDraw.h"

#include <GL/freeglut.h>

namespace
{
// Call this between glBegin and glEnd; the open primitive decides whether the points become an
// outline or a fill.
void PolygonVertices(const peVec2* vertices, int32 count)
{
    for (int32 i = 0; i < count; ++i)
    {
        glVertex2f(vertices[i].x, vertices[i].y);
    }
}

// The same points serve the fill and the outline, so their edges coincide. GL_LINE_LOOP adds the
// closing side.
void CircleLoopVertices(const peVec2& center, float32 radius)
{
    peVec2 vertices[DebugDraw::e_circleSegments];
    DebugDraw::CircleVertices(center, radius, vertices);
    PolygonVertices(vertices, DebugDraw::e_circleSegments);
}

// The colour is halved here and then weighted by alpha 0.5. A channel of 0.8 over a background of
// 0.2 becomes 0.4 * 0.5 + 0.2 * 0.5 = 0.3.
void BeginFill(const peColor& color)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.5f * color.r, 0.5f * color.g, 0.5f * color.b, 0.5f);
}

// Switching blending off here also ends the state that BeginFill left on.
void BeginOutline(const peColor& color)
{
    glDisable(GL_BLEND);
    glColor4f(color.r, color.g, color.b, 1.0f);
}

// Set the raster position first; each character moves it on by its own width, so the text runs
// along one line.
void DrawCharacters(const char* text)
{
    for (const char* c = text; *c != '\0'; ++c)
    {
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, *c);
    }
}

// Pixels of the current viewport, origin top-left and y down, until EndViewPixels.
void BeginViewPixels()
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Passing the height as the bottom edge flips y. In a 440 by 480 viewport, (0, 0) is the
    // top-left corner and (440, 480) the bottom-right.
    gluOrtho2D(0, viewport[2], viewport[3], 0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void EndViewPixels()
{
    // The first pop relies on the modelview mode that BeginViewPixels left selected. Code between
    // the two calls must keep that mode, and each begin needs its end or the matrix stacks grow.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
} // namespace

// The object is allocated with new, so the caller takes over its lifetime.
DebugDraw* GLDebugDraw::Create()
{
    return new GLDebugDraw;
}

void GLDebugDraw::DrawPolygon(const peVec2* vertices, int32 count, const peColor& color)
{
    NoteDrawn(vertices, count);
    glColor3f(color.r, color.g, color.b);
    glBegin(GL_LINE_LOOP);
    PolygonVertices(vertices, count);
    glEnd();
}

void GLDebugDraw::DrawSolidPolygon(const peVec2* vertices, int32 count, const peColor& color)
{
    NoteDrawn(vertices, count);
    // The fill comes first so that the opaque outline stays visible on top. The fan starts from
    // the first vertex, which suits convex polygons.
    BeginFill(color);
    glBegin(GL_TRIANGLE_FAN);
    PolygonVertices(vertices, count);
    glEnd();

    BeginOutline(color);
    glBegin(GL_LINE_LOOP);
    PolygonVertices(vertices, count);
    glEnd();
}

void GLDebugDraw::DrawCircle(const peVec2& center, float32 radius, const peColor& color)
{
    NoteDrawn(center, radius);
    glColor3f(color.r, color.g, color.b);
    glBegin(GL_LINE_LOOP);
    CircleLoopVertices(center, radius);
    glEnd();
}

void GLDebugDraw::DrawSolidCircle(const peVec2& center, float32 radius, const peVec2& axis,
                                  const peColor& color)
{
    NoteDrawn(center, radius);
    BeginFill(color);
    glBegin(GL_TRIANGLE_FAN);
    CircleLoopVertices(center, radius);
    glEnd();

    BeginOutline(color);
    glBegin(GL_LINE_LOOP);
    CircleLoopVertices(center, radius);
    glEnd();

    // This spoke shows the rotation, in the outline colour still set. With a unit-length axis it
    // ends on the circle.
    peVec2 p = center + radius * axis;
    glBegin(GL_LINES);
    glVertex2f(center.x, center.y);
    glVertex2f(p.x, p.y);
    glEnd();
}

void GLDebugDraw::DrawSegment(const peVec2& p1, const peVec2& p2, const peColor& color)
{
    NoteDrawn(p1, 0.0f);
    NoteDrawn(p2, 0.0f);
    glColor3f(color.r, color.g, color.b);
    glBegin(GL_LINES);
    glVertex2f(p1.x, p1.y);
    glVertex2f(p2.x, p2.y);
    glEnd();
}

void GLDebugDraw::DrawTransform(const peTransform& xf)
{
    peVec2 p1 = xf.p;
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex2f(p1.x, p1.y);
    // q holds the cosine and sine of the angle. At 90 degrees (c = 0, s = 1) the red x axis points
    // to (0, 0.4) from the origin and the green y axis to (-0.4, 0).
    peVec2 p2 = p1 + e_axisScale * peVec2(xf.q.c, xf.q.s);
    glVertex2f(p2.x, p2.y);

    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2f(p1.x, p1.y);
    p2 = p1 + e_axisScale * peVec2(-xf.q.s, xf.q.c);
    glVertex2f(p2.x, p2.y);
    glEnd();
}

void GLDebugDraw::DrawPoint(const peVec2& p, float32 size, const peColor& color)
{
    NoteDrawn(p, 0.0f);
    // The point size cannot be changed between glBegin and glEnd, so it is set before and put back
    // to 1 after.
    glPointSize(size);
    glBegin(GL_POINTS);
    glColor3f(color.r, color.g, color.b);
    glVertex2f(p.x, p.y);
    glEnd();
    glPointSize(1.0f);
}

void GLDebugDraw::DrawAABB(peAABB* aabb, const peColor& color)
{
    NoteDrawn(aabb->lowerBound, 0.0f);
    NoteDrawn(aabb->upperBound, 0.0f);
    glColor3f(color.r, color.g, color.b);
    glBegin(GL_LINE_LOOP);
    // The corners go round the box in order; any other order would draw crossing lines.
    glVertex2f(aabb->lowerBound.x, aabb->lowerBound.y);
    glVertex2f(aabb->upperBound.x, aabb->lowerBound.y);
    glVertex2f(aabb->upperBound.x, aabb->upperBound.y);
    glVertex2f(aabb->lowerBound.x, aabb->upperBound.y);
    glEnd();
}

void GLDebugDraw::DrawShadedSegment(const peVec2& p1, const peColor& color1, const peVec2& p2,
                                    const peColor& color2, float32 alpha)
{
    NoteDrawn(p1, 0.0f);
    NoteDrawn(p2, 0.0f);
    // Colours are interpolated along the line under the default smooth shading.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_LINES);
    glColor4f(color1.r, color1.g, color1.b, alpha);
    glVertex2f(p1.x, p1.y);
    glColor4f(color2.r, color2.g, color2.b, alpha);
    glVertex2f(p2.x, p2.y);
    glEnd();
    glDisable(GL_BLEND);
}

void GLDebugDraw::DrawScreenText(int32 x, int32 y, const char* text)
{
    // Window pixels, origin top-left and y down; the view starts at the window's top-left
    // corner and has its full height, so over the view they are the view's pixels.
    BeginViewPixels();
    // The colour is set before the raster position because OpenGL captures the current colour when
    // glRasterPos is called.
    glColor3f(s_screenTextColor.r, s_screenTextColor.g, s_screenTextColor.b);
    glRasterPos2i(x, y);
    DrawCharacters(text);
    EndViewPixels();
}

void GLDebugDraw::DrawWorldText(const peVec2& p, const char* text)
{
    glColor3f(s_worldTextColor.r, s_worldTextColor.g, s_worldTextColor.b);
    // The position goes through the world projection, but the bitmap characters keep their pixel
    // size at any zoom.
    glRasterPos2f(p.x, p.y);
    DrawCharacters(text);
}

void GLDebugDraw::GetViewSize(int32* width, int32* height) const
{
    GLint viewport[4];
    // This is the same viewport that BeginViewPixels maps, so overlay positions computed from this
    // size match what is drawn.
    glGetIntegerv(GL_VIEWPORT, viewport);
    *width = viewport[2];
    *height = viewport[3];
}

void GLDebugDraw::DrawViewRect(float32 x, float32 y, float32 width, float32 height,
                               const peColor& color, float32 alpha)
{
    BeginViewPixels();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(color.r, color.g, color.b, alpha);
    glRectf(x, y, x + width, y + height);
    glDisable(GL_BLEND);
    EndViewPixels();
}

void GLDebugDraw::DrawViewText(int32 x, int32 y, const peColor& color, const char* text)
{
    BeginViewPixels();
    glColor3f(color.r, color.g, color.b);
    glRasterPos2i(x, y);
    DrawCharacters(text);
    EndViewPixels();
}
