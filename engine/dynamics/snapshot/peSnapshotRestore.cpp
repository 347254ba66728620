/*
 * Rebuilds a world in place from a snapshot's bytes, keeping the world's own bodies, fixtures and
 * joints wherever a saved one matches, so that their addresses survive. Restore turns away a
 * locked world and bytes that peCheckSnapshot rejects before anything is changed. Restorer::Run
 * then matches, tells the listeners, clears the world and reads the payload through one Reader.
 * Bodies come before joints, which name them by index, and before contacts, which name proxies by
 * tree id. The object tables start as matches and nulls, and reading fills the nulls. Objects
 * without a match are freed only after that.
 */
#include "engine/dynamics/snapshot/peSnapshotAccess.h"
#include "engine/dynamics/snapshot/peSnapshotLayout.h"
#include "engine/dynamics/snapshot/peSnapshotPlan.h"

#include "engine/collision/peChainShape.h"
#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/dynamics/peLinkList.h"
#include "engine/dynamics/peWorldCallbacks.h"

#include <algorithm>
#include <new>
#include <unordered_map>

using namespace peSnapshotLayout;

namespace
{

// A shape of the saved kind, read in place into block memory as peFixture::Destroy frees it.
peShape* peReadShape(Reader& r, peBlockAllocator* allocator)
{
    peShape::Type type = peShape::Type(r.U8());
    // The radius precedes the fields of the kind in the record, but no shape exists yet to hold
    // it, so it waits in a local until the end.
    float32 radius = r.F32();
    peShape* shape = nullptr;
    switch (type)
    {
    case peShape::e_circle:
    {
        peCircleShape* circle =
            new (allocator->Allocate(int32(sizeof(peCircleShape)))) peCircleShape();
        circle->m_p = r.Vec2();
        shape = circle;
        break;
    }
    case peShape::e_edge:
    {
        peEdgeShape* edge = new (allocator->Allocate(int32(sizeof(peEdgeShape)))) peEdgeShape();
        edge->m_vertex0 = r.Vec2();
        edge->m_vertex1 = r.Vec2();
        edge->m_vertex2 = r.Vec2();
        edge->m_vertex3 = r.Vec2();
        edge->m_hasVertex0 = r.U8() != 0;
        edge->m_hasVertex3 = r.U8() != 0;
        shape = edge;
        break;
    }
    case peShape::e_polygon:
    {
        pePolygonShape* polygon =
            new (allocator->Allocate(int32(sizeof(pePolygonShape)))) pePolygonShape();
        // The count must fit the polygon's arrays, which are not allocated here. Vertices and
        // normals alternate in the record: a count of 4 takes eight vectors, v0 n0 to v3 n3.
        polygon->m_count = r.I32();
        polygon->m_centroid = r.Vec2();
        for (int32 i = 0; i < polygon->m_count; ++i)
        {
            polygon->m_vertices[i] = r.Vec2();
            polygon->m_normals[i] = r.Vec2();
        }
        shape = polygon;
        break;
    }
    default:
    {
        peAssert(type == peShape::e_chain, "the check pass admits four shape kinds");
        peChainShape* chain = new (allocator->Allocate(int32(sizeof(peChainShape)))) peChainShape();
        chain->m_count = r.I32();
        // Only the chain object lives in block memory. Its vertices come from peAlloc, so they
        // must be released by the matching call and not through the block allocator.
        chain->m_vertices = static_cast<peVec2*>(peAlloc(chain->m_count * int32(sizeof(peVec2))));
        for (int32 i = 0; i < chain->m_count; ++i)
        {
            chain->m_vertices[i] = r.Vec2();
        }
        chain->m_prevVertex = r.Vec2();
        chain->m_nextVertex = r.Vec2();
        chain->m_hasPrevVertex = r.U8() != 0;
        chain->m_hasNextVertex = r.U8() != 0;
        shape = chain;
        break;
    }
    }
    shape->m_radius = radius;
    return shape;
}

// A joint of the kind between two bodies, built from a default definition; the restore then
// overwrites every field. A gear is built over stand-in joints, since the joints it couples
// may be gone (a gear outlives them) and its fields are all restored anyway.
peJoint* peMakeJoint(peJointKind kind, peBody* bodyA, peBody* bodyB, peBlockAllocator* allocator)
{
    switch (kind)
    {
    case peJointKind::revolute:
    {
        peRevoluteJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        return peJoint::Create(&def, allocator);
    }
    case peJointKind::prismatic:
    {
        pePrismaticJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        return peJoint::Create(&def, allocator);
    }
    case peJointKind::distance:
    {
        peDistanceJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        return peJoint::Create(&def, allocator);
    }
    case peJointKind::pulley:
    {
        pePulleyJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        return peJoint::Create(&def, allocator);
    }
    case peJointKind::mouse:
    {
        peMouseJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        return peJoint::Create(&def, allocator);
    }
    case peJointKind::gear:
    {
        peRevoluteJointDef standInDef;
        standInDef.bodyA = bodyA;
        standInDef.bodyB = bodyA;
        peRevoluteJoint standIn1(&standInDef);
        standInDef.bodyA = bodyB;
        standInDef.bodyB = bodyB;
        peRevoluteJoint standIn2(&standInDef);
        peGearJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        def.joint1 = &standIn1;
        def.joint2 = &standIn2;
        return new (allocator->Allocate(int32(sizeof(peGearJoint)))) peGearJoint(&def);
    }
    case peJointKind::wheel:
    {
        peWheelJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        return peJoint::Create(&def, allocator);
    }
    case peJointKind::weld:
    {
        peWeldJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        return peJoint::Create(&def, allocator);
    }
    case peJointKind::friction:
    {
        peFrictionJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        return peJoint::Create(&def, allocator);
    }
    default:
    {
        peAssert(kind == peJointKind::rope, "the check pass admits ten joint kinds");
        peRopeJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        return peJoint::Create(&def, allocator);
    }
    }
}

// The largest size_t, which no index into a vector of pointers can reach.
constexpr size_t pe_notFound = ~size_t(0);

// Finds the world's objects by stamp. The world's objects and the snapshot's both run oldest
// first, so in a rollback the object sought is mostly the one after the last found; a map is
// built only when it is not (something was created or destroyed in between).
template <typename Object> class peStampFinder
{
public:
    // Keeps a reference to the vector, which must outlive the finder and stay unchanged, since
    // both m_next and the map hold indices into it.
    explicit peStampFinder(const std::vector<Object*>& objects) : m_objects(objects) {}

    /// The index of the object with stamp, or pe_notFound.
    size_t Find(uint64_t stamp)
    {
        // With world stamps 3, 5, 8, 9 and saved stamps 3, 8, 9, the 3 hits here at index 0. The 8
        // meets 5 instead and goes to the map, which gives index 2 and moves m_next to 3, so the 9
        // hits here again.
        if (m_next < m_objects.size() && m_objects[m_next]->GetStamp() == stamp)
        {
            return m_next++;
        }
        // Built at most once, over all the objects, including those already passed. With no
        // objects it stays empty and the lookup below simply fails.
        if (m_index.empty() && !m_objects.empty())
        {
            m_index.reserve(m_objects.size());
            for (size_t i = 0; i < m_objects.size(); ++i)
            {
                m_index.emplace(m_objects[i]->GetStamp(), i);
            }
        }
        auto found = m_index.find(stamp);
        // A miss leaves m_next where it was. With world stamps 3, 5 and saved stamps 3, 4, 5, the
        // 4 is not found and the 5 still hits at index 1 without a lookup.
        if (found == m_index.end())
        {
            return pe_notFound;
        }
        m_next = found->second + 1;
        return found->second;
    }

private:
    const std::vector<Object*>& m_objects;
    size_t m_next = 0;
    std::unordered_map<uint64_t, size_t> m_index;
};

} // namespace

