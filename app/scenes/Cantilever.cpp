#include "app/scenes/Cantilever.h"

#include "app/framework/SceneKit.h"
#include "engine/dynamics/joints/peWeldJoint.h"

namespace
{
// A row of count planks of half-widths hx × 0.125, the first centred at start, one plank
// length apart. Each plank is welded at its left end to the one before it, the first to
// anchor unless anchor is null. Welds with frequency 0 are rigid.
void MakeWeldedRow(peWorld* world, peBody* anchor, float32 hx, const peVec2& start, int32 count,
                   float32 frequencyHz, float32 dampingRatio, peBody** planks)
{
    pePolygonShape plank;
    plank.SetAsBox(hx, 0.125f);
    peFixtureDef fd;
    fd.shape = &plank;
    fd.density = 20.0f;
    fd.friction = 0.2f;

    peWeldJointDef jd;
    jd.frequencyHz = frequencyHz;
    jd.dampingRatio = dampingRatio;

    peBody* previous = anchor;
    for (int32 i = 0; i < count; ++i)
    {
        peVec2 position(start.x + 2.0f * hx * i, start.y);
        peBody* body = MakeBody(world, pe_dynamicBody, position);
        body->CreateFixture(&fd);

        if (previous != nullptr)
        {
            jd.Initialize(previous, body, peVec2(position.x - hx, position.y));
            world->CreateJoint(&jd);
        }
        planks[i] = body;
        previous = body;
    }
}
} // namespace

Cantilever::Cantilever()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    MakeWeldedRow(m_world, ground, 0.5f, peVec2(-14.5f, 5.0f), e_rigidCount, 0.0f, 0.0f, m_rigid);
    MakeWeldedRow(m_world, ground, 1.0f, peVec2(-14.0f, 15.0f), e_springyCount, 5.0f, 0.7f,
                  m_springy);
    MakeWeldedRow(m_world, nullptr, 0.5f, peVec2(-4.5f, 5.0f), e_chainCount, 0.0f, 0.0f,
                  m_freeChain);
    MakeWeldedRow(m_world, nullptr, 0.5f, peVec2(5.5f, 10.0f), e_chainCount, 8.0f, 0.7f,
                  m_freeSpringy);

    peVec2 vertices[3];
    vertices[0].Set(-0.5f, 0.0f);
    vertices[1].Set(0.5f, 0.0f);
    vertices[2].Set(0.0f, 1.5f);
    pePolygonShape triangle;
    triangle.Set(vertices, 3);
    MakeBody(m_world, pe_dynamicBody, peVec2(-8.0f, 12.0f))->CreateFixture(&triangle, 1.0f);
    MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 12.0f))->CreateFixture(&triangle, 1.0f);

    AddCircle(MakeBody(m_world, pe_dynamicBody, peVec2(-6.0f, 10.0f)), 0.5f, 1.0f);
    AddCircle(MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 10.0f)), 0.5f, 1.0f);
}
