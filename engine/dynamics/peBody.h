#ifndef PE_BODY_H
#define PE_BODY_H

#include "engine/collision/peShape.h"
#include "engine/common/peListView.h"
#include "engine/common/peMath.h"

class peContact;
class peContactManager;
class peContactSolver;
class peFixture;
class peIsland;
class peJoint;
class peShape;
class peWorld;
struct peContactLink;
struct peFixtureDef;
struct peJointLink;

/// How a body moves.
enum peBodyType
{
    pe_staticBody = 0,    ///< zero mass; moves only when placed
    pe_kinematicBody = 1, ///< zero mass; moved by its velocity only
    pe_dynamicBody = 2    ///< positive mass; moved by forces, contacts and joints
};

/// What CreateBody builds a body from; callers set only what differs from the defaults.
struct peBodyDef
{
    peBodyDef()
        : type(pe_staticBody), position(0.0f, 0.0f), angle(0.0f), linearVelocity(0.0f, 0.0f),
          angularVelocity(0.0f), linearDamping(0.0f), angularDamping(0.0f), allowSleep(true),
          awake(true), fixedRotation(false), bullet(false), active(true), userData(nullptr),
          gravityScale(1.0f)
    {
    }

    peBodyType type;
    /// World position of the body origin (metres).
    peVec2 position;
    /// World angle (radians).
    float32 angle;
    /// Velocity of the origin (m/s).
    peVec2 linearVelocity;
    /// rad/s.
    float32 angularVelocity;
    /// Linear velocity damping (1/s).
    float32 linearDamping;
    /// Angular velocity damping (1/s).
    float32 angularDamping;
    /// Whether the body may fall asleep.
    bool allowSleep;
    /// Whether the body starts awake.
    bool awake;
    /// Prevents rotation (inertia 0).
    bool fixedRotation;
    /// Collides continuously with dynamic bodies too.
    bool bullet;
    /// Whether the body takes part in the simulation.
    bool active;
    /// Copied into the body; never read by the engine.
    void* userData;
    /// Scales the world's gravity for this body.
    float32 gravityScale;
};

/// A rigid body carrying fixtures. Made and destroyed only by its world. The
/// transform is that of the body origin; the sweep follows the centre of mass.
class peBody
{
    // Saves and restores the whole state for snapshots (engine/dynamics/snapshot).
    friend class peSnapshotAccess;

public:
    /// Attaches a fixture built from def; null while the world is locked.
    peFixture* CreateFixture(const peFixtureDef* def);

    /// Attaches a fixture of shape and density (kg/m²) with default material and filter.
    peFixture* CreateFixture(const peShape* shape, float32 density);

    /// Removes and frees a fixture of this body; ignored while the world is locked.
    void DestroyFixture(peFixture* fixture);

    /// Places the body origin at position (metres) and angle (radians); velocities stay.
    void SetTransform(const peVec2& position, float32 angle);

    /// The transform of the body origin.
    const peTransform& GetTransform() const { return m_xf; }
    /// World position of the body origin (metres).
    const peVec2& GetPosition() const { return m_xf.p; }
    /// World angle (radians).
    float32 GetAngle() const { return m_sweep.a; }
    /// World position of the centre of mass (metres).
    const peVec2& GetWorldCenter() const { return m_sweep.c; }
    /// Centre of mass in body coordinates (metres).
    const peVec2& GetLocalCenter() const { return m_sweep.localCenter; }

    /// Velocity of the centre of mass (m/s); ignored for static bodies.
    void SetLinearVelocity(const peVec2& v)
    {
        if (m_type == pe_staticBody)
        {
            return;
        }
        if (peDot(v, v) > 0.0f)
        {
            SetAwake(true);
        }
        m_linearVelocity = v;
    }
    const peVec2& GetLinearVelocity() const { return m_linearVelocity; }

    /// rad/s; ignored for static bodies.
    void SetAngularVelocity(float32 w)
    {
        if (m_type == pe_staticBody)
        {
            return;
        }
        if (w * w > 0.0f)
        {
            SetAwake(true);
        }
        m_angularVelocity = w;
    }
    float32 GetAngularVelocity() const { return m_angularVelocity; }

    /// Applies force (N) at a world point (metres); dynamic bodies only, wakes the body.
    void ApplyForce(const peVec2& force, const peVec2& point)
    {
        if (m_type != pe_dynamicBody)
        {
            return;
        }
        if (!IsAwake())
        {
            SetAwake(true);
        }
        m_force += force;
        m_torque += peCross(point - m_sweep.c, force);
    }

    /// Applies force (N) at the centre of mass; dynamic bodies only, wakes the body.
    void ApplyForceToCenter(const peVec2& force)
    {
        if (m_type != pe_dynamicBody)
        {
            return;
        }
        if (!IsAwake())
        {
            SetAwake(true);
        }
        m_force += force;
    }

    /// Applies torque (N·m); dynamic bodies only, wakes the body.
    void ApplyTorque(float32 torque)
    {
        if (m_type != pe_dynamicBody)
        {
            return;
        }
        if (!IsAwake())
        {
            SetAwake(true);
        }
        m_torque += torque;
    }

