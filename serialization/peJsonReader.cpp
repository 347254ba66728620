// Reading half of peJson: a document becomes a new world. The document is outside
// input, so every value is checked before it reaches the engine: a body, fixture or
// joint that holds a value the engine cannot be built from is skipped with one line
// on standard output, and the rest of the document is read.

#include "serialization/peJson.h"

#include <cmath>
#include <fstream>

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
#include "serialization/peJsonEncoding.h"

namespace
{

// Coordinates and lengths beyond this leave single precision far coarser than the
// engine's tolerances, and their squares and fourth powers (areas, inertias) must
// stay finite (metres).
const float32 k_lengthLimit = 1.0e6f;
// Every other magnitude (masses, forces, torques, speeds, frequencies, angles).
const float32 k_valueLimit = 1.0e10f;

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

// Reads the members of one document object. The first problem found is kept and
// every later read returns its default, so a caller checks once at the end.
class MemberReader
{
public:
    MemberReader(const Json::Value& object, std::string* problem, std::string prefix = "")
        : m_object(object), m_problem(problem), m_prefix(std::move(prefix))
    {
    }

    bool Ok() const { return m_problem->empty(); }

    void Reject(const char* key, const std::string& reason)
    {
        if (Ok())
        {
            *m_problem = "\"" + m_prefix + key + "\" " + reason;
        }
    }

    // The member when present and not null.
    const Json::Value* Member(const char* key) const
    {
        const Json::Value* member = peJsonMember(m_object, key);
        return member != nullptr && !member->isNull() ? member : nullptr;
    }

    float32 Scalar(const char* key, float32 defaultValue, float32 limit)
    {
        const Json::Value* member = Member(key);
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
        if (std::fabs(value) > limit)
        {
            Reject(key, "is out of range");
            return defaultValue;
        }
        return value;
    }

    float32 NonNegative(const char* key, float32 limit)
    {
        const float32 value = Scalar(key, 0.0f, limit);
        if (value < 0.0f)
        {
            Reject(key, "is negative");
            return 0.0f;
        }
        return value;
    }

    peVec2 Vector(const char* key, float32 limit)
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
        if (std::fabs(value.x) > limit || std::fabs(value.y) > limit)
        {
            Reject(key, "is out of range");
            return peVec2(0.0f, 0.0f);
        }
        return value;
    }

    // A unit direction's source: it must have a length the engine can normalise.
    peVec2 Direction(const char* key)
    {
        const peVec2 value = Vector(key, k_lengthLimit);
        if (Ok() && !(value.Length() > pe_floatEpsilon))
        {
            Reject(key, "has no direction");
        }
        return value;
    }

    // Booleans, and numbers by their truth; other kinds are refused.
    bool Flag(const char* key, bool defaultValue)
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
        if (member->isNumeric())
        {
            return member->asDouble() != 0.0;
        }
        Reject(key, Describe(peJsonRead::wrongKind));
        return defaultValue;
    }

    int32 Integer(const char* key, int32 defaultValue)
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
        return member->asInt();
    }

    std::string Name()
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
        return member->asString();
    }

    // A vertex list: "x" and "y" arrays of equal length, entry i of both forming
    // vertex i.
    std::vector<peVec2> Vertices(const char* key)
    {
        std::vector<peVec2> vertices;
        const Json::Value* list = Member(key);
        if (list == nullptr)
        {
            Reject(key, "is missing");
            return vertices;
        }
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
        for (Json::ArrayIndex i = 0; i < xs->size() && Ok(); ++i)
        {
            peVec2 vertex;
            const peJsonRead statusX = peJsonDecodeScalar((*xs)[i], &vertex.x);
            const peJsonRead statusY = peJsonDecodeScalar((*ys)[i], &vertex.y);
            if (statusX != peJsonRead::value || statusY != peJsonRead::value)
            {
                const peJsonRead status = statusX != peJsonRead::value ? statusX : statusY;
                Reject(key,
                       "has an entry that " + (status == peJsonRead::absent ? std::string("is null")
                                                                            : Describe(status)));
            }
            else if (std::fabs(vertex.x) > k_lengthLimit || std::fabs(vertex.y) > k_lengthLimit)
            {
                Reject(key, "has an entry that is out of range");
            }
            vertices.push_back(vertex);
        }
        return vertices;
    }

