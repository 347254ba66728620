/*
 * Turns a whole world into one run of bytes: a fixed header, the world's settings and counts, then
 * bodies with their fixtures, joints, contacts, the broad-phase tree and its move buffer. One
 * Writer receives it all, both from the direct writes and from the Visit calls that share it, so
 * the order of statements is the format. Pointers can't be stored, so records name each other by
 * list position or proxy id, which is why bodies and joints are numbered on the way. The header's
 * length and checksum depend on everything after them and are patched in last.
 */
#include "engine/dynamics/snapshot/peSnapshotAccess.h"
#include "engine/dynamics/snapshot/peSnapshotLayout.h"

#include "engine/collision/peChainShape.h"
#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"

#include <unordered_map>

using namespace peSnapshotLayout;

namespace
{

// The last element of an intrusive newest-first list: the oldest object.
template <typename Node> Node* peOldest(Node* head)
{
    Node* node = head;
    // An empty list gives null, so callers that walk back over m_prev then do nothing.
    while (node != nullptr && node->GetNext() != nullptr)
    {
        node = node->GetNext();
    }
    return node;
}

// The kind byte leads because it decides which fields follow the radius. Polygons and chains store
// their count before their vertices, since nothing marks the end of an array.
void peWriteShape(Writer& w, const peShape* shape)
{
    w.U8(uint32(shape->GetType()));
    w.F32(shape->m_radius);
    switch (shape->GetType())
    {
    case peShape::e_circle:
    {
        const peCircleShape* circle = static_cast<const peCircleShape*>(shape);
        w.Vec2(circle->m_p);
        break;
    }
    case peShape::e_edge:
    {
        const peEdgeShape* edge = static_cast<const peEdgeShape*>(shape);
        w.Vec2(edge->m_vertex0);
        w.Vec2(edge->m_vertex1);
        w.Vec2(edge->m_vertex2);
        w.Vec2(edge->m_vertex3);
        w.Bool(edge->m_hasVertex0);
        w.Bool(edge->m_hasVertex3);
        break;
    }
    case peShape::e_polygon:
    {
        const pePolygonShape* polygon = static_cast<const pePolygonShape*>(shape);
        w.I32(polygon->m_count);
        w.Vec2(polygon->m_centroid);
        for (int32 i = 0; i < polygon->m_count; ++i)
        {
            w.Vec2(polygon->m_vertices[i]);
            w.Vec2(polygon->m_normals[i]);
        }
        break;
    }
    case peShape::e_chain:
    {
        const peChainShape* chain = static_cast<const peChainShape*>(shape);
        w.I32(chain->m_count);
        for (int32 i = 0; i < chain->m_count; ++i)
        {
            w.Vec2(chain->m_vertices[i]);
        }
        w.Vec2(chain->m_prevVertex);
        w.Vec2(chain->m_nextVertex);
        w.Bool(chain->m_hasPrevVertex);
        w.Bool(chain->m_hasNextVertex);
        break;
    }
    default:
        peAssert(false, "unknown shape kind");
        break;
    }
}

// Nodes are written by slot over the full capacity, free slots included, so that parent, child and
// free-list indices still point at the right slot. Writing just the nodes in use would shift them.
void peWriteTree(Writer& w, const peDynamicTree& tree)
{
    const peBoxNode* nodes = tree.GetNodes();
    int32 capacity = tree.GetNodeCapacity();
    for (int32 i = 0; i < capacity; ++i)
    {
        const peBoxNode& node = nodes[i];
        w.I32(node.height);
        // A negative height marks a free slot. Its link to the next free one is all that matters,
        // as Save writes the head of that list with the counts.
        if (node.height < 0)
        {
            w.I32(node.next);
            continue;
        }
        w.Vec2(node.aabb.lowerBound);
        w.Vec2(node.aabb.upperBound);
        w.I32(node.parent);
        w.I32(node.child1);
        w.I32(node.child2);
    }
}

} // namespace

