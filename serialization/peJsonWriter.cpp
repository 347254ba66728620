// Writing half of peJson: a world, its bodies, fixtures and joints as JSON values,
// rendered in the library's styled form.

#include "serialization/peJson.h"

#include <json/json.h>

#include <fstream>
#include <map>
#include <sstream>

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

namespace
{

// A world point in the frame of body: the rotation's transpose applied to the
// offset from the body origin.
peVec2 LocalPoint(const peBody* body, const peVec2& worldPoint)
{
    // The matrix of a rotation has its transpose as its inverse, so no division or angle is
    // needed. For a body at (1, 2) turned by 90 degrees, c is 0 and s is 1; the world point (1, 5)
    // gives d = (0, 3) and the result (3, 0). The position must be subtracted before rotating,
    // because the offset is still in world axes at that point.
    const peTransform& xf = body->GetTransform();
    const peVec2 d = worldPoint - xf.p;
    return peVec2(xf.q.c * d.x + xf.q.s * d.y, -xf.q.s * d.x + xf.q.c * d.y);
}

// The text carries its own slashes because JsonCpp stores a comment verbatim and expects it to
// start with one. pej(peBody*) attaches it behind the numeric type for human readers; the number
// is what carries the type.
const char* BodyTypeComment(peBodyType type)
{
    switch (type)
    {
    case pe_staticBody:
        return "//static";
    case pe_kinematicBody:
        return "//kinematic";
    // Any type other than static and kinematic is labelled dynamic, which also gives each path
    // through the function a return value.
    default:
        return "//dynamic";
    }
}

// Whether both joints the gear couples are still there and already written.
bool CouplesWrittenJoints(peGearJoint* gear, const std::map<peJoint*, int>& written)
{
    // The null tests run first and end the evaluation early. The lookups use count, which compares
    // addresses and adds nothing to the map, so asking about a joint cannot make it look written.
    return gear->GetJoint1() != nullptr && gear->GetJoint2() != nullptr &&
           written.count(gear->GetJoint1()) != 0 && written.count(gear->GetJoint2()) != 0;
}

// The revolute joint's own members.
void WriteRevolute(peJson& json, peJoint* joint, Json::Value& jointValue)
{
    // The joint hands out its anchors as world points, while the document keeps each one in the
    // frame of the body it is fixed to. Anchor A must therefore go through body A and anchor B
    // through body B; swapping them would still produce plausible numbers, but for the wrong
    // frame.
    const peBody* bodyA = joint->GetBodyA();
    const peBody* bodyB = joint->GetBodyB();
    // The cast is unchecked. It holds because pej(peJoint*) picks this function by the joint's
    // type tag, and the same goes for the other writers here.
    peRevoluteJoint* revolute = static_cast<peRevoluteJoint*>(joint);
    jointValue["type"] = "revolute";
    json.vecToJson("anchorA", LocalPoint(bodyA, revolute->GetAnchorA()), jointValue);
    json.vecToJson("anchorB", LocalPoint(bodyB, revolute->GetAnchorB()), jointValue);
    json.floatToJson("refAngle", revolute->GetReferenceAngle(), jointValue);
    json.floatToJson("jointSpeed", revolute->GetJointSpeed(), jointValue);
    jointValue["enableLimit"] = revolute->IsLimitEnabled();
    // The limits are stored even while enableLimit is false, so switching the limit off does not
    // lose its range. The motor values below are treated the same way.
    json.floatToJson("lowerLimit", revolute->GetLowerLimit(), jointValue);
    json.floatToJson("upperLimit", revolute->GetUpperLimit(), jointValue);
    jointValue["enableMotor"] = revolute->IsMotorEnabled();
    json.floatToJson("motorSpeed", revolute->GetMotorSpeed(), jointValue);
    json.floatToJson("maxMotorTorque", revolute->GetMaxMotorTorque(), jointValue);
}

// The prismatic joint's own members.
void WritePrismatic(peJson& json, peJoint* joint, Json::Value& jointValue)
{
    const peBody* bodyA = joint->GetBodyA();
    const peBody* bodyB = joint->GetBodyB();
    pePrismaticJoint* prismatic = static_cast<pePrismaticJoint*>(joint);
    jointValue["type"] = "prismatic";
    json.vecToJson("anchorA", LocalPoint(bodyA, prismatic->GetAnchorA()), jointValue);
    json.vecToJson("anchorB", LocalPoint(bodyB, prismatic->GetAnchorB()), jointValue);
    // The axis is a direction already expressed in body A's frame, so it is written as it stands.
    // Passing it through LocalPoint would subtract the body's position, which has no meaning for a
    // direction.
    json.vecToJson("localAxisA", prismatic->GetLocalAxisA(), jointValue);
    json.floatToJson("refAngle", prismatic->GetReferenceAngle(), jointValue);
    jointValue["enableLimit"] = prismatic->IsLimitEnabled();
    json.floatToJson("lowerLimit", prismatic->GetLowerLimit(), jointValue);
    json.floatToJson("upperLimit", prismatic->GetUpperLimit(), jointValue);
    jointValue["enableMotor"] = prismatic->IsMotorEnabled();
    json.floatToJson("maxMotorForce", prismatic->GetMaxMotorForce(), jointValue);
    json.floatToJson("motorSpeed", prismatic->GetMotorSpeed(), jointValue);
}

// The distance joint's own members.
void WriteDistance(peJson& json, peJoint* joint, Json::Value& jointValue)
{
    const peBody* bodyA = joint->GetBodyA();
    const peBody* bodyB = joint->GetBodyB();
    peDistanceJoint* distance = static_cast<peDistanceJoint*>(joint);
    jointValue["type"] = "distance";
    json.vecToJson("anchorA", LocalPoint(bodyA, distance->GetAnchorA()), jointValue);
    json.vecToJson("anchorB", LocalPoint(bodyB, distance->GetAnchorB()), jointValue);
    json.floatToJson("length", distance->GetLength(), jointValue);
    json.floatToJson("frequency", distance->GetFrequency(), jointValue);
    json.floatToJson("dampingRatio", distance->GetDampingRatio(), jointValue);
}

// The pulley joint's own members.
void WritePulley(peJson& json, peJoint* joint, Json::Value& jointValue)
{
    const peBody* bodyA = joint->GetBodyA();
    const peBody* bodyB = joint->GetBodyB();
    pePulleyJoint* pulley = static_cast<pePulleyJoint*>(joint);
    jointValue["type"] = "pulley";
    // The ground anchors belong to the world and not to either body, so they skip the LocalPoint
    // conversion that the two body anchors below go through.
    json.vecToJson("groundAnchorA", pulley->GetGroundAnchorA(), jointValue);
    json.vecToJson("groundAnchorB", pulley->GetGroundAnchorB(), jointValue);
    json.vecToJson("anchorA", LocalPoint(bodyA, pulley->GetAnchorA()), jointValue);
    json.vecToJson("anchorB", LocalPoint(bodyB, pulley->GetAnchorB()), jointValue);
    // The current lengths, not the definition's.
    json.floatToJson("lengthA", pulley->GetLengthA(), jointValue);
    json.floatToJson("lengthB", pulley->GetLengthB(), jointValue);
    json.floatToJson("ratio", pulley->GetRatio(), jointValue);
}

// The mouse joint's own members.
void WriteMouse(peJson& json, peJoint* joint, Json::Value& jointValue)
{
    // This writer stores no anchorA: the target takes its place. The index of body A is still in
    // the element, because pej(peJoint*) writes both body indices before it calls any of these
    // functions.
    peMouseJoint* mouse = static_cast<peMouseJoint*>(joint);
    jointValue["type"] = "mouse";
    json.vecToJson("target", mouse->GetTarget(), jointValue);
    // A world point, not a local one.
    json.vecToJson("anchorB", mouse->GetAnchorB(), jointValue);
    json.floatToJson("maxForce", mouse->GetMaxForce(), jointValue);
    json.floatToJson("frequency", mouse->GetFrequency(), jointValue);
    json.floatToJson("dampingRatio", mouse->GetDampingRatio(), jointValue);
}

// The gear joint's own members.
void WriteGear(peJson& json, peJoint* joint, Json::Value& jointValue)
{
    peGearJoint* gear = static_cast<peGearJoint*>(joint);
    jointValue["type"] = "gear";
    // Joints are referred to by their position in the document's "joint" array, so a coupled joint
    // written third appears here as 2. The lookup answers 0 for a joint it does not know, which is
    // also a real position; pej(peWorld*) therefore lets a gear through only after
    // CouplesWrittenJoints has found both joints in the map.
    jointValue["joint1"] = json.lookupJointIndex(gear->GetJoint1());
    jointValue["joint2"] = json.lookupJointIndex(gear->GetJoint2());
    // A plain number in compact mode too.
    jointValue["ratio"] = double(gear->GetRatio());
}

// The wheel joint's own members.
void WriteWheel(peJson& json, peJoint* joint, Json::Value& jointValue)
{
    const peBody* bodyA = joint->GetBodyA();
    const peBody* bodyB = joint->GetBodyB();
    peWheelJoint* wheel = static_cast<peWheelJoint*>(joint);
    jointValue["type"] = "wheel";
    json.vecToJson("anchorA", LocalPoint(bodyA, wheel->GetAnchorA()), jointValue);
    json.vecToJson("anchorB", LocalPoint(bodyB, wheel->GetAnchorB()), jointValue);
    // Like the prismatic axis, this is a direction in body A's frame and needs no conversion.
    json.vecToJson("localAxisA", wheel->GetLocalAxisA(), jointValue);
    jointValue["enableMotor"] = wheel->IsMotorEnabled();
    json.floatToJson("motorSpeed", wheel->GetMotorSpeed(), jointValue);
    json.floatToJson("maxMotorTorque", wheel->GetMaxMotorTorque(), jointValue);
    json.floatToJson("springFrequency", wheel->GetSpringFrequencyHz(), jointValue);
    json.floatToJson("springDampingRatio", wheel->GetSpringDampingRatio(), jointValue);
}

// The weld joint's own members.
void WriteWeld(peJson& json, peJoint* joint, Json::Value& jointValue)
{
    const peBody* bodyA = joint->GetBodyA();
    const peBody* bodyB = joint->GetBodyB();
    peWeldJoint* weld = static_cast<peWeldJoint*>(joint);
    jointValue["type"] = "weld";
    json.vecToJson("anchorA", LocalPoint(bodyA, weld->GetAnchorA()), jointValue);
    json.vecToJson("anchorB", LocalPoint(bodyB, weld->GetAnchorB()), jointValue);
    json.floatToJson("refAngle", weld->GetReferenceAngle(), jointValue);
    // Optional, so that a rigid weld's element is what it always was.
    if (weld->GetFrequency() != 0.0f)
    {
        json.floatToJson("frequency", weld->GetFrequency(), jointValue);
    }
    // Tested apart from the frequency, so each value is kept on its own: a weld with frequency 0
    // and damping ratio 0.7 stores just the dampingRatio key.
    if (weld->GetDampingRatio() != 0.0f)
    {
        json.floatToJson("dampingRatio", weld->GetDampingRatio(), jointValue);
    }
}

// The friction joint's own members.
void WriteFriction(peJson& json, peJoint* joint, Json::Value& jointValue)
{
    const peBody* bodyA = joint->GetBodyA();
    const peBody* bodyB = joint->GetBodyB();
    peFrictionJoint* friction = static_cast<peFrictionJoint*>(joint);
    jointValue["type"] = "friction";
    json.vecToJson("anchorA", LocalPoint(bodyA, friction->GetAnchorA()), jointValue);
    json.vecToJson("anchorB", LocalPoint(bodyB, friction->GetAnchorB()), jointValue);
    json.floatToJson("maxForce", friction->GetMaxForce(), jointValue);
    json.floatToJson("maxTorque", friction->GetMaxTorque(), jointValue);
}

// The rope joint's own members.
void WriteRope(peJson& json, peJoint* joint, Json::Value& jointValue)
{
    const peBody* bodyA = joint->GetBodyA();
    const peBody* bodyB = joint->GetBodyB();
    peRopeJoint* rope = static_cast<peRopeJoint*>(joint);
    jointValue["type"] = "rope";
    json.vecToJson("anchorA", LocalPoint(bodyA, rope->GetAnchorA()), jointValue);
    json.vecToJson("anchorB", LocalPoint(bodyB, rope->GetAnchorB()), jointValue);
    json.floatToJson("maxLength", rope->GetMaxLength(), jointValue);
}

} // namespace

