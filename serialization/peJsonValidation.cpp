// The reader's checks of a document's values: each read either gives a value the
// engine can be built from or records the first problem of its object.

#include "serialization/peJsonValidation.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/pePolygonShape.h"
#include "engine/collision/peShape.h"
#include "engine/dynamics/joints/peJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "serialization/peJsonEncoding.h"

namespace
{

// Turns the members of a JSON object into engine values and judges whether shapes, masses and
// joints are fit to build from. Member reads share one problem string: the first failed read fills
// it, and later reads then fall back to their defaults, so a caller can read a whole object before
// testing Ok(). Scalar and Vector decode and bound numbers, while NonNegative and Direction add a
// further test to them. The free functions and the mass totals answer with a bool and leave the
// problem string alone.
std::string Describe(peJsonRead status)
{
    switch (status)
    {
    case peJsonRead::wrongKind:
        return "has the wrong JSON kind";
    case peJsonRead::badHex:
        return "is not eight uppercase hexadecimal digits";
    case peJsonRead::notFinite:
        return "is not a finite number";
    default:
        return "cannot be read";
    }
}

} // namespace

// The object is held by reference and the problem by raw pointer, so both must outlive the reader.
// The pointer must not be null, and a string that already holds text makes the reader start out
// failed.
peJsonMemberReader::peJsonMemberReader(const Json::Value& object, std::string* problem,
                                       std::string prefix)
    : m_object(object), m_problem(problem), m_prefix(std::move(prefix))
{
}

void peJsonMemberReader::Reject(const char* key, const std::string& reason)
{
    // With prefix "a-", key "radius" and reason "is negative" the text becomes "a-radius" is
    // negative, with the quotes around prefix and key together.
    if (Ok())
    {
        *m_problem = "\"" + m_prefix + key + "\" " + reason;
    }
}

const Json::Value* peJsonMemberReader::Member(const char* key) const
{
    const Json::Value* member = peJsonMember(m_object, key);
    // Null counts as absent, so both lead callers to the same default.
    return member != nullptr && !member->isNull() ? member : nullptr;
}

float32 peJsonMemberReader::Scalar(const char* key, float32 defaultValue, float32 limit)
{
    const Json::Value* member = Member(key);
    // The default is handed back as it is, without being held against limit.
    if (member == nullptr || !Ok())
    {
        return defaultValue;
    }
    float32 value = defaultValue;
    const peJsonRead status = peJsonDecodeScalar(*member, &value);
    if (status != peJsonRead::value)
    {
        Reject(key, Describe(status));
        return defaultValue;
    }
    // The limit itself passes. A NaN would compare false here, so the decode status has to settle
    // finiteness first.
    if (std::fabs(value) > limit)
    {
        Reject(key, "is out of range");
        return defaultValue;
    }
    return value;
}

float32 peJsonMemberReader::NonNegative(const char* key, float32 limit)
{
    // An absent or refused member comes back as 0, which passes the sign test below, so
    // NonNegative needs no Ok() check of its own.
    const float32 value = Scalar(key, 0.0f, limit);
    if (value < 0.0f)
    {
        Reject(key, "is negative");
        return 0.0f;
    }
    return value;
}

peVec2 peJsonMemberReader::Vector(const char* key, float32 limit)
{
    peVec2 value(0.0f, 0.0f);
    const Json::Value* member = Member(key);
    if (member == nullptr || !Ok())
    {
        return value;
    }
    const peJsonRead status = peJsonDecodeVector(*member, &value);
    if (status != peJsonRead::value)
    {
        Reject(key, Describe(status));
        return peVec2(0.0f, 0.0f);
    }
    // The components are bounded one by one, so the vector's length may reach about 1.41 times
    // limit.
    if (std::fabs(value.x) > limit || std::fabs(value.y) > limit)
    {
        Reject(key, "is out of range");
        return peVec2(0.0f, 0.0f);
    }
    return value;
}

peVec2 peJsonMemberReader::Direction(const char* key)
{
    const peVec2 value = Vector(key, pe_jsonLengthLimit);
    // An absent member arrives as the zero vector and is refused here, which makes a direction
    // mandatory. The negated comparison also refuses a NaN length.
    if (Ok() && !(value.Length() > pe_floatEpsilon))
    {
        Reject(key, "has no direction");
    }
    return value;
}

