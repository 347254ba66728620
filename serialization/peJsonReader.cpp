// Reading half of peJson: a document becomes a new world. The document is outside
// input, so every value is checked before it reaches the engine: a body, fixture or
// joint that holds a value the engine cannot be built from is skipped with one line
// on standard output, and the rest of the document is read.

#include "serialization/peJson.h"

#include <json/json.h>

#include <fstream>
#include <iterator>
#include <memory>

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
#include "serialization/peJsonValidation.h"

namespace
{

std::string Label(const char* kind, int element)
{
    return element < 0 ? std::string(kind) : std::string(kind) + " " + std::to_string(element);
}

void ReportSkipped(const std::string& label, const std::string& problem)
{
    peLog("Skipped %s: %s\n", label.c_str(), problem.c_str());
}

// Parses the text with the library's comment-accepting reader. It is
// deprecated in the library, but it is the reader the document's text form is
// defined by. Nesting beyond the library's stack limit makes it throw; that is a
// parse failure like any other.
bool ParseDocument(const std::string& source, Json::Value* root, std::string* errors)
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

// Editors on some systems start UTF-8 files with a byte-order mark; the library's
// reader takes it for garbage.
void SkipByteOrderMark(std::string* text)
{
    static const char mark[] = "\xEF\xBB\xBF";
    if (text->compare(0, sizeof(mark) - 1, mark) == 0)
    {
        text->erase(0, sizeof(mark) - 1);
    }
}

// True when the text is one JSON object with nothing but comments and white space
// after it; problem says what is wrong otherwise. Parse errors are left to the
// comment-accepting reader, which reports them with the library's messages.
bool IsWholeObject(const std::string& text, std::string* problem)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    bool parsed = false;
    try
    {
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    }
    catch (const std::exception&)
    {
        return true;
    }
    if (!parsed)
    {
        // Only text after a complete value is this check's to report.
        if (errors.find("Extra non-whitespace after JSON value") != std::string::npos)
        {
            *problem = "text follows the root value";
            return false;
        }
        return true;
    }
    if (!root.isObject())
    {
        *problem = "the root is not an object";
        return false;
    }
    return true;
}

// One definition of each kind; the element's "type" picks the one that is filled.
struct JointDefs
{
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
};

// Each fills its kind's definition from the element's keys and returns it; the
// reader records the first problem and the caller skips the joint.

peJointDef* ReadRevolute(peJsonMemberReader& member, peRevoluteJointDef* def)
{
    def->localAnchorA = member.Vector("anchorA", pe_jsonLengthLimit);
    def->localAnchorB = member.Vector("anchorB", pe_jsonLengthLimit);
    def->referenceAngle = member.Scalar("refAngle", 0.0f, pe_jsonValueLimit);
    def->enableLimit = member.Flag("enableLimit", false);
    def->lowerAngle = member.Scalar("lowerLimit", 0.0f, pe_jsonValueLimit);
    def->upperAngle = member.Scalar("upperLimit", 0.0f, pe_jsonValueLimit);
    def->enableMotor = member.Flag("enableMotor", false);
    def->motorSpeed = member.Scalar("motorSpeed", 0.0f, pe_jsonValueLimit);
    def->maxMotorTorque = member.NonNegative("maxMotorTorque", pe_jsonValueLimit);
    if (member.Ok() && def->enableLimit && def->lowerAngle > def->upperAngle)
    {
        member.Reject("lowerLimit", "is above \"upperLimit\"");
    }
    return def;
}

