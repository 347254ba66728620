/*
 * Builds, refreshes and frees the contact between two fixtures, choosing the concrete class from a
 * table indexed by their two shape kinds. Create fills the table on first use and Destroy looks up
 * the matching destroy function in it. A refresh evaluates the manifold, carries impulses over
 * from the old one, then updates the flags, and may wake bodies and call the listener. Update does
 * this in one call; ComputeManifold and ApplyManifold split it into a calculation and a commit,
 * while UpdateManifold stores the result but leaves waking and callbacks out.
 */
#include "engine/dynamics/contacts/peContact.h"

#include "engine/collision/peShapeOverlap.h"
#include "engine/common/peBlockAllocator.h"
#include "engine/dynamics/contacts/peChainAndCircleContact.h"
#include "engine/dynamics/contacts/peChainAndPolygonContact.h"
#include "engine/dynamics/contacts/peCircleContact.h"
#include "engine/dynamics/contacts/peEdgeAndCircleContact.h"
#include "engine/dynamics/contacts/peEdgeAndPolygonContact.h"
#include "engine/dynamics/contacts/pePolygonAndCircleContact.h"
#include "engine/dynamics/contacts/pePolygonContact.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorldCallbacks.h"

#include <new>

// Indexed [kind of A][kind of B]. Create takes a null createFcn to mean that the pair makes no
// contact.
peContactRegister peContact::s_registers[peShape::e_typeCount][peShape::e_typeCount];
// Read by the assertion in Destroy; what makes the registration run once is the local static in
// Create.
bool peContact::s_initialized = false;

namespace
{

// Every concrete class is made and freed the same way; only its type differs.
template <typename T>
peContact* peCreateContact(peFixture* fixtureA, int32 indexA, peFixture* fixtureB, int32 indexB,
                           peBlockAllocator* allocator)
{
    void* memory = allocator->Allocate(sizeof(T));
    return new (memory) T(fixtureA, indexA, fixtureB, indexB);
}

// T must be the class the contact was created as: it sets the size handed back to the allocator,
// which has to equal the size allocated.
template <typename T> void peDestroyContact(peContact* contact, peBlockAllocator* allocator)
{
    static_cast<T*>(contact)->~T();
    allocator->Free(contact, sizeof(T));
}

} // namespace

// Registers a class under both orders of its kinds. The primary entry is the order its constructor
// expects; the mirrored one tells Create to swap the fixtures.
void peContact::AddType(peContactCreateFcn* createFcn, peContactDestroyFcn* destroyFcn,
                        peShape::Type typeA, peShape::Type typeB)
{
    peAssert(0 <= typeA && typeA < peShape::e_typeCount, "shape kind out of range");
    peAssert(0 <= typeB && typeB < peShape::e_typeCount, "shape kind out of range");

    s_registers[typeA][typeB].createFcn = createFcn;
    s_registers[typeA][typeB].destroyFcn = destroyFcn;
    s_registers[typeA][typeB].primary = true;

    // For equal kinds both orders are the same entry, and the mirrored write would turn its
    // primary flag back to false.
    if (typeA != typeB)
    {
        s_registers[typeB][typeA].createFcn = createFcn;
        s_registers[typeB][typeA].destroyFcn = destroyFcn;
        s_registers[typeB][typeA].primary = false;
    }
}

// The kinds are given in the order each class takes its fixtures. Pairs left out, such as edge
// with edge or chain with edge, get no contact.
void peContact::InitializeRegisters()
{
    AddType(peCreateContact<peCircleContact>, peDestroyContact<peCircleContact>, peShape::e_circle,
            peShape::e_circle);
    AddType(peCreateContact<pePolygonAndCircleContact>, peDestroyContact<pePolygonAndCircleContact>,
            peShape::e_polygon, peShape::e_circle);
    AddType(peCreateContact<pePolygonContact>, peDestroyContact<pePolygonContact>,
            peShape::e_polygon, peShape::e_polygon);
    AddType(peCreateContact<peEdgeAndCircleContact>, peDestroyContact<peEdgeAndCircleContact>,
            peShape::e_edge, peShape::e_circle);
    AddType(peCreateContact<peEdgeAndPolygonContact>, peDestroyContact<peEdgeAndPolygonContact>,
            peShape::e_edge, peShape::e_polygon);
    AddType(peCreateContact<peChainAndCircleContact>, peDestroyContact<peChainAndCircleContact>,
            peShape::e_chain, peShape::e_circle);
    AddType(peCreateContact<peChainAndPolygonContact>, peDestroyContact<peChainAndPolygonContact>,
            peShape::e_chain, peShape::e_polygon);
}

