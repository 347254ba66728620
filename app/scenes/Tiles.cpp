#include "app/scenes/Tiles.h"

#include "app/framework/SceneKit.h"
#include "app/scenes/Pyramid.h"
#include "engine/common/peTimer.h"

#include <cmath>

Tiles::Tiles()
{
    m_fixtureCount = 0;
    peTimer timer;

    // Ten rows of 200 unit tiles; the body sits half a tile down so the top is at y = 0.
    const int32 rowCount = 10;
    const int32 columnCount = 200;
    peBody* ground = MakeBody(m_world, pe_staticBody, peVec2(0.0f, -0.5f));
    pePolygonShape tile;
    for (int32 j = 0; j < rowCount; ++j)
    {
        for (int32 i = 0; i < columnCount; ++i)
        {
            tile.SetAsBox(0.5f, 0.5f, peVec2(float32(-100 + i), float32(-j)), 0.0f);
            ground->CreateFixture(&tile, 0.0f);
            ++m_fixtureCount;
        }
    }

    m_fixtureCount += Pyramid::Build(m_world);

    m_createTime = timer.GetMilliseconds();
}

void Tiles::Step(Settings* settings)
{
    // A perfectly balanced tree over n leaves has 2n - 1 nodes.
    int32 height = m_world->GetTreeHeight();
    int32 nodeCount = 2 * m_world->GetProxyCount() - 1;
    int32 minimumHeight = 0;
    if (nodeCount > 0)
    {
        minimumHeight = int32(ceilf(logf(float32(nodeCount)) / logf(2.0f)));
    }
    DrawTextLine("dynamic tree height = %d, min = %d", height, minimumHeight);

    Test::Step(settings);

    DrawTextLine("create time = %6.2f ms, fixture count = %d", double(m_createTime),
                 m_fixtureCount);
}
