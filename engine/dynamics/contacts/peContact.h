#ifndef PE_CONTACT_H
#define PE_CONTACT_H

#include "engine/collision/peManifold.h"
#include "engine/collision/peShape.h"
#include "engine/common/peMath.h"

class peBlockAllocator;
class peBody;
class peContact;
class peContactListener;
class peContactManager;
class peContactSolver;
class peFixture;
class peIsland;
class peWorld;

/// Friction of a contact from its fixtures' frictions: their geometric mean.
inline float32 peMixFriction(float32 friction1, float32 friction2)
{
    return peSqrt(friction1 * friction2);
}

/// Restitution of a contact from its fixtures' restitutions: the larger one.
inline float32 peMixRestitution(float32 restitution1, float32 restitution2)
{
    return restitution1 > restitution2 ? restitution1 : restitution2;
}

/// Makes a contact of one concrete class; null when it cannot.
typedef peContact* peContactCreateFcn(peFixture* fixtureA, int32 indexA, peFixture* fixtureB,
                                      int32 indexB, peBlockAllocator* allocator);
/// Runs a concrete contact's destructor and returns its block.
typedef void peContactDestroyFcn(peContact* contact, peBlockAllocator* allocator);

/// One registry entry: how to make and free the contact of a pair of shape kinds.
struct peContactRegister
{
    peContactCreateFcn* createFcn;
    peContactDestroyFcn* destroyFcn;
    bool primary; ///< false: the fixtures are exchanged before creation
};

/// One end of a contact in a body's contact list. Link A sits in fixture A's
/// body's list with other = fixture B's body, link B the other way round.
struct peContactLink
{
    peBody* other;       ///< the body at the other end
    peContact* contact;  ///< the owning contact
    peContactLink* prev; ///< previous link in the owning body's list
    peContactLink* next; ///< next link in the owning body's list
};

/// A pair of fixture children whose fat boxes overlap and that passed
/// filtering. Fixture A always has the shape kind of the concrete class's
/// first shape. The manifold's impulses carry over between updates for points
/// whose feature ids match.
class peContact
{
    // Saves and restores the whole state for snapshots (engine/dynamics/snapshot).
    friend class peSnapshotAccess;

public:
    /// The current manifold in the shapes' local frames.
    peManifold* GetManifold() { return &m_manifold; }
    const peManifold* GetManifold() const { return &m_manifold; }

    /// The manifold in world coordinates at the bodies' current transforms.
    void GetWorldManifold(peWorldManifold* worldManifold) const;

    /// True when the last update found the shapes touching.
    bool IsTouching() const { return (m_flags & e_touchingFlag) == e_touchingFlag; }

    /// Leaves the contact out of (or back in) this step's solve; every update enables it again.
    void SetEnabled(bool flag);
    bool IsEnabled() const { return (m_flags & e_enabledFlag) == e_enabledFlag; }

    /// The next contact in the world's contact list.
    peContact* GetNext() { return m_next; }
    const peContact* GetNext() const { return m_next; }

    peFixture* GetFixtureA() { return m_fixtureA; }
    const peFixture* GetFixtureA() const { return m_fixtureA; }
    /// Child of fixture A's shape (a chain's edge index; 0 otherwise).
    int32 GetChildIndexA() const { return m_indexA; }

    peFixture* GetFixtureB() { return m_fixtureB; }
    const peFixture* GetFixtureB() const { return m_fixtureB; }
    /// Child of fixture B's shape.
    int32 GetChildIndexB() const { return m_indexB; }

    /// Asks the contact manager to re-run filtering before the next update.
    void FlagForFiltering() { m_flags |= e_filterFlag; }

    /// Overrides the mixed friction until reset.
    void SetFriction(float32 friction) { m_friction = friction; }
    float32 GetFriction() const { return m_friction; }
    /// Back to the mix of the two fixtures' frictions.
    void ResetFriction();

    /// Overrides the mixed restitution until reset.
    void SetRestitution(float32 restitution) { m_restitution = restitution; }
    float32 GetRestitution() const { return m_restitution; }
    /// Back to the mix of the two fixtures' restitutions.
    void ResetRestitution();

    /// Surface speed along the tangent the solver aims for (m/s); holds for the current step.
    void SetTangentSpeed(float32 speed) { m_tangentSpeed = speed; }
    float32 GetTangentSpeed() const { return m_tangentSpeed; }

    /// Computes the manifold of the pair at the given transforms.
    virtual void Evaluate(peManifold* manifold, const peTransform& xfA, const peTransform& xfB) = 0;

protected:
    friend class peWorld;
    friend class peBody;
    friend class peFixture;
    friend class peContactManager;
    friend class peIsland;
    friend class peContactSolver;

