/*
 * Builds the whole scene in the constructor: a ground edge, a row of pinned planks, a last joint
 * that closes the row, and the wedges and balls that fall on it. Step is not overridden, so
 * nothing here acts after construction.
 */
#include "app/scenes/Bridge.h"

#include "app/framework/SceneKit.h"

Bridge::Bridge()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    pePolygonShape plankShape;
    plankShape.SetAsBox(0.5f, 0.125f);
    peFixtureDef plank;
    plank.shape = &plankShape;
    plank.density = 20.0f;
    plank.friction = 0.2f;

    const float32 y = 5.0f;
    peBody* planks[e_plankCount];
    peBody* last = MakeLinkedRow(m_world, ground, plank, peVec2(-14.5f, y), peVec2(-15.0f, y),
                                 peVec2(1.0f, 0.0f), e_plankCount, planks);
    m_middle = planks[e_plankCount / 2];
    // The row is pinned to the ground only at its start, so this joint holds up the far end. It
    // sits at x = -15 + 30 = 15, half a plank past the last centre at 14.5.
    AddRevoluteJoint(m_world, last, ground, peVec2(-15.0f + e_plankCount, y));

    const peVec2 triangle[3] = {peVec2(-0.5f, 0.0f), peVec2(0.5f, 0.0f), peVec2(0.0f, 1.5f)};
    pePolygonShape wedge;
    wedge.Set(triangle, 3);
    const peVec2 wedgePositions[2] = {peVec2(-8.0f, 12.0f), peVec2(0.0f, 12.0f)};
    for (const peVec2& position : wedgePositions)
    {
        MakeBody(m_world, pe_dynamicBody, position)->CreateFixture(&wedge, 1.0f);
    }

    const peVec2 ballPositions[3] = {peVec2(-6.0f, 10.0f), peVec2(0.0f, 10.0f),
                                     peVec2(6.0f, 10.0f)};
    for (const peVec2& position : ballPositions)
    {
        AddCircle(MakeBody(m_world, pe_dynamicBody, position), 0.5f, 1.0f);
    }
}