// Returns null for a pair without a contact class. The contact may hold the fixtures in the
// opposite order to the arguments, so read them back from the contact.
peContact* peContact::Create(peFixture* fixtureA, int32 indexA, peFixture* fixtureB, int32 indexB,
                             peBlockAllocator* allocator)
{
    // Filled once, under the guard of a local static: worlds stepped on several threads may
    // make their first contacts at the same time.
    static const bool registered = [] {
        InitializeRegisters();
        s_initialized = true;
        return true;
    }();
    peNotUsed(registered);

    peShape::Type typeA = fixtureA->GetType();
    peShape::Type typeB = fixtureB->GetType();
    peAssert(0 <= typeA && typeA < peShape::e_typeCount, "shape kind out of range");
    peAssert(0 <= typeB && typeB < peShape::e_typeCount, "shape kind out of range");

    const peContactRegister& entry = s_registers[typeA][typeB];
    if (entry.createFcn == nullptr)
    {
        return nullptr;
    }
    // Example: a circle passed with a polygon finds the mirrored entry, so the polygon becomes
    // fixture A, and the child indices are swapped along with the fixtures.
    if (entry.primary)
    {
        return entry.createFcn(fixtureA, indexA, fixtureB, indexB, allocator);
    }
    return entry.createFcn(fixtureB, indexB, fixtureA, indexA, allocator);
}

// Both fixtures and their bodies must still exist, since their kinds select the destroy function.
void peContact::Destroy(peContact* contact, peBlockAllocator* allocator)
{
    peAssert(s_initialized, "contact destroyed before any was created");

    peFixture* fixtureA = contact->m_fixtureA;
    peFixture* fixtureB = contact->m_fixtureB;

    // Bodies that were touching may have been holding each other up, so they must not sleep on
    // once the contact is gone.
    if (contact->m_manifold.pointCount > 0)
    {
        fixtureA->GetBody()->SetAwake(true);
        fixtureB->GetBody()->SetAwake(true);
    }

    peShape::Type typeA = fixtureA->GetType();
    peShape::Type typeB = fixtureB->GetType();
    peContactDestroyFcn* destroyFcn = s_registers[typeA][typeB].destroyFcn;
    peAssert(destroyFcn != nullptr, "no contact class for these shape kinds");
    destroyFcn(contact, allocator);
}

peContact::peContact(peFixture* fixtureA, int32 indexA, peFixture* fixtureB, int32 indexB)
{
    // Assigns the whole word, so it has to come before UpdateSensorFlag, which changes a single
    // bit of it.
    m_flags = e_enabledFlag;

    m_fixtureA = fixtureA;
    m_fixtureB = fixtureB;

    m_indexA = indexA;
    m_indexB = indexB;

    m_manifold.pointCount = 0;

    m_prev = nullptr;
    m_next = nullptr;

    m_nodeA.contact = nullptr;
    m_nodeA.prev = nullptr;
    m_nodeA.next = nullptr;
    m_nodeA.other = nullptr;

    m_nodeB.contact = nullptr;
    m_nodeB.prev = nullptr;
    m_nodeB.next = nullptr;
    m_nodeB.other = nullptr;

    m_toiCount = 0;
    m_toi = 0.0f;
    m_arrayIndex = -1;

    // The mixed values are stored: a later change to a fixture's friction or restitution reaches
    // this contact through ResetFriction or ResetRestitution.
    m_friction = peMixFriction(m_fixtureA->GetFriction(), m_fixtureB->GetFriction());
    m_restitution = peMixRestitution(m_fixtureA->GetRestitution(), m_fixtureB->GetRestitution());

    m_tangentSpeed = 0.0f;

    UpdateSensorFlag();
    UpdateImpactPair();
}

// True if at least one body is a bullet or is not dynamic; two ordinary dynamic bodies give false.
// The result is cached, so it goes stale if a body's type or bullet flag changes without another
// call.
void peContact::UpdateImpactPair()
{
    const peBody* bodyA = m_fixtureA->GetBody();
    const peBody* bodyB = m_fixtureB->GetBody();
    m_impactPair = bodyA->IsBullet() || bodyA->GetType() != pe_dynamicBody || bodyB->IsBullet() ||
                   bodyB->GetType() != pe_dynamicBody;
}

void peContact::UpdateSensorFlag()
{
    if (m_fixtureA->IsSensor() || m_fixtureB->IsSensor())
    {
        m_flags |= e_sensorFlag;
    }
    else
    {
        m_flags &= ~e_sensorFlag;
    }
}

// Uses the bodies' current transforms with the stored manifold, so the result follows any movement
// since the last evaluation.
void peContact::GetWorldManifold(peWorldManifold* worldManifold) const
{
    const peBody* bodyA = m_fixtureA->GetBody();
    const peBody* bodyB = m_fixtureB->GetBody();
    const peShape* shapeA = m_fixtureA->GetShape();
    const peShape* shapeB = m_fixtureB->GetShape();

    worldManifold->Initialize(&m_manifold, bodyA->GetTransform(), shapeA->m_radius,
                              bodyB->GetTransform(), shapeB->m_radius);
}

// Disabling lasts until the next update, where SetUpdated sets the flag again. PreSolve runs after
// that, so a listener can disable the contact there for the current step.
void peContact::SetEnabled(bool flag)
{
    if (flag)
    {
        m_flags |= e_enabledFlag;
    }
    else
    {
        m_flags &= ~e_enabledFlag;
    }
}

