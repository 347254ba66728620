#include "app/scenes/Chain.h"

#include "app/framework/SceneKit.h"

Chain::Chain()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    // The links overlap their neighbours a little, so the pins sit inside both.
    pePolygonShape linkShape;
    linkShape.SetAsBox(0.6f, 0.125f);
    peFixtureDef link;
    link.shape = &linkShape;
    link.density = 20.0f;
    link.friction = 0.2f;

    const float32 y = 25.0f;
    MakeLinkedRow(m_world, ground, link, peVec2(0.5f, y), peVec2(0.0f, y), peVec2(1.0f, 0.0f), 30);
}