// A null world gives an empty string, which differs from the result for a world without bodies:
// that one still yields an object with gravity and the simulation flags. The call also rebuilds
// the index maps, since it goes through pej(peWorld*).
std::string peJson::writeToString(peWorld* world)
{
    if (world == nullptr)
    {
        return std::string();
    }
    // The styled writers are deprecated in the library, but their text is the
    // document's form. Strings and files get the same layout, so that a document saved
    // by one program and written to a file by another compare line by line.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    std::ostringstream text;
    // The indentation is part of the document's form. Changing these three spaces would make
    // nearly all lines of a newly saved document differ from an older one.
    Json::StyledStreamWriter writer("   ");
    writer.write(text, pej(world));
#pragma GCC diagnostic pop
    return text.str();
}

// Returns true only when the file was opened, the text was inserted and the closing flush
// succeeded; each failure after the argument check is logged with the file name.
bool peJson::writeToFile(peWorld* world, const char* filename)
{
    // Checked before the file is opened, because opening truncates it. A null world thus leaves an
    // existing file untouched instead of replacing it with the empty string writeToString would
    // return.
    if (world == nullptr || filename == nullptr)
    {
        return false;
    }
    std::ofstream file(filename, std::ios::out | std::ios::trunc);
    if (!file)
    {
        peLog("Could not open file %s for writing\n", filename);
        return false;
    }
    file << writeToString(world);
    // A full disk shows only when the buffered text is flushed.
    file.close();
    // Stream errors stay set until they are cleared, so this one test covers the insertion above
    // as well as the flush done by close.
    if (file.fail())
    {
        peLog("Could not write file %s\n", filename);
        return false;
    }
    return true;
}

