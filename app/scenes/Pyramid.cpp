#include "app/scenes/Pyramid.h"

#include "app/framework/SceneKit.h"

Pyramid::Pyramid()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));
    Build(m_world);
}

int32 Pyramid::Build(peWorld* world)
{
    const int32 rowCount = 20;
    pePolygonShape box;
    box.SetAsBox(0.5f, 0.5f);

    // Each row is one box shorter and starts half a box further right and 1.25 higher.
    peVec2 rowStart(-7.0f, 0.75f);
    const peVec2 rowAdvance(0.5625f, 1.25f);
    const peVec2 boxAdvance(1.125f, 0.0f);
    int32 count = 0;
    for (int32 i = 0; i < rowCount; ++i)
    {
        MakeRow(world, box, 5.0f, rowStart, boxAdvance, rowCount - i);
        count += rowCount - i;
        rowStart += rowAdvance;
    }
    return count;
}