private:
    const Json::Value& m_object;
    std::string* m_problem;
    std::string m_prefix;
};

std::string Label(const char* kind, int element)
{
    return element < 0 ? std::string(kind) : std::string(kind) + " " + std::to_string(element);
}

void ReportSkipped(const std::string& label, const std::string& problem)
{
    peLog("Skipped %s: %s\n", label.c_str(), problem.c_str());
}

// Chain creation needs segments the collision code can take a normal of.
bool HasShortSegment(const std::vector<peVec2>& vertices, size_t count)
{
    for (size_t i = 1; i < count; ++i)
    {
        if (peDistanceSquared(vertices[i - 1], vertices[i]) <=
            pe_linearTolerance * pe_linearTolerance)
        {
            return true;
        }
    }
    return false;
}

// What ResetMassData will sum once shape joins body's fixtures at density: false
// when the sums overflow, which would leave the body a non-finite mass or centre.
// An inertia that cancels about the centre of mass is fine: the body then does not
// turn. The sums follow ResetMassData's order (newest first).
bool KeepsFiniteMass(const peBody* body, const peShape& shape, float32 density)
{
    if (body->GetType() != pe_dynamicBody || density == 0.0f)
    {
        return true;
    }
    float32 mass = 0.0f;
    float32 inertia = 0.0f;
    peVec2 center = peVec2_zero;
    peMassData massData;
    shape.ComputeMass(&massData, density);
    mass += massData.mass;
    center += massData.mass * massData.center;
    inertia += massData.I;
    for (const peFixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        if (f->GetDensity() == 0.0f)
        {
            continue;
        }
        f->GetMassData(&massData);
        mass += massData.mass;
        center += massData.mass * massData.center;
        inertia += massData.I;
    }
    return std::isfinite(mass) && std::isfinite(inertia) && center.IsValid();
}

bool IsCoupleable(const peJoint* joint)
{
    return joint != nullptr && (joint->GetType() == peJointKind::revolute ||
                                joint->GetType() == peJointKind::prismatic);
}

// Parses a string or a stream with the library's comment-accepting reader. It is
// deprecated in the library, but it is the reader the document's text form is
// defined by. Nesting beyond the library's stack limit makes it throw; that is a
// parse failure like any other.
template <typename Source>
bool ParseDocument(Source& source, Json::Value* root, std::string* errors)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::Reader reader;
    try
    {
        const bool parsed = reader.parse(source, *root, true);
        *errors = reader.getFormattedErrorMessages();
        return parsed;
    }
    catch (const std::exception& failure)
    {
        *errors = std::string(failure.what()) + "\n";
        return false;
    }
#pragma GCC diagnostic pop
}

} // namespace

peWorld* peJson::readFromString(std::string text)
{
    Json::Value root;
    std::string errors;
    if (!ParseDocument(text, &root, &errors))
    {
        peLog("Failed to parse string\n");
        peLog("%s", errors.c_str());
        return nullptr;
    }
    return j2peWorld(root);
}

peWorld* peJson::readFromFile(const char* filename)
{
    if (filename == nullptr)
    {
        return nullptr;
    }
    std::ifstream file(filename);
    if (!file)
    {
        peLog("Could not open file %s for reading\n", filename);
        return nullptr;
    }
    Json::Value root;
    std::string errors;
    const bool parsed = ParseDocument(file, &root, &errors);
    file.close();
    if (!parsed)
    {
        peLog("Failed to parse %s\n", filename);
        peLog("%s", errors.c_str());
        return nullptr;
    }
    return j2peWorld(root);
}