bool peJsonMemberReader::Flag(const char* key, bool defaultValue)
{
    const Json::Value* member = Member(key);
    if (member == nullptr || !Ok())
    {
        return defaultValue;
    }
    if (member->isBool())
    {
        return member->asBool();
    }
    // By truth, 0 gives false, while 0.5 and -1 both give true.
    if (member->isNumeric())
    {
        return member->asDouble() != 0.0;
    }
    Reject(key, Describe(peJsonRead::wrongKind));
    return defaultValue;
}

int32 peJsonMemberReader::Integer(const char* key, int32 defaultValue)
{
    const Json::Value* member = Member(key);
    if (member == nullptr || !Ok())
    {
        return defaultValue;
    }
    // The library's own conversion where it has one (a number in range is
    // truncated, a boolean is 0 or 1); a string, array or object is refused.
    if (!member->isConvertibleTo(Json::intValue))
    {
        Reject(key, "is not a 32-bit integer");
        return defaultValue;
    }
    // The conversion raises an error for a value it cannot represent, hence the test before it.
    // Truncation goes toward zero: 2.9 gives 2 and -2.9 gives -2.
    return member->asInt();
}

std::string peJsonMemberReader::Name()
{
    const Json::Value* member = Member("name");
    if (member == nullptr || !Ok())
    {
        return std::string();
    }
    // Numbers and booleans convert as the library converts them.
    if (!member->isConvertibleTo(Json::stringValue))
    {
        Reject("name", "is not a string");
        return std::string();
    }
    const std::string name = member->asString();
    // A document that a JSON writer could not hold byte for byte would come back altered.
    if (!peJsonIsUtf8(name))
    {
        Reject("name", "is not UTF-8");
        return std::string();
    }
    return name;
}

bool peJsonIsUtf8(const std::string& text)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n)
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32 point = 0;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            length = 2;
            point = lead & 0x1Fu;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            point = lead & 0x0Fu;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            point = lead & 0x07u;
        }
        else
        {
            return false;
        }
        if (i + length > n)
        {
            return false;
        }
        for (size_t k = 1; k < length; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u)
            {
                return false;
            }
            point = (point << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and points past U+10FFFF are not UTF-8.
        const uint32 least = length == 3 ? 0x800u : length == 4 ? 0x10000u : 0x80u;
        if (point < least || (point >= 0xD800u && point <= 0xDFFFu) || point > 0x10FFFFu)
        {
            return false;
        }
        i += length;
    }
    return true;
}

std::vector<peVec2> peJsonMemberReader::Vertices(const char* key)
{
    std::vector<peVec2> vertices;
    const Json::Value* list = Member(key);
    if (list == nullptr)
    {
        Reject(key, "is missing");
        return vertices;
    }
    // These lookups bypass Member, so a null "x" or "y" is still found here and then fails the
    // array test.
    const Json::Value* xs = peJsonMember(*list, "x");
    const Json::Value* ys = peJsonMember(*list, "y");
    if (xs == nullptr || ys == nullptr || !xs->isArray() || !ys->isArray())
    {
        Reject(key, "needs \"x\" and \"y\" arrays");
        return vertices;
    }
    if (xs->size() != ys->size())
    {
        Reject(key, "has \"x\" and \"y\" arrays of different lengths");
        return vertices;
    }
    vertices.reserve(xs->size());
    // The loop stops after the first bad entry. Two empty arrays give an empty list without a
    // problem, so a minimum count is for the caller to check.
    for (Json::ArrayIndex i = 0; i < xs->size() && Ok(); ++i)
    {
        peVec2 vertex;
        const peJsonRead statusX = peJsonDecodeScalar((*xs)[i], &vertex.x);
        const peJsonRead statusY = peJsonDecodeScalar((*ys)[i], &vertex.y);
        if (statusX != peJsonRead::value || statusY != peJsonRead::value)
        {
            // When both coordinates fail, the one in x is reported. A null entry gets its own
            // words because Describe has none for absent.
            const peJsonRead status = statusX != peJsonRead::value ? statusX : statusY;
            Reject(key,
                   "has an entry that " +
                       (status == peJsonRead::absent ? std::string("is null") : Describe(status)));
        }
        else if (std::fabs(vertex.x) > pe_jsonLengthLimit ||
                 std::fabs(vertex.y) > pe_jsonLengthLimit)
        {
            Reject(key, "has an entry that is out of range");
        }
        // A refused vertex is appended too, so the list is meaningful only while Ok() holds.
        vertices.push_back(vertex);
    }
    return vertices;
}

