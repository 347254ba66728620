#ifndef PE_SOFT_STEP_H
#define PE_SOFT_STEP_H

#include "engine/common/peMath.h"
#include "engine/dynamics/peTimeStep.h"
#include "engine/dynamics/solver/peSolverSettings.h"

class peIsland;
class peTaskSystem;

/// Advances one island by one step with the soft-step solver: the step is cut into
/// settings.subSteps sub-steps, each integrating velocities, warm starting, solving contacts
/// (soft) and joints (their sequential passes, stiffened by sub-stepping) with position bias,
/// integrating positions, correcting joints and relaxing without bias; restitution comes last.
/// Then it writes back, reports impulses and puts resting islands to sleep. Fills the
/// profile's solve-init, velocity and position times (ms). Returns whether the island came
/// to rest (it is then asleep, unless shared). Large colours of contacts run on tasks when it
/// is given; the results are the same either way. Several islands may be solved as one
/// (they share no moving body, so each ends as it would alone): jointsSolved, when given,
/// then receives per joint whether its last position pass was within tolerance, for the
/// caller's sleep of each island.
bool peSoftStep(peIsland* island, const peSolverSettings& settings, const peTimeStep& step,
                const peVec2& gravity, bool allowSleep, peProfile* profile,
                peTaskSystem* tasks = nullptr, uint8* jointsSolved = nullptr);

#endif
