/*
 * Runs one distance query per frame between two polygons that exist only as shapes with
 * transforms, not as bodies in the world. Keys change B's position and angle, and the next Step
 * queries and draws with the transform rebuilt from them.
 */
#include "app/scenes/DistanceTest.h"

#include "app/framework/SceneKit.h"

DistanceTest::DistanceTest()
{
    m_polygonA.SetAsBox(10.0f, 0.2f);
    // Centre at -0.2 with half height 0.2 puts A's top face at y = 0.
    m_transformA.Set(peVec2(0.0f, -0.2f), 0.0f);

    m_polygonB.SetAsBox(2.0f, 0.1f);
    m_positionB.Set(12.017401f, 0.13678508f);
    m_angleB = -0.0109265f;
    m_transformB.Set(m_positionB, m_angleB);

    m_output = peDistanceOutput();
}

void DistanceTest::Step(Settings* settings)
{
    Test::Step(settings);

    peDistanceInput input;
    input.proxyA.Set(&m_polygonA, 0);
    input.proxyB.Set(&m_polygonB, 0);
    input.transformA = m_transformA;
    input.transformB = m_transformB;
    input.useRadii = true;
    peSimplexCache cache;
    // A zero count marks the cache as empty, so no frame starts from an earlier simplex.
    cache.count = 0;
    peDistance(&m_output, &cache, &input);

    DrawTextLine("distance = %g", double(m_output.distance));
    DrawTextLine("iterations = %d", m_output.iterations);

    const peColor outline(0.9f, 0.9f, 0.9f);
    DrawPolygonOutline(m_renderer, m_polygonA, m_transformA, outline);
    DrawPolygonOutline(m_renderer, m_polygonB, m_transformB, outline);

    m_renderer->DrawPoint(m_output.pointA, 4.0f, peColor(1.0f, 0.0f, 0.0f));
    m_renderer->DrawPoint(m_output.pointB, 4.0f, peColor(1.0f, 1.0f, 0.0f));
}

void DistanceTest::Keyboard(unsigned char key)
{
    MovePoseByKey(key, &m_positionB, &m_angleB);
    m_transformB.Set(m_positionB, m_angleB);
}