peJointDef* ReadPrismatic(peJsonMemberReader& member, pePrismaticJointDef* def)
{
    def->localAnchorA = member.Vector("anchorA", pe_jsonLengthLimit);
    def->localAnchorB = member.Vector("anchorB", pe_jsonLengthLimit);
    // Older documents name the axis "localAxis1".
    def->localAxisA =
        member.Direction(member.Member("localAxisA") != nullptr ? "localAxisA" : "localAxis1");
    def->referenceAngle = member.Scalar("refAngle", 0.0f, pe_jsonValueLimit);
    def->enableLimit = member.Flag("enableLimit", false);
    def->lowerTranslation = member.Scalar("lowerLimit", 0.0f, pe_jsonLengthLimit);
    def->upperTranslation = member.Scalar("upperLimit", 0.0f, pe_jsonLengthLimit);
    def->enableMotor = member.Flag("enableMotor", false);
    def->maxMotorForce = member.NonNegative("maxMotorForce", pe_jsonValueLimit);
    def->motorSpeed = member.Scalar("motorSpeed", 0.0f, pe_jsonValueLimit);
    if (member.Ok() && def->enableLimit && def->lowerTranslation > def->upperTranslation)
    {
        member.Reject("lowerLimit", "is above \"upperLimit\"");
    }
    return def;
}

peJointDef* ReadDistance(peJsonMemberReader& member, peDistanceJointDef* def)
{
    def->localAnchorA = member.Vector("anchorA", pe_jsonLengthLimit);
    def->localAnchorB = member.Vector("anchorB", pe_jsonLengthLimit);
    def->length = member.NonNegative("length", pe_jsonLengthLimit);
    def->frequencyHz = member.NonNegative("frequency", pe_jsonValueLimit);
    def->dampingRatio = member.NonNegative("dampingRatio", pe_jsonValueLimit);
    return def;
}

peJointDef* ReadPulley(peJsonMemberReader& member, pePulleyJointDef* def)
{
    def->groundAnchorA = member.Vector("groundAnchorA", pe_jsonLengthLimit);
    def->groundAnchorB = member.Vector("groundAnchorB", pe_jsonLengthLimit);
    def->localAnchorA = member.Vector("anchorA", pe_jsonLengthLimit);
    def->localAnchorB = member.Vector("anchorB", pe_jsonLengthLimit);
    def->lengthA = member.NonNegative("lengthA", pe_jsonLengthLimit);
    def->lengthB = member.NonNegative("lengthB", pe_jsonLengthLimit);
    def->ratio = member.Scalar("ratio", 0.0f, pe_jsonValueLimit);
    if (member.Ok() && !(def->ratio > 0.0f))
    {
        member.Reject("ratio", "is not positive");
    }
    return def;
}

// The definition grabs at "anchorB"; the joint moves to "target" once it exists.
peJointDef* ReadMouse(peJsonMemberReader& member, peMouseJointDef* def, peVec2* target)
{
    def->target = member.Vector("anchorB", pe_jsonLengthLimit);
    *target = member.Vector("target", pe_jsonLengthLimit);
    def->maxForce = member.NonNegative("maxForce", pe_jsonValueLimit);
    def->frequencyHz = member.NonNegative("frequency", pe_jsonValueLimit);
    def->dampingRatio = member.NonNegative("dampingRatio", pe_jsonValueLimit);
    return def;
}

// documentJoints: the joints made so far by their index in the document's array.
peJointDef* ReadGear(peJsonMemberReader& member, const std::vector<peJoint*>& documentJoints,
                     peGearJointDef* def)
{
    const int32 index1 = member.Integer("joint1", 0);
    const int32 index2 = member.Integer("joint2", 0);
    def->ratio = member.Scalar("ratio", 0.0f, pe_jsonValueLimit);
    // A gear couples joints of the document this read has made: the index must
    // name a revolute or prismatic element that was not skipped.
    const char* const keys[2] = {"joint1", "joint2"};
    const int32 indices[2] = {index1, index2};
    peJoint* coupled[2] = {nullptr, nullptr};
    for (int32 i = 0; i < 2 && member.Ok(); ++i)
    {
        if (uint32(indices[i]) < documentJoints.size())
        {
            coupled[i] = documentJoints[size_t(indices[i])];
        }
        if (!peJsonIsCoupleable(coupled[i]))
        {
            member.Reject(keys[i], "does not name a revolute or prismatic joint that was made");
        }
    }
    def->joint1 = coupled[0];
    def->joint2 = coupled[1];
    return def;
}

