/*
 * Feeds peJson's readers small handwritten documents and checks both the resulting world and the
 * exact text printed on the way. Many tests go through ReadText, which captures standard output
 * and takes ownership of the world, and wrap their JSON in Quiet to keep unrelated notes out of
 * that text. Names live in the peJson object and not in the world, so a lookup by name needs the
 * same peJson that did the reading, with the world still alive. A table of faulty documents checks
 * that one bad element costs only itself, and the later tests cover stricter reading through
 * readDocument and repeated reads with one peJson.
 */
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "serialization/peJson.h"
#include "tests/support/peSampleWorld.h"

namespace
{

// Reads text, keeping what the reader printed.
struct Read
{
    // Null when the text did not parse. Destroying it also ends the life of the bodies and joints
    // that the peJson still knows by name.
    std::unique_ptr<peWorld> world;
    std::string printed;
};

// Standard output is captured for the read alone, so a caller must not have its own capture
// running. json is taken by reference because tests ask it for names afterwards and some read a
// second document with it.
Read ReadText(peJson& json, const std::string& text)
{
    testing::internal::CaptureStdout();
    peWorld* world = json.readFromString(text);
    Read result;
    result.printed = testing::internal::GetCapturedStdout();
    result.world.reset(world);
    return result;
}

// A document with every world switch set, so that no note is printed.
std::string Quiet(const std::string& members)
{
    // Only autoClearForces is written. The other switches are off when absent, and off prints
    // nothing for them. members must not be empty, or a comma is left before the closing brace.
    return R"({"autoClearForces": true, )" + members + "}";
}

// The y component is the hex form of -10, mixed with a plain integer x, since each component is
// decoded by itself. Every switch reads as false when its key is absent, but only the missing auto
// clear is worth a note.
TEST(JsonReader, DocumentWithOnlyGravityTurnsEverySwitchOffAndSaysSo)
{
    peJson json(false);
    Read read = ReadText(json, R"({"gravity": {"x": 0, "y": "C1200000"}})");
    ASSERT_NE(nullptr, read.world);
    EXPECT_EQ(-10.0f, read.world->GetGravity().y);
    EXPECT_FALSE(read.world->GetAllowSleeping());
    EXPECT_FALSE(read.world->GetAutoClearForces());
    EXPECT_FALSE(read.world->GetWarmStarting());
    EXPECT_FALSE(read.world->GetContinuousPhysics());
    EXPECT_FALSE(read.world->GetSubStepping());
    EXPECT_EQ("Note: world is not set to auto clear forces.\n"
              "Recreated behaviour may differ from original.\n",
              read.printed);
    EXPECT_EQ(0, read.world->GetBodyCount());
}

// context is the std::string given to peSetLogFunction. Appending matters because one read can log
// several pieces of text.
void AppendLog(const char* text, void* context)
{
    static_cast<std::string*>(context)->append(text);
}

TEST(JsonReader, NotesAndFailuresGoToTheHostsLogFunctionInsteadOfStandardOutput)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"gravity": {"x": 0, "y": 0}})",
         "Note: world is not set to auto clear forces.\n"
         "Recreated behaviour may differ from original.\n"},
        {R"({"autoClearForces": true, "body": 3})", "Skipped \"body\": it is not an array\n"},
        {"{ not json", "Failed to parse string\n"},
    };
    for (const Case& c : cases)
    {
        peJson json(true);
        std::string logged;
        // The log function keeps the address of logged, which lives for one pass of the loop, so
        // it must be reset before the pass ends. Resetting it before the checks also lets later
        // output go to standard output again.
        peSetLogFunction(AppendLog, &logged);
        testing::internal::CaptureStdout();
        std::unique_ptr<peWorld> world(json.readFromString(c.text));
        const std::string printed = testing::internal::GetCapturedStdout();
        peSetLogFunction(nullptr);
        EXPECT_EQ("", printed) << c.text;
        // Position 0 means the log starts with the expected text. More may follow, such as the
        // parser's own message after "Failed to parse string".
        EXPECT_EQ(0u, logged.find(c.expected)) << c.text << " logged: " << logged;
    }
}

// The notes have different triggers: auto clear is noted when off, while warm starting, continuous
// physics and sub stepping are noted when on. allowSleep is true here and adds no line. The
// closing line appears once, after the notes, however many there are.
TEST(JsonReader, PrintsOneNotePerSettingThatMayChangeBehaviour)
{
    peJson json(true);
    Read read = ReadText(json, R"({"autoClearForces": true, "allowSleep": true,
        "warmStarting": true, "continuousPhysics": true, "subStepping": true})");
    EXPECT_TRUE(read.world->GetAllowSleeping());
    EXPECT_EQ("Note: world is set to use warm starting.\n"
              "Note: world is set to use continuous physics.\n"
              "Note: world is set to use sub stepping.\n"
              "Recreated behaviour may differ from original.\n",
              read.printed);

    Read quiet = ReadText(json, Quiet(R"("warmStarting": false)"));
    EXPECT_EQ("", quiet.printed) << "no note, no closing line";
}

// The fixture holds nothing but an empty circle, so every checked value comes from the reader's
// defaults. These are the document's defaults and need not match those of the engine's definition
// structs, as the friction check shows.
TEST(JsonReader, AbsentBodyAndFixtureKeysTakeTheDocumentDefaults)
{
    peJson json(false);
    Read read = ReadText(json, Quiet(R"("body": [{"fixture": [{"circle": {}}]}])"));
    ASSERT_EQ(1, read.world->GetBodyCount());
    peBody* body = read.world->GetBodyList();
    EXPECT_EQ(pe_staticBody, body->GetType());
    EXPECT_TRUE(body->IsSleepingAllowed());
    EXPECT_FALSE(body->IsAwake()) << "awake is false when absent";
    EXPECT_TRUE(body->IsActive());
    EXPECT_FALSE(body->IsBullet());
    EXPECT_EQ(1.0f, body->GetGravityScale());
    peFixture* fixture = body->GetFixtureList();
    ASSERT_NE(nullptr, fixture);
    EXPECT_EQ(0.0f, fixture->GetFriction()) << "an absent friction is 0, not 0.2";
    EXPECT_EQ(0x0001, fixture->GetFilterData().categoryBits);
    EXPECT_EQ(0xFFFF, fixture->GetFilterData().maskBits);
    EXPECT_EQ(0, fixture->GetFilterData().groupIndex);
    EXPECT_EQ(0.0f, fixture->GetShape()->m_radius);
}

