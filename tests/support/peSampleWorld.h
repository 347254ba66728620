/*
 * Provides a fixed sample world and the checks that a world rebuilt from saved text equals the one
 * it came from. BuildSample fills an empty world and returns pointers to the objects that tests
 * ask for by role. ExpectSameWorld is the entry point for comparison: it pairs bodies and joints
 * by list position, then goes down through bodies and fixtures to shapes, and through joints to
 * the values of each kind. Each level extends a text label, so a failure names the exact field. An
 * ASSERT inside a helper ends only that helper, and its caller carries on with the next object.
 */
#ifndef PE_SAMPLE_WORLD_H
#define PE_SAMPLE_WORLD_H

// A small world holding every shape kind and every joint kind, and field-by-field
// comparisons of bodies, fixtures and shapes, shared by the world dump and the
// JSON serializer tests. Joint bodies sit at angle 0 on dyadic positions with
// dyadic anchors, so converting an anchor to world coordinates and back is exact.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/collision/peChainShape.h"
#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/dynamics/joints/peDistanceJoint.h"
#include "engine/dynamics/joints/peFrictionJoint.h"
#include "engine/dynamics/joints/peGearJoint.h"
#include "engine/dynamics/joints/peMouseJoint.h"
#include "engine/dynamics/joints/pePrismaticJoint.h"
#include "engine/dynamics/joints/pePulleyJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/joints/peRopeJoint.h"
#include "engine/dynamics/joints/peWeldJoint.h"
#include "engine/dynamics/joints/peWheelJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"