peJointDef* ReadWheel(peJsonMemberReader& member, peWheelJointDef* def)
{
    def->localAnchorA = member.Vector("anchorA", pe_jsonLengthLimit);
    def->localAnchorB = member.Vector("anchorB", pe_jsonLengthLimit);
    def->localAxisA = member.Direction("localAxisA");
    def->enableMotor = member.Flag("enableMotor", false);
    def->motorSpeed = member.Scalar("motorSpeed", 0.0f, pe_jsonValueLimit);
    def->maxMotorTorque = member.NonNegative("maxMotorTorque", pe_jsonValueLimit);
    def->frequencyHz = member.NonNegative("springFrequency", pe_jsonValueLimit);
    def->dampingRatio = member.NonNegative("springDampingRatio", pe_jsonValueLimit);
    return def;
}

// "frequency" and "dampingRatio" are optional: without them the weld is rigid.
peJointDef* ReadWeld(peJsonMemberReader& member, peWeldJointDef* def)
{
    def->localAnchorA = member.Vector("anchorA", pe_jsonLengthLimit);
    def->localAnchorB = member.Vector("anchorB", pe_jsonLengthLimit);
    def->referenceAngle = member.Scalar("refAngle", 0.0f, pe_jsonValueLimit);
    def->frequencyHz = member.NonNegative("frequency", pe_jsonValueLimit);
    def->dampingRatio = member.NonNegative("dampingRatio", pe_jsonValueLimit);
    return def;
}

peJointDef* ReadFriction(peJsonMemberReader& member, peFrictionJointDef* def)
{
    def->localAnchorA = member.Vector("anchorA", pe_jsonLengthLimit);
    def->localAnchorB = member.Vector("anchorB", pe_jsonLengthLimit);
    def->maxForce = member.NonNegative("maxForce", pe_jsonValueLimit);
    def->maxTorque = member.NonNegative("maxTorque", pe_jsonValueLimit);
    return def;
}

peJointDef* ReadRope(peJsonMemberReader& member, peRopeJointDef* def)
{
    def->localAnchorA = member.Vector("anchorA", pe_jsonLengthLimit);
    def->localAnchorB = member.Vector("anchorB", pe_jsonLengthLimit);
    def->maxLength = member.NonNegative("maxLength", pe_jsonLengthLimit);
    return def;
}

// The definition of the kind named by type, filled from the element; null for a
// type that is not one of the ten kinds.
peJointDef* ReadJointDef(const std::string& type, peJsonMemberReader& member,
                         const std::vector<peJoint*>& documentJoints, JointDefs* defs,
                         peVec2* mouseTarget)
{
    if (type == "revolute")
    {
        return ReadRevolute(member, &defs->revolute);
    }
    if (type == "prismatic")
    {
        return ReadPrismatic(member, &defs->prismatic);
    }
    if (type == "distance")
    {
        return ReadDistance(member, &defs->distance);
    }
    if (type == "pulley")
    {
        return ReadPulley(member, &defs->pulley);
    }
    if (type == "mouse")
    {
        return ReadMouse(member, &defs->mouse, mouseTarget);
    }
    if (type == "gear")
    {
        return ReadGear(member, documentJoints, &defs->gear);
    }
    if (type == "wheel")
    {
        return ReadWheel(member, &defs->wheel);
    }
    if (type == "weld")
    {
        return ReadWeld(member, &defs->weld);
    }
    if (type == "friction")
    {
        return ReadFriction(member, &defs->friction);
    }
    if (type == "rope")
    {
        return ReadRope(member, &defs->rope);
    }
    return nullptr;
}