// From its fixture the body would weigh 5 times pi times 2 squared, about 62.8. Without
// "massData-mass" a dynamic body ends with mass 1 instead, so a fixture's density does not decide
// the final mass of a body that is read.
TEST(JsonReader, DynamicBodyWithoutStoredMassGetsMassOne)
{
    peJson json(false);
    Read read = ReadText(json, Quiet(R"("body": [{"type": 2, "fixture": [
        {"density": 5, "circle": {"radius": 2}}]}])"));
    ASSERT_EQ(1, read.world->GetBodyCount());
    EXPECT_EQ(1.0f, read.world->GetBodyList()->GetMass())
        << "the stored mass data replace the fixtures' mass";
}

// The centre of mass moves as fixtures and mass data are applied; a spinning body
// must still end with the velocity the document holds.
TEST(JsonReader, SpinningBodyWithAnOffCentreMassKeepsTheDocumentsVelocity)
{
    struct Case
    {
        const char* name;
        const char* massData; // members of the body element
    };
    // The circle has density 1 and radius 1, so its mass is pi, with the centre at (1, 0). The
    // stored inertia is about the body's origin: 3.5342917 minus mass times squared distance,
    // 3.1415927, leaves about 0.39 about the centre, which is positive and therefore accepted.
    const Case cases[] = {
        {"stored mass data", R"("massData-mass": 3.1415927, "massData-center": {"x": 1, "y": 0},
            "massData-I": 3.5342917,)"},
        {"no stored mass data", ""},
    };
    for (const Case& c : cases)
    {
        peJson json(false);
        Read read = ReadText(json, Quiet(std::string(R"("body": [{"type": 2, "awake": true,
            "linearVelocity": {"x": 1, "y": 0.5}, "angularVelocity": 2, )") +
                                          c.massData + R"( "fixture": [{"density": 1,
            "circle": {"radius": 1, "center": {"x": 1, "y": 0}}}]}])"));
        ASSERT_EQ(1, read.world->GetBodyCount()) << c.name << ": " << read.printed;
        const peBody* body = read.world->GetBodyList();
        // Moving the centre by (1, 0) on a body turning at 2 changes the centre's velocity by (0,
        // 2). If that shift were left in the result, this would read (1, 2.5).
        EXPECT_TRUE(body->GetLinearVelocity() == peVec2(1.0f, 0.5f))
            << c.name << ": expected (1, 0.5), got (" << body->GetLinearVelocity().x << ", "
            << body->GetLinearVelocity().y << ")";
        EXPECT_EQ(2.0f, body->GetAngularVelocity()) << c.name;
    }
}

// The world puts new bodies at the head of its list, hence the reversed names. A null element
// stops the reading of the array, so the body after it is never made, whereas other faulty
// elements are only skipped.
TEST(JsonReader, BodiesAreListedInReverseDocumentOrderAndFoundByName)
{
    peJson json(false);
    Read read = ReadText(json, Quiet(R"("body": [{"name": "first"}, {"name": "second"},
        {"name": "third"}, null, {"name": "after the end"}])"));
    ASSERT_EQ(3, read.world->GetBodyCount()) << "a null element ends the list";
    std::vector<std::string> names;
    for (peBody* body : peSample::Bodies(*read.world))
    {
        names.push_back(json.getBodyName(body));
    }
    EXPECT_EQ((std::vector<std::string>{"third", "second", "first"}), names);
    // The lookup gives the very body in the world and not a copy, and the last one read is the
    // list's head.
    EXPECT_EQ(read.world->GetBodyList(), json.getBodyByName("third"));
}

TEST(JsonReader, JointWithABodyIndexOutOfRangeIsSkippedSilently)
{
    // With two bodies the valid indices are 0 and 1. -1 and 2 are integers that merely miss the
    // range and are dropped without a line; 4000000000 does not fit a signed 32-bit integer, so it
    // fails earlier, as a bad value, and is reported.
    const char* const indices[] = {"-1", "2", "4000000000"};
    for (const char* index : indices)
    {
        peJson json(false);
        const std::string text = Quiet(std::string(R"("body": [{"type": 2}, {"type": 2}], "joint": [
            {"type": "rope", "bodyA": )") +
                                       index + R"(, "bodyB": 1},
            {"type": "rope", "bodyA": 0, "bodyB": 1, "name": "kept"}])");
        Read read = ReadText(json, text);
        ASSERT_NE(nullptr, read.world);
        EXPECT_EQ(1, read.world->GetJointCount()) << "bodyA " << index;
        // The good rope follows the bad one, so finding it shows that the loop over joints went
        // on.
        EXPECT_NE(nullptr, json.getJointByName("kept")) << "bodyA " << index;
        const bool outOfInt = std::string(index) == "4000000000";
        EXPECT_EQ(outOfInt, !read.printed.empty())
            << "bodyA " << index << " printed: " << read.printed;
    }
}

