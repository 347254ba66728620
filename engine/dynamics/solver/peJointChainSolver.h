#ifndef PE_JOINT_CHAIN_SOLVER_H
#define PE_JOINT_CHAIN_SOLVER_H

#include "engine/common/peMath.h"
#include "engine/dynamics/peTimeStep.h"
#include "engine/dynamics/solver/peBlockTridiagonal.h"

class peJoint;
class peRevoluteJoint;
class peStackAllocator;

/// Solves chains of pin joints exactly, a chain at a time. A bridge or a rope of revolute
/// joints hangs nearly straight, where one joint after another passes a load along only a
/// few links per pass and the chain stretches and swings; solved as one block-tridiagonal
/// system the whole chain carries its load in every pass.
///
/// A chain is a path of revolute joints without an active limit in which each moving body
/// holds at most two of them; it ends at a body that does not move or at a body with no
/// further such joint. Bodies with three or more such joints, and closed loops, are left to
/// the joints' own passes. Its arrays come from the stack allocator: destroy it before any
/// earlier stack block is freed.
class PE_INTERNAL peJointChainSolver
{
public:
    peJointChainSolver(peJoint** joints, int32 jointCount, int32 bodyCount,
                       peStackAllocator* allocator);
    ~peJointChainSolver();

    peJointChainSolver(const peJointChainSolver&) = delete;
    peJointChainSolver& operator=(const peJointChainSolver&) = delete;

    /// Finds the chains among the joints as their set-up left them (limit states included):
    /// call after the joints' velocity set-up.
    void FindChains();

    /// Removes the relative velocity at every chain joint's anchors at once and adds the
    /// impulses to the joints' own: the joints' set-up lever arms are used.
    void SolveVelocities(const peSolverData& data);

    /// Moves the bodies so that every chain joint's anchors meet, to first order in one
    /// solve at the current positions.
    void SolvePositions(const peSolverData& data);

    /// Whether any chain was found.
    bool HasChains() const { return m_chainCount > 0; }

private:
    // One joint of the chain being solved, its lever arms in world axes (metres).
    struct Link
    {
        peRevoluteJoint* joint;
        peVec2 rA, rB;
    };

    /// One solve of every chain, of its velocities or of its positions.
    void Solve(const peSolverData& data, bool positions);
    /// Builds and solves the block-tridiagonal system of the chain whose order entries are
    /// given, with the links' lever arms;
    /// m_rhs holds the velocity or position errors and receives the impulses. False, with
    /// nothing to apply, when a pivot is singular.
    bool SolveChain(const int32* order, int32 count);
    /// Applies the chain's solved impulses to velocities, or to positions when they are
    /// position corrections.
    void Apply(int32 count, const peSolverData& data, bool toPositions);

    peJoint** m_joints;
    int32 m_jointCount;
    int32 m_bodyCount;
    peStackAllocator* m_allocator;

    // Per body: its first two chain joints and how many there are.
    int32* m_bodyJoints; // 2 per body
    int32* m_bodyDegree;
    // The chains' joints, chain after chain, and where each chain starts.
    int32* m_order;
    int32* m_chainStarts; // m_chainCount + 1 entries
    int32 m_chainCount;
    bool* m_eligible;
    // Scratch for one solve: links, the factored diagonal and the right-hand side.
    Link* m_links;
    peBlock2* m_diagonal;
    peBlock2* m_upper;
    peVec2* m_rhs;
};

#endif
