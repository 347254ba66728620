// The large worlds of the benchmarks, pinned bit for bit: every optimisation of the step must
// keep these checksums. A change of results updates the value in the same commit, saying why.

#include "app/framework/LargeWorlds.h"
#include "engine/common/peSettings.h"
#include "engine/dynamics/peBody.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

std::unique_ptr<peWorld> BuildLargeWorld(const char* name, bool sleeping)
{
    const LargeWorld* entry = FindLargeWorld(name);
    if (entry == nullptr)
    {
        return nullptr;
    }
    std::unique_ptr<peWorld> world(new peWorld(peVec2(0.0f, -10.0f)));
    world->SetAllowSleeping(sleeping);
    entry->build(world.get());
    return world;
}

// Steps the world of that name from where it is (steps taken so far: first) on.
void StepNamed(const char* name, peWorld* world, int32 first, int32 count)
{
    StepLargeWorld(*FindLargeWorld(name), world, first, count);
}

std::string Hex(uint64_t value)
{
    char text[32];
    snprintf(text, sizeof(text), "%016" PRIx64, value);
    return text;
}

// A world's name as a test name: letters and digits kept, the rest underscores.
std::string TestName(const char* world)
{
    std::string name;
    for (const char* c = world; *c != '\0'; ++c)
    {
        name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

struct GoldenCase
{
    const char* world;
    bool sleeping;
    int32 steps;
    const char* checksum;
};

class LargeWorldGolden : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P(LargeWorldGolden, StateAfterSteps_MatchesItsGoldenChecksum)
{
    const GoldenCase& golden = GetParam();
    std::unique_ptr<peWorld> world = BuildLargeWorld(golden.world, golden.sleeping);
    ASSERT_NE(world, nullptr) << "no large world named '" << golden.world << "'";
    StepNamed(golden.world, world.get(), 0, golden.steps);
    EXPECT_EQ(Hex(WorldChecksum(world.get())), golden.checksum)
        << "'" << golden.world << "' after " << golden.steps << " steps, sleeping "
        << (golden.sleeping ? "on" : "off") << ", is no longer bit-identical";
}

// Steps chosen so that each world is well into its contacts (and, sleeping on, partly asleep)
// while the suite stays quick under the sanitizers.
const GoldenCase goldenCases[] = {
    {"standing pyramid 20", false, 300, "08b85c69404b9e06"},
    {"standing pyramid 20", true, 300, "1b355d92697580a9"},
    {"standing pyramid 40", false, 120, "c460225bab143b21"},
    {"standing pyramid 100", false, 30, "c67994c628d8665c"},
    {"standing pyramid 160", true, 10, "e9ab0f6bb89b11fa"},
    {"100 pyramids of 10", false, 30, "5055bda58ca4e4dd"},
    {"100 pyramids of 10", true, 200, "2c63d0f5f812c3dd"},
    {"gapped pyramid 100", false, 60, "6ee2da1f82ae1d2c"},
    {"rain", false, 200, "fdb4f0c199fa7869"},
    {"rain", true, 400, "b5e142aee3533308"},
    {"tumbler", false, 300, "502be445f699a2f4"},
};

INSTANTIATE_TEST_SUITE_P(LargeWorlds, LargeWorldGolden, ::testing::ValuesIn(goldenCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info)
                         {
                             return TestName(info.param.world) +
                                    (info.param.sleeping ? "_SleepingOn_" : "_SleepingOff_") +
                                    std::to_string(info.param.steps) + "Steps";
                         });

// Several workers must give the very same bits: each golden case again on 2, 4 and 8.
struct WorkerGoldenCase
{
    GoldenCase golden;
    int32 workers;
};

class LargeWorldGoldenOnWorkers : public ::testing::TestWithParam<WorkerGoldenCase>
{
};

TEST_P(LargeWorldGoldenOnWorkers, StateAfterSteps_MatchesTheOneWorkerChecksum)
{
    const GoldenCase& golden = GetParam().golden;
    std::unique_ptr<peWorld> world = BuildLargeWorld(golden.world, golden.sleeping);
    ASSERT_NE(world, nullptr);
    world->SetWorkerCount(GetParam().workers);
    StepNamed(golden.world, world.get(), 0, golden.steps);
    EXPECT_EQ(Hex(WorldChecksum(world.get())), golden.checksum)
        << "'" << golden.world << "' on " << GetParam().workers << " workers";
}

std::vector<WorkerGoldenCase> WorkerGoldenCases()
{
    std::vector<WorkerGoldenCase> cases;
    for (const GoldenCase& golden : goldenCases)
    {
        for (int32 workers : {2, 4, 8})
        {
            cases.push_back({golden, workers});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(LargeWorlds, LargeWorldGoldenOnWorkers,
                         ::testing::ValuesIn(WorkerGoldenCases()),
                         [](const ::testing::TestParamInfo<WorkerGoldenCase>& info)
                         {
                             const GoldenCase& golden = info.param.golden;
                             return TestName(golden.world) +
                                    (golden.sleeping ? "_SleepingOn_" : "_SleepingOff_") +
                                    std::to_string(info.param.workers) + "Workers";
                         });

// The same worlds with the soft-step solver at its defaults, on 1, 2, 4 and 8 workers: each
// worker count gives the one checksum.
struct SoftStepGoldenCase
{
    GoldenCase golden;
    int32 workers;
};

class LargeWorldSoftStepGolden : public ::testing::TestWithParam<SoftStepGoldenCase>
{
};

TEST_P(LargeWorldSoftStepGolden, StateAfterSteps_MatchesItsGoldenChecksum)
{
    const GoldenCase& golden = GetParam().golden;
    std::unique_ptr<peWorld> world = BuildLargeWorld(golden.world, golden.sleeping);
    ASSERT_NE(world, nullptr);
    world->SetSolver(peSolverKind::softStep);
    world->SetWorkerCount(GetParam().workers);
    StepNamed(golden.world, world.get(), 0, golden.steps);
    EXPECT_EQ(Hex(WorldChecksum(world.get())), golden.checksum)
        << "'" << golden.world << "' with the soft-step solver on " << GetParam().workers
        << " workers after " << golden.steps << " steps";
}

const GoldenCase softStepGoldenCases[] = {
    {"standing pyramid 20", false, 300, "040eb57908e74752"},
    {"standing pyramid 20", true, 300, "cec7f26dce0fcfb7"},
    {"standing pyramid 100", false, 30, "fc430ad4b376a12c"},
    {"standing pyramid 160", true, 10, "f9c344b92de798bd"},
    {"100 pyramids of 10", false, 30, "36a57fba6d33f1b1"},
    {"100 pyramids of 10", true, 200, "f0c8b5226f767c6f"},
    {"gapped pyramid 100", false, 60, "204365dbb20a4ac8"},
    {"rain", false, 200, "8f144b35357c460f"},
    {"rain", true, 400, "610a1b480a2175f0"},
    {"tumbler", false, 300, "a57e3ed4b0d8fe9b"},
};

std::vector<SoftStepGoldenCase> SoftStepGoldenCases()
{
    std::vector<SoftStepGoldenCase> cases;
    for (const GoldenCase& golden : softStepGoldenCases)
    {
        for (int32 workers : {1, 2, 4, 8})
        {
            cases.push_back({golden, workers});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(LargeWorlds, LargeWorldSoftStepGolden,
                         ::testing::ValuesIn(SoftStepGoldenCases()),
                         [](const ::testing::TestParamInfo<SoftStepGoldenCase>& info)
                         {
                             const GoldenCase& golden = info.param.golden;
                             return TestName(golden.world) +
                                    (golden.sleeping ? "_SleepingOn_" : "_SleepingOff_") +
                                    std::to_string(info.param.workers) + "Workers";
                         });

// Once a world's contacts exist, stepping it must not touch the heap: the step's scratch
// memory comes from the stack arena, which keeps what it grew to.
struct SteadyCase
{
    const char* world;
    int32 leadIn; ///< steps until its contacts stop coming and going in bulk
    /// With the soft-step solver, until its islands stop merging: it solves a worker's islands
    /// together, so its scratch follows the largest set of them, not the contacts alone.
    int32 softStepLeadIn;
};

class LargeWorldSteadyStep : public ::testing::TestWithParam<SteadyCase>
{
};

TEST_P(LargeWorldSteadyStep, SteadySteps_AllocateNothing)
{
    const SteadyCase& steady = GetParam();
    std::unique_ptr<peWorld> world = BuildLargeWorld(steady.world, false);
    ASSERT_NE(world, nullptr);
    StepNamed(steady.world, world.get(), 0, steady.leadIn);
    ASSERT_GT(world->GetContactCount(), 0);
    int32 before = peGetAllocationCount();
    StepNamed(steady.world, world.get(), steady.leadIn, 3);
    int32 after = peGetAllocationCount();
    EXPECT_EQ(after - before, 0) << "'" << steady.world << "' allocated " << after - before
                                 << " times in three steady steps";
}

// The gapped pyramid's islands keep merging as it collapses, until about step 140.
const SteadyCase steadyCases[] = {
    {"standing pyramid 20", 20, 20},
    {"standing pyramid 100", 20, 20},
    {"100 pyramids of 10", 20, 20},
    {"gapped pyramid 100", 120, 200},
    {"rain", 400, 400},
    {"tumbler", 950, 950},
};

// The soft-step solver's bundles, colours and island arenas come from the stack arenas too,
// on one worker and on several.
TEST_P(LargeWorldSteadyStep, SteadySoftSteps_AllocateNothing)
{
    const SteadyCase& steady = GetParam();
    for (int32 workers : {1, 4})
    {
        std::unique_ptr<peWorld> world = BuildLargeWorld(steady.world, false);
        ASSERT_NE(world, nullptr);
        world->SetSolver(peSolverKind::softStep);
        world->SetWorkerCount(workers);
        StepNamed(steady.world, world.get(), 0, steady.softStepLeadIn);
        ASSERT_GT(world->GetContactCount(), 0);
        int32 before = peGetAllocationCount();
        StepNamed(steady.world, world.get(), steady.softStepLeadIn, 3);
        int32 after = peGetAllocationCount();
        EXPECT_EQ(after - before, 0) << "'" << steady.world << "' with the soft-step solver on "
                                     << workers << " workers allocated " << after - before
                                     << " times in three steady steps";
    }
}

INSTANTIATE_TEST_SUITE_P(LargeWorlds, LargeWorldSteadyStep, ::testing::ValuesIn(steadyCases),
                         [](const ::testing::TestParamInfo<SteadyCase>& info)
                         { return TestName(info.param.world); });

TEST(LargeWorlds, StandingPyramidOf100Rows_StaysStandingFor500Steps)
{
    std::unique_ptr<peWorld> world = BuildLargeWorld("standing pyramid 100", true);
    StepNamed("standing pyramid 100", world.get(), 0, 500);
    LargeWorldState state = MeasureLargeWorld(*FindLargeWorld("standing pyramid 100"), world.get());
    EXPECT_NEAR(state.top, 99.5f, 0.5f) << "the top box should stay within 0.5 m of its start";
    EXPECT_EQ(state.escaped, 0) << "no box should fall through the ground";
}

} // namespace