// The restoring pass. It runs only after peCheckSnapshot accepted the bytes, so it reads
// without checks, and it cannot fail.
class peSnapshotAccess::Restorer
{
public:
    // Owns neither the world nor the bytes. The plan is taken non-const because StampsByPosition
    // overwrites its stamp lists, so a plan serves one restore.
    Restorer(peWorld* world, peSnapshotPlan& plan, const uint8* payload, size_t size,
             peSnapshotMatch match)
        : m_world(world), m_plan(plan), m_match(match), m_reader(payload, size),
          m_allocator(&peSnapshotAccess::Allocator(world)),
          m_contacts(&peSnapshotAccess::Contacts(world))
    {
    }

    void Run(peSnapshotListener* listener);

private:
    void StampsByPosition();
    void Match();
    void SayGoodbye(peSnapshotListener* listener);
    void Clear();
    void FreeDoomed();
    void ReadBodies();
    void ReadJoints();
    void ReadContacts();
    uint64_t Stamp(const std::vector<uint64_t>& stamps, size_t index);

    peWorld* m_world;
    peSnapshotPlan& m_plan;
    peSnapshotMatch m_match;
    Reader m_reader;
    peBlockAllocator* m_allocator;
    peContactManager* m_contacts;

    // The world's objects as they were, oldest first.
    std::vector<peBody*> m_oldBodies;
    std::vector<peJoint*> m_oldJoints;

