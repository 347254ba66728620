/*
 * Starts balls of radius 1 at heights 4 to 31, 3 apart, so gaps of 1 separate them until the
 * lowest lands.
 */
#include "app/scenes/SphereStack.h"

#include "app/framework/SceneKit.h"

SphereStack::SphereStack()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    for (int32 i = 0; i < e_count; ++i)
    {
        m_bodies[i] = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 4.0f + 3.0f * i));
        AddCircle(m_bodies[i], 1.0f, 1.0f);
        m_bodies[i]->SetLinearVelocity(peVec2(0.0f, -50.0f));
    }
}