// localAxisA wins when it holds a value, even if localAxis1 is there too. An absent key and an
// explicit null both lead to localAxis1, so the three joints cover absent, null and present in
// that order.
TEST(JsonReader, PrismaticFallsBackToLocalAxis1)
{
    peJson json(true);
    Read read = ReadText(json, Quiet(R"("body": [{}, {"type": 2}], "joint": [
        {"type": "prismatic", "bodyA": 0, "bodyB": 1, "localAxis1": {"x": 0, "y": 1}},
        {"type": "prismatic", "bodyA": 0, "bodyB": 1, "localAxisA": null,
         "localAxis1": {"x": 1, "y": 0}},
        {"type": "prismatic", "bodyA": 0, "bodyB": 1, "localAxisA": {"x": 0, "y": -1},
         "localAxis1": {"x": 1, "y": 0}}])"));
    std::vector<peJoint*> joints = peSample::Joints(*read.world);
    ASSERT_EQ(3u, joints.size()) << read.printed;
    // Newest first.
    const peVec2 axes[3] = {peVec2(0.0f, -1.0f), peVec2(1.0f, 0.0f), peVec2(0.0f, 1.0f)};
    // The world lists joints newest first, so axes holds the document's expectations backwards:
    // index 0 is the third joint, whose localAxisA of (0, -1) must beat its localAxis1.
    for (size_t i = 0; i < 3; ++i)
    {
        const peVec2 axis = static_cast<pePrismaticJoint*>(joints[i])->GetLocalAxisA();
        EXPECT_TRUE(axis.x == axes[i].x && axis.y == axes[i].y)
            << "joint " << i << ": expected (" << axes[i].x << ", " << axes[i].y << "), got ("
            << axis.x << ", " << axis.y << ")";
    }
}

TEST(JsonReader, GearCouplesTheJointsAtTheDocumentIndicesItNames)
{
    // The gear is listed first; it is still made after the joints it couples, and
    // its indices count every element of the array, itself included.
    peJson json(false);
    // By array position the gear is 0, the weld 1 and the revolutes 2 and 3, so joint1 and joint2
    // name the two revolutes. Making the gear in document order would fail, because neither of
    // them exists yet at that point.
    Read read = ReadText(json, Quiet(R"("body": [{}, {"type": 2}, {"type": 2}], "joint": [
        {"type": "gear", "bodyA": 1, "bodyB": 2, "joint1": 2, "joint2": 3, "ratio": 3.0,
         "name": "gear"},
        {"type": "weld", "bodyA": 0, "bodyB": 1},
        {"type": "revolute", "bodyA": 0, "bodyB": 1, "name": "one"},
        {"type": "revolute", "bodyA": 0, "bodyB": 2, "name": "two"}])"));
    EXPECT_EQ("", read.printed);
    ASSERT_EQ(4, read.world->GetJointCount());
    auto* gear = static_cast<peGearJoint*>(json.getJointByName("gear"));
    ASSERT_NE(nullptr, gear);
    EXPECT_EQ(json.getJointByName("one"), gear->GetJoint1());
    EXPECT_EQ(json.getJointByName("two"), gear->GetJoint2());
    EXPECT_EQ(3.0f, gear->GetRatio());

    // Counted among the joints made so far, index 1 would be the first revolute:
    // the gear must not couple it in place of the weld the document names.
    Read wrong = ReadText(json, Quiet(R"("body": [{}, {"type": 2}, {"type": 2}], "joint": [
        {"type": "gear", "bodyA": 1, "bodyB": 2, "joint1": 1, "joint2": 3, "ratio": 1},
        {"type": "weld", "bodyA": 0, "bodyB": 1},
        {"type": "revolute", "bodyA": 0, "bodyB": 1},
        {"type": "revolute", "bodyA": 0, "bodyB": 2}])"));
    // The weld and both revolutes are made, and only the gear is dropped. Its message still calls
    // it joint 0, its place in the array, though it is handled after the others.
    EXPECT_EQ(3, wrong.world->GetJointCount());
    EXPECT_EQ("Skipped joint 0: \"joint1\" does not name a revolute or prismatic joint that was "
              "made\n",
              wrong.printed);
}

// The joint has to be created with anchorB as its grab point and only then given the real target.
// Creating it directly at (3, 2) would fix the grab point there, and the anchor of (1, 1) from the
// document would be lost.
TEST(JsonReader, MouseJointGrabsAtAnchorBAndThenMovesToTheTarget)
{
    peJson json(false);
    Read read = ReadText(json, Quiet(R"("body": [{}, {"type": 2, "position": {"x": 1, "y": 0}}],
        "joint": [{"type": "mouse", "bodyA": 0, "bodyB": 1, "anchorB": {"x": 1, "y": 1},
        "target": {"x": 3, "y": 2}, "maxForce": 10}])"));
    ASSERT_EQ(1, read.world->GetJointCount()) << read.printed;
    auto* mouse = static_cast<peMouseJoint*>(read.world->GetJointList());
    EXPECT_TRUE(mouse->GetAnchorB().x == 1.0f && mouse->GetAnchorB().y == 1.0f);
    EXPECT_TRUE(mouse->GetTarget().x == 3.0f && mouse->GetTarget().y == 2.0f);
    EXPECT_EQ(10.0f, mouse->GetMaxForce());
}

// The ratio has to be given, since an absent one reads as 0 and gets the pulley skipped.
// collideConnected is left out on purpose of the check: the reader must write false into the
// definition and not leave the definition's own default standing.
TEST(JsonReader, PulleyTakesCollideConnectedFromTheDocument)
{
    peJson json(false);
    Read read = ReadText(json, Quiet(R"("body": [{"type": 2}, {"type": 2}], "joint": [
        {"type": "pulley", "bodyA": 0, "bodyB": 1, "ratio": 1,
         "groundAnchorA": {"x": -1, "y": 5}, "groundAnchorB": {"x": 1, "y": 5}}])"));
    ASSERT_EQ(1, read.world->GetJointCount()) << read.printed;
    EXPECT_FALSE(read.world->GetJointList()->GetCollideConnected())
        << "an absent collideConnected is false, unlike the pulley definition's default";
}

TEST(JsonReader, TextWithCommentsParses)
{
    peJson json(false);
    // The line breaks inside the raw string are needed. Each // comment runs to the end of its
    // line, so joining the lines would swallow the braces and keys that follow.
    Read read = ReadText(json, R"({
        // a world written by hand
        "autoClearForces": true,
        "body": [ { "type": 2 //dynamic
                  } ] /* one body */ })");
    ASSERT_NE(nullptr, read.world);
    EXPECT_EQ(1, read.world->GetBodyCount());
    EXPECT_EQ(pe_dynamicBody, read.world->GetBodyList()->GetType());
}

