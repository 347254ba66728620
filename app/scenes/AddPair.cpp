/*
 * Scatters resting balls with gravity off and fires a bullet whose centre starts 34 m left of the
 * cloud at 150 m/s.
 */
#include "app/scenes/AddPair.h"

#include "app/framework/SceneKit.h"

AddPair::AddPair()
{
    m_world->SetGravity(peVec2(0.0f, 0.0f));

    peCircleShape ball;
    ball.m_radius = 0.1f;
    const int32 ballCount = 400;
    for (int32 i = 0; i < ballCount; ++i)
    {
        // y takes the first random number: y in 4..6, x in -6..0.
        float32 y = 2.0f * RandomUnit() + 4.0f;
        // Drawn in its own statement because C++ does not fix the order in which arguments are
        // evaluated.
        float32 x = 6.0f * RandomUnit() - 6.0f;
        MakeBody(m_world, pe_dynamicBody, peVec2(x, y))->CreateFixture(&ball, 0.01f);
    }

    peBody* projectile = MakeBullet(m_world, peVec2(-40.0f, 5.0f), peVec2(150.0f, 0.0f));
    AddBox(projectile, 1.5f, 1.5f, 1.0f);
}
