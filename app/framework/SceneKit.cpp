#include "app/framework/SceneKit.h"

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

void AddRoomWalls(peBody* body, float32 friction)
{
    pePolygonShape wall;
    peFixtureDef fd;
    fd.shape = &wall;
    fd.density = 0.0f;
    fd.friction = friction;

    const peVec2 centers[4] = {peVec2(0.0f, 0.0f), peVec2(0.0f, 40.0f), peVec2(-20.0f, 20.0f),
                               peVec2(20.0f, 20.0f)};
    for (int32 i = 0; i < 4; ++i)
    {
        bool floorOrCeiling = i < 2;
        wall.SetAsBox(floorOrCeiling ? 20.0f : 1.0f, floorOrCeiling ? 1.0f : 20.0f, centers[i],
                      0.0f);
        body->CreateFixture(&fd);
    }
}
