/*
 * Sets several character shapes down on different kinds of static ground to compare how they slide
 * and land. The two helpers keep the variants uniform: AddChain makes open or closed outlines, and
 * MakeCharacter makes bodies that stay upright and awake. One further circle is built by hand,
 * kept in m_character, and given a fresh sideways speed by Step before every simulation step.
 */
#include "app/scenes/CharacterCollision.h"

#include "app/framework/SceneKit.h"
#include "engine/collision/peChainShape.h"

namespace
{
// A loop also joins the last point back to the first, while an open chain leaves its two ends
// unconnected.
peFixture* AddChain(peBody* body, const peVec2* points, int32 count, bool closed)
{
    peChainShape shape;
    if (closed)
    {
        shape.CreateLoop(points, count);
    }
    else
    {
        shape.CreateChain(points, count);
    }
    return body->CreateFixture(&shape, 0.0f);
}

peBody* MakeCharacter(peWorld* world, const peVec2& position, const peShape& shape)
{
    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.position = position;
    // Without this, a box meeting an edge could tip over instead of staying upright like a
    // character.
    bd.fixedRotation = true;
    bd.allowSleep = false;
    peBody* body = world->CreateBody(&bd);

    peFixtureDef fd;
    fd.shape = &shape;
    fd.density = 20.0f;
    body->CreateFixture(&fd);
    return body;
}
} // namespace

CharacterCollision::CharacterCollision()
{
    AddEdge(MakeGround(m_world), peVec2(-20.0f, 0.0f), peVec2(20.0f, 0.0f));

    // Collinear edges that know nothing of each other: boxes may catch on their joints.
    peBody* looseEdges = MakeGround(m_world);
    AddEdge(looseEdges, peVec2(-8.0f, 1.0f), peVec2(-6.0f, 1.0f));
    AddEdge(looseEdges, peVec2(-6.0f, 1.0f), peVec2(-4.0f, 1.0f));
    AddEdge(looseEdges, peVec2(-4.0f, 1.0f), peVec2(-2.0f, 1.0f));

    const peVec2 bend[4] = {peVec2(5.0f, 7.0f), peVec2(6.0f, 8.0f), peVec2(7.0f, 8.0f),
                            peVec2(8.0f, 7.0f)};
    // The body is turned by 45 degrees about the world origin, so the points do not lie where they
    // are written: (5, 7) ends up at about (-1.41, 8.49).
    AddChain(MakeBody(m_world, pe_staticBody, peVec2(0.0f, 0.0f), 0.25f * pe_piValue), bend, 4, false);

    peBody* tiles = MakeGround(m_world);
    // Tiles 2 m wide at a spacing of 2 m touch side by side, covering x from 3 to 9 with seams at
    // 5 and 7 and a flat top at y = 4.
    for (float32 x : {4.0f, 6.0f, 8.0f})
    {
        AddBox(tiles, 1.0f, 1.0f, peVec2(x, 3.0f), 0.0f, 0.0f);
    }

    const peVec2 square[4] = {peVec2(-1.0f, 3.0f), peVec2(1.0f, 3.0f), peVec2(1.0f, 5.0f),
                              peVec2(-1.0f, 5.0f)};
    AddChain(MakeGround(m_world), square, 4, true);

    const peVec2 hills[10] = {peVec2(0.0f, 0.0f),  peVec2(6.0f, 0.0f),  peVec2(6.0f, 2.0f),
                              peVec2(4.0f, 1.0f),  peVec2(2.0f, 2.0f),  peVec2(0.0f, 2.0f),
                              peVec2(-2.0f, 2.0f), peVec2(-4.0f, 3.0f), peVec2(-6.0f, 2.0f),
                              peVec2(-6.0f, 0.0f)};
    // The points are relative to the body, so the peak at (-4, 3) stands at (-14, 7) in the world.
    AddChain(MakeBody(m_world, pe_staticBody, peVec2(-10.0f, 4.0f)), hills, 10, true);

    pePolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    MakeCharacter(m_world, peVec2(-3.0f, 8.0f), box);

    box.SetAsBox(0.25f, 0.25f);
    MakeCharacter(m_world, peVec2(-5.0f, 5.0f), box);

    peVec2 corners[6];
    float32 angle = 0.0f;
    const float32 delta = pe_piValue / 3.0f;
    for (peVec2& corner : corners)
    {
        // Corners lie every 60 degrees on a circle of radius 0.5, starting at (0.5, 0) and
        // followed by about (0.25, 0.43).
        corner.Set(0.5f * cosf(angle), 0.5f * sinf(angle));
        angle += delta;
    }
    pePolygonShape hexagon;
    hexagon.Set(corners, 6);
    MakeCharacter(m_world, peVec2(-5.0f, 8.0f), hexagon);

    peCircleShape circle;
    circle.m_radius = 0.5f;
    MakeCharacter(m_world, peVec2(3.0f, 5.0f), circle);

    // Not made by MakeCharacter because its rotation must stay free: with friction 1 this circle
    // can roll over the hills.
    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.position.Set(-7.0f, 6.0f);
    bd.allowSleep = false;
    m_character = m_world->CreateBody(&bd);
    AddCircle(m_character, 0.25f, 20.0f, 1.0f);
}

void CharacterCollision::Step(Settings* settings)
{
    // Only x is overwritten. Keeping the current y lets gravity and the slopes still decide the
    // vertical motion, and setting the speed before the base step makes that step use it.
    peVec2 v = m_character->GetLinearVelocity();
    v.x = -5.0f;
    m_character->SetLinearVelocity(v);

    Test::Step(settings);
    DrawTextLine("This tests various character collision shapes.");
    DrawTextLine("Limitation: square and hexagon can snag on aligned boxes.");
    DrawTextLine("Feature: edge chains have smooth collision inside and out.");
}
