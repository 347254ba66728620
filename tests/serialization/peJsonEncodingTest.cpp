/*
 * Pins down how peJson and its decode functions turn floats and vectors into JSON values and back.
 * The writing tests call floatToJson and vecToJson on an empty value and check both the JSON kind
 * and the content, in compact mode (hexadecimal text) and decimal mode. The reading tests go two
 * ways: the peJsonDecode functions report a status and leave the output alone on refusal, while
 * jsonToFloat and jsonToVec hide the status behind the caller's default. Where the sign of zero or
 * the last bit matters, values are compared by bits.
 */
#include <cfloat>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <json/json.h>

#include "serialization/peJson.h"
#include "serialization/peJsonEncoding.h"

namespace
{

// Comparing bits tells -0.0f from 0.0f, which == treats as equal. memcpy copies the representation
// without breaking the aliasing rules a pointer cast would break.
uint32 BitsOf(float32 value)
{
    uint32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The styled text ends with a line break, so messages that append more text after it continue on a
// new line.
std::string Describe(const Json::Value& value)
{
    return value.toStyledString();
}

struct ScalarCase
{
    float32 value;
    bool decimal;
    // Compared by kind as well as by value, so Json::Value(1) does not match a real 1.0.
    Json::Value expected;
};

// Hex text is the float's IEEE 754 bit pattern: -10 is -1.25 times 2 to the 3rd, so sign 1,
// exponent 127 + 3 = 130 and fraction .25 give C1200000. The decimal case expects double(0.2f)
// because the float is widened, and that differs from the double 0.2.
TEST(JsonScalar, WritesZeroAndOneAsIntegersAndOtherValuesByMode)
{
    const ScalarCase cases[] = {
        {0.5f, false, Json::Value("3F000000")}, {-10.0f, false, Json::Value("C1200000")},
        {0.2f, false, Json::Value("3E4CCCCD")}, {0.0f, false, Json::Value(0)},
        {-0.0f, false, Json::Value(0)},         {1.0f, false, Json::Value(1)},
        {0.5f, true, Json::Value(0.5)},         {0.2f, true, Json::Value(double(0.2f))},
        {-0.0f, true, Json::Value(0)},          {1.0f, true, Json::Value(1)},
    };
    for (const ScalarCase& c : cases)
    {
        peJson json(c.decimal);
        Json::Value target;
        json.floatToJson("v", c.value, target);
        EXPECT_EQ(c.expected.type(), target["v"].type())
            << c.value << (c.decimal ? " decimal" : " compact") << " wrote " << Describe(target);
        EXPECT_TRUE(c.expected == target["v"])
            << c.value << (c.decimal ? " decimal" : " compact") << ": expected "
            << Describe(c.expected) << "got " << Describe(target["v"]);
    }
}

// A list is stored as parallel "x" and "y" arrays, with the last argument choosing the slot.
// Unlike a lone float, a 1 in a compact list becomes "3F800000", while 0 stays an integer; decimal
// mode writes reals even for 0 and 1.
TEST(JsonVertexList, WritesOneAsHexInCompactModeAndEveryEntryAsANumberInDecimalMode)
{
    peJson compact(false);
    Json::Value target;
    compact.vecToJson("vertices", peVec2(1.0f, 0.0f), target, 0);
    compact.vecToJson("vertices", peVec2(-10.0f, 0.5f), target, 1);
    EXPECT_EQ(Json::Value("3F800000"), target["vertices"]["x"][0]) << Describe(target);
    EXPECT_EQ(Json::intValue, target["vertices"]["y"][0].type()) << Describe(target);
    EXPECT_EQ(Json::Value("C1200000"), target["vertices"]["x"][1]) << Describe(target);
    EXPECT_EQ(Json::Value("3F000000"), target["vertices"]["y"][1]) << Describe(target);

    peJson decimal(true);
    Json::Value numbers;
    decimal.vecToJson("vertices", peVec2(1.0f, 0.0f), numbers, 0);
    EXPECT_EQ(Json::realValue, numbers["vertices"]["x"][0].type()) << Describe(numbers);
    EXPECT_EQ(Json::realValue, numbers["vertices"]["y"][0].type()) << Describe(numbers);
    EXPECT_EQ(1.0, numbers["vertices"]["x"][0].asDouble());
}

// The short form needs both components to equal zero, and -0 counts. With (0, 2) the object form
// remains, and its components follow the scalar rules: integer 0 and "40000000".
TEST(JsonVector, WritesTheZeroVectorAsTheIntegerZero)
{
    peJson json(false);
    Json::Value target;
    json.vecToJson("zero", peVec2(0.0f, 0.0f), target);
    json.vecToJson("negativeZero", peVec2(-0.0f, 0.0f), target);
    json.vecToJson("up", peVec2(0.0f, 2.0f), target);
    EXPECT_EQ(Json::Value(0), target["zero"]) << Describe(target);
    EXPECT_EQ(Json::Value(0), target["negativeZero"]) << Describe(target);
    EXPECT_EQ(Json::Value(0), target["up"]["x"]) << Describe(target);
    EXPECT_EQ(Json::Value("40000000"), target["up"]["y"]) << Describe(target);
}

struct DecodeCase
{
    const char* name;
    Json::Value json;
    peJsonRead status;
    // For any other status the test ignores this and checks that the output kept its old value.
    float32 value; // when status is value
};

// Hex text must be exactly eight uppercase digits, so "0.5" is refused and never parsed as a
// decimal. Well-formed hex can still be refused for what it encodes, as with infinity and NaN.
TEST(JsonScalar, ReadsIntegersNumbersBooleansAndHexAndRefusesAnythingElse)
{
    const DecodeCase cases[] = {
        {"integer", Json::Value(3), peJsonRead::value, 3.0f},
        {"unsigned", Json::Value(Json::UInt(4000000000u)), peJsonRead::value, 4.0e9f},
        {"number", Json::Value(0.25), peJsonRead::value, 0.25f},
        {"hex", Json::Value("3F000000"), peJsonRead::value, 0.5f},
        {"negative hex", Json::Value("C1200000"), peJsonRead::value, -10.0f},
        {"true", Json::Value(true), peJsonRead::value, 1.0f},
        {"null", Json::Value(), peJsonRead::absent, 0.0f},
        {"lowercase hex", Json::Value("3f000000"), peJsonRead::badHex, 0.0f},
        {"seven digits", Json::Value("3F00000"), peJsonRead::badHex, 0.0f},
        {"nine digits", Json::Value("3F0000000"), peJsonRead::badHex, 0.0f},
        {"not hex", Json::Value("3F00000G"), peJsonRead::badHex, 0.0f},
        {"empty string", Json::Value(""), peJsonRead::badHex, 0.0f},
        {"decimal text", Json::Value("0.5"), peJsonRead::badHex, 0.0f},
        {"infinity bits", Json::Value("7F800000"), peJsonRead::notFinite, 0.0f},
        {"NaN bits", Json::Value("7FC00000"), peJsonRead::notFinite, 0.0f},
        {"beyond float", Json::Value(1.0e300), peJsonRead::notFinite, 0.0f},
        {"array", Json::Value(Json::arrayValue), peJsonRead::wrongKind, 0.0f},
        {"object", Json::Value(Json::objectValue), peJsonRead::wrongKind, 0.0f},
    };
    for (const DecodeCase& c : cases)
    {
        // No case decodes to -123, so finding it afterwards proves that nothing was stored.
        float32 value = -123.0f;
        EXPECT_EQ(c.status, peJsonDecodeScalar(c.json, &value)) << c.name;
        if (c.status == peJsonRead::value)
        {
            EXPECT_EQ(BitsOf(c.value), BitsOf(value)) << c.name << ": read " << value;
        }
        else
        {
            EXPECT_EQ(-123.0f, value) << c.name << ": a refused value must not be stored";
        }
    }
}

// The writer turns -0 into the integer 0, so the sign is lost on purpose of the format. The
// default of 7 shows that the value came from the document.
TEST(JsonScalar, NegativeZeroReadsBackAsPositiveZero)
{
    peJson json(false);
    Json::Value target;
    json.floatToJson("v", -0.0f, target);
    EXPECT_EQ(BitsOf(0.0f), BitsOf(peJson::jsonToFloat("v", target, 7.0f)));
}

TEST(JsonScalar, AbsentNullOrUnreadableKeysGiveTheCallersDefault)
{
    Json::Value source;
    source["null"] = Json::Value();
    source["bad"] = "xyz";
    source["list"] = Json::Value(Json::arrayValue);
    for (const char* key : {"missing", "null", "bad", "list"})
    {
        EXPECT_EQ(7.5f, peJson::jsonToFloat(key, source, 7.5f)) << key;
    }
    // Keyed access to a number is an error in JsonCpp, so jsonToFloat has to deal with a source
    // that is not an object before looking up the key.
    Json::Value notAnObject(5);
    EXPECT_EQ(7.5f, peJson::jsonToFloat("x", notAnObject, 7.5f));
}

TEST(JsonHex, RoundTripsEveryBitPatternClass)
{
    // Covers the largest finite float, the smallest normal magnitude and a subnormal (1.0e-45f),
    // besides ordinary values.
    for (float32 value : {0.5f, -10.0f, 0.2f, FLT_MAX, -FLT_MIN, 1.0e-45f, 123456.789f})
    {
        const std::string hex = peJson::floatToHex(value);
        EXPECT_EQ(8u, hex.size()) << hex;
        EXPECT_EQ(BitsOf(value), BitsOf(peJson::hexToFloat(hex))) << value << " as " << hex;
    }
    EXPECT_EQ("3E4CCCCD", peJson::floatToHex(0.2f));
    // hexToFloat is looser than peJsonDecodeScalar: it ignores text after eight digits and answers
    // 0 for what it cannot decode, so its result alone cannot tell a failure from a real zero.
    EXPECT_EQ(0.5f, peJson::hexToFloat("3F000000 and more")) << "only the first eight count";
    EXPECT_EQ(0.0f, peJson::hexToFloat("3f000000")) << "lowercase digits are not decoded";
    EXPECT_EQ(0.0f, peJson::hexToFloat("3F")) << "too short";
}

TEST(JsonVector, ReadsAnyIntegerAsZeroAndObjectsByComponent)
{
    Json::Value source;
    source["integer"] = 7;
    source["half"]["x"] = "3F000000";
    source["text"] = "3F000000";
    peJson json(false);
    // Slots 0 and 1 are filled in order, which builds the list that index 1 is read from below.
    json.vecToJson("list", peVec2(1.0f, 2.0f), source, 0);
    json.vecToJson("list", peVec2(-10.0f, 0.0f), source, 1);

    const peVec2 fallback(9.0f, 9.0f);
    // Index -1 asks for a plain vector instead of a list entry. The 7 is not used: any integer
    // stands for the zero vector's short form.
    peVec2 v = peJson::jsonToVec("integer", source, -1, fallback);
    EXPECT_TRUE(v.x == 0.0f && v.y == 0.0f) << "an integer in a vector's place is (0, 0)";
    v = peJson::jsonToVec("half", source, -1, fallback);
    EXPECT_TRUE(v.x == 0.5f && v.y == 0.0f) << "a missing component is 0";
    v = peJson::jsonToVec("missing", source, -1, fallback);
    EXPECT_TRUE(v.x == 9.0f && v.y == 9.0f) << "an absent key gives the default";
    v = peJson::jsonToVec("list", source, 1, fallback);
    EXPECT_TRUE(v.x == -10.0f && v.y == 0.0f) << "vertex 1 of the list";

    peVec2 refused(4.0f, 4.0f);
    // Hex text is valid for a component but not for a whole vector. A bad component passes its own
    // status up, and neither failure may leave the output half written.
    EXPECT_EQ(peJsonRead::wrongKind, peJsonDecodeVector(source["text"], &refused));
    Json::Value badComponent(Json::objectValue);
    badComponent["x"] = "q";
    EXPECT_EQ(peJsonRead::badHex, peJsonDecodeVector(badComponent, &refused));
    EXPECT_TRUE(refused.x == 4.0f && refused.y == 4.0f) << "a refused vector must not be stored";
}

} // namespace