TEST(JsonReader, TextThatDoesNotParseGivesNullAndTheLibrarysMessage)
{
    peJson json(false);
    // JsonCpp limits nesting, to 1000 levels by default, and throws beyond that. The reader has to
    // turn this failure into null and a message like any syntax error, without letting the
    // exception out.
    const std::string deep(3000, '[');
    for (const std::string& text : {std::string("{\"gravity\": }"), std::string("{"), deep})
    {
        Read read = ReadText(json, text);
        EXPECT_EQ(nullptr, read.world) << text.substr(0, 20);
        EXPECT_EQ(0u, read.printed.find("Failed to parse string\n")) << read.printed;
        // The reader's own heading alone would not tell a user where the text is broken, so the
        // output must be longer than that heading.
        EXPECT_GT(read.printed.size(), std::string("Failed to parse string\n").size())
            << "the library's message should follow";
    }
}

TEST(JsonReader, LargeDocumentsAreReadWhole)
{
    // Nothing in the reader recurses over elements or caps their number.
    const int count = 20000;
    std::string bodies;
    std::string xs;
    std::string ys;
    // Builds 20000 bodies and, in step with them, 20000 chain vertices (0, 0), (1, 1), (2, 0) and
    // so on. Neighbours lie 1 apart in x, so the chain is not refused for vertices too close
    // together.
    for (int i = 0; i < count; ++i)
    {
        bodies += std::string(i == 0 ? "" : ",") + R"({"position": {"x": )" + std::to_string(i) +
                  R"(, "y": 0}})";
        xs += std::string(i == 0 ? "" : ",") + std::to_string(i);
        ys += std::string(i == 0 ? "" : ",") + std::to_string(i % 2);
    }
    // The body with the chain comes last in the document, which makes it the head of the world's
    // body list and lets the check below reach it without a search.
    bodies +=
        R"(, {"fixture": [{"chain": {"vertices": {"x": [)" + xs + R"(], "y": [)" + ys + R"(]}}}]})";
    peJson json(false);
    Read read = ReadText(json, Quiet(R"("body": [)" + bodies + "]"));
    ASSERT_NE(nullptr, read.world);
    EXPECT_EQ("", read.printed);
    EXPECT_EQ(count + 1, read.world->GetBodyCount());
    const peShape* chain = read.world->GetBodyList()->GetFixtureList()->GetShape();
    // Each child of a chain is the edge between two neighbouring vertices, so 20000 vertices give
    // 19999 children. A shortened vertex list would show up here.
    EXPECT_EQ(count - 1, chain->GetChildCount());
}

TEST(JsonReader, FilesThatCannotBeReadGiveNullWithTheirMessage)
{
    peJson json(false);
    // A null file name must be refused before any attempt to open it. Whether something is printed
    // is not checked here.
    EXPECT_EQ(nullptr, json.readFromFile(nullptr));

    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, json.readFromFile("/nonexistent-directory/world.json"));
    EXPECT_EQ("Could not open file /nonexistent-directory/world.json for reading\n",
              testing::internal::GetCapturedStdout());

    const char* path = "pe_json_reader_broken.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it. The array is left open so that parsing fails although
    // opening succeeds.
    std::ofstream(path) << "{\"body\": [";
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, json.readFromFile(path));
    const std::string printed = testing::internal::GetCapturedStdout();
    // For a file the heading names the path, where text in memory gets "Failed to parse string".
    // The parser's message follows, so only the start is compared.
    EXPECT_EQ(0u, printed.find("Failed to parse pe_json_reader_broken.json\n")) << printed;
    std::remove(path);
}

// readWorldFromFile and readWorldFromString hand over ownership in the type, so a failed read
// shows as an empty pointer and there is nothing for the caller to delete.
TEST(JsonReader, OwningReadsGiveTheWorldInAUniquePointerOrAnEmptyOne)
{
    peWorld original(peVec2(0.0f, -10.0f));
    peSample::BuildSample(&original, false);
    peJson writer(false);
    const char* path = "pe_json_reader_owned.json";
    ASSERT_TRUE(writer.writeToFile(&original, path));

    peJson json(false);
    // The two failing reads print their messages, and the captured text is thrown away because
    // other tests check it.
    testing::internal::CaptureStdout();
    std::unique_ptr<peWorld> fromFile = json.readWorldFromFile(path);
    std::unique_ptr<peWorld> fromString = json.readWorldFromString(writer.writeToString(&original));
    std::unique_ptr<peWorld> missing = json.readWorldFromFile("/nonexistent-directory/world.json");
    std::unique_ptr<peWorld> broken = json.readWorldFromString("{\"body\": [");
    testing::internal::GetCapturedStdout();
    // Removed ahead of the assertions, since a failing ASSERT leaves the function at once and
    // would leave the file behind.
    std::remove(path);

    ASSERT_NE(nullptr, fromFile);
    ASSERT_NE(nullptr, fromString);
    EXPECT_EQ(original.GetBodyCount(), fromFile->GetBodyCount());
    EXPECT_EQ(original.GetJointCount(), fromString->GetJointCount());
    EXPECT_EQ(nullptr, missing);
    EXPECT_EQ(nullptr, broken);
}

// A document element the engine cannot be built from is skipped with one line; the
// rest of the document is still read. Each case also holds a good body "kept".
struct SkipCase
{
    const char* name;
    // Raw JSON members without the outer braces, because WithKeptBody and Quiet add text around
    // them. An array under "body" must be written exactly as "body": [ with one space, the form
    // WithKeptBody searches for.
    const char* members; // inside the top-level object
    // The whole output expected, not a part of it, so an additional or missing line fails the
    // case.
    const char* message;
};