    // What each saved object becomes: the world's object it matched, or null (made anew).
    std::vector<peBody*> m_bodies;
    std::vector<peFixture*> m_fixtures; ///< like the plan's fixture stamps
    std::vector<peJoint*> m_joints;
    // The world's objects that no saved one matched.
    std::vector<peJoint*> m_doomedJoints;
    std::vector<peFixture*> m_doomedFixtures;
    std::vector<peBody*> m_doomedBodies;
};

uint64_t peSnapshotAccess::Restorer::Stamp(const std::vector<uint64_t>& stamps, size_t index)
{
    // Version 2 records hold no stamp; StampsByPosition gave them one, as it replaces the
    // saved ones when matching by position.
    if (m_plan.formatVersion >= 3)
    {
        // Read only to move past the record's eight bytes. The plan's stamp is the one returned,
        // as it may differ from the saved one after matching by position.
        m_reader.U64();
    }
    return stamps[index];
}

// Each saved object takes the stamp of the world's object at its position (a new one where
// the world has none), which makes the match below one by position.
void peSnapshotAccess::Restorer::StampsByPosition()
{
    // Sizes the lists as well as resetting them, since a version 2 plan brings them empty. The
    // last entry of fixtureStart is the total: bodies with 2, 0 and 3 fixtures give 0, 2, 2, 5, so
    // five stamps, of which the third body has indices 2 to 4.
    m_plan.bodyStamps.assign(size_t(m_plan.bodyCount), 0);
    m_plan.fixtureStamps.assign(m_plan.fixtureStart.back(), 0);
    m_plan.jointStamps.assign(size_t(m_plan.jointCount), 0);
    for (size_t b = 0; b < m_plan.bodyStamps.size(); ++b)
    {
        peBody* old = b < m_oldBodies.size() ? m_oldBodies[b] : nullptr;
        m_plan.bodyStamps[b] = old != nullptr ? old->m_stamp : peWorld::NewStamp();
        peFixture* oldFixture = old != nullptr ? old->m_fixtureList : nullptr;
        // Walks the old body's fixture list in step with the saved fixtures. If the world has
        // three and the snapshot two, nothing asks for the third one's stamp and it is doomed. If
        // the world has one and the snapshot two, the second gets a new stamp, finds no match and
        // is made anew.
        for (size_t f = m_plan.fixtureStart[b]; f < m_plan.fixtureStart[b + 1]; ++f)
        {
            m_plan.fixtureStamps[f] =
                oldFixture != nullptr ? oldFixture->m_stamp : peWorld::NewStamp();
            oldFixture = oldFixture != nullptr ? oldFixture->m_next : nullptr;
        }
    }
    // Sharing a position is not enough for a joint: Match still compares its kind and bodies
    // before keeping it.
    for (size_t j = 0; j < m_plan.jointStamps.size(); ++j)
    {
        m_plan.jointStamps[j] =
            j < m_oldJoints.size() ? m_oldJoints[j]->m_stamp : peWorld::NewStamp();
    }
}

