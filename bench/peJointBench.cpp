// Joint-heavy world steps: the 30-link chain and the 30-plank bridge built as the
// "Chain" and "Bridge" scenes build them, stepped at 60 Hz with 8 velocity and 3
// position iterations. One iteration is one step; every 300 steps the world is
// rebuilt (untimed) so that the figure covers motion rather than a sleeping bridge.

#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

constexpr int32 stepsPerWorld = 300;

peBody* AddGround(peWorld* world)
{
    peBodyDef bd;
    peBody* ground = world->CreateBody(&bd);
    peEdgeShape edge;
    edge.Set(peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));
    ground->CreateFixture(&edge, 0.0f);
    return ground;
}

// A row of 30 boxes of the given half extents, each pinned to the one before (the
// ground first) at its left end.
peBody* AddPinnedRow(peWorld* world, peBody* ground, const peVec2& firstCentre, float32 halfWidth,
                     float32 halfHeight)
{
    pePolygonShape box;
    box.SetAsBox(halfWidth, halfHeight);
    peFixtureDef fd;
    fd.shape = &box;
    fd.density = 20.0f;
    fd.friction = 0.2f;

    peBody* previous = ground;
    for (int32 i = 0; i < 30; ++i)
    {
        peBodyDef bd;
        bd.type = pe_dynamicBody;
        bd.position = firstCentre + peVec2(float32(i), 0.0f);
        peBody* body = world->CreateBody(&bd);
        body->CreateFixture(&fd);

        peRevoluteJointDef jd;
        jd.Initialize(previous, body, bd.position - peVec2(0.5f, 0.0f));
        world->CreateJoint(&jd);
        previous = body;
    }
    return previous;
}

std::unique_ptr<peWorld> BuildChain()
{
    std::unique_ptr<peWorld> world(new peWorld(peVec2(0.0f, -10.0f)));
    peBody* ground = AddGround(world.get());
    AddPinnedRow(world.get(), ground, peVec2(0.5f, 25.0f), 0.6f, 0.125f);
    return world;
}

std::unique_ptr<peWorld> BuildBridge()
{
    std::unique_ptr<peWorld> world(new peWorld(peVec2(0.0f, -10.0f)));
    peBody* ground = AddGround(world.get());
    peBody* last = AddPinnedRow(world.get(), ground, peVec2(-14.5f, 5.0f), 0.5f, 0.125f);
    peRevoluteJointDef jd;
    jd.Initialize(last, ground, peVec2(15.0f, 5.0f));
    world->CreateJoint(&jd);

    const peVec2 triangle[3] = {peVec2(-0.5f, 0.0f), peVec2(0.5f, 0.0f), peVec2(0.0f, 1.5f)};
    pePolygonShape wedge;
    wedge.Set(triangle, 3);
    for (float32 x : {-8.0f, 0.0f})
    {
        peBodyDef bd;
        bd.type = pe_dynamicBody;
        bd.position.Set(x, 12.0f);
        world->CreateBody(&bd)->CreateFixture(&wedge, 1.0f);
    }

    peCircleShape ball;
    ball.m_radius = 0.5f;
    for (float32 x : {-6.0f, 0.0f, 6.0f})
    {
        peBodyDef bd;
        bd.type = pe_dynamicBody;
        bd.position.Set(x, 10.0f);
        world->CreateBody(&bd)->CreateFixture(&ball, 1.0f);
    }
    return world;
}

template <std::unique_ptr<peWorld> (*Build)()> void BM_Step(benchmark::State& state)
{
    std::unique_ptr<peWorld> world = Build();
    int32 steps = 0;
    for (auto _ : state)
    {
        if (steps == stepsPerWorld)
        {
            state.PauseTiming();
            world = Build();
            steps = 0;
            state.ResumeTiming();
        }
        world->Step(1.0f / 60.0f, 8, 3);
        ++steps;
    }
}

} // namespace

BENCHMARK_TEMPLATE(BM_Step, BuildChain)->Name("Joints/Chain")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Step, BuildBridge)->Name("Joints/Bridge")->Unit(benchmark::kMillisecond);
