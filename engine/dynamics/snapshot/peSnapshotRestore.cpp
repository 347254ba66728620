#include "engine/dynamics/snapshot/peSnapshotAccess.h"
#include "engine/dynamics/snapshot/peSnapshotLayout.h"
#include "engine/dynamics/snapshot/peSnapshotPlan.h"

#include "engine/collision/peChainShape.h"
#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/dynamics/peLinkList.h"

#include <algorithm>
#include <new>

using namespace peSnapshotLayout;

namespace
{

// A shape of the saved kind, read in place into block memory as peFixture::Destroy frees it.
peShape* peReadShape(Reader& r, peBlockAllocator* allocator)
{
    peShape::Type type = peShape::Type(r.U8());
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

} // namespace

// The restoring pass. It runs only after peCheckSnapshot accepted the bytes, so it reads
// without checks, and it cannot fail.
class peSnapshotAccess::Restorer
{
public:
    Restorer(peWorld* world, const peSnapshotPlan& plan, const uint8* payload,
                       size_t size)
        : m_world(world), m_plan(plan), m_reader(payload, size),
          m_allocator(&peSnapshotAccess::Allocator(world)),
          m_contacts(&peSnapshotAccess::Contacts(world))
    {
    }

    void Run(peSnapshotListener* listener);

private:
    void Clear();
    void ReadBodies();
    void ReadJoints();
    void ReadContacts();

    peWorld* m_world;
    const peSnapshotPlan& m_plan;
    Reader m_reader;
    peBlockAllocator* m_allocator;
    peContactManager* m_contacts;

    // The objects kept from the world as it was, oldest first, for reuse by index.
    std::vector<peBody*> m_oldBodies;
    std::vector<size_t> m_oldFixtureStart; ///< per old body, into m_oldFixtures; one more at the end
    std::vector<peFixture*> m_oldFixtures;
    std::vector<peJoint*> m_oldJoints;

    std::vector<peBody*> m_bodies;
    std::vector<peJoint*> m_joints;
};

void peSnapshotAccess::Restorer::Clear()
{
    peContactManager& contacts = *m_contacts;
    // No listener hears of this: the world is being replaced, not simulated.
    for (peContact* c = contacts.m_contactList; c != nullptr;)
    {
        peContact* next = c->m_next;
        contacts.m_contactTable.Remove(c);
        peShape::Type typeA = c->m_fixtureA->GetType();
        peShape::Type typeB = c->m_fixtureB->GetType();
        peContact::s_registers[typeA][typeB].destroyFcn(c, m_allocator);
        c = next;
    }
    contacts.m_contactList = nullptr;
    contacts.m_contactCount = 0;

    for (peJoint* j = m_world->m_jointList; j != nullptr; j = j->m_next)
    {
        m_oldJoints.insert(m_oldJoints.begin(), j);
    }
    // Emptied first, so that destroying a joint finds no gear to tell.
    m_world->m_jointList = nullptr;
    for (size_t k = 0; k < m_oldJoints.size(); ++k)
    {
        peJoint* joint = m_oldJoints[k];
        bool keep = k < m_plan.jointKinds.size() && m_plan.jointKinds[k] == joint->m_type;
        if (!keep)
        {
            peJoint::Destroy(joint, m_allocator);
            m_oldJoints[k] = nullptr;
        }
    }

    for (peBody* b = m_world->m_bodyList; b != nullptr; b = b->m_next)
    {
        m_oldBodies.push_back(b);
    }
    std::reverse(m_oldBodies.begin(), m_oldBodies.end());
    for (size_t k = 0; k < m_oldBodies.size(); ++k)
    {
        peBody* body = m_oldBodies[k];
        bool keep = k < size_t(m_plan.bodyCount);
        m_oldFixtureStart.push_back(m_oldFixtures.size());
        for (peFixture* f = body->m_fixtureList; f != nullptr;)
        {
            peFixture* next = f->m_next;
            // The whole tree is replaced below, so the proxies go without touching it.
            f->m_proxyCount = 0;
            f->Destroy(m_allocator);
            if (keep)
            {
                m_oldFixtures.push_back(f);
            }
            else
            {
                f->~peFixture();
                m_allocator->Free(f, int32(sizeof(peFixture)));
            }
            f = next;
        }
        body->m_fixtureList = nullptr;
        body->m_fixtureCount = 0;
        if (!keep)
        {
            body->~peBody();
            m_allocator->Free(body, int32(sizeof(peBody)));
        }
    }
    m_oldFixtureStart.push_back(m_oldFixtures.size());
    m_world->m_bodyList = nullptr;
    m_world->m_bodyCount = 0;
    m_world->m_jointCount = 0;
}

void peSnapshotAccess::Restorer::ReadBodies()
{
    peBroadPhase& broadPhase = m_contacts->m_broadPhase;
    peBoxNode* nodes = broadPhase.ReplaceTree(m_plan.nodeCapacity, m_plan.nodeCount, m_plan.root,
                                              m_plan.freeList, m_plan.proxyCount);
    memcpy(nodes, m_plan.nodes.data(), m_plan.nodes.size() * sizeof(peBoxNode));

    m_reader.Seek(m_plan.bodiesOffset);
    ReadVisitor visit{&m_reader};
    m_bodies.resize(size_t(m_plan.bodyCount));
    for (int32 b = 0; b < m_plan.bodyCount; ++b)
    {
        peBody* body;
        bool reused = size_t(b) < m_oldBodies.size();
        if (reused)
        {
            body = m_oldBodies[size_t(b)];
        }
        else
        {
            peBodyDef def;
            body = new (m_allocator->Allocate(int32(sizeof(peBody)))) peBody(&def, m_world);
        }
        m_bodies[size_t(b)] = body;
        peSnapshotAccess::VisitBody(visit, body);
        body->m_world = m_world;
        body->m_jointList = nullptr;
        body->m_contactList = nullptr;
        peListPushFront(m_world->m_bodyList, body);

        int32 fixtureCount = m_reader.I32();
        body->m_fixtureCount = fixtureCount;
        peFixture** tail = &body->m_fixtureList;
        for (int32 i = 0; i < fixtureCount; ++i)
        {
            peFixture* fixture = nullptr;
            if (reused && m_oldFixtureStart[size_t(b)] + size_t(i) < m_oldFixtureStart[size_t(b) + 1])
            {
                fixture = m_oldFixtures[m_oldFixtureStart[size_t(b)] + size_t(i)];
            }
            else
            {
                fixture = new (m_allocator->Allocate(int32(sizeof(peFixture)))) peFixture();
            }
            peSnapshotAccess::VisitFixture(visit, fixture);
            fixture->m_body = body;
            fixture->m_next = nullptr;
            fixture->m_shape = peReadShape(m_reader, m_allocator);
            int32 childCount = fixture->m_shape->GetChildCount();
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
                    nodes[proxy->proxyId].userData = proxy;
                }
            }
            *tail = fixture;
            tail = &fixture->m_next;
        }
        // Fixtures of the old body beyond the saved ones.
        if (reused)
        {
            for (size_t k = m_oldFixtureStart[size_t(b)] + size_t(fixtureCount);
                 k < m_oldFixtureStart[size_t(b) + 1]; ++k)
            {
                m_oldFixtures[k]->~peFixture();
                m_allocator->Free(m_oldFixtures[k], int32(sizeof(peFixture)));
            }
        }
    }
    m_world->m_bodyCount = m_plan.bodyCount;
}