// Appends a good body named "kept" to the document's body array (made when there
// is none), so that each case shows the rest of the document is still read.
std::string WithKeptBody(const std::string& members)
{
    const std::string kept =
        R"({"name": "kept", "type": 2, "fixture": [{"circle": {"radius": 1}}]})";
    if (members.find("\"body\"") == std::string::npos)
    {
        return members + ", \"body\": [" + kept + "]";
    }
    // A "body" key is present but may hold something other than an array. The search is for this
    // exact spelling, so the same array spaced differently would be taken for a non-array and get
    // no kept body.
    const size_t open = members.find("\"body\": [");
    if (open == std::string::npos)
    {
        return members; // a "body" that is not an array: nothing to add to
    }
    // Finds the bracket that closes the body array by counting depth. The scan begins on the
    // opening bracket, so depth is 1 after the first step, rises for nested fixture or vertex
    // arrays and returns to 0 only at the matching close. Brackets inside strings are counted as
    // well, so a case must not hold unbalanced ones there.
    int depth = 0;
    size_t close = members.find('[', open);
    for (; close < members.size(); ++close)
    {
        depth += members[close] == '[' ? 1 : members[close] == ']' ? -1 : 0;
        if (depth == 0)
        {
            break;
        }
    }
    // Adding the body last keeps the indices of the case's own bodies, so its messages and joint
    // indices stay right. The comma is written unconditionally and relies on the array already
    // having an element.
    return members.substr(0, close) + ", " + kept + members.substr(close);
}

