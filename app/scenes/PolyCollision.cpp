/*
 * Collides two boxes directly, without bodies or a world step, and draws their outlines and
 * contact points. Keyboard changes the pose of B, and the next Step computes the manifold afresh
 * from the two transforms. At the start the boxes are over 19 m apart, so there are no points.
 */
#include "app/scenes/PolyCollision.h"

#include "app/framework/SceneKit.h"
#include "engine/collision/peCollidePolygon.h"

PolyCollision::PolyCollision()
{
    m_polygonA.SetAsBox(0.2f, 0.4f);
    m_transformA.SetIdentity();

    m_polygonB.SetAsBox(0.5f, 0.5f);
    m_positionB.Set(19.345284f, 1.5632932f);
    m_angleB = 1.9160721f;
    m_transformB.Set(m_positionB, m_angleB);

    m_manifold.pointCount = 0;
}

void PolyCollision::Step(Settings* settings)
{
    // Only the two shapes matter here: the world is left alone.
    peNotUsed(settings);

    peCollidePolygons(&m_manifold, &m_polygonA, m_transformA, &m_polygonB, m_transformB);
    peWorldManifold worldManifold;
    // The manifold is converted to world points with the same transforms and radii that produced
    // it.
    worldManifold.Initialize(&m_manifold, m_transformA, m_polygonA.m_radius, m_transformB,
                             m_polygonB.m_radius);

    DrawTextLine("point count = %d", m_manifold.pointCount);

    const peColor outline(0.9f, 0.9f, 0.9f);
    DrawPolygonOutline(m_renderer, m_polygonA, m_transformA, outline);
    DrawPolygonOutline(m_renderer, m_polygonB, m_transformB, outline);

    for (int32 i = 0; i < m_manifold.pointCount; ++i)
    {
        m_renderer->DrawPoint(worldManifold.points[i], 4.0f, peColor(0.9f, 0.3f, 0.3f));
    }
}

void PolyCollision::Keyboard(unsigned char key)
{
    MovePoseByKey(key, &m_positionB, &m_angleB);
    // The transform is a cached copy of the pose and must be rebuilt after every change to it.
    m_transformB.Set(m_positionB, m_angleB);
}
