/*
 * Writes physics worlds to JSON, reads them back and compares the copy with the original, once
 * with compact floats and once with decimal ones. The fixture holds one prepared world, a writer
 * that knows names for some of its objects, and the sample's raw pointers into that world; several
 * tests build a world of their own instead. Engine lists give the newest object first and the
 * document follows them, so a copy lists its bodies reversed and comparisons by position count
 * from the far end. The reader prints notes to stdout, so its calls are often wrapped in a
 * capture.
 */
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "serialization/peJson.h"
#include "tests/support/peSampleWorld.h"

namespace
{

// The sample world with unusual switches and names on some of everything.
class JsonRoundTrip : public testing::TestWithParam<bool>
{
protected:
    JsonRoundTrip() : m_world(peVec2(0.0f, 0.0f)), m_writer(GetParam())
    {
        m_sample = peSample::BuildSample(&m_world, true);
        // Three of these settings decide what the reader prints: auto clear off, warm starting on
        // and sub stepping on give one note each, while the sleeping and continuous physics
        // settings give none. ReadBack compares the printed text exactly, so changing one of the
        // three breaks it.
        m_world.SetAllowSleeping(false);
        m_world.SetAutoClearForces(false);
        m_world.SetWarmStarting(true);
        m_world.SetContinuousPhysics(false);
        m_world.SetSubStepping(true);
        m_writer.setBodyName(m_sample.box, "box");
        m_writer.setBodyName(m_sample.ground, "ground");
        m_writer.setFixtureName(m_sample.wheel->GetFixtureList(), "sensor");
        m_writer.setJointName(m_sample.gear, "gear");
        m_writer.setJointName(m_sample.hinge, "hinge");
    }

    // Reads with the caller's reader, so that the caller can afterwards look up the copy's objects
    // by name in it. It suits only documents with the settings made in the constructor, as other
    // settings print other notes. The result can be null, so callers check it before use.
    std::unique_ptr<peWorld> ReadBack(peJson& reader, const std::string& text)
    {
        testing::internal::CaptureStdout();
        peWorld* world = reader.readFromString(text);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ("Note: world is not set to auto clear forces.\n"
                  "Note: world is set to use warm starting.\n"
                  "Note: world is set to use sub stepping.\n"
                  "Recreated behaviour may differ from original.\n",
                  printed)
            << "a document this system writes should read without a skipped element";
        return std::unique_ptr<peWorld>(world);
    }

