// Snapshots of a world: what a restore keeps, what it refuses, and that a refused buffer leaves
// the world exactly as it was. Bit-for-bit continuation over the scenes and large worlds is in
// tests/app/SnapshotScenesTest.cpp.

#include "engine/dynamics/snapshot/peSnapshot.h"
#include "engine/dynamics/snapshot/peSnapshotBytes.h"
#include "tests/dynamics/snapshot/peSnapshotTestSupport.h"

#include "engine/collision/peCircleShape.h"
#include "engine/common/peHooks.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"
#include "engine/dynamics/peWorldCallbacks.h"
#include "tests/support/peSampleWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace peSnapshotTest;

// The sample world (every shape and joint kind, a mouse joint) after some steps, so that it
// has contacts with impulses, sleepers and moved proxies.
struct SnapshotSample : public ::testing::Test
{
    // The world is declared before the sample, so it is built first and BuildSample in the body
    // fills a finished world. The sample's pointers refer to objects the world owns, and they stay
    // usable only while those objects live.
    SnapshotSample() : world(peVec2(0.0f, -10.0f))
    {
        sample = peSample::BuildSample(&world, true);
        // Forty steps of 1/60 s are about 0.67 s of simulated time.
        StepWorld(&world, 40);
    }
    peWorld world;
    peSample::Sample sample;
};

// A save is used as the measure of equality: if the restored copy writes the same bytes, the
// restore lost nothing that the format holds. The invariant check and the counts then look at the
// live structures, which equal bytes alone would not prove sound.
TEST_F(SnapshotSample, SaveOfRestoredWorld_GivesTheSameBytes)
{
    std::vector<uint8> bytes = Save(world);
    // The copy starts with zero gravity, so the gravity comparison below passes only if the
    // restore brought the value over.
    peWorld copy(peVec2(0.0f, 0.0f));
    std::string message;
    ASSERT_TRUE(peRestoreSnapshot(&copy, bytes.data(), bytes.size(), nullptr, &message)) << message;
    EXPECT_TRUE(Save(copy) == bytes);
    const char* broken = copy.FindBrokenInvariant();
    EXPECT_EQ(broken, nullptr) << broken;
    EXPECT_EQ(copy.GetBodyCount(), world.GetBodyCount());
    EXPECT_EQ(copy.GetJointCount(), world.GetJointCount());
    EXPECT_EQ(copy.GetContactCount(), world.GetContactCount());
    EXPECT_EQ(copy.GetProxyCount(), world.GetProxyCount());
    EXPECT_TRUE(copy.GetGravity() == world.GetGravity());

    // State that matters to the solver but was left out of the snapshot cannot show in the first
    // byte comparison. It shows here, because both worlds take the same steps and a small
    // difference would grow into different bytes.
    StepWorld(&world, 60);
    StepWorld(&copy, 60);
    EXPECT_TRUE(Save(copy) == Save(world)) << "the copy and the original part within 60 steps";
}

TEST_F(SnapshotSample, Info_ReportsVersionsAndCounts)
{
    std::vector<uint8> bytes = Save(world);
    peSnapshotInfo info;
    ASSERT_TRUE(peReadSnapshotInfo(bytes.data(), bytes.size(), &info));
    EXPECT_EQ(info.formatVersion, pe_snapshotFormatVersion);
    EXPECT_EQ(info.engine.major, pe_version.major);
    // The payload is whatever follows the fixed-size header, the same length that Reseal writes
    // into a changed buffer.
    EXPECT_EQ(info.payloadBytes, bytes.size() - pe_snapshotHeaderBytes);
    EXPECT_EQ(info.bodyCount, world.GetBodyCount());
    EXPECT_EQ(info.jointCount, world.GetJointCount());
    EXPECT_EQ(info.contactCount, world.GetContactCount());
}

// Remembers what a restore reports.
struct Reattach : public peSnapshotListener
{
    // The resize can shrink as well as grow, so indices must arrive in rising order for the vector
    // to end with one slot per body. A skipped index would leave a null entry.
    void RestoredBody(peBody* body, int32 index) override
    {
        bodies.resize(size_t(index) + 1);
        bodies[size_t(index)] = body;
    }
    // Looks the owner up among the bodies already reported, so a body must be reported before its
    // fixtures; the lookup has no bounds check.
    void RestoredFixture(peFixture* fixture, int32 bodyIndex, int32 index) override
    {
        EXPECT_EQ(fixture->GetBody(), bodies[size_t(bodyIndex)]);
        ++fixtures;
        peNotUsed(index);
    }
    // Works as RestoredBody does and needs the same rising order.
    void RestoredJoint(peJoint* joint, int32 index) override
    {
        joints.resize(size_t(index) + 1);
        joints[size_t(index)] = joint;
    }
    // These pointers are borrowed from the restored world, which owns the objects.
    std::vector<peBody*> bodies;
    std::vector<peJoint*> joints;
    int32 fixtures = 0;
};