// Pairs saved objects with the world's by stamp, bodies first because fixtures and joints are kept
// only if their bodies were. It fills the tables that the reading passes use and the doomed lists,
// and changes nothing in the world itself.
void peSnapshotAccess::Restorer::Match()
{
    for (peBody* b = m_world->m_bodyList; b != nullptr; b = b->m_next)
    {
        m_oldBodies.push_back(b);
    }
    // The world's list has its newest body at the head, as ReadBodies also leaves it by pushing in
    // front. Reversing gives the order of the records, on which both matching by position and the
    // finder's quick path depend. The same goes for the joints below.
    std::reverse(m_oldBodies.begin(), m_oldBodies.end());
    for (peJoint* j = m_world->m_jointList; j != nullptr; j = j->m_next)
    {
        m_oldJoints.push_back(j);
    }
    std::reverse(m_oldJoints.begin(), m_oldJoints.end());
    // Must come before any lookup, because it rewrites the stamps that the finders are asked for.
    if (m_plan.formatVersion < 3 || m_match == peSnapshotMatch::position)
    {
        StampsByPosition();
    }

    // The fixtures of all old bodies in a row, body by body in list order. This mirrors the layout
    // of the plan's fixture stamps, so an unchanged world is matched without building a map.
    std::vector<peFixture*> oldFixtures;
    for (peBody* body : m_oldBodies)
    {
        for (peFixture* f = body->m_fixtureList; f != nullptr; f = f->m_next)
        {
            oldFixtures.push_back(f);
        }
    }
    peStampFinder<peBody> bodies(m_oldBodies);
    peStampFinder<peFixture> fixtures(oldFixtures);
    peStampFinder<peJoint> joints(m_oldJoints);
    std::vector<uint8> keptBodies(m_oldBodies.size(), 0);
    std::vector<uint8> keptFixtures(oldFixtures.size(), 0);
    std::vector<uint8> keptJoints(m_oldJoints.size(), 0);

    m_bodies.assign(size_t(m_plan.bodyCount), nullptr);
    m_fixtures.assign(m_plan.fixtureStamps.size(), nullptr);
    for (size_t b = 0; b < m_bodies.size(); ++b)
    {
        size_t body = bodies.Find(m_plan.bodyStamps[b]);
        if (body == pe_notFound)
        {
            // Skipping the fixtures too leaves their entries null: a body that is made anew gets
            // new fixtures.
            continue;
        }
        m_bodies[b] = m_oldBodies[body];
        keptBodies[body] = 1;
        for (size_t f = m_plan.fixtureStart[b]; f < m_plan.fixtureStart[b + 1]; ++f)
        {
            size_t fixture = fixtures.Find(m_plan.fixtureStamps[f]);
            // A stamp found on another body does not count. The saved fixture is then made anew,
            // and the old one is doomed unless its own body claims it.
            if (fixture != pe_notFound && oldFixtures[fixture]->m_body == m_bodies[b])
            {
                m_fixtures[f] = oldFixtures[fixture];
                keptFixtures[fixture] = 1;
            }
        }
    }

    m_joints.assign(size_t(m_plan.jointCount), nullptr);
    for (size_t j = 0; j < m_joints.size(); ++j)
    {
        size_t joint = joints.Find(m_plan.jointStamps[j]);
        if (joint == pe_notFound)
        {
            continue;
        }
        // A body to be made anew is still null in m_bodies, so a joint attached to one fails the
        // comparison below and is made anew as well.
        peJoint* old = m_oldJoints[joint];
        // A joint's kind and bodies never change, so anything else is another joint.
        if (old->m_type == m_plan.jointKinds[j] &&
            old->m_bodyA == m_bodies[size_t(m_plan.jointBodyA[j])] &&
            old->m_bodyB == m_bodies[size_t(m_plan.jointBodyB[j])])
        {
            m_joints[j] = old;
            keptJoints[joint] = 1;
        }
    }

    // What was not kept is doomed, oldest first. A doomed body's fixtures and joints are always
    // doomed with it, since keeping either required its bodies to be kept. Freeing the body later
    // therefore leaves no kept fixture or joint attached to it.
    for (size_t j = 0; j < m_oldJoints.size(); ++j)
    {
        if (keptJoints[j] == 0)
        {
            m_doomedJoints.push_back(m_oldJoints[j]);
        }
    }
    for (size_t f = 0; f < oldFixtures.size(); ++f)
    {
        if (keptFixtures[f] == 0)
        {
            m_doomedFixtures.push_back(oldFixtures[f]);
        }
    }
    for (size_t b = 0; b < m_oldBodies.size(); ++b)
    {
        if (keptBodies[b] == 0)
        {
            m_doomedBodies.push_back(m_oldBodies[b]);
        }
    }
}