// The limits follow from float arithmetic. A mass of 1e-40 has the inverse 1e40, above the largest
// float of about 3.4e38. Mass 2 at distance 1 uses up an inertia of 2, so a stored 1 leaves -1
// about the centre. Body and joint indices count document elements, skipped ones included: a
// skipped body keeps its index, and a joint naming it is skipped too, which gives that case two
// lines. Bad world settings are ignored and not skipped, as there is no element to drop.
const SkipCase skipCases[] = {
    {"body type out of range", R"("body": [{"type": 3}])",
     "Skipped body 0: \"type\" is not 0, 1 or 2\n"},
    {"body type not an integer", R"("body": [{"type": "dynamic"}])",
     "Skipped body 0: \"type\" is not a 32-bit integer\n"},
    {"lowercase hex", R"("body": [{"angle": "3f000000"}])",
     "Skipped body 0: \"angle\" is not eight uppercase hexadecimal digits\n"},
    {"short hex", R"("body": [{"angle": "3F00"}])",
     "Skipped body 0: \"angle\" is not eight uppercase hexadecimal digits\n"},
    {"infinite hex", R"("body": [{"angularVelocity": "7F800000"}])",
     "Skipped body 0: \"angularVelocity\" is not a finite number\n"},
    {"NaN component", R"("body": [{"position": {"x": "FFC00000", "y": 0}}])",
     "Skipped body 0: \"position\" is not a finite number\n"},
    {"number beyond float", R"("body": [{"angle": 1e300}])",
     "Skipped body 0: \"angle\" is not a finite number\n"},
    {"absurd position", R"("body": [{"position": {"x": 1e12, "y": 0}}])",
     "Skipped body 0: \"position\" is out of range\n"},
    {"vector of the wrong kind", R"("body": [{"linearVelocity": [1, 2]}])",
     "Skipped body 0: \"linearVelocity\" has the wrong JSON kind\n"},
    {"negative damping", R"("body": [{"type": 2, "linearDamping": -1}])",
     "Skipped body 0: \"linearDamping\" is negative\n"},
    {"flag of the wrong kind", R"("body": [{"bullet": "yes"}])",
     "Skipped body 0: \"bullet\" has the wrong JSON kind\n"},
    {"name not a string", R"("body": [{"name": ["a"]}])",
     "Skipped body 0: \"name\" is not a string\n"},
    {"name not UTF-8", "\"body\": [{\"name\": \"caf\xe9\"}]",
     "Skipped body 0: \"name\" is not UTF-8\n"},
    {"inertia below the centre's share",
     R"("body": [{"type": 2, "massData-mass": 2, "massData-center": {"x": 1, "y": 0},
       "massData-I": 1}])",
     "Skipped body 0: \"massData-I\" leaves no positive inertia about the centre of mass\n"},
    {"stored mass too small to invert", R"("body": [{"type": 2, "massData-mass": 1e-40}])",
     "Skipped body 0: \"massData-mass\" is too small: its inverse is not finite\n"},
    {"stored inertia too small to invert",
     R"("body": [{"type": 2, "massData-mass": 1, "massData-I": 1e-40}])",
     "Skipped body 0: \"massData-I\" is too small: the inverse of the inertia about the centre "
     "of mass is not finite\n"},
    {"density too small to invert",
     R"("body": [{"type": 2, "fixture": [{"density": 1e-40, "circle": {"radius": 1}}]}])",
     "Skipped fixture 0 of body 0: \"density\" gives the body a mass or inertia that is not "
     "finite or too small to invert\n"},
    {"vanishing radius",
     R"("body": [{"type": 2, "bullet": true, "fixture": [{"density": 1,
       "circle": {"radius": 1e-20}}]}])",
     "Skipped fixture 0 of body 0: \"density\" gives the body a mass or inertia that is not "
     "finite or too small to invert\n"},
    {"fixtures not an array", R"("body": [{"fixture": {"circle": {}}}])",
     "Skipped body 0: \"fixture\" is not an array\n"},
    {"body not an object", R"("body": [5])", "Skipped body 0: it is not an object\n"},
    {"bodies not an array", R"("body": {"type": 2})", "Skipped \"body\": it is not an array\n"},
    {"polygon with 2 vertices",
     R"("body": [{"fixture": [{"polygon": {"vertices": {"x": [0, 1], "y": [0, 0]}}}]}])",
     "Skipped fixture 0 of body 0: \"polygon.vertices\" does not hold 3 to 8 vertices\n"},
    {"polygon with 9 vertices",
     R"("body": [{"fixture": [{"polygon": {"vertices": {"x": [0,1,2,3,4,5,6,7,8],
       "y": [0,1,0,1,0,1,0,1,0]}}}]}])",
     "Skipped fixture 0 of body 0: \"polygon.vertices\" does not hold 3 to 8 vertices\n"},
    {"polygon of three collinear vertices",
     R"("body": [{"fixture": [{"polygon": {"vertices": {"x": [0, 1, 2], "y": [0, 1, 2]}}}]}])",
     "Skipped fixture 0 of body 0: \"polygon.vertices\" enclose no area\n"},
    {"polygon of one repeated vertex",
     R"("body": [{"fixture": [{"polygon": {"vertices": {"x": [3, 3, 3, 3], "y": [1, 1, 1, 1]}}}]}])",
     "Skipped fixture 0 of body 0: \"polygon.vertices\" enclose no area\n"},
    {"vertex arrays of different lengths",
     R"("body": [{"fixture": [{"polygon": {"vertices": {"x": [0, 1, 0], "y": [0, 0]}}}]}])",
     "Skipped fixture 0 of body 0: \"polygon.vertices\" has \"x\" and \"y\" arrays of different "
     "lengths\n"},
    {"vertex list without arrays",
     R"("body": [{"fixture": [{"polygon": {"vertices": {"x": 1, "y": 2}}}]}])",
     "Skipped fixture 0 of body 0: \"polygon.vertices\" needs \"x\" and \"y\" arrays\n"},
    {"vertex of the wrong kind",
     R"("body": [{"fixture": [{"polygon": {"vertices": {"x": [0, 1, [0]], "y": [0, 0, 1]}}}]}])",
     "Skipped fixture 0 of body 0: \"polygon.vertices\" has an entry that has the wrong JSON "
     "kind\n"},
    {"chain with 1 vertex",
     R"("body": [{"fixture": [{"chain": {"vertices": {"x": [0], "y": [0]}}}]}])",
     "Skipped fixture 0 of body 0: \"chain.vertices\" has fewer than 2 vertices\n"},
    {"chain with a repeated vertex",
     R"("body": [{"fixture": [{"chain": {"vertices": {"x": [0, 0, 1], "y": [0, 0, 0]}}}]}])",
     "Skipped fixture 0 of body 0: \"chain.vertices\" has vertices too close together\n"},
    {"loop with 2 vertices",
     R"("body": [{"fixture": [{"loop": {"vertices": {"x": [0, 1], "y": [0, 0]}}}]}])",
     "Skipped fixture 0 of body 0: \"loop.vertices\" has fewer than 3 vertices\n"},
    {"edge of zero length",
     R"("body": [{"fixture": [{"edge": {"vertex1": {"x": 1, "y": 1}, "vertex2": {"x": 1, "y": 1}}}]}])",
     "Skipped fixture 0 of body 0: \"edge.vertex2\" is too close to \"vertex1\"\n"},
    {"negative radius", R"("body": [{"fixture": [{"circle": {"radius": -1}}]}])",
     "Skipped fixture 0 of body 0: \"circle.radius\" is negative\n"},
    {"negative density", R"("body": [{"type": 2, "fixture": [{"density": -1, "circle": {}}]}])",
     "Skipped fixture 0 of body 0: \"density\" is negative\n"},
    {"negative friction", R"("body": [{"fixture": [{"friction": -0.5, "circle": {}}]}])",
     "Skipped fixture 0 of body 0: \"friction\" is negative\n"},
    {"filter bits of the wrong kind",
     R"("body": [{"fixture": [{"filter-maskBits": "FFFF", "circle": {}}]}])",
     "Skipped fixture 0 of body 0: \"filter-maskBits\" is not a 32-bit integer\n"},
    {"fixture not an object", R"("body": [{"fixture": [true]}])",
     "Skipped fixture 0 of body 0: it is not an object\n"},
    {"joint on one body",
     R"("body": [{"type": 2}], "joint": [{"type": "rope", "bodyA": 0, "bodyB": 0}])",
     "Skipped joint 0: \"bodyB\" is the same body as \"bodyA\"\n"},
    {"joint on a skipped body",
     R"("body": [{"type": 2}, {"type": 9}], "joint": [{"type": "rope", "bodyA": 0, "bodyB": 1}])",
     "Skipped body 1: \"type\" is not 0, 1 or 2\n"
     "Skipped joint 0: \"bodyB\" names a body that was skipped\n"},
    {"joint index of the wrong kind",
     R"("body": [{"type": 2}], "joint": [{"type": "rope", "bodyA": "0", "bodyB": 0}])",
     "Skipped joint 0: \"bodyA\" is not a 32-bit integer\n"},
    {"prismatic without an axis",
     R"("body": [{}, {"type": 2}], "joint": [{"type": "prismatic", "bodyA": 0, "bodyB": 1}])",
     "Skipped joint 0: \"localAxis1\" has no direction\n"},
    {"wheel with a zero axis",
     R"("body": [{}, {"type": 2}], "joint": [{"type": "wheel", "bodyA": 0, "bodyB": 1,
       "localAxisA": 0}])",
     "Skipped joint 0: \"localAxisA\" has no direction\n"},
    {"revolute limits crossed",
     R"("body": [{}, {"type": 2}], "joint": [{"type": "revolute", "bodyA": 0, "bodyB": 1,
       "enableLimit": true, "lowerLimit": 1, "upperLimit": -1}])",
     "Skipped joint 0: \"lowerLimit\" is above \"upperLimit\"\n"},
    {"negative motor torque",
     R"("body": [{}, {"type": 2}], "joint": [{"type": "revolute", "bodyA": 0, "bodyB": 1,
       "maxMotorTorque": -5}])",
     "Skipped joint 0: \"maxMotorTorque\" is negative\n"},
    {"pulley ratio of zero",
     R"("body": [{"type": 2}, {"type": 2}], "joint": [{"type": "pulley", "bodyA": 0, "bodyB": 1}])",
     "Skipped joint 0: \"ratio\" is not positive\n"},
    {"infinite anchor",
     R"("body": [{}, {"type": 2}], "joint": [{"type": "weld", "bodyA": 0, "bodyB": 1,
       "anchorA": {"x": "7F800000", "y": 0}}])",
     "Skipped joint 0: \"anchorA\" is not a finite number\n"},
    {"gear naming a missing joint",
     R"("body": [{}, {"type": 2}], "joint": [{"type": "revolute", "bodyA": 0, "bodyB": 1},
       {"type": "gear", "bodyA": 1, "bodyB": 1, "joint1": 0, "joint2": 5}])",
     "Skipped joint 1: \"joint2\" does not name a revolute or prismatic joint that was made\n"},
    {"gear naming a skipped joint",
     R"("body": [{}, {"type": 2}], "joint": [{"type": "revolute", "bodyA": 0, "bodyB": 1},
       {"type": "rope", "bodyA": 7, "bodyB": 1},
       {"type": "gear", "bodyA": 1, "bodyB": 1, "joint1": 0, "joint2": 1}])",
     "Skipped joint 2: \"joint2\" does not name a revolute or prismatic joint that was made\n"},
    {"gear naming a negative index",
     R"("body": [{}, {"type": 2}], "joint": [{"type": "revolute", "bodyA": 0, "bodyB": 1},
       {"type": "gear", "bodyA": 1, "bodyB": 1, "joint1": -1, "joint2": 0}])",
     "Skipped joint 1: \"joint1\" does not name a revolute or prismatic joint that was made\n"},
    {"gear naming a rope",
     R"("body": [{}, {"type": 2}], "joint": [{"type": "revolute", "bodyA": 0, "bodyB": 1},
       {"type": "rope", "bodyA": 0, "bodyB": 1},
       {"type": "gear", "bodyA": 1, "bodyB": 1, "joint1": 0, "joint2": 1}])",
     "Skipped joint 2: \"joint2\" does not name a revolute or prismatic joint that was made\n"},
    {"joints not an array", R"("joint": {"type": "rope"})",
     "Skipped \"joint\": it is not an array\n"},
    {"gravity of the wrong kind", R"("gravity": "down")",
     "Ignored \"gravity\" has the wrong JSON kind: the world keeps no gravity\n"},
    {"world flag of the wrong kind", R"("warmStarting": {})",
     "Ignored \"warmStarting\" has the wrong JSON kind: the setting is off\n"},
};

