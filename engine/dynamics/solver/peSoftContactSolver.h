#ifndef PE_SOFT_CONTACT_SOLVER_H
#define PE_SOFT_CONTACT_SOLVER_H

#include "engine/collision/peManifold.h"
#include "engine/common/peMath.h"
#include "engine/common/peTaskSystem.h"
#include "engine/dynamics/peTimeStep.h"
#include "engine/dynamics/solver/peContactChainSolver.h"
#include "engine/dynamics/solver/peGraphColouring.h"
#include "engine/dynamics/solver/peSoftCoefficients.h"
#include "engine/dynamics/solver/peSoftLanes.h"

#include <optional>

class peContact;
class peContactListener;
class peStackAllocator;

/// The lanes of one manifold point across the contacts of a bundle: what every pass reads.
/// The lever arms stay as they were at the start of the step; the separation follows the
/// bodies' movement since then to first order.
struct PE_INTERNAL peSoftLanePoint
{
    float32 rAx[pe_laneCount], rAy[pe_laneCount]; ///< point minus body A's centre (metres)
    float32 rBx[pe_laneCount], rBy[pe_laneCount]; ///< point minus body B's centre (metres)
    float32 baseSeparation[pe_laneCount]; ///< at the step's start, less the kept overlap (metres)
    float32 normalImpulse[pe_laneCount];  ///< accumulated over the current sub-step (N·s)
    float32 tangentImpulse[pe_laneCount];
    float32 normalMass[pe_laneCount];  ///< effective mass along the normal (kg)
    float32 tangentMass[pe_laneCount]; ///< effective mass along the tangent (kg)
    int32 active[pe_laneCount];        ///< the contact has this point
};

/// Up to pe_laneCount contacts of one colour, one per lane, solved at once. Unused lanes
/// have no points and move no body. What the solving passes stream.
struct PE_INTERNAL peSoftContactBundle
{
    int32 indexA[pe_laneCount], indexB[pe_laneCount];
    int32 movesA[pe_laneCount], movesB[pe_laneCount];     ///< the body is written back
    float32 normalX[pe_laneCount], normalY[pe_laneCount]; ///< world normal from A to B
    float32 invMassA[pe_laneCount], invIA[pe_laneCount];
    float32 invMassB[pe_laneCount], invIB[pe_laneCount];
    float32 friction[pe_laneCount];
    float32 tangentSpeed[pe_laneCount]; ///< m/s along the tangent (normal.y, −normal.x)
    /// The normal rows are rigid (with bias): a contact chain solves them exactly.
    int32 rigid[pe_laneCount];
    peSoftLanePoint points[pe_manifoldPointCount];
};

/// What only the bounce and the users' reports need, beside each bundle, so that the solving
/// passes do not stream it.
struct PE_INTERNAL peSoftBundleExtras
{
    float32 restitution[pe_laneCount];
    struct Point
    {
        float32 approachSpeed[pe_laneCount];  ///< normal relative speed at the step's start (m/s)
        float32 largestImpulse[pe_laneCount]; ///< largest normal impulse of a sub-step: it held
        float32 totalNormalImpulse[pe_laneCount]; ///< summed over the sub-steps: what users read
        float32 totalTangentImpulse[pe_laneCount];
    } points[pe_manifoldPointCount];
};

/// Which lanes the soft contact solver runs: those the build chose (with two bundles at once in
/// AVX2 lanes where the build has them and the processor runs them), the build's four lanes
/// alone, or the plain scalar ones every other kind must match bit for bit (for the tests that
/// prove it).
enum class peSoftLaneKind
{
    build,
    unpaired,
    scalar
};

/// Sets the lanes every later step uses; call it between steps only.
PE_INTERNAL void peSetSoftLaneKind(peSoftLaneKind kind);
/// The instruction set of the build's lanes: "sse2", "wasm-simd128" or "scalar"; "sse2+avx2"
/// where pairs of bundles run in AVX2 lanes too.
PE_INTERNAL const char* peGetSoftLaneName();

/// What a soft contact solver is built from.
struct PE_INTERNAL peSoftContactSolverDef
{
    /// Enabled, touching, non-sensor contacts of one island, or of several solved as one.
    peContact** contacts;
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
    /// Someone reads the step's impulses (Report): the sub-steps' totals are kept.
    bool reports = true;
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
    /// The sub-step's last pass (endsSubStep) also adds its impulses to the step's totals.
    void Solve(const peSoftCoefficients& softness, const peSoftCoefficients& staticSoftness,
               float32 inv_h, bool useBias, bool endsSubStep = false);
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
        relax,
        restitution
    };
    struct PassContext
    {
        peSoftContactSolver* solver;
        Pass pass;
        peSoftCoefficients softness;
        peSoftCoefficients staticSoftness;
        float32 inv_h;
        float32 threshold;
        bool accumulate; ///< the last pass of a sub-step also adds to the step's totals
        bool scalar;     ///< the reference lanes
        bool paired;     ///< two bundles at once in AVX2 lanes
        int32 first;     ///< the colour's first bundle
    };

    /// Writes contact i into its lane of its bundle.
    void Prepare(int32 i, peSoftContactBundle* bundle, peSoftBundleExtras* extras, int32 lane);
    /// The bundles [start, end), lane by lane, and what marks them.
    void PrepareBundles(int32 start, int32 end);
    /// Asks the cache for what Prepare reads of the contacts a few places after position of
    /// the colour order: the contacts lie scattered in memory.
    void PrefetchAhead(int32 position) const;
    /// Runs callback over every bundle, on the workers when there are many.
    void RunBundles(peTaskCallback* callback);
    static void PrepareRange(int32 start, int32 end, void* context);
    static void StoreRange(int32 start, int32 end, void* context);
    /// One pass, colour by colour: each colour's constraints share no moving body, so they
    /// run on the workers; the overflow set runs last on the calling thread.
    void RunPass(PassContext context);
    /// The task callback: the bundles [start, end) of one colour.
    static void RunRange(int32 start, int32 end, void* context);

    peContact** m_contacts;
    peSoftContactBundle* m_bundles;
    /// One per bundle; null when no contact bounces and no one reads the reports.
    peSoftBundleExtras* m_extras;
    uint8* m_bounces; ///< per bundle: a lane has restitution; null with the extras
    int32* m_slots;   ///< per contact: its bundle times pe_laneCount plus its lane
    int32* m_order;   ///< contacts colour by colour: each bundle's lanes in turn
    int32 m_count;
    int32 m_bundleCount;
    peSolverPosition* m_positions;
    peSolverVelocity* m_velocities;
    peSolverPosition* m_startPositions; ///< where the bodies were at the step's start
    int32 m_bodyCount;
    int32 m_subSteps;
    float32 m_pushoutSpeed;
    float32 m_warmShare; ///< of the last step's impulse, each sub-step's start
    peStackAllocator* m_allocator;
    peTaskSystem* m_tasks;
    bool m_reports;
    /// Stacks of bodies of very different masses, solved exactly after each pass.
    std::optional<peContactChainSolver> m_chains;
    /// m_order[colourStarts[c] .. colourStarts[c + 1]) holds colour c.
    int32 m_colourStarts[pe_colourLimit + 2];
    /// bundleStarts[c] .. bundleStarts[c + 1] hold colour c; the overflow set, one contact
    /// per bundle, is colour pe_colourLimit.
    int32 m_bundleStarts[pe_colourLimit + 2];
};

#endif
