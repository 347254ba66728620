/*
 * Drops boxes onto the top one of three ramps that slope in alternating directions. The short
 * upright blocks stand past the lower ends of the upper two and turn the boxes back onto the ramp
 * below.
 */
#include "app/scenes/VaryingFriction.h"

#include "app/framework/SceneKit.h"

VaryingFriction::VaryingFriction()
{
    AddEdge(MakeGround(m_world), peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    struct Block
    {
        peVec2 position;
        float32 angle;
        float32 hx, hy;
    };
    const Block ramps[5] = {{peVec2(-4.0f, 22.0f), -0.25f, 13.0f, 0.25f},
                            {peVec2(10.5f, 19.0f), 0.0f, 0.25f, 1.0f},
                            {peVec2(4.0f, 14.0f), 0.25f, 13.0f, 0.25f},
                            {peVec2(-10.5f, 11.0f), 0.0f, 0.25f, 1.0f},
                            {peVec2(-4.0f, 6.0f), -0.25f, 13.0f, 0.25f}};
    for (const Block& ramp : ramps)
    {
        AddBox(MakeBody(m_world, pe_staticBody, ramp.position, ramp.angle), ramp.hx, ramp.hy, 0.0f);
    }

    const float32 friction[5] = {0.75f, 0.5f, 0.35f, 0.1f, 0.0f};
    for (int32 i = 0; i < 5; ++i)
    {
        // Friction falls from left to right, which is downhill on the first ramp, so the slippery
        // boxes start ahead of the rough ones.
        peBody* box = MakeBody(m_world, pe_dynamicBody, peVec2(-15.0f + 4.0f * i, 28.0f));
        AddBox(box, 0.5f, 0.5f, 25.0f)->SetFriction(friction[i]);
    }
}
