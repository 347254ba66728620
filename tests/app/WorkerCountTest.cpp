// Stepping on several workers must give what stepping on one gives, bit for bit, with the
// same listener calls in the same order: every scene, driven by the same keys and bombs, is
// run on 1 worker and on 2, 4 and 8, with every phase shared out however small it is.

#include "SceneTestSupport.h"

#include "app/framework/SceneKit.h"
#include "app/framework/WorldChecksum.h"
#include "engine/common/peThreadPool.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

struct SceneRun
{
    std::vector<uint64_t> checksums;       ///< every 30 frames and at the end
    std::vector<std::string> text;         ///< what the scene printed, frame by frame
};

// quiet: the scene's listener is taken away, as a program without one would run; the world
// then solves its islands on the workers too.
SceneRun RunScene(int32 index, int32 workers, int32 frames, bool quiet)
{
    SeedRandom(1);
    ResetCollisionCounters();
    std::unique_ptr<::Test> scene(g_testEntries[index].factory());
    Settings settings;
    settings.workerCount = workers;
    SceneRun run;
    const char keys[] = "c,xadwseq";
    for (int32 frame = 0; frame < frames; ++frame)
    {
        if (frame % 25 == 10)
        {
            scene->Keyboard(keys[(frame / 25) % (sizeof(keys) - 1)]);
        }
        if (frame % 50 == 20)
        {
            scene->LaunchBomb();
        }
        // Scenes may rebuild their world: the threshold is set on whichever is current.
        scene->GetWorld()->SetParallelThreshold(workers > 1 ? 1 : pe_parallelThreshold);
        if (quiet)
        {
            scene->GetWorld()->SetContactListener(nullptr);
        }
        for (const std::string& line : RunFrame(*scene, settings))
        {
            run.text.push_back(std::to_string(frame) + ": " + line);
        }
        if (frame % 30 == 29 || frame == frames - 1)
        {
            run.checksums.push_back(WorldChecksum(scene->GetWorld()));
        }
    }
    return run;
}

struct WorkerCase
{
    int32 scene;
    int32 workers;
    bool quiet;
};

class EverySceneOnWorkers : public ::testing::TestWithParam<WorkerCase>
{
};

TEST_P(EverySceneOnWorkers, GivesTheOneWorkerResultsAndText)
{
    const WorkerCase& c = GetParam();
    const int32 frames = 300;
    SceneRun serial = RunScene(c.scene, 1, frames, c.quiet);
    SceneRun parallel = RunScene(c.scene, c.workers, frames, c.quiet);
    const char* title = g_testEntries[c.scene].title;
    for (size_t i = 0; i < serial.checksums.size(); ++i)
    {
        ASSERT_EQ(parallel.checksums[i], serial.checksums[i])
            << "'" << title << "' on " << c.workers << " workers parts from 1 worker by frame "
            << (i + 1) * 30;
    }
    ASSERT_EQ(parallel.text.size(), serial.text.size()) << title;
    for (size_t i = 0; i < serial.text.size(); ++i)
    {
        // Timings differ from run to run; everything else must not.
        if (serial.text[i].find(" ms") != std::string::npos)
        {
            continue;
        }
        ASSERT_EQ(parallel.text[i], serial.text[i]) << "'" << title << "' on " << c.workers;
    }
}

std::vector<WorkerCase> AllCases()
{
    std::vector<WorkerCase> cases;
    for (int32 scene = 0; scene < CountTestEntries(); ++scene)
    {
        for (int32 workers : {2, 4, 8})
        {
            cases.push_back({scene, workers, false});
        }
        cases.push_back({scene, 3, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Registry, EverySceneOnWorkers, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<WorkerCase>& info)
                         {
                             std::string name;
                             for (const char* c = g_testEntries[info.param.scene].title; *c; ++c)
                             {
                                 if (isalnum(static_cast<unsigned char>(*c)))
                                 {
                                     name += *c;
                                 }
                             }
                             return name + "_" + std::to_string(info.param.workers) + "Workers" +
                                    (info.param.quiet ? "_NoListener" : "");
                         });

} // namespace