    // The world is declared first and so destroyed last: the writer with its names and the
    // sample's pointers go before the objects they refer to.
    peWorld m_world;
    peJson m_writer;
    peSample::Sample m_sample;
};

TEST_P(JsonRoundTrip, KeepsCountsSettingsNamesAndEveryValue)
{
    // A fresh reader is used and not m_writer, so the names found below can only have come from
    // the document.
    peJson reader(GetParam());
    std::unique_ptr<peWorld> copy = ReadBack(reader, m_writer.writeToString(&m_world));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(m_world.GetBodyCount(), copy->GetBodyCount());
    EXPECT_EQ(m_world.GetJointCount(), copy->GetJointCount());
    peSample::ExpectSameWorld(m_world, *copy, peSample::Carrier::json);

    peBody* box = reader.getBodyByName("box");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(copy.get(), box->GetWorld());
    EXPECT_EQ(pePolygonShape().GetType(), box->GetFixtureList()->GetType());
    ASSERT_NE(nullptr, reader.getBodyByName("ground"));
    EXPECT_EQ(pe_staticBody, reader.getBodyByName("ground")->GetType());
    peFixture* sensor = reader.getFixtureByName("sensor");
    ASSERT_NE(nullptr, sensor);
    EXPECT_TRUE(sensor->IsSensor());
    ASSERT_NE(nullptr, reader.getJointByName("gear"));
    EXPECT_EQ(peJointKind::gear, reader.getJointByName("gear")->GetType());
    // The document names a gear's joints by their position, so this shows that the position was
    // turned into the copy's own hinge and not merely into some revolute joint.
    EXPECT_EQ(reader.getJointByName("hinge"),
              static_cast<peGearJoint*>(reader.getJointByName("gear"))->GetJoint1());
}

TEST_P(JsonRoundTrip, WritingTheCopyListsItsBodiesReversed)
{
    // A box starts its vertices elsewhere than the polygon set operation does, so
    // the copies of the copy are compared: after one pass every polygon is in the
    // set operation's order.
    peJson reader(GetParam());
    std::unique_ptr<peWorld> copy = ReadBack(reader, m_writer.writeToString(&m_world));
    ASSERT_NE(nullptr, copy);
    std::unique_ptr<peWorld> copyOfCopy = ReadBack(reader, reader.writeToString(copy.get()));
    ASSERT_NE(nullptr, copyOfCopy);
    const Json::Value original = reader.pej(copy.get());
    const Json::Value again = reader.pej(copyOfCopy.get());
    const Json::ArrayIndex count = original["body"].size();
    ASSERT_EQ(count, again["body"].size());
    for (Json::ArrayIndex i = 0; i < count; ++i)
    {
        Json::Value expected = original["body"][i];
        // With three bodies, i = 0 pairs with element 2, i = 1 with 1 and i = 2 with 0. The sizes
        // are asserted equal above because this unsigned index relies on it.
        Json::Value actual = again["body"][count - 1 - i];
        // Fixture lists reverse the same way.
        ASSERT_EQ(expected["fixture"].size(), actual["fixture"].size()) << "body " << i;
        const Json::ArrayIndex fixtures = expected["fixture"].size();
        for (Json::ArrayIndex j = 0; j < fixtures; ++j)
        {
            EXPECT_EQ(expected["fixture"][j], actual["fixture"][fixtures - 1 - j])
                << "body " << i << " fixture " << j;
        }
        // The fixtures were already compared in opposite order; left in, their reversed arrays
        // would make equal bodies differ.
        expected.removeMember("fixture");
        actual.removeMember("fixture");
        EXPECT_EQ(expected, actual) << "body " << i << ":\n"
                                    << expected.toStyledString() << actual.toStyledString();
    }
}

TEST_P(JsonRoundTrip, FilesHoldTheSameDocument)
{
    // The name carries the parameter, so the compact and the decimal run do not write over each
    // other's file when tests run in parallel.
    const std::string path =
        std::string("pe_json_round_trip_") + (GetParam() ? "decimal" : "compact") + ".json";
    m_writer.writeToFile(&m_world, path.c_str());
    peJson reader(GetParam());
    testing::internal::CaptureStdout();
    std::unique_ptr<peWorld> copy(reader.readFromFile(path.c_str()));
    testing::internal::GetCapturedStdout();
    // Removed before the assertion, which would leave the test on failure and keep the file on
    // disk.
    std::remove(path.c_str());
    ASSERT_NE(nullptr, copy);
    peSample::ExpectSameWorld(m_world, *copy, peSample::Carrier::json);
}

// The reader sets a body's mass once, not once per fixture; the body it builds must
// be the one the engine builds fixture by fixture.
TEST_P(JsonRoundTrip, BodyWithThousandsOfFixturesReadsBackBitForBit)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBodyDef def;
    def.type = pe_dynamicBody;
    def.position.Set(3.0f, -2.0f);
    def.angle = 0.7f;
    def.angularVelocity = 1.5f;
    def.linearVelocity.Set(2.0f, -1.0f);
    peBody* body = world.CreateBody(&def);
    for (int32 i = 0; i < 3000; ++i)
    {
        // The different remainders vary position, size, kind and density independently. For i =
        // 100 the centre is (0.03, 0.08), as 100 % 97 is 3 and 100 % 13 is 9, h is 0.052, and the
        // box is chosen because 100 % 3 is 1, with density 0.5.
        const peVec2 center(0.01f * float32(i % 97), 0.02f * float32(i % 13) - 0.1f);
        const float32 h = 0.05f + 0.001f * float32(i % 7);
        const peVec2 corners[4] = {center + peVec2(-h, -0.04f), center + peVec2(h, -0.03f),
                                   center + peVec2(h, 0.04f), center + peVec2(-h, 0.05f)};
        pePolygonShape box;
        box.Set(corners, 4);
        peCircleShape circle;
        circle.m_radius = 0.03f + 0.001f * float32(i % 11);
        circle.m_p = center;
        // The cast gives both branches a common base type, without which the conditional would not
        // compile. The result is a reference to one of the two shapes, not a sliced copy.
        const peShape& shape = (i % 3 == 0) ? static_cast<const peShape&>(circle) : box;
        body->CreateFixture(&shape, 0.5f + 0.25f * float32(i % 4));
    }

