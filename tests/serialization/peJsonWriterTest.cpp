/*
 * Checks the JSON writer's output key by key: which members appear, which are left out as
 * defaults, how numbers are encoded and in what order elements come. It also covers the names
 * attached to objects and the results of writing to files. Tests build a small world or the shared
 * sample, turn it into a value or text with one peJson, and inspect that. Writing a whole world
 * also fills the maps from bodies and joints to their positions, so a joint written alone, or an
 * index lookup, comes after a write of its world.
 */
#include <cstdio>
#include <cstring>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "serialization/peJson.h"
#include "tests/support/peSampleWorld.h"

namespace
{

// The names come back sorted, whatever order the writer added them in, so the expected lists in
// the tests are alphabetical.
std::vector<std::string> KeysOf(const Json::Value& object)
{
    return object.getMemberNames();
}

std::string Styled(const Json::Value& value)
{
    return value.toStyledString();
}

TEST(JsonWriter, EmptyWorldWritesOnlyTheSixSettings)
{
    peWorld world(peVec2(0.0f, -10.0f));
    // Switched off so that the document holds a false setting beside the true ones: settings are
    // written whatever their value, unlike a body's flags.
    world.SetWarmStarting(false);
    peJson json(false);
    const Json::Value document = json.pej(&world);
    const std::vector<std::string> expected = {"allowSleep", "autoClearForces", "continuousPhysics",
                                               "gravity",    "subStepping",     "warmStarting"};
    EXPECT_EQ(expected, KeysOf(document)) << Styled(document);
    // Compact floats are the bits of the float in hexadecimal. Gravity y is -10, or -1.25 * 2^3:
    // sign bit 1, exponent 127 + 3 = 130 and fraction 0.25 give C1200000.
    EXPECT_EQ(Json::Value("C1200000"), document["gravity"]["y"]) << Styled(document);
    EXPECT_EQ(Json::Value(false), document["warmStarting"]);
    EXPECT_EQ(Json::Value(true), document["autoClearForces"]);
}

TEST(JsonWriter, NullWorldWritesNothing)
{
    peJson json(true);
    EXPECT_EQ("", json.writeToString(nullptr));
    const char* path = "pe_json_writer_null_world.json";
    // A file left by an earlier run would make the check below fail, so it is cleared first.
    std::remove(path);
    json.writeToFile(nullptr, path);
    EXPECT_FALSE(std::ifstream(path).good()) << "no file for a null world";
}

TEST(JsonWriter, BodyAtRestAtTheOriginWritesIntegerZeros)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBodyDef def;
    def.type = pe_dynamicBody;
    world.CreateBody(&def);
    peJson json(false);
    const Json::Value body = json.pej(&world)["body"][0];
    // Zero is written as the integer 0 and not as hexadecimal text, and a zero vector as a single
    // 0 in place of an object with x and y. The type is checked first because asInt alone would
    // also accept other kinds of number.
    for (const char* key : {"position", "angle", "linearVelocity", "angularVelocity"})
    {
        EXPECT_EQ(Json::intValue, body[key].type()) << key << " in " << Styled(body);
        EXPECT_EQ(0, body[key].asInt()) << key;
    }
    // Defaults are left out; awake is written because it is set.
    const std::vector<std::string> expected = {
        "angle", "angularVelocity", "awake", "linearVelocity", "massData-mass", "position", "type"};
    EXPECT_EQ(expected, KeysOf(body)) << Styled(body);
    EXPECT_EQ(Json::Value(1), body["massData-mass"])
        << "a dynamic body without fixtures has mass 1";
}

