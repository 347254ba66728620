/*
 * Decides whether a buffer holds a snapshot that can be restored, and fills a plan on the way.
 * peCheckSnapshot has peReadHeader match the magic bytes, version, length and checksum, then runs
 * a peChecker forward over the payload: world fields and counts, bodies with their fixtures,
 * joints, contacts, tree nodes, pending moves. Earlier sections leave facts that later ones test
 * against, such as body types and which node ids are proxies, so the order is fixed. The first
 * failure ends the pass and becomes the reported text.
 */
#include "engine/dynamics/snapshot/peSnapshotAccess.h"
#include "engine/dynamics/snapshot/peSnapshotLayout.h"
#include "engine/dynamics/snapshot/peSnapshotPlan.h"

#include <algorithm>
#include <cstdio>

using namespace peSnapshotLayout;

namespace
{

// Smallest encoded sizes, which bound the counts a buffer of a given length can hold before
// anything is allocated for them.
constexpr size_t pe_minBodyBytes = 90;
constexpr size_t pe_minJointBytes = 11;
constexpr size_t pe_minContactBytes = 40;
// A free node is the smallest record: a height and a next link, four bytes each.
constexpr size_t pe_minNodeBytes = 8;
// A set bit outside its mask fails the check. The two masks differ: 0x0040 is refused in a body's
// flags but is the sensor bit in a contact's.
constexpr uint32 pe_bodyFlagMask = 0x003F;
constexpr uint32 pe_contactFlagMask = 0x007F;
constexpr uint32 pe_contactSensorFlag = 0x0040;
constexpr uint32 pe_contactTouchingFlag = 0x0002;
constexpr uint32 pe_contactIslandFlag = 0x0001;

// Whether a lies below b for certain: NaN, which a world that went non-finite carries into its
// boxes, decides nothing.
bool peBelow(float32 a, float32 b)
{
    return a < b;
}

// Whether outer fails to hold inner, where that is certain.
bool peSurelyOutside(const peAABB& outer, const peAABB& inner)
{
    // Equal edges count as holding: an inner box from 0 to 2 lies within an outer one from 0 to 2.
    // A NaN edge makes its own comparison false, but another edge can still prove the box outside.
    return peBelow(inner.lowerBound.x, outer.lowerBound.x) ||
           peBelow(inner.lowerBound.y, outer.lowerBound.y) ||
           peBelow(outer.upperBound.x, inner.upperBound.x) ||
           peBelow(outer.upperBound.y, inner.upperBound.y);
}

bool peHasNaN(const peAABB& box)
{
    // Only NaN differs from itself, so infinities do not count here.
    return box.lowerBound.x != box.lowerBound.x || box.lowerBound.y != box.lowerBound.y ||
           box.upperBound.x != box.upperBound.x || box.upperBound.y != box.upperBound.y;
}

// Validates each visited member's bytes; the first bad value is kept as the problem.
struct CheckVisitor
{
    // Points at the checker's own reader, not a copy, so a visit also moves the pass forward. Each
    // Check must therefore consume exactly the bytes its type is encoded in; one byte too few or
    // too many would shift every value after it.
    Reader* r;
    const char* problem;

    // Both pointers serve only to deduce T. The null T* picks the Check overload for the member's
    // type and is not dereferenced, so the walk needs no live object.
    template <typename Object, typename Class, typename T> void operator()(Object*, T Class::*)
    {
        Check(static_cast<T*>(nullptr));
    }

    void Fail(const char* what)
    {
        // A visit goes on reading after a bad value, so later failures must not replace the first
        // one.
        if (problem == nullptr)
        {
            problem = what;
        }
    }
    // Floats are taken as they are, NaN and infinities included: a world that went
    // non-finite saves and restores as it is (a bug report needs exactly that), and no
    // check of the restore depends on a float's value.
    void Float(float32 v) { peNotUsed(v); }
    void Check(float32*) { Float(r->F32()); }
    void Check(int32*) { r->I32(); }
    void Check(uint32*) { r->U32(); }
    void Check(uint16*) { r->U16(); }
    void Check(bool*)
    {
        // Writer::Bool stores just 0 or 1, so a 2 cannot have come from it.
        if (r->U8() > 1)
        {
            Fail("a switch is neither 0 nor 1");
        }
    }
    void Check(peVec2*)
    {
        Float(r->F32());
        Float(r->F32());
    }
    void Check(peVec3*)
    {
        for (int32 i = 0; i < 3; ++i)
        {
            Float(r->F32());
        }
    }
    void Check(peMatrix22*)
    {
        for (int32 i = 0; i < 4; ++i)
        {
            Float(r->F32());
        }
    }
    void Check(peMat33*)
    {
        for (int32 i = 0; i < 9; ++i)
        {
            Float(r->F32());
        }
    }
    void Check(peTransform*)
    {
        for (int32 i = 0; i < 4; ++i)
        {
            Float(r->F32());
        }
    }
    // The sweep's fraction is taken as it is too: the impact pass keeps it below 1 in a
    // finite world, but extreme values can push a world past that, and its snapshot must
    // restore as it is.
    void Check(peMotionSweep*)
    {
        for (int32 i = 0; i < 9; ++i)
        {
            Float(r->F32());
        }
    }
    void Check(peLimitMode*)
    {
        if (r->U8() > uint32(peLimitMode::equal))
        {
            Fail("a joint limit state is out of range");
        }
    }
    void Check(peJointKind*)
    {
        // Tested at both ends because the kinds do not have to start at 0, which is also what a
        // read past the end returns.
        uint32 kind = r->U8();
        if (kind < uint32(peJointKind::revolute) || kind > uint32(peJointKind::rope))
        {
            Fail("a joint kind is out of range");
        }
    }
    void Check(peBodyType*)
    {
        if (r->U8() > uint32(pe_dynamicBody))
        {
            Fail("a body type is out of range");
        }
    }
    void Check(peFilter*)
    {
        r->U16();
        r->U16();
        r->I16();
    }
    void Check(peSolverSettings*)
    {
        // The settings are decoded into a local and judged as a whole; a null result from
        // peCheckSolverSettings means they are accepted.
        peSolverSettings settings;
        peSnapshotLayout::Decode(*r, &settings);
        if (peCheckSolverSettings(settings) != nullptr)
        {
            Fail("the world's solver settings are out of range");
        }
    }
    void Check(peJointBodyCache*)
    {
        r->I32();
        for (int32 i = 0; i < 4; ++i)
        {
            Float(r->F32());
        }
    }
};

// What the later sections need to know of a fixture.
struct peFixtureFacts
{
    // Index into the body records, and so into m_bodyTypes.
    int32 body;
    peShape::Type type;
    // 1 for a circle, edge or polygon; one less than the vertex count for a chain. An active
    // body's fixture must list this many proxies.
    int32 childCount;
    bool sensor;
};

// One proxy's owner.
struct peLeafOwner
{
    // -1 means that no fixture has claimed this node id. The checks for duplicate proxies, for
    // contacts, for tree leaves and for moves all rest on it.
    int32 fixture = -1;
    int32 child = -1;
};

// The pass's state: the reader, the first problem, what it has learnt.
class peChecker
{
public:
    // payload starts after the header, so all offsets here count from there. The reader keeps a
    // pointer into it, and the pass writes to plan as it goes, so both must outlive the checker.
    peChecker(const uint8* payload, size_t size, peSnapshotPlan* plan)
        : m_reader(payload, size), m_plan(plan), m_problem(nullptr)
    {
        // An empty detail makes Problem leave out the brackets.
        m_detail[0] = '\0';
    }

