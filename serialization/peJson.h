#ifndef PE_JSON_H
#define PE_JSON_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/common/peMath.h"

// The document tree is jsoncpp's; only the calls that take or give a tree name it, so a
// user of the string and file calls compiles without jsoncpp's headers. Callers of those
// include <json/json.h> themselves.
namespace Json
{
class Value;
}

class peBody;
class peFixture;
class peJoint;
class peJsonMassTotals;
class peWorld;

/// Converts a whole world to and from a JSON document, and keeps optional names
/// of bodies, fixtures and joints that travel in the document. Owns none of the
/// engine objects it refers to: pointers are keys only. One thread at a time.
///
/// A document is outside input: the reader never trusts it. Where the JSON library
/// converts one kind to another (numbers, booleans, integers) its conversion is
/// used; values it cannot convert, hex strings that are not eight uppercase digits,
/// non-finite or absurdly large numbers and shapes or joints the engine cannot be
/// built from make the reader skip that body, fixture or joint with one line on
/// standard output; the rest of the document is still read.
class peJson
{
public:
    /// decimalFloats true: scalars are JSON numbers; false: eight-hex-digit strings.
    explicit peJson(bool decimalFloats);

    // Names. An empty name is recorded like any other but never written. A name must be
    // UTF-8, which a document holds byte for byte; any other is refused with a line on
    // the log and the object keeps the name it had. A name belongs to the object it was
    // given to: one created later at its address after it was destroyed has none.

    /// Records the body's name, replacing an earlier one.
    void setBodyName(peBody* body, const char* name);
    /// Records the fixture's name, replacing an earlier one.
    void setFixtureName(peFixture* fixture, const char* name);
    /// Records the joint's name, replacing an earlier one.
    void setJointName(peJoint* joint, const char* name);

    /// The body's name, or the empty string.
    std::string getBodyName(peBody* body);
    /// The fixture's name, or the empty string.
    std::string getFixtureName(peFixture* fixture);
    /// The joint's name, or the empty string.
    std::string getJointName(peJoint* joint);

    // The lookups by name return only objects that exist: one destroyed since it was named,
    // or whose world was destroyed, is passed over (and its pointer never read).

    /// The first body (in ascending pointer order) with exactly this name; null for none.
    peBody* getBodyByName(std::string name);
    /// The first fixture (in ascending pointer order) with exactly this name; null for none.
    peFixture* getFixtureByName(std::string name);
    /// The first joint (in ascending pointer order) with exactly this name; null for none.
    peJoint* getJointByName(std::string name);

    /// Appends every body with this name to bodies (not cleared); returns its new size.
    int getBodiesByName(std::string name, std::vector<peBody*>& bodies);
    /// Appends every fixture with this name to fixtures (not cleared); returns its new size.
    int getFixturesByName(std::string name, std::vector<peFixture*>& fixtures);
    /// Appends every joint with this name to joints (not cleared); returns its new size.
    int getJointsByName(std::string name, std::vector<peJoint*>& joints);

    // Writing.

    /// strict true: documents are written without the body-type comments (`//dynamic`), so
    /// that any JSON reader accepts them (Python's json, JSON.parse, jq). False, the default,
    /// writes the document format with its comments, which this reader and jsoncpp accept.
    void setStrictJson(bool strict) { m_strictJson = strict; }
    /// Whether documents are written without comments.
    bool getStrictJson() const { return m_strictJson; }

    /// The world's document in styled form; the empty string for a null world.
    std::string writeToString(peWorld* world);
    /// Writes the world's document to the named file; nothing for a null world or name.
    /// True when the whole document was written; a file that cannot be opened or
    /// written (a full disk) is reported on standard output and gives false.
    bool writeToFile(peWorld* world, const char* filename);

    /// The document of a world; rebuilds the body and joint index maps.
    Json::Value pej(peWorld* world);
    /// One body object, fixtures included.
    Json::Value pej(peBody* body);
    /// One fixture object with its shape.
    Json::Value pej(peFixture* fixture);
    /// One joint object; body and joint references use the index maps.
    Json::Value pej(peJoint* joint);

    /// Sets target[name] to the scalar encoding of value.
    void floatToJson(const char* name, float value, Json::Value& target);
    /// index < 0: sets target[name] to the vector encoding of value; index >= 0: sets
    /// entry index of target[name]["x"] and ["y"] to the vertex-list encoding.
    void vecToJson(const char* name, peVec2 value, Json::Value& target, int index = -1);