TEST(JsonReader, SkipsWhatTheEngineCannotBuildWithOneLineAndReadsTheRest)
{
    for (const SkipCase& skip : skipCases)
    {
        // A new peJson for each case is needed because names outlive a read. With a shared one,
        // "kept" could give a body from an earlier case, whose world is already destroyed.
        peJson json(false);
        Read read = ReadText(json, Quiet(WithKeptBody(skip.members)));
        ASSERT_NE(nullptr, read.world) << skip.name << ": the world is always returned";
        EXPECT_EQ(skip.message, read.printed) << skip.name;
        peBody* body = json.getBodyByName("kept");
        // If "body" is not an array, WithKeptBody had nowhere to add the good body, so its absence
        // is right in that one case.
        if (std::string(skip.message).find("\"body\": it is not an array") == std::string::npos)
        {
            ASSERT_NE(nullptr, body) << skip.name << ": the rest of the document is read";
            EXPECT_NE(nullptr, body->GetFixtureList()) << skip.name;
        }
        // The world the reader made can be stepped.
        for (int step = 0; step < 5; ++step)
        {
            read.world->Step(1.0f / 60.0f, 8, 3);
        }
        for (peBody* b : peSample::Bodies(*read.world))
        {
            EXPECT_TRUE(b->GetPosition().IsValid() && peIsValid(b->GetAngle())) << skip.name;
        }
    }
}

TEST(JsonReader, FixtureWhoseInertiaCancelsAboutTheCentreIsStillMade)
{
    // A tiny circle far from the origin: its inertia about the body's centre of
    // mass rounds to zero, and the body then does not turn.
    peJson json(false);
    // The mass is pi times 0.001 squared, about 3.1e-6, and at distance 1000 its inertia about the
    // origin is about 3.14. The circle's own share, about 1.6e-12, is far below the spacing of
    // floats near 3.14, so subtracting the centre's share can leave nothing.
    peWorld world(peVec2(0.0f, -10.0f));
    peBodyDef def;
    def.type = pe_dynamicBody;
    peBody* body = world.CreateBody(&def);
    Json::Value value;
    value["density"] = 1;
    value["circle"]["radius"] = 0.001;
    value["circle"]["center"]["x"] = 1000;
    testing::internal::CaptureStdout();
    // Calls the fixture reader directly on a body made by hand, so no stored mass data replace
    // what the fixture gives. Nothing may be printed: a lost inertia is acceptable here, unlike
    // one that is present but too small to invert.
    peFixture* fixture = json.j2peFixture(body, value);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    ASSERT_NE(nullptr, fixture);
    EXPECT_EQ(body->GetFixtureList(), fixture);
    // A torque this large would spin a body with any small finite inertia very fast, so a velocity
    // of exactly 0 shows that rotation is switched off and not merely weak.
    body->ApplyTorque(100.0f);
    world.Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(0.0f, body->GetAngularVelocity());
}