    std::unique_ptr<peWorld> copy(peJson(GetParam()).readFromString(
        m_writer.writeToString(&world)));
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(1, copy->GetBodyCount());
    peSample::ExpectSameBody(*body, *copy->GetBodyList(), "body");
}

TEST_P(JsonRoundTrip, SoftWeldKeepsItsFrequencyAndDampingAndARigidOneWritesNeither)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBodyDef def;
    peBody* ground = world.CreateBody(&def);
    def.type = pe_dynamicBody;
    peBody* body = world.CreateBody(&def);
    peWeldJointDef soft;
    soft.Initialize(ground, body, peVec2(0.5f, 0.25f));
    soft.frequencyHz = 4.0f;
    soft.dampingRatio = 0.7f;
    world.CreateJoint(&soft);
    peWeldJointDef rigid;
    rigid.Initialize(ground, body, peVec2(-0.5f, 0.0f));
    peJoint* rigidJoint = world.CreateJoint(&rigid);

    // The comma operator writes the world first and drops that value: it is done for the body
    // positions that the joint's own value refers to. Only the joint's value is kept.
    const Json::Value rigidValue = (m_writer.pej(&world), m_writer.pej(rigidJoint));
    EXPECT_FALSE(rigidValue.isMember("frequency")) << rigidValue.toStyledString();
    EXPECT_FALSE(rigidValue.isMember("dampingRatio")) << rigidValue.toStyledString();

    std::unique_ptr<peWorld> copy(peJson(GetParam()).readFromString(
        m_writer.writeToString(&world)));
    ASSERT_NE(nullptr, copy);
    // The count guards the two casts below, since a shorter list would give them a null pointer.
    ASSERT_EQ(2, copy->GetJointCount());
    // The joint list reverses: the soft weld, made first, comes first.
    const auto* readSoft = static_cast<const peWeldJoint*>(copy->GetJointList());
    const auto* readRigid = static_cast<const peWeldJoint*>(readSoft->GetNext());
    EXPECT_EQ(4.0f, readSoft->GetFrequency());
    EXPECT_EQ(0.7f, readSoft->GetDampingRatio());
    EXPECT_EQ(0.0f, readRigid->GetFrequency());
    EXPECT_EQ(0.0f, readRigid->GetDampingRatio());
}

