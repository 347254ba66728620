/*
 * Builds large test worlds in code, steps them and measures how they end up. A caller takes a row
 * of g_largeWorlds, runs its build on an empty world, then hands the same row to StepLargeWorld
 * and MeasureLargeWorld, because the row carries the feeding function and the escape height.
 * Nothing is remembered between calls: the step number passed in decides what is fed.
 */
#include "app/framework/LargeWorlds.h"

#include "app/framework/SceneKit.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"

#include <cstring>

namespace
{

void AddGroundEdge(peWorld* world, float32 left, float32 right)
{
    AddEdge(MakeGround(world), peVec2(left, 0.0f), peVec2(right, 0.0f));
}

// Has the same ground and starting corner as BuildStandingPyramid with 100 rows; only the last
// argument to MakePyramid differs, 0.25 instead of 0.
void BuildGappedPyramid100(peWorld* world)
{
    const int32 rows = 100;
    float32 halfWidth = 0.5625f * float32(rows);
    AddGroundEdge(world, -halfWidth - 20.0f, halfWidth + 20.0f);
    MakePyramid(world, rows, peVec2(-halfWidth + 0.5f, 0.0f), 0.25f);
}

// The table's build pointer takes a world and nothing else, so the row count is fixed as a
// template argument.
template <int32 rows> void BuildStanding(peWorld* world)
{
    BuildStandingPyramid(world, rows);
}

} // namespace

// The row with the null name must stay last, as FindLargeWorld stops there. The grounds lie at y =
// 0, so an escape height of -1 leaves resting bodies uncounted.
const LargeWorld g_largeWorlds[] = {
    {"standing pyramid 20", 500, BuildStanding<20>, nullptr, -1.0f},
    {"standing pyramid 40", 500, BuildStanding<40>, nullptr, -1.0f},
    {"standing pyramid 80", 500, BuildStanding<80>, nullptr, -1.0f},
    {"standing pyramid 100", 500, BuildStanding<100>, nullptr, -1.0f},
    {"standing pyramid 160", 500, BuildStanding<160>, nullptr, -1.0f},
    {"100 pyramids of 10", 500, BuildPyramidRow, nullptr, -1.0f},
    {"gapped pyramid 100", 500, BuildGappedPyramid100, nullptr, -1.0f},
    {"rain", 1000, BuildRain, nullptr, -1.0f},
    // The container's corners reach 4.85 m below the ground's level as it turns.
    {"tumbler", 1000, BuildTumbler, FeedTumbler, -5.0f},
    {nullptr, 0, nullptr, nullptr, 0.0f},
};

// The match is exact and case-sensitive, and name must not be null. The result points into the
// static table, so the caller does not own it.
const LargeWorld* FindLargeWorld(const char* name)
{
    for (const LargeWorld* entry = g_largeWorlds; entry->name != nullptr; ++entry)
    {
        if (strcmp(entry->name, name) == 0)
        {
            return entry;
        }
    }
    return nullptr;
}

void BuildStandingPyramid(peWorld* world, int32 rows)
{
    float32 halfWidth = 0.5625f * float32(rows);
    AddGroundEdge(world, -halfWidth - 20.0f, halfWidth + 20.0f);
    MakePyramid(world, rows, peVec2(-halfWidth + 0.5f, 0.0f), 0.0f);
}

void BuildPyramidRow(peWorld* world)
{
    const int32 count = 100;
    const float32 spacing = 12.0f;
    // The pyramids are placed from x = 0 to 12 * 99 = 1188, and the ground runs from -20 to 1220.
    AddGroundEdge(world, -20.0f, spacing * float32(count) + 20.0f);
    for (int32 i = 0; i < count; ++i)
    {
        MakePyramid(world, 10, peVec2(spacing * float32(i), 0.0f), 0.0f);
    }
}

void BuildRain(peWorld* world)
{
    peBody* ground = MakeGround(world);
    AddEdge(ground, peVec2(-20.0f, 0.0f), peVec2(20.0f, 0.0f));
    AddEdge(ground, peVec2(-20.0f, 0.0f), peVec2(-20.0f, 60.0f));
    AddEdge(ground, peVec2(20.0f, 0.0f), peVec2(20.0f, 60.0f));
    for (int32 layer = 0; layer < 50; ++layer)
    {
        // Odd layers shifted by a third of the spacing so the drops do not land on each other.
        float32 shift = (layer & 1) != 0 ? 0.3f : 0.0f;
        for (int32 column = 0; column < 40; ++column)
        {
            // Columns run from x = -19 to 18.05, or 18.35 when shifted, so the circles start clear
            // of the walls at -20 and 20. Layers start from y = 4 to 53, below the wall tops at
            // 60.
            peVec2 position(-19.0f + 0.95f * float32(column) + shift, 4.0f + float32(layer));
            AddCircle(MakeBody(world, pe_dynamicBody, position), 0.25f, 1.0f);
        }
    }
}

void BuildTumbler(peWorld* world)
{
    peBody* ground = MakeGround(world);
    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.allowSleep = false;
    bd.position.Set(0.0f, 10.0f);
    peBody* container = world->CreateBody(&bd);
    pePolygonShape wall;
    wall.SetAsBox(0.5f, 10.0f, peVec2(10.0f, 0.0f), 0.0f);
    container->CreateFixture(&wall, 5.0f);
    wall.SetAsBox(0.5f, 10.0f, peVec2(-10.0f, 0.0f), 0.0f);
    container->CreateFixture(&wall, 5.0f);
    wall.SetAsBox(10.0f, 0.5f, peVec2(0.0f, 10.0f), 0.0f);
    container->CreateFixture(&wall, 5.0f);
    wall.SetAsBox(10.0f, 0.5f, peVec2(0.0f, -10.0f), 0.0f);
    container->CreateFixture(&wall, 5.0f);

    peRevoluteJointDef jd;
    // The anchor is the container's own position, so it turns about its centre. At 0.05π rad/s,
    // 1000 steps turn it by 150 degrees.
    jd.Initialize(ground, container, peVec2(0.0f, 10.0f));
    jd.enableMotor = true;
    jd.motorSpeed = 0.05f * pe_piValue;
    jd.maxMotorTorque = 1.0e8f;
    world->CreateJoint(&jd);
}

void FeedTumbler(peWorld* world, int32 step)
{
    if (step < 800)
    {
        AddBox(MakeBody(world, pe_dynamicBody, peVec2(0.0f, 10.0f)), 0.125f, 0.125f, 1.0f);
    }
}

// Numbers run from first to first + count - 1, so steps 0 to 399 followed by 400 to 999 feed the
// same boxes as one run of 1000.
void StepLargeWorld(const LargeWorld& entry, peWorld* world, int32 first, int32 count)
{
    for (int32 i = first; i < first + count; ++i)
    {
        if (entry.beforeStep != nullptr)
        {
            entry.beforeStep(world, i);
        }
        world->Step(largeWorldTimeStep, 8, 3);
    }
}

LargeWorldState MeasureLargeWorld(const LargeWorld& entry, const peWorld* world)
{
    LargeWorldState state = {0, 0, -1.0e30f, 0};
    for (const peBody* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // The tumbler's container is dynamic and is counted too: after 1000 steps from 0 there are
        // 801 bodies. With no dynamic body, top stays at -1.0e30.
        if (body->GetType() != pe_dynamicBody)
        {
            continue;
        }
        ++state.bodies;
        state.awake += body->IsAwake() ? 1 : 0;
        float32 y = body->GetPosition().y;
        state.top = y > state.top ? y : state.top;
        state.escaped += y < entry.escapeHeight ? 1 : 0;
    }
    return state;
}
