/*
 * Times world steps and whole shell frames without a browser display, so the page can show
 * performance figures. Each benchmark finishes building its world or shell before reading the
 * steady clock, so setup is not counted, then divides the elapsed time by the number of timed
 * iterations. The shell-driven runs clear the headless renderer before each frame, while the large
 * pyramid steps a bare world with no shell or drawing.
 */
#include "app/web/WebBench.h"

#include "app/framework/HeadlessShellHost.h"
#include "app/framework/SceneKit.h"
#include "app/framework/Test.h"

#include <chrono>
#include <memory>

namespace
{
double Milliseconds(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

// The "Pyramid" scene's layout with rows rows, on a ground edge wide enough for them.
std::unique_ptr<peWorld> MakePyramid(int32 rows)
{
    std::unique_ptr<peWorld> world(new peWorld(peVec2(0.0f, -10.0f)));
    // For 100 rows this is 152.5, and the bottom row's last box is centred at -7 + 99 * 1.125 =
    // 104.375, well inside the edge.
    float32 halfLength = 40.0f + 1.125f * float32(rows);
    AddEdge(MakeGround(world.get()), peVec2(-halfLength, 0.0f), peVec2(halfLength, 0.0f));
    pePolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    peVec2 rowStart(-7.0f, 0.75f);
    for (int32 i = 0; i < rows; ++i)
    {
        MakeRow(world.get(), box, 5.0f, rowStart, peVec2(1.125f, 0.0f), rows - i);
        // Half the 1.125 spacing to the right, so each box sits over the gap between two below.
        rowStart += peVec2(0.5625f, 1.25f);
    }
    return world;
}
} // namespace

double BenchStepTime(BenchWorld kind, int32 steps)
{
    // Zero or negative counts become one, which also keeps the division below defined.
    steps = peMax(steps, 1);
    if (kind == e_benchPyramidScene)
    {
        int32 index = FindTestEntry("Pyramid");
        if (index < 0)
        {
            return 0.0;
        }
        HeadlessShellHost host;
        Shell shell(g_testEntries + index, &host);
        auto start = std::chrono::steady_clock::now();
        for (int32 i = 0; i < steps; ++i)
        {
            // The cast holds only while no other renderer factory is installed; web_bench clears
            // it before calling.
            static_cast<HeadlessDebugDraw*>(shell.GetTest()->GetRenderer())->BeginFrame();
            shell.StepFrame();
        }
        return Milliseconds(std::chrono::steady_clock::now() - start) / steps;
    }

    std::unique_ptr<peWorld> world = MakePyramid(100);
    auto start = std::chrono::steady_clock::now();
    for (int32 i = 0; i < steps; ++i)
    {
        world->Step(1.0f / 60.0f, 8, 3);
    }
    return Milliseconds(std::chrono::steady_clock::now() - start) / steps;
}

double BenchSceneTime(const char* title, int32 leadIn, int32 frames)
{
    int32 index = FindTestEntry(title);
    if (index < 0)
    {
        return 0.0;
    }
    frames = peMax(frames, 1);
    HeadlessShellHost host;
    Shell shell(g_testEntries + index, &host);
    HeadlessDebugDraw* renderer = static_cast<HeadlessDebugDraw*>(shell.GetTest()->GetRenderer());
    // These frames let the scene reach the state to be measured; a leadIn of zero or less skips
    // them.
    for (int32 i = 0; i < leadIn; ++i)
    {
        renderer->BeginFrame();
        shell.StepFrame();
    }
    auto start = std::chrono::steady_clock::now();
    for (int32 i = 0; i < frames; ++i)
    {
        renderer->BeginFrame();
        shell.StepFrame();
    }
    return Milliseconds(std::chrono::steady_clock::now() - start) / frames;
}