// Conversion applies where the value has a plain meaning in the wanted kind. Text in place of a
// number or flag is still refused, as the table of skipped cases shows for "type" and "bullet".
// Fractions are cut toward zero, so the range check on "type" sees 2 and not 2.9.
TEST(JsonReader, ConvertsOtherKindsAsTheLibraryDoesWhereItCan)
{
    peJson json(false);
    Read read = ReadText(json, Quiet(R"("body": [{"type": 2.9, "awake": 1, "name": 7,
        "fixture": [{"filter-groupIndex": -1.5, "sensor": 0.5, "circle": {"radius": true}}]}])"));
    ASSERT_EQ(1, read.world->GetBodyCount()) << read.printed;
    EXPECT_EQ("", read.printed);
    peBody* body = read.world->GetBodyList();
    EXPECT_EQ(pe_dynamicBody, body->GetType()) << "2.9 truncates to 2";
    EXPECT_TRUE(body->IsAwake()) << "a non-zero number is true";
    EXPECT_EQ("7", json.getBodyName(body)) << "a number converts to its text";
    EXPECT_EQ(-1, body->GetFixtureList()->GetFilterData().groupIndex) << "-1.5 truncates to -1";
    EXPECT_TRUE(body->GetFixtureList()->IsSensor());
    EXPECT_EQ(1.0f, body->GetFixtureList()->GetShape()->m_radius) << "true reads as 1";
}

// readFromString is lenient here: valid JSON of the wrong shape gives an empty world, not null. As
// no switch could be read, the auto clear note follows the complaint. readDocument refuses the
// same text.
TEST(JsonReader, DocumentThatIsNotAnObjectReadsAsTheEmptyDocument)
{
    peJson json(false);
    Read read = ReadText(json, "[1, 2, 3]");
    ASSERT_NE(nullptr, read.world);
    EXPECT_EQ(0, read.world->GetBodyCount());
    EXPECT_EQ("Ignored the document's content: it is not an object\n"
              "Note: world is not set to auto clear forces.\n"
              "Recreated behaviour may differ from original.\n",
              read.printed);
}

// readDocument demands one object and nothing after it. The nested cases go one level past
// JsonCpp's default limit of 1000 and are properly closed, so depth is the only thing wrong with
// them.
TEST(JsonReader, DocumentsHeldToTheirFormAreRefusedWithWhy)
{
    // problem "" means the library's parse message on standard output says why.
    const struct
    {
        std::string text;
        const char* problem;
    } refused[] = {
        {"[1, 2, 3]", "the root is not an object"},
        {"42", "the root is not an object"},
        {"null", "the root is not an object"},
        {"\"world\"", "the root is not an object"},
        {"{\"body\": []} {\"body\": []}", "text follows the root value"},
        {"{} garbage", "text follows the root value"},
        {"{\"body\": [", ""},
        {std::string(1001, '[') + std::string(1001, ']'), ""},
        {"{\"a\": " + std::string(1001, '[') + std::string(1001, ']') + "}", ""},
        {"", ""},
    };
    peJson json(false);
    for (const auto& entry : refused)
    {
        // Starting from a value that is never expected proves that readDocument sets problem on
        // every refusal, and clears it to "" when the parser has already printed the reason.
        std::string problem = "stale";
        testing::internal::CaptureStdout();
        peWorld* world = json.readDocument(entry.text, &problem);
        const std::string printed = testing::internal::GetCapturedStdout();
        delete world;
        EXPECT_EQ(nullptr, world) << entry.text.substr(0, 40);
        EXPECT_EQ(entry.problem, problem) << entry.text.substr(0, 40);
        if (problem.empty())
        {
            EXPECT_EQ(0u, printed.find("Failed to parse string\n")) << printed;
        }
    }
}

// The mark is three bytes that are not JSON, so each way in has to drop them before parsing: text,
// strict document and file are all tried with the same content.
TEST(JsonReader, LeadingByteOrderMarkIsSkippedByEveryReader)
{
    const std::string bom = "\xEF\xBB\xBF";
    const std::string text = bom + Quiet(R"("body": [{"type": 2}, {"type": 0}])");
    peJson json(false);
    Read read = ReadText(json, text);
    ASSERT_NE(nullptr, read.world);
    EXPECT_EQ(2, read.world->GetBodyCount());
    EXPECT_EQ("", read.printed);

    std::string problem;
    std::unique_ptr<peWorld> document(json.readDocument(text, &problem));
    ASSERT_NE(nullptr, document) << problem;
    EXPECT_EQ(2, document->GetBodyCount());

    const char* path = "pe_json_reader_bom.json";
    // Binary mode writes the bytes unchanged, and the temporary stream closes the file at the end
    // of the statement, before it is read.
    std::ofstream(path, std::ios::binary) << text;
    std::unique_ptr<peWorld> file(json.readFromFile(path));
    std::remove(path);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(2, file->GetBodyCount());

    // Only one mark, and only at the start: a second one is text the parser refuses.
    testing::internal::CaptureStdout();
    // The text already starts with one mark, so this input holds two. Dropping the first leaves
    // the second in front of the brace, where the parser fails.
    peWorld* twice = json.readDocument(bom + text, &problem);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, twice);
    delete twice;
}

TEST(JsonReader, EachReadStartsAfreshButNamesAccumulate)
{
    peJson json(false);
    // The first document leaves a rope at joint index 0, the index the second document's gear asks
    // for. If the list of joints made were kept between reads, the message could not be the same:
    // here index 0 must mean the gear itself, which is no revolute or prismatic joint.
    Read first = ReadText(json, Quiet(R"("body": [{"name": "a"}, {"type": 2}], "joint": [
        {"type": "rope", "bodyA": 0, "bodyB": 1}])"));
    // The second document's gear must not find the first document's joints.
    Read second = ReadText(json, Quiet(R"("body": [{"name": "a"}, {"type": 2}], "joint": [
        {"type": "gear", "bodyA": 0, "bodyB": 1, "joint1": 0, "joint2": 0}])"));
    EXPECT_EQ(0, second.world->GetJointCount());
    EXPECT_EQ("Skipped joint 0: \"joint1\" does not name a revolute or prismatic joint that was "
              "made\n",
              second.printed);
    std::vector<peBody*> named;
    // Both worlds are still held by first and second, so the two pointers collected are valid. A
    // caller that reuses one peJson after destroying a world has to expect names that lead to
    // bodies no longer there.
    EXPECT_EQ(2, json.getBodiesByName("a", named)) << "both worlds keep their names";
}

} // namespace