    /// Applies impulse (N·s) at a world point (metres); dynamic bodies only, wakes the body.
    void ApplyLinearImpulse(const peVec2& impulse, const peVec2& point)
    {
        if (m_type != pe_dynamicBody)
        {
            return;
        }
        if (!IsAwake())
        {
            SetAwake(true);
        }
        m_linearVelocity += m_invMass * impulse;
        m_angularVelocity += m_invI * peCross(point - m_sweep.c, impulse);
    }

    /// Applies an angular impulse (N·m·s); dynamic bodies only, wakes the body.
    void ApplyAngularImpulse(float32 impulse)
    {
        if (m_type != pe_dynamicBody)
        {
            return;
        }
        if (!IsAwake())
        {
            SetAwake(true);
        }
        m_angularVelocity += m_invI * impulse;
    }

    /// kg.
    float32 GetMass() const { return m_mass; }

    /// Rotational inertia about the body origin (kg·m²).
    float32 GetInertia() const
    {
        return m_I + m_mass * peDot(m_sweep.localCenter, m_sweep.localCenter);
    }

    /// Mass, inertia about the body origin and local centre.
    void GetMassData(peMassData* data) const
    {
        data->mass = m_mass;
        data->I = m_I + m_mass * peDot(m_sweep.localCenter, m_sweep.localCenter);
        data->center = m_sweep.localCenter;
    }

    /// Overrides the mass properties of a dynamic body (inertia about the body origin);
    /// ignored while the world is locked and for other body types.
    void SetMassData(const peMassData* data);

    /// Recomputes mass, centre and inertia from the fixtures' densities.
    void ResetMassData();

    /// World point of a point in body coordinates.
    peVec2 GetWorldPoint(const peVec2& localPoint) const { return peMul(m_xf, localPoint); }
    /// World vector of a vector in body coordinates.
    peVec2 GetWorldVector(const peVec2& localVector) const { return peMul(m_xf.q, localVector); }
    /// Body coordinates of a world point.
    peVec2 GetLocalPoint(const peVec2& worldPoint) const { return peMulT(m_xf, worldPoint); }
    /// Body coordinates of a world vector.
    peVec2 GetLocalVector(const peVec2& worldVector) const { return peMulT(m_xf.q, worldVector); }

    /// Velocity (m/s) of the body's material at a world point.
    peVec2 GetLinearVelocityFromWorldPoint(const peVec2& worldPoint) const
    {
        return m_linearVelocity + peCross(m_angularVelocity, worldPoint - m_sweep.c);
    }
    /// Velocity (m/s) of the body's material at a point in body coordinates.
    peVec2 GetLinearVelocityFromLocalPoint(const peVec2& localPoint) const
    {
        return GetLinearVelocityFromWorldPoint(GetWorldPoint(localPoint));
    }

    float32 GetLinearDamping() const { return m_linearDamping; }
    void SetLinearDamping(float32 damping) { m_linearDamping = damping; }
    float32 GetAngularDamping() const { return m_angularDamping; }
    void SetAngularDamping(float32 damping) { m_angularDamping = damping; }
    float32 GetGravityScale() const { return m_gravityScale; }
    void SetGravityScale(float32 scale) { m_gravityScale = scale; }

    /// Changes the type; wakes the body and drops all its contacts. Ignored while locked.
    void SetType(peBodyType type);
    peBodyType GetType() const { return m_type; }

    /// Makes the body collide continuously with dynamic bodies too.
    void SetBullet(bool flag);
    bool IsBullet() const { return (m_flags & e_bulletFlag) == e_bulletFlag; }

    /// Allows or forbids sleeping; forbidding wakes the body.
    void SetSleepingAllowed(bool flag)
    {
        if (flag)
        {
            m_flags |= e_autoSleepFlag;
        }
        else
        {
            m_flags &= uint16(~e_autoSleepFlag);
            SetAwake(true);
        }
    }
    bool IsSleepingAllowed() const { return (m_flags & e_autoSleepFlag) == e_autoSleepFlag; }

    /// Waking zeroes the sleep time; putting to sleep also zeroes velocities and forces.
    void SetAwake(bool flag)
    {
        if (flag)
        {
            if ((m_flags & e_awakeFlag) == 0)
            {
                m_flags |= e_awakeFlag;
                m_sleepTime = 0.0f;
            }
        }
        else
        {
            m_flags &= uint16(~e_awakeFlag);
            m_sleepTime = 0.0f;
            m_linearVelocity.SetZero();
            m_angularVelocity = 0.0f;
            m_force.SetZero();
            m_torque = 0.0f;
        }
    }
    bool IsAwake() const { return (m_flags & e_awakeFlag) == e_awakeFlag; }

    /// An inactive body has no proxies and no contacts and is not simulated.
    /// Ignored while the world is locked.
    void SetActive(bool flag);
    bool IsActive() const { return (m_flags & e_activeFlag) == e_activeFlag; }

