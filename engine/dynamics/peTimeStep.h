#ifndef PE_TIME_STEP_H
#define PE_TIME_STEP_H

#include "engine/common/peMath.h"

class peBody;

/// Milliseconds spent in each phase of the last world step.
struct peProfile
{
    float32 step;          ///< the whole step
    float32 collide;       ///< contact update
    float32 solve;         ///< island building and solving, broad-phase update included
    float32 buildIslands;  ///< island building: finding seeds, gathering and releasing islands
    float32 solveInit;     ///< solver set-up (velocity integration included), summed over islands
    float32 solveVelocity; ///< velocity iterations, summed over islands
    /// position integration and iterations, write-back, reports and sleep, summed over islands
    float32 solvePosition;
    float32 broadphase;    ///< fixture synchronisation and pair finding after solving
    float32 solveTOI;      ///< continuous collision
};

/// The parameters of one step, built by the world and read by the solvers.
struct peTimeStep
{
    float32 dt;      ///< step length (seconds)
    float32 inv_dt;  ///< its inverse; 0 when the step length is not positive
    float32 dtRatio; ///< previous inverse step length × this step length; 0 on the first step
    int32 velocityIterations;
    int32 positionIterations;
    bool warmStarting;
};

/// Centre of mass (world frame) and angle of one island body.
struct peSolverPosition
{
    peVec2 c;
    float32 a;
};

/// Linear and angular velocity of one island body.
struct peSolverVelocity
{
    peVec2 v;
    float32 w;
};

/// What the island hands to the contact solver and the joints; both read and
/// write bodies only through these arrays, indexed by the body's island index.
struct peSolverData
{
    peTimeStep step;
    peSolverPosition* positions;
    peSolverVelocity* velocities;
    /// The island's bodies in island-index order; null when the caller vouches that every
    /// body a constraint names is in the arrays.
    peBody* const* bodies = nullptr;
    int32 bodyCount = 0;
    /// Motors of point-anchored joints push against the whole mass their anchor holds rather
    /// than only the two bodies' own inertia: the soft-step solver's few passes per sub-step
    /// could not otherwise reach the motor speed. The sequential-impulse solver leaves it off.
    bool motorSeesConstraint = false;
};

#endif
