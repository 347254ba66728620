/*
 * Fills the world in the constructor with three columns of ten compound bodies, circle pairs to
 * the right, crossed boxes to the left and triangle pairs in the middle, and then a tray. Bodies
 * in a column start 2.5 m apart with a small random shift in x.
 */
#include "app/scenes/CompoundShapes.h"

#include "app/framework/SceneKit.h"

CompoundShapes::CompoundShapes()
{
    AddEdge(MakeGround(m_world), peVec2(50.0f, 0.0f), peVec2(-50.0f, 0.0f));

    // Only the left circle has weight, so each pair rolls towards it.
    peCircleShape left;
    left.m_radius = 0.5f;
    left.m_p.Set(-0.5f, 0.5f);
    peCircleShape right;
    right.m_radius = 0.5f;
    right.m_p.Set(0.5f, 0.5f);
    for (int32 i = 0; i < 10; ++i)
    {
        float32 x = RandomFloat(-0.1f, 0.1f) + 5.0f;
        float32 angle = RandomFloat(-pe_piValue, pe_piValue);
        peBody* body = MakeBody(m_world, pe_dynamicBody, peVec2(x, 1.05f + 2.5f * i), angle);
        body->CreateFixture(&left, 2.0f);
        body->CreateFixture(&right, 0.0f);
    }

    for (int32 i = 0; i < 10; ++i)
    {
        float32 x = RandomFloat(-0.1f, 0.1f) - 5.0f;
        float32 angle = RandomFloat(-pe_piValue, pe_piValue);
        peBody* body = MakeBody(m_world, pe_dynamicBody, peVec2(x, 1.05f + 2.5f * i), angle);
        AddBox(body, 0.25f, 0.5f, 2.0f);
        // A quarter turn lays this box flat across the foot of the first: it covers x from -0.5 to
        // 0.5 and y from -0.75 to -0.25.
        AddBox(body, 0.25f, 0.5f, peVec2(0.0f, -0.5f), 0.5f * pe_piValue, 2.0f);
    }

    for (int32 i = 0; i < 10; ++i)
    {
        float32 x = RandomFloat(-0.1f, 0.1f);
        AddTrianglePair(MakeBody(m_world, pe_dynamicBody, peVec2(x, 2.05f + 2.5f * i)), 2.0f, 2.0f);
    }

    peBody* tray = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 2.0f));
    AddBox(tray, 1.5f, 0.15f, 4.0f);
    // The opposite angles lean both walls outwards, so the tray is wider at the top.
    AddBox(tray, 0.15f, 2.7f, peVec2(-1.45f, 2.35f), 0.2f, 4.0f);
    AddBox(tray, 0.15f, 2.7f, peVec2(1.45f, 2.35f), -0.2f, 4.0f);
}
