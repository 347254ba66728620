// Rollback into the world a snapshot came from: objects are matched by creation stamp, so
// whatever was created or destroyed after the save, the objects that existed at the save are
// the same objects afterwards (pointers and user data), the ones destroyed meanwhile come back,
// the newer ones go with their listeners told, and the world continues as if never diverted.

#include "engine/dynamics/snapshot/peSnapshot.h"
#include "engine/dynamics/snapshot/peSnapshotBytes.h"
#include "tests/dynamics/snapshot/peSnapshotTestSupport.h"

#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/dynamics/joints/peDistanceJoint.h"
#include "engine/dynamics/joints/peMouseJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"
#include "engine/dynamics/peWorldCallbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using namespace peSnapshotTest;

// A ground, six boxes in a row (the first three settle and sleep), a hinge between boxes 3
// and 4, a rope between 4 and 5, and a mouse joint dragging box 5 (when dragging).
struct RollbackWorld
{
    peBody* ground = nullptr;
    std::vector<peBody*> boxes;
    peJoint* hinge = nullptr;
    peJoint* rope = nullptr;
    peMouseJoint* drag = nullptr;
};

peBody* AddBody(peWorld* world, float32 x, float32 y, const peShape& shape)
{
    peBodyDef def;
    def.type = pe_dynamicBody;
    def.position.Set(x, y);
    peBody* body = world->CreateBody(&def);
    body->CreateFixture(&shape, 1.0f);
    return body;
}

peBody* AddBox(peWorld* world, float32 x, float32 y)
{
    pePolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    return AddBody(world, x, y, box);
}

peBody* AddBall(peWorld* world, float32 x, float32 y)
{
    peCircleShape circle;
    circle.m_radius = 0.4f;
    return AddBody(world, x, y, circle);
}

peMouseJoint* StartDrag(peWorld* world, const RollbackWorld& w)
{
    peMouseJointDef def;
    def.bodyA = w.ground;
    def.bodyB = w.boxes[5];
    def.target = w.boxes[5]->GetPosition();
    def.maxForce = 500.0f;
    peMouseJoint* drag = static_cast<peMouseJoint*>(world->CreateJoint(&def));
    drag->SetTarget(w.boxes[5]->GetPosition() + peVec2(1.0f, 2.0f));
    return drag;
}

RollbackWorld BuildRollbackWorld(peWorld* world, bool dragging)
{
    RollbackWorld w;
    peBodyDef groundDef;
    w.ground = world->CreateBody(&groundDef);
    peEdgeShape floor;
    floor.Set(peVec2(-30.0f, 0.0f), peVec2(30.0f, 0.0f));
    w.ground->CreateFixture(&floor, 0.0f);
    for (int32 i = 0; i < 6; ++i)
    {
        w.boxes.push_back(AddBox(world, -7.5f + 3.0f * float32(i), 0.5f + (i < 3 ? 0.0f : 2.0f)));
    }
    peRevoluteJointDef hinge;
    hinge.Initialize(w.boxes[3], w.boxes[4], peVec2(-1.0f, 2.5f));
    w.hinge = world->CreateJoint(&hinge);
    peDistanceJointDef rope;
    rope.Initialize(w.boxes[4], w.boxes[5], w.boxes[4]->GetPosition(), w.boxes[5]->GetPosition());
    rope.frequencyHz = 3.0f;
    w.rope = world->CreateJoint(&rope);
    if (dragging)
    {
        w.drag = StartDrag(world, w);
    }
    return w;
}