// The optional "solver" object: a world without it keeps the sequential-impulse solver, as
// documents written before the choice existed expect. Settings the engine would refuse are
// reported and left at the engine's defaults.
void ReadSolverSettings(const Json::Value* value, peWorld* world)
{
    if (value == nullptr)
    {
        return;
    }
    if (!value->isObject())
    {
        peLog("Ignored \"solver\": it is not an object\n");
        return;
    }
    const Json::Value* kindValue =
        value->isMember("kind") ? &(*value)["kind"] : nullptr;
    peSolverSettings solver;
    if (kindValue == nullptr || !kindValue->isString() ||
        !peParseSolverName(kindValue->asCString(), &solver.kind))
    {
        peLog("Ignored \"solver\": its kind is not sequential-impulse or soft-step\n");
        return;
    }

    std::string problem;
    peJsonMemberReader reader(*value, &problem, "solver.");
    solver.subSteps = reader.Integer("subSteps", solver.subSteps);
    solver.contactHertz = reader.Scalar("contactHertz", solver.contactHertz, pe_jsonValueLimit);
    solver.contactDampingRatio =
        reader.Scalar("contactDampingRatio", solver.contactDampingRatio, pe_jsonValueLimit);
    solver.pushoutSpeed = reader.Scalar("pushoutSpeed", solver.pushoutSpeed, pe_jsonValueLimit);
    solver.jointHertz = reader.Scalar("jointHertz", solver.jointHertz, pe_jsonValueLimit);
    solver.jointDampingRatio =
        reader.Scalar("jointDampingRatio", solver.jointDampingRatio, pe_jsonValueLimit);
    solver.jointIterations = reader.Integer("jointIterations", solver.jointIterations);
    solver.relaxIterations = reader.Integer("relaxIterations", solver.relaxIterations);
    solver.restitutionThreshold =
        reader.Scalar("restitutionThreshold", solver.restitutionThreshold, pe_jsonValueLimit);
    const char* refused = problem.empty() ? peCheckSolverSettings(solver) : problem.c_str();
    if (refused != nullptr)
    {
        peLog("Ignored \"solver\": %s\n", refused);
        return;
    }
    world->SetSolverSettings(solver);
}

// The "circle" element's shape; a problem is written to problem.
void ReadCircle(const Json::Value& value, std::string* problem, peCircleShape* circle)
{
    peJsonMemberReader inner(value, problem, "circle.");
    circle->m_radius = inner.NonNegative("radius", pe_jsonLengthLimit);
    circle->m_p = inner.Vector("center", pe_jsonLengthLimit);
}

// The "edge" element's shape; a problem is written to problem.
void ReadEdge(const Json::Value& value, std::string* problem, peEdgeShape* edge)
{
    peJsonMemberReader inner(value, problem, "edge.");
    const peVec2 vertex1 = inner.Vector("vertex1", pe_jsonLengthLimit);
    const peVec2 vertex2 = inner.Vector("vertex2", pe_jsonLengthLimit);
    edge->Set(vertex1, vertex2);
    edge->m_hasVertex0 = inner.Flag("hasVertex0", false);
    edge->m_hasVertex3 = inner.Flag("hasVertex3", false);
    if (edge->m_hasVertex0)
    {
        edge->m_vertex0 = inner.Vector("vertex0", pe_jsonLengthLimit);
    }
    if (edge->m_hasVertex3)
    {
        edge->m_vertex3 = inner.Vector("vertex3", pe_jsonLengthLimit);
    }
    if (inner.Ok() && peDistanceSquared(edge->m_vertex1, edge->m_vertex2) <=
                          pe_linearTolerance * pe_linearTolerance)
    {
        inner.Reject("vertex2", "is too close to \"vertex1\"");
    }
}

// The "loop" element's shape; a problem is written to problem.
void ReadLoop(const Json::Value& value, std::string* problem, peChainShape* chain)
{
    peJsonMemberReader inner(value, problem, "loop.");
    const std::vector<peVec2> vertices = inner.Vertices("vertices");
    if (inner.Ok() && vertices.size() < 3)
    {
        inner.Reject("vertices", "has fewer than 3 vertices");
    }
    // The closing segment runs from the last vertex back to the first.
    if (inner.Ok() && (peJsonHasShortSegment(vertices, vertices.size()) ||
                       peDistanceSquared(vertices.back(), vertices.front()) <=
                           pe_linearTolerance * pe_linearTolerance))
    {
        inner.Reject("vertices", "has vertices too close together");
    }
    if (inner.Ok())
    {
        chain->CreateLoop(vertices.data(), int32(vertices.size()));
    }
}