// The world is still whole here, so the listeners may read everything they are told about.
void peSnapshotAccess::Restorer::SayGoodbye(peSnapshotListener* listener)
{
    peDestructionListener* destruction = m_world->m_destructionListener;
    if (destruction == nullptr && listener == nullptr)
    {
        return;
    }
    int32& flags = peSnapshotAccess::WorldFlags(m_world);
    // The match tables hold raw pointers into the world, so nothing may be created or destroyed
    // during the callbacks. The lock bit marks the world as it is during a step.
    flags |= peWorld::e_locked;
    if (destruction != nullptr)
    {
        for (peJoint* joint : m_doomedJoints)
        {
            destruction->SayGoodbye(joint);
        }
        for (peFixture* fixture : m_doomedFixtures)
        {
            destruction->SayGoodbye(fixture);
        }
    }
    if (listener != nullptr)
    {
        // Bodies are reported only to the snapshot listener, after the joints and fixtures that go
        // with them.
        for (peBody* body : m_doomedBodies)
        {
            listener->RemovingBody(body);
        }
    }
    // Clearing the bit outright is right, because Restore admits only a world that was not locked.
    flags &= ~peWorld::e_locked;
}

// Empties the world's lists but keeps every body, fixture and joint object allocated, matched or
// doomed. Contacts are the exception: they are never matched, so they are destroyed here and all
// made again by ReadContacts.
void peSnapshotAccess::Restorer::Clear()
{
    peContactManager& contacts = *m_contacts;
    // No listener hears of this: the world is being replaced, not simulated.
    for (peContact* c = contacts.m_contactList; c != nullptr;)
    {
        // Taken first, because the destroy function releases the contact that holds the link.
        peContact* next = c->m_next;
        contacts.m_contactTable.Remove(c);
        // The shape types choose the destroy function, so contacts must go while the fixtures
        // still have their shapes, that is, before the loop over the bodies below.
        peShape::Type typeA = c->m_fixtureA->GetType();
        peShape::Type typeB = c->m_fixtureB->GetType();
        peContact::s_registers[typeA][typeB].destroyFcn(c, m_allocator);
        c = next;
    }
    contacts.m_contactList = nullptr;
    contacts.m_contactCount = 0;
    contacts.ForgetContactArray();

    // Joints are only unlinked. ReadJoints links the matched ones again and FreeDoomed destroys
    // the others.
    m_world->m_jointList = nullptr;
    for (peBody* body : m_oldBodies)
    {
        for (peFixture* f = body->m_fixtureList; f != nullptr; f = f->m_next)
        {
            // The whole tree is replaced below, so the proxies go without touching it.
            f->m_proxyCount = 0;
            // Matched fixtures are emptied too, because ReadBodies gives each one a new shape and
            // new proxies without releasing what was there. The fixture object itself remains,
            // which is why the loop can still follow its m_next.
            f->Destroy(m_allocator);
        }
        body->m_fixtureList = nullptr;
        body->m_fixtureCount = 0;
    }
    m_world->m_bodyList = nullptr;
    m_world->m_bodyCount = 0;
    m_world->m_jointCount = 0;
}

// Only after the objects made again have their memory: none of them then takes the address of
// an object this restore destroyed, which a program that keys its records by address would
// take for the old object.
void peSnapshotAccess::Restorer::FreeDoomed()
{
    // The restored joints are set aside meanwhile, so that destroying a joint finds no gear to
    // tell: no restored gear couples a joint that goes.
    peJoint* restoredJoints = m_world->m_jointList;
    m_world->m_jointList = nullptr;
    // Joints go first, then fixtures, then bodies, so that nothing is destroyed after a body it is
    // attached to.
    for (peJoint* joint : m_doomedJoints)
    {
        peJoint::Destroy(joint, m_allocator);
    }
    m_world->m_jointList = restoredJoints;
    for (peFixture* fixture : m_doomedFixtures)
    {
        // Clear has already released the shape and proxies, so only the object is left. The size
        // given to Free must be the one it was allocated with.
        fixture->~peFixture();
        m_allocator->Free(fixture, int32(sizeof(peFixture)));
    }
    for (peBody* body : m_doomedBodies)
    {
        body->~peBody();
        m_allocator->Free(body, int32(sizeof(peBody)));
    }
}

