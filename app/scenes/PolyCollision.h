#ifndef POLY_COLLISION_H
#define POLY_COLLISION_H

#include "app/framework/Test.h"
#include "engine/collision/peManifold.h"
#include "engine/collision/pePolygonShape.h"

/// The contact manifold of two boxes, B moved and turned by the keys. The world is never
/// stepped.
class PolyCollision : public Test
{
public:
    PolyCollision();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;
    const char* GetKeyHelp() const override
    {
        return "a, d, s, w = move the second shape, q, e = turn it";
    }

    const peVec2& GetPositionB() const { return m_positionB; }
    float32 GetAngleB() const { return m_angleB; }
    const peTransform& GetTransformA() const { return m_transformA; }
    const peTransform& GetTransformB() const { return m_transformB; }
    const pePolygonShape& GetPolygonA() const { return m_polygonA; }
    const pePolygonShape& GetPolygonB() const { return m_polygonB; }
    /// The manifold of the last frame.
    const peManifold& GetManifold() const { return m_manifold; }

    static Test* Create() { return new PolyCollision; }

private:
    pePolygonShape m_polygonA;
    peTransform m_transformA;
    pePolygonShape m_polygonB;
    peVec2 m_positionB;
    float32 m_angleB;
    peTransform m_transformB;
    peManifold m_manifold;
};

#endif