bool peJsonHasShortSegment(const std::vector<peVec2>& vertices, size_t count)
{
    for (size_t i = 1; i < count; ++i)
    {
        // Comparing squares avoids a square root, and a gap exactly at the tolerance counts as
        // short. The step from the last vertex back to the first is not examined; count must not
        // exceed the list's size.
        if (peDistanceSquared(vertices[i - 1], vertices[i]) <=
            pe_linearTolerance * pe_linearTolerance)
        {
            return true;
        }
    }
    return false;
}

peJsonMassTotals::peJsonMassTotals(const peBody* body)
    : m_dynamic(body->GetType() == pe_dynamicBody), m_mass(0.0f), m_weightedCenter(peVec2_zero),
      m_inertia(0.0f)
{
    // For a body that is not dynamic the loop ends at once and the totals stay zero.
    for (const peFixture* f = body->GetFixtureList(); f != nullptr && m_dynamic; f = f->GetNext())
    {
        if (f->GetDensity() == 0.0f)
        {
            continue;
        }
        peMassData massData;
        f->GetMassData(&massData);
        m_mass += massData.mass;
        // Centres are weighted by mass: 2 at x = 1 and 1 at x = 4 sum to 6, which over a mass of 3
        // puts the common centre at x = 2.
        m_weightedCenter += massData.mass * massData.center;
        m_inertia += massData.I;
    }
}

// The engine sums newest first and the totals oldest first, so the two may round
// differently in the last bit; that matters only at the edge of the float range.
// An inertia that cancels about the centre of mass is fine: the body then does not
// turn. A positive mass or inertia too small to invert is not.
bool peJsonMassTotals::Add(const peShape& shape, float32 density)
{
    if (!m_dynamic || density == 0.0f)
    {
        return true;
    }
    peMassData massData;
    shape.ComputeMass(&massData, density);
    // The candidate sums stay in locals so that a refusal leaves the members untouched.
    const float32 mass = m_mass + massData.mass;
    const peVec2 weightedCenter = m_weightedCenter + massData.mass * massData.center;
    const float32 inertia = m_inertia + massData.I;
    if (!std::isfinite(mass) || !weightedCenter.IsValid() || !std::isfinite(inertia))
    {
        return false;
    }
    // As the engine derives them when it resets the body's mass.
    if (mass > 0.0f)
    {
        const float32 inverseMass = 1.0f / mass;
        const peVec2 center = inverseMass * weightedCenter;
        // A mass can be positive and finite yet have no finite inverse: 1e-39 inverts to 1e39,
        // beyond the float range.
        if (!std::isfinite(inverseMass) || !center.IsValid())
        {
            return false;
        }
        // The parallel axis theorem moves the inertia from the body origin to the centre of mass:
        // inertia 15, mass 3 and centre (2, 0) leave 15 - 12 = 3.
        const float32 centralInertia = inertia - mass * peDot(center, center);
        if (centralInertia > 0.0f && !std::isfinite(1.0f / centralInertia))
        {
            return false;
        }
    }
    m_mass = mass;
    m_weightedCenter = weightedCenter;
    m_inertia = inertia;
    return true;
}

bool peJsonIsHullOf(const pePolygonShape& polygon, const std::vector<peVec2>& points)
{
    for (int32 i = 0; i < polygon.m_count; ++i)
    {
        // The comparison is exact, so it relies on the polygon keeping its points unrounded. A
        // polygon without vertices passes.
        if (std::find(points.begin(), points.end(), polygon.m_vertices[i]) == points.end())
        {
            return false;
        }
    }
    return true;
}

bool peJsonIsCoupleable(const peJoint* joint)
{
    // Testing for null first lets a caller pass the result of a failed joint lookup directly.
    return joint != nullptr && (joint->GetType() == peJointKind::revolute ||
                                joint->GetType() == peJointKind::prismatic);
}
