// Builds a world with a pendulum, saves it as JSON, loads it back, steps both worlds and
// prints whether their checksums agree.
#include "engine/pendra.h"
#include "serialization/peJson.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace
{
uint64_t Mix(uint64_t hash, float32 value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
    {
        hash ^= (bits >> (8 * i)) & 0xFFu;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Every body's position, angle and velocities, bit for bit. Reading a document creates the
// bodies in another order than the original's list, so the bodies' hashes are summed.
uint64_t Checksum(const peWorld* world)
{
    uint64_t sum = 0;
    for (const peBody* body : world->GetBodies())
    {
        uint64_t hash = 14695981039346656037ull;
        hash = Mix(hash, body->GetPosition().x);
        hash = Mix(hash, body->GetPosition().y);
        hash = Mix(hash, body->GetAngle());
        hash = Mix(hash, body->GetLinearVelocity().x);
        hash = Mix(hash, body->GetLinearVelocity().y);
        hash = Mix(hash, body->GetAngularVelocity());
        sum += hash;
    }
    return sum;
}

void BuildPendulum(peWorld* world)
{
    peBodyDef groundDef;
    peBody* ground = world->CreateBody(&groundDef);

    peBodyDef bobDef;
    bobDef.type = pe_dynamicBody;
    bobDef.position.Set(3.0f, 10.0f);
    peBody* bob = world->CreateBody(&bobDef);
    peCircleShape bobShape;
    bobShape.m_radius = 0.5f;
    bob->CreateFixture(&bobShape, 2.0f);

    peRevoluteJointDef hinge;
    hinge.Initialize(ground, bob, peVec2(0.0f, 10.0f));
    // The typed call gives the revolute joint itself, with no cast.
    peRevoluteJoint* joint = world->CreateJoint(&hinge);
    printf("hinge at angle %.3f rad\n", joint->GetJointAngle());
}
} // namespace

int main()
{
    peWorld original(peVec2(0.0f, -10.0f));
    BuildPendulum(&original);

    // Hexadecimal floats keep every bit of the state. The document holds no solver state
    // (warm-starting impulses, contacts), so it is taken before the first step. Nor does it
    // keep the order of the world's lists: once bodies touch, a copy's results drift from the
    // original's. A document describes a scene; an exact snapshot continues a run.
    peJson writer(false);
    std::string document = writer.writeToString(&original);
    peJson reader(false);
    std::unique_ptr<peWorld> copy = reader.readWorldFromString(document);
    if (!copy)
    {
        printf("the document did not read back\n");
        return 1;
    }

    for (int32 i = 0; i < 120; ++i)
    {
        original.Step(1.0f / 60.0f, 8, 3);
        copy->Step(1.0f / 60.0f, 8, 3);
    }
    uint64_t a = Checksum(&original);
    uint64_t b = Checksum(copy.get());
    printf("original %016llx, copy %016llx: %s\n", (unsigned long long)a, (unsigned long long)b,
           a == b ? "checksums agree" : "checksums differ");
    return a == b ? 0 : 1;
}