void peContact::ResetFriction()
{
    m_friction = peMixFriction(m_fixtureA->GetFriction(), m_fixtureB->GetFriction());
}

void peContact::ResetRestitution()
{
    m_restitution = peMixRestitution(m_fixtureA->GetRestitution(), m_fixtureB->GetRestitution());
}

// Fills manifold and returns whether the shapes touch, without changing flags or waking bodies.
// The two manifolds must be separate objects, because the old impulses are read after the new
// points are written.
inline bool peContact::EvaluateManifold(peManifold* manifold, const peManifold& oldManifold)
{
    peBody* bodyA = m_fixtureA->GetBody();
    peBody* bodyB = m_fixtureB->GetBody();
    const peTransform& xfA = bodyA->GetTransform();
    const peTransform& xfB = bodyB->GetTransform();

    if (HasSensor())
    {
        // Sensors only detect overlap; they never get points to solve.
        manifold->pointCount = 0;
        const peShape* shapeA = m_fixtureA->GetShape();
        const peShape* shapeB = m_fixtureB->GetShape();
        return peTestOverlap(shapeA, m_indexA, shapeB, m_indexB, xfA, xfB);
    }

    Evaluate(manifold, xfA, xfB);

    // Points that persist keep their impulses, so warm starting resumes
    // where the last step ended.
    for (int32 i = 0; i < manifold->pointCount; ++i)
    {
        peManifoldEntry* newPoint = manifold->points + i;
        // A point with no match in the old manifold starts from zero. With old keys 5 and 9 and
        // new keys 9 and 12, the first new point takes the impulses of 9 and the second keeps
        // zero.
        newPoint->normalImpulse = 0.0f;
        newPoint->tangentImpulse = 0.0f;
        uint32 newKey = newPoint->id.key;

        for (int32 j = 0; j < oldManifold.pointCount; ++j)
        {
            const peManifoldEntry* oldPoint = oldManifold.points + j;
            if (oldPoint->id.key == newKey)
            {
                newPoint->normalImpulse = oldPoint->normalImpulse;
                newPoint->tangentImpulse = oldPoint->tangentImpulse;
                break;
            }
        }
    }
    return manifold->pointCount > 0;
}

// Stores the new touching state and returns the previous one, which callers compare to detect a
// change.
inline bool peContact::SetUpdated(bool touching)
{
    // What a listener set in the last pre-solve holds for one step only.
    m_tangentSpeed = 0.0f;
    m_flags |= e_enabledFlag;

    bool wasTouching = (m_flags & e_touchingFlag) == e_touchingFlag;
    if (touching)
    {
        m_flags |= e_touchingFlag;
    }
    else
    {
        m_flags &= ~e_touchingFlag;
    }
    return wasTouching;
}

// Expects m_manifold to hold the new manifold already, as the listener is handed this contact.
// Sensors get begin and end calls but no PreSolve, and they wake nobody.
inline void peContact::Finish(bool touching, const peManifold* oldManifold, peContactListener* listener)
{
    bool wasTouching = SetUpdated(touching);
    bool sensor = HasSensor();
    // Only a change of state wakes the bodies; waking them on each touching update would keep a
    // resting pair from ever sleeping.
    if (touching != wasTouching && !sensor)
    {
        m_fixtureA->GetBody()->SetAwake(true);
        m_fixtureB->GetBody()->SetAwake(true);
    }

    if (listener == nullptr)
    {
        return;
    }

    if (wasTouching == false && touching)
    {
        listener->BeginContact(this);
    }

    if (wasTouching && touching == false)
    {
        listener->EndContact(this);
    }

    // Runs on each touching update, not just the first, and after BeginContact when both apply.
    if (sensor == false && touching)
    {
        listener->PreSolve(this, oldManifold);
    }
}

// Writes its result to the caller's manifold and leaves the stored one alone; ApplyManifold
// commits it later.
bool peContact::ComputeManifold(peManifold* manifold, const peManifold& oldManifold)
{
    return EvaluateManifold(manifold, oldManifold);
}

// Returns true when a non-sensor contact began or stopped touching. That is the case in which
// Finish would wake both bodies, which is not done here.
bool peContact::UpdateManifold()
{
    // A copy is needed because the evaluation overwrites m_manifold in place while still reading
    // the old impulses.
    peManifold oldManifold = m_manifold;
    bool touching = EvaluateManifold(&m_manifold, oldManifold);
    bool wasTouching = SetUpdated(touching);
    return touching != wasTouching && !HasSensor();
}

void peContact::Update(peContactListener* listener)
{
    peManifold oldManifold = m_manifold;
    bool touching = EvaluateManifold(&m_manifold, oldManifold);
    Finish(touching, &oldManifold, listener);
}

// The manifold should already carry its impulses, as ComputeManifold leaves it, since no matching
// of points is done here.
void peContact::ApplyManifold(const peManifold& manifold, bool touching,
                              peContactListener* listener)
{
    peManifold oldManifold = m_manifold;
    m_manifold = manifold;
    Finish(touching, &oldManifold, listener);
}