peWorld* peJson::j2peWorld(Json::Value value)
{
    m_readBodies.clear();
    m_readJoints.clear();

    if (!value.isObject())
    {
        // Read as the empty document: a world with every setting off.
        peLog("Ignored the document's content: it is not an object\n");
        value = Json::Value(Json::objectValue);
    }

    std::string problem;
    MemberReader settings(value, &problem);
    const peVec2 gravity = settings.Vector("gravity", k_valueLimit);
    if (!problem.empty())
    {
        peLog("Ignored %s: the world keeps no gravity\n", problem.c_str());
        problem.clear();
    }
    peWorld* world = new peWorld(gravity);

    // Absent flags are false, not the engine's own defaults.
    const char* const flagKeys[5] = {"allowSleep", "autoClearForces", "warmStarting",
                                     "continuousPhysics", "subStepping"};
    bool flags[5];
    for (int32 i = 0; i < 5; ++i)
    {
        flags[i] = settings.Flag(flagKeys[i], false);
        if (!problem.empty())
        {
            peLog("Ignored %s: the setting is off\n", problem.c_str());
            problem.clear();
        }
    }
    world->SetAllowSleeping(flags[0]);
    world->SetAutoClearForces(flags[1]);
    world->SetWarmStarting(flags[2]);
    world->SetContinuousPhysics(flags[3]);
    world->SetSubStepping(flags[4]);

    bool noted = false;
    if (!flags[1])
    {
        peLog("Note: world is not set to auto clear forces.\n");
        noted = true;
    }
    if (flags[2])
    {
        peLog("Note: world is set to use warm starting.\n");
        noted = true;
    }
    if (flags[3])
    {
        peLog("Note: world is set to use continuous physics.\n");
        noted = true;
    }
    if (flags[4])
    {
        peLog("Note: world is set to use sub stepping.\n");
        noted = true;
    }
    if (noted)
    {
        peLog("Recreated behaviour may differ from original.\n");
    }

    // A list ends at its first null element.
    const Json::Value* bodies = settings.Member("body");
    if (bodies != nullptr && !bodies->isArray())
    {
        peLog("Skipped \"body\": it is not an array\n");
        bodies = nullptr;
    }
    for (Json::ArrayIndex i = 0; bodies != nullptr && i < bodies->size(); ++i)
    {
        const Json::Value& element = (*bodies)[i];
        if (element.isNull())
        {
            break;
        }
        // A skipped body keeps its place, so later indices still match the document.
        m_readBodies.push_back(readBody(world, element, int(i)));
    }

    const Json::Value* joints = settings.Member("joint");
    if (joints != nullptr && !joints->isArray())
    {
        peLog("Skipped \"joint\": it is not an array\n");
        joints = nullptr;
    }
    // Gears last, so the joints they couple exist when they are made.
    for (int pass = 0; pass < 2 && joints != nullptr; ++pass)
    {
        const bool gears = pass == 1;
        for (Json::ArrayIndex i = 0; i < joints->size(); ++i)
        {
            const Json::Value& element = (*joints)[i];
            if (element.isNull())
            {
                break;
            }
            const Json::Value* type = peJsonMember(element, "type");
            const bool isGear = type != nullptr && type->isString() && type->asString() == "gear";
            if (isGear == gears)
            {
                m_readJoints.push_back(readJoint(world, element, int(i)));
            }
        }
    }
    return world;
}

peBody* peJson::j2peBody(peWorld* world, Json::Value value)
{
    return readBody(world, value, -1);
}

peFixture* peJson::j2peFixture(peBody* body, Json::Value value)
{
    return readFixture(body, value, -1, -1);
}

peJoint* peJson::j2peJoint(peWorld* world, Json::Value value)
{
    return readJoint(world, value, -1);
}

