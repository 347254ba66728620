/*
 * Spaces balls of radius 1 3 apart, so they fall side by side without touching and their bounce
 * heights can be compared.
 */
#include "app/scenes/VaryingRestitution.h"

#include "app/framework/SceneKit.h"

VaryingRestitution::VaryingRestitution()
{
    AddEdge(MakeGround(m_world), peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    const float32 restitution[7] = {0.0f, 0.1f, 0.3f, 0.5f, 0.75f, 0.9f, 1.0f};
    for (int32 i = 0; i < 7; ++i)
    {
        peBody* ball = MakeBody(m_world, pe_dynamicBody, peVec2(-10.0f + 3.0f * i, 20.0f));
        AddCircle(ball, 1.0f, 1.0f, 0.2f, restitution[i]);
    }
}
