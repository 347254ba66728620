// libFuzzer target: any text given to the JSON reader must give null or a world
// that holds only finite states, and that steps, writes and is destroyed without a
// crash, a hang, a leak, undefined behaviour or a failed engine assertion. Finite
// but extreme values may still drive a world to non-finite states in single
// precision once it steps; the step must survive that too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peWorld.h"
#include "serialization/peJson.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    (void)argc;
    (void)argv;
    // The reader reports every skipped element on standard output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
    {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Both encodings matter only for writing; reading accepts both.
    peJson json(size % 2 == 0);
    peWorld* world = json.readFromString(text);
    if (world == nullptr)
    {
        return 0;
    }
    // A non-finite state right after loading is a value the reader should have refused.
    for (const peBody* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        const float32 mass = body->GetMass();
        const float32 inertia = body->GetInertia();
        // What the engine inverts is the inertia about the centre of mass, and only for a
        // body that may turn; the inertia about the origin of a fixed-rotation body may be
        // tiny without harm.
        const peVec2 localCenter = body->GetLocalCenter();
        const float32 centralInertia = inertia - mass * peDot(localCenter, localCenter);
        const bool turns = body->GetType() == pe_dynamicBody && !body->IsFixedRotation();
        if (!body->GetPosition().IsValid() || !peIsValid(body->GetAngle()) ||
            !body->GetWorldCenter().IsValid() || !body->GetLinearVelocity().IsValid() ||
            !peIsValid(body->GetAngularVelocity()) || !peIsValid(mass) || !peIsValid(inertia) ||
            (mass > 0.0f && !peIsValid(1.0f / mass)) ||
            (turns && centralInertia > 0.0f && !peIsValid(1.0f / centralInertia)))
        {
            std::abort();
        }
    }
    for (int step = 0; step < 4; ++step)
    {
        world->Step(1.0f / 60.0f, 8, 3);
    }
    json.writeToString(world);
    delete world;
    return 0;
}