// Builds the whole document in a fixed order: bodies, then joints other than gears, then gears.
// Joints refer to bodies by index and gears refer to joints by index, so each group must be in its
// map before the next group is written. The world must not be null here; both public writers check
// that first.
Json::Value peJson::pej(peWorld* world)
{
    // The maps are keyed by address, so entries from an earlier export must go. A new body or
    // joint could occupy the address of a destroyed one and would then be found under an old
    // index.
    m_bodyIndexMap.clear();
    m_jointIndexMap.clear();

    Json::Value worldValue(Json::objectValue);
    vecToJson("gravity", world->GetGravity(), worldValue);
    worldValue["allowSleep"] = world->GetAllowSleeping();
    worldValue["autoClearForces"] = world->GetAutoClearForces();
    worldValue["warmStarting"] = world->GetWarmStarting();
    worldValue["continuousPhysics"] = world->GetContinuousPhysics();
    worldValue["subStepping"] = world->GetSubStepping();

    Json::ArrayIndex index = 0;
    // Elements follow the order of the engine's list, and the array comes into being with the
    // first one, so a world without bodies has no "body" key.
    for (peBody* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // The recorded number must equal the element's position in the "body" array, because that
        // is what a joint's bodyA and bodyB hold. Both use the same index before it is advanced.
        m_bodyIndexMap[body] = int(index);
        worldValue["body"][index] = pej(body);
        ++index;
    }

    // Every gear comes after all other joints, so the joints it couples are indexed
    // before it is written.
    index = 0;
    // The index runs on across both passes, as they fill one array. With a list of gear, revolute,
    // prismatic, the first pass writes the revolute at 0 and the prismatic at 1; the second writes
    // the gear at 2, and its joint1 and joint2 can then be 0 and 1.
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool gears = pass == 1;
        for (peJoint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
        {
            // Skips the joint when its being a gear disagrees with what this pass handles: gears
            // in pass 0, other joints in pass 1. Each joint is thus considered for writing in
            // exactly one pass.
            if ((joint->GetType() == peJointKind::gear) != gears)
            {
                continue;
            }
            // A gear whose coupled joint was destroyed couples nothing: written, its
            // missing reference would read back as a coupling of other joints.
            if (gears && !CouplesWrittenJoints(static_cast<peGearJoint*>(joint), m_jointIndexMap))
            {
                // The index is not advanced for a gear left out, so the array has no null gap and
                // later joints keep matching positions.
                continue;
            }
            worldValue["joint"][index] = pej(joint);
            // An entry here means that the joint is in the document, which is what
            // CouplesWrittenJoints relies on. It must be added only for joints really written, and
            // with the index used for the element above.
            m_jointIndexMap[joint] = int(index);
            ++index;
        }
    }
    return worldValue;
}

