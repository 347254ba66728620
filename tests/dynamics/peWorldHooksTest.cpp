// The host program's hooks seen from a whole world: every engine allocation goes through the
// allocation functions, and the dump can go somewhere other than standard output.

#include <cstdlib>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/common/peHooks.h"
#include "tests/support/peSampleWorld.h"

namespace
{

// Knows every block it handed out, so a free of anything else and a block never freed show.
struct TrackingHeap
{
    std::set<void*> live;
    int allocations = 0;
    int strayFrees = 0;
};

void* TrackingAlloc(size_t size, void* context)
{
    TrackingHeap* heap = static_cast<TrackingHeap*>(context);
    void* memory = malloc(size);
    heap->live.insert(memory);
    ++heap->allocations;
    return memory;
}

void TrackingFree(void* memory, void* context)
{
    TrackingHeap* heap = static_cast<TrackingHeap*>(context);
    if (memory == nullptr)
    {
        return;
    }
    if (heap->live.erase(memory) == 0)
    {
        ++heap->strayFrees;
    }
    free(memory);
}

TEST(WorldHooks, EveryAllocationOfAWorldGoesThroughTheHostAllocatorAndIsFreed)
{
    TrackingHeap heap;
    const int before = peGetAllocationCount();
    peSetAllocFunctions(TrackingAlloc, TrackingFree, &heap);
    {
        peWorld world(peVec2(0.0f, -10.0f));
        peSample::BuildSample(&world, true);
        for (int step = 0; step < 120; ++step)
        {
            world.Step(1.0f / 60.0f, 8, 3);
        }
        // Destroying bodies between steps returns their blocks to the world, not to the host.
        world.DestroyBody(world.GetBodyList());
        world.Step(1.0f / 60.0f, 8, 3);
        EXPECT_FALSE(heap.live.empty());
    }
    peSetAllocFunctions(nullptr, nullptr);

    EXPECT_GT(heap.allocations, 0);
    EXPECT_EQ(peGetAllocationCount() - before, heap.allocations)
        << "an engine allocation bypassed the host allocator";
    EXPECT_EQ(0u, heap.live.size()) << "blocks still held after the world was destroyed";
    EXPECT_EQ(0, heap.strayFrees) << "blocks freed that the host allocator never gave";
}

void Append(const char* text, void* context)
{
    static_cast<std::string*>(context)->append(text);
}

TEST(WorldHooks, DumpToAFunctionGivesTheTextOfTheStandardOutputDump)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peSample::BuildSample(&world, false);
    testing::internal::CaptureStdout();
    world.Dump();
    const std::string printed = testing::internal::GetCapturedStdout();

    std::string captured;
    testing::internal::CaptureStdout();
    world.Dump(Append, &captured);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(printed, captured);
    EXPECT_NE(std::string::npos, captured.find("m_world->CreateBody")) << captured.substr(0, 200);
}

TEST(WorldHooks, HostLogFunctionReceivesTheDump)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peSample::BuildSample(&world, false);
    std::string captured;
    peSetLogFunction(Append, &captured);
    testing::internal::CaptureStdout();
    world.Dump();
    const std::string printed = testing::internal::GetCapturedStdout();
    peSetLogFunction(nullptr);
    EXPECT_EQ("", printed);
    EXPECT_NE(std::string::npos, captured.find("peVec2 g(")) << captured.substr(0, 200);
}

} // namespace
