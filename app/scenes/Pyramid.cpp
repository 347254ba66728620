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
    // The rows start 0.25 m apart and settle onto each other.
    return MakePyramid(world, 20, peVec2(-7.0f, 0.0f), 0.25f);
}