TEST(JsonWriter, BodyFlagsAreWrittenOnlyWhenTheyDifferFromTheDefaults)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBodyDef def;
    def.type = pe_kinematicBody;
    def.bullet = true;
    def.allowSleep = false;
    def.awake = false;
    def.active = false;
    def.fixedRotation = true;
    def.linearDamping = 0.5f;
    def.gravityScale = 0.0f;
    world.CreateBody(&def);
    peJson json(false);
    const Json::Value body = json.pej(&world)["body"][0];
    EXPECT_EQ(Json::Value(true), body["bullet"]) << Styled(body);
    EXPECT_EQ(Json::Value(false), body["allowSleep"]) << Styled(body);
    // This flag works the other way round from the rest: it is written when true and left out when
    // false, so a body without the key is asleep, not at its default.
    EXPECT_FALSE(body.isMember("awake")) << "a sleeping body omits awake:\n" << Styled(body);
    EXPECT_EQ(Json::Value(false), body["active"]) << Styled(body);
    EXPECT_EQ(Json::Value(true), body["fixedRotation"]) << Styled(body);
    EXPECT_EQ(Json::Value("3F000000"), body["linearDamping"]) << Styled(body);
    EXPECT_FALSE(body.isMember("angularDamping")) << Styled(body);
    // Zero cannot be dropped here as it is for damping, because the default is 1 and a missing key
    // would not tell the two apart.
    EXPECT_EQ(Json::Value(0), body["gravityScale"]) << "a scale other than 1 is written";
    EXPECT_EQ(Json::Value(1), body["type"]);
}

TEST(JsonWriter, BodyTypeCarriesItsNameAsACommentOnTheSameLine)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBodyDef def;
    for (peBodyType type : {pe_staticBody, pe_kinematicBody, pe_dynamicBody})
    {
        def.type = type;
        world.CreateBody(&def);
    }
    peJson json(true);
    const std::string text = json.writeToString(&world);
    // The search text ends in a line break, so the comment must close its line. No comma stands
    // between them because type sorts last among the body's keys.
    EXPECT_NE(std::string::npos, text.find("\"type\" : 2 //dynamic\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\"type\" : 1 //kinematic\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\"type\" : 0 //static\n")) << text;
}

TEST(JsonWriter, MassDataStoresTheInertiaAboutTheBodyOrigin)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBodyDef def;
    def.type = pe_dynamicBody;
    peBody* body = world.CreateBody(&def);
    peCircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.Set(2.0f, 0.0f);
    body->CreateFixture(&circle, 1.0f);

    peJson json(true);
    const Json::Value value = json.pej(body);
    const float32 mass = body->GetMass();
    const peVec2 c = body->GetLocalCenter();
    // GetInertia is about the body origin, so mass times the squared distance is taken off to get
    // the part about the centre. Here the mass is about 0.785, the central part about 0.098 and
    // the expected sum about 0.785 * 4 + 0.098 = 3.24. The sum is compared exactly, so the order
    // of its float operations matters.
    const float32 central = body->GetInertia() - mass * peDot(c, c);
    EXPECT_EQ(double(mass), value["massData-mass"].asDouble());
    EXPECT_EQ(2.0, value["massData-center"]["x"].asDouble()) << Styled(value);
    EXPECT_EQ(double((c.x * c.x + c.y * c.y) * mass + central), value["massData-I"].asDouble())
        << "the inertia should be about the origin, not the centre";
}

TEST(JsonWriter, FixtureLeavesOutZeroMaterialsAndTheDefaultFilter)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBodyDef def;
    peBody* body = world.CreateBody(&def);
    peCircleShape circle;
    circle.m_radius = 1.0f;
    peSample::AddFixture(body, circle, 0.0f, 0.0f, 0.0f, false);
    peFilter filter;
    // The category bits keep their default, so one filter shows both cases: each of its fields is
    // written or left out on its own.
    filter.groupIndex = -3;
    filter.maskBits = 0x00FF;
    peSample::AddFixture(body, circle, 0.0f, 0.5f, 0.0f, true, filter);

    peJson json(false);
    const Json::Value fixtures = json.pej(body)["fixture"];
    // The newest fixture comes first.
    const std::vector<std::string> plain = {"circle"};
    // Index 1 is the fixture made first. With zero materials, no sensor flag and the default
    // filter, nothing but its shape remains.
    EXPECT_EQ(plain, KeysOf(fixtures[1])) << Styled(fixtures[1]);
    EXPECT_EQ(Json::Value(true), fixtures[0]["sensor"]) << Styled(fixtures[0]);
    EXPECT_EQ(Json::Value(-3), fixtures[0]["filter-groupIndex"]) << "negative groups stay negative";
    EXPECT_EQ(Json::Value(255), fixtures[0]["filter-maskBits"]);
    EXPECT_FALSE(fixtures[0].isMember("filter-categoryBits")) << Styled(fixtures[0]);
    EXPECT_EQ(Json::Value(1), fixtures[0]["circle"]["radius"]);
}

