/*
 * Closes off a 20 by 20 m box with four edges and turns gravity off, so circles added by key move
 * only when something pushes them.
 */
#include "app/scenes/Confined.h"

#include "app/framework/SceneKit.h"

Confined::Confined()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-10.0f, 0.0f), peVec2(10.0f, 0.0f));
    AddEdge(ground, peVec2(-10.0f, 0.0f), peVec2(-10.0f, 20.0f));
    AddEdge(ground, peVec2(10.0f, 0.0f), peVec2(10.0f, 20.0f));
    AddEdge(ground, peVec2(-10.0f, 20.0f), peVec2(10.0f, 20.0f));

    m_world->SetGravity(peVec2(0.0f, 0.0f));
}

void Confined::Keyboard(unsigned char key)
{
    if (key != 'c')
    {
        return;
    }

    // y takes the first random number.
    float32 y = 2.0f * RandomUnit() - 1.0f;
    // The centre lands within x -1 to 1 and y 2 to 4, so a circle of radius 2 never starts below
    // the floor. Repeated presses create overlapping circles, which then push each other apart.
    float32 x = 2.0f * RandomUnit() - 1.0f;
    peBody* body = MakeBody(m_world, pe_dynamicBody, peVec2(x, 3.0f + y));
    AddCircle(body, 2.0f, 1.0f, 0.0f, 0.0f);
}

void Confined::Step(Settings* settings)
{
    Test::Step(settings);
    DrawTextLine("Press 'c' to create a circle.");
}
