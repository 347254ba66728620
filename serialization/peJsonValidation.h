#ifndef PE_JSON_VALIDATION_H
#define PE_JSON_VALIDATION_H

#include <cstddef>
#include <string>
#include <vector>

#include <json/json.h>

#include "engine/common/peMath.h"

class peBody;
class peJoint;
class pePolygonShape;
class peShape;

// Internal to the library: a shared build does not export these.
#ifdef PENDRA_SHARED_BUILD
#pragma GCC visibility push(hidden)
#endif

// The reader's checks of a document's values before they reach the engine. A
// document is outside input: a value the engine cannot be built from is named in
// one problem line, and the element that holds it is skipped.

/// Coordinates and lengths beyond this leave single precision far coarser than the
/// engine's tolerances, and their squares and fourth powers (areas, inertias) must
/// stay finite (metres).
const float32 pe_jsonLengthLimit = 1.0e6f;
/// Every other magnitude (masses, forces, torques, speeds, frequencies, angles).
const float32 pe_jsonValueLimit = 1.0e10f;
/// How far below zero, as a share of the stored inertia about the body origin, the
/// inertia about the centre of mass may come by rounding alone; the body then does
/// not turn.
const float32 pe_jsonInertiaRounding = 1.0e-4f;

/// Whether text is well-formed UTF-8, the only text a JSON document holds byte for byte.
PE_INTERNAL bool peJsonIsUtf8(const std::string& text);

/// Reads the members of one document object. The first problem found is kept and
/// every later read returns its default, so a caller checks once at the end.
class PE_INTERNAL peJsonMemberReader
{
public:
    /// problem: where the first problem goes (empty while there is none); prefix
    /// goes before each key in it.
    peJsonMemberReader(const Json::Value& object, std::string* problem, std::string prefix = "");

    /// True while no problem was found.
    bool Ok() const { return m_problem->empty(); }

    /// Records a problem with the key, unless one is recorded already.
    void Reject(const char* key, const std::string& reason);

    /// The member when present and not null.
    const Json::Value* Member(const char* key) const;

    /// A scalar no larger in magnitude than limit.
    float32 Scalar(const char* key, float32 defaultValue, float32 limit);
    /// A scalar in 0..limit, 0 when absent.
    float32 NonNegative(const char* key, float32 limit);
    /// A vector whose components are no larger in magnitude than limit.
    peVec2 Vector(const char* key, float32 limit);
    /// A unit direction's source: it must have a length the engine can normalise.
    peVec2 Direction(const char* key);
    /// Booleans, and numbers by their truth; other kinds are refused.
    bool Flag(const char* key, bool defaultValue);
    /// A JSON value the library converts to a 32-bit integer.
    int32 Integer(const char* key, int32 defaultValue);
    /// The "name" member as the library converts it to a string; empty when absent.
    std::string Name();
    /// A vertex list: "x" and "y" arrays of equal length, entry i of both forming
    /// vertex i; refused when absent.
    std::vector<peVec2> Vertices(const char* key);

private:
    const Json::Value& m_object;
    std::string* m_problem;
    std::string m_prefix;
};

/// True when two of the first count vertices in a row are too close for the
/// collision code to take the normal of the segment between them.
bool peJsonHasShortSegment(const std::vector<peVec2>& vertices, size_t count);

/// Running totals of the mass data of a body's fixtures, summed as the engine sums
/// them when it resets the body's mass, so that each new fixture is checked without
/// summing the earlier ones again.
class peJsonMassTotals
{
public:
    /// Starts from the fixtures the body already has.
    explicit peJsonMassTotals(const peBody* body);

    /// Adds the shape at density, unless that leaves a total, or the inverse mass,
    /// centre or inverse inertia the engine derives from the totals, not finite;
    /// then returns false and keeps the totals as they were.
    bool Add(const peShape& shape, float32 density);

private:
    bool m_dynamic;
    float32 m_mass;
    peVec2 m_weightedCenter;
    float32 m_inertia;
};

/// True when every vertex of the polygon is one of the points, as a hull of them is;
/// false when the polygon's set operation replaced them with its fallback box.
bool peJsonIsHullOf(const pePolygonShape& polygon, const std::vector<peVec2>& points);

/// True for a joint a gear can couple: a revolute or prismatic one.
bool peJsonIsCoupleable(const peJoint* joint);

#ifdef PENDRA_SHARED_BUILD
#pragma GCC visibility pop
#endif

#endif
