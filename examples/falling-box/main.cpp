// Drops a box on the ground and prints its height once a second until it falls asleep.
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
    // These are half extents: the box is 1 m wide, so its centre, the height printed, settles near
    // 0.5 m.
    boxShape.SetAsBox(0.5f, 0.5f);
    box->CreateFixture(&boxShape, 1.0f);

    const float32 timeStep = 1.0f / 60.0f;
    // The cap of 6000 steps, 100 simulated seconds, ends the run even if the box never sleeps.
    for (int32 step = 1; box->IsAwake() && step <= 6000; ++step)
    {
        world.Step(timeStep, 8, 3);
        if (step % 60 == 0 || !box->IsAwake())
        {
            printf("step %4d: height %.3f m%s\n", step, box->GetPosition().y,
                   box->IsAwake() ? "" : " (asleep)");
        }
    }
    // Exit code 1 means the box was still awake at the cap.
    return box->IsAwake() ? 1 : 0;
}