TEST(JsonWriter, ShapesWriteTheirVerticesAndOnlyThePresentNeighbours)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peSample::Sample sample = peSample::BuildSample(&world, false);
    peJson json(false);
    const Json::Value ground = json.pej(sample.ground);
    // Fixture list: open chain, loop, edge (newest first).
    const Json::Value& chain = ground["fixture"][0]["chain"];
    // Vertices are stored as separate x and y arrays, so the length of either one is the number of
    // vertices.
    EXPECT_EQ(3u, chain["vertices"]["x"].size()) << Styled(chain);
    EXPECT_FALSE(chain.isMember("hasPrevVertex")) << Styled(chain);
    EXPECT_FALSE(chain.isMember("prevVertex")) << Styled(chain);
    EXPECT_EQ(Json::Value(true), chain["hasNextVertex"]) << Styled(chain);
    EXPECT_EQ(Json::Value("C1C00000"), chain["nextVertex"]["x"]) << Styled(chain);

    // A loop is stored as its open chain, the first vertex repeated at the end.
    const Json::Value& loop = ground["fixture"][1]["chain"];
    ASSERT_EQ(5u, loop["vertices"]["x"].size()) << Styled(loop);
    // Four corners give five stored vertices, and the last repeats the first to close the loop.
    EXPECT_EQ(loop["vertices"]["x"][0], loop["vertices"]["x"][4]);
    EXPECT_EQ(Json::Value(true), loop["hasPrevVertex"]);
    EXPECT_EQ(Json::Value(true), loop["hasNextVertex"]);

    const Json::Value& edge = ground["fixture"][2]["edge"];
    EXPECT_EQ(Json::Value(true), edge["hasVertex0"]) << Styled(edge);
    EXPECT_TRUE(edge.isMember("vertex0")) << Styled(edge);
    EXPECT_FALSE(edge.isMember("hasVertex3")) << Styled(edge);
    EXPECT_FALSE(edge.isMember("vertex3")) << Styled(edge);
}

TEST(JsonWriter, GearsComeAfterEveryJointAndNameTheirJointsByPosition)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peSample::Sample sample = peSample::BuildSample(&world, true);
    peJson json(false);
    const Json::Value joints = json.pej(&world)["joint"];
    ASSERT_EQ(Json::ArrayIndex(world.GetJointCount()), joints.size());
    // A gear refers to two joints by their place in this array. Coming last, it is met by a reader
    // going from front to back only after both of them have been created.
    const Json::Value& gear = joints[joints.size() - 1];
    EXPECT_EQ(Json::Value("gear"), gear["type"]) << Styled(joints);
    for (Json::ArrayIndex i = 0; i + 1 < joints.size(); ++i)
    {
        EXPECT_NE(Json::Value("gear"), joints[i]["type"]) << "element " << i;
    }
    // The lookups answer from the maps filled by the pej call above; the two type checks then show
    // that these positions lead to the right elements.
    EXPECT_EQ(Json::Value(json.lookupJointIndex(sample.hinge)), gear["joint1"]);
    EXPECT_EQ(Json::Value(json.lookupJointIndex(sample.slider)), gear["joint2"]);
    EXPECT_EQ(Json::Value("revolute"), joints[gear["joint1"].asUInt()]["type"]);
    EXPECT_EQ(Json::Value("prismatic"), joints[gear["joint2"].asUInt()]["type"]);
    EXPECT_EQ(Json::realValue, gear["ratio"].type())
        << "the gear ratio is a number in compact mode";
}

TEST(JsonWriter, JointsStoreLocalAnchorsAndTheirKindsValues)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peSample::Sample sample = peSample::BuildSample(&world, true);
    peJson json(true);
    // The result is dropped on purpose: this call fills the body positions that the hinge's bodyA
    // and bodyB are taken from.
    json.pej(&world);
    const Json::Value hinge = json.pej(sample.hinge);
    // Values such as 1.5, 0.75 and 0.25 are exact in binary, so decimal text can be compared
    // without a tolerance.
    EXPECT_EQ(1.5, hinge["anchorA"]["x"].asDouble()) << Styled(hinge);
    EXPECT_EQ(0.75, hinge["anchorB"]["y"].asDouble()) << Styled(hinge);
    EXPECT_EQ(0.25, hinge["refAngle"].asDouble()) << Styled(hinge);
    EXPECT_EQ(Json::Value(0), hinge["jointSpeed"]) << Styled(hinge);
    EXPECT_EQ(Json::Value(true), hinge["enableLimit"]);
    EXPECT_EQ(Json::Value(json.lookupBodyIndex(sample.ground)), hinge["bodyA"]);
    EXPECT_EQ(Json::Value(json.lookupBodyIndex(sample.box)), hinge["bodyB"]);

    // The mouse joint's anchorB is a world point.
    const Json::Value mouse = json.pej(world.GetJointList());
    // The list head is the joint made last, and this confirms that it is the mouse joint before
    // its members are read.
    ASSERT_EQ(Json::Value("mouse"), mouse["type"]) << Styled(mouse);
    EXPECT_EQ(1.75, mouse["anchorB"]["x"].asDouble()) << Styled(mouse);
    EXPECT_EQ(2.0, mouse["target"]["x"].asDouble()) << Styled(mouse);
}

