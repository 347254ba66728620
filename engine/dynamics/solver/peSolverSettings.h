#ifndef PE_SOLVER_SETTINGS_H
#define PE_SOLVER_SETTINGS_H

#include "engine/common/peMath.h"

/// Which solver a world's islands are solved with. The values are stored in world documents.
enum class peSolverKind : int32
{
    /// Sequential impulses: velocity then position iterations per step, the engine's
    /// reference behaviour; every result stays as it always was.
    sequentialImpulse = 0,
    /// Soft constraints solved over several sub-steps per step, relaxed without bias and
    /// with restitution applied last: stiffer stacks and joint chains for the same cost.
    softStep = 1
};

/// The solver choice of one world and the soft-step solver's tuning. The sequential-impulse
/// solver reads only kind. Snapshots must cover this: every field is read by later steps.
struct peSolverSettings
{
    peSolverKind kind = peSolverKind::sequentialImpulse;
    /// Sub-steps per step, 1 to 64; the step's iteration counts are not used by this solver.
    int32 subSteps = 4;
    /// Stiffness of the contact springs (Hz, ≥ 0); contacts with a static or kinematic body
    /// use twice this. Capped at a quarter of the sub-step rate so that a sub-step always
    /// resolves the spring. 0 makes contacts rigid.
    float32 contactHertz = 30.0f;
    /// Damping ratio of the contact springs (≥ 0; 1 is critical).
    float32 contactDampingRatio = 10.0f;
    /// Highest speed at which overlapping bodies are pushed apart (m/s, ≥ 0).
    float32 pushoutSpeed = 3.0f;
    /// Stiffness of the joints' position correction (Hz, ≥ 0); 0 keeps joints rigid, each
    /// sub-step removing all of their error.
    float32 jointHertz = 0.0f;
    /// Damping ratio of soft joints (≥ 0); used when jointHertz is positive.
    float32 jointDampingRatio = 2.0f;
    /// Velocity passes over the joints in each sub-step, 1 to 64 (contacts get one).
    int32 jointIterations = 4;
    /// Passes without position bias after each sub-step, 0 to 64: they take out the speed the
    /// springs added, so resting bodies come to rest and fall asleep.
    int32 relaxIterations = 1;
    /// Approach speed below which a contact does not bounce (m/s, ≥ 0).
    float32 restitutionThreshold = 1.0f;
};

/// Largest number of sub-steps or relax iterations a world accepts.
constexpr int32 pe_solverIterationLimit = 64;

/// Null when the settings are usable, else a message naming the first field that is not
/// (a count outside its range, a stiffness, damping or speed that is negative or not finite).
const char* peCheckSolverSettings(const peSolverSettings& settings);

/// The nearest usable settings: counts clamped into range, a negative value raised to 0 and a
/// value that is not finite replaced by its default.
peSolverSettings peClampSolverSettings(const peSolverSettings& settings);

/// "sequential-impulse" or "soft-step": the names the tools and documents use.
const char* peSolverName(peSolverKind kind);

/// The kind of that name; false (kind untouched) for an unknown name.
bool peParseSolverName(const char* name, peSolverKind* kind);

#endif