// Type, position, angle and velocities are written in any case. The other members appear only when
// they differ from the value their absence stands for, which keeps documents short; a new optional
// member needs the same agreed default on the reading side.
Json::Value peJson::pej(peBody* body)
{
    Json::Value bodyValue(Json::objectValue);

    const std::string name = getBodyName(body);
    if (!name.empty())
    {
        bodyValue["name"] = name;
    }

    bodyValue["type"] = int(body->GetType());
    // The JSON standard has no comments, so strict mode leaves the label out and keeps the bare
    // number.
    if (!m_strictJson)
    {
        bodyValue["type"].setComment(std::string(BodyTypeComment(body->GetType())),
                                     Json::commentAfterOnSameLine);
    }

    vecToJson("position", body->GetPosition(), bodyValue);
    floatToJson("angle", body->GetAngle(), bodyValue);
    vecToJson("linearVelocity", body->GetLinearVelocity(), bodyValue);
    floatToJson("angularVelocity", body->GetAngularVelocity(), bodyValue);

    // The exact comparison is deliberate in effect: only a true zero is dropped, and a damping of
    // 0.001 is still written. A tolerance here would silently change small settings.
    if (body->GetLinearDamping() != 0.0f)
    {
        floatToJson("linearDamping", body->GetLinearDamping(), bodyValue);
    }
    if (body->GetAngularDamping() != 0.0f)
    {
        floatToJson("angularDamping", body->GetAngularDamping(), bodyValue);
    }
    // The value left out here is one, not zero. A body that ignores gravity has scale 0 and so
    // does get the key.
    if (body->GetGravityScale() != 1.0f)
    {
        floatToJson("gravityScale", body->GetGravityScale(), bodyValue);
    }

    if (body->IsBullet())
    {
        bodyValue["bullet"] = true;
    }
    if (!body->IsSleepingAllowed())
    {
        bodyValue["allowSleep"] = false;
    }
    // Awake is stored when true, while allowSleep and active are stored when false. A sleeping
    // body therefore has no "awake" key, and the three tests cannot be given one common form.
    if (body->IsAwake())
    {
        bodyValue["awake"] = true;
    }
    if (!body->IsActive())
    {
        bodyValue["active"] = false;
    }
    if (body->IsFixedRotation())
    {
        bodyValue["fixedRotation"] = true;
    }

    // The inertia is stored about the body origin: the central inertia plus
    // mass × |centre|², which is what the mass data query gives.
    peMassData massData;
    // For example, mass 2, centre (3, 0) and central inertia 5 give a stored inertia of 5 + 2 × 9
    // = 23. Whoever reads the value back must take the mass × |centre|² part off again to get the
    // central inertia.
    body->GetMassData(&massData);
    if (massData.mass != 0.0f)
    {
        floatToJson("massData-mass", massData.mass, bodyValue);
    }
    // One non-zero component is enough to store the pair, so a centre of (0, 0.5) keeps its zero x
    // as well.
    if (massData.center.x != 0.0f || massData.center.y != 0.0f)
    {
        vecToJson("massData-center", massData.center, bodyValue);
    }
    if (massData.I != 0.0f)
    {
        floatToJson("massData-I", massData.I, bodyValue);
    }

    Json::ArrayIndex index = 0;
    for (peFixture* fixture = body->GetFixtureList(); fixture != nullptr;
         fixture = fixture->GetNext())
    {
        bodyValue["fixture"][index] = pej(fixture);
        ++index;
    }
    return bodyValue;
}