// The sample world (every joint kind) with spinning bodies whose centre of mass is
// off their origin, joined by a soft weld, stepped so that every body moves: what a
// program saves in the middle of a run must come back as it was.
TEST_P(JsonRoundTrip, SpinningOffCentreBodiesComeBackWithTheirExactMotion)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peSample::BuildSample(&world, true);
    peBody* spinners[3];
    for (int32 i = 0; i < 3; ++i)
    {
        peBodyDef def;
        def.type = pe_dynamicBody;
        // The spinners stand at x = -10, -7.5 and -5, so the weld anchor at -8.75 lies midway
        // between the first two. The third stays free of any joint.
        def.position.Set(-10.0f + 2.5f * float32(i), 8.0f);
        def.angle = 0.1f * float32(i);
        def.angularVelocity = 2.0f + float32(i);
        def.linearVelocity.Set(1.0f, 0.5f);
        spinners[i] = world.CreateBody(&def);
        peCircleShape circle;
        circle.m_radius = 0.5f;
        circle.m_p.Set(1.0f, 0.25f * float32(i));
        spinners[i]->CreateFixture(&circle, 1.0f + float32(i));
        pePolygonShape box;
        box.SetAsBox(0.25f, 0.5f, peVec2(-0.3f, 0.7f), 0.0f);
        spinners[i]->CreateFixture(&box, 0.5f);
    }
    peWeldJointDef weld;
    weld.Initialize(spinners[0], spinners[1], peVec2(-8.75f, 8.0f));
    weld.frequencyHz = 3.0f;
    weld.dampingRatio = 0.4f;
    world.CreateJoint(&weld);
    for (int32 step = 0; step < 30; ++step)
    {
        world.Step(1.0f / 60.0f, 8, 3);
    }

    // Only compact mode holds every float exactly.
    peJson writer(false);
    // The reader still follows the parameter: one built for decimal floats must take compact text
    // as well.
    peJson reader(GetParam());
    testing::internal::CaptureStdout();
    std::unique_ptr<peWorld> copy(reader.readFromString(writer.writeToString(&world)));
    testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, copy);
    const std::vector<peBody*> bodies = peSample::Bodies(world);
    const std::vector<peBody*> copies = peSample::Bodies(*copy);
    ASSERT_EQ(bodies.size(), copies.size());
    int32 spinning = 0;
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const peBody& expected = *bodies[i];
        const peBody& actual = *copies[copies.size() - 1 - i];
        const std::string what = "body " + std::to_string(i);
        peSample::ExpectSameVec(expected.GetPosition(), actual.GetPosition(), what + " position");
        peSample::ExpectSameFloat(expected.GetAngle(), actual.GetAngle(), what + " angle");
        peSample::ExpectSameVec(expected.GetLinearVelocity(), actual.GetLinearVelocity(),
                                what + " linear velocity");
        peSample::ExpectSameFloat(expected.GetAngularVelocity(), actual.GetAngularVelocity(),
                                  what + " angular velocity");
        // Counts the bodies for which the velocity of the centre differs from that of the origin,
        // where a mix-up of the two would show. The three spinners alone should reach the bound
        // below; without it the test could pass on bodies that hardly turn.
        if (expected.GetAngularVelocity() != 0.0f && expected.GetLocalCenter() != peVec2_zero)
        {
            ++spinning;
        }
    }
    EXPECT_GE(spinning, 3) << "the world should hold spinning off-centre bodies";

    // The sample's weld is soft too; the copy lists the welds in the reverse order.
    auto softness = [](peWorld& from)
    {
        std::vector<std::pair<float32, float32>> welds;
        for (peJoint* joint : peSample::Joints(from))
        {
            if (joint->GetType() == peJointKind::weld)
            {
                const auto* weldJoint = static_cast<const peWeldJoint*>(joint);
                welds.emplace_back(weldJoint->GetFrequency(), weldJoint->GetDampingRatio());
            }
        }
        return welds;
    };
    std::vector<std::pair<float32, float32>> expectedWelds = softness(world);
    std::vector<std::pair<float32, float32>> actualWelds = softness(*copy);
    std::reverse(actualWelds.begin(), actualWelds.end());
    // One weld comes from the sample and one from this test. Fixing the number keeps two empty
    // lists from passing as equal.
    ASSERT_EQ(2u, expectedWelds.size());
    EXPECT_TRUE(expectedWelds == actualWelds) << "every weld must come back as soft as it was";
}

// Reads a document back quietly: a skipped element shows as a missing one.
std::unique_ptr<peWorld> ReadQuietly(bool decimal, const std::string& text)
{
    // The reader ends with this function, so a test that needs its lookups by name must read for
    // itself. Only the world is handed on, owned by the caller.
    peJson reader(decimal);
    testing::internal::CaptureStdout();
    std::unique_ptr<peWorld> copy(reader.readFromString(text));
    testing::internal::GetCapturedStdout();
    return copy;
}

// Small boxes placed far from their body origin, and a small disc whose inertia about
// its centre rounds to zero: the copy holds every fixture, and the disc still does not turn.
TEST_P(JsonRoundTrip, SmallShapesFarFromTheirBodyOriginComeBack)
{
    peWorld world(peVec2(0.0f, 0.0f));
    int32 boxes = 0;
    const float32 halfSizes[] = {0.05f, 0.1f, 0.25f};
    const float32 distances[] = {300.0f, 1000.0f, 3000.0f, 1e4f};
    for (float32 h : halfSizes)
    {
        for (float32 distance : distances)
        {
            peBodyDef def;
            def.type = pe_dynamicBody;
            peBody* body = world.CreateBody(&def);
            pePolygonShape box;
            // Far out, the corners have few bits left for a small box: near 10000 floats lie about
            // 0.00098 apart, so the corners at 9999.95 and 10000.05 are already rounded, though
            // the box is only 0.1 wide.
            box.SetAsBox(h, h, peVec2(distance, -0.5f * distance), 0.0f);
            body->CreateFixture(&box, 1.0f);
            ++boxes;
        }
    }
    peBodyDef def;
    def.type = pe_dynamicBody;
    peBody* spinner = world.CreateBody(&def);
    peCircleShape disc;
    // For its own centre the disc adds 0.5 * 0.05 * 0.05 = 0.00125 per unit of mass, and for its
    // offset 300 * 300 = 90000. Floats near 90000 lie about 0.0078 apart, so the small term is
    // lost in the sum.
    disc.m_radius = 0.05f;
    disc.m_p.Set(300.0f, 0.0f);
    spinner->CreateFixture(&disc, 1.0f);

    peJson writer(false);
    std::unique_ptr<peWorld> copy = ReadQuietly(GetParam(), writer.writeToString(&world));
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(boxes + 1, copy->GetBodyCount()) << "a body was skipped";
    for (peBody* body : peSample::Bodies(*copy))
    {
        EXPECT_NE(nullptr, body->GetFixtureList()) << "a fixture was skipped";
    }
    // The copy lists its bodies reversed: the disc's body is the last.
    peBody* copied = peSample::Bodies(*copy).back();
    ASSERT_EQ(peShape::e_circle, copied->GetFixtureList()->GetType());
    // With any inertia, one step under this torque would give the body an angular velocity. The
    // same is done to the original below, to show that the engine itself behaves so.
    copied->ApplyTorque(1.0f);
    copy->Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(0.0f, copied->GetAngularVelocity()) << "the copied disc turns";
    spinner->ApplyTorque(1.0f);
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(0.0f, spinner->GetAngularVelocity()) << "the engine gives the disc no inertia";
}

