#ifndef POLY_SHAPES_H
#define POLY_SHAPES_H

#include "app/framework/SceneKit.h"
#include "app/framework/Test.h"
#include "engine/dynamics/peWorldCallbacks.h"

class DebugDraw;

/// Highlights the first e_maxCount fixtures found by a box query whose shapes overlap a
/// circle.
class PolyShapesCallback : public peQueryCallback
{
public:
    enum
    {
        e_maxCount = 4
    };

    bool ReportFixture(peFixture* fixture) override;

    peCircleShape m_circle;
    peTransform m_transform;
    DebugDraw* m_renderer = nullptr;
    int32 m_count = 0;
    peFixture* m_found[e_maxCount] = {}; ///< the highlighted fixtures, in the order found
};

/// Shapes dropped with the keys 1 to 5 onto a flat ground; the fixtures overlapping a circle
/// above the middle are highlighted. 'a' switches every other body on and off.
class PolyShapes : public Test
{
public:
    PolyShapes();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;

    const ShapeDropper& GetDropper() const { return m_dropper; }
    /// The fixtures highlighted in the last frame.
    int32 GetHighlightCount() const { return m_highlightCount; }
    peFixture* GetHighlighted(int32 index) const { return m_highlighted[index]; }

    static Test* Create() { return new PolyShapes; }

private:
    ShapeDropper m_dropper;
    int32 m_highlightCount;
    peFixture* m_highlighted[PolyShapesCallback::e_maxCount];
};

#endif