    /// State bits of m_flags.
    enum
    {
        e_islandFlag = 0x0001,    ///< placed in the impact pass's island being gathered
        e_touchingFlag = 0x0002,  ///< the last update found the shapes touching
        e_enabledFlag = 0x0004,   ///< takes part in this step's solve
        e_filterFlag = 0x0008,    ///< filtering must run again before the next update
        e_bulletHitFlag = 0x0010, ///< unused
        e_toiFlag = 0x0020,       ///< m_toi holds a valid cached time of impact
        e_sensorFlag = 0x0040     ///< either fixture is a sensor (kept by peFixture::SetSensor)
    };

    /// True when either fixture is a sensor, without reading the fixtures.
    bool HasSensor() const { return (m_flags & e_sensorFlag) != 0; }

    /// Reads the fixtures' sensor switches into the flags again.
    void UpdateSensorFlag();

    /// Reads again whether a body of the pair is a bullet or not dynamic (m_impactPair).
    void UpdateImpactPair();

    /// Fills registry entry [typeA][typeB], and the swapped one [typeB][typeA].
    static void AddType(peContactCreateFcn* createFcn, peContactDestroyFcn* destroyFcn,
                        peShape::Type typeA, peShape::Type typeB);
    /// Registers the seven concrete contact classes.
    static void InitializeRegisters();

    /// Makes the contact for a pair of fixture children; null for pairs of
    /// shape kinds that never collide (edge-edge, edge-chain, chain-chain).
    static peContact* Create(peFixture* fixtureA, int32 indexA, peFixture* fixtureB, int32 indexB,
                             peBlockAllocator* allocator);
    /// Wakes both bodies if the manifold had points, then frees the contact.
    static void Destroy(peContact* contact, peBlockAllocator* allocator);

    peContact(peFixture* fixtureA, int32 indexA, peFixture* fixtureB, int32 indexB);
    virtual ~peContact() {}

    /// Re-evaluates the manifold, carries impulses over by feature id and
    /// reports begin, end and pre-solve events to a non-null listener.
    void Update(peContactListener* listener);

    // Update in parts, for the parallel contact update: the first two touch only this
    // contact (its manifold and flags) and may run on any thread; the last two wake bodies
    // and call the listener, so they run on the stepping thread in list order.

    /// The pair's manifold at the bodies' transforms into manifold, with the impulses of
    /// the points oldManifold shares; whether the shapes touch. Writes nothing else. What
    /// the shape functions leave unwritten keeps manifold's content, so manifold must hold
    /// a copy of the old one, as the contact's own does.
    bool ComputeManifold(peManifold* manifold, const peManifold& oldManifold);
    /// Update without the wake-ups and the listener: whether the bodies must be woken
    /// (the touching state changed on a contact that is not a sensor).
    bool UpdateManifold();
    /// The rest of Update for a manifold ComputeManifold found on another thread.
    void ApplyManifold(const peManifold& manifold, bool touching, peContactListener* listener);
    /// Resets the one-step settings and sets the touching state; the state before.
    inline bool SetUpdated(bool touching);
    /// Sets the touching state, wakes the bodies on a change and reports to listener.
    inline void Finish(bool touching, const peManifold* oldManifold, peContactListener* listener);
    /// ComputeManifold, inline in the update's own source: the serial update of a pair of
    /// circles is so short that a call more shows in the step (the rain benchmark).
    inline bool EvaluateManifold(peManifold* manifold, const peManifold& oldManifold);

    static peContactRegister s_registers[peShape::e_typeCount][peShape::e_typeCount];
    static bool s_initialized;

    uint32 m_flags;

    // Beside the flags and the list links: the impact pass resets them on every contact.
    int32 m_toiCount; ///< time-of-impact events of this contact in the current step
    float32 m_toi;    ///< cached time of impact as a fraction of the step
    /// A body of the pair is a bullet or not dynamic, so the impact pass looks at the
    /// contact; kept by the contact and by peBody::SetBullet (a type change drops the
    /// contacts), so that the pass need not fetch the fixtures and bodies of every contact.
    bool m_impactPair;

    peContact* m_prev; ///< neighbours in the world's contact list
    peContact* m_next;

    peContactLink m_nodeA; ///< link in fixture A's body's contact list
    peContactLink m_nodeB; ///< link in fixture B's body's contact list

    peFixture* m_fixtureA;
    peFixture* m_fixtureB;

    int32 m_indexA;
    int32 m_indexB;

    peManifold m_manifold;

    float32 m_friction;
    float32 m_restitution;
    float32 m_tangentSpeed; ///< m/s along the manifold tangent

    /// Where the contact manager keeps it in its contact array; -1 until it does.
    int32 m_arrayIndex;
};

#endif