peBody* peJson::readBody(peWorld* world, const Json::Value& value, int element)
{
    const std::string label = Label("body", element);
    if (!value.isObject())
    {
        ReportSkipped(label, "it is not an object");
        return nullptr;
    }

    std::string problem;
    MemberReader member(value, &problem);

    peBodyDef def;
    const int32 type = member.Integer("type", 0);
    if (member.Ok() && (type < 0 || type > 2))
    {
        member.Reject("type", "is not 0, 1 or 2");
    }
    def.type = peBodyType(member.Ok() ? type : 0);
    def.position = member.Vector("position", k_lengthLimit);
    def.angle = member.Scalar("angle", 0.0f, k_valueLimit);
    def.linearVelocity = member.Vector("linearVelocity", k_valueLimit);
    def.angularVelocity = member.Scalar("angularVelocity", 0.0f, k_valueLimit);
    def.linearDamping = member.NonNegative("linearDamping", k_valueLimit);
    def.angularDamping = member.NonNegative("angularDamping", k_valueLimit);
    def.gravityScale = member.Scalar("gravityScale", 1.0f, k_valueLimit);
    def.allowSleep = member.Flag("allowSleep", true);
    def.awake = member.Flag("awake", false);
    def.fixedRotation = member.Flag("fixedRotation", false);
    def.bullet = member.Flag("bullet", false);
    def.active = member.Flag("active", true);

    peMassData massData;
    massData.mass = member.Scalar("massData-mass", 0.0f, k_valueLimit);
    massData.center = member.Vector("massData-center", k_lengthLimit);
    massData.I = member.Scalar("massData-I", 0.0f, k_valueLimit);
    const std::string name = member.Name();

    // The engine takes a non-positive mass as 1 and subtracts mass × |centre|² from
    // the inertia about the origin; what is left must be positive to be inverted.
    if (member.Ok() && def.type == pe_dynamicBody && !def.fixedRotation && massData.I > 0.0f)
    {
        const float32 mass = massData.mass > 0.0f ? massData.mass : 1.0f;
        if (!(massData.I - mass * peDot(massData.center, massData.center) > 0.0f))
        {
            member.Reject("massData-I", "leaves no positive inertia about the centre of mass");
        }
    }

    const Json::Value* fixtures = member.Member("fixture");
    if (member.Ok() && fixtures != nullptr && !fixtures->isArray())
    {
        member.Reject("fixture", "is not an array");
    }

    if (!member.Ok())
    {
        ReportSkipped(label, problem);
        return nullptr;
    }

    peBody* body = world->CreateBody(&def);
    if (body == nullptr)
    {
        return nullptr;
    }
    if (!name.empty())
    {
        m_bodyNames[body] = name;
    }

    for (Json::ArrayIndex i = 0; fixtures != nullptr && i < fixtures->size(); ++i)
    {
        const Json::Value& fixture = (*fixtures)[i];
        if (fixture.isNull())
        {
            break;
        }
        readFixture(body, fixture, element, int(i));
    }

    // Every body, as the engine ignores it for bodies that are not dynamic.
    body->SetMassData(&massData);
    return body;
}