namespace peSample
{

/// Same bit pattern; a message that names the field on failure.
inline void ExpectSameFloat(float32 expected, float32 actual, const std::string& what)
{
    // Comparing bits is stricter than == for zeros, as 0.0 (00000000) and -0.0 (80000000) differ,
    // and looser for NaN, which matches an identical NaN. memcpy is the well-defined way to read a
    // float's bits as an integer.
    uint32 expectedBits, actualBits;
    std::memcpy(&expectedBits, &expected, sizeof(expectedBits));
    std::memcpy(&actualBits, &actual, sizeof(actualBits));
    EXPECT_EQ(expectedBits, actualBits)
        << what << ": expected " << expected << ", got " << actual << " (bit patterns differ)";
}

inline void ExpectSameVec(const peVec2& expected, const peVec2& actual, const std::string& what)
{
    ExpectSameFloat(expected.x, actual.x, what + ".x");
    ExpectSameFloat(expected.y, actual.y, what + ".y");
}

/// Equal values, zeros of either sign alike: for quantities the engine derives
/// (normals, centroids), where a rebuild may produce the other zero.
inline void ExpectEqualVec(const peVec2& expected, const peVec2& actual, const std::string& what)
{
    // Apart from the sign of zero this is still exact: no tolerance is applied, so a difference in
    // the last bit fails.
    EXPECT_TRUE(expected.x == actual.x && expected.y == actual.y)
        << what << ": expected (" << expected.x << ", " << expected.y << "), got (" << actual.x
        << ", " << actual.y << ")";
}

// Copies an engine list, linked through GetNext, into a vector so that it can be indexed from
// either end. A null head gives an empty vector. The pointers do not own the objects, and the
// vector does not follow later changes to the list.
template <typename Object> std::vector<Object*> ListOf(Object* head)
{
    std::vector<Object*> objects;
    for (Object* object = head; object != nullptr; object = object->GetNext())
    {
        objects.push_back(object);
    }
    return objects;
}

/// The world's bodies in list order.
inline std::vector<peBody*> Bodies(peWorld& world)
{
    return ListOf(world.GetBodyList());
}

/// The world's joints in list order.
inline std::vector<peJoint*> Joints(peWorld& world)
{
    return ListOf(world.GetJointList());
}

/// The body's fixtures in list order.
inline std::vector<peFixture*> Fixtures(peBody& body)
{
    return ListOf(body.GetFixtureList());
}

// Compares two shapes of the same kind by their stored geometry. The kind is asserted first,
// because each static_cast below relies on both shapes having the type of the chosen case.
inline void ExpectSameShape(const peShape& expected, const peShape& actual, const std::string& what)
{
    ASSERT_EQ(expected.GetType(), actual.GetType()) << what << ": shape kind";
    ExpectSameFloat(expected.m_radius, actual.m_radius, what + " radius");
    switch (expected.GetType())
    {
    case peShape::e_circle:
    {
        const auto& e = static_cast<const peCircleShape&>(expected);
        const auto& a = static_cast<const peCircleShape&>(actual);
        ExpectSameVec(e.m_p, a.m_p, what + " centre");
        break;
    }
    case peShape::e_edge:
    {
        const auto& e = static_cast<const peEdgeShape&>(expected);
        const auto& a = static_cast<const peEdgeShape&>(actual);
        ExpectSameVec(e.m_vertex1, a.m_vertex1, what + " vertex1");
        ExpectSameVec(e.m_vertex2, a.m_vertex2, what + " vertex2");
        EXPECT_EQ(e.m_hasVertex0, a.m_hasVertex0) << what << " hasVertex0";
        EXPECT_EQ(e.m_hasVertex3, a.m_hasVertex3) << what << " hasVertex3";
        // The neighbour vertex has a meaning only when its flag is set, so without the flag its
        // coordinates are not compared.
        if (e.m_hasVertex0)
        {
            ExpectSameVec(e.m_vertex0, a.m_vertex0, what + " vertex0");
        }
        if (e.m_hasVertex3)
        {
            ExpectSameVec(e.m_vertex3, a.m_vertex3, what + " vertex3");
        }
        break;
    }
    case peShape::e_polygon:
    {
        const auto& e = static_cast<const pePolygonShape&>(expected);
        const auto& a = static_cast<const pePolygonShape&>(actual);
        // Asserted before the search, since both vertex arrays are indexed with this count below.
        ASSERT_EQ(e.m_count, a.m_count) << what << " vertex count";
        // Rebuilding through the polygon's set operation may start the same
        // cycle of vertices elsewhere (a box starts at its lower left corner,
        // the hull at its rightmost point).
        int32 offset = 0;
        // Finds where the first expected vertex sits in the rebuilt polygon. The test uses ==, so
        // zeros of different sign still match here; the bitwise check further down then reports
        // them.
        while (offset < a.m_count && (a.m_vertices[offset].x != e.m_vertices[0].x ||
                                      a.m_vertices[offset].y != e.m_vertices[0].y))
        {
            ++offset;
        }
        // Stops when no start was found. It also stops for an empty polygon, where 0 < 0 is false,
        // so the remainder below never divides by zero.
        ASSERT_LT(offset, a.m_count) << what << ": first vertex not found";
        for (int32 i = 0; i < e.m_count; ++i)
        {
            // Walks both cycles in step and wraps round at the end. If a box is rebuilt starting
            // at its lower right corner, its old first vertex, the lower left, is at offset 3: i =
            // 0 is compared with j = 3, i = 1 with j = 0, and so on. Normals are shifted by the
            // same offset as the vertices.
            const int32 j = (i + offset) % a.m_count;
            ExpectSameVec(e.m_vertices[i], a.m_vertices[j], what + " vertex " + std::to_string(i));
            ExpectEqualVec(e.m_normals[i], a.m_normals[j], what + " normal " + std::to_string(i));
        }
        ExpectEqualVec(e.m_centroid, a.m_centroid, what + " centroid");
        break;
    }
    case peShape::e_chain:
    {
        const auto& e = static_cast<const peChainShape&>(expected);
        const auto& a = static_cast<const peChainShape&>(actual);
        ASSERT_EQ(e.m_count, a.m_count) << what << " vertex count";
        // Unlike a polygon, a chain must keep its starting point and direction, so vertices are
        // compared position by position. A loop needs no case of its own, as its closing vertex is
        // part of the array.
        for (int32 i = 0; i < e.m_count; ++i)
        {
            ExpectSameVec(e.m_vertices[i], a.m_vertices[i], what + " vertex " + std::to_string(i));
        }
        EXPECT_EQ(e.m_hasPrevVertex, a.m_hasPrevVertex) << what << " hasPrevVertex";
        EXPECT_EQ(e.m_hasNextVertex, a.m_hasNextVertex) << what << " hasNextVertex";
        if (e.m_hasPrevVertex)
        {
            ExpectSameVec(e.m_prevVertex, a.m_prevVertex, what + " prevVertex");
        }
        if (e.m_hasNextVertex)
        {
            ExpectSameVec(e.m_nextVertex, a.m_nextVertex, what + " nextVertex");
        }
        break;
    }
    default:
        break;
    }
}

// Compares material, sensor flag and filter, then passes the shape on. The owning bodies are not
// looked at, since pairing them is the caller's task.
inline void ExpectSameFixture(const peFixture& expected, const peFixture& actual,
                              const std::string& what)
{
    ExpectSameFloat(expected.GetFriction(), actual.GetFriction(), what + " friction");
    ExpectSameFloat(expected.GetRestitution(), actual.GetRestitution(), what + " restitution");
    ExpectSameFloat(expected.GetDensity(), actual.GetDensity(), what + " density");
    EXPECT_EQ(expected.IsSensor(), actual.IsSensor()) << what << " sensor";
    EXPECT_EQ(expected.GetFilterData().categoryBits, actual.GetFilterData().categoryBits)
        << what << " category bits";
    EXPECT_EQ(expected.GetFilterData().maskBits, actual.GetFilterData().maskBits)
        << what << " mask bits";
    EXPECT_EQ(expected.GetFilterData().groupIndex, actual.GetFilterData().groupIndex)
        << what << " group index";
    ExpectSameShape(*expected.GetShape(), *actual.GetShape(), what);
}

/// Bodies and their fixtures. A rebuilt body lists its fixtures in the reverse
/// order, as each creation goes to the head of the list.
inline void ExpectSameBody(peBody& expected, peBody& actual, const std::string& what)
{
    // The checks down to the fixtures are independent of each other, so one run reports every body
    // field that differs.
    EXPECT_EQ(expected.GetType(), actual.GetType()) << what << " type";
    ExpectSameVec(expected.GetPosition(), actual.GetPosition(), what + " position");
    ExpectSameFloat(expected.GetAngle(), actual.GetAngle(), what + " angle");
    ExpectSameVec(expected.GetLinearVelocity(), actual.GetLinearVelocity(),
                  what + " linear velocity");
    ExpectSameFloat(expected.GetAngularVelocity(), actual.GetAngularVelocity(),
                    what + " angular velocity");
    ExpectSameFloat(expected.GetLinearDamping(), actual.GetLinearDamping(),
                    what + " linear damping");
    ExpectSameFloat(expected.GetAngularDamping(), actual.GetAngularDamping(),
                    what + " angular damping");
    ExpectSameFloat(expected.GetGravityScale(), actual.GetGravityScale(), what + " gravity scale");
    EXPECT_EQ(expected.IsBullet(), actual.IsBullet()) << what << " bullet";
    EXPECT_EQ(expected.IsSleepingAllowed(), actual.IsSleepingAllowed()) << what << " allow sleep";
    EXPECT_EQ(expected.IsAwake(), actual.IsAwake()) << what << " awake";
    EXPECT_EQ(expected.IsActive(), actual.IsActive()) << what << " active";
    EXPECT_EQ(expected.IsFixedRotation(), actual.IsFixedRotation()) << what << " fixed rotation";
    // Mass, inertia and centre are not part of a body definition; they come from the fixtures or
    // from mass data applied to the body. They are compared bit for bit, so a rebuild has to
    // arrive at the very same rounding.
    ExpectSameFloat(expected.GetMass(), actual.GetMass(), what + " mass");
    ExpectSameFloat(expected.GetInertia(), actual.GetInertia(), what + " inertia");
    ExpectSameVec(expected.GetLocalCenter(), actual.GetLocalCenter(), what + " local centre");

    std::vector<peFixture*> expectedFixtures = Fixtures(expected);
    std::vector<peFixture*> actualFixtures = Fixtures(actual);
    // Equal counts are required here because the loop below computes its index into the second
    // vector from that vector's own size.
    ASSERT_EQ(expectedFixtures.size(), actualFixtures.size()) << what << " fixture count";
    for (size_t i = 0; i < expectedFixtures.size(); ++i)
    {
        // Pairs the two lists from opposite ends: for the three fixtures of the ground, 0 goes
        // with 2, 1 with 1 and 2 with 0.
        ExpectSameFixture(*expectedFixtures[i], *actualFixtures[actualFixtures.size() - 1 - i],
                          what + " fixture " + std::to_string(i));
    }
}

/// What a rebuilt world was made from; each carries a different set of fields.
enum class Carrier
{
    dump, ///< the world dump: every definition field, but no world switches
    json  ///< the JSON document: world switches and mass data
};

/// The definition-level values of two joints of the same kind.
inline void ExpectSameJoint(peJoint& expected, peJoint& actual,
                            const std::string& what)
{
    // The casts below are chosen by the expected joint's kind alone, so a rebuilt joint of another
    // kind must end the function here.
    ASSERT_EQ(expected.GetType(), actual.GetType()) << what << " kind";
    EXPECT_EQ(expected.GetCollideConnected(), actual.GetCollideConnected())
        << what << " collideConnected";
    switch (expected.GetType())
    {
    case peJointKind::revolute:
    {
        auto& e = static_cast<peRevoluteJoint&>(expected);
        auto& a = static_cast<peRevoluteJoint&>(actual);
        ExpectSameVec(e.GetLocalAnchorA(), a.GetLocalAnchorA(), what + " localAnchorA");
        ExpectSameVec(e.GetLocalAnchorB(), a.GetLocalAnchorB(), what + " localAnchorB");
        ExpectSameFloat(e.GetReferenceAngle(), a.GetReferenceAngle(), what + " referenceAngle");
        EXPECT_EQ(e.IsLimitEnabled(), a.IsLimitEnabled()) << what << " enableLimit";
        // Limit and motor values are compared even when their enable flags are off, so a rebuild
        // has to carry them for disabled limits and motors as well.
        ExpectSameFloat(e.GetLowerLimit(), a.GetLowerLimit(), what + " lowerAngle");
        ExpectSameFloat(e.GetUpperLimit(), a.GetUpperLimit(), what + " upperAngle");
        EXPECT_EQ(e.IsMotorEnabled(), a.IsMotorEnabled()) << what << " enableMotor";
        ExpectSameFloat(e.GetMotorSpeed(), a.GetMotorSpeed(), what + " motorSpeed");
        ExpectSameFloat(e.GetMaxMotorTorque(), a.GetMaxMotorTorque(), what + " maxMotorTorque");
        break;
    }
    case peJointKind::prismatic:
    {
        auto& e = static_cast<pePrismaticJoint&>(expected);
        auto& a = static_cast<pePrismaticJoint&>(actual);
        ExpectSameVec(e.GetLocalAnchorA(), a.GetLocalAnchorA(), what + " localAnchorA");
        ExpectSameVec(e.GetLocalAnchorB(), a.GetLocalAnchorB(), what + " localAnchorB");
        // Compared bit for bit like the anchors, so a rebuild that rounds the axis differently
        // fails even though the direction is nearly the same.
        ExpectSameVec(e.GetLocalAxisA(), a.GetLocalAxisA(), what + " localAxisA");
        ExpectSameFloat(e.GetReferenceAngle(), a.GetReferenceAngle(), what + " referenceAngle");
        EXPECT_EQ(e.IsLimitEnabled(), a.IsLimitEnabled()) << what << " enableLimit";
        ExpectSameFloat(e.GetLowerLimit(), a.GetLowerLimit(), what + " lowerTranslation");
        ExpectSameFloat(e.GetUpperLimit(), a.GetUpperLimit(), what + " upperTranslation");
        EXPECT_EQ(e.IsMotorEnabled(), a.IsMotorEnabled()) << what << " enableMotor";
        ExpectSameFloat(e.GetMotorSpeed(), a.GetMotorSpeed(), what + " motorSpeed");
        ExpectSameFloat(e.GetMaxMotorForce(), a.GetMaxMotorForce(), what + " maxMotorForce");
        break;
    }
    case peJointKind::distance:
    {
        auto& e = static_cast<peDistanceJoint&>(expected);
        auto& a = static_cast<peDistanceJoint&>(actual);
        ExpectSameVec(e.GetLocalAnchorA(), a.GetLocalAnchorA(), what + " localAnchorA");
        ExpectSameVec(e.GetLocalAnchorB(), a.GetLocalAnchorB(), what + " localAnchorB");
        // The stored rest length is checked, not the present distance between the anchors; in the
        // sample the two differ.
        ExpectSameFloat(e.GetLength(), a.GetLength(), what + " length");
        ExpectSameFloat(e.GetFrequency(), a.GetFrequency(), what + " frequencyHz");
        ExpectSameFloat(e.GetDampingRatio(), a.GetDampingRatio(), what + " dampingRatio");
        break;
    }
    case peJointKind::pulley:
    {
        auto& e = static_cast<pePulleyJoint&>(expected);
        auto& a = static_cast<pePulleyJoint&>(actual);
        ExpectSameVec(e.GetGroundAnchorA(), a.GetGroundAnchorA(), what + " groundAnchorA");
        ExpectSameVec(e.GetGroundAnchorB(), a.GetGroundAnchorB(), what + " groundAnchorB");
        ExpectSameVec(e.GetLocalAnchorA(), a.GetLocalAnchorA(), what + " localAnchorA");
        ExpectSameVec(e.GetLocalAnchorB(), a.GetLocalAnchorB(), what + " localAnchorB");
        ExpectSameFloat(e.GetReferenceLengthA(), a.GetReferenceLengthA(), what + " lengthA");
        ExpectSameFloat(e.GetReferenceLengthB(), a.GetReferenceLengthB(), what + " lengthB");
        ExpectSameFloat(e.GetRatio(), a.GetRatio(), what + " ratio");
        break;
    }
    case peJointKind::mouse:
    {
        auto& e = static_cast<peMouseJoint&>(expected);
        auto& a = static_cast<peMouseJoint&>(actual);
        // The target and the held point on body B are separate values. Right after creation they
        // coincide, so the sample moves the target to keep them apart.
        ExpectSameVec(e.GetTarget(), a.GetTarget(), what + " target");
        ExpectSameVec(e.GetAnchorB(), a.GetAnchorB(), what + " anchorB");
        ExpectSameFloat(e.GetMaxForce(), a.GetMaxForce(), what + " maxForce");
        ExpectSameFloat(e.GetFrequency(), a.GetFrequency(), what + " frequencyHz");
        ExpectSameFloat(e.GetDampingRatio(), a.GetDampingRatio(), what + " dampingRatio");
        break;
    }
    case peJointKind::gear:
    {
        auto& e = static_cast<peGearJoint&>(expected);
        auto& a = static_cast<peGearJoint&>(actual);
        ExpectSameFloat(e.GetRatio(), a.GetRatio(), what + " ratio");
        // Asserted because both joints are dereferenced just below.
        ASSERT_NE(nullptr, a.GetJoint1()) << what << " joint1";
        ASSERT_NE(nullptr, a.GetJoint2()) << what << " joint2";
        // The geared joints are objects of two different worlds, so their pointers can never be
        // equal; they are matched by kind instead.
        EXPECT_EQ(e.GetJoint1()->GetType(), a.GetJoint1()->GetType()) << what << " joint1";
        EXPECT_EQ(e.GetJoint2()->GetType(), a.GetJoint2()->GetType()) << what << " joint2";
        break;
    }
    case peJointKind::wheel:
    {
        auto& e = static_cast<peWheelJoint&>(expected);
        auto& a = static_cast<peWheelJoint&>(actual);
        ExpectSameVec(e.GetLocalAnchorA(), a.GetLocalAnchorA(), what + " localAnchorA");
        ExpectSameVec(e.GetLocalAnchorB(), a.GetLocalAnchorB(), what + " localAnchorB");
        ExpectSameVec(e.GetLocalAxisA(), a.GetLocalAxisA(), what + " localAxisA");
        EXPECT_EQ(e.IsMotorEnabled(), a.IsMotorEnabled()) << what << " enableMotor";
        ExpectSameFloat(e.GetMotorSpeed(), a.GetMotorSpeed(), what + " motorSpeed");
        ExpectSameFloat(e.GetMaxMotorTorque(), a.GetMaxMotorTorque(), what + " maxMotorTorque");
        ExpectSameFloat(e.GetSpringFrequencyHz(), a.GetSpringFrequencyHz(), what + " frequencyHz");
        ExpectSameFloat(e.GetSpringDampingRatio(), a.GetSpringDampingRatio(),
                        what + " dampingRatio");
        break;
    }
    case peJointKind::weld:
    {
        auto& e = static_cast<peWeldJoint&>(expected);
        auto& a = static_cast<peWeldJoint&>(actual);
        ExpectSameVec(e.GetLocalAnchorA(), a.GetLocalAnchorA(), what + " localAnchorA");
        ExpectSameVec(e.GetLocalAnchorB(), a.GetLocalAnchorB(), what + " localAnchorB");
        ExpectSameFloat(e.GetReferenceAngle(), a.GetReferenceAngle(), what + " referenceAngle");
        ExpectSameFloat(e.GetFrequency(), a.GetFrequency(), what + " frequencyHz");
        ExpectSameFloat(e.GetDampingRatio(), a.GetDampingRatio(), what + " dampingRatio");
        break;
    }
    case peJointKind::friction:
    {
        auto& e = static_cast<peFrictionJoint&>(expected);
        auto& a = static_cast<peFrictionJoint&>(actual);
        ExpectSameVec(e.GetLocalAnchorA(), a.GetLocalAnchorA(), what + " localAnchorA");
        ExpectSameVec(e.GetLocalAnchorB(), a.GetLocalAnchorB(), what + " localAnchorB");
        ExpectSameFloat(e.GetMaxForce(), a.GetMaxForce(), what + " maxForce");
        ExpectSameFloat(e.GetMaxTorque(), a.GetMaxTorque(), what + " maxTorque");
        break;
    }
    case peJointKind::rope:
    {
        auto& e = static_cast<peRopeJoint&>(expected);
        auto& a = static_cast<peRopeJoint&>(actual);
        ExpectSameVec(e.GetLocalAnchorA(), a.GetLocalAnchorA(), what + " localAnchorA");
        ExpectSameVec(e.GetLocalAnchorB(), a.GetLocalAnchorB(), what + " localAnchorB");
        ExpectSameFloat(e.GetMaxLength(), a.GetMaxLength(), what + " maxLength");
        break;
    }
    // A kind without a case above is compared only by its kind and collideConnected, so a new
    // joint kind needs its own case here.
    default:
        break;
    }
}

// Searches by address and gives the position in list order, or -1 when the body is not in the
// vector, for example because it belongs to the other world.
inline int IndexOf(const std::vector<peBody*>& bodies, const peBody* body)
{
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        if (bodies[i] == body)
        {
            return int(i);
        }
    }
    return -1;
}

