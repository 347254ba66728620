#ifndef PE_SOFT_CONTACT_SOLVER_H
#define PE_SOFT_CONTACT_SOLVER_H

#include "engine/collision/peManifold.h"
#include "engine/common/peMath.h"
#include "engine/dynamics/peTimeStep.h"
#include "engine/dynamics/solver/peGraphColouring.h"
#include "engine/dynamics/solver/peSoftCoefficients.h"

class peContact;
class peContactListener;
class peStackAllocator;
class peTaskSystem;

/// One manifold point of a soft contact. The lever arms stay as they were at the start of the
/// step; the separation follows the bodies' movement since then to first order.
struct PE_INTERNAL peSoftContactPoint
{
    peVec2 rA;              ///< contact point minus body A's centre at the step's start (metres)
    peVec2 rB;              ///< contact point minus body B's centre at the step's start (metres)
    float32 baseSeparation; ///< separation at the step's start, less the kept overlap (metres)
    float32 normalImpulse;  ///< accumulated over the current sub-step (N·s)
    float32 tangentImpulse; ///< accumulated over the current sub-step (N·s)
    float32 totalNormalImpulse; ///< summed over the sub-steps: what users read (N·s)
    float32 totalTangentImpulse;
    float32 normalMass;     ///< effective mass along the normal (kg)
    float32 tangentMass;    ///< effective mass along the tangent (kg)
    float32 approachSpeed;  ///< normal relative speed at the step's start (m/s), for bouncing
    float32 largestImpulse; ///< largest normal impulse of a sub-step: whether the point held
};

/// A contact between two island bodies, solved softly.
struct PE_INTERNAL peSoftContact
{
    peSoftContactPoint points[pe_manifoldPointCount];
    peVec2 normal; ///< world normal from A to B
    int32 indexA, indexB;
    float32 invMassA, invIA, invMassB, invIB;
    float32 friction;
    float32 restitution;
    float32 tangentSpeed; ///< m/s along the tangent (normal.y, −normal.x)
    int32 pointCount;
};

/// What a soft contact solver is built from.
struct PE_INTERNAL peSoftContactSolverDef
{
    peContact** contacts; ///< enabled, touching, non-sensor contacts of one island
    int32 count;
    peSolverPosition* positions; ///< the island's solver bodies
    peSolverVelocity* velocities;
    int32 bodyCount;
    int32 subSteps;
    bool warmStarting;
    float32 dtRatio;      ///< this step's length over the last one's, 0 on the first step
    float32 pushoutSpeed; ///< m/s
    peStackAllocator* allocator;
    /// Runs the colours' constraints side by side; null solves them on the calling thread.
    peTaskSystem* tasks = nullptr;
};

/// Solves the contacts of one island as soft constraints over the sub-steps of a step. Its
/// arrays come from the stack allocator: destroy it before any earlier stack block is freed.
class PE_INTERNAL peSoftContactSolver
{
public:
    explicit peSoftContactSolver(const peSoftContactSolverDef& def);
    ~peSoftContactSolver();

    peSoftContactSolver(const peSoftContactSolver&) = delete;
    peSoftContactSolver& operator=(const peSoftContactSolver&) = delete;

    /// Applies each point's sub-step impulse again: the start of every sub-step.
    void WarmStart();
    /// One pass over every contact, normal then friction; with coefficients from
    /// peRigidCoefficients it is a relax pass, without position bias. inv_h is 1/sub-step.
    /// Contacts with a body that does not move (static or kinematic) use staticSoftness.
    void Solve(const peSoftCoefficients& softness, const peSoftCoefficients& staticSoftness,
               float32 inv_h, bool useBias);
    /// Adds the sub-step's impulses to the step's totals: the end of every sub-step.
    void AccumulateTotals();
    /// Bounces the points that approached faster than threshold (m/s) and held.
    void ApplyRestitution(float32 threshold);
    /// Writes the impulses into the manifolds for users and the next step: the last
    /// sub-step's impulse scaled to the whole step, which for a resting contact is the step's
    /// sum and which the next step's sub-steps start from.
    void StoreImpulses();
    /// Hands each contact's step impulses to the listener's post-solve; nothing when null.
    void Report(peContactListener* listener);

private:
    // What one pass over the constraints does to each.
    enum class Pass
    {
        warmStart,
        solve,
        restitution
    };
    struct PassContext
    {
        peSoftContactSolver* solver;
        Pass pass;
        peSoftCoefficients softness;
        peSoftCoefficients staticSoftness;
        float32 inv_h;
        bool useBias;
        float32 threshold;
        int32 first; ///< where the colour starts in the colouring's order
    };

    void Prepare(const peSoftContactSolverDef& def);
    /// One pass, colour by colour: each colour's constraints share no moving body, so they
    /// run on the workers; the overflow set runs last on the calling thread.
    void RunPass(PassContext context);
    /// The task callback: the constraints of one colour in [start, end).
    static void RunRange(int32 start, int32 end, void* context);

    void WarmStartContact(peSoftContact* sc);
    void SolveContact(peSoftContact* sc, const peSoftCoefficients& softness, float32 inv_h,
                      bool useBias);
    void BounceContact(peSoftContact* sc, float32 threshold);
    /// Stores a contact's velocities; bodies that do not move are never written, so that
    /// constraints of one colour that share a static body do not race.
    void WriteVelocities(const peSoftContact* sc, const peVec2& vA, float32 wA, const peVec2& vB,
                         float32 wB);

    peContact** m_contacts;
    peSoftContact* m_constraints;
    int32 m_count;
    peSolverPosition* m_positions;
    peSolverVelocity* m_velocities;
    peSolverPosition* m_startPositions; ///< where the bodies were at the step's start
    int32 m_bodyCount;
    int32 m_subSteps;
    float32 m_pushoutSpeed;
    peStackAllocator* m_allocator;
    peTaskSystem* m_tasks;
    peColouring m_colouring;
};

#endif