// Restores a world's own earlier snapshot into it after it has moved on. The pointers in sample
// are read again after the restore, which works only because the restore reuses the existing
// objects instead of building new ones.
TEST_F(SnapshotSample, Rollback_KeepsObjectsAndUserDataAndDropsNewerBodies)
{
    // Only the address of marker matters: finding it again on the box, its fixture and the hinge
    // shows that the user data survived.
    int marker = 0;
    sample.box->SetUserData(&marker);
    sample.box->GetFixtureList()->SetUserData(&marker);
    sample.hinge->SetUserData(&marker);
    std::vector<uint8> bytes = Save(world);

    // Diverge: step on, add a body, drop the mouse joint (the newest joint).
    StepWorld(&world, 30);
    peBodyDef def;
    def.type = pe_dynamicBody;
    def.position.Set(0.0f, 12.0f);
    peCircleShape circle;
    circle.m_radius = 0.5f;
    // This body is newer than the snapshot, so the restore has to remove it; the byte comparison
    // would differ if it stayed.
    world.CreateBody(&def)->CreateFixture(&circle, 1.0f);
    // The head of the joint list is the newest joint. The restore has to create this one again, as
    // the check for a mouse joint at the head confirms.
    world.DestroyJoint(world.GetJointList());

    Reattach reattach;
    std::string message;
    ASSERT_TRUE(peRestoreSnapshot(&world, bytes.data(), bytes.size(), &reattach, &message))
        << message;
    EXPECT_TRUE(Save(world) == bytes);
    const char* broken = world.FindBrokenInvariant();
    EXPECT_EQ(broken, nullptr) << broken;

    // The objects a program holds pointers to are the same objects, with their user data.
    EXPECT_EQ(sample.box->GetUserData(), &marker);
    EXPECT_EQ(sample.box->GetFixtureList()->GetUserData(), &marker);
    EXPECT_EQ(sample.hinge->GetUserData(), &marker);
    EXPECT_EQ(sample.box->GetWorld(), &world);

    // Indices count from the oldest object; the listener saw every one.
    ASSERT_EQ(int32(reattach.bodies.size()), world.GetBodyCount());
    EXPECT_EQ(reattach.bodies[0], sample.ground);
    // The world's lists run from newest to oldest while the reported indices run the other way, so
    // the last index matches the head of the list.
    EXPECT_EQ(reattach.bodies.back(), world.GetBodyList());
    ASSERT_EQ(int32(reattach.joints.size()), world.GetJointCount());
    EXPECT_EQ(reattach.joints.back(), world.GetJointList());
    EXPECT_EQ(world.GetJointList()->GetType(), peJointKind::mouse);
    // The fixtures are counted by walking the world itself, which gives a total that does not
    // depend on the listener.
    int32 fixtureCount = 0;
    for (peBody* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
    {
        for (peFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            ++fixtureCount;
        }
    }
    EXPECT_EQ(reattach.fixtures, fixtureCount);
}

// The soft-step solver's choice and tuning travel with the world, and its runs continue bit
// for bit too.
TEST(Snapshot, SoftStepSolver_IsSavedAndContinuesBitForBit)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peSample::BuildSample(&world, true);
    peSolverSettings settings;
    settings.kind = peSolverKind::softStep;
    settings.subSteps = 3;
    settings.contactHertz = 45.0f;
    world.SetSolverSettings(settings);
    StepWorld(&world, 30);

    std::vector<uint8> bytes = Save(world);
    // No solver settings are set on the copy, so the values checked below must have come out of
    // the snapshot.
    peWorld copy(peVec2(0.0f, 0.0f));
    ASSERT_TRUE(peRestoreSnapshot(&copy, bytes.data(), bytes.size()));
    EXPECT_EQ(copy.GetSolver(), peSolverKind::softStep);
    EXPECT_EQ(copy.GetSolverSettings().subSteps, 3);
    // Exact comparison is right here, since the float is carried over and not computed again.
    EXPECT_EQ(copy.GetSolverSettings().contactHertz, 45.0f);
    StepWorld(&world, 60);
    StepWorld(&copy, 60);
    EXPECT_TRUE(Save(copy) == Save(world));
}

