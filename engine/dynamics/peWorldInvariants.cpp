// The world's consistency check: every rule the step and the editing calls rely on,
// walked over the whole world. Used by tests and the API fuzzer after every call.

#include "engine/collision/peShape.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/joints/peJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"

namespace
{

// Velocities are tested along with the pose, because a NaN or infinity can sit in a velocity while
// the transform is still finite.
bool IsFiniteState(const peBody* body)
{
    const peTransform& xf = body->GetTransform();
    return xf.p.IsValid() && peIsValid(xf.q.s) && peIsValid(xf.q.c) &&
           peIsValid(body->GetAngle()) && body->GetWorldCenter().IsValid() &&
           body->GetLinearVelocity().IsValid() && peIsValid(body->GetAngularVelocity());
}

// Whether link is in the contact list that starts at head.
bool IsLinked(const peContactLink* head, const peContactLink* link)
{
    // Links are compared by address, so another link to the same contact does not count; an empty
    // list gives false.
    for (const peContactLink* l = head; l != nullptr; l = l->next)
    {
        if (l == link)
        {
            return true;
        }
    }
    return false;
}

} // namespace

// Stops at the first broken rule and returns its message, a string literal the caller must not
// free; null means every check passed. The order matters, as later checks use what earlier ones
// have established.
const char* peWorld::FindBrokenInvariant() const
{
    if (IsLocked())
    {
        return "the world is locked between calls";
    }

    // States first: a non-finite one also spoils the boxes of the tree.
    for (const peBody* b = m_bodyList; b != nullptr; b = b->m_next)
    {
        if (!IsFiniteState(b))
        {
            return "a body's state is not finite";
        }
    }

    const peBroadPhase& broadPhase = m_contactManager.m_broadPhase;
    // The tree is validated before the fixture walk below asks it for proxy data and boxes.
    if (!broadPhase.Validate())
    {
        return "the broad-phase tree is unsound";
    }

    int32 bodies = 0;
    int32 proxies = 0;
    for (const peBody* b = m_bodyList; b != nullptr; b = b->m_next)
    {
        ++bodies;
        if (b->m_world != this)
        {
            return "a listed body belongs to another world";
        }
        int32 fixtures = 0;
        for (const peFixture* f = b->m_fixtureList; f != nullptr; f = f->m_next)
        {
            ++fixtures;
            if (f->m_body != b)
            {
                return "a fixture is listed by a body it does not name";
            }
            // An inactive body keeps its fixtures but no proxies: a shape with 5 children needs 5
            // proxies on an active body and 0 on an inactive one.
            const int32 expected = b->IsActive() ? f->m_shape->GetChildCount() : 0;
            if (f->m_proxyCount != expected)
            {
                return "a fixture's proxies do not match its body's activity and shape";
            }
            for (int32 i = 0; i < f->m_proxyCount; ++i)
            {
                const peChildProxy* proxy = f->m_proxies + i;
                // Ownership must hold both ways: the tree's data has to be the address of this
                // very array element. The sign of the id is tested first, so a negative id never
                // reaches GetProxyData.
                if (proxy->fixture != f || proxy->childIndex != i || proxy->proxyId < 0 ||
                    broadPhase.GetProxyData(proxy->proxyId) != proxy)
                {
                    return "a fixture's proxy is not the broad-phase's";
                }
                if (!broadPhase.GetProxyBox(proxy->proxyId).Contains(proxy->aabb))
                {
                    return "a proxy's fat box does not hold its fixture's box";
                }
            }
            proxies += f->m_proxyCount;
        }
        if (fixtures != b->m_fixtureCount)
        {
            return "a body's fixture count is not its list's length";
        }
        for (const peContactLink* link = b->m_contactList; link != nullptr; link = link->next)
        {
            const peContact* c = link->contact;
            const peBody* a = c->m_fixtureA->m_body;
            const peBody* o = c->m_fixtureB->m_body;
            // Either end may hold the link, but it must name the opposite one: for a contact of
            // bodies P and Q, P's link names Q and Q's names P.
            if (!((a == b && link->other == o) || (o == b && link->other == a)))
            {
                return "a body's contact link names the wrong bodies";
            }
        }
        for (const peJointLink* link = b->m_jointList; link != nullptr; link = link->next)
        {
            const peJoint* j = link->joint;
            if (!((j->m_bodyA == b && link->other == j->m_bodyB) ||
                  (j->m_bodyB == b && link->other == j->m_bodyA)))
            {
                return "a body's joint link names the wrong bodies";
            }
        }
    }
    // SolveIslandsInParallel sizes its body arrays by this count but fills them by walking the
    // list, so the two must agree.
    if (bodies != m_bodyCount)
    {
        return "the body count is not the body list's length";
    }
    // Each fixture proxy was already found in the tree, so 7 counted here against 8 there means
    // one was left without an owner.
    if (proxies != broadPhase.GetProxyCount())
    {
        return "the broad-phase holds proxies no fixture owns";
    }

    int32 contacts = 0;
    for (const peContact* c = m_contactManager.m_contactList; c != nullptr; c = c->m_next)
    {
        ++contacts;
        const peBody* bodyA = c->m_fixtureA->m_body;
        const peBody* bodyB = c->m_fixtureB->m_body;
        if (bodyA == nullptr || bodyB == nullptr || bodyA->m_world != this ||
            bodyB->m_world != this)
        {
            return "a contact's fixture is not on a body of this world";
        }
        // The key includes the child indices, so two children of one shape touching the same
        // fixture have separate entries.
        if (!m_contactManager.m_contactTable.Contains(c->m_fixtureA, c->m_indexA, c->m_fixtureB,
                                                      c->m_indexB))
        {
            return "a listed contact is missing from the contact table";
        }
        // The converse of the link walk above: there each listed link named the right bodies, here
        // the contact's own two nodes must be in those lists.
        if (!IsLinked(bodyA->m_contactList, &c->m_nodeA) ||
            !IsLinked(bodyB->m_contactList, &c->m_nodeB))
        {
            return "a contact is not linked from both its bodies";
        }
        // GatherImpactIsland skips contacts that carry this flag, so a leftover could keep a
        // touching contact out of an island.
        if ((c->m_flags & peContact::e_islandFlag) != 0)
        {
            return "a contact carries an island flag outside the step";
        }
        // Worked out afresh from the bodies, because MayNeedImpact trusts the stored mark. A
        // bullet against an ordinary dynamic body gives true, two ordinary dynamic bodies false.
        bool impactPair = bodyA->IsBullet() || bodyA->GetType() != pe_dynamicBody ||
                          bodyB->IsBullet() || bodyB->GetType() != pe_dynamicBody;
        if (c->m_impactPair != impactPair)
        {
            return "a contact's impact pair mark disagrees with its bodies";
        }
    }
    // SolveTOI sizes its candidate array from this count, so it must not fall behind the list.
    if (contacts != m_contactManager.m_contactCount ||
        contacts != m_contactManager.m_contactTable.GetCount())
    {
        return "the contact list, its count and the contact table disagree";
    }

    int32 joints = 0;
    for (const peJoint* j = m_jointList; j != nullptr; j = j->m_next)
    {
        ++joints;
        if (j->m_bodyA == nullptr || j->m_bodyB == nullptr || j->m_bodyA->m_world != this ||
            j->m_bodyB->m_world != this)
        {
            return "a joint's body is not of this world";
        }
        if (j->m_edgeA.joint != j || j->m_edgeB.joint != j)
        {
            return "a joint's links do not name it";
        }
    }
    if (joints != m_jointCount)
    {
        return "the joint count is not the joint list's length";
    }

    return nullptr;
}
