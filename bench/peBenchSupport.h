#ifndef PE_BENCH_SUPPORT_H
#define PE_BENCH_SUPPORT_H

// What the whole-world benchmarks report besides time: the world's size and the step's phases.

#include "engine/dynamics/peWorld.h"

#include <benchmark/benchmark.h>

/// Sums of the world profile over the timed steps.
struct PhaseSums
{
    double collide = 0.0;
    double solveInit = 0.0;
    double solveVelocity = 0.0;
    double solvePosition = 0.0;
    double broadphase = 0.0;
    double solveTOI = 0.0;
    double other = 0.0;

    void Add(const peProfile& profile)
    {
        collide += profile.collide;
        solveInit += profile.solveInit;
        solveVelocity += profile.solveVelocity;
        solvePosition += profile.solvePosition;
        broadphase += profile.broadphase;
        solveTOI += profile.solveTOI;
        // The rest of the step: island building, sleeping and the step's own bookkeeping.
        other += profile.step - profile.collide - profile.solveInit - profile.solveVelocity -
                 profile.solvePosition - profile.broadphase - profile.solveTOI;
    }
};

/// A world's size at the end of a run.
struct WorldSize
{
    int32 bodies = 0;
    int32 contacts = 0;
    int32 joints = 0;

    explicit WorldSize(const peWorld* world = nullptr)
    {
        if (world != nullptr)
        {
            bodies = world->GetBodyCount();
            contacts = world->GetContactCount();
            joints = world->GetJointCount();
        }
    }
};

/// Sets the counters every whole-world benchmark shows, once its loop is done: bodies,
/// contacts and joints at the end, and each phase's mean milliseconds per step.
inline void ReportWorld(benchmark::State& state, const WorldSize& size, const PhaseSums& phases,
                        int32 steps)
{
    state.counters["bodies"] = double(size.bodies);
    state.counters["contacts"] = double(size.contacts);
    state.counters["joints"] = double(size.joints);
    double scale = steps > 0 ? 1.0 / (double(steps) * double(state.iterations())) : 0.0;
    state.counters["ms_collide"] = phases.collide * scale;
    state.counters["ms_solve_init"] = phases.solveInit * scale;
    state.counters["ms_solve_velocity"] = phases.solveVelocity * scale;
    state.counters["ms_solve_position"] = phases.solvePosition * scale;
    state.counters["ms_broadphase"] = phases.broadphase * scale;
    state.counters["ms_solve_toi"] = phases.solveTOI * scale;
    state.counters["ms_other"] = phases.other * scale;
}

#endif