// Steps are taken on both sides of the destruction, so the snapshot comes from a world that has
// already run without the hinge, and the copy must continue exactly as that world does.
TEST(Snapshot, GearWhoseJointWasDestroyed_RestoresAndContinues)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peSample::Sample sample = peSample::BuildSample(&world, false);
    StepWorld(&world, 10);
    world.DestroyJoint(sample.hinge);
    StepWorld(&world, 10);

    std::vector<uint8> bytes = Save(world);
    peWorld copy(peVec2(0.0f, 0.0f));
    ASSERT_TRUE(peRestoreSnapshot(&copy, bytes.data(), bytes.size()));
    StepWorld(&world, 30);
    StepWorld(&copy, 30);
    EXPECT_TRUE(Save(copy) == Save(world));
}

// Restoring another world's snapshot replaces every object: the destruction listener hears of
// each fixture and joint that goes (the bodies are told to the snapshot listener), no contact
// listener is called (contacts are replaced, not ended), and the listeners stay set.
struct CountingListener : public peContactListener, public peDestructionListener
{
    // Begin and end share one counter because the test expects neither to be called.
    void BeginContact(peContact*) override { ++contactEvents; }
    void EndContact(peContact*) override { ++contactEvents; }
    void SayGoodbye(peJoint*) override { ++joints; }
    void SayGoodbye(peFixture*) override { ++fixtures; }
    int32 contactEvents = 0;
    int32 joints = 0;
    int32 fixtures = 0;
};

