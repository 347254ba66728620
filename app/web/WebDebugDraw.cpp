#include "app/web/WebDebugDraw.h"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

namespace
{
const char* const vertexShaderSource = R"(#version 300 es
uniform vec4 u_view;
in vec2 a_position;
in vec4 a_color;
in float a_size;
out vec4 v_color;
void main()
{
    gl_Position = vec4(a_position * u_view.xy + u_view.zw, 0.0, 1.0);
    gl_PointSize = a_size;
    v_color = a_color;
}
)";

const char* const fragmentShaderSource = R"(#version 300 es
precision mediump float;
in vec4 v_color;
out vec4 fragColor;
void main()
{
    fragColor = v_color;
}
)";

GLuint CompileShader(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE)
    {
        char log[512] = "";
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        EM_ASM({ console.error("shader: " + UTF8ToString($0)); }, log);
    }
    return shader;
}

// The program and buffer every renderer shares; made with the first frame drawn.
struct Pipeline
{
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint buffer = 0;
    GLint view = -1;
};

Pipeline& GetPipeline()
{
    static Pipeline pipeline;
    if (pipeline.program != 0)
    {
        return pipeline;
    }
    pipeline.program = glCreateProgram();
    glAttachShader(pipeline.program, CompileShader(GL_VERTEX_SHADER, vertexShaderSource));
    glAttachShader(pipeline.program, CompileShader(GL_FRAGMENT_SHADER, fragmentShaderSource));
    glBindAttribLocation(pipeline.program, 0, "a_position");
    glBindAttribLocation(pipeline.program, 1, "a_color");
    glBindAttribLocation(pipeline.program, 2, "a_size");
    glLinkProgram(pipeline.program);
    pipeline.view = glGetUniformLocation(pipeline.program, "u_view");

    glGenVertexArrays(1, &pipeline.vertexArray);
    glBindVertexArray(pipeline.vertexArray);
    glGenBuffers(1, &pipeline.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, pipeline.buffer);
    const GLsizei stride = sizeof(WebDebugDraw::Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(WebDebugDraw::Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(WebDebugDraw::Vertex, r)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(WebDebugDraw::Vertex, size)));
    return pipeline;
}

WebDebugDraw::Vertex MakeVertex(const peVec2& p, float32 r, float32 g, float32 b, float32 a,
                                float32 size = 1.0f)
{
    return WebDebugDraw::Vertex{p.x, p.y, r, g, b, a, size};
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
    m_fills.clear();
    m_lines.clear();
    m_points.clear();
    m_texts.clear();
    m_viewRects.clear();
}