// A gear whose revolute joint was destroyed couples nothing: the copy must not
// couple two other joints in its place.
TEST_P(JsonRoundTrip, GearWhoseJointWasDestroyedIsNotWritten)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peSample::Sample sample = peSample::BuildSample(&world, false);
    const std::vector<peJoint*> joints = peSample::Joints(world);
    const int32 gears = int32(std::count_if(joints.begin(), joints.end(), [](peJoint* joint)
                                            { return joint->GetType() == peJointKind::gear; }));
    // Makes sure that a gear existed to begin with; otherwise the searches for one below would
    // pass without testing anything.
    ASSERT_EQ(1, gears);
    world.DestroyJoint(sample.hinge);

    peJson writer(GetParam());
    const Json::Value document = writer.pej(&world);
    for (const Json::Value& joint : document["joint"])
    {
        EXPECT_NE(Json::Value("gear"), joint["type"]) << "an inert gear was written";
    }
    std::unique_ptr<peWorld> copy = ReadQuietly(GetParam(), writer.writeToString(&world));
    ASSERT_NE(nullptr, copy);
    // The engine keeps the inert gear in its list after the hinge is gone, so the world still
    // counts it and the copy has exactly one joint fewer.
    EXPECT_EQ(world.GetJointCount() - 1, copy->GetJointCount());
    for (peJoint* joint : peSample::Joints(*copy))
    {
        EXPECT_NE(peJointKind::gear, joint->GetType()) << "the copy couples other joints";
    }
}

// The reference angle is the joint's own, not one recomputed from the body angles,
// which lose its low bits once a body has turned far.
TEST_P(JsonRoundTrip, RevoluteKeepsItsReferenceAngleOnAFarTurnedWheel)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBodyDef def;
    peBody* ground = world.CreateBody(&def);
    def.type = pe_dynamicBody;
    // Floats near 100000 lie 1/128 apart. A reference angle found from body angles of this size
    // could be 0.296875, which is 38/128, but never 0.3, so the check below tells a stored angle
    // from a recomputed one.
    def.angle = 1e5f;
    peBody* wheel = world.CreateBody(&def);
    peCircleShape circle;
    circle.m_radius = 0.5f;
    wheel->CreateFixture(&circle, 1.0f);
    peRevoluteJointDef hinge;
    hinge.Initialize(ground, wheel, peVec2(0.0f, 0.0f));
    hinge.referenceAngle = 0.3f;
    world.CreateJoint(&hinge);

    peJson writer(false);
    std::unique_ptr<peWorld> copy = ReadQuietly(GetParam(), writer.writeToString(&world));
    ASSERT_NE(nullptr, copy);
    ASSERT_NE(nullptr, copy->GetJointList());
    const auto* copied = static_cast<const peRevoluteJoint*>(copy->GetJointList());
    EXPECT_EQ(0.3f, copied->GetReferenceAngle());
}

// False runs as Compact and true as Decimal. The generated names must be unique and made of
// letters and digits, as they become part of the test names.
INSTANTIATE_TEST_SUITE_P(BothFloatEncodings, JsonRoundTrip, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info)
                         { return info.param ? "Decimal" : "Compact"; });

} // namespace