    /// Stops rotation; the mass is recomputed.
    void SetFixedRotation(bool flag);
    bool IsFixedRotation() const { return (m_flags & e_fixedRotationFlag) == e_fixedRotationFlag; }

    /// The body's fixtures, newest first, for range-for: `for (peFixture* f : body->GetFixtures())`.
    peListView<peFixture> GetFixtures() { return peListView<peFixture>(m_fixtureList); }
    peListView<const peFixture> GetFixtures() const
    {
        return peListView<const peFixture>(m_fixtureList);
    }
    peFixture* GetFixtureList() { return m_fixtureList; }
    const peFixture* GetFixtureList() const { return m_fixtureList; }
    peJointLink* GetJointList() { return m_jointList; }
    const peJointLink* GetJointList() const { return m_jointList; }
    /// The body's contact links; contacts exist while fat boxes overlap, touching or not.
    peContactLink* GetContactList() { return m_contactList; }
    const peContactLink* GetContactList() const { return m_contactList; }

    /// The next body in the world's body list.
    peBody* GetNext() { return m_next; }
    const peBody* GetNext() const { return m_next; }

    void* GetUserData() const { return m_userData; }
    /// A number no other body, fixture or joint of the world holds: tells this object from
    /// one created later at its recycled address. A snapshot restore brings objects back with
    /// their saved stamps (peSnapshot.h), so copies restored into other worlds share it.
    uint64_t GetStamp() const { return m_stamp; }
    void SetUserData(void* data) { m_userData = data; }

    peWorld* GetWorld() { return m_world; }
    const peWorld* GetWorld() const { return m_world; }

    /// Prints source text that recreates this body and its fixtures through peLog.
    void Dump();

    /// State bits of m_flags.
    enum
    {
        e_islandFlag = 0x0001,        ///< placed in the island being built
        e_awakeFlag = 0x0002,         ///< simulated this step
        e_autoSleepFlag = 0x0004,     ///< may fall asleep
        e_bulletFlag = 0x0008,        ///< continuous collision against dynamic bodies too
        e_fixedRotationFlag = 0x0010, ///< no rotation
        e_activeFlag = 0x0020         ///< in the broad-phase and simulated
    };

private:
    // The world and the parts of its step that keep a body's solver state.
    friend class peWorld;
    friend class peIsland;
    friend class peContactManager;
    friend class peContactSolver;
    friend class peJoint;
    // The world's intrusive body list.
    template <typename Node> friend void peListPushFront(Node*& head, Node* node);
    template <typename Node> friend void peListRemove(Node*& head, Node* node);
    // Reads the mass state that has no accessor; defined by the tests only.
    friend struct peBodyTestAccess;

    peBody(const peBodyDef* def, peWorld* world);
    ~peBody() {}

    peBody(const peBody&) = delete;
    peBody& operator=(const peBody&) = delete;

    /// Destroys every contact of the body through the contact manager.
    void DestroyContacts();

    /// Moves every fixture's proxies over the sweep from its start to the transform.
    void SynchronizeFixtures();
    /// SynchronizeFixtures in two halves: the boxes, which only read the broad-phase (true when
    /// a proxy left its fat box), then the moves of those that did.
    bool ComputeFixtureBoxes();
    void MoveFixtureProxies();
    /// The transform at the sweep's start.
    peTransform GetSweepStartTransform() const;

    /// The transform of the origin from the sweep's end centre and angle.
    void SynchronizeTransform()
    {
        m_xf.q.Set(m_sweep.a);
        m_xf.p = m_sweep.c - peMul(m_xf.q, m_sweep.localCenter);
    }

    /// False when neither body is dynamic or a joint between them forbids collision.
    bool ShouldCollide(const peBody* other) const;

    /// Moves the body to fraction alpha of the step and makes that the sweep's start too.
    void Advance(float32 alpha)
    {
        m_sweep.Advance(alpha);
        m_sweep.c = m_sweep.c0;
        m_sweep.a = m_sweep.a0;
        m_xf.q.Set(m_sweep.a);
        m_xf.p = m_sweep.c - peMul(m_xf.q, m_sweep.localCenter);
    }

    // Solver state: changed only by the world, its islands and solvers, and the
    // operations above.
    peBodyType m_type;
    uint16 m_flags;
    int32 m_islandIndex;

    peTransform m_xf;
    peMotionSweep m_sweep;

    peVec2 m_linearVelocity;
    float32 m_angularVelocity;

    peVec2 m_force;
    float32 m_torque;

    peWorld* m_world;
    peBody* m_prev;
    peBody* m_next;

    peFixture* m_fixtureList;
    int32 m_fixtureCount;

    peJointLink* m_jointList;
    peContactLink* m_contactList;

    float32 m_mass, m_invMass;
    /// Rotational inertia about the centre of mass (kg·m²).
    float32 m_I, m_invI;

    float32 m_linearDamping;
    float32 m_angularDamping;
    float32 m_gravityScale;

    float32 m_sleepTime;

    void* m_userData;
    uint64_t m_stamp;
};

#endif