/// Compares a world rebuilt from a dump or a document with its original. Both
/// rebuild in document order (bodies in list order; joints in list order with the
/// gears last), and every creation goes to the head of its list, so the rebuilt
/// lists run the other way.
inline void ExpectSameWorld(peWorld& original, peWorld& rebuilt, Carrier carrier)
{
    ExpectSameVec(original.GetGravity(), rebuilt.GetGravity(), "gravity");
    // A dump says nothing about these switches, so a world rebuilt from one keeps its own settings
    // and comparing them would prove nothing.
    if (carrier == Carrier::json)
    {
        EXPECT_EQ(original.GetAllowSleeping(), rebuilt.GetAllowSleeping()) << "allowSleep";
        EXPECT_EQ(original.GetAutoClearForces(), rebuilt.GetAutoClearForces()) << "autoClearForces";
        EXPECT_EQ(original.GetWarmStarting(), rebuilt.GetWarmStarting()) << "warmStarting";
        EXPECT_EQ(original.GetContinuousPhysics(), rebuilt.GetContinuousPhysics())
            << "continuousPhysics";
        EXPECT_EQ(original.GetSubStepping(), rebuilt.GetSubStepping()) << "subStepping";
    }

    std::vector<peBody*> bodies = Bodies(original);
    std::vector<peBody*> rebuiltBodies = Bodies(rebuilt);
    // Ends the whole comparison when the counts differ, since every pairing below, that of the
    // joints included, mirrors positions using this count.
    ASSERT_EQ(bodies.size(), rebuiltBodies.size()) << "body count";
    const size_t bodyCount = bodies.size();
    for (size_t i = 0; i < bodyCount; ++i)
    {
        ExpectSameBody(*bodies[i], *rebuiltBodies[bodyCount - 1 - i], "body " + std::to_string(i));
    }

    // Puts the original joints in document order. Pass 0 takes all joints but the gears and pass 1
    // the gears, each in list order. Without the mouse joint the sample has nine joints; its gear
    // moves from the middle to position 8, and so it is expected at the head of the rebuilt list.
    std::vector<peJoint*> ordered;
    for (int pass = 0; pass < 2; ++pass)
    {
        for (peJoint* joint : Joints(original))
        {
            // True for a gear in pass 1 and for any other joint in pass 0, so each joint is taken
            // exactly once.
            if ((joint->GetType() == peJointKind::gear) == (pass == 1))
            {
                ordered.push_back(joint);
            }
        }
    }
    std::vector<peJoint*> rebuiltJoints = Joints(rebuilt);
    ASSERT_EQ(ordered.size(), rebuiltJoints.size()) << "joint count";
    const size_t jointCount = ordered.size();
    for (size_t k = 0; k < jointCount; ++k)
    {
        peJoint& expected = *ordered[k];
        peJoint& actual = *rebuiltJoints[jointCount - 1 - k];
        const std::string what = "joint " + std::to_string(k);
        const int a = IndexOf(bodies, expected.GetBodyA());
        const int b = IndexOf(bodies, expected.GetBodyB());
        // Bodies are matched by mirrored position. The sample lists its six bodies newest first,
        // so the ground is at 5 and must be at 6 - 1 - 5 = 0 in the rebuilt world, and the box
        // moves from 4 to 1. A body that is not found gives -1 and so an expected index of 6,
        // which no body has, and the check fails.
        EXPECT_EQ(int(bodyCount) - 1 - a, IndexOf(rebuiltBodies, actual.GetBodyA()))
            << what << " body A";
        EXPECT_EQ(int(bodyCount) - 1 - b, IndexOf(rebuiltBodies, actual.GetBodyB()))
            << what << " body B";
        ExpectSameJoint(expected, actual, what);
    }
}

