#ifndef PE_JOINT_H
#define PE_JOINT_H

#include "engine/common/peMath.h"
#include "engine/dynamics/peTimeStep.h"

class peBlockAllocator;
class peBody;
class peJoint;

/// The ten joint kinds; the values are stored and serialised as integers.
enum class peJointKind : int32
{
    unknown = 0,
    revolute = 1,
    prismatic = 2,
    distance = 3,
    pulley = 4,
    mouse = 5,
    gear = 6,
    wheel = 7,
    weld = 8,
    friction = 9,
    rope = 10
};

/// Where a limited joint coordinate sits relative to its limits.
enum class peLimitMode : int32
{
    inactive = 0, ///< strictly between the limits, or the limit is off
    atLower = 1,  ///< at or below the lower limit
    atUpper = 2,  ///< at or above the upper limit
    equal = 3     ///< the limits are so close that the coordinate is held fixed
};

/// One end of a joint in a body's joint list. Part of the joint; never allocated alone.
struct peJointLink
{
    peBody* other;     ///< the body at the other end of the joint
    peJoint* joint;    ///< the joint that owns this link
    peJointLink* prev; ///< previous link in the owning body's joint list
    peJointLink* next; ///< next link in the owning body's joint list
};

/// The joint class a definition makes: peJointFor<peRevoluteJointDef>::Type is
/// peRevoluteJoint. Each joint's header names its own pair; peJointDef itself has none, so
/// the typed peWorld::CreateJoint applies to concrete definitions only.
template <typename Definition> struct peJointFor
{
};

/// What every joint definition holds. Concrete definitions set their own kind.
struct peJointDef
{
    peJointDef()
        : type(peJointKind::unknown), userData(nullptr), bodyA(nullptr), bodyB(nullptr),
          collideConnected(false)
    {
    }

    /// Which joint to create.
    peJointKind type;
    /// Copied into the joint; never read by the engine.
    void* userData;
    /// First body; must be given for every kind.
    peBody* bodyA;
    /// Second body; must be given for every kind and, except for a gear, differ from bodyA.
    peBody* bodyB;
    /// Whether the two bodies may still collide with each other.
    bool collideConnected;
};

/// What the solver operations of a joint need of one of its bodies, copied from the
/// body at the start of every velocity initialisation.
struct peJointBodyCache
{
    int32 index;        ///< the body's island index, into the solver arrays
    peVec2 localCenter; ///< centre of mass in body coordinates (metres)
    float32 invMass;    ///< inverse mass (1/kg)
    float32 invI;       ///< inverse rotational inertia about the centre (1/(kg·m²))
};

/// A constraint between two bodies. Created and destroyed only by the world; driven
/// by the island solver through the three solver operations, which read and write
/// bodies only through the solver data arrays.
class peJoint
{
    // Saves and restores the whole state for snapshots (engine/dynamics/snapshot).
    friend class peSnapshotAccess;

public:
    /// World position of the anchor on body A (metres).
    virtual peVec2 GetAnchorA() const = 0;

    /// World position of the anchor on body B (metres).
    virtual peVec2 GetAnchorB() const = 0;

    /// Constraint force on body B (N) for the given inverse step (1/s).
    virtual peVec2 GetReactionForce(float32 inv_dt) const = 0;

    /// Constraint torque on body B (N·m) for the given inverse step (1/s).
    virtual float32 GetReactionTorque(float32 inv_dt) const = 0;

    /// Prints source text that recreates this joint through peLog.
    virtual void Dump();

    virtual ~peJoint() {}

    /// Called by the island once per solve: caches body data, computes effective
    /// masses and limit states, then warm-starts or clears the accumulated impulses.
    virtual void InitVelocityConstraints(const peSolverData& data) = 0;

    /// One sequential-impulse pass over the velocities.
    virtual void SolveVelocityConstraints(const peSolverData& data) = 0;

    /// One position-correction pass; true when the remaining error is within tolerance.
    virtual bool SolvePositionConstraints(const peSolverData& data) = 0;

    /// Makes the joint described by def in the allocator's memory; null (nothing
    /// allocated) for an unknown kind or a definition the joint cannot be built from.
    static peJoint* Create(const peJointDef* def, peBlockAllocator* allocator);

    /// Destroys a joint made by Create and returns its memory.
    static void Destroy(peJoint* joint, peBlockAllocator* allocator);

    peJointKind GetType() const { return m_type; }
    peBody* GetBodyA() { return m_bodyA; }
    const peBody* GetBodyA() const { return m_bodyA; }
    peBody* GetBodyB() { return m_bodyB; }
    const peBody* GetBodyB() const { return m_bodyB; }
    /// The next joint in the world's joint list.
    peJoint* GetNext() { return m_next; }
    const peJoint* GetNext() const { return m_next; }
    void* GetUserData() const { return m_userData; }
    /// A number no other body, fixture or joint of the world holds: tells this object from
    /// one created later at its recycled address. A snapshot restore brings objects back with
    /// their saved stamps (peSnapshot.h), so copies restored into other worlds share it.
    uint64_t GetStamp() const { return m_stamp; }
    void SetUserData(void* data) { m_userData = data; }
    /// Whether the two bodies may collide with each other.
    bool GetCollideConnected() const { return m_collideConnected; }

    /// True exactly when both bodies are active.
    bool IsActive() const;

protected:
    // The world links, numbers and flags joints; its list helpers walk them.
    friend class peWorld;
    template <typename Node> friend void peListPushFront(Node*& head, Node* node);
    template <typename Node> friend void peListRemove(Node*& head, Node* node);
    // A gear reads whether its coupled joints are solved, and their dump numbers.
    friend class peGearJoint;

    peJointKind m_type;
    peJoint* m_prev;
    peJoint* m_next;
    peJointLink m_edgeA;
    peJointLink m_edgeB;
    peBody* m_bodyA;
    peBody* m_bodyB;
    /// Position in the world dump, written by the dump before the joints print.
    int32 m_index;
    bool m_islandFlag;
    bool m_collideConnected;
    void* m_userData;
    uint64_t m_stamp;

    explicit peJoint(const peJointDef* def);

    /// Moves what the joint keeps in world coordinates by −newOrigin (metres), for
    /// peWorld::ShiftOrigin; anchors in the bodies' frames need nothing.
    virtual void ShiftOrigin(const peVec2& newOrigin) { peNotUsed(newOrigin); }

    /// Wakes both bodies (setters of motors and limits call this).
    void WakeBodies();

    /// The solver's copy of a body's island index, centre, inverse mass and inertia.
    static peJointBodyCache CacheBody(const peBody* body);

    /// Whether the body has a slot in the arrays of the island being solved.
    static bool IsInIsland(const peBody* body, const peSolverData& data);

    /// The dump's opening lines: the definition declaration, both bodies and the
    /// collide flag.
    void DumpHeader(const char* definitionName) const;
    /// The dump's closing creation line.
    void DumpFooter() const;
    static void DumpVec2(const char* field, const peVec2& value);
    static void DumpFloat(const char* field, float32 value);
    static void DumpBool(const char* field, bool value);
};

#endif