TEST(JsonWriter, IndexLookupsAnswerForTheDocumentWrittenLast)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peSample::Sample sample = peSample::BuildSample(&world, false);
    peWorld other(peVec2(0.0f, 0.0f));
    peBodyDef def;
    // Made before its neighbour, so it is second in the newest-first list and gets position 1 once
    // its own world is written.
    peBody* stranger = other.CreateBody(&def);
    other.CreateBody(&def);

    peJson json(false);
    json.writeToString(&world);
    EXPECT_EQ(0, json.lookupBodyIndex(world.GetBodyList()));
    EXPECT_EQ(world.GetBodyCount() - 1, json.lookupBodyIndex(sample.ground));
    // An unknown body gives 0, which is also the position of the first body, so a result of 0 does
    // not prove that the body is in the map.
    EXPECT_EQ(0, json.lookupBodyIndex(stranger)) << "a body of another world is not in the map";
    EXPECT_EQ(world.GetJointCount() - 1, json.lookupJointIndex(sample.gear));

    json.writeToString(&other);
    EXPECT_EQ(1, json.lookupBodyIndex(stranger));
    EXPECT_EQ(0, json.lookupBodyIndex(sample.ground)) << "the maps are rebuilt by every write";
}

TEST(JsonNames, AreWrittenWhenNotEmptyAndFoundByExactName)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peSample::Sample sample = peSample::BuildSample(&world, false);
    peJson json(false);
    json.setBodyName(sample.box, "box");
    // An empty name counts as none: the wheel gets no name member, and only the box and the
    // spinner make up the two named bodies below.
    json.setBodyName(sample.wheel, "");
    json.setBodyName(sample.spinner, "box");
    json.setFixtureName(sample.box->GetFixtureList(), "box fixture");
    json.setJointName(sample.hinge, "hinge");
    json.setJointName(sample.hinge, "pin");

    EXPECT_EQ("pin", json.getJointName(sample.hinge)) << "a second name replaces the first";
    EXPECT_EQ("", json.getBodyName(sample.ground));
    EXPECT_EQ(nullptr, json.getBodyByName("bo")) << "names must match in full";
    EXPECT_EQ(nullptr, json.getJointByName("hinge"));
    EXPECT_EQ(sample.hinge, json.getJointByName("pin"));
    EXPECT_EQ(sample.box->GetFixtureList(), json.getFixtureByName("box fixture"));
    peBody* lower = sample.box < sample.spinner ? sample.box : sample.spinner;
    EXPECT_EQ(lower, json.getBodyByName("box")) << "the lowest address comes first";

    std::vector<peBody*> found = {sample.ground};
    // The result is the size of the vector after appending, not the number of matches: one element
    // was there and two are added.
    EXPECT_EQ(3, json.getBodiesByName("box", found)) << "earlier contents are counted too";
    EXPECT_EQ(sample.ground, found[0]);

    const Json::Value document = json.pej(&world);
    int named = 0;
    for (const Json::Value& body : document["body"])
    {
        // A body without a name gives a null value here, which differs from an empty string, so
        // only a name that was really written as empty fails.
        EXPECT_NE(Json::Value(""), body["name"]) << "an empty name is never written";
        named += body.isMember("name") ? 1 : 0;
    }
    EXPECT_EQ(2, named);
    EXPECT_EQ(Json::Value("pin"), json.pej(sample.hinge)["name"]);
}

