#ifndef PE_CONTACT_CHAIN_SOLVER_H
#define PE_CONTACT_CHAIN_SOLVER_H

#include "engine/common/peMath.h"
#include "engine/dynamics/peTimeStep.h"
#include "engine/dynamics/solver/peBlockTridiagonal.h"

class peContact;
struct peSoftContactBundle;
struct peSoftBundleExtras;
class peStackAllocator;

/// Bodies in a chain whose masses differ by this factor or more get the chain solve.
constexpr float32 pe_contactChainMassRatio = 4.0f;

/// What one pass over the contact chains reads and writes.
struct PE_INTERNAL peContactChainPass
{
    peSolverVelocity* velocities;
    const peSolverPosition* positions;
    const peSolverPosition* startPositions; ///< where the bodies were at the step's start
    float32 inv_h;                          ///< 1/sub-step
    float32 biasRate;                       ///< 1/s, between two moving bodies
    float32 staticBiasRate;                 ///< 1/s, with a body that does not move
    float32 pushoutSpeed;                   ///< m/s
    bool useBias;                           ///< false: a relax pass
    bool accumulate;                        ///< also add the changes to the step's totals
};

/// Solves the normal impulses of contact chains exactly, a chain at a time. In a stack whose
/// bodies differ much in mass (a heavy box on light ones) a contact's spring goes with the
/// lighter body's mass and gives under the load above it, and one contact after another
/// passes that load down a few boxes per pass: the stack sinks into itself. A chain's normal
/// rows are instead rigid, aiming at the same bias as the springs would, and solved as one
/// block-tridiagonal system, points that would pull being released until none does.
///
/// A chain is a path of contacts in which each moving body touches at most two others; it
/// ends at a body that does not move or at a body with no further such contact. Only chains
/// whose moving bodies' masses differ by pe_contactChainMassRatio or more are taken: elsewhere
/// the springs hold and stay as they are. Each contact's friction is one more row, solved
/// exactly along the chain between two solves of the normal rows. The arrays
/// come from the stack allocator: destroy it before any earlier stack block is freed.
class PE_INTERNAL peContactChainSolver
{
public:
    /// contacts, bundles, their extras (null when the solver keeps none) and slots as the soft
    /// contact solver laid them out (slot = bundle × lanes + lane per contact), prepared for
    /// this step; lightest and heaviest are the smallest and largest inverse masses (1/kg) of
    /// the contacts' moving bodies.
    peContactChainSolver(peContact* const* contacts, peSoftContactBundle* bundles,
                         peSoftBundleExtras* extras, const int32* slots, int32 contactCount,
                         int32 bodyCount, float32 lightest, float32 heaviest,
                         peStackAllocator* allocator);
    ~peContactChainSolver();

    peContactChainSolver(const peContactChainSolver&) = delete;
    peContactChainSolver& operator=(const peContactChainSolver&) = delete;

    /// Whether any chain was found; the lanes of its contacts are marked rigid.
    bool HasChains() const { return m_chainCount > 0; }

    /// One exact solve of every chain's normal impulses, after a pass over the contacts.
    void Solve(const peContactChainPass& pass);

private:
    // One contact of the chain being solved, its points' rows.
    struct Link
    {
        peSoftContactBundle* bundle;
        int32 lane;
        bool exitIsB;
        bool rowUsed[2]; ///< the point exists and is not released
    };

    // The friction row of one contact of the chain being solved.
    struct FrictionRow
    {
        float32 weight[2]; ///< each point's share of the contact's normal impulse
        peVec2 rA, rB;     ///< the points' lever arms in those shares (metres)
        peVec2 tangent;
        float32 bound; ///< friction times the normal impulses (N·s); 0: left out
        float32 total; ///< the points' tangent impulses (N·s)
    };

    void FindChains();
    /// Whether the moving bodies of the chain m_order[first, end) differ enough in mass.
    bool MassesDiffer(int32 first, int32 end) const;
    /// The normal rows, points that would pull let go until none does.
    void SolveNormals(const peContactChainPass& pass, int32 count);
    /// One friction row per contact, clamped to its bound after the solve.
    void SolveFriction(const peContactChainPass& pass, int32 count);
    /// Builds the chain's matrix from the links' rows in use and solves it for m_rhs.
    bool SolveChain(int32 count);
    /// The rows' velocity errors of the links into m_rhs.
    void ComputeErrors(const peContactChainPass& pass, int32 count);
    /// Adds impulse along the normal or the tangent at point j of the link, to the bodies and
    /// the point's impulse (and the step's totals).
    void ApplyImpulse(const peContactChainPass& pass, const Link& link, int32 j, float32 impulse,
                      bool alongTangent);

    peContact* const* m_contacts;
    peSoftContactBundle* m_bundles;
    peSoftBundleExtras* m_extras;
    const int32* m_slots;
    int32 m_contactCount;
    int32 m_bodyCount;
    peStackAllocator* m_allocator;

    char* m_chainBlock; // m_order and m_chainStarts; null when nothing was looked for
    char* m_solveBlock; // m_links, m_frictionRows, m_diagonal, m_upper, m_rhs
    // The walk's scratch, during FindChains only.
    int32* m_bodyContacts; // 2 per body
    int32* m_bodyDegree;
    int32* m_ends; // per contact its two moving bodies, -1 for one that does not move
    bool* m_eligible;
    int32* m_order; // 2 × contact + exit through B, chain after chain
    int32* m_chainStarts;
    int32 m_chainCount;
    Link* m_links;
    FrictionRow* m_frictionRows;
    peBlock2* m_diagonal;
    peBlock2* m_upper;
    peVec2* m_rhs;
};

#endif