// The other world has taken 70 steps against this one's 40, so the two differ in state although
// both come from the same builder.
TEST_F(SnapshotSample, RestoreOfAnotherWorld_TellsOfEveryObjectGoneButNoContact)
{
    peWorld other(peVec2(0.0f, -10.0f));
    peSample::BuildSample(&other, true);
    StepWorld(&other, 70);
    CountingListener listener;
    world.SetContactListener(&listener);
    world.SetDestructionListener(&listener);
    int32 fixtureCount = 0;
    for (peBody* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
    {
        fixtureCount += int32(peSample::ListOf(b->GetFixtureList()).size());
    }
    // Both totals are taken before the restore, while the objects about to go can still be
    // counted.
    const int32 jointCount = world.GetJointCount();
    std::vector<uint8> bytes = Save(other);
    ASSERT_TRUE(peRestoreSnapshot(&world, bytes.data(), bytes.size()));
    EXPECT_EQ(listener.contactEvents, 0);
    EXPECT_EQ(listener.joints, jointCount);
    EXPECT_EQ(listener.fixtures, fixtureCount);
    EXPECT_TRUE(Save(world) == bytes);
    listener.joints = 0;
    world.DestroyBody(world.GetBodyList());
    EXPECT_GT(listener.joints + listener.fixtures, 0) << "the destruction listener was dropped";
}

// One way to spoil a valid snapshot. The damage function edits the buffer in place, and the name
// also becomes part of the generated test's name.
struct HostileCase
{
    const char* name;
    std::function<void(std::vector<uint8>*)> damage;
    const char* expected; ///< part of the refusal message
};

// Overwrites four bytes in the machine's own byte order without growing the buffer, so at + 4 must
// not pass its end. The copy goes through memcpy because offsets such as the header size plus 21
// need not be aligned.
void Put32(std::vector<uint8>* bytes, size_t at, uint32 value)
{
    memcpy(bytes->data() + at, &value, sizeof(value));
}

// The cases without Reseal must be stopped by the length, header or checksum tests. The checksum
// covers only the payload, so changing a version field in the header leaves it valid and the
// version test itself has to object. The resealed cases carry a matching length and checksum, so
// only the checks on the content can refuse them.
const HostileCase hostileCases[] = {
    {"empty", [](std::vector<uint8>* b) { b->clear(); }, "shorter than its header"},
    {"half a header", [](std::vector<uint8>* b) { b->resize(20); }, "shorter than its header"},
    {"cut short", [](std::vector<uint8>* b) { b->pop_back(); }, "truncated"},
    {"a byte too many", [](std::vector<uint8>* b) { b->push_back(0); }, "bytes after its end"},
    {"one bit flipped", [](std::vector<uint8>* b) { (*b)[b->size() / 2] ^= 0x10; }, "checksum"},
    {"foreign magic", [](std::vector<uint8>* b) { (*b)[0] = 'X'; }, "magic"},
    {"newer format", [](std::vector<uint8>* b) { Put32(b, 8, pe_snapshotFormatVersion + 1); },
     "this build reads versions"},
    {"older format", [](std::vector<uint8>* b) { Put32(b, 8, pe_snapshotOldestFormatVersion - 1); },
     "this build reads versions"},
    {"other byte order", [](std::vector<uint8>* b) { Put32(b, 12, 0x04030201u); }, "byte-order"},
    {"huge body count",
     [](std::vector<uint8>* b)
     {
         // This is the largest positive int32, so a test for negative counts would let it through;
         // the count has to be held against a limit.
         Put32(b, pe_snapshotHeaderBytes + 21, 0x7FFFFFFFu);
         Reseal(b);
     },
     "body count exceeds"},
    {"negative tree size",
     [](std::vector<uint8>* b)
     {
         // Read as an int32 this is -1, which a check against an upper limit alone would miss.
         Put32(b, pe_snapshotHeaderBytes + 33, 0xFFFFFFFFu);
         Reseal(b);
     },
     "tree size exceeds"},
    {"padded and resealed",
     [](std::vector<uint8>* b)
     {
         // Unlike the single extra byte above, these 64 zeros are counted in the resealed length,
         // so the surplus is noticed only once the records have been read.
         b->insert(b->end(), 64, 0);
         Reseal(b);
     },
     "after its last record"},
};

// SnapshotSample already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SnapshotHostile : public SnapshotSample, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(SnapshotHostile, IsRefusedWithAMessage_AndTheWorldIsUnchanged)
{
    std::vector<uint8> bytes = Save(world);
    GetParam().damage(&bytes);
    // The world is saved a second time because the first buffer has just been damaged.
    std::vector<uint8> before = Save(world);
    std::string message;
    EXPECT_FALSE(peRestoreSnapshot(&world, bytes.data(), bytes.size(), nullptr, &message));
    EXPECT_NE(message.find(GetParam().expected), std::string::npos)
        << "message: '" << message << "', expected it to mention '" << GetParam().expected << "'";
    EXPECT_TRUE(Save(world) == before) << "a refused restore changed the world";
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so other characters
// are replaced: "half a header" becomes "half_a_header". Names must still differ after this.
INSTANTIATE_TEST_SUITE_P(Snapshot, SnapshotHostile, ::testing::ValuesIn(hostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info)
                         {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                             {
                                 // The cast keeps the argument in the range isalnum is defined
                                 // for, as a plain char may be negative.
                                 name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// Lets the engine's debug assertions about non-finite solver states pass while an accepted
// hostile world steps: a snapshot carries any floats, as a world fed them would hold.
bool PassAssert(const char*, const char*, const char*, int, void*)
{
    return false;
}

// Every single byte of the payload changed, with the checksum made to match: the check must
// catch what would break the world. A refused buffer leaves the world as it was; an accepted
// one must step safely (the sanitizer build shows any bad memory access).
TEST(Snapshot, EveryResealedByteChange_IsRefusedOrStepsSafely)
{
    peWorld source(peVec2(0.0f, -10.0f));
    peSample::BuildSample(&source, true);
    StepWorld(&source, 20);
    const std::vector<uint8> bytes = Save(source);

    // The target is built without the mouse joint and never stepped, so its bytes differ from the
    // source's and a partly applied restore would show.
    peWorld target(peVec2(0.0f, -10.0f));
    peSample::BuildSample(&target, false);
    const std::vector<uint8> targetBytes = Save(target);
    int32 refused = 0;
    // The loop starts behind the header, whose fields have their own cases in the table above.
    for (size_t at = pe_snapshotHeaderBytes; at < bytes.size(); ++at)
    {
        std::vector<uint8> damaged = bytes;
        // XOR with a nonzero value changes the byte whatever it held: 0x00 becomes 0xA5 and 0xFF
        // becomes 0x5A. One altered value is tried per position.
        damaged[at] ^= 0xA5;
        Reseal(&damaged);
        std::string message;
        if (!peRestoreSnapshot(&target, damaged.data(), damaged.size(), nullptr, &message))
        {
            ++refused;
            ASSERT_FALSE(message.empty());
            ASSERT_TRUE(Save(target) == targetBytes) << "refused at byte " << at << ": " << message;
            continue;
        }
        // The hook is set only around the steps, so an assertion raised during a restore is not
        // passed over.
        peSetAssertFunction(PassAssert);
        StepWorld(&target, 3);
        peSetAssertFunction(nullptr);
        // An accepted buffer has replaced the target's contents. Putting its own snapshot back
        // gives the next round the state that targetBytes describes, and also tries a restore over
        // a world that ran on damaged data.
        ASSERT_TRUE(peRestoreSnapshot(&target, targetBytes.data(), targetBytes.size()));
    }
    // Guards against a loop that proves nothing because the restore accepted whatever it was
    // given.
    EXPECT_GT(refused, 0);
}

// Every shorter payload, resealed, is refused: a record cut anywhere is noticed.
TEST(Snapshot, EveryResealedPrefix_IsRefused)
{
    peWorld source(peVec2(0.0f, -10.0f));
    peSample::BuildSample(&source, true);
    StepWorld(&source, 20);
    const std::vector<uint8> bytes = Save(source);
    peWorld target(peVec2(0.0f, -10.0f));
    const std::vector<uint8> before = Save(target);
    // Sizes run from an empty payload to one byte short of the whole. The full size is left out
    // because that buffer is valid, and Reseal needs at least a complete header to write into.
    for (size_t size = pe_snapshotHeaderBytes; size < bytes.size(); ++size)
    {
        std::vector<uint8> prefix(bytes.begin(), bytes.begin() + ptrdiff_t(size));
        Reseal(&prefix);
        ASSERT_FALSE(peRestoreSnapshot(&target, prefix.data(), prefix.size()))
            << "a payload cut to " << size - pe_snapshotHeaderBytes << " bytes was accepted";
    }
    // One comparison after the loop is enough: the target began without bodies, and anything a
    // refused prefix left behind would still be there.
    EXPECT_TRUE(Save(target) == before);
}

// Saving or restoring from inside a step is refused.
struct SavingListener : public peContactListener
{
    void PreSolve(peContact* contact, const peManifold*) override
    {
        // The world is reached through the contact, so the listener needs no pointer of its own to
        // it.
        peWorld* world = contact->GetFixtureA()->GetBody()->GetWorld();
        std::vector<uint8> bytes;
        // The flag sticks: once a save has succeeded it stays true and no further attempt is made,
        // so a single wrong success during the run is still seen at the end. The restore below
        // works the same way.
        saved = saved || peSaveSnapshot(world, &bytes);
        std::string text;
        restored = restored || peRestoreSnapshot(world, snapshot->data(), snapshot->size(),
                                                 nullptr, &text);
        // Keeps the last message that had text, so a later call without one does not erase it.
        if (!text.empty())
        {
            message = text;
        }
        ++calls;
    }
    // Borrowed, not owned; it must be set before the world steps, since PreSolve dereferences it
    // without a check.
    const std::vector<uint8>* snapshot = nullptr;
    bool saved = false;
    bool restored = false;
    int32 calls = 0;
    std::string message;
};

TEST(Snapshot, InsideAStep_SaveAndRestoreAreRefused)
{
    peWorld world(peVec2(0.0f, -10.0f));
    pePolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    peBodyDef def;
    world.CreateBody(&def)->CreateFixture(&box, 0.0f);
    def.type = pe_dynamicBody;
    // With the first box at the origin, its top is at y = 1 and this box's underside at 1.5.
    // Falling 0.5 m at 10 m/s² takes about 0.32 s, or 19 steps, so the 60 steps below leave ample
    // time for contact.
    def.position.Set(0.0f, 2.5f);
    world.CreateBody(&def)->CreateFixture(&box, 1.0f);
    // Saved outside a step, so the buffer itself is valid and the refusal can only be due to when
    // the restore is tried.
    std::vector<uint8> bytes = Save(world);
    SavingListener listener;
    listener.snapshot = &bytes;
    world.SetContactListener(&listener);
    StepWorld(&world, 60);
    // Without a PreSolve call both flags would stay false and the checks below would pass without
    // testing anything.
    ASSERT_GT(listener.calls, 0);
    EXPECT_FALSE(listener.saved);
    EXPECT_FALSE(listener.restored);
    EXPECT_NE(listener.message.find("locked"), std::string::npos) << listener.message;
}

} // namespace
