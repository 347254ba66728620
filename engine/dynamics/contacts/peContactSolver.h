#ifndef PE_CONTACT_SOLVER_H
#define PE_CONTACT_SOLVER_H

#include "engine/collision/peManifold.h"
#include "engine/common/peMath.h"
#include "engine/dynamics/joints/peJoint.h"
#include "engine/dynamics/peTimeStep.h"

class peContact;
class peStackAllocator;

/// One manifold point of a velocity constraint.
struct PE_INTERNAL peContactSolverPoint
{
    peVec2 rA;              ///< contact point minus body A's centre of mass (metres)
    peVec2 rB;              ///< contact point minus body B's centre of mass (metres)
    float32 normalImpulse;  ///< accumulated normal impulse (N·s)
    float32 tangentImpulse; ///< accumulated friction impulse (N·s)
    float32 normalMass;     ///< inverse of the normal effective mass (1/kg)
    float32 tangentMass;    ///< inverse of the tangent effective mass (1/kg)
    float32 velocityBias;   ///< normal velocity restitution aims for (m/s)
};

/// The velocity part of one contact: non-penetration and friction.
struct PE_INTERNAL peContactVelocityConstraint
{
    peContactSolverPoint points[pe_manifoldPointCount];
    peVec2 normal;         ///< world normal from A to B
    peMatrix22 normalMass; ///< inverse of K, for the two-point block solver
    peMatrix22 K;          ///< two-point effective mass matrix
    peJointBodyCache bodyA, bodyB;
    float32 friction;
    float32 restitution;
    float32 tangentSpeed; ///< m/s along the tangent (normal.y, −normal.x)
    int32 pointCount;     ///< points solved this step; 1 for an ill-conditioned pair
    int32 contactIndex;   ///< position of the contact in the solver's contact array
};

/// The position part of one contact, read from its manifold in local frames.
struct PE_INTERNAL peContactPositionRecord
{
    peVec2 localPoints[pe_manifoldPointCount];
    peVec2 localNormal;
    peVec2 localPoint;
    peJointBodyCache bodyA, bodyB;
    peManifoldKind kind;
    float32 radiusA, radiusB; ///< the two shapes' radii (metres)
    int32 pointCount;
    /// The body seldom turns while this contact is corrected (its shape is a circle, pushed
    /// through its centre, or it cannot turn), so its cached rotation is worth checking.
    bool steadyA, steadyB;
};

/// A body's rotation and the angle it was computed for: the transforms of one body are taken
/// many times per step at the same angle, and each rotation costs a sine and a cosine.
struct PE_INTERNAL peCachedRotation
{
    uint32 angleBits; ///< bit pattern of the angle q is for
    bool valid;
    peRotation q;
};

/// What a contact solver is built from.
struct PE_INTERNAL peContactSolverDef
{
    peTimeStep step;
    peContact** contacts; ///< enabled, touching, non-sensor contacts of one island
    int32 count;
    peSolverPosition* positions;
    peSolverVelocity* velocities;
    int32 bodyCount; ///< entries of positions and velocities
    peStackAllocator* allocator;
};

/// Solves the contacts of one island by sequential impulses. Its arrays come
/// from the stack allocator, so solvers must be destroyed in reverse order of
/// construction, before any earlier stack block is freed.
class PE_INTERNAL peContactSolver
{
public:
    explicit peContactSolver(peContactSolverDef* def);
    ~peContactSolver();

    peContactSolver(const peContactSolver&) = delete;
    peContactSolver& operator=(const peContactSolver&) = delete;

    /// Computes lever arms, effective masses, restitution targets and the block matrices.
    void InitializeVelocityConstraints();
    /// Applies the impulses carried over from the previous step.
    void WarmStart();
    /// One pass of friction, then non-penetration, over every contact.
    void SolveVelocityConstraints();
    /// Writes the accumulated impulses back into the contacts' manifolds.
    void StoreImpulses();

    /// One pass of overlap correction; true when no point is deeper than 3 linear tolerances.
    bool SolvePositionConstraints();
    /// The time-of-impact variant: only bodies toiIndexA and toiIndexB move,
    /// at a stiffer rate; true when no point is deeper than 1.5 linear tolerances.
    bool SolveTOIPositionConstraints(int32 toiIndexA, int32 toiIndexB);

    peTimeStep m_step;
    peSolverPosition* m_positions;
    peSolverVelocity* m_velocities;
    peStackAllocator* m_allocator;
    peContactPositionRecord* m_positionConstraints;
    peContactVelocityConstraint* m_velocityConstraints;
    peContact** m_contacts;
    int32 m_count;
    peCachedRotation* m_rotations; ///< one per island body
    int32 m_bodyCount;
};

#endif
