/*
 * Builds a wavy static ground, drops shapes on it by key, and casts one turning ray per frame.
 * Step advances the world first and casts afterwards, so the stored and drawn ray matches the
 * bodies' new positions. The callback starts with no fixture, which is how Step recognises a miss.
 */
#include "app/scenes/EdgeShapes.h"

#include "app/framework/Settings.h"

#include <cmath>

float32 EdgeShapesCallback::ReportFixture(peFixture* fixture, const peVec2& point,
                                          const peVec2& normal, float32 fraction)
{
    m_fixture = fixture;
    m_point = point;
    m_normal = normal;
    // Clips the ray to this hit, so later reports are no farther and the last one stored is the
    // nearest.
    return fraction;
}

EdgeShapes::EdgeShapes()
{
    // Eighty half-metre edges along y = 2 cos(x π / 10) from x = −20 to 20.
    m_groundBody = MakeGround(m_world);
    float32 x1 = -20.0f;
    float32 y1 = 2.0f * cosf(x1 * pe_piValue / 10.0f);
    for (int32 k = 0; k < 80; ++k)
    {
        float32 x2 = x1 + 0.5f;
        float32 y2 = 2.0f * cosf(x2 * pe_piValue / 10.0f);
        AddEdge(m_groundBody, peVec2(x1, y1), peVec2(x2, y2));
        // Handing the end point on makes neighbouring edges share exactly the same vertex.
        x1 = x2;
        y1 = y2;
    }

    m_angle = 0.0f;
    m_ray = Ray();
}

void EdgeShapes::Keyboard(unsigned char key)
{
    int32 index = ShapeDropper::ShapeIndexOfKey(key);
    if (index >= 0)
    {
        peBodyDef bd;
        bd.type = pe_dynamicBody;
        float32 x = RandomFloat(-10.0f, 10.0f);
        float32 y = RandomFloat(10.0f, 20.0f);
        bd.position.Set(x, y);
        m_dropper.Drop(m_world, bd, index, 20.0f);
    }
    else if (key == 'd')
    {
        m_dropper.DestroyFirst(m_world);
    }
}

void EdgeShapes::Step(Settings* settings)
{
    // Read before Test::Step receives the settings, so changes made there cannot affect this
    // frame's choice.
    bool advanceRay = settings->paused == 0 || settings->stepOnce;

    Test::Step(settings);
    DrawTextLine("Press 1-5 to drop stuff");

    // The ray always points downwards.
    const float32 length = 25.0f;
    peVec2 p1(0.0f, 10.0f);
    // The negated absolute sine keeps the ray from rising: sines of 1 and -1 both give -25.
    peVec2 d(length * cosf(m_angle), -length * peAbs(sinf(m_angle)));
    peVec2 p2 = p1 + d;

    EdgeShapesCallback callback;
    m_world->RayCast(&callback, p1, p2);

    m_ray.p1 = p1;
    m_ray.p2 = p2;
    m_ray.fixture = callback.m_fixture;
    m_ray.point = callback.m_point;
    m_ray.normal = callback.m_normal;

    if (callback.m_fixture != nullptr)
    {
        DrawRayHit(m_renderer, p1, callback.m_point, callback.m_normal);
    }
    else
    {
        m_renderer->DrawSegment(p1, p2, peColor(0.8f, 0.8f, 0.8f));
    }

    if (advanceRay)
    {
        m_angle += 0.004363323f; // a quarter degree
    }
}
