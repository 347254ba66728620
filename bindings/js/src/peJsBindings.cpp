// The engine's calls as embind exports. Objects travel as addresses; the package's JavaScript
// (bindings/js/lib) validates every argument and every handle before it calls in here, so these
// functions trust what they get and stay thin.

#include "bindings/js/src/peJsObjects.h"
#include "bindings/js/src/peJsDefinition.h"
#include "bindings/js/src/peJsWorld.h"

#include "engine/dynamics/snapshot/peSnapshot.h"
#include "engine/dynamics/solver/peSolverSettings.h"
#include "engine/pendra.h"

#include <emscripten/bind.h>

#include <malloc.h>

#include <string>
#include <vector>

using emscripten::val;

namespace
{

// The world.

void WorldStep(peJsWorld& world, float32 timeStep, int32 velocityIterations,
               int32 positionIterations)
{
    world.World()->Step(timeStep, velocityIterations, positionIterations);
}

// The same steps looped inside the module: what JavaScript-driven stepping is measured against.
void WorldStepMany(peJsWorld& world, float32 timeStep, int32 velocityIterations,
                   int32 positionIterations, int32 count)
{
    for (int32 i = 0; i < count; ++i)
    {
        world.World()->Step(timeStep, velocityIterations, positionIterations);
    }
}

void WorldSettings(peJsWorld& world)
{
    const peWorld* w = world.World();
    float* out = peJsScratch();
    out[0] = w->GetGravity().x;
    out[1] = w->GetGravity().y;
    out[2] = w->GetAllowSleeping() ? 1.0f : 0.0f;
    out[3] = w->GetWarmStarting() ? 1.0f : 0.0f;
    out[4] = w->GetContinuousPhysics() ? 1.0f : 0.0f;
    out[5] = w->GetSubStepping() ? 1.0f : 0.0f;
    out[6] = w->GetAutoClearForces() ? 1.0f : 0.0f;
    out[7] = float(w->GetBodyCount());
    out[8] = float(w->GetJointCount());
    out[9] = float(w->GetContactCount());
    out[10] = float(w->GetProxyCount());
    out[11] = float(w->GetTreeHeight());
    out[14] = w->IsLocked() ? 1.0f : 0.0f;
    out[15] = float(w->GetWorkerCount());
}

// Apart from the settings: both walk the whole tree, and the settings are read on every call
// that must refuse a locked world.
void WorldTreeStats(peJsWorld& world)
{
    const peWorld* w = world.World();
    float* out = peJsScratch();
    out[0] = float(w->GetTreeBalance());
    out[1] = w->GetTreeQuality();
}

bool WorldLocked(peJsWorld& world)
{
    return world.World()->IsLocked();
}

void WorldProfile(peJsWorld& world)
{
    const peProfile& p = world.World()->GetProfile();
    float* out = peJsScratch();
    out[0] = p.step;
    out[1] = p.collide;
    out[2] = p.solve;
    out[3] = p.solveInit;
    out[4] = p.solveVelocity;
    out[5] = p.solvePosition;
    out[6] = p.solveTOI;
    out[7] = p.broadphase;
}

void WorldSet(peJsWorld& world, int32 setting, float32 a, float32 b)
{
    peWorld* w = world.World();
    switch (setting)
    {
    case 0: w->SetGravity(peVec2(a, b)); break;
    case 1: w->SetAllowSleeping(a != 0.0f); break;
    case 2: w->SetWarmStarting(a != 0.0f); break;
    case 3: w->SetContinuousPhysics(a != 0.0f); break;
    case 4: w->SetSubStepping(a != 0.0f); break;
    case 5: w->SetAutoClearForces(a != 0.0f); break;
    case 6: w->ClearForces(); break;
    case 7: w->SetWorkerCount(int32(a)); break;
    default: break;
    }
}

val WorldBodies(peJsWorld& world)
{
    val list = val::array();
    int32 i = 0;
    for (peBody* b = world.World()->GetBodyList(); b != nullptr; b = b->GetNext())
    {
        list.set(i++, peJsAddressOf(b));
    }
    return list;
}

val WorldJoints(peJsWorld& world)
{
    val list = val::array();
    int32 i = 0;
    for (peJoint* j = world.World()->GetJointList(); j != nullptr; j = j->GetNext())
    {
        list.set(i++, peJsAddressOf(j));
    }
    return list;
}

val WorldContacts(peJsWorld& world)
{
    val list = val::array();
    int32 i = 0;
    for (peContact* c = world.World()->GetContactList(); c != nullptr; c = c->GetNext())
    {
        list.set(i++, peJsAddressOf(c));
    }
    return list;
}

// Every body's position, angle, velocity and angular velocity in body-list order, six floats
// each, in a buffer the world keeps; returns its address (the count is the body count).
std::vector<float>& StateBuffer()
{
    static std::vector<float> buffer;
    return buffer;
}

peJsAddress WorldBodyStates(peJsWorld& world)
{
    std::vector<float>& buffer = StateBuffer();
    buffer.resize(size_t(6 * world.World()->GetBodyCount()) + 1);
    size_t k = 0;
    for (const peBody* b = world.World()->GetBodyList(); b != nullptr; b = b->GetNext())
    {
        buffer[k++] = b->GetPosition().x;
        buffer[k++] = b->GetPosition().y;
        buffer[k++] = b->GetAngle();
        buffer[k++] = b->GetLinearVelocity().x;
        buffer[k++] = b->GetLinearVelocity().y;
        buffer[k++] = b->GetAngularVelocity();
    }
    return peJsAddressOf(buffer.data());
}

class JsQuery : public peQueryCallback
{
public:
    explicit JsQuery(val& dispatcher) : m_dispatcher(dispatcher) {}
    bool ReportFixture(peFixture* fixture) override
    {
        return m_dispatcher.call<bool>("queryReport", peJsAddressOf(fixture));
    }

private:
    val& m_dispatcher;
};

class JsRayCast : public peRayCastCallback
{
public:
    explicit JsRayCast(val& dispatcher) : m_dispatcher(dispatcher) {}
    float32 ReportFixture(peFixture* fixture, const peVec2& point, const peVec2& normal,
                          float32 fraction) override
    {
        float* out = peJsScratch();
        out[0] = point.x;
        out[1] = point.y;
        out[2] = normal.x;
        out[3] = normal.y;
        out[4] = fraction;
        return m_dispatcher.call<float>("rayReport", peJsAddressOf(fixture));
    }

private:
    val& m_dispatcher;
};

void WorldQuery(peJsWorld& world, float32 lowerX, float32 lowerY, float32 upperX,
                float32 upperY, val dispatcher)
{
    JsQuery query(dispatcher);
    peAABB box;
    box.lowerBound.Set(lowerX, lowerY);
    box.upperBound.Set(upperX, upperY);
    world.World()->QueryAABB(&query, box);
}

void WorldRayCast(peJsWorld& world, float32 x1, float32 y1, float32 x2, float32 y2,
                  val dispatcher)
{
    JsRayCast ray(dispatcher);
    world.World()->RayCast(&ray, peVec2(x1, y1), peVec2(x2, y2));
}

peJsAddress WorldCreateBody(peJsWorld& world, val def)
{
    return peJsAddressOf(peJsCreateBody(world.World(), def));
}

void WorldDestroyBody(peJsWorld& world, peJsAddress body)
{
    world.World()->DestroyBody(peJsFrom<peBody>(body));
}

peJsAddress WorldCreateJoint(peJsWorld& world, val def)
{
    return peJsAddressOf(peJsCreateJoint(world.World(), def));
}

void WorldDestroyJoint(peJsWorld& world, peJsAddress joint)
{
    world.World()->DestroyJoint(peJsFrom<peJoint>(joint));
}

// Moves the origin to (x, y): every position becomes position − (x, y), contacts and
// joints carry on (peWorld::ShiftOrigin).
void WorldShiftOrigin(peJsWorld& world, float32 x, float32 y)
{
    world.World()->ShiftOrigin(peVec2(x, y));
}

// Snapshots: a JavaScript copy of the bytes, so that the module keeps no buffer sized by the
// largest world ever saved (the writer reserves by an estimate).
val WorldSaveSnapshot(peJsWorld& world)
{
    std::vector<uint8> bytes;
    if (!peSaveSnapshot(world.World(), &bytes))
    {
        return val::null();
    }
    return val::global("Uint8Array").new_(emscripten::typed_memory_view(bytes.size(), bytes.data()));
}

/// The empty string when the world now holds the snapshot's state, else why it was refused.
std::string WorldRestoreSnapshot(peJsWorld& world, const std::string& bytes)
{
    std::string message;
    if (!peRestoreSnapshot(world.World(), bytes.data(), bytes.size(), nullptr, &message))
    {
        return message.empty() ? std::string("the snapshot was refused") : message;
    }
    return "";
}

// The solver choice and tuning: absent members keep the world's current settings. The empty
// string when they were taken, else what is wrong with them.
std::string WorldSetSolverSettings(peJsWorld& world, val def)
{
    peSolverSettings settings = world.World()->GetSolverSettings();
    if (peJsHas(def, "kind"))
    {
        settings.kind = peSolverKind(def["kind"].as<int32>());
    }
    for (auto field : {std::make_pair("subSteps", &settings.subSteps),
                       std::make_pair("jointIterations", &settings.jointIterations),
                       std::make_pair("relaxIterations", &settings.relaxIterations)})
    {
        if (peJsHas(def, field.first))
        {
            *field.second = def[field.first].as<int32>();
        }
    }
    peJsRead(def, "contactHertz", &settings.contactHertz);
    peJsRead(def, "contactDampingRatio", &settings.contactDampingRatio);
    peJsRead(def, "pushoutSpeed", &settings.pushoutSpeed);
    peJsRead(def, "jointHertz", &settings.jointHertz);
    peJsRead(def, "jointDampingRatio", &settings.jointDampingRatio);
    peJsRead(def, "restitutionThreshold", &settings.restitutionThreshold);
    if (const char* problem = peCheckSolverSettings(settings))
    {
        return problem;
    }
    world.World()->SetSolverSettings(settings);
    return "";
}

void WorldSolverSettings(peJsWorld& world)
{
    const peSolverSettings& s = world.World()->GetSolverSettings();
    float* out = peJsScratch();
    out[0] = float(int32(s.kind));
    out[1] = float(s.subSteps);
    out[2] = s.contactHertz;
    out[3] = s.contactDampingRatio;
    out[4] = s.pushoutSpeed;
    out[5] = s.jointHertz;
    out[6] = s.jointDampingRatio;
    out[7] = float(s.jointIterations);
    out[8] = float(s.relaxIterations);
    out[9] = s.restitutionThreshold;
}

/// Bytes the module's allocator holds for live allocations: flat over create-destroy cycles.
int32 HeapInUse()
{
    return int32(mallinfo().uordblks);
}

peJsAddress ScratchAddress()
{
    return peJsAddressOf(peJsScratch());
}

} // namespace