// The "chain" element's shape; a problem is written to problem.
void ReadChain(const Json::Value& value, std::string* problem, peChainShape* chain)
{
    peJsonMemberReader inner(value, problem, "chain.");
    const std::vector<peVec2> vertices = inner.Vertices("vertices");
    if (inner.Ok() && vertices.size() < 2)
    {
        inner.Reject("vertices", "has fewer than 2 vertices");
    }
    if (inner.Ok() && peJsonHasShortSegment(vertices, vertices.size()))
    {
        inner.Reject("vertices", "has vertices too close together");
    }
    if (inner.Ok())
    {
        chain->CreateChain(vertices.data(), int32(vertices.size()));
    }
    const bool hasPrev = inner.Flag("hasPrevVertex", false);
    const bool hasNext = inner.Flag("hasNextVertex", false);
    if (hasPrev)
    {
        chain->SetPrevVertex(inner.Vector("prevVertex", pe_jsonLengthLimit));
    }
    if (hasNext)
    {
        chain->SetNextVertex(inner.Vector("nextVertex", pe_jsonLengthLimit));
    }
}

// The "polygon" element's shape; a problem is written to problem.
void ReadPolygon(const Json::Value& value, std::string* problem, pePolygonShape* polygon)
{
    peJsonMemberReader inner(value, problem, "polygon.");
    const std::vector<peVec2> vertices = inner.Vertices("vertices");
    if (inner.Ok() && (vertices.size() < 3 || vertices.size() > size_t(pe_polygonVertexLimit)))
    {
        inner.Reject("vertices", "does not hold 3 to 8 vertices");
    }
    if (inner.Ok())
    {
        polygon->Set(vertices.data(), int32(vertices.size()));
        // Points whose hull encloses no area make the set operation fall back to
        // a 2 × 2 box, which is not the shape the document holds.
        if (!peJsonIsHullOf(*polygon, vertices))
        {
            inner.Reject("vertices", "enclose no area");
        }
    }
}

} // namespace

peWorld* peJson::readFromString(std::string text)
{
    SkipByteOrderMark(&text);
    return readParsed(text, "string");
}

