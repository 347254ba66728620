#ifndef PE_WORLD_CALLBACKS_H
#define PE_WORLD_CALLBACKS_H

#include "engine/common/peMath.h"

class peContact;
class peFixture;
class peJoint;
struct peManifold;

/// Told about joints and fixtures that DestroyBody removes implicitly, just before
/// they go. Explicit DestroyJoint and DestroyFixture calls are not reported.
class peDestructionListener
{
public:
    virtual ~peDestructionListener() {}

    /// The joint is about to be destroyed with one of its bodies.
    virtual void SayGoodbye(peJoint* joint) = 0;

    /// The fixture is about to be destroyed with its body.
    virtual void SayGoodbye(peFixture* fixture) = 0;
};

/// Decides whether two fixtures of bodies that may collide at all get a contact.
class peContactFilter
{
public:
    virtual ~peContactFilter() {}

    /// The default rule: a shared non-zero group decides (positive collides,
    /// negative never); otherwise each mask must accept the other's category.
    virtual bool ShouldCollide(peFixture* fixtureA, peFixture* fixtureB);
};

/// The impulses the solver applied at a contact's manifold points in one step.
struct peContactImpulse
{
    float32 normalImpulses[pe_manifoldPointCount];  ///< N·s along the normal, per point
    float32 tangentImpulses[pe_manifoldPointCount]; ///< N·s along the tangent, per point
    int32 count; ///< points solved; entries beyond it are unspecified
};

/// Receives contact events during the world step. The world is locked while these
/// run: defer creating or destroying anything until Step returns.
class peContactListener
{
public:
    virtual ~peContactListener() {}

    /// Two fixtures began touching.
    virtual void BeginContact(peContact* contact) { peNotUsed(contact); }

    /// Two fixtures stopped touching, or their touching contact is being destroyed.
    virtual void EndContact(peContact* contact) { peNotUsed(contact); }

    /// A touching non-sensor contact is about to be solved; it may be disabled for
    /// this step. oldManifold is the manifold before this update.
    virtual void PreSolve(peContact* contact, const peManifold* oldManifold)
    {
        peNotUsed(contact);
        peNotUsed(oldManifold);
    }

    /// The impulses the solver applied to a contact this step.
    virtual void PostSolve(peContact* contact, const peContactImpulse* impulse)
    {
        peNotUsed(contact);
        peNotUsed(impulse);
    }

    /// Whether PostSolve may change the world (a body's velocity or sleep, a contact's
    /// state) or read bodies other than the contact's two. Serially each island is reported
    /// before the next is solved, so such a change reaches the islands after it. A listener
    /// whose PostSolve only reads the contact, the impulse and the contact's bodies may
    /// return false: a world on several workers then solves separate islands side by side
    /// and delivers every report afterwards, in the serial order, with the same results.
    virtual bool PostSolveChangesWorld() const { return true; }
};

/// Receives the fixtures found by peWorld::QueryAABB.
class peQueryCallback
{
public:
    virtual ~peQueryCallback() {}

    /// A fixture whose fat box overlaps the query box; return false to stop the query.
    virtual bool ReportFixture(peFixture* fixture) = 0;
};

/// Receives the fixtures hit by peWorld::RayCast, in no particular order.
/// The hit a closest-hit ray cast found (peWorld::RayCastClosest).
struct peRayCastHit
{
    peFixture* fixture = nullptr; ///< the fixture hit
    peVec2 point;                 ///< where, in world coordinates (metres)
    peVec2 normal;                ///< the surface's unit normal there, facing the ray's start
    float32 fraction = 0.0f;      ///< where along the segment, 0 at its start and 1 at its end
};

class peRayCastCallback
{
public:
    virtual ~peRayCastCallback() {}

    /// A hit at point (world, metres) with unit normal, at fraction of the whole
    /// segment. Return a negative value to ignore this fixture, 0 to stop, a fraction
    /// to clip the ray there (the given one finds the closest hit), or 1 to go on.
    virtual float32 ReportFixture(peFixture* fixture, const peVec2& point, const peVec2& normal,
                                  float32 fraction) = 0;
};

/// The filter every contact manager starts with.
extern peContactFilter pe_defaultFilter;
/// The listener every contact manager starts with; it ignores every event.
extern peContactListener pe_defaultListener;

#endif
