#include "app/scenes/CollisionProcessing.h"

#include "app/framework/SceneKit.h"

#include <algorithm>

namespace
{
// A dynamic body at a random spot above the ground; y takes the first random value.
peBody* MakeDropped(peWorld* world)
{
    float32 y = RandomFloat(2.0f, 35.0f);
    float32 x = RandomFloat(-5.0f, 5.0f);
    return MakeBody(world, pe_dynamicBody, peVec2(x, y));
}

} // namespace

CollisionProcessing::CollisionProcessing()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-50.0f, 0.0f), peVec2(50.0f, 0.0f));

    peVec2 vertices[3] = {peVec2(-1.0f, 0.0f), peVec2(1.0f, 0.0f), peVec2(0.0f, 2.0f)};
    pePolygonShape triangle;
    triangle.Set(vertices, 3);
    MakeDropped(m_world)->CreateFixture(&triangle, 1.0f);

    for (peVec2& vertex : vertices)
    {
        vertex *= 2.0f;
    }
    triangle.Set(vertices, 3);
    MakeDropped(m_world)->CreateFixture(&triangle, 1.0f);

    AddBox(MakeDropped(m_world), 1.0f, 0.5f, 1.0f);
    AddBox(MakeDropped(m_world), 2.0f, 1.0f, 1.0f);
    AddCircle(MakeDropped(m_world), 1.0f, 1.0f);
    AddCircle(MakeDropped(m_world), 2.0f, 1.0f);
}

void CollisionProcessing::Step(Settings* settings)
{
    Test::Step(settings);

    // Bodies cannot be destroyed inside the step, so the contact points recorded during it
    // choose them afterwards: of two touching bodies with mass, the lighter one goes.
    peBody* nuke[maxNuke];
    int32 nukeCount = 0;
    for (int32 i = 0; i < m_contactCount && nukeCount < maxNuke; ++i)
    {
        const RecordedContact& point = m_contactBuffer[i];
        peBody* body1 = point.fixtureA->GetBody();
        peBody* body2 = point.fixtureB->GetBody();
        float32 mass1 = body1->GetMass();
        float32 mass2 = body2->GetMass();
        if (mass1 > 0.0f && mass2 > 0.0f)
        {
            nuke[nukeCount++] = mass2 > mass1 ? body1 : body2;
        }
    }

    // Sorted, a body selected more than once is destroyed once.
    std::sort(nuke, nuke + nukeCount);
    for (int32 i = 0; i < nukeCount; ++i)
    {
        peBody* body = nuke[i];
        if (i > 0 && body == nuke[i - 1])
        {
            continue;
        }
        if (body != m_bombBody)
        {
            m_world->DestroyBody(body);
        }
    }
}