    bool Run();
    std::string Problem() const
    {
        // A problem with a section and index reads like "a tree node's links are inconsistent
        // (node 12)"; one without them is just the sentence.
        std::string text = m_problem != nullptr ? m_problem : "";
        if (m_detail[0] != '\0')
        {
            text += " (";
            text += m_detail;
            text += ")";
        }
        return text;
    }

private:
    // Returns false so that a check can end with return Fail(...). Only the first call is
    // recorded: a caller may fail again with a broader message and the narrower one stays. The
    // problem text is kept as a pointer, so it must outlive the checker, as a literal does.
    bool Fail(const char* problem, const char* section = nullptr, int32 index = -1)
    {
        if (m_problem == nullptr)
        {
            m_problem = problem;
            if (section != nullptr)
            {
                snprintf(m_detail, sizeof(m_detail), "%s %d", section, int(index));
            }
        }
        return false;
    }
    // A visit's problem, or running out of bytes, as this pass's failure.
    bool Visited(const CheckVisitor& visit, const char* section, int32 index)
    {
        // The reader is asked first. Reads past the end yield zeros, which may have set a problem
        // of their own, and the message should name the truncation instead.
        if (m_reader.Failed())
        {
            return Fail("the snapshot is truncated", section, index);
        }
        if (visit.problem != nullptr)
        {
            return Fail(visit.problem, section, index);
        }
        return true;
    }
    // Tests a count before anything is sized by it. With 900 bytes left and 90 per record, 10
    // passes and 11 fails. Dividing the remaining bytes avoids a product that could overflow.
    // Passing does not prove that the records fit, since real ones may be longer; the reads
    // themselves catch that.
    bool Count(int32 count, size_t minBytes, const char* what)
    {
        if (count < 0 || size_t(count) > m_reader.Remaining() / minBytes)
        {
            return Fail(what);
        }
        return true;
    }

    bool Stamp(std::vector<uint64_t>* stamps, const char* section, int32 index);
    bool CheckStamps(const std::vector<uint64_t>& stamps, const char* problem);
    bool CheckBodies();
    bool CheckShape(int32 fixture, peFixtureFacts* facts);
    bool CheckJoints();
    bool CheckContacts();
    bool CheckTree();
    bool CheckMoves();

    Reader m_reader;
    peSnapshotPlan* m_plan;
    // Null until the first failure.
    const char* m_problem;
    char m_detail[48];

