/*
 * Turns floats and vectors into JSON values and back; the compact form keeps the exact bits, apart
 * from the sign of zero. Encoding builds up from hex text through scalars to vectors, while
 * vertex-list entries have their own encoder but are read by the scalar decoder. Each decoder
 * returns its outcome and writes the output argument only on success, so a caller's earlier value
 * survives a failure. No state is kept between calls.
 */
#include "serialization/peJsonEncoding.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

std::string peJsonFloatToHex(float32 value)
{
    uint32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    char text[9];
    // Padding keeps the leading zeros that the decoder's length check relies on; 1.0f gives
    // "3F800000".
    std::snprintf(text, sizeof(text), "%08X", bits);
    return std::string(text);
}

bool peJsonHexToFloat(const std::string& hex, float32* value)
{
    if (hex.size() != 8)
    {
        return false;
    }
    uint32 bits = 0;
    for (char digit : hex)
    {
        uint32 nibble;
        if (digit >= '0' && digit <= '9')
        {
            nibble = uint32(digit - '0');
        }
        else if (digit >= 'A' && digit <= 'F')
        {
            nibble = uint32(digit - 'A' + 10);
        }
        else
        {
            return false;
        }
        // Each digit pushes the earlier ones up four bits, so the first of the eight ends in the
        // top nibble.
        bits = (bits << 4) | nibble;
    }
    std::memcpy(value, &bits, sizeof(bits));
    return true;
}

Json::Value peJsonEncodeScalar(float32 value, bool decimal)
{
    if (value == 0.0f)
    {
        return Json::Value(0);
    }
    if (value == 1.0f)
    {
        return Json::Value(1);
    }
    if (decimal)
    {
        return Json::Value(double(value));
    }
    return Json::Value(peJsonFloatToHex(value));
}

Json::Value peJsonEncodeVertexEntry(float32 value, bool decimal)
{
    // Tested before zero, so decimal mode stores 0 and 1 as real numbers here, where the scalar
    // encoder gives integers.
    if (decimal)
    {
        return Json::Value(double(value));
    }
    if (value == 0.0f)
    {
        return Json::Value(0);
    }
    return Json::Value(peJsonFloatToHex(value));
}

Json::Value peJsonEncodeVector(const peVec2& value, bool decimal)
{
    if (value.x == 0.0f && value.y == 0.0f)
    {
        return Json::Value(0);
    }
    Json::Value object(Json::objectValue);
    object["x"] = peJsonEncodeScalar(value.x, decimal);
    object["y"] = peJsonEncodeScalar(value.y, decimal);
    return object;
}

namespace
{

// Narrows a double without the undefined behaviour of converting one that does
// not fit; NaN and infinities are reported too.
peJsonRead NarrowToFloat(double wide, float32* value)
{
    if (!std::isfinite(wide) || std::fabs(wide) > double(FLT_MAX))
    {
        return peJsonRead::notFinite;
    }
    *value = float32(wide);
    return peJsonRead::value;
}

} // namespace

peJsonRead peJsonDecodeScalar(const Json::Value& json, float32* value)
{
    switch (json.type())
    {
    case Json::nullValue:
        return peJsonRead::absent;
    // Integers need no range check, as 64 bits stay within the float range, but large ones round:
    // 16777217 reads as 16777216.
    case Json::intValue:
        *value = float32(json.asLargestInt());
        return peJsonRead::value;
    case Json::uintValue:
        *value = float32(json.asLargestUInt());
        return peJsonRead::value;
    case Json::realValue:
        return NarrowToFloat(json.asDouble(), value);
    case Json::booleanValue:
        *value = json.asBool() ? 1.0f : 0.0f;
        return peJsonRead::value;
    case Json::stringValue:
    {
        float32 decoded;
        if (!peJsonHexToFloat(json.asString(), &decoded))
        {
            return peJsonRead::badHex;
        }
        // Eight valid digits can still spell an infinity or NaN, such as "7F800000".
        if (!std::isfinite(decoded))
        {
            return peJsonRead::notFinite;
        }
        *value = decoded;
        return peJsonRead::value;
    }
    default:
        return peJsonRead::wrongKind;
    }
}

peJsonRead peJsonDecodeVector(const Json::Value& json, peVec2* value)
{
    if (json.isNull())
    {
        return peJsonRead::absent;
    }
    // Tests the stored type because isInt() would also accept a real 0.0, which ends as wrongKind
    // here.
    if (json.type() == Json::intValue || json.type() == Json::uintValue)
    {
        value->SetZero();
        return peJsonRead::value;
    }
    if (!json.isObject())
    {
        return peJsonRead::wrongKind;
    }
    peVec2 result(0.0f, 0.0f);
    const char* const keys[2] = {"x", "y"};
    for (int32 i = 0; i < 2; ++i)
    {
        const Json::Value* component = peJsonMember(json, keys[i]);
        if (component == nullptr)
        {
            continue;
        }
        float32 decoded;
        const peJsonRead status = peJsonDecodeScalar(*component, &decoded);
        if (status == peJsonRead::value)
        {
            result(i) = decoded;
        }
        else if (status != peJsonRead::absent)
        {
            // One bad component fails the whole vector: a good "x" already in result is dropped
            // with it.
            return status;
        }
    }
    *value = result;
    return peJsonRead::value;
}

const Json::Value* peJsonMember(const Json::Value& json, const char* key)
{
    if (!json.isObject())
    {
        return nullptr;
    }
    // find does not insert a missing key. A key holding null yields a pointer to a null value, not
    // nullptr, which the decoders report as absent. The pointer refers into json and must not
    // outlive it.
    return json.find(key, key + std::strlen(key));
}
