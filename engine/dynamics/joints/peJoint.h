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
    /// Second body; must be given for every kind.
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

/// Gamma and bias of a soft (spring) constraint for one step.
struct peSoftness
{
    float32 gamma; ///< compliance: 1 / (h·(d + h·k)), or 0 (or the raw value) where not inverted
    float32 bias;  ///< the position error's share of the velocity constraint: C·h·k·gamma
};

/// How a soft constraint inverts h·(d + h·k).
enum class peInvertRule
{
    whenNonzero,
    whenPositive
};

/// Soft constraint coefficients for a spring of the given frequency (Hz, > 0) and
/// damping ratio acting on an effective mass (kg) with position error C over a step h (s).
peSoftness peComputeSoftness(float32 frequencyHz, float32 dampingRatio, float32 mass, float32 C,
                             float32 h, peInvertRule rule);

/// 1/x, or 0 when x is 0: an effective mass between bodies that cannot move is 0.
inline float32 peInvertIfNonzero(float32 x)
{
    return x != 0.0f ? 1.0f / x : 0.0f;
}

/// 1/x, or 0 when x is not positive.
inline float32 peInvertIfPositive(float32 x)
{
    return x > 0.0f ? 1.0f / x : 0.0f;
}

/// A constraint between two bodies. Created and destroyed only by the world; driven
/// by the island solver through the three solver operations, which read and write
/// bodies only through the solver data arrays.
class peJoint
{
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
    void SetUserData(void* data) { m_userData = data; }
    /// Whether the two bodies may collide with each other.
    bool GetCollideConnected() const { return m_collideConnected; }

    /// True exactly when both bodies are active.
    bool IsActive() const;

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

protected:
    explicit peJoint(const peJointDef* def);

    /// Wakes both bodies (setters of motors and limits call this).
    void WakeBodies();

    /// The solver's copy of a body's island index, centre, inverse mass and inertia.
    static peJointBodyCache CacheBody(const peBody* body);

    /// The dump's opening lines: the definition declaration, both bodies and the
    /// collide flag.
    void DumpHeader(const char* definitionName) const;
    /// The dump's closing creation line.
    void DumpFooter() const;
    static void DumpVec2(const char* field, const peVec2& value);
    static void DumpFloat(const char* field, float32 value);
    static void DumpBool(const char* field, bool value);
};

/// Copies the centres (metres) and angles (radians) of bodies a and b out of the solver arrays.
inline void peReadPositions(const peSolverData& data, const peJointBodyCache& a,
                            const peJointBodyCache& b, peVec2* cA, float32* aA, peVec2* cB,
                            float32* aB)
{
    *cA = data.positions[a.index].c;
    *aA = data.positions[a.index].a;
    *cB = data.positions[b.index].c;
    *aB = data.positions[b.index].a;
}

/// Writes the centres and angles of bodies a and b back, a first.
inline void peWritePositions(const peSolverData& data, const peJointBodyCache& a,
                             const peJointBodyCache& b, const peVec2& cA, float32 aA,
                             const peVec2& cB, float32 aB)
{
    data.positions[a.index].c = cA;
    data.positions[a.index].a = aA;
    data.positions[b.index].c = cB;
    data.positions[b.index].a = aB;
}

/// Copies the linear (m/s) and angular (rad/s) velocities of bodies a and b out.
inline void peReadVelocities(const peSolverData& data, const peJointBodyCache& a,
                             const peJointBodyCache& b, peVec2* vA, float32* wA, peVec2* vB,
                             float32* wB)
{
    *vA = data.velocities[a.index].v;
    *wA = data.velocities[a.index].w;
    *vB = data.velocities[b.index].v;
    *wB = data.velocities[b.index].w;
}

/// Writes the velocities of bodies a and b back, a first.
inline void peWriteVelocities(const peSolverData& data, const peJointBodyCache& a,
                              const peJointBodyCache& b, const peVec2& vA, float32 wA,
                              const peVec2& vB, float32 wB)
{
    data.velocities[a.index].v = vA;
    data.velocities[a.index].w = wA;
    data.velocities[b.index].v = vB;
    data.velocities[b.index].w = wB;
}

/// Applies impulse P at lever arms rA, rB: P acts on body B, its reaction on body A.
/// Works on velocities (v, w) and, in the position passes, on positions (c, a).
inline void peApplyPointImpulse(const peVec2& P, const peJointBodyCache& a,
                                const peJointBodyCache& b, const peVec2& rA, const peVec2& rB,
                                peVec2& vA, float32& wA, peVec2& vB, float32& wB)
{
    vA -= a.invMass * P;
    wA -= a.invI * peCross(rA, P);
    vB += b.invMass * P;
    wB += b.invI * peCross(rB, P);
}

/// Applies a point impulse P together with an angular impulse L at lever arms rA, rB.
inline void peApplyPointAngleImpulse(const peVec2& P, float32 L, const peJointBodyCache& a,
                                     const peJointBodyCache& b, const peVec2& rA, const peVec2& rB,
                                     peVec2& vA, float32& wA, peVec2& vB, float32& wB)
{
    vA -= a.invMass * P;
    wA -= a.invI * (peCross(rA, P) + L);
    vB += b.invMass * P;
    wB += b.invI * (peCross(rB, P) + L);
}

/// Applies linear impulse P with the angular impulses LA on body A and LB on body B
/// already folded with their lever terms (slider-like joints).
inline void peApplyLeverImpulse(const peVec2& P, float32 LA, float32 LB, const peJointBodyCache& a,
                                const peJointBodyCache& b, peVec2& vA, float32& wA, peVec2& vB,
                                float32& wB)
{
    vA -= a.invMass * P;
    wA -= a.invI * LA;
    vB += b.invMass * P;
    wB += b.invI * LB;
}

/// Inverse effective mass of a constraint along unit direction u at lever arms rA, rB
/// (distance and rope joints); 0 when neither body can move along u.
inline float32 peAxialInverseMass(const peJointBodyCache& a, const peJointBodyCache& b,
                                  const peVec2& rA, const peVec2& rB, const peVec2& u)
{
    float32 crA = peCross(rA, u);
    float32 crB = peCross(rB, u);
    return a.invMass + a.invI * crA * crA + b.invMass + b.invI * crB * crB;
}

/// The symmetric 3×3 matrix of a point-and-angle constraint (revolute, weld).
peMat33 pePointAngleMatrix(const peJointBodyCache& a, const peJointBodyCache& b, const peVec2& rA,
                           const peVec2& rB);

/// The 2×2 matrix of a point constraint (position passes, friction).
peMatrix22 pePointMatrix(const peJointBodyCache& a, const peJointBodyCache& b, const peVec2& rA,
                         const peVec2& rB);

#endif