void peSnapshotAccess::Restorer::ReadJoints()
{
    ReadVisitor visit{&m_reader};
    m_joints.resize(size_t(m_plan.jointCount));
    for (int32 j = 0; j < m_plan.jointCount; ++j)
    {
        peJointKind kind = peJointKind(m_reader.U8());
        peBody* bodyA = m_bodies[size_t(m_reader.I32())];
        peBody* bodyB = m_bodies[size_t(m_reader.I32())];
        peJoint* joint = size_t(j) < m_oldJoints.size() ? m_oldJoints[size_t(j)] : nullptr;
        if (joint == nullptr)
        {
            joint = peMakeJoint(kind, bodyA, bodyB, m_allocator);
            joint->m_userData = nullptr;
        }
        m_joints[size_t(j)] = joint;
        joint->m_bodyA = bodyA;
        joint->m_bodyB = bodyB;
        joint->m_index = 0;
        peSnapshotAccess::VisitJointBase(visit, joint);
        if (kind == peJointKind::gear)
        {
            peGearJoint* gear = static_cast<peGearJoint*>(joint);
            int32 joint1 = m_reader.I32();
            int32 joint2 = m_reader.I32();
            gear->m_joint1 = joint1 >= 0 ? m_joints[size_t(joint1)] : nullptr;
            gear->m_joint2 = joint2 >= 0 ? m_joints[size_t(joint2)] : nullptr;
            gear->m_bodyC = m_bodies[size_t(m_reader.I32())];
            gear->m_bodyD = m_bodies[size_t(m_reader.I32())];
        }
        peSnapshotAccess::VisitJointOfKind(visit, kind, joint);

        // Linked as CreateJoint links: newest first in the world's and the bodies' lists.
        peListPushFront(m_world->m_jointList, joint);
        joint->m_edgeA.joint = joint;
        joint->m_edgeA.other = bodyB;
        peLinkPushFront(bodyA->m_jointList, &joint->m_edgeA);
        joint->m_edgeB.joint = joint;
        joint->m_edgeB.other = bodyA;
        peLinkPushFront(bodyB->m_jointList, &joint->m_edgeB);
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
        for (int32 i = 0; i < manifold.pointCount; ++i)
        {
            peManifoldEntry& point = manifold.points[i];
            point.localPoint = m_reader.Vec2();
            point.normalImpulse = m_reader.F32();
            point.tangentImpulse = m_reader.F32();
            point.id.key = m_reader.U32();
        }

        // Linked as the contact manager links a new pair.
        peBody* bodyA = fixtureA->m_body;
        peBody* bodyB = fixtureB->m_body;
        contact->m_prev = nullptr;
        contact->m_next = contacts.m_contactList;
        if (contacts.m_contactList != nullptr)
        {
            contacts.m_contactList->m_prev = contact;
        }
        contacts.m_contactList = contact;
        contact->m_nodeA.contact = contact;
        contact->m_nodeA.other = bodyB;
        peLinkPushFront(bodyA->m_contactList, &contact->m_nodeA);
        contact->m_nodeB.contact = contact;
        contact->m_nodeB.other = bodyA;
        peLinkPushFront(bodyB->m_contactList, &contact->m_nodeB);
        contacts.m_contactTable.Insert(contact);
    }
    contacts.m_contactCount = m_plan.contactCount;
}

void peSnapshotAccess::Restorer::Run(peSnapshotListener* listener)
{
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
    m_contacts->m_broadPhase.ReplaceMoveBuffer(m_plan.moves.data(), m_plan.moveCount);

    if (listener == nullptr)
    {
        return;
    }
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
                               peSnapshotListener* listener, std::string* message)
{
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
    Restorer restorer(world, plan, payload, payloadSize);
    restorer.Run(listener);
    return true;
}

bool peRestoreSnapshot(peWorld* world, const void* data, size_t size,
                       peSnapshotListener* listener, std::string* message)
{
    return peSnapshotAccess::Restore(world, static_cast<const uint8*>(data), size, listener,
                                     message);
}