    std::vector<peFixtureFacts> m_fixtures;
    std::vector<peBodyType> m_bodyTypes;
    // Sized to the node capacity, so an id must be range-checked before it indexes this or
    // m_proxyBoxes.
    std::vector<peLeafOwner> m_leaves; ///< by node id
    // An entry means something only where m_leaves names a fixture for the same id.
    std::vector<peAABB> m_proxyBoxes;  ///< the fixtures' boxes, by proxy id
};

bool peChecker::Run()
{
    // The null world only selects the type; the visitor reads the bytes in member order.
    CheckVisitor visit{&m_reader, nullptr};
    peSnapshotAccess::VisitWorld(visit, static_cast<peWorld*>(nullptr));
    // The last step's inverse length, the world's last float: a negative one would turn the
    // warm-start impulses negative.
    Reader stepReader = m_reader;
    // A copy of the reader steps back over the four bytes just read, which leaves the pass's own
    // position alone. It must be taken before the flags are read, while the float is still the
    // last field.
    stepReader.Seek(m_reader.Offset() - 4);
    float32 inverseStep = stepReader.F32();
    // Read before Visited is called, so that a payload ending inside the flags is caught there
    // too.
    uint32 worldFlags = m_reader.U32();
    if (!Visited(visit, "world", 0))
    {
        return false;
    }
    // Only bits 0 and 2 may be set: 5 passes, 2 fails.
    if ((worldFlags & ~uint32(0x0005)) != 0)
    {
        return Fail("the world's flags hold unknown bits");
    }
    // NaN compares false and passes, in keeping with restoring a non-finite world as it is.
    if (inverseStep < 0.0f)
    {
        return Fail("the world's last step length is negative");
    }

    // These eight values are used only after the solver visit below. The reader's failed flag
    // stays set once raised, so that one Visited call covers them as well.
    m_plan->bodyCount = m_reader.I32();
    m_plan->jointCount = m_reader.I32();
    m_plan->contactCount = m_reader.I32();
    m_plan->nodeCapacity = m_reader.I32();
    m_plan->nodeCount = m_reader.I32();
    m_plan->root = m_reader.I32();
    m_plan->freeList = m_reader.I32();
    m_plan->moveCount = m_reader.I32();
    CheckVisitor solverVisit{&m_reader, nullptr};
    peSnapshotAccess::VisitSolver(solverVisit, static_cast<peWorld*>(nullptr));
    if (!Visited(solverVisit, "world", 0))
    {
        return false;
    }
    // Each count is held against all the bytes left, independently of the others. This bounds the
    // allocations below, and a negative count fails here too.
    if (!Count(m_plan->bodyCount, pe_minBodyBytes, "the body count exceeds the snapshot") ||
        !Count(m_plan->jointCount, pe_minJointBytes, "the joint count exceeds the snapshot") ||
        !Count(m_plan->contactCount, pe_minContactBytes, "the contact count exceeds the snapshot") ||
        !Count(m_plan->nodeCapacity, pe_minNodeBytes, "the tree size exceeds the snapshot") ||
        !Count(m_plan->moveCount, 4, "the move count exceeds the snapshot"))
    {
        return false;
    }
    // nodeCount must not exceed the capacity, or the expected length of the free list at the end
    // of CheckTree would be negative.
    if (m_plan->nodeCapacity < 1 || m_plan->nodeCount < 0 ||
        m_plan->nodeCount > m_plan->nodeCapacity)
    {
        return Fail("the tree's node counts are inconsistent");
    }
    m_leaves.assign(size_t(m_plan->nodeCapacity), peLeafOwner());
    m_proxyBoxes.assign(size_t(m_plan->nodeCapacity), peAABB());
    // Marks where the body records begin, counted from the payload's start, past the world, counts
    // and solver fields.
    m_plan->bodiesOffset = m_reader.Offset();

    // CheckBodies fills the fixture, body type and proxy tables that CheckContacts, CheckTree and
    // CheckMoves index. The && also stops at the first failure, so no section starts from a
    // misplaced reader.
    return CheckBodies() && CheckJoints() && CheckContacts() && CheckTree() && CheckMoves();
}

// Reads each body followed by its fixtures, shapes and proxies, and builds the tables the later
// sections use. Fixtures are numbered across all bodies in file order, and that number is what
// m_leaves stores.
bool peChecker::CheckBodies()
{
    m_fixtures.clear();
    for (int32 b = 0; b < m_plan->bodyCount; ++b)
    {
        if (!Stamp(&m_plan->bodyStamps, "body", b))
        {
            return false;
        }
        // One entry per body plus a closing one after the loop, so body b owns the fixtures from
        // fixtureStart[b] up to fixtureStart[b + 1]. Bodies with 2, 0 and 1 fixtures give 0, 2, 2,
        // 3.
        m_plan->fixtureStart.push_back(m_fixtures.size());
        CheckVisitor visit{&m_reader, nullptr};
        // Taken after the stamp, so the type byte lies at start in either format version.
        size_t start = m_reader.Offset();
        peSnapshotAccess::VisitBody(visit, static_cast<peBody*>(nullptr));
        int32 fixtureCount = m_reader.I32();
        if (!Visited(visit, "body", b))
        {
            return false;
        }
        // The flags sit after the type byte.
        Reader flagsReader = m_reader;
        flagsReader.Seek(start);
        m_bodyTypes.push_back(peBodyType(flagsReader.U8()));
        uint32 flags = flagsReader.U16();
        if ((flags & ~pe_bodyFlagMask) != 0)
        {
            return Fail("a body's flags hold unknown bits", "body", b);
        }
        // Decides below whether the fixtures must have proxies at all.
        bool active = (flags & peBody::e_activeFlag) != 0;
        if (!Count(fixtureCount, 16, "a body's fixture count exceeds the snapshot"))
        {
            return false;
        }
        for (int32 i = 0; i < fixtureCount; ++i)
        {
            int32 index = int32(m_fixtures.size());
            // CheckShape fills type and childCount, and only when it succeeds; nothing may read
            // them before that.
            peFixtureFacts facts;
            facts.body = b;
            if (!Stamp(&m_plan->fixtureStamps, "fixture", index))
            {
                return false;
            }
            CheckVisitor fixtureVisit{&m_reader, nullptr};
            peSnapshotAccess::VisitFixture(fixtureVisit, static_cast<peFixture*>(nullptr));
            if (!Visited(fixtureVisit, "fixture", index))
            {
                return false;
            }
            // The sensor switch is the fixture record's last byte.
            Reader sensor = m_reader;
            // This must happen before CheckShape, which moves the reader past the record.
            sensor.Seek(m_reader.Offset() - 1);
            facts.sensor = sensor.U8() != 0;
            if (!CheckShape(index, &facts))
            {
                return false;
            }
            int32 proxyCount = m_reader.I32();
            // An inactive body's fixtures have no proxies, an active body's have one per child: a
            // chain of five vertices needs four. After this test the count cannot be negative.
            if (proxyCount != (active ? facts.childCount : 0) || m_reader.Failed())
            {
                return Fail("a fixture's proxies do not match its body and shape", "fixture",
                            index);
            }
            // A proxy takes 20 bytes: four floats for the box and a four-byte id.
            if (!Count(proxyCount, 20, "a fixture's proxy count exceeds the snapshot"))
            {
                return false;
            }
            for (int32 child = 0; child < proxyCount; ++child)
            {
                peAABB box;
                box.lowerBound = m_reader.Vec2();
                box.upperBound = m_reader.Vec2();
                int32 proxyId = m_reader.I32();
                if (m_reader.Failed())
                {
                    return Fail("the snapshot is truncated", "fixture", index);
                }
                // The range tests come first so that the lookup stays within m_leaves. An owner
                // already there means that an earlier child or fixture used this id.
                if (proxyId < 0 || proxyId >= m_plan->nodeCapacity ||
                    m_leaves[size_t(proxyId)].fixture >= 0)
                {
                    return Fail("a proxy id is out of range or used twice", "fixture", index);
                }
                m_proxyBoxes[size_t(proxyId)] = box;
                m_leaves[size_t(proxyId)].fixture = index;
                m_leaves[size_t(proxyId)].child = child;
                // Counted over all fixtures; CheckTree compares it with the number of leaves it
                // reaches.
                ++m_plan->proxyCount;
            }
            // Pushed last, when the size still equals index, so the fixture lands at the position
            // its proxies were given.
            m_fixtures.push_back(facts);
        }
    }
    m_plan->fixtureStart.push_back(m_fixtures.size());
    return CheckStamps(m_plan->bodyStamps, "two bodies share a creation stamp") &&
           CheckStamps(m_plan->fixtureStamps, "two fixtures share a creation stamp");
}

// Reads an object's creation stamp (from version 3 on).
bool peChecker::Stamp(std::vector<uint64_t>* stamps, const char* section, int32 index)
{
    // Version 2 style records without stamps take no bytes here and leave the list empty, so the
    // later duplicate check passes. From 3 on, the list has one entry per object, in file order.
    if (m_plan->formatVersion < 3)
    {
        return true;
    }
    uint64_t stamp = m_reader.U64();
    // Must come before the zero test, because a failed read also returns 0.
    if (m_reader.Failed())
    {
        return Fail("the snapshot is truncated", section, index);
    }
    if (stamp == 0)
    {
        return Fail("a creation stamp is 0", section, index);
    }
    stamps->push_back(stamp);
    return true;
}

// A restore matches objects by stamp, so one stamp may name one object of a kind only.
bool peChecker::CheckStamps(const std::vector<uint64_t>& stamps, const char* problem)
{
    // Sorts a copy, because the plan's list has to stay in object order. Sorting puts equal stamps
    // side by side, where adjacent_find sees them.
    std::vector<uint64_t> sorted(stamps);
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
    {
        return Fail(problem);
    }
    return true;
}

// Reads one shape and sets type and childCount in facts. The switch works out how many floats
// follow, one loop skips them, and a single test at the end covers every earlier read because the
// failed flag stays set.
bool peChecker::CheckShape(int32 fixture, peFixtureFacts* facts)
{
    uint32 type = m_reader.U8();
    m_reader.F32();
    int32 vertexFloats = 0;
    switch (type)
    {
    case peShape::e_circle:
        vertexFloats = 2;
        facts->childCount = 1;
        break;
    case peShape::e_edge:
        vertexFloats = 8;
        facts->childCount = 1;
        break;
    case peShape::e_polygon:
    {
        int32 count = m_reader.I32();
        if (count < 3 || count > pe_polygonVertexLimit)
        {
            return Fail("a polygon's vertex count is out of range", "fixture", fixture);
        }
        // A polygon has two floats and then four per vertex: 18 for four vertices. The count is
        // bounded first, so this stays small.
        vertexFloats = 2 + 4 * count;
        facts->childCount = 1;
        break;
    }
    case peShape::e_chain:
    {
        int32 count = m_reader.I32();
        // When Count fails, its message is kept and the one below is dropped, since the first
        // failure wins.
        if (count < 2 || !Count(count, 8, "a chain's vertex count exceeds the snapshot"))
        {
            return Fail("a chain's vertex count is out of range", "fixture", fixture);
        }
        // Two floats per vertex and four more: five vertices give 14 floats and four children.
        vertexFloats = 2 * count + 4;
        facts->childCount = count - 1;
        break;
    }
    default:
        return Fail("a shape kind is out of range", "fixture", fixture);
    }
    for (int32 i = 0; i < vertexFloats; ++i)
    {
        m_reader.F32();
    }
    // Just edges and chains end with two switch bytes; reading them for another shape would
    // misplace the proxy count that follows.
    if (type == peShape::e_edge || type == peShape::e_chain)
    {
        if (m_reader.U8() > 1 || m_reader.U8() > 1)
        {
            return Fail("a switch is neither 0 nor 1", "fixture", fixture);
        }
    }
    if (m_reader.Failed())
    {
        return Fail("the snapshot is truncated", "fixture", fixture);
    }
    facts->type = peShape::Type(type);
    return true;
}

// Reads the joints in file order. The kind, body and stamp entries pushed to the plan describe the
// joints before the current one, which is what lets a gear be compared with the joints it couples.
bool peChecker::CheckJoints()
{
    m_plan->jointKinds.clear();
    for (int32 j = 0; j < m_plan->jointCount; ++j)
    {
        uint32 kind = m_reader.U8();
        int32 bodyA = m_reader.I32();
        int32 bodyB = m_reader.I32();
        if (!Stamp(&m_plan->jointStamps, "joint", j))
        {
            return false;
        }
        CheckVisitor visit{&m_reader, nullptr};
        peSnapshotAccess::VisitJointBase(visit, static_cast<peJoint*>(nullptr));
        if (!Visited(visit, "joint", j))
        {
            return false;
        }
        // Must be settled before the gear branch and VisitJointOfKind, which both choose what to
        // read by the kind.
        if (kind < uint32(peJointKind::revolute) || kind > uint32(peJointKind::rope))
        {
            return Fail("a joint kind is out of range", "joint", j);
        }
        if (bodyA < 0 || bodyA >= m_plan->bodyCount || bodyB < 0 || bodyB >= m_plan->bodyCount ||
            bodyA == bodyB)
        {
            return Fail("a joint's bodies are out of range or the same", "joint", j);
        }
        if (peJointKind(kind) == peJointKind::gear)
        {
            int32 joint1 = m_reader.I32();
            int32 joint2 = m_reader.I32();
            int32 bodyC = m_reader.I32();
            int32 bodyD = m_reader.I32();
            if (bodyC < 0 || bodyC >= m_plan->bodyCount || bodyD < 0 || bodyD >= m_plan->bodyCount)
            {
                return Fail("a gear's bodies are out of range", "joint", j);
            }
            // A gear is made after the joints it couples, so they come first.
            const int32 coupled[2] = {joint1, joint2};
            const int32 ground[2] = {bodyC, bodyD};
            const int32 moving[2] = {bodyA, bodyB};
            for (int32 k = 0; k < 2; ++k)
            {
                // -1 names no joint, so there is nothing to compare; the gear's own bodies have
                // been range-checked already.
                if (coupled[k] == -1)
                {
                    continue;
                }
                // Joint 4 may name joints 0 to 3. The bound also keeps the lookups below within
                // the entries pushed so far.
                if (coupled[k] < 0 || coupled[k] >= j)
                {
                    return Fail("a gear's joint is out of range", "joint", j);
                }
                peJointKind other = m_plan->jointKinds[size_t(coupled[k])];
                if (other != peJointKind::revolute && other != peJointKind::prismatic)
                {
                    return Fail("a gear couples a joint that is neither revolute nor prismatic",
                                "joint", j);
                }
                // The coupled joint must run from the gear's ground body to its moving body. If
                // joint1 links body 0 to body 3, the gear needs bodyC = 0 and bodyA = 3; joint2 is
                // held to bodyD and bodyB in the same way.
                if (m_plan->jointBodyA[size_t(coupled[k])] != ground[k] ||
                    m_plan->jointBodyB[size_t(coupled[k])] != moving[k])
                {
                    return Fail("a gear's bodies differ from its joints'", "joint", j);
                }
            }
        }
        CheckVisitor kindVisit{&m_reader, nullptr};
        peSnapshotAccess::VisitJointOfKind(kindVisit, peJointKind(kind), nullptr);
        if (!Visited(kindVisit, "joint", j))
        {
            return false;
        }
        m_plan->jointKinds.push_back(peJointKind(kind));
        m_plan->jointBodyA.push_back(bodyA);
        // The three lists grow together and only once the joint has passed, so index j means the
        // same joint in each.
        m_plan->jointBodyB.push_back(bodyB);
    }
    return CheckStamps(m_plan->jointStamps, "two joints share a creation stamp");
}

// Whether the registry makes a contact with a fixture of kind a as A and one of kind b as B.
bool peIsPrimaryPair(peShape::Type a, peShape::Type b)
{
    switch (a)
    {
    case peShape::e_circle:
        return b == peShape::e_circle;
    case peShape::e_polygon:
    case peShape::e_edge:
    case peShape::e_chain:
        return b == peShape::e_circle || b == peShape::e_polygon;
    default:
        return false;
    }
}

// Proxy id pairs, to find a contact listed twice.
class pePairSet
{
public:
    // A hash table with linear probing, sized once. The capacity is a power of two so that a mask
    // can replace the modulo, and at least twice the count: 100 pairs get 256 slots. At most half
    // the slots fill, so a probe always meets an empty one, provided no more than count pairs are
    // inserted.
    explicit pePairSet(int32 count)
    {
        size_t capacity = 16;
        while (capacity < size_t(count) * 2)
        {
            capacity *= 2;
        }
        // All ones marks an empty slot. No key can equal it, because both halves are node ids that
        // fit a non-negative int32.
        m_slots.assign(capacity, ~uint64_t(0));
    }