    /// The float's bit pattern as eight uppercase hexadecimal digits.
    static std::string floatToHex(float value);
    /// The float whose bit pattern the first eight characters give; 0 when those are
    /// not eight uppercase hexadecimal digits.
    static float hexToFloat(std::string hex);

    /// Index of the body in the document written last; 0 when it is not in it.
    int lookupBodyIndex(peBody* body);
    /// Index of the joint in the document written last; 0 when it is not in it.
    int lookupJointIndex(peJoint* joint);

    // Reading. The returned world is made with new and belongs to the caller.

    /// The world the text describes; null when it does not parse.
    peWorld* readFromString(std::string text);
    /// The world the named file describes; null for a null name, a file that cannot
    /// be opened or text that does not parse.
    peWorld* readFromFile(const char* filename);
    /// The world of a document held to its form: one JSON object with nothing but white
    /// space and comments after it. Null when the text is not such a document; problem
    /// then says why, or is empty when the reader's lines on standard output say it.
    /// The string readers skip a leading UTF-8 byte-order mark; none of them throws.
    peWorld* readDocument(const std::string& text, std::string* problem);

    /// readFromString with the world in a pointer that owns it (empty where that gives null).
    std::unique_ptr<peWorld> readWorldFromString(const std::string& text);
    /// readFromFile with the world in a pointer that owns it (empty where that gives null).
    std::unique_ptr<peWorld> readWorldFromFile(const char* filename);

    /// Builds a world from a parsed document.
    peWorld* j2peWorld(Json::Value value);
    /// Creates the body an element of "body" describes; null when it is skipped.
    peBody* j2peBody(peWorld* world, Json::Value value);
    /// Creates the fixture an element of "fixture" describes; null when none is made.
    peFixture* j2peFixture(peBody* body, Json::Value value);
    /// Creates the joint an element of "joint" describes; null when none is made. A
    /// gear's "joint1" and "joint2" index the "joint" array of the last document read.
    peJoint* j2peJoint(peWorld* world, Json::Value value);

    /// The scalar stored under name, or defaultValue when the key is absent, null or
    /// holds no readable finite float.
    static float jsonToFloat(const char* name, Json::Value& source, float defaultValue = 0.0f);
    /// index < 0: the vector stored under name; index >= 0: vertex index of the vertex
    /// list stored under name. defaultValue when the key is absent; unreadable
    /// components read as 0.
    static peVec2 jsonToVec(const char* name, Json::Value& source, int index = -1,
                            peVec2 defaultValue = peVec2(0.0f, 0.0f));

private:
    // Parses text (its mark already skipped) and builds its world; source names it in
    // the parse failure's line.
    peWorld* readParsed(const std::string& text, const char* source);
    peBody* readBody(peWorld* world, const Json::Value& value, int element);
    // totals: the body's fixture mass totals, updated by a made fixture. deferMass:
    // the body's mass is not recomputed; the caller sets it once all fixtures are made.
    peFixture* readFixture(peBody* body, const Json::Value& value, int bodyElement, int element,
                           peJsonMassTotals* totals, bool deferMass);
    peJoint* readJoint(peWorld* world, const Json::Value& value, int element);

    bool m_decimalFloats;
    bool m_strictJson = false;
    std::map<peBody*, int> m_bodyIndexMap;
    std::map<peJoint*, int> m_jointIndexMap;
    std::vector<peBody*> m_readBodies;
    std::vector<peJoint*> m_readJoints;
    /// The joints of the last read by their index in the document's "joint" array
    /// (null where none was made); a gear's "joint1" and "joint2" index it.
    std::vector<peJoint*> m_documentJoints;
    /// A recorded name, the stamp of the object it was given to (an object created later
    /// at a destroyed one's address does not inherit its name) and the world that lists the
    /// object: a lookup returns the object only while that world exists and lists it.
    struct Name
    {
        uint64_t stamp;
        const peWorld* world;
        std::string text;
    };
    std::map<peBody*, Name> m_bodyNames;
    std::map<peFixture*, Name> m_fixtureNames;
    std::map<peJoint*, Name> m_jointNames;
};

#endif
