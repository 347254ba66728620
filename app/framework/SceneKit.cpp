#include "app/framework/SceneKit.h"

#include "app/framework/DebugDraw.h"

#include <cstdlib>

void SeedRandom(uint32 seed)
{
    srand(seed);
}

int32 RandomInt()
{
    return rand();
}

float32 RandomUnit()
{
    return float32(RandomInt() & 32767) / 32767.0f;
}

float32 RandomFloat(float32 lo, float32 hi)
{
    return RandomUnit() * (hi - lo) + lo;
}

peBody* MakeBody(peWorld* world, peBodyType type, const peVec2& position)
{
    peBodyDef bd;
    bd.type = type;
    bd.position = position;
    return world->CreateBody(&bd);
}

peBody* MakeBullet(peWorld* world, const peVec2& position, const peVec2& velocity)
{
    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.position = position;
    bd.bullet = true;
    peBody* body = world->CreateBody(&bd);
    body->SetLinearVelocity(velocity);
    return body;
}

peBody* MakeGround(peWorld* world)
{
    peBodyDef bd;
    return world->CreateBody(&bd);
}

peFixture* AddEdge(peBody* body, const peVec2& p, const peVec2& q, float32 density)
{
    peEdgeShape shape;
    shape.Set(p, q);
    return body->CreateFixture(&shape, density);
}

peFixture* AddBox(peBody* body, float32 hx, float32 hy, float32 density)
{
    pePolygonShape shape;
    shape.SetAsBox(hx, hy);
    return body->CreateFixture(&shape, density);
}

peFixture* AddCircle(peBody* body, float32 radius, float32 density, float32 friction,
                     float32 restitution)
{
    peCircleShape shape;
    shape.m_radius = radius;
    peFixtureDef fd;
    fd.shape = &shape;
    fd.density = density;
    fd.friction = friction;
    fd.restitution = restitution;
    return body->CreateFixture(&fd);
}

void MakeRow(peWorld* world, const peShape& shape, float32 density, const peVec2& start,
             const peVec2& step, int32 count)
{
    peVec2 position = start;
    for (int32 i = 0; i < count; ++i)
    {
        MakeBody(world, pe_dynamicBody, position)->CreateFixture(&shape, density);
        position += step;
    }
}

ShapeDropper::ShapeDropper()
{
    m_bodyIndex = 0;
    for (peBody*& body : m_bodies)
    {
        body = nullptr;
    }

    const peVec2 triangle[3] = {peVec2(-0.5f, 0.0f), peVec2(0.5f, 0.0f), peVec2(0.0f, 1.5f)};
    m_polygons[0].Set(triangle, 3);

    const peVec2 thinTriangle[3] = {peVec2(-0.1f, 0.0f), peVec2(0.1f, 0.0f), peVec2(0.0f, 1.5f)};
    m_polygons[1].Set(thinTriangle, 3);

    // A regular octagon of width 1 standing on the x axis.
    const peVec2 octagon[8] = {peVec2(0.20710677f, 0.0f),  peVec2(0.5f, 0.2928932f),
                               peVec2(0.5f, 0.7071067f),   peVec2(0.20710677f, 1.0f),
                               peVec2(-0.20710677f, 1.0f), peVec2(-0.5f, 0.7071067f),
                               peVec2(-0.5f, 0.2928932f),  peVec2(-0.20710677f, 0.0f)};
    m_polygons[2].Set(octagon, 8);

    m_polygons[3].SetAsBox(0.5f, 0.5f);

    m_circle.m_radius = 0.5f;
}

const peShape* ShapeDropper::GetShape(int32 index) const
{
    peAssert(0 <= index && index < e_shapeCount, "shape index out of range");
    if (index < 4)
    {
        return m_polygons + index;
    }
    return &m_circle;
}

int32 ShapeDropper::ShapeIndexOfKey(unsigned char key)
{
    if ('1' <= key && key < '1' + e_shapeCount)
    {
        return key - '1';
    }
    return -1;
}

peBody* ShapeDropper::Drop(peWorld* world, peBodyDef def, int32 shapeIndex, float32 density)
{
    if (m_bodies[m_bodyIndex] != nullptr)
    {
        world->DestroyBody(m_bodies[m_bodyIndex]);
        m_bodies[m_bodyIndex] = nullptr;
    }

    def.angle = RandomFloat(-pe_piValue, pe_piValue);
    if (shapeIndex == 4)
    {
        def.angularDamping = 0.02f;
    }
    peBody* body = world->CreateBody(&def);
    peFixtureDef fd;
    fd.shape = GetShape(shapeIndex);
    fd.friction = 0.3f;
    fd.density = density;
    body->CreateFixture(&fd);

    m_bodies[m_bodyIndex] = body;
    m_bodyIndex = (m_bodyIndex + 1) % e_maxBodies;
    return body;
}

bool ShapeDropper::DestroyFirst(peWorld* world)
{
    for (peBody*& body : m_bodies)
    {
        if (body != nullptr)
        {
            world->DestroyBody(body);
            body = nullptr;
            return true;
        }
    }
    return false;
}

void DrawRayHit(DebugDraw* renderer, const peVec2& p1, const peVec2& point, const peVec2& normal)
{
    renderer->DrawPoint(point, 5.0f, peColor(0.4f, 0.9f, 0.4f));
    renderer->DrawSegment(p1, point, peColor(0.8f, 0.8f, 0.8f));
    renderer->DrawSegment(point, point + 0.5f * normal, peColor(0.9f, 0.9f, 0.4f));
}

void DrawPolygonOutline(DebugDraw* renderer, const pePolygonShape& polygon, const peTransform& xf,
                        const peColor& color)
{
    peVec2 vertices[pe_polygonVertexLimit];
    for (int32 i = 0; i < polygon.m_count; ++i)
    {
        vertices[i] = peMul(xf, polygon.m_vertices[i]);
    }
    renderer->DrawPolygon(vertices, polygon.m_count, color);
}

bool MovePoseByKey(unsigned char key, peVec2* position, float32* angle)
{
    const float32 shift = 0.1f;
    const float32 turn = 0.31415927f;
    switch (key)
    {
    case 'a':
        position->x -= shift;
        return true;
    case 'd':
        position->x += shift;
        return true;
    case 's':
        position->y -= shift;
        return true;
    case 'w':
        position->y += shift;
        return true;
    case 'q':
        *angle += turn;
        return true;
    case 'e':
        *angle -= turn;
        return true;
    default:
        return false;
    }
}