TEST(JsonWriter, StrictDocumentsHaveNoCommentsAndReadBackToTheSameWorld)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peSample::BuildSample(&world, true);
    for (bool decimalFloats : {false, true})
    {
        peJson defaultForm(decimalFloats);
        const std::string withComments = defaultForm.writeToString(&world);
        EXPECT_NE(std::string::npos, withComments.find("//dynamic")) << "the default keeps them";

        peJson strict(decimalFloats);
        strict.setStrictJson(true);
        const std::string text = strict.writeToString(&world);
        EXPECT_EQ(std::string::npos, text.find("//")) << text.substr(0, 400);

        // The same document but for the comments (Python's json reads it: the pendra-run
        // tests).
        std::string stripped = withComments;
        for (const char* comment : {" //static", " //kinematic", " //dynamic"})
        {
            // Each pass erases the first match and searches again from the start until none is
            // left. The patterns include the leading space, so that what remains must equal the
            // strict text to the last character.
            for (size_t at = stripped.find(comment); at != std::string::npos;
                 at = stripped.find(comment))
            {
                stripped.erase(at, std::strlen(comment));
            }
        }
        EXPECT_EQ(stripped, text);

        peJson reader(decimalFloats);
        testing::internal::CaptureStdout();
        std::unique_ptr<peWorld> read(reader.readFromString(text));
        testing::internal::GetCapturedStdout();
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(world.GetBodyCount(), read->GetBodyCount());
        EXPECT_EQ(world.GetJointCount(), read->GetJointCount());
    }
}

TEST(JsonWriter, FileHoldsTheStyledDocument)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peSample::BuildSample(&world, true);
    peJson json(false);
    const char* path = "pe_json_writer_test.json";
    json.writeToFile(&world, path);
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    // The key allowSleep opens the document because keys are sorted, so this one search checks
    // both the order and the indentation.
    EXPECT_NE(std::string::npos, text.str().find("{\n   \"allowSleep\" : true,\n"))
        << "three spaces per level:\n"
        << text.str().substr(0, 200);
    EXPECT_NE(std::string::npos, text.str().find("//dynamic"));
    std::remove(path);
}

TEST(JsonWriter, StringAndFileHoldTheSameText)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peSample::BuildSample(&world, true);
    for (bool decimal : {false, true})
    {
        peJson json(decimal);
        const char* path = "pe_json_writer_same_text.json";
        ASSERT_TRUE(json.writeToFile(&world, path));
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        std::remove(path);
        // One object writes the file and then the string, so a second write must not be changed by
        // what the first left in the maps.
        EXPECT_EQ(text.str(), json.writeToString(&world)) << "decimal " << decimal;
    }
}

TEST(JsonWriter, UnopenableFileIsReported)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peJson json(false);
    testing::internal::CaptureStdout();
    // The parent directory does not exist, so opening fails before anything is written.
    EXPECT_FALSE(json.writeToFile(&world, "/nonexistent-directory/world.json"));
    EXPECT_EQ("Could not open file /nonexistent-directory/world.json for writing\n",
              testing::internal::GetCapturedStdout());
}

TEST(JsonWriter, FileThatCannotTakeTheDocumentIsReported)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peSample::BuildSample(&world, true);
    peJson json(false);
    testing::internal::CaptureStdout();
    // On Linux this device opens normally and refuses every write for lack of space. With buffered
    // output the error may appear only on flushing or closing, so a writer that checks just the
    // opening would miss it.
    EXPECT_FALSE(json.writeToFile(&world, "/dev/full")) << "a full device takes nothing";
    EXPECT_EQ("Could not write file /dev/full\n", testing::internal::GetCapturedStdout());

    const char* path = "pe_json_writer_checked.json";
    // The same writer must succeed on an ordinary file, or the test would pass for one that always
    // reports failure.
    EXPECT_TRUE(json.writeToFile(&world, path));
    std::remove(path);
}

} // namespace

