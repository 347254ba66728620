// Drops a box on the ground and prints its height once a second until it falls asleep, then
// finds the box's top by casting a ray down onto it.
#include "engine/pendra.h"

#include <cstdio>

int main()
{
    peWorld world(peVec2(0.0f, -10.0f));

    peBodyDef groundDef;
    peBody* ground = world.CreateBody(&groundDef);
    peEdgeShape groundShape;
    groundShape.Set(peVec2(-20.0f, 0.0f), peVec2(20.0f, 0.0f));
    ground->CreateFixture(&groundShape, 0.0f);

    peBodyDef boxDef;
    boxDef.type = pe_dynamicBody;
    boxDef.position.Set(0.0f, 4.0f);
    peBody* box = world.CreateBody(&boxDef);
    pePolygonShape boxShape;
    boxShape.SetAsBox(0.5f, 0.5f);
    box->CreateFixture(&boxShape, 1.0f);

    const float32 timeStep = 1.0f / 60.0f;
    for (int32 step = 1; box->IsAwake() && step <= 6000; ++step)
    {
        world.Step(timeStep, 8, 3);
        if (step % 60 == 0 || !box->IsAwake())
        {
            printf("step %4d: height %.3f m%s\n", step, box->GetPosition().y,
                   box->IsAwake() ? "" : " (asleep)");
        }
    }
    if (box->IsAwake())
    {
        return 1;
    }

    // The first thing below a point above the box: its top face, half a metre above its centre.
    peRayCastHit hit;
    if (world.RayCastClosest(peVec2(0.0f, 5.0f), peVec2(0.0f, -1.0f), &hit))
    {
        printf("ray from (0, 5) down hits the %s at height %.3f m\n",
               hit.fixture->GetBody() == box ? "box" : "ground", hit.point.y);
    }
    int32 dynamicBodies = 0;
    for (const peBody* body : world.GetBodies())
    {
        dynamicBodies += body->GetType() == pe_dynamicBody ? 1 : 0;
    }
    printf("%d dynamic body, %d bodies in all\n", dynamicBodies, world.GetBodyCount());
    return 0;
}
