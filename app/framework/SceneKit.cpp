#include "app/framework/SceneKit.h"

#include "app/framework/Test.h"
#include "engine/collision/peDistance.h"
#include "engine/collision/peTimeOfImpact.h"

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

peBody* MakeBody(peWorld* world, peBodyType type, const peVec2& position, float32 angle)
{
    peBodyDef bd;
    bd.type = type;
    bd.position = position;
    bd.angle = angle;
    return world->CreateBody(&bd);
}

peFixture* AddBox(peBody* body, float32 hx, float32 hy, const peVec2& center, float32 angle,
                  float32 density)
{
    pePolygonShape shape;
    shape.SetAsBox(hx, hy, center, angle);
    return body->CreateFixture(&shape, density);
}

peBody* MakeGroundWithPost(peWorld* world)
{
    peBody* ground = MakeGround(world);
    AddEdge(ground, peVec2(-10.0f, 0.0f), peVec2(10.0f, 0.0f));
    AddBox(ground, 0.2f, 1.0f, peVec2(0.5f, 1.0f), 0.0f, 0.0f);
    return ground;
}

void AddTrianglePair(peBody* body, float32 densityRight, float32 densityLeft)
{
    const peVec2 right[3] = {peVec2(0.0f, 0.0f), peVec2(0.8945192f, 1.7888083f),
                             peVec2(0.000057518482f, 1.1180340f)};
    const peVec2 left[3] = {peVec2(-0.8945192f, 1.7888083f), peVec2(0.0f, 0.0f),
                            peVec2(-0.000057518482f, 1.1180340f)};
    pePolygonShape shape;
    shape.Set(right, 3);
    body->CreateFixture(&shape, densityRight);
    shape.Set(left, 3);
    body->CreateFixture(&shape, densityLeft);
}

void DrawCollisionCounters(Test* test)
{
    // Printed wide: the counters accumulate over the program's life.
    if (pe_gjkCalls > 0)
    {
        test->DrawTextLine("gjk calls = %lld, ave gjk iters = %3.1f, max gjk iters = %lld",
                           static_cast<long long>(pe_gjkCalls),
                           double(float32(pe_gjkIters) / float32(pe_gjkCalls)),
                           static_cast<long long>(pe_gjkMaxIters));
    }

    if (pe_toiCalls > 0)
    {
        test->DrawTextLine("toi calls = %lld, ave toi iters = %3.1f, max toi iters = %lld",
                           static_cast<long long>(pe_toiCalls),
                           double(float32(pe_toiIters) / float32(pe_toiCalls)),
                           static_cast<long long>(pe_toiMaxIters));
        test->DrawTextLine("ave toi root iters = %3.1f, max toi root iters = %lld",
                           double(float32(pe_toiRootIters) / float32(pe_toiCalls)),
                           static_cast<long long>(pe_toiMaxRootIters));
    }
}

void ResetCollisionCounters()
{
    pe_gjkCalls = 0;
    pe_gjkIters = 0;
    pe_gjkMaxIters = 0;
    pe_toiCalls = 0;
    pe_toiIters = 0;
    pe_toiMaxIters = 0;
    pe_toiRootIters = 0;
    pe_toiMaxRootIters = 0;
}