// The program's side of a rollback: every object it was told was going, checked while it is
// still whole, and every object the restore reported.
struct Program : public peDestructionListener, public peSnapshotListener
{
    explicit Program(peWorld* world) : world(world) {}
    void SayGoodbye(peJoint* joint) override
    {
        EXPECT_TRUE(world->IsLocked()) << "the world may change while a listener is told";
        EXPECT_NE(joint->GetBodyA(), nullptr);
        goneJoints.insert(joint);
    }
    void SayGoodbye(peFixture* fixture) override
    {
        EXPECT_TRUE(world->IsLocked());
        EXPECT_NE(fixture->GetBody(), nullptr);
        EXPECT_NE(fixture->GetShape(), nullptr) << "a fixture told of its end is not whole";
        goneFixtures.insert(fixture);
    }
    void RemovingBody(peBody* body) override
    {
        EXPECT_TRUE(world->IsLocked());
        goneBodies.insert(body);
    }
    void RestoredBody(peBody* body, int32) override { restored.insert(body); }
    void RestoredFixture(peFixture* fixture, int32, int32) override { restored.insert(fixture); }
    void RestoredJoint(peJoint* joint, int32) override { restored.insert(joint); }

    void Forget()
    {
        goneJoints.clear();
        goneFixtures.clear();
        goneBodies.clear();
        restored.clear();
    }

    peWorld* world;
    std::set<const void*> goneJoints, goneFixtures, goneBodies, restored;
};

// Every object of the world by stamp, of one kind.
struct Objects
{
    std::map<uint64_t, const void*> bodies, fixtures, joints;
    std::map<uint64_t, void*> userData;
};