// Installs the saved tree first, then reads each body with its fixtures and hooks their proxies to
// the tree's leaves. ReadJoints and ReadContacts rely on both the filled m_bodies and those hooks.
void peSnapshotAccess::Restorer::ReadBodies()
{
    peBroadPhase& broadPhase = m_contacts->m_broadPhase;
    peBoxNode* nodes = broadPhase.ReplaceTree(m_plan.nodeCapacity, m_plan.nodeCount, m_plan.root,
                                              m_plan.freeList, m_plan.proxyCount);
    // The copied leaves have null user data until the loop below reaches their proxies. The nodes
    // pointer is used throughout that loop, so nothing in it may make the tree move its pool.
    memcpy(nodes, m_plan.nodes.data(), m_plan.nodes.size() * sizeof(peBoxNode));

    m_reader.Seek(m_plan.bodiesOffset);
    ReadVisitor visit{&m_reader};
    for (int32 b = 0; b < m_plan.bodyCount; ++b)
    {
        peBody* body = m_bodies[size_t(b)];
        // A body with no match starts from a default definition, and the visit below then writes
        // the saved fields over it, just as it does for a matched body.
        if (body == nullptr)
        {
            peBodyDef def;
            body = new (m_allocator->Allocate(int32(sizeof(peBody)))) peBody(&def, m_world);
            m_bodies[size_t(b)] = body;
        }
        body->m_stamp = Stamp(m_plan.bodyStamps, size_t(b));
        peSnapshotAccess::VisitBody(visit, body);
        body->m_world = m_world;
        // In a matched body these lists still lead to the old world's joints and to contacts that
        // Clear destroyed. They start empty and are built up again as joints and contacts are
        // linked.
        body->m_jointList = nullptr;
        body->m_contactList = nullptr;
        // Records run oldest first, so pushing each in front restores the order: records A, B, C
        // give the list C, B, A.
        peListPushFront(m_world->m_bodyList, body);

        int32 fixtureCount = m_reader.I32();
        body->m_fixtureCount = fixtureCount;
        // Fixtures are appended instead, so the list keeps the order of the records. The tail
        // first points at the body's head pointer and then at the last fixture's m_next, which
        // spares the first fixture a special case.
        peFixture** tail = &body->m_fixtureList;
        for (int32 i = 0; i < fixtureCount; ++i)
        {
            size_t index = m_plan.fixtureStart[size_t(b)] + size_t(i);
            peFixture* fixture = m_fixtures[index];
            if (fixture == nullptr)
            {
                fixture = new (m_allocator->Allocate(int32(sizeof(peFixture)))) peFixture();
                m_fixtures[index] = fixture;
            }
            fixture->m_stamp = Stamp(m_plan.fixtureStamps, index);
            peSnapshotAccess::VisitFixture(visit, fixture);
            fixture->m_body = body;
            // A matched fixture still points at its old neighbour, which may be doomed. As the
            // last in the list so far, it must end it.
            fixture->m_next = nullptr;
            fixture->m_shape = peReadShape(m_reader, m_allocator);
            int32 childCount = fixture->m_shape->GetChildCount();
            // There is a slot for every child of the shape, though fewer may be in the tree. For
            // four children and a proxy count of 0, all four slots get the null id and no box or
            // id is read.
            fixture->m_proxies = static_cast<peChildProxy*>(
                m_allocator->Allocate(childCount * int32(sizeof(peChildProxy))));
            fixture->m_proxyCount = m_reader.I32();
            for (int32 child = 0; child < childCount; ++child)
            {
                peChildProxy* proxy = fixture->m_proxies + child;
                proxy->fixture = fixture;
                proxy->childIndex = child;
                proxy->proxyId = peBroadPhase::e_nullProxy;
                if (child < fixture->m_proxyCount)
                {
                    proxy->aabb.lowerBound = m_reader.Vec2();
                    proxy->aabb.upperBound = m_reader.Vec2();
                    proxy->proxyId = m_reader.I32();
                    // The proxy id is the leaf's index in the pool. This link from leaf to proxy
                    // is how ReadContacts gets from a saved id to a fixture and its child.
                    nodes[proxy->proxyId].userData = proxy;
                }
            }
            *tail = fixture;
            tail = &fixture->m_next;
        }
    }
    m_world->m_bodyCount = m_plan.bodyCount;
}