// Surface values and filter come first, then the shape under a key named after its kind: circle,
// edge, polygon or chain. That key is the document's sole record of the shape type, so a new shape
// needs a key of its own.
Json::Value peJson::pej(peFixture* fixture)
{
    // Starting from an explicit object matters when nothing gets added: a default-constructed
    // JsonCpp value would be null, whereas this stays an empty object.
    Json::Value fixtureValue(Json::objectValue);

    const std::string name = getFixtureName(fixture);
    if (!name.empty())
    {
        fixtureValue["name"] = name;
    }

    if (fixture->GetRestitution() != 0.0f)
    {
        floatToJson("restitution", fixture->GetRestitution(), fixtureValue);
    }
    if (fixture->GetFriction() != 0.0f)
    {
        floatToJson("friction", fixture->GetFriction(), fixtureValue);
    }
    if (fixture->GetDensity() != 0.0f)
    {
        floatToJson("density", fixture->GetDensity(), fixtureValue);
    }
    if (fixture->IsSensor())
    {
        fixtureValue["sensor"] = true;
    }

    const peFilter& filter = fixture->GetFilterData();
    // The filter values left out are category 0x0001, mask 0xFFFF and group 0. Others are written
    // as decimal numbers, so a mask of 0x0006 appears as 6.
    if (filter.categoryBits != 0x0001)
    {
        fixtureValue["filter-categoryBits"] = int(filter.categoryBits);
    }
    if (filter.maskBits != 0xFFFF)
    {
        fixtureValue["filter-maskBits"] = int(filter.maskBits);
    }
    if (filter.groupIndex != 0)
    {
        fixtureValue["filter-groupIndex"] = int(filter.groupIndex);
    }

    const peShape* shape = fixture->GetShape();
    switch (shape->GetType())
    {
    case peShape::e_circle:
    {
        const peCircleShape* circle = static_cast<const peCircleShape*>(shape);
        Json::Value shapeValue(Json::objectValue);
        floatToJson("radius", circle->m_radius, shapeValue);
        vecToJson("center", circle->m_p, shapeValue);
        fixtureValue["circle"] = shapeValue;
        break;
    }

    case peShape::e_edge:
    {
        const peEdgeShape* edge = static_cast<const peEdgeShape*>(shape);
        Json::Value shapeValue(Json::objectValue);
        vecToJson("vertex1", edge->m_vertex1, shapeValue);
        vecToJson("vertex2", edge->m_vertex2, shapeValue);
        // The neighbouring vertices count only when their flag is set, so flag and vertex are
        // written together or not at all. The same pairing is used for the chain's previous and
        // next vertices.
        if (edge->m_hasVertex0)
        {
            shapeValue["hasVertex0"] = true;
            vecToJson("vertex0", edge->m_vertex0, shapeValue);
        }
        if (edge->m_hasVertex3)
        {
            shapeValue["hasVertex3"] = true;
            vecToJson("vertex3", edge->m_vertex3, shapeValue);
        }
        fixtureValue["edge"] = shapeValue;
        break;
    }

    case peShape::e_polygon:
    {
        const pePolygonShape* polygon = static_cast<const pePolygonShape*>(shape);
        Json::Value shapeValue(Json::objectValue);
        // Passing i puts each vertex into slot i of parallel "x" and "y" arrays instead of writing
        // separate points. The vertices (0, 0), (2, 0), (2, 1) become x 0, 2, 2 and y 0, 0, 1. The
        // order must be kept, since it pairs the two arrays and fixes the outline.
        for (int32 i = 0; i < polygon->m_count; ++i)
        {
            vecToJson("vertices", polygon->m_vertices[i], shapeValue, i);
        }
        // Without a vertex there is no vertex list, and then no shape key.
        if (polygon->m_count > 0)
        {
            fixtureValue["polygon"] = shapeValue;
        }
        break;
    }

    case peShape::e_chain:
    {
        // A loop's stored vertices already repeat the first at the end.
        const peChainShape* chain = static_cast<const peChainShape*>(shape);
        Json::Value shapeValue(Json::objectValue);
        // A loop through four corners has an m_count of 5, and five entries are written; nothing
        // needs to be appended here to close it.
        for (int32 i = 0; i < chain->m_count; ++i)
        {
            vecToJson("vertices", chain->m_vertices[i], shapeValue, i);
        }
        if (chain->m_hasPrevVertex)
        {
            shapeValue["hasPrevVertex"] = true;
            vecToJson("prevVertex", chain->m_prevVertex, shapeValue);
        }
        if (chain->m_hasNextVertex)
        {
            shapeValue["hasNextVertex"] = true;
            vecToJson("nextVertex", chain->m_nextVertex, shapeValue);
        }
        fixtureValue["chain"] = shapeValue;
        break;
    }

    default:
        // The fixture's element is still returned with its other members, but without a shape key.
        peLog("Unknown shape type : %d\n", int(shape->GetType()));
        break;
    }
    return fixtureValue;
}

