/*
 * Builds a static chain of six edges from seven points and places a circle and a box 0.1 above its
 * flat middle; the rest is left to the base class.
 */
#include "app/scenes/EdgeTest.h"

#include "app/framework/SceneKit.h"

EdgeTest::EdgeTest()
{
    const peVec2 points[7] = {peVec2(-10.0f, 0.0f), peVec2(-7.0f, -2.0f), peVec2(-4.0f, 0.0f),
                              peVec2(0.0f, 0.0f),   peVec2(4.0f, 0.0f),   peVec2(7.0f, 2.0f),
                              peVec2(10.0f, 0.0f)};

    // Each edge knows the points before and after it, except at the two open ends.
    peBody* ground = MakeGround(m_world);
    for (int32 i = 0; i + 1 < 7; ++i)
    {
        peEdgeShape shape;
        shape.Set(points[i], points[i + 1]);
        // The first edge gets only a following point and the last, i = 5, only a preceding one.
        if (i > 0)
        {
            shape.m_vertex0 = points[i - 1];
            shape.m_hasVertex0 = true;
        }
        if (i + 2 < 7)
        {
            shape.m_vertex3 = points[i + 2];
            shape.m_hasVertex3 = true;
        }
        ground->CreateFixture(&shape, 0.0f);
    }

    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.allowSleep = false;
    bd.position.Set(-0.5f, 0.6f);
    AddCircle(m_world->CreateBody(&bd), 0.5f, 1.0f);

    // Reusing the definition keeps the box dynamic and sleepless like the circle.
    bd.position.Set(1.0f, 0.6f);
    AddBox(m_world->CreateBody(&bd), 0.5f, 0.5f, 1.0f);
}