// Both pointers are used untested and must not be null. The buffer is emptied before the lock
// test, so a refused save leaves no bytes from an earlier one.
bool peSnapshotAccess::Save(const peWorld* constWorld, std::vector<uint8>* bytes)
{
    bytes->clear();
    if (constWorld->IsLocked())
    {
        return false;
    }
    // The visits name members through non-const pointers; nothing here writes through them.
    peWorld* world = const_cast<peWorld*>(constWorld);
    const peContactManager& contacts = world->m_contactManager;
    const peBroadPhase& broadPhase = contacts.m_broadPhase;
    const peDynamicTree& tree = broadPhase.GetTree();

    Writer w(bytes);
    // About what a body with one fixture and three contacts takes, so that most saves grow
    // the buffer once or never.
    w.Reserve(pe_snapshotHeaderBytes + 256 + size_t(world->m_bodyCount) * 176 +
              size_t(contacts.m_contactCount) * 72 + size_t(tree.GetNodeCapacity()) * 28);

    for (char c : pe_magic)
    {
        w.U8(uint8(c));
    }
    w.U32(pe_snapshotFormatVersion);
    w.U32(pe_byteOrderMark);
    w.I32(pe_version.major);
    w.I32(pe_version.minor);
    w.I32(pe_version.revision);
    w.U32(0);
    w.U64(0); // payload length, filled in below
    w.U64(0); // checksum, filled in below
    // The payload size and the checksum's start are both measured from this constant, so a field
    // added above must be matched in it.
    peAssert(w.Size() == pe_snapshotHeaderBytes, "snapshot header size");

    WriteVisitor visit{&w};
    VisitWorld(visit, world);
    // The mask keeps just these two flags; other bits of the world's state stay out of the bytes.
    w.U32(uint32(world->m_flags & (peWorld::e_newFixture | peWorld::e_clearForces)));

    // The records below carry no end markers, so their counts have to come first.
    w.I32(world->m_bodyCount);
    w.I32(world->m_jointCount);
    w.I32(contacts.m_contactCount);
    w.I32(tree.GetNodeCapacity());
    w.I32(tree.GetNodeCount());
    w.I32(tree.GetRoot());
    w.I32(tree.GetFreeList());
    w.I32(broadPhase.GetMoveCount());
    VisitSolver(visit, world);

    // Joints name their bodies and gears their joints by index.
    std::unordered_map<const peBody*, int32> bodyIndex;
    int32 index = 0;
    // Indices follow the order in which bodies are written. For a list Z, Y, X from its head, X
    // gets 0, Y 1 and Z 2.
    for (peBody* b = peOldest(world->m_bodyList); b != nullptr; b = b->m_prev, ++index)
    {
        // Only the joint loop looks bodies up, so a world without joints skips filling the map.
        if (world->m_jointCount > 0)
        {
            bodyIndex[b] = index;
        }
        w.U64(b->m_stamp);
        VisitBody(visit, b);
        w.I32(b->m_fixtureCount);
        // Unlike bodies, joints and contacts, fixtures go out from the head of their list.
        for (peFixture* f = b->m_fixtureList; f != nullptr; f = f->m_next)
        {
            w.U64(f->m_stamp);
            VisitFixture(visit, f);
            peWriteShape(w, f->m_shape);
            w.I32(f->m_proxyCount);
            for (int32 i = 0; i < f->m_proxyCount; ++i)
            {
                const peChildProxy& proxy = f->m_proxies[i];
                peAssert(proxy.childIndex == i && proxy.fixture == f, "proxy records in order");
                w.Vec2(proxy.aabb.lowerBound);
                w.Vec2(proxy.aabb.upperBound);
                w.I32(proxy.proxyId);
            }
        }
    }

    std::unordered_map<const peJoint*, int32> jointIndex;
    index = 0;
    // Numbering takes its own pass because a gear may name a joint that is written after it.
    for (peJoint* j = peOldest(world->m_jointList); j != nullptr; j = j->m_prev, ++index)
    {
        jointIndex[j] = index;
    }
    for (peJoint* j = peOldest(world->m_jointList); j != nullptr; j = j->m_prev)
    {
        w.U8(uint32(j->m_type));
        // Both bodies must be in the world's list: operator[] would quietly give an unlisted one
        // index 0.
        w.I32(bodyIndex[j->m_bodyA]);
        w.I32(bodyIndex[j->m_bodyB]);
        w.U64(j->m_stamp);
        VisitJointBase(visit, j);
        if (j->m_type == peJointKind::gear)
        {
            peGearJoint* gear = static_cast<peGearJoint*>(j);
            // Index 0 is a real joint, so -1 stands for none.
            w.I32(gear->m_joint1 != nullptr ? jointIndex[gear->m_joint1] : -1);
            w.I32(gear->m_joint2 != nullptr ? jointIndex[gear->m_joint2] : -1);
            w.I32(bodyIndex[gear->m_bodyC]);
            w.I32(bodyIndex[gear->m_bodyD]);
        }
        VisitJointOfKind(visit, j->m_type, j);
    }

    for (peContact* c = peOldest(contacts.m_contactList); c != nullptr; c = c->m_prev)
    {
        // The two proxy ids identify a contact's fixtures and child shapes at once, matching the
        // ids stored with each fixture above.
        w.I32(c->m_fixtureA->m_proxies[c->m_indexA].proxyId);
        w.I32(c->m_fixtureB->m_proxies[c->m_indexB].proxyId);
        VisitContact(visit, c);
        const peManifold& manifold = c->m_manifold;
        // A manifold without points was never filled in (or is not read again before it is):
        // its other fields are written as zeros.
        bool filled = manifold.pointCount > 0;
        w.U8(filled ? uint32(manifold.kind) : 0u);
        w.U8(uint32(manifold.pointCount));
        w.Vec2(filled ? manifold.localNormal : peVec2_zero);
        w.Vec2(filled ? manifold.localPoint : peVec2_zero);
        // Just the points in use are written, so a contact record's length varies with pointCount.
        for (int32 i = 0; i < manifold.pointCount; ++i)
        {
            const peManifoldEntry& point = manifold.points[i];
            w.Vec2(point.localPoint);
            w.F32(point.normalImpulse);
            w.F32(point.tangentImpulse);
            w.U32(point.id.key);
        }
    }

    peWriteTree(w, tree);
    const int32* moves = broadPhase.GetMoveBuffer();
    for (int32 i = 0; i < broadPhase.GetMoveCount(); ++i)
    {
        w.I32(moves[i]);
    }

    // This must follow the last payload write. The checksum covers only bytes after the header, so
    // patching the two header fields does not change it.
    size_t payload = w.Size() - pe_snapshotHeaderBytes;
    w.PutAt<uint64_t>(pe_payloadSizeOffset, uint64_t(payload));
    w.PutAt<uint64_t>(pe_checksumOffset,
                      peSnapshotBytes::Checksum(w.Data() + pe_snapshotHeaderBytes, payload));
    w.Finish();
    return true;
}

bool peSaveSnapshot(const peWorld* world, std::vector<uint8>* bytes)
{
    return peSnapshotAccess::Save(world, bytes);
}
