#ifndef PE_JSON_ENCODING_H
#define PE_JSON_ENCODING_H

#include <string>

#include <json/json.h>

#include "engine/common/peMath.h"

// Internal to the library: a shared build does not export these.
#ifdef PENDRA_SHARED_BUILD
#pragma GCC visibility push(hidden)
#endif

// How the world document holds floats, vectors and vertex lists, in both directions.
// The decoders never throw and never narrow a double that does not fit a float.

/// What became of one value read from a document.
enum class peJsonRead
{
    value,     ///< a value was read
    absent,    ///< the key is missing or null: the caller's default applies
    wrongKind, ///< a JSON kind that cannot hold this value
    badHex,    ///< a string that is not eight uppercase hexadecimal digits
    notFinite  ///< infinite, not a number, or outside the float range
};

/// The eight uppercase hexadecimal digits of the float's bit pattern.
std::string peJsonFloatToHex(float32 value);

/// Decodes exactly eight uppercase hexadecimal digits; false for any other text.
bool peJsonHexToFloat(const std::string& hex, float32* value);

/// The scalar encoding: 0 (also negative zero) and 1 as JSON integers, any other
/// value as a number (decimal) or an eight-hex-digit string (compact).
Json::Value peJsonEncodeScalar(float32 value, bool decimal);

/// A vertex-list entry: always a number in decimal mode; in compact mode 0 as the
/// integer 0 and every other value (1 included) as a hex string.
Json::Value peJsonEncodeVertexEntry(float32 value, bool decimal);

/// The vector encoding: (0, 0) as the integer 0, else an object of two scalars.
Json::Value peJsonEncodeVector(const peVec2& value, bool decimal);

/// Reads a scalar: an integer, a number, a boolean (0 or 1) or a hex string.
/// Only peJsonRead::value stores into value; a non-finite result is notFinite.
peJsonRead peJsonDecodeScalar(const Json::Value& json, float32* value);

/// Reads a vector: any JSON integer is (0, 0), an object gives its "x" and "y"
/// scalars (absent ones 0); any other kind is wrongKind.
peJsonRead peJsonDecodeVector(const Json::Value& json, peVec2* value);

/// The member of an object, or null when json is not an object or lacks the key.
/// Unlike the library's operator[], never throws on a value of another kind.
const Json::Value* peJsonMember(const Json::Value& json, const char* key);

#ifdef PENDRA_SHARED_BUILD
#pragma GCC visibility pop
#endif

#endif
