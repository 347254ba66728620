#include "engine/common/peParallelChoice.h"

#include <gtest/gtest.h>

namespace
{
// Runs choice for runs steps of a job whose two phases cost costs.shared or costs.serial ms,
// as the phase is shared or not; returns how many of the last hundred runs shared each phase.
struct Costs
{
    float32 shared[2];
    float32 serial[2];
};

void RunJob(peParallelChoice* choice, const Costs& costs, int32 runs, int32 sharedCount[2],
            int32 slowEvery = 0)
{
    sharedCount[0] = sharedCount[1] = 0;
    for (int32 r = 0; r < runs; ++r)
    {
        choice->BeginRun();
        float32 ms[2];
        for (int32 phase = 0; phase < 2; ++phase)
        {
            bool shares = choice->Shares(phase);
            ms[phase] = shares ? costs.shared[phase] : costs.serial[phase];
            // Now and then a run is held up by something else entirely.
            if (slowEvery > 0 && r % slowEvery == slowEvery - 1)
            {
                ms[phase] *= 30.0f;
            }
            if (r >= runs - 100 && shares)
            {
                ++sharedCount[phase];
            }
        }
        choice->EndRun(ms);
    }
}
} // namespace

TEST(ParallelChoice, SharesAPhaseOnlyWhereSharingIsFaster)
{
    // Phase 0 pays on the workers, phase 1 costs more there.
    peParallelChoice choice(2);
    int32 shared[2];
    RunJob(&choice, {{1.0f, 2.0f}, {3.0f, 1.0f}}, 600, shared);
    // One run in eight tries the other way.
    EXPECT_GE(shared[0], 85) << "phase 0 is faster shared";
    EXPECT_LE(shared[1], 15) << "phase 1 is slower shared";
}

TEST(ParallelChoice, RunsHeldUpByOtherWorkDoNotTurnIt)
{
    peParallelChoice choice(2);
    int32 shared[2];
    RunJob(&choice, {{1.0f, 2.0f}, {3.0f, 1.0f}}, 1200, shared, 13);
    EXPECT_GE(shared[0], 85) << "phase 0 is faster shared";
    EXPECT_LE(shared[1], 15) << "phase 1 is slower shared";
}

TEST(ParallelChoice, FollowsAWorldWhoseBalanceTurns)
{
    peParallelChoice choice(2);
    int32 shared[2];
    RunJob(&choice, {{3.0f, 3.0f}, {1.0f, 1.0f}}, 400, shared);
    EXPECT_LE(shared[0], 15);
    RunJob(&choice, {{1.0f, 3.0f}, {3.0f, 1.0f}}, 600, shared);
    EXPECT_GE(shared[0], 85) << "phase 0 turned faster shared";
}

TEST(ParallelChoice, StartsSharingAndResetForgets)
{
    peParallelChoice choice(1);
    choice.BeginRun();
    EXPECT_TRUE(choice.Shares(0));
    int32 shared[2];
    RunJob(&choice, {{4.0f, 0.0f}, {1.0f, 0.0f}}, 400, shared);
    choice.BeginRun();
    EXPECT_FALSE(choice.Shares(0));
    choice.Reset();
    choice.BeginRun();
    EXPECT_TRUE(choice.Shares(0));
}
