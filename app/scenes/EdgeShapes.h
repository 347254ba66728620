#ifndef EDGE_SHAPES_H
#define EDGE_SHAPES_H

#include "app/framework/SceneKit.h"
#include "app/framework/Test.h"
#include "engine/dynamics/peWorldCallbacks.h"

/// Keeps the nearest fixture the ray hits.
class EdgeShapesCallback : public peRayCastCallback
{
public:
    float32 ReportFixture(peFixture* fixture, const peVec2& point, const peVec2& normal,
                          float32 fraction) override;

    peFixture* m_fixture = nullptr;
    peVec2 m_point = peVec2(0.0f, 0.0f);
    peVec2 m_normal = peVec2(0.0f, 0.0f);
};

/// Shapes dropped with the keys 1 to 5 onto a wavy ground of 80 edges, and a ray sweeping
/// downwards from (0, 10).
class EdgeShapes : public Test
{
public:
    /// The ray of the last frame and its nearest hit.
    struct Ray
    {
        peVec2 p1, p2;
        peFixture* fixture; ///< null when the ray hit nothing
        peVec2 point, normal;
    };

    EdgeShapes();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;

    float32 GetAngle() const { return m_angle; }
    const ShapeDropper& GetDropper() const { return m_dropper; }
    peBody* GetGroundBody() const { return m_groundBody; }
    const Ray& GetRay() const { return m_ray; }

    static Test* Create() { return new EdgeShapes; }

private:
    peBody* m_groundBody;
    ShapeDropper m_dropper;
    float32 m_angle;
    Ray m_ray;
};

#endif
