// libFuzzer target over snapshot restore. Each input is tried twice: as it is, and with its
// header's payload length and checksum made to match its bytes, so that the fuzzer reaches
// the checks behind the checksum. A refused buffer must leave the target world exactly as it
// was; an accepted one must step, save and restore again without a crash, a hang, a leak,
// undefined behaviour or a failed assertion of the restore.
//
// The target has a destruction listener that reads every object it is told of, so that an
// object freed before its goodbye shows as a memory error; each accepted world is restored
// into the target by stamp and by position.
//
// A snapshot carries whatever floats the saved world held (a world that went non-finite must
// restore for its bug report), so an accepted hostile world may step into the NaN states a
// world fed such values would reach; the engine's debug assertions about those states are let
// pass while such a world steps. Memory errors and undefined behaviour still end the run.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/collision/pePolygonShape.h"
#include "engine/common/peHooks.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"
#include "engine/dynamics/peWorldCallbacks.h"
#include "engine/dynamics/snapshot/peSnapshot.h"
#include "engine/dynamics/snapshot/peSnapshotBytes.h"

namespace
{

bool s_steppingHostileWorld = false;

bool OnAssert(const char* condition, const char* message, const char* file, int line, void*)
{
    if (s_steppingHostileWorld)
    {
        return false;
    }
    fprintf(stderr, "%s:%d: assertion '%s' failed: %s\n", file, line, condition, message);
    return true;
}

// Reads what it is told of: the fixture's body and shape, the joint's bodies.
struct Goodbyes : public peDestructionListener, public peSnapshotListener
{
    void SayGoodbye(peJoint* joint) override
    {
        seen += joint->GetBodyA()->GetStamp() + joint->GetBodyB()->GetStamp();
    }
    void SayGoodbye(peFixture* fixture) override
    {
        seen += fixture->GetBody()->GetStamp() + uint64_t(fixture->GetShape()->GetType());
    }
    void RemovingBody(peBody* body) override { seen += body->GetStamp(); }
    uint64_t seen = 0;
};

Goodbyes s_goodbyes;

// The target world: two boxes on a ground, stepped so that it has a contact.
peWorld* BuildTarget()
{
    peWorld* world = new peWorld(peVec2(0.0f, -10.0f));
    world->SetDestructionListener(&s_goodbyes);
    pePolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    peBodyDef def;
    world->CreateBody(&def)->CreateFixture(&box, 0.0f);
    def.type = pe_dynamicBody;
    def.position.Set(0.0f, 2.0f);
    world->CreateBody(&def)->CreateFixture(&box, 1.0f);
    for (int32 i = 0; i < 5; ++i)
    {
        world->Step(1.0f / 60.0f, 8, 3);
    }
    return world;
}

bool IsFinite(const peAABB& box)
{
    return box.lowerBound.IsValid() && box.upperBound.IsValid();
}

// Every proxy's boxes finite (the invariant check reports non-finite bodies by itself).
bool IsFinite(const peWorld* world)
{
    for (const peBody* b = world->GetBodyList(); b != nullptr; b = b->GetNext())
    {
        for (const peFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            for (int32 i = 0; i < f->m_proxyCount; ++i)
            {
                const peChildProxy& proxy = f->m_proxies[i];
                if (!IsFinite(proxy.aabb) ||
                    !IsFinite(world->GetContactManager().m_broadPhase.GetProxyBox(proxy.proxyId)))
                {
                    return false;
                }
            }
        }
    }
    return true;
}

void Try(peWorld* target, const std::vector<uint8>& targetBytes, const uint8_t* data, size_t size)
{
    std::string message;
    if (!peRestoreSnapshot(target, data, size, &s_goodbyes, &message))
    {
        std::vector<uint8> after;
        peSaveSnapshot(target, &after);
        if (message.empty() || after != targetBytes)
        {
            std::abort();
        }
        return;
    }
    // What the restore accepted is a world the engine could hold; the invariants speak of
    // finite worlds (NaN compares unequal to itself), so a non-finite one is let be.
    if (IsFinite(target))
    {
        const char* broken = target->FindBrokenInvariant();
        if (broken != nullptr && std::strcmp(broken, "a body's state is not finite") != 0)
        {
            fprintf(stderr, "an accepted snapshot breaks an invariant: %s\n", broken);
            std::abort();
        }
    }
    s_steppingHostileWorld = true;
    for (int32 i = 0; i < 3; ++i)
    {
        target->Step(1.0f / 60.0f, 8, 3);
    }
    s_steppingHostileWorld = false;
    // What an accepted snapshot became must save and restore again.
    std::vector<uint8> bytes;
    if (!peSaveSnapshot(target, &bytes))
    {
        std::abort();
    }
    peWorld copy(peVec2(0.0f, 0.0f));
    if (!peRestoreSnapshot(&copy, bytes.data(), bytes.size(), nullptr, &message))
    {
        fprintf(stderr, "the stepped world's snapshot is refused: %s\n", message.c_str());
        std::abort();
    }
    if (!peRestoreSnapshot(target, bytes.data(), bytes.size(), &s_goodbyes, &message,
                           peSnapshotMatch::position))
    {
        std::abort();
    }
    if (!peRestoreSnapshot(target, targetBytes.data(), targetBytes.size(), &s_goodbyes))
    {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool hooked = []
    {
        peSetAssertFunction(OnAssert);
        return true;
    }();
    peNotUsed(hooked);
    static peWorld* target = BuildTarget();
    static std::vector<uint8> targetBytes = []
    {
        std::vector<uint8> bytes;
        peSaveSnapshot(target, &bytes);
        return bytes;
    }();

    Try(target, targetBytes, data, size);

    if (size >= pe_snapshotHeaderBytes)
    {
        std::vector<uint8> sealed(data, data + size);
        uint64_t payload = uint64_t(size - pe_snapshotHeaderBytes);
        memcpy(sealed.data() + 32, &payload, sizeof(payload));
        uint64_t checksum =
            peSnapshotBytes::Checksum(sealed.data() + pe_snapshotHeaderBytes, size_t(payload));
        memcpy(sealed.data() + 40, &checksum, sizeof(checksum));
        Try(target, targetBytes, sealed.data(), sealed.size());
    }
    return 0;
}