/// The bodies and joints of the sample, by role.
struct Sample
{
    // These pointers belong to the world and are valid only as long as it keeps the objects.
    // Joints that no test asks for by role, such as the pulley or the rope, have no field here.
    peBody* ground;
    peBody* box;
    peBody* wheel;
    peBody* spinner;
    peBody* bullet;
    peBody* sleeper;
    peJoint* hinge;
    peJoint* slider;
    peJoint* gear;
};

// Creates one fixture with all material values given outright, so no engine default slips in
// unnoticed. Density, friction and restitution are three floats in a row, and the compiler will
// not notice if they are swapped. The definition only points to the caller's shape, which must
// therefore be alive during the call.
inline void AddFixture(peBody* body, const peShape& shape, float32 density, float32 friction,
                       float32 restitution, bool sensor, const peFilter& filter = peFilter())
{
    peFixtureDef def;
    def.shape = &shape;
    def.density = density;
    def.friction = friction;
    def.restitution = restitution;
    def.isSensor = sensor;
    def.filter = filter;
    body->CreateFixture(&def);
}

/// Fills world with the sample: every shape kind and every joint kind, the mouse
/// joint only when asked (its dump is not source text). A joint made after the gear
/// keeps the gear away from the end of the joint list.
inline Sample BuildSample(peWorld* world, bool withMouse)
{
    // The fields start out uninitialised, and each is assigned below before the return. A new
    // field needs its own assignment.
    Sample sample;
    // Replaces the gravity the world was constructed with, so tests that pass a zero vector still
    // get this one.
    world->SetGravity(peVec2(0.5f, -9.75f));

    // The default definition leaves the ground at the origin with angle 0, so an anchor local to
    // the ground has the same coordinates in the world.
    peBodyDef groundDef;
    sample.ground = world->CreateBody(&groundDef);
    {
        peEdgeShape edge;
        edge.Set(peVec2(-20.0f, 0.0f), peVec2(20.0f, 0.0f));
        // Only one end gets a neighbour vertex, so a writer or reader has to treat the two flags
        // separately.
        edge.m_vertex0.Set(-21.0f, 0.5f);
        edge.m_hasVertex0 = true;
        AddFixture(sample.ground, edge, 0.0f, 0.625f, 0.0f, false);

        const peVec2 loop[4] = {peVec2(30.0f, 0.0f), peVec2(32.0f, 0.0f), peVec2(32.0f, 2.0f),
                                peVec2(30.0f, 2.0f)};
        peChainShape loopShape;
        // The four corners are passed without repeating the first; the chain shape adds the
        // closing vertex itself and so holds five.
        loopShape.CreateLoop(loop, 4);
        AddFixture(sample.ground, loopShape, 0.0f, 0.25f, 0.125f, false);

        const peVec2 path[3] = {peVec2(-30.0f, 4.0f), peVec2(-28.0f, 3.0f), peVec2(-26.0f, 3.5f)};
        peChainShape pathShape;
        pathShape.CreateChain(path, 3);
        // Only the next vertex is given, which makes this chain differ from the loop, where both
        // neighbours are present.
        pathShape.SetNextVertex(peVec2(-24.0f, 4.5f));
        peFilter filter;
        // All three filter fields are set, and the group is negative, so a loss of sign or a
        // dropped field shows up in the comparison.
        filter.categoryBits = 0x0004;
        filter.maskBits = 0xFFF0;
        filter.groupIndex = -7;
        AddFixture(sample.ground, pathShape, 0.0f, 0.0f, 0.0f, false, filter);
    }

    peBodyDef boxDef;
    boxDef.type = pe_dynamicBody;
    boxDef.position.Set(1.5f, 2.25f);
    sample.box = world->CreateBody(&boxDef);
    {
        pePolygonShape box;
        // The arguments are half sizes: the box is 1 by 0.5, and with density 1.5 its mass is
        // 0.75.
        box.SetAsBox(0.5f, 0.25f);
        peFilter filter;
        filter.categoryBits = 0x0002;
        filter.maskBits = 0xFFFD;
        filter.groupIndex = 3;
        AddFixture(sample.box, box, 1.5f, 0.375f, 0.0625f, false, filter);
    }

    peBodyDef wheelDef;
    wheelDef.type = pe_dynamicBody;
    wheelDef.position.Set(-2.0f, 3.0f);
    sample.wheel = world->CreateBody(&wheelDef);
    {
        peCircleShape circle;
        circle.m_radius = 0.5f;
        // The circle is off the body origin, so the wheel has a local centre other than zero and
        // its mass data needs a real centre.
        circle.m_p.Set(0.25f, -0.125f);
        AddFixture(sample.wheel, circle, 2.0f, 0.5f, 0.0f, false);

        const peVec2 triangle[3] = {peVec2(0.0f, 0.0f), peVec2(1.0f, 0.0f), peVec2(0.0f, 1.0f)};
        pePolygonShape sensor;
        sensor.Set(triangle, 3);
        // With density 0 the sensor adds no mass, so the wheel's mass data comes from the circle
        // alone. It also gives this body a second fixture, so that fixture order matters.
        AddFixture(sample.wheel, sensor, 0.0f, 0.2f, 0.0f, true);
    }

    // Rotated, moving and carrying no joint, so its transform need not be dyadic.
    peBodyDef spinnerDef;
    spinnerDef.type = pe_kinematicBody;
    spinnerDef.position.Set(4.0f, 1.0f);
    spinnerDef.angle = 0.3f;
    spinnerDef.linearVelocity.Set(1.0f, -0.5f);
    spinnerDef.angularVelocity = 0.25f;
    sample.spinner = world->CreateBody(&spinnerDef);
    {
        // The points run counter-clockwise and start at the rightmost one, which is where a
        // rebuilt hull starts as well. Unlike the box, this polygon should match with offset 0.
        const peVec2 hexagon[6] = {peVec2(1.0f, 0.0f),  peVec2(0.5f, 0.8f),   peVec2(-0.5f, 0.8f),
                                   peVec2(-1.0f, 0.0f), peVec2(-0.5f, -0.8f), peVec2(0.5f, -0.8f)};
        pePolygonShape polygon;
        polygon.Set(hexagon, 6);
        AddFixture(sample.spinner, polygon, 1.0f, 0.2f, 0.0f, false);
    }

    peBodyDef bulletDef;
    bulletDef.type = pe_dynamicBody;
    bulletDef.position.Set(6.0f, 5.0f);
    // This body departs from the defaults in its flags, dampings and gravity scale. The negative
    // scale makes it fall upwards, so its sign has to survive too.
    bulletDef.bullet = true;
    bulletDef.fixedRotation = true;
    bulletDef.allowSleep = false;
    bulletDef.linearDamping = 0.25f;
    bulletDef.angularDamping = 0.75f;
    bulletDef.gravityScale = -0.5f;
    sample.bullet = world->CreateBody(&bulletDef);
    {
        peCircleShape circle;
        circle.m_radius = 0.125f;
        circle.m_p.Set(0.0f, 0.0f);
        AddFixture(sample.bullet, circle, 4.0f, 0.1f, 0.9f, false);
    }
    // Set after the fixture has been added, so a mass update caused by that step cannot change the
    // velocities.
    sample.bullet->SetLinearVelocity(peVec2(3.0f, 4.0f));
    sample.bullet->SetAngularVelocity(2.0f);

    peBodyDef sleeperDef;
    sleeperDef.type = pe_dynamicBody;
    sleeperDef.position.Set(-6.0f, 1.0f);
    // Asleep and inactive at once, so a rebuild has to restore both states independently of each
    // other.
    sleeperDef.awake = false;
    sleeperDef.active = false;
    sample.sleeper = world->CreateBody(&sleeperDef);
    {
        pePolygonShape box;
        // The box is shifted by 0.5 along x, which moves the local centre away from the body
        // origin without turning the shape.
        box.SetAsBox(0.25f, 0.25f, peVec2(0.5f, 0.0f), 0.0f);
        AddFixture(sample.sleeper, box, 0.5f, 0.2f, 0.0f, false);
    }

    peRevoluteJointDef hinge;
    hinge.bodyA = sample.ground;
    hinge.bodyB = sample.box;
    // Both anchors name the same world point: the box at (1.5, 2.25) plus (0, 0.75) is (1.5, 3.0).
    hinge.localAnchorA.Set(1.5f, 3.0f);
    hinge.localAnchorB.Set(0.0f, 0.75f);
    hinge.referenceAngle = 0.25f;
    hinge.enableLimit = true;
    // With both bodies at angle 0 and a reference angle of 0.25, the joint angle is -0.25, which
    // lies between these limits.
    hinge.lowerAngle = -0.5f;
    hinge.upperAngle = 0.75f;
    hinge.enableMotor = true;
    hinge.motorSpeed = 1.5f;
    hinge.maxMotorTorque = 100.0f;
    sample.hinge = world->CreateJoint(&hinge);

    peDistanceJointDef distance;
    distance.bodyA = sample.box;
    distance.bodyB = sample.wheel;
    distance.localAnchorA.Set(0.25f, 0.0f);
    distance.localAnchorB.Set(0.0f, 0.5f);
    // The anchors are at (1.75, 2.25) and (-2, 3.5), about 3.95 apart, so this length cannot be
    // recovered from the positions and has to be stored.
    distance.length = 3.5f;
    distance.frequencyHz = 4.0f;
    distance.dampingRatio = 0.5f;
    // The one joint of the sample that sets this flag, so a rebuild that always used the same
    // value for it would be noticed.
    distance.collideConnected = true;
    world->CreateJoint(&distance);

    pePrismaticJointDef slider;
    slider.bodyA = sample.ground;
    slider.bodyB = sample.wheel;
    slider.localAnchorA.Set(-2.0f, 3.0f);
    slider.localAnchorB.Set(0.0f, 0.0f);
    // A unit vector, since 0.36 + 0.64 = 1, but neither part is exact in binary, so the bitwise
    // check of the axis is a real test.
    slider.localAxisA.Set(0.6f, 0.8f);
    slider.referenceAngle = -0.125f;
    slider.enableLimit = true;
    slider.lowerTranslation = -1.25f;
    slider.upperTranslation = 2.5f;
    slider.enableMotor = true;
    slider.maxMotorForce = 50.0f;
    slider.motorSpeed = -0.5f;
    sample.slider = world->CreateJoint(&slider);

    peGearJointDef gear;
    // The gear couples the second bodies of the hinge and the slider, the box and the wheel. Both
    // joints must exist before it is created, and a reader has to keep to that order.
    gear.bodyA = sample.box;
    gear.bodyB = sample.wheel;
    gear.joint1 = sample.hinge;
    gear.joint2 = sample.slider;
    gear.ratio = 2.5f;
    sample.gear = world->CreateJoint(&gear);

    pePulleyJointDef pulley;
    pulley.bodyA = sample.box;
    pulley.bodyB = sample.bullet;
    pulley.groundAnchorA.Set(1.5f, 8.0f);
    pulley.groundAnchorB.Set(6.0f, 8.0f);
    pulley.localAnchorA.Set(0.0f, 0.0f);
    pulley.localAnchorB.Set(0.0f, 0.0f);
    // The lengths match the positions: the box is 8 - 2.25 = 5.75 below its ground anchor and the
    // bullet 8 - 5 = 3 below its own.
    pulley.lengthA = 5.75f;
    pulley.lengthB = 3.0f;
    pulley.ratio = 1.5f;
    world->CreateJoint(&pulley);

    peWheelJointDef wheel;
    wheel.bodyA = sample.box;
    wheel.bodyB = sample.sleeper;
    // This anchor lies at (1, 2) in the world, far from the sleeper at (-6, 1). The world is not
    // stepped here, so the joints only have to carry values and need not be satisfied.
    wheel.localAnchorA.Set(-0.5f, -0.25f);
    wheel.localAnchorB.Set(0.0f, 0.0f);
    wheel.localAxisA.Set(0.0f, 1.0f);
    wheel.enableMotor = true;
    wheel.motorSpeed = 3.0f;
    wheel.maxMotorTorque = 20.0f;
    wheel.frequencyHz = 2.0f;
    wheel.dampingRatio = 0.75f;
    world->CreateJoint(&wheel);

    peWeldJointDef weld;
    weld.bodyA = sample.wheel;
    weld.bodyB = sample.bullet;
    weld.localAnchorA.Set(0.5f, 0.5f);
    weld.localAnchorB.Set(-0.5f, 0.0f);
    weld.referenceAngle = 0.375f;
    weld.frequencyHz = 6.0f;
    weld.dampingRatio = 0.25f;
    world->CreateJoint(&weld);

    peFrictionJointDef friction;
    friction.bodyA = sample.ground;
    friction.bodyB = sample.bullet;
    friction.localAnchorA.Set(6.0f, 5.0f);
    friction.localAnchorB.Set(0.0f, 0.0f);
    friction.maxForce = 12.5f;
    friction.maxTorque = 3.25f;
    world->CreateJoint(&friction);

    peRopeJointDef rope;
    rope.bodyA = sample.wheel;
    rope.bodyB = sample.sleeper;
    rope.localAnchorA.Set(0.0f, -0.5f);
    rope.localAnchorB.Set(0.25f, 0.25f);
    // The anchors at (-2, 2.5) and (-5.75, 1.25) are about 3.95 apart, so the rope is slack, and
    // its maximum length cannot be derived from the positions.
    rope.maxLength = 4.5f;
    world->CreateJoint(&rope);

    // Created last, so the mouse joint is at the head of the joint list; the writer test finds it
    // there through GetJointList.
    if (withMouse)
    {
        peMouseJointDef mouse;
        mouse.bodyA = sample.ground;
        mouse.bodyB = sample.box;
        // The target at creation fixes the point held on the box: (1.75, 2.5) minus the box
        // position is (0.25, 0.25) in local coordinates.
        mouse.target.Set(1.75f, 2.5f);
        mouse.maxForce = 250.0f;
        mouse.frequencyHz = 3.0f;
        mouse.dampingRatio = 0.5f;
        peMouseJoint* joint = static_cast<peMouseJoint*>(world->CreateJoint(&mouse));
        // Moves the target away from the held point, so that the two values differ and each has to
        // be saved by itself.
        joint->SetTarget(peVec2(2.0f, 2.75f));
    }
    return sample;
}

} // namespace peSample

#endif