void WebDebugDraw::EndFrame(int32 width, int32 height, float32 left, float32 right,
                            float32 bottom, float32 top)
{
    m_viewWidth = width;
    m_viewHeight = height;
    // View rectangles go over everything else: their corners become world points under the
    // frame's projection.
    std::vector<Vertex> overlay;
    for (const ViewRect& rect : m_viewRects)
    {
        auto world = [&](float32 x, float32 y)
        {
            return peVec2(left + x / float32(width) * (right - left),
                          top - y / float32(height) * (top - bottom));
        };
        peVec2 a = world(rect.x, rect.y);
        peVec2 b = world(rect.x + rect.width, rect.y);
        peVec2 c = world(rect.x + rect.width, rect.y + rect.height);
        peVec2 d = world(rect.x, rect.y + rect.height);
        for (const peVec2& p : {a, b, c, a, c, d})
        {
            overlay.push_back(MakeVertex(p, rect.color.r, rect.color.g, rect.color.b, rect.alpha));
        }
    }

    // The page sizes the canvas in device pixels and the view in CSS pixels: the world
    // fills the whole drawing buffer, points keep their CSS size.
    int drawingWidth = width;
    int drawingHeight = height;
    emscripten_webgl_get_drawing_buffer_size(emscripten_webgl_get_current_context(),
                                             &drawingWidth, &drawingHeight);
    float32 pixelRatio = width > 0 ? float32(drawingWidth) / float32(width) : 1.0f;
    if (pixelRatio != 1.0f)
    {
        for (Vertex& point : m_points)
        {
            point.size *= pixelRatio;
        }
    }

    Pipeline& pipeline = GetPipeline();
    glViewport(0, 0, drawingWidth, drawingHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    glUseProgram(pipeline.program);
    float32 scaleX = 2.0f / (right - left);
    float32 scaleY = 2.0f / (top - bottom);
    glUniform4f(pipeline.view, scaleX, scaleY, -(left + right) / (right - left),
                -(bottom + top) / (top - bottom));

    glBindVertexArray(pipeline.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, pipeline.buffer);
    size_t total = m_fills.size() + m_lines.size() + m_points.size() + overlay.size();
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(total * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
    size_t offset = 0;
    for (const std::vector<Vertex>* batch : {&m_fills, &m_lines, &m_points, &overlay})
    {
        if (!batch->empty())
        {
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset * sizeof(Vertex)),
                            GLsizeiptr(batch->size() * sizeof(Vertex)), batch->data());
        }
        offset += batch->size();
    }

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(m_fills.size()));
    glDisable(GL_BLEND);
    glDrawArrays(GL_LINES, GLint(m_fills.size()), GLsizei(m_lines.size()));
    glDrawArrays(GL_POINTS, GLint(m_fills.size() + m_lines.size()), GLsizei(m_points.size()));
    glEnable(GL_BLEND);
    glDrawArrays(GL_TRIANGLES, GLint(m_fills.size() + m_lines.size() + m_points.size()),
                 GLsizei(overlay.size()));
    glDisable(GL_BLEND);

    for (const Text& text : m_texts)
    {
        if (text.onScreen)
        {
            PageText(1, float(text.x), float(text.y), text.text.c_str(), text.color.r,
                     text.color.g, text.color.b);
        }
        else
        {
            float32 u = (text.p.x - left) / (right - left);
            float32 v = (top - text.p.y) / (top - bottom);
            PageText(0, u * float32(width), v * float32(height), text.text.c_str(),
                     s_worldTextColor.r, s_worldTextColor.g, s_worldTextColor.b);
        }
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

void WebDebugDraw::AddLoop(const peVec2* vertices, int32 count, const peColor& color)
{
    for (int32 i = 0; i < count; ++i)
    {
        AddLine(vertices[i], vertices[(i + 1) % count], color);
    }
}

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
    AddLine(center, center + radius * axis, color);
}

void WebDebugDraw::DrawSegment(const peVec2& p1, const peVec2& p2, const peColor& color)
{
    AddLine(p1, p2, color);
}

void WebDebugDraw::DrawShadedSegment(const peVec2& p1, const peColor& color1, const peVec2& p2,
                                     const peColor& color2, float32 alpha)
{
    // The line's colour is interpolated between its two vertices.
    m_lines.push_back(MakeVertex(p1, color1.r, color1.g, color1.b, alpha));
    m_lines.push_back(MakeVertex(p2, color2.r, color2.g, color2.b, alpha));
}

void WebDebugDraw::DrawTransform(const peTransform& xf)
{
    AddLine(xf.p, xf.p + e_axisScale * peVec2(xf.q.c, xf.q.s), peColor(1.0f, 0.0f, 0.0f));
    AddLine(xf.p, xf.p + e_axisScale * peVec2(-xf.q.s, xf.q.c), peColor(0.0f, 1.0f, 0.0f));
}

void WebDebugDraw::DrawPoint(const peVec2& p, float32 size, const peColor& color)
{
    m_points.push_back(MakeVertex(p, color.r, color.g, color.b, 1.0f, size));
}

void WebDebugDraw::DrawAABB(peAABB* aabb, const peColor& color)
{
    const peVec2 vertices[4] = {aabb->lowerBound, peVec2(aabb->upperBound.x, aabb->lowerBound.y),
                                aabb->upperBound, peVec2(aabb->lowerBound.x, aabb->upperBound.y)};
    AddLoop(vertices, 4, color);
}

void WebDebugDraw::DrawScreenText(int32 x, int32 y, const char* text)
{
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
    m_viewRects.push_back(ViewRect{x, y, width, height, color, alpha});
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