void peSnapshotAccess::Restorer::ReadJoints()
{
    ReadVisitor visit{&m_reader};
    for (int32 j = 0; j < m_plan.jointCount; ++j)
    {
        // Kind and bodies come ahead of the stamp in a joint's record, so they must be read before
        // Stamp is called.
        peJointKind kind = peJointKind(m_reader.U8());
        peBody* bodyA = m_bodies[size_t(m_reader.I32())];
        peBody* bodyB = m_bodies[size_t(m_reader.I32())];
        peJoint* joint = m_joints[size_t(j)];
        if (joint == nullptr)
        {
            joint = peMakeJoint(kind, bodyA, bodyB, m_allocator);
            // Done only for a joint made here; a matched joint skips this step.
            joint->m_userData = nullptr;
            m_joints[size_t(j)] = joint;
        }
        joint->m_stamp = Stamp(m_plan.jointStamps, size_t(j));
        joint->m_bodyA = bodyA;
        joint->m_bodyB = bodyB;
        joint->m_index = 0;
        peSnapshotAccess::VisitJointBase(visit, joint);
        if (kind == peJointKind::gear)
        {
            peGearJoint* gear = static_cast<peGearJoint*>(joint);
            int32 joint1 = m_reader.I32();
            int32 joint2 = m_reader.I32();
            // A negative index marks a coupled joint that is gone. Otherwise the entry is already
            // filled, even for a joint made anew, because a gear is younger than the joints it
            // couples and its record comes after theirs.
            gear->m_joint1 = joint1 >= 0 ? m_joints[size_t(joint1)] : nullptr;
            gear->m_joint2 = joint2 >= 0 ? m_joints[size_t(joint2)] : nullptr;
            // Saved as body indices of their own, so the gear has these bodies even when the
            // joints that led to them are gone.
            gear->m_bodyC = m_bodies[size_t(m_reader.I32())];
            gear->m_bodyD = m_bodies[size_t(m_reader.I32())];
        }
        peSnapshotAccess::VisitJointOfKind(visit, kind, joint);

        m_world->LinkJoint(joint);
    }
    m_world->m_jointCount = m_plan.jointCount;
}

void peSnapshotAccess::Restorer::ReadContacts()
{
    peContactManager& contacts = *m_contacts;
    const peBroadPhase& broadPhase = contacts.m_broadPhase;
    ReadVisitor visit{&m_reader};
    for (int32 c = 0; c < m_plan.contactCount; ++c)
    {
        // The saved id leads to a leaf, and its user data to the proxy that ReadBodies stored
        // there, which names both the fixture and the child. Reading A and B in separate
        // statements fixes their order.
        const peChildProxy* proxyA =
            static_cast<const peChildProxy*>(broadPhase.GetProxyData(m_reader.I32()));
        const peChildProxy* proxyB =
            static_cast<const peChildProxy*>(broadPhase.GetProxyData(m_reader.I32()));
        peFixture* fixtureA = proxyA->fixture;
        peFixture* fixtureB = proxyB->fixture;
        // The check pass admitted only pairs the registry makes in this order, so Create
        // keeps A and B.
        peContact* contact = peContact::Create(fixtureA, proxyA->childIndex, fixtureB,
                                               proxyB->childIndex, m_allocator);

        peSnapshotAccess::VisitContact(visit, contact);
        peManifold& manifold = contact->m_manifold;
        manifold.kind = peManifoldKind(m_reader.U8());
        manifold.pointCount = int32(m_reader.U8());
        manifold.localNormal = m_reader.Vec2();
        manifold.localPoint = m_reader.Vec2();
        // Only the points in use are in the record. With a count of 2 the loop reads two sets of
        // position, two impulses and key, and with 0 it reads none. Entries past the count stay as
        // Create left them.
        for (int32 i = 0; i < manifold.pointCount; ++i)
        {
            peManifoldEntry& point = manifold.points[i];
            point.localPoint = m_reader.Vec2();
            point.normalImpulse = m_reader.F32();
            point.tangentImpulse = m_reader.F32();
            point.id.key = m_reader.U32();
        }

        contacts.LinkContact(contact);
    }
    contacts.m_contactCount = m_plan.contactCount;
}