    /// False when the pair was there already.
    bool Insert(uint64_t key)
    {
        size_t mask = m_slots.size() - 1;
        uint64_t hash = key * 0x9E3779B97F4A7C15ULL;
        // The product carries the key's low bits upward, so the slot is taken from higher bits of
        // the hash. The loop has no end test; it stops at the key or at an empty slot.
        for (size_t i = size_t(hash >> 20) & mask;; i = (i + 1) & mask)
        {
            if (m_slots[i] == key)
            {
                return false;
            }
            if (m_slots[i] == ~uint64_t(0))
            {
                m_slots[i] = key;
                return true;
            }
        }
    }

private:
    std::vector<uint64_t> m_slots;
};

// Reads each contact in full before judging it, then tests it against the fixtures, body types and
// proxy owners that CheckBodies collected.
bool peChecker::CheckContacts()
{
    pePairSet pairs(m_plan->contactCount);
    for (int32 c = 0; c < m_plan->contactCount; ++c)
    {
        int32 proxyA = m_reader.I32();
        int32 proxyB = m_reader.I32();
        CheckVisitor visit{&m_reader, nullptr};
        // The flags lead the visited fields, after the two proxy ids; they are read again from
        // here below.
        size_t start = m_reader.Offset();
        peSnapshotAccess::VisitContact(visit, static_cast<peContact*>(nullptr));
        uint32 kind = m_reader.U8();
        uint32 pointCount = m_reader.U8();
        for (int32 i = 0; i < 4; ++i)
        {
            visit.Float(m_reader.F32());
        }
        // Only noted here, so that truncation and bad proxy ids are reported first.
        bool impulsesValid = true;
        // pointCount has not been checked yet, so the loop is capped as well. A larger count fails
        // below, where the reader's misplaced position no longer matters.
        for (uint32 i = 0; i < pointCount && i < pe_manifoldPointCount; ++i)
        {
            m_reader.Vec2();
            // The solver keeps accumulated normal impulses non-negative and relies on it.
            float32 normalImpulse = m_reader.F32();
            // Written as a negated less-than so that a NaN impulse passes; a >= test would refuse
            // it.
            impulsesValid = impulsesValid && !(normalImpulse < 0.0f);
            m_reader.F32();
            m_reader.U32();
        }
        if (!Visited(visit, "contact", c))
        {
            return false;
        }
        if (kind > uint32(pe_manifoldFaceB) || pointCount > uint32(pe_manifoldPointCount))
        {
            return Fail("a manifold's kind or point count is out of range", "contact", c);
        }
        // Both ids must be in range and claimed by a fixture before the lookups below, which index
        // m_fixtures by the owner.
        if (proxyA < 0 || proxyA >= m_plan->nodeCapacity || proxyB < 0 ||
            proxyB >= m_plan->nodeCapacity || m_leaves[size_t(proxyA)].fixture < 0 ||
            m_leaves[size_t(proxyB)].fixture < 0)
        {
            return Fail("a contact names a proxy that does not exist", "contact", c);
        }
        const peFixtureFacts& fixtureA = m_fixtures[size_t(m_leaves[size_t(proxyA)].fixture)];
        const peFixtureFacts& fixtureB = m_fixtures[size_t(m_leaves[size_t(proxyB)].fixture)];
        if (fixtureA.body == fixtureB.body)
        {
            return Fail("a contact joins a body to itself", "contact", c);
        }
        // Contacts exist only where a dynamic body takes part (the step assumes it).
        if (m_bodyTypes[size_t(fixtureA.body)] != pe_dynamicBody &&
            m_bodyTypes[size_t(fixtureB.body)] != pe_dynamicBody)
        {
            return Fail("a contact joins two bodies that are not dynamic", "contact", c);
        }
        if (!impulsesValid)
        {
            return Fail("a contact's normal impulse is negative", "contact", c);
        }
        if (!peIsPrimaryPair(fixtureA.type, fixtureB.type))
        {
            return Fail("a contact's shape kinds are not a colliding pair in that order",
                        "contact", c);
        }
        // The smaller id goes into the high half, so that proxies 3 and 7 give the same key as 7
        // and 3.
        uint32 low = uint32(proxyA < proxyB ? proxyA : proxyB);
        uint32 high = uint32(proxyA < proxyB ? proxyB : proxyA);
        if (!pairs.Insert((uint64_t(low) << 32) | high))
        {
            return Fail("a contact is listed twice", "contact", c);
        }
        Reader flagsReader = m_reader;
        flagsReader.Seek(start);
        uint32 flags = flagsReader.U32();
        if ((flags & ~pe_contactFlagMask) != 0)
        {
            return Fail("a contact's flags hold unknown bits", "contact", c);
        }
        // Islands clear their contacts' marks before the step returns.
        if ((flags & pe_contactIslandFlag) != 0)
        {
            return Fail("a contact is marked as in an island", "contact", c);
        }
        bool sensor = fixtureA.sensor || fixtureB.sensor;
        // Tested both ways: the flag may neither be missing when a fixture is a sensor nor be set
        // when none is.
        if (((flags & pe_contactSensorFlag) != 0) != sensor)
        {
            return Fail("a contact's sensor flag differs from its fixtures'", "contact", c);
        }
        // An update marks a solid contact touching exactly when its manifold has points.
        if (!sensor && (flags & pe_contactTouchingFlag) != 0 && pointCount == 0)
        {
            return Fail("a touching contact has no manifold points", "contact", c);
        }
    }
    return true;
}

// Works in three steps: read all the nodes, walk the tree from its root, then follow the free
// list. The reading comes first because links may point forward to nodes later in the file.
bool peChecker::CheckTree()
{
    std::vector<peBoxNode>& nodes = m_plan->nodes;
    nodes.assign(size_t(m_plan->nodeCapacity), peBoxNode());
    for (int32 i = 0; i < m_plan->nodeCapacity; ++i)
    {
        peBoxNode& node = nodes[size_t(i)];
        node.userData = nullptr;
        node.height = m_reader.I32();
        // A negative height marks a free node, whose record is just the height and a next link. A
        // node in use has a box, a parent and two children instead.
        if (node.height < 0)
        {
            node.next = m_reader.I32();
            node.child1 = pe_nullNode;
            node.child2 = pe_nullNode;
            node.aabb.lowerBound.SetZero();
            node.aabb.upperBound.SetZero();
            if (node.height != -1)
            {
                return Fail("a tree node's height is out of range", "node", i);
            }
            continue;
        }
        // A tree's height is below its node count; this bound also keeps the height sums
        // below from overflowing.
        if (node.height > m_plan->nodeCapacity)
        {
            return Fail("a tree node's height is out of range", "node", i);
        }
        node.aabb.lowerBound = m_reader.Vec2();
        node.aabb.upperBound = m_reader.Vec2();
        node.parent = m_reader.I32();
        node.child1 = m_reader.I32();
        node.child2 = m_reader.I32();
        if (m_reader.Failed())
        {
            return Fail("the snapshot is truncated", "node", i);
        }
    }
    // Catches a payload that ends inside the next link of a final free node, as that branch does
    // not look at the reader.
    if (m_reader.Failed())
    {
        return Fail("the snapshot is truncated", "tree", 0);
    }

    // Every node in use is reached from the root exactly once, with its parent link, child
    // links and height in agreement; the leaves are exactly the fixtures' proxies.
    const int32 capacity = m_plan->nodeCapacity;
    // Set for each node met by the walk or on the free list, so that none is counted twice or
    // belongs to both.
    std::vector<uint8> reached(size_t(capacity), 0);
    int32 reachedCount = 0;
    int32 leafCount = 0;
    if ((m_plan->root == pe_nullNode) != (m_plan->nodeCount == 0))
    {
        return Fail("the tree's root and node count disagree");
    }
    if (m_plan->root != pe_nullNode)
    {
        // The height is tested before the parent, because a free node's record holds no parent.
        if (m_plan->root < 0 || m_plan->root >= capacity ||
            nodes[size_t(m_plan->root)].height < 0 ||
            nodes[size_t(m_plan->root)].parent != pe_nullNode)
        {
            return Fail("the tree's root is out of range");
        }
        // An explicit stack keeps a deep, lopsided tree from using up the call stack.
        std::vector<int32> stack;
        stack.push_back(m_plan->root);
        reached[size_t(m_plan->root)] = 1;
        while (!stack.empty())
        {
            int32 id = stack.back();
            stack.pop_back();
            ++reachedCount;
            const peBoxNode& node = nodes[size_t(id)];
            // No first child means a leaf: it must also lack a second one, have height 0 and be
            // claimed by a fixture.
            if (node.child1 == pe_nullNode)
            {
                if (node.child2 != pe_nullNode || node.height != 0 ||
                    m_leaves[size_t(id)].fixture < 0)
                {
                    return Fail("a tree leaf is not a fixture's proxy", "node", id);
                }
                // The fat box holds the box the fixture last gave it.
                if (peSurelyOutside(node.aabb, m_proxyBoxes[size_t(id)]))
                {
                    return Fail("a proxy's fat box does not hold its fixture's box", "node", id);
                }
                ++leafCount;
                continue;
            }
            const int32 children[2] = {node.child1, node.child2};
            int32 height = 0;
            for (int32 child : children)
            {
                // Nodes are marked as they are pushed, so a link back to an earlier node fails
                // here and the walk must end. Naming the same child twice fails on its second turn
                // for the same reason.
                if (child < 0 || child >= capacity || reached[size_t(child)] != 0 ||
                    nodes[size_t(child)].height < 0 || nodes[size_t(child)].parent != id)
                {
                    return Fail("a tree node's links are inconsistent", "node", id);
                }
                reached[size_t(child)] = 1;
                stack.push_back(child);
                height = peMax(height, nodes[size_t(child)].height);
            }
            // Children of height 0 and 2 require a height of 3. An inner node must not be one of
            // the fixtures' proxies.
            if (node.height != height + 1 || m_leaves[size_t(id)].fixture >= 0)
            {
                return Fail("a tree node's height or ownership is inconsistent", "node", id);
            }
            // An inner box is exactly the union of its children's, as the tree keeps it. Once a
            // leaf below holds NaN (a world gone non-finite) the tree's refits and rotations
            // combine boxes in orders whose results differ, so such a box is taken as it is.
            const peAABB& box1 = nodes[size_t(node.child1)].aabb;
            const peAABB& box2 = nodes[size_t(node.child2)].aabb;
            peAABB both;
            both.Combine(box1, box2);
            if (peHasNaN(box1) || peHasNaN(box2))
            {
                continue;
            }
            if (!(both.lowerBound == node.aabb.lowerBound && both.upperBound == node.aabb.upperBound))
            {
                return Fail("a tree node's box is not the union of its children's", "node", id);
            }
        }
    }
    // Each leaf counted is a different id owned by a fixture, so equal counts mean that no proxy
    // is missing from the tree.
    if (reachedCount != m_plan->nodeCount || leafCount != m_plan->proxyCount)
    {
        return Fail("the tree's nodes and the fixtures' proxies disagree");
    }

    // The free list holds every other node once.
    int32 freeCount = 0;
    // The loop's step reads next only after the body has accepted id. Marking each node makes a
    // list that loops back fail instead of running on.
    for (int32 id = m_plan->freeList; id != pe_nullNode; id = nodes[size_t(id)].next)
    {
        if (id < 0 || id >= capacity || reached[size_t(id)] != 0 || nodes[size_t(id)].height != -1)
        {
            return Fail("the tree's free list is inconsistent", "node", id);
        }
        reached[size_t(id)] = 1;
        ++freeCount;
    }
    // With a capacity of 16 and 7 nodes in use, the list must have 9. As the two sets do not
    // overlap, this accounts for every node.
    if (freeCount != capacity - m_plan->nodeCount)
    {
        return Fail("the tree's free list is inconsistent");
    }
    return true;
}

bool peChecker::CheckMoves()
{
    m_plan->moves.resize(size_t(m_plan->moveCount));
    for (int32 i = 0; i < m_plan->moveCount; ++i)
    {
        int32 id = m_reader.I32();
        // Tested before the id, since a failed read returns 0, which may well be a valid proxy.
        if (m_reader.Failed())
        {
            return Fail("the snapshot is truncated", "move", i);
        }
        // A null entry is accepted and kept in its place in the plan; any other id must be a
        // fixture's proxy.
        if (id != pe_nullNode &&
            (id < 0 || id >= m_plan->nodeCapacity || m_leaves[size_t(id)].fixture < 0))
        {
            return Fail("a pending move names a proxy that does not exist", "move", i);
        }
        m_plan->moves[size_t(i)] = id;
    }
    // The moves are the last section, so anything left over means that the counts and the payload
    // disagree.
    if (m_reader.Remaining() != 0)
    {
        return Fail("the snapshot has bytes after its last record");
    }
    return true;
}

// Checks everything that can be judged without reading the records, and fills info on the way. A
// refused header may leave info partly written, so it is to be used only when the result is true.
bool peReadHeader(const uint8* data, size_t size, peSnapshotInfo* info, std::string* message)
{
    auto fail = [&](const char* text)
    {
        if (message != nullptr)
        {
            *message = text;
        }
        return false;
    };
    // The later subtractions of the header size from size rely on this test, as they would wrap
    // for a shorter buffer.
    if (data == nullptr || size < pe_snapshotHeaderBytes)
    {
        return fail("not a snapshot: shorter than its header");
    }
    if (memcmp(data, pe_magic, sizeof(pe_magic)) != 0)
    {
        return fail("not a snapshot: the magic bytes differ");
    }
    Reader r(data + sizeof(pe_magic), pe_snapshotHeaderBytes - sizeof(pe_magic));
    info->formatVersion = r.U32();
    uint32 mark = r.U32();
    info->engine.major = r.I32();
    info->engine.minor = r.I32();
    info->engine.revision = r.I32();
    uint32 reserved = r.U32();
    info->payloadBytes = r.U64();
    uint64_t checksum = r.U64();
    // Tested before the version, because with the bytes in another order the version number would
    // be misread as well.
    if (mark != pe_byteOrderMark)
    {
        return fail("the snapshot's byte-order mark is wrong");
    }
    if (info->formatVersion != pe_snapshotFormatVersion &&
        info->formatVersion != pe_snapshotOldestFormatVersion)
    {
        if (message != nullptr)
        {
            char text[96];
            snprintf(text, sizeof(text),
                     "snapshot format version %u; this build reads versions %u and %u",
                     unsigned(info->formatVersion), unsigned(pe_snapshotOldestFormatVersion),
                     unsigned(pe_snapshotFormatVersion));
            *message = text;
        }
        return false;
    }
    if (reserved != 0)
    {
        return fail("the snapshot's reserved header field is not 0");
    }
    // With 100 bytes after the header, a stated length of 90 means extra bytes and one of 120
    // means truncation. Both are settled before the checksum, so that a cut file is reported as
    // cut and not as corrupted.
    if (info->payloadBytes < size - pe_snapshotHeaderBytes)
    {
        return fail("the snapshot has bytes after its end");
    }
    if (info->payloadBytes > size - pe_snapshotHeaderBytes)
    {
        return fail("the snapshot is truncated");
    }
    if (peSnapshotBytes::Checksum(data + pe_snapshotHeaderBytes, size - pe_snapshotHeaderBytes) !=
        checksum)
    {
        return fail("the snapshot is corrupted: its checksum differs");
    }
    Reader counts(data + pe_snapshotHeaderBytes, size - pe_snapshotHeaderBytes);
    // The counts follow the world's fields: gravity, five switches, the step length, flags.
    counts.Seek(8 + 5 + 4 + 4);
    // The counts are reported as stored. Testing them against the payload is left to
    // peChecker::Run.
    info->bodyCount = counts.I32();
    info->jointCount = counts.I32();
    info->contactCount = counts.I32();
    return true;
}

} // namespace