EMSCRIPTEN_BINDINGS(pendra)
{
    using namespace emscripten;

    class_<peJsWorld>("World")
        .constructor<float32, float32, val>()
        .function("load", &peJsWorld::Load)
        .function("save", &peJsWorld::Save)
        .function("address", &peJsWorld::Address)
        .function("setCallbacks", &peJsWorld::SetCallbacks)
        .function("draw", &peJsWorld::Draw)
        .function("step", &WorldStep)
        .function("stepMany", &WorldStepMany)
        .function("settings", &WorldSettings)
        .function("treeStats", &WorldTreeStats)
        .function("locked", &WorldLocked)
        .function("profile", &WorldProfile)
        .function("set", &WorldSet)
        .function("bodies", &WorldBodies)
        .function("joints", &WorldJoints)
        .function("contacts", &WorldContacts)
        .function("bodyStates", &WorldBodyStates)
        .function("queryAABB", &WorldQuery)
        .function("rayCast", &WorldRayCast)
        .function("createBody", &WorldCreateBody)
        .function("destroyBody", &WorldDestroyBody)
        .function("createJoint", &WorldCreateJoint)
        .function("destroyJoint", &WorldDestroyJoint)
        .function("shiftOrigin", &WorldShiftOrigin)
        .function("saveSnapshot", &WorldSaveSnapshot)
        .function("restoreSnapshot", &WorldRestoreSnapshot)
        .function("setSolverSettings", &WorldSetSolverSettings)
        .function("solverSettings", &WorldSolverSettings);

    function("scratch", &ScratchAddress);
    function("heapInUse", &HeapInUse);
    peJsBindObjects();
    peJsBindJoints();
    peJsBindCollision();
    peJsBindTree();
}