// The order matters: Match needs the old lists, SayGoodbye the whole world, and Clear must empty
// it before the saved fields are written. World fields, flags, counts and solver fields are then
// read in the order of the payload.
void peSnapshotAccess::Restorer::Run(peSnapshotListener* listener)
{
    Match();
    SayGoodbye(listener);
    Clear();

    ReadVisitor visit{&m_reader};
    peSnapshotAccess::VisitWorld(visit, m_world);
    uint32 flags = m_reader.U32();
    int32& worldFlags = peSnapshotAccess::WorldFlags(m_world);
    worldFlags = int32(flags);
    // Past the counts, which the plan holds already.
    m_reader.Seek(m_reader.Offset() + 8 * sizeof(int32));
    peSnapshotAccess::VisitSolver(visit, m_world);

    ReadBodies();
    ReadJoints();
    ReadContacts();
    FreeDoomed();
    m_contacts->m_broadPhase.ReplaceMoveBuffer(m_plan.moves.data(), m_plan.moveCount);
    // Objects made later must not take a stamp the restored ones hold.
    uint64_t lastStamp = 0;
    for (const std::vector<uint64_t>* stamps :
         {&m_plan.bodyStamps, &m_plan.fixtureStamps, &m_plan.jointStamps})
    {
        for (uint64_t stamp : *stamps)
        {
            // All three lists count, because bodies, fixtures and joints draw their stamps from
            // the same source. Highest stamps of 9, 12 and 7 give 12. A snapshot without objects
            // gives 0.
            lastStamp = peMax(lastStamp, stamp);
        }
    }
    peWorld::KeepStampsAbove(lastStamp);

    if (listener == nullptr)
    {
        return;
    }
    // Reported last, when the doomed objects are freed and all links are in place, so a callback
    // sees the finished world. The indices are positions in the snapshot, and a fixture's index
    // counts within its body.
    for (int32 b = 0; b < m_plan.bodyCount; ++b)
    {
        listener->RestoredBody(m_bodies[size_t(b)], b);
        int32 index = 0;
        for (peFixture* f = m_bodies[size_t(b)]->m_fixtureList; f != nullptr; f = f->m_next)
        {
            listener->RestoredFixture(f, b, index++);
        }
    }
    for (int32 j = 0; j < m_plan.jointCount; ++j)
    {
        listener->RestoredJoint(m_joints[size_t(j)], j);
    }
}

bool peSnapshotAccess::Restore(peWorld* world, const uint8* data, size_t size,
                               peSnapshotListener* listener, std::string* message,
                               peSnapshotMatch match)
{
    // Both failure exits come before a Restorer exists, so a false result leaves the world as it
    // was. The message may be null here.
    if (world->IsLocked())
    {
        if (message != nullptr)
        {
            *message = "the world is locked: snapshots restore between steps";
        }
        return false;
    }
    peSnapshotPlan plan;
    const uint8* payload = nullptr;
    size_t payloadSize = 0;
    if (!peCheckSnapshot(data, size, &plan, &payload, &payloadSize, message))
    {
        return false;
    }
    // The payload points into the caller's data and is not copied, so those bytes must stay valid
    // and unchanged until Run returns.
    Restorer restorer(world, plan, payload, payloadSize, match);
    restorer.Run(listener);
    return true;
}

bool peRestoreSnapshot(peWorld* world, const void* data, size_t size,
                       peSnapshotListener* listener, std::string* message, peSnapshotMatch match)
{
    return peSnapshotAccess::Restore(world, static_cast<const uint8*>(data), size, listener,
                                     message, match);
}