Objects ObjectsOf(peWorld& world)
{
    Objects objects;
    for (peBody* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
    {
        EXPECT_TRUE(objects.bodies.emplace(b->GetStamp(), b).second) << "a stamp is shared";
        objects.userData[b->GetStamp()] = b->GetUserData();
        for (peFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            EXPECT_TRUE(objects.fixtures.emplace(f->GetStamp(), f).second);
            objects.userData[f->GetStamp()] = f->GetUserData();
        }
    }
    for (peJoint* j = world.GetJointList(); j != nullptr; j = j->GetNext())
    {
        EXPECT_TRUE(objects.joints.emplace(j->GetStamp(), j).second);
        objects.userData[j->GetStamp()] = j->GetUserData();
    }
    return objects;
}

// Each object's user data names its stamp, as a program's own records would.
void MarkEveryObject(peWorld& world)
{
    for (peBody* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
    {
        b->SetUserData(reinterpret_cast<void*>(uintptr_t(b->GetStamp())));
        for (peFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            f->SetUserData(reinterpret_cast<void*>(uintptr_t(f->GetStamp())));
        }
    }
    for (peJoint* j = world.GetJointList(); j != nullptr; j = j->GetNext())
    {
        j->SetUserData(reinterpret_cast<void*>(uintptr_t(j->GetStamp())));
    }
}

// The objects of now that the save did not have.
std::set<const void*> Newer(const std::map<uint64_t, const void*>& now,
                            const std::map<uint64_t, const void*>& saved)
{
    std::set<const void*> newer;
    for (const auto& entry : now)
    {
        if (saved.count(entry.first) == 0)
        {
            newer.insert(entry.second);
        }
    }
    return newer;
}

// Bodies in list order, position and velocity bit for bit.
void ExpectSameMotion(peWorld& expected, peWorld& actual)
{
    ASSERT_EQ(expected.GetBodyCount(), actual.GetBodyCount());
    const peBody* a = actual.GetBodyList();
    for (const peBody* e = expected.GetBodyList(); e != nullptr; e = e->GetNext(), a = a->GetNext())
    {
        peVec2 ep = e->GetPosition(), ap = a->GetPosition();
        peVec2 ev = e->GetLinearVelocity(), av = a->GetLinearVelocity();
        float32 ea = e->GetAngle(), aa = a->GetAngle();
        EXPECT_EQ(0, memcmp(&ep, &ap, sizeof(ep))) << "positions part";
        EXPECT_EQ(0, memcmp(&ev, &av, sizeof(ev))) << "velocities part";
        EXPECT_EQ(0, memcmp(&ea, &aa, sizeof(ea))) << "angles part";
        EXPECT_EQ(e->IsAwake(), a->IsAwake());
    }
    EXPECT_EQ(expected.GetContactCount(), actual.GetContactCount());
}

struct RollbackCase
{
    const char* name;
    bool dragging;                                           ///< a drag under way at the save
    std::function<void(peWorld*, RollbackWorld*)> afterSave; ///< what the game did meanwhile
};

const RollbackCase rollbackCases[] = {
    {"nothing but steps", true, [](peWorld*, RollbackWorld*) {}},
    {"body with a joint destroyed", false,
     [](peWorld* world, RollbackWorld* w) { world->DestroyBody(w->boxes[3]); }},
    {"sleeping body destroyed", false,
     [](peWorld* world, RollbackWorld* w) { world->DestroyBody(w->boxes[1]); }},
    {"bodies and a joint created", false,
     [](peWorld* world, RollbackWorld* w)
     {
         peBody* ball = AddBall(world, 0.0f, 6.0f);
         AddBall(world, 2.0f, 8.0f);
         peDistanceJointDef def;
         def.Initialize(ball, w->boxes[0], ball->GetPosition(), w->boxes[0]->GetPosition());
         world->CreateJoint(&def);
     }},
    // The new body may well take the destroyed one's address: only the stamp tells them apart.
    {"destroyed, then one created at the freed address", false,
     [](peWorld* world, RollbackWorld* w)
     {
         world->DestroyBody(w->boxes[2]);
         AddBall(world, -1.5f, 5.0f);
     }},
    {"joints destroyed and created between kept bodies", false,
     [](peWorld* world, RollbackWorld* w)
     {
         world->DestroyJoint(w->hinge);
         peRevoluteJointDef def;
         def.Initialize(w->boxes[0], w->boxes[1], peVec2(-6.0f, 0.5f));
         world->CreateJoint(&def);
     }},
    {"fixtures destroyed and added on kept bodies", false,
     [](peWorld*, RollbackWorld* w)
     {
         w->boxes[4]->DestroyFixture(w->boxes[4]->GetFixtureList());
         peCircleShape knob;
         knob.m_radius = 0.25f;
         knob.m_p.Set(0.0f, 0.75f);
         w->boxes[0]->CreateFixture(&knob, 1.0f);
     }},
    {"drag released", true, [](peWorld* world, RollbackWorld* w) { world->DestroyJoint(w->drag); }},
    {"drag started", false, [](peWorld* world, RollbackWorld* w) { w->drag = StartDrag(world, *w); }},
    {"drag released, its body destroyed, others made", true,
     [](peWorld* world, RollbackWorld* w)
     {
         world->DestroyJoint(w->drag);
         world->DestroyBody(w->boxes[5]);
         world->DestroyBody(w->boxes[0]);
         AddBox(world, 0.0f, 7.0f);
         peCircleShape knob;
         knob.m_radius = 0.25f;
         w->boxes[1]->CreateFixture(&knob, 1.0f);
     }},
};

// Each case with each solver: the soft-step solver carries impulses across steps in the
// manifolds too.
class SnapshotRollback : public ::testing::TestWithParam<std::tuple<RollbackCase, bool>>
{
};

TEST_P(SnapshotRollback, KeepsIdentity_TellsOfWhatGoes_AndContinuesAsUninterrupted)
{
    const RollbackCase& c = std::get<0>(GetParam());
    const bool softStep = std::get<1>(GetParam());
    peWorld world(peVec2(0.0f, -10.0f));
    peWorld uninterrupted(peVec2(0.0f, -10.0f));
    if (softStep)
    {
        world.SetSolver(peSolverKind::softStep);
        uninterrupted.SetSolver(peSolverKind::softStep);
    }
    RollbackWorld w = BuildRollbackWorld(&world, c.dragging);
    BuildRollbackWorld(&uninterrupted, c.dragging);
    StepWorld(&world, 90);
    StepWorld(&uninterrupted, 90);
    ASSERT_FALSE(w.boxes[1]->IsAwake()) << "the resting boxes should sleep by the save";
    ASSERT_TRUE(!c.dragging || w.boxes[5]->IsAwake()) << "the dragged box should be awake";

    MarkEveryObject(world);
    const std::vector<uint8> saved = Save(world);
    const Objects atSave = ObjectsOf(world);

    // The game runs on and changes the world; then the confirmed input says: roll back.
    StepWorld(&world, 5);
    c.afterSave(&world, &w);
    StepWorld(&world, 10);
    const Objects beforeRestore = ObjectsOf(world);

    Program program(&world);
    world.SetDestructionListener(&program);
    std::string message;
    ASSERT_TRUE(peRestoreSnapshot(&world, saved.data(), saved.size(), &program, &message))
        << message;
    EXPECT_FALSE(world.IsLocked());
    EXPECT_TRUE(Save(world) == saved) << "the rolled back world is not the saved one";
    const char* broken = world.FindBrokenInvariant();
    EXPECT_EQ(broken, nullptr) << broken;

    // Every saved object is there once, under its stamp. One that lived through the
    // divergence is the same object with its user data; one destroyed meanwhile is made again
    // without user data (the program finds its records by the stamp).
    const Objects after = ObjectsOf(world);
    using Kind = std::map<uint64_t, const void*> Objects::*;
    for (Kind kind : {&Objects::bodies, &Objects::fixtures, &Objects::joints})
    {
        ASSERT_EQ((after.*kind).size(), (atSave.*kind).size());
        for (const auto& entry : atSave.*kind)
        {
            ASSERT_EQ((after.*kind).count(entry.first), 1u) << "a saved object is missing";
            const void* now = (after.*kind).at(entry.first);
            auto lived = (beforeRestore.*kind).find(entry.first);
            if (lived != (beforeRestore.*kind).end())
            {
                EXPECT_EQ(now, lived->second) << "a kept object was replaced";
                EXPECT_EQ(after.userData.at(entry.first),
                          reinterpret_cast<void*>(uintptr_t(entry.first)));
            }
            else
            {
                EXPECT_EQ(after.userData.at(entry.first), nullptr);
                // A program keyed by address would take it for the object that went.
                EXPECT_EQ(program.goneBodies.count(now) + program.goneFixtures.count(now) +
                              program.goneJoints.count(now),
                          0u)
                    << "an object made again took the address of one the restore destroyed";
            }
            EXPECT_EQ(program.restored.count(now), 1u) << "the listener was not told of it";
        }
        EXPECT_EQ(program.restored.size(),
                  after.bodies.size() + after.fixtures.size() + after.joints.size());
    }

    // Exactly the objects created since the save were announced as going.
    EXPECT_EQ(program.goneBodies, Newer(beforeRestore.bodies, atSave.bodies));
    EXPECT_EQ(program.goneFixtures, Newer(beforeRestore.fixtures, atSave.fixtures));
    EXPECT_EQ(program.goneJoints, Newer(beforeRestore.joints, atSave.joints));

    // Rolling back again to the same snapshot keeps everything, the remade objects included.
    program.Forget();
    ASSERT_TRUE(peRestoreSnapshot(&world, saved.data(), saved.size(), &program, &message));
    EXPECT_TRUE(program.goneBodies.empty() && program.goneFixtures.empty() &&
                program.goneJoints.empty());
    const Objects again = ObjectsOf(world);
    EXPECT_EQ(again.bodies, after.bodies);
    EXPECT_EQ(again.fixtures, after.fixtures);
    EXPECT_EQ(again.joints, after.joints);

    // The continuation is the uninterrupted run's, bit for bit.
    StepWorld(&world, 60);
    StepWorld(&uninterrupted, 60);
    ExpectSameMotion(uninterrupted, world);

    // Objects made after the rollback never take a saved stamp.
    peBody* later = AddBall(&world, 0.0f, 9.0f);
    EXPECT_EQ(atSave.bodies.count(later->GetStamp()), 0u);
    EXPECT_EQ(atSave.fixtures.count(later->GetFixtureList()->GetStamp()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Snapshot, SnapshotRollback,
                         ::testing::Combine(::testing::ValuesIn(rollbackCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<RollbackCase, bool>>& info)
                         {
                             std::string name = std::get<0>(info.param).name;
                             name += std::get<1>(info.param) ? " soft step" : "";
                             for (char& ch : name)
                             {
                                 ch = isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

// The offset of the first body's stamp: the world's fields (21 bytes), eight counts and the
// solver settings (40 bytes) come first.
constexpr size_t pe_firstBodyStamp = pe_snapshotHeaderBytes + 21 + 32 + 40;

// A snapshot from another process may hold stamps this one has not given yet; objects made
// after restoring it must not repeat them.
TEST(SnapshotStamps, ObjectsMadeAfterARestoreNeverRepeatARestoredStamp)
{
    peWorld world(peVec2(0.0f, -10.0f));
    BuildRollbackWorld(&world, false);
    std::vector<uint8> bytes = Save(world);
    uint64_t next = AddBall(&world, 0.0f, 0.0f)->GetStamp() + 1;
    memcpy(bytes.data() + pe_firstBodyStamp, &next, sizeof(next));
    Reseal(&bytes);

    peWorld copy(peVec2(0.0f, 0.0f));
    std::string message;
    ASSERT_TRUE(peRestoreSnapshot(&copy, bytes.data(), bytes.size(), nullptr, &message))
        << message;
    ASSERT_EQ(ObjectsOf(copy).bodies.count(next), 1u);
    peBody* later = AddBall(&copy, 0.0f, 0.0f);
    EXPECT_GT(later->GetStamp(), next);
    EXPECT_GT(later->GetFixtureList()->GetStamp(), next);
}

// A restore matches by stamp, so a snapshot naming two objects by one stamp is refused.
TEST(SnapshotStamps, SharedOrZeroStampsAreRefused)
{
    peWorld world(peVec2(0.0f, -10.0f));
    BuildRollbackWorld(&world, false);
    const std::vector<uint8> good = Save(world);
    uint64_t groundStamp;
    memcpy(&groundStamp, good.data() + pe_firstBodyStamp, sizeof(groundStamp));

    struct Damage
    {
        uint64_t stamp;
        const char* expected;
    };
    for (const Damage& damage : {Damage{0, "stamp is 0"}, Damage{groundStamp, "share"}})
    {
        std::vector<uint8> bytes = good;
        // The newest body's stamp (the highest), found in its record.
        size_t at = 0;
        for (size_t i = pe_firstBodyStamp + 8; i + 8 <= bytes.size(); ++i)
        {
            uint64_t value;
            memcpy(&value, bytes.data() + i, sizeof(value));
            if (value == ObjectsOf(world).bodies.rbegin()->first)
            {
                at = i;
                break;
            }
        }
        ASSERT_NE(at, 0u);
        memcpy(bytes.data() + at, &damage.stamp, sizeof(damage.stamp));
        Reseal(&bytes);
        const std::vector<uint8> before = Save(world);
        std::string message;
        EXPECT_FALSE(peRestoreSnapshot(&world, bytes.data(), bytes.size(), nullptr, &message));
        EXPECT_NE(message.find(damage.expected), std::string::npos) << message;
        EXPECT_TRUE(Save(world) == before);
    }
}

} // namespace

namespace
{

// A program that builds its level again and restores a snapshot over it keeps its objects by
// position: the same pointers and user data, the world's own stamps, the saved state.
TEST(SnapshotPosition, WorldBuiltAgain_KeepsItsObjectsAndTakesTheSavedState)
{
    peWorld original(peVec2(0.0f, -10.0f));
    BuildRollbackWorld(&original, true);
    StepWorld(&original, 40);
    const std::vector<uint8> saved = Save(original);

    peWorld rebuilt(peVec2(0.0f, -10.0f));
    BuildRollbackWorld(&rebuilt, true);
    MarkEveryObject(rebuilt);
    const Objects built = ObjectsOf(rebuilt);
    Program program(&rebuilt);
    rebuilt.SetDestructionListener(&program);
    std::string message;
    ASSERT_TRUE(peRestoreSnapshot(&rebuilt, saved.data(), saved.size(), &program, &message,
                                  peSnapshotMatch::position))
        << message;
    const Objects after = ObjectsOf(rebuilt);
    EXPECT_EQ(after.bodies, built.bodies);
    EXPECT_EQ(after.fixtures, built.fixtures);
    EXPECT_EQ(after.joints, built.joints);
    EXPECT_EQ(after.userData, built.userData);
    EXPECT_TRUE(program.goneBodies.empty() && program.goneFixtures.empty() &&
                program.goneJoints.empty());

    StepWorld(&original, 30);
    StepWorld(&rebuilt, 30);
    ExpectSameMotion(original, rebuilt);

    // By stamp, the same snapshot shares nothing with the rebuilt world: all of it goes.
    program.Forget();
    ASSERT_TRUE(peRestoreSnapshot(&rebuilt, saved.data(), saved.size(), &program, &message));
    EXPECT_EQ(program.goneBodies.size(), built.bodies.size());
    EXPECT_EQ(program.goneFixtures.size(), built.fixtures.size());
    EXPECT_EQ(program.goneJoints.size(), built.joints.size());
    EXPECT_TRUE(Save(rebuilt) == saved);
}

// The version 2 form of a version 3 snapshot of a world without joints whose fixtures are
// circles: the same bytes without the body and fixture stamps.
std::vector<uint8> WithoutStamps(const std::vector<uint8>& v3)
{
    peSnapshotBytes::Reader r(v3.data() + pe_snapshotHeaderBytes,
                              v3.size() - pe_snapshotHeaderBytes);
    std::vector<uint8> v2(v3.begin(), v3.begin() + ptrdiff_t(pe_firstBodyStamp));
    r.Seek(21);
    int32 bodyCount = r.I32();
    EXPECT_EQ(r.I32(), 0) << "joints are not stripped";
    size_t at = pe_firstBodyStamp;
    auto keep = [&](size_t bytes)
    {
        v2.insert(v2.end(), v3.begin() + ptrdiff_t(at), v3.begin() + ptrdiff_t(at + bytes));
        at += bytes;
    };
    constexpr size_t bodyFields = 115, fixtureFields = 19, circle = 13, proxy = 20;
    for (int32 b = 0; b < bodyCount; ++b)
    {
        at += 8;
        keep(bodyFields);
        int32 fixtureCount;
        memcpy(&fixtureCount, v3.data() + at, 4);
        keep(4);
        for (int32 f = 0; f < fixtureCount; ++f)
        {
            at += 8;
            EXPECT_EQ(v3[at + fixtureFields], uint8(peShape::e_circle));
            keep(fixtureFields + circle);
            int32 proxies;
            memcpy(&proxies, v3.data() + at, 4);
            keep(4 + size_t(proxies) * proxy);
        }
    }
    keep(v3.size() - at);
    uint32 version = 2;
    memcpy(v2.data() + 8, &version, sizeof(version));
    Reseal(&v2);
    return v2;
}

// Version 2 snapshots, which have no stamps, still restore: by position, to the same state.
TEST(SnapshotVersion2, RestoresByPositionToTheSameState)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBodyDef groundDef;
    groundDef.position.Set(0.0f, -10.0f);
    peBody* ground = world.CreateBody(&groundDef);
    peCircleShape hill;
    hill.m_radius = 10.0f;
    ground->CreateFixture(&hill, 0.0f);
    for (int32 i = 0; i < 4; ++i)
    {
        AddBall(&world, -1.0f + 0.7f * float32(i), 0.5f + 0.9f * float32(i));
    }
    StepWorld(&world, 50);
    ASSERT_GT(world.GetContactCount(), 0);
    const std::vector<uint8> v3 = Save(world);
    const std::vector<uint8> v2 = WithoutStamps(v3);
    ASSERT_EQ(v3.size() - v2.size(), size_t(8 * 2 * world.GetBodyCount()));
    peSnapshotInfo info;
    ASSERT_TRUE(peReadSnapshotInfo(v2.data(), v2.size(), &info));
    EXPECT_EQ(info.formatVersion, 2u);

    // Over a world restored from the version 3 bytes, the version 2 ones keep every object by
    // position and change nothing else.
    peWorld copy(peVec2(0.0f, 0.0f));
    ASSERT_TRUE(peRestoreSnapshot(&copy, v3.data(), v3.size()));
    const Objects before = ObjectsOf(copy);
    StepWorld(&copy, 5);
    std::string message;
    ASSERT_TRUE(peRestoreSnapshot(&copy, v2.data(), v2.size(), nullptr, &message)) << message;
    EXPECT_TRUE(Save(copy) == v3);
    EXPECT_EQ(ObjectsOf(copy).bodies, before.bodies);

    // Into an empty world it makes every object with a stamp of this process.
    peWorld fresh(peVec2(0.0f, 0.0f));
    ASSERT_TRUE(peRestoreSnapshot(&fresh, v2.data(), v2.size(), nullptr, &message)) << message;
    EXPECT_EQ(fresh.GetBodyCount(), world.GetBodyCount());
    StepWorld(&world, 30);
    StepWorld(&fresh, 30);
    ExpectSameMotion(world, fresh);
}

} // namespace

namespace
{

// A row of 40 balls resting on a ground edge: 40 contacts once stepped.
std::vector<peBody*> BallRow(peWorld* world)
{
    peBodyDef groundDef;
    peBody* ground = world->CreateBody(&groundDef);
    peEdgeShape edge;
    edge.Set(peVec2(-30.0f, 0.0f), peVec2(30.0f, 0.0f));
    ground->CreateFixture(&edge, 0.0f);
    std::vector<peBody*> balls;
    peCircleShape circle;
    circle.m_radius = 0.25f;
    for (int32 i = 0; i < 40; ++i)
    {
        peBodyDef bd;
        bd.type = pe_dynamicBody;
        bd.position.Set(-20.0f + float32(i), 0.25f);
        peBody* ball = world->CreateBody(&bd);
        ball->CreateFixture(&circle, 1.0f);
        balls.push_back(ball);
    }
    return balls;
}

} // namespace

// Rolling back frees the contacts of the moment, and the contacts made afterwards must be
// filed as in a new world. Here 34 of 40 contacts have ended (holes in the contact manager's
// store, which only the impact pass would close: continuous collision is off) and 6 are freed
// by the rollback; the 40 made again fill the store of 64 to its end, where it closes its
// holes. The world must go on exactly as the same snapshot restored into a new world. (The
// freed contacts' memory is reused at once here, so a store that still names them shows
// under the sanitizers only where it is not, as in "Bridge"'s random-input run.)
TEST(SnapshotRollback, ContactsMadeAfterARollbackStepAsInAFreshWorld)
{
    peWorld world(peVec2(0.0f, -10.0f));
    world.SetAllowSleeping(false);
    world.SetContinuousPhysics(false);
    std::vector<peBody*> balls = BallRow(&world);
    std::vector<uint8> start = Save(world);

    StepWorld(&world, 5);
    for (int32 i = 0; i < 34; ++i)
    {
        balls[size_t(i)]->SetTransform(balls[size_t(i)]->GetPosition() + peVec2(0.0f, 5.0f), 0.0f);
    }
    StepWorld(&world, 2);
    ASSERT_EQ(world.GetContactCount(), 6);
    ASSERT_TRUE(peRestoreSnapshot(&world, start.data(), start.size()));

    peWorld fresh(peVec2(0.0f, -10.0f));
    fresh.SetContinuousPhysics(false);
    ASSERT_TRUE(peRestoreSnapshot(&fresh, start.data(), start.size()));
    StepWorld(&world, 60);
    StepWorld(&fresh, 60);
    EXPECT_EQ(Save(world), Save(fresh)) << "the rolled-back world went its own way";
}