bool peCheckSnapshot(const uint8* data, size_t size, peSnapshotPlan* plan, const uint8** payload,
                     size_t* payloadSize, std::string* message)
{
    // message may be null when the caller wants no text. payload and plan are left alone if the
    // header is refused; after a later failure the plan is only partly filled. On success payload
    // points into data, so data must stay alive as long as it is used.
    peSnapshotInfo info;
    if (!peReadHeader(data, size, &info, message))
    {
        return false;
    }
    *payload = data + pe_snapshotHeaderBytes;
    *payloadSize = size - pe_snapshotHeaderBytes;
    *plan = peSnapshotPlan();
    // Must be set before Run, since Stamp looks at it to decide whether the records carry stamps.
    plan->formatVersion = info.formatVersion;
    peChecker checker(*payload, *payloadSize, plan);
    if (!checker.Run())
    {
        if (message != nullptr)
        {
            *message = "the snapshot is malformed: " + checker.Problem();
        }
        return false;
    }
    return true;
}

bool peReadSnapshotInfo(const void* data, size_t size, peSnapshotInfo* info, std::string* message)
{
    // Applies the header checks only, so a true result does not say that the records are well
    // formed. It still hashes the whole payload, so its cost grows with the snapshot's size.
    return peReadHeader(static_cast<const uint8*>(data), size, info, message);
}