// Names travel byte for byte or not at all: text that is not UTF-8 would come back
// altered, so it is refused when it is given.
TEST(JsonNames, ThatAreNotUtf8AreRefusedAndTheOldNameStays)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBodyDef def;
    peBody* body = world.CreateBody(&def);
    peJson json(false);
    json.setBodyName(body, "caf\xc3\xa9");
    // Each entry breaks UTF-8 in its own way: a lead byte with nothing after it, a longer form
    // than the character needs, an encoded surrogate, and a sequence cut short at the end of the
    // text.
    const char* refused[] = {"caf\xe9", "\xc0\xafslash", "\xed\xa0\x80", "cut\xe2\x82"};
    for (const char* name : refused)
    {
        testing::internal::CaptureStdout();
        json.setBodyName(body, name);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, printed.find("not UTF-8")) << "no message for a refused name";
        EXPECT_EQ("caf\xc3\xa9", json.getBodyName(body)) << "a refused name replaced the old one";
    }
    EXPECT_EQ(Json::Value("caf\xc3\xa9"), json.pej(&world)["body"][0]["name"]);
}

// A name belongs to its object: a body created at a destroyed one's address has none,
// and none is written for it.
TEST(JsonNames, AreForgottenWhenTheirObjectIsDestroyed)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peJson json(false);
    peBodyDef def;
    peBody* old = world.CreateBody(&def);
    json.setBodyName(old, "old");
    world.DestroyBody(old);
    peBody* recycled = world.CreateBody(&def);
    // Names are looked up by pointer, so only a new body at the very same address can show that
    // the old name was dropped.
    ASSERT_EQ(old, recycled) << "the block allocator should hand the freed block out again";
    EXPECT_EQ("", json.getBodyName(recycled));
    EXPECT_FALSE(json.pej(&world)["body"][0].isMember("name")) << "the destroyed body's name was written";
}

// The lookups by name pass over what was destroyed, however it went (by itself, with its
// body or with its world): the pointer they would give is freed memory.
TEST(JsonNames, LookupsNeverReturnADestroyedObject)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peSample::Sample sample = peSample::BuildSample(&world, false);
    peJson json(false);
    json.setBodyName(sample.box, "crate");
    // Two bodies share this name so that, once the box is destroyed, the lookup has to pass over
    // it and still find the other.
    json.setBodyName(sample.spinner, "crate");
    json.setBodyName(sample.wheel, "wheel");
    json.setFixtureName(sample.box->GetFixtureList(), "crate skin");
    json.setFixtureName(sample.wheel->GetFixtureList(), "tyre");
    json.setJointName(sample.slider, "rail");
    json.setJointName(sample.hinge, "hinge");

    world.DestroyJoint(sample.slider);
    EXPECT_EQ(nullptr, json.getJointByName("rail"));
    sample.wheel->DestroyFixture(sample.wheel->GetFixtureList());
    EXPECT_EQ(nullptr, json.getFixtureByName("tyre"));

    // The box goes with its fixture and its joints (the hinge holds it).
    ASSERT_EQ(sample.box, sample.hinge->GetBodyB());
    world.DestroyBody(sample.box);
    EXPECT_EQ(sample.spinner, json.getBodyByName("crate")) << "the destroyed body was returned";
    std::vector<peBody*> crates;
    EXPECT_EQ(1, json.getBodiesByName("crate", crates));
    EXPECT_EQ(nullptr, json.getFixtureByName("crate skin"));
    EXPECT_EQ(nullptr, json.getJointByName("hinge"));

    // A new body at the freed address is not the named one.
    peBodyDef def;
    peBody* recycled = world.CreateBody(&def);
    ASSERT_EQ(sample.box, recycled) << "the block allocator should hand the freed block out again";
    // The count returned includes what the vector already holds, so it must be emptied before each
    // new search.
    crates.clear();
    EXPECT_EQ(1, json.getBodiesByName("crate", crates));
    EXPECT_EQ(sample.spinner, crates[0]);

    // Names read from a document die with their world (ASan would see a walk of it).
    std::unique_ptr<peWorld> read = json.readWorldFromString(json.writeToString(&world));
    ASSERT_NE(nullptr, read);
    std::vector<peBody*> wheels;
    // One match is the original wheel and the other its copy in the world just read: reading adds
    // names to this object and keeps those given by hand.
    ASSERT_EQ(2, json.getBodiesByName("wheel", wheels)) << "the document's name was not recorded";
    // Destroying the copy's world must retire its names while the original's stay, so the same
    // search then finds one wheel.
    read.reset();
    wheels.clear();
    ASSERT_EQ(1, json.getBodiesByName("wheel", wheels));
    EXPECT_EQ(sample.wheel, wheels[0]) << "a body of the destroyed world was returned";
    EXPECT_EQ(sample.wheel, json.getBodyByName("wheel"));
}