peFixture* peJson::readFixture(peBody* body, const Json::Value& value, int bodyElement, int element)
{
    if (value.isNull())
    {
        return nullptr;
    }
    std::string label = Label("fixture", element);
    if (bodyElement >= 0)
    {
        label += " of body " + std::to_string(bodyElement);
    }
    if (!value.isObject())
    {
        ReportSkipped(label, "it is not an object");
        return nullptr;
    }

    std::string problem;
    MemberReader member(value, &problem);

    peFixtureDef def;
    def.restitution = member.NonNegative("restitution", k_valueLimit);
    def.friction = member.NonNegative("friction", k_valueLimit);
    def.density = member.NonNegative("density", k_valueLimit);
    def.isSensor = member.Flag("sensor", false);
    // Stored into the 16-bit fields as the engine's filter keeps them.
    def.filter.categoryBits = uint16(member.Integer("filter-categoryBits", 1));
    def.filter.maskBits = uint16(member.Integer("filter-maskBits", 65535));
    def.filter.groupIndex = int16(member.Integer("filter-groupIndex", 0));
    const std::string name = member.Name();

    peCircleShape circle;
    peEdgeShape edge;
    peChainShape chain;
    pePolygonShape polygon;
    const peShape* shape = nullptr;

    if (const Json::Value* shapeValue = member.Member("circle"))
    {
        MemberReader inner(*shapeValue, &problem, "circle.");
        circle.m_radius = inner.NonNegative("radius", k_lengthLimit);
        circle.m_p = inner.Vector("center", k_lengthLimit);
        shape = &circle;
    }
    else if (const Json::Value* shapeValue = member.Member("edge"))
    {
        MemberReader inner(*shapeValue, &problem, "edge.");
        const peVec2 vertex1 = inner.Vector("vertex1", k_lengthLimit);
        const peVec2 vertex2 = inner.Vector("vertex2", k_lengthLimit);
        edge.Set(vertex1, vertex2);
        edge.m_hasVertex0 = inner.Flag("hasVertex0", false);
        edge.m_hasVertex3 = inner.Flag("hasVertex3", false);
        if (edge.m_hasVertex0)
        {
            edge.m_vertex0 = inner.Vector("vertex0", k_lengthLimit);
        }
        if (edge.m_hasVertex3)
        {
            edge.m_vertex3 = inner.Vector("vertex3", k_lengthLimit);
        }
        if (inner.Ok() && peDistanceSquared(edge.m_vertex1, edge.m_vertex2) <=
                              pe_linearTolerance * pe_linearTolerance)
        {
            inner.Reject("vertex2", "is too close to \"vertex1\"");
        }
        shape = &edge;
    }
    else if (const Json::Value* shapeValue = member.Member("loop"))
    {
        MemberReader inner(*shapeValue, &problem, "loop.");
        const std::vector<peVec2> vertices = inner.Vertices("vertices");
        if (inner.Ok() && vertices.size() < 3)
        {
            inner.Reject("vertices", "has fewer than 3 vertices");
        }
        // The closing segment runs from the last vertex back to the first.
        if (inner.Ok() && (HasShortSegment(vertices, vertices.size()) ||
                           peDistanceSquared(vertices.back(), vertices.front()) <=
                               pe_linearTolerance * pe_linearTolerance))
        {
            inner.Reject("vertices", "has vertices too close together");
        }
        if (inner.Ok())
        {
            chain.CreateLoop(vertices.data(), int32(vertices.size()));
        }
        shape = &chain;
    }
    else if (const Json::Value* shapeValue = member.Member("chain"))
    {
        MemberReader inner(*shapeValue, &problem, "chain.");
        const std::vector<peVec2> vertices = inner.Vertices("vertices");
        if (inner.Ok() && vertices.size() < 2)
        {
            inner.Reject("vertices", "has fewer than 2 vertices");
        }
        if (inner.Ok() && HasShortSegment(vertices, vertices.size()))
        {
            inner.Reject("vertices", "has vertices too close together");
        }
        if (inner.Ok())
        {
            chain.CreateChain(vertices.data(), int32(vertices.size()));
        }
        const bool hasPrev = inner.Flag("hasPrevVertex", false);
        const bool hasNext = inner.Flag("hasNextVertex", false);
        if (hasPrev)
        {
            chain.SetPrevVertex(inner.Vector("prevVertex", k_lengthLimit));
        }
        if (hasNext)
        {
            chain.SetNextVertex(inner.Vector("nextVertex", k_lengthLimit));
        }
        shape = &chain;
    }
    else if (const Json::Value* shapeValue = member.Member("polygon"))
    {
        MemberReader inner(*shapeValue, &problem, "polygon.");
        const std::vector<peVec2> vertices = inner.Vertices("vertices");
        if (inner.Ok() && (vertices.size() < 3 || vertices.size() > size_t(pe_polygonVertexLimit)))
        {
            inner.Reject("vertices", "does not hold 3 to 8 vertices");
        }
        if (inner.Ok())
        {
            polygon.Set(vertices.data(), int32(vertices.size()));
        }
        shape = &polygon;
    }

    if (shape == nullptr)
    {
        // No shape key: no fixture, silently.
        return nullptr;
    }
    if (member.Ok() && !KeepsFiniteMass(body, *shape, def.density))
    {
        member.Reject("density", "gives the body a mass that is not finite");
    }
    if (!member.Ok())
    {
        ReportSkipped(label, problem);
        return nullptr;
    }

    // The engine copies the shape; the chain's own vertex buffer goes with it here.
    def.shape = shape;
    peFixture* fixture = body->CreateFixture(&def);
    if (fixture != nullptr && !name.empty())
    {
        m_fixtureNames[fixture] = name;
    }
    return fixture;
}