// Writes the members common to all joints, then leaves the rest to the writer for the joint's
// kind. It depends on pej(peWorld*) having filled the index maps: with both bodies for any joint,
// and with the coupled joints as well for a gear.
Json::Value peJson::pej(peJoint* joint)
{
    Json::Value jointValue(Json::objectValue);

    peBody* bodyA = joint->GetBodyA();
    peBody* bodyB = joint->GetBodyB();
    jointValue["bodyA"] = lookupBodyIndex(bodyA);
    jointValue["bodyB"] = lookupBodyIndex(bodyB);
    if (joint->GetCollideConnected())
    {
        jointValue["collideConnected"] = true;
    }

    const std::string name = getJointName(joint);
    if (!name.empty())
    {
        jointValue["name"] = name;
    }

    // The tag must match the class that the chosen writer casts to. A new joint kind needs a case
    // here together with its writer, or it ends in the default branch.
    switch (joint->GetType())
    {
    case peJointKind::revolute:
        WriteRevolute(*this, joint, jointValue);
        break;
    case peJointKind::prismatic:
        WritePrismatic(*this, joint, jointValue);
        break;
    case peJointKind::distance:
        WriteDistance(*this, joint, jointValue);
        break;
    case peJointKind::pulley:
        WritePulley(*this, joint, jointValue);
        break;
    case peJointKind::mouse:
        WriteMouse(*this, joint, jointValue);
        break;
    case peJointKind::gear:
        WriteGear(*this, joint, jointValue);
        break;
    case peJointKind::wheel:
        WriteWheel(*this, joint, jointValue);
        break;
    case peJointKind::weld:
        WriteWeld(*this, joint, jointValue);
        break;
    case peJointKind::friction:
        WriteFriction(*this, joint, jointValue);
        break;
    case peJointKind::rope:
        WriteRope(*this, joint, jointValue);
        break;
    default:
        // The element keeps its common members but gets no "type". It still fills its place in the
        // array, so the indices recorded for later joints stay correct.
        peLog("Unknown joint type not stored in snapshot : %d\n", int(joint->GetType()));
        break;
    }
    return jointValue;
}

// An unknown body gives 0, which is also the index of the first body, so the result alone does not
// show whether the body was found. Callers have to pass bodies that pej(peWorld*) has already
// indexed.
int peJson::lookupBodyIndex(peBody* body)
{
    const auto found = m_bodyIndexMap.find(body);
    return found == m_bodyIndexMap.end() ? 0 : found->second;
}

int peJson::lookupJointIndex(peJoint* joint)
{
    // Uses find because operator[] would insert a missing joint with index 0, and
    // CouplesWrittenJoints would from then on count it as written.
    const auto found = m_jointIndexMap.find(joint);
    return found == m_jointIndexMap.end() ? 0 : found->second;
}