peWorld* peJson::readFromFile(const char* filename)
{
    if (filename == nullptr)
    {
        return nullptr;
    }
    std::ifstream file(filename, std::ios::binary);
    if (!file)
    {
        peLog("Could not open file %s for reading\n", filename);
        return nullptr;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    SkipByteOrderMark(&text);
    return readParsed(text, filename);
}

peWorld* peJson::readDocument(const std::string& text, std::string* problem)
{
    problem->clear();
    std::string body = text;
    SkipByteOrderMark(&body);
    if (!IsWholeObject(body, problem))
    {
        return nullptr;
    }
    return readParsed(body, "string");
}

peWorld* peJson::readParsed(const std::string& text, const char* source)
{
    Json::Value root;
    std::string errors;
    if (!ParseDocument(text, &root, &errors))
    {
        peLog("Failed to parse %s\n", source);
        peLog("%s", errors.c_str());
        return nullptr;
    }
    return j2peWorld(root);
}

peWorld* peJson::j2peWorld(Json::Value value)
{
    m_readBodies.clear();
    m_readJoints.clear();
    m_documentJoints.clear();

    if (!value.isObject())
    {
        // Read as the empty document: a world with every setting off.
        peLog("Ignored the document's content: it is not an object\n");
        value = Json::Value(Json::objectValue);
    }

    std::string problem;
    peJsonMemberReader settings(value, &problem);
    const peVec2 gravity = settings.Vector("gravity", pe_jsonValueLimit);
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
    ReadSolverSettings(settings.Member("solver"), world);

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
    Json::ArrayIndex jointCount = 0;
    while (joints != nullptr && jointCount < joints->size() && !(*joints)[jointCount].isNull())
    {
        ++jointCount;
    }
    m_documentJoints.assign(jointCount, nullptr);
    // Gears last, so the joints they couple exist when they are made, wherever the
    // gear stands in the array.
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool gears = pass == 1;
        for (Json::ArrayIndex i = 0; i < jointCount; ++i)
        {
            const Json::Value& element = (*joints)[i];
            const Json::Value* type = peJsonMember(element, "type");
            const bool isGear = type != nullptr && type->isString() && type->asString() == "gear";
            if (isGear == gears)
            {
                m_documentJoints[i] = readJoint(world, element, int(i));
                m_readJoints.push_back(m_documentJoints[i]);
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
    peJsonMassTotals totals(body);
    return readFixture(body, value, -1, -1, &totals, false);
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
    peJsonMemberReader member(value, &problem);

    peBodyDef def;
    const int32 type = member.Integer("type", 0);
    if (member.Ok() && (type < 0 || type > 2))
    {
        member.Reject("type", "is not 0, 1 or 2");
    }
    def.type = peBodyType(member.Ok() ? type : 0);
    def.position = member.Vector("position", pe_jsonLengthLimit);
    def.angle = member.Scalar("angle", 0.0f, pe_jsonValueLimit);
    def.linearVelocity = member.Vector("linearVelocity", pe_jsonValueLimit);
    def.angularVelocity = member.Scalar("angularVelocity", 0.0f, pe_jsonValueLimit);
    def.linearDamping = member.NonNegative("linearDamping", pe_jsonValueLimit);
    def.angularDamping = member.NonNegative("angularDamping", pe_jsonValueLimit);
    def.gravityScale = member.Scalar("gravityScale", 1.0f, pe_jsonValueLimit);
    def.allowSleep = member.Flag("allowSleep", true);
    def.awake = member.Flag("awake", false);
    def.fixedRotation = member.Flag("fixedRotation", false);
    def.bullet = member.Flag("bullet", false);
    def.active = member.Flag("active", true);

    peMassData massData;
    massData.mass = member.Scalar("massData-mass", 0.0f, pe_jsonValueLimit);
    massData.center = member.Vector("massData-center", pe_jsonLengthLimit);
    massData.I = member.Scalar("massData-I", 0.0f, pe_jsonValueLimit);
    const std::string name = member.Name();

    // The engine takes a non-positive mass as 1 and subtracts mass × |centre|² from
    // the inertia about the origin. Nothing left, or less than nothing by rounding (a
    // small shape far from the origin loses its inertia so), makes a body that does
    // not turn, as the engine gives it; clearly less than nothing is no body's mass
    // data, and what is left must have a finite inverse.
    const float32 mass = massData.mass > 0.0f ? massData.mass : 1.0f;
    if (member.Ok() && def.type == pe_dynamicBody && !peIsValid(1.0f / mass))
    {
        member.Reject("massData-mass", "is too small: its inverse is not finite");
    }
    if (member.Ok() && def.type == pe_dynamicBody && !def.fixedRotation && massData.I > 0.0f)
    {
        const float32 centralInertia =
            massData.I - mass * peDot(massData.center, massData.center);
        if (centralInertia < -pe_jsonInertiaRounding * massData.I)
        {
            member.Reject("massData-I", "leaves no positive inertia about the centre of mass");
        }
        else if (centralInertia > 0.0f && !peIsValid(1.0f / centralInertia))
        {
            member.Reject("massData-I",
                          "is too small: the inverse of the inertia about the centre of mass is "
                          "not finite");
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
        m_bodyNames[body] = Name{body->GetStamp(), body->GetWorld(), name};
    }

    // The body's mass is not recomputed per fixture, which would make reading take
    // time growing with the square of the fixture count: the stored mass data
    // replace it below in any case.
    peJsonMassTotals totals(body);
    for (Json::ArrayIndex i = 0; fixtures != nullptr && i < fixtures->size(); ++i)
    {
        const Json::Value& fixture = (*fixtures)[i];
        if (fixture.isNull())
        {
            break;
        }
        readFixture(body, fixture, element, int(i), &totals, true);
    }

    // Every body, as the engine ignores it for bodies that are not dynamic.
    body->SetMassData(&massData);

    // Moving the centre of mass adds ω × Δc to a spinning body's velocity; the
    // document holds the velocity of the centre the body ends with, so set it again.
    // Only a sleeping body with a velocity keeps the shifted one: setting it would
    // wake the body.
    const bool wouldWake = !body->IsAwake() && def.linearVelocity != peVec2_zero;
    if (body->GetLinearVelocity() != def.linearVelocity && !wouldWake)
    {
        body->SetLinearVelocity(def.linearVelocity);
    }
    return body;
}

peFixture* peJson::readFixture(peBody* body, const Json::Value& value, int bodyElement, int element,
                               peJsonMassTotals* totals, bool deferMass)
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
    peJsonMemberReader member(value, &problem);

    peFixtureDef def;
    def.restitution = member.NonNegative("restitution", pe_jsonValueLimit);
    def.friction = member.NonNegative("friction", pe_jsonValueLimit);
    def.density = member.NonNegative("density", pe_jsonValueLimit);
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
        ReadCircle(*shapeValue, &problem, &circle);
        shape = &circle;
    }
    else if (const Json::Value* shapeValue = member.Member("edge"))
    {
        ReadEdge(*shapeValue, &problem, &edge);
        shape = &edge;
    }
    else if (const Json::Value* shapeValue = member.Member("loop"))
    {
        ReadLoop(*shapeValue, &problem, &chain);
        shape = &chain;
    }
    else if (const Json::Value* shapeValue = member.Member("chain"))
    {
        ReadChain(*shapeValue, &problem, &chain);
        shape = &chain;
    }
    else if (const Json::Value* shapeValue = member.Member("polygon"))
    {
        ReadPolygon(*shapeValue, &problem, &polygon);
        shape = &polygon;
    }

    if (shape == nullptr)
    {
        // No shape key: no fixture, silently.
        return nullptr;
    }
    if (member.Ok() && !totals->Add(*shape, def.density))
    {
        member.Reject("density", "gives the body a mass or inertia that is not finite or too small to invert");
    }
    if (!member.Ok())
    {
        ReportSkipped(label, problem);
        return nullptr;
    }

    // The engine copies the shape; the chain's own vertex buffer goes with it here.
    def.shape = shape;
    const float32 density = def.density;
    if (deferMass)
    {
        def.density = 0.0f;
    }
    peFixture* fixture = body->CreateFixture(&def);
    if (fixture != nullptr && deferMass)
    {
        fixture->SetDensity(density);
    }
    if (fixture != nullptr && !name.empty())
    {
        m_fixtureNames[fixture] = Name{fixture->GetStamp(), fixture->GetBody()->GetWorld(), name};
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
    peJsonMemberReader member(value, &problem);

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

    JointDefs defs;
    peVec2 mouseTarget(0.0f, 0.0f);
    peJointDef* def = ReadJointDef(type, member, m_documentJoints, &defs, &mouseTarget);
    if (def == nullptr)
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
    if (member.Ok() && def != &defs.gear && def->bodyA == def->bodyB)
    {
        member.Reject("bodyB", "is the same body as \"bodyA\"");
    }
    if (member.Ok() && def == &defs.gear && !peGearJoint::IsBuildable(&defs.gear))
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
    if (def == &defs.mouse)
    {
        static_cast<peMouseJoint*>(joint)->SetTarget(mouseTarget);
    }
    if (!name.empty())
    {
        m_jointNames[joint] = Name{joint->GetStamp(), joint->GetBodyA()->GetWorld(), name};
    }
    return joint;
}