peJoint* peJson::readJoint(peWorld* world, const Json::Value& value, int element)
{
    // Without a "type" there is no joint to make, and nothing to report.
    const Json::Value* typeValue = peJsonMember(value, "type");
    if (typeValue == nullptr || !typeValue->isString())
    {
        return nullptr;
    }
    const std::string type = typeValue->asString();
    const std::string label = Label("joint", element);

    std::string problem;
    MemberReader member(value, &problem);

    const int32 indexA = member.Integer("bodyA", 0);
    const int32 indexB = member.Integer("bodyB", 0);
    if (!member.Ok())
    {
        ReportSkipped(label, problem);
        return nullptr;
    }
    // Out-of-range indices skip the joint silently, a negative one too.
    if (uint32(indexA) >= m_readBodies.size() || uint32(indexB) >= m_readBodies.size())
    {
        return nullptr;
    }

    peRevoluteJointDef revolute;
    pePrismaticJointDef prismatic;
    peDistanceJointDef distance;
    pePulleyJointDef pulley;
    peMouseJointDef mouse;
    peGearJointDef gear;
    peWheelJointDef wheel;
    peWeldJointDef weld;
    peFrictionJointDef friction;
    peRopeJointDef rope;
    peJointDef* def = nullptr;
    peVec2 mouseTarget(0.0f, 0.0f);

    if (type == "revolute")
    {
        revolute.localAnchorA = member.Vector("anchorA", k_lengthLimit);
        revolute.localAnchorB = member.Vector("anchorB", k_lengthLimit);
        revolute.referenceAngle = member.Scalar("refAngle", 0.0f, k_valueLimit);
        revolute.enableLimit = member.Flag("enableLimit", false);
        revolute.lowerAngle = member.Scalar("lowerLimit", 0.0f, k_valueLimit);
        revolute.upperAngle = member.Scalar("upperLimit", 0.0f, k_valueLimit);
        revolute.enableMotor = member.Flag("enableMotor", false);
        revolute.motorSpeed = member.Scalar("motorSpeed", 0.0f, k_valueLimit);
        revolute.maxMotorTorque = member.NonNegative("maxMotorTorque", k_valueLimit);
        if (member.Ok() && revolute.enableLimit && revolute.lowerAngle > revolute.upperAngle)
        {
            member.Reject("lowerLimit", "is above \"upperLimit\"");
        }
        def = &revolute;
    }
    else if (type == "prismatic")
    {
        prismatic.localAnchorA = member.Vector("anchorA", k_lengthLimit);
        prismatic.localAnchorB = member.Vector("anchorB", k_lengthLimit);
        // Older documents name the axis "localAxis1".
        prismatic.localAxisA =
            member.Direction(member.Member("localAxisA") != nullptr ? "localAxisA" : "localAxis1");
        prismatic.referenceAngle = member.Scalar("refAngle", 0.0f, k_valueLimit);
        prismatic.enableLimit = member.Flag("enableLimit", false);
        prismatic.lowerTranslation = member.Scalar("lowerLimit", 0.0f, k_lengthLimit);
        prismatic.upperTranslation = member.Scalar("upperLimit", 0.0f, k_lengthLimit);
        prismatic.enableMotor = member.Flag("enableMotor", false);
        prismatic.maxMotorForce = member.NonNegative("maxMotorForce", k_valueLimit);
        prismatic.motorSpeed = member.Scalar("motorSpeed", 0.0f, k_valueLimit);
        if (member.Ok() && prismatic.enableLimit &&
            prismatic.lowerTranslation > prismatic.upperTranslation)
        {
            member.Reject("lowerLimit", "is above \"upperLimit\"");
        }
        def = &prismatic;
    }
    else if (type == "distance")
    {
        distance.localAnchorA = member.Vector("anchorA", k_lengthLimit);
        distance.localAnchorB = member.Vector("anchorB", k_lengthLimit);
        distance.length = member.NonNegative("length", k_lengthLimit);
        distance.frequencyHz = member.NonNegative("frequency", k_valueLimit);
        distance.dampingRatio = member.NonNegative("dampingRatio", k_valueLimit);
        def = &distance;
    }
    else if (type == "pulley")
    {
        pulley.groundAnchorA = member.Vector("groundAnchorA", k_lengthLimit);
        pulley.groundAnchorB = member.Vector("groundAnchorB", k_lengthLimit);
        pulley.localAnchorA = member.Vector("anchorA", k_lengthLimit);
        pulley.localAnchorB = member.Vector("anchorB", k_lengthLimit);
        pulley.lengthA = member.NonNegative("lengthA", k_lengthLimit);
        pulley.lengthB = member.NonNegative("lengthB", k_lengthLimit);
        pulley.ratio = member.Scalar("ratio", 0.0f, k_valueLimit);
        if (member.Ok() && !(pulley.ratio > 0.0f))
        {
            member.Reject("ratio", "is not positive");
        }
        def = &pulley;
    }
    else if (type == "mouse")
    {
        mouse.target = member.Vector("anchorB", k_lengthLimit);
        mouseTarget = member.Vector("target", k_lengthLimit);
        mouse.maxForce = member.NonNegative("maxForce", k_valueLimit);
        mouse.frequencyHz = member.NonNegative("frequency", k_valueLimit);
        mouse.dampingRatio = member.NonNegative("dampingRatio", k_valueLimit);
        def = &mouse;
    }
    else if (type == "gear")
    {
        const int32 index1 = member.Integer("joint1", 0);
        const int32 index2 = member.Integer("joint2", 0);
        gear.ratio = member.Scalar("ratio", 0.0f, k_valueLimit);
        // A gear couples joints this read has made: the index must name a
        // revolute or prismatic joint that was not skipped.
        const char* const keys[2] = {"joint1", "joint2"};
        const int32 indices[2] = {index1, index2};
        peJoint* coupled[2] = {nullptr, nullptr};
        for (int32 i = 0; i < 2 && member.Ok(); ++i)
        {
            if (uint32(indices[i]) < m_readJoints.size())
            {
                coupled[i] = m_readJoints[size_t(indices[i])];
            }
            if (!IsCoupleable(coupled[i]))
            {
                member.Reject(keys[i], "does not name a revolute or prismatic joint that was made");
            }
        }
        gear.joint1 = coupled[0];
        gear.joint2 = coupled[1];
        def = &gear;
    }
    else if (type == "wheel")
    {
        wheel.localAnchorA = member.Vector("anchorA", k_lengthLimit);
        wheel.localAnchorB = member.Vector("anchorB", k_lengthLimit);
        wheel.localAxisA = member.Direction("localAxisA");
        wheel.enableMotor = member.Flag("enableMotor", false);
        wheel.motorSpeed = member.Scalar("motorSpeed", 0.0f, k_valueLimit);
        wheel.maxMotorTorque = member.NonNegative("maxMotorTorque", k_valueLimit);
        wheel.frequencyHz = member.NonNegative("springFrequency", k_valueLimit);
        wheel.dampingRatio = member.NonNegative("springDampingRatio", k_valueLimit);
        def = &wheel;
    }
    else if (type == "weld")
    {
        weld.localAnchorA = member.Vector("anchorA", k_lengthLimit);
        weld.localAnchorB = member.Vector("anchorB", k_lengthLimit);
        weld.referenceAngle = member.Scalar("refAngle", 0.0f, k_valueLimit);
        def = &weld;
    }
    else if (type == "friction")
    {
        friction.localAnchorA = member.Vector("anchorA", k_lengthLimit);
        friction.localAnchorB = member.Vector("anchorB", k_lengthLimit);
        friction.maxForce = member.NonNegative("maxForce", k_valueLimit);
        friction.maxTorque = member.NonNegative("maxTorque", k_valueLimit);
        def = &friction;
    }
    else if (type == "rope")
    {
        rope.localAnchorA = member.Vector("anchorA", k_lengthLimit);
        rope.localAnchorB = member.Vector("anchorB", k_lengthLimit);
        rope.maxLength = member.NonNegative("maxLength", k_lengthLimit);
        def = &rope;
    }
    else
    {
        return nullptr;
    }

    def->bodyA = m_readBodies[size_t(indexA)];
    def->bodyB = m_readBodies[size_t(indexB)];
    // Taken from the document for every kind, the pulley too.
    def->collideConnected = member.Flag("collideConnected", false);
    const std::string name = member.Name();

    if (member.Ok() && (def->bodyA == nullptr || def->bodyB == nullptr))
    {
        member.Reject(def->bodyA == nullptr ? "bodyA" : "bodyB", "names a body that was skipped");
    }
    // A gear takes its bodies from the joints it couples.
    if (member.Ok() && def != &gear && def->bodyA == def->bodyB)
    {
        member.Reject("bodyB", "is the same body as \"bodyA\"");
    }
    if (member.Ok() && def == &gear && !peGearJoint::IsBuildable(&gear))
    {
        member.Reject("joint1", "and \"joint2\" cannot be coupled by a gear");
    }
    if (!member.Ok())
    {
        ReportSkipped(label, problem);
        return nullptr;
    }

    peJoint* joint = world->CreateJoint(def);
    if (joint == nullptr)
    {
        return nullptr;
    }
    if (def == &mouse)
    {
        static_cast<peMouseJoint*>(joint)->SetTarget(mouseTarget);
    }
    if (!name.empty())
    {
        m_jointNames[joint] = name;
    }
    return joint;
}
