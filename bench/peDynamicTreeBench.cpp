/*
 * Times building, updating and querying a dynamic tree of boxes. The three benchmarks start from
 * the same generated boxes, and each counts one item per box and round, so their item rates can be
 * compared. Building is inside the timed loop only for insertion; the other two prepare the tree
 * beforehand.
 */
#include "engine/collision/peDynamicTree.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
const int32 k_proxyCount = 10000;

// Boxes of 0.5 to 2 m scattered over a square whose area grows with the count,
// so that each proxy overlaps a handful of others, as in a busy scene.
std::vector<peAABB> MakeBoxes(int32 count)
{
    // The fixed seed gives every benchmark in a build the same boxes.
    std::mt19937 random(2024);
    // Lower corners fall in a square of side 4 * sqrt(count), which keeps 16 m² per box whatever
    // the count: 10000 boxes get 400 by 400 m.
    float32 extent = 2.0f * sqrtf(float32(count));
    std::uniform_real_distribution<float32> position(-extent, extent);
    std::uniform_real_distribution<float32> size(0.5f, 2.0f);
    std::vector<peAABB> boxes(static_cast<size_t>(count));
    for (peAABB& box : boxes)
    {
        box.lowerBound.Set(position(random), position(random));
        box.upperBound = box.lowerBound + peVec2(size(random), size(random));
    }
    return boxes;
}

struct CountingCallback
{
    // The count is raised before the comparison, so the result is true from the first hit on and
    // the callback never asks to stop.
    bool QueryCallback(int32) { return ++hits > 0; }
    int64_t hits = 0;
};

void BM_TreeInsert(benchmark::State& state)
{
    std::vector<peAABB> boxes = MakeBoxes(k_proxyCount);
    for (auto _ : state)
    {
        // The tree lives for one iteration, so its destruction is timed too.
        peDynamicTree tree;
        for (const peAABB& box : boxes)
        {
            tree.CreateProxy(box, nullptr);
        }
        benchmark::DoNotOptimize(tree.GetHeight());
    }
    state.SetItemsProcessed(state.iterations() * k_proxyCount);
}
BENCHMARK(BM_TreeInsert)->Unit(benchmark::kMillisecond);

void BM_TreeMove(benchmark::State& state)
{
    std::vector<peAABB> boxes = MakeBoxes(k_proxyCount);
    peDynamicTree tree;
    std::vector<int32> ids;
    for (const peAABB& box : boxes)
    {
        ids.push_back(tree.CreateProxy(box, nullptr));
    }

    // Every proxy drifts 0.15 m per round, so most rounds leave the fat box and
    // re-insert the leaf; the direction turns every few rounds.
    int32 round = 0;
    for (auto _ : state)
    {
        // Rounds 0 to 3 go one way and 4 to 7 back, so the boxes stay within 0.6 m of their start
        // in x however long the run.
        peVec2 d = (round / 4) % 2 == 0 ? peVec2(0.15f, 0.05f) : peVec2(-0.15f, -0.05f);
        for (int32 i = 0; i < k_proxyCount; ++i)
        {
            boxes[size_t(i)].lowerBound += d;
            boxes[size_t(i)].upperBound += d;
            // ids[i] belongs to boxes[i], so both vectors must keep the same order.
            tree.MoveProxy(ids[size_t(i)], boxes[size_t(i)], d);
        }
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * k_proxyCount);
}
BENCHMARK(BM_TreeMove)->Unit(benchmark::kMillisecond);

void BM_TreeQuery(benchmark::State& state)
{
    std::vector<peAABB> boxes = MakeBoxes(k_proxyCount);
    peDynamicTree tree;
    for (const peAABB& box : boxes)
    {
        tree.CreateProxy(box, nullptr);
    }

    CountingCallback callback;
    for (auto _ : state)
    {
        for (const peAABB& box : boxes)
        {
            // Each query uses a box that is itself in the tree, so the average includes that
            // self-hit.
            tree.Query(&callback, box);
        }
    }
    benchmark::DoNotOptimize(callback.hits);
    state.SetItemsProcessed(state.iterations() * k_proxyCount);
    state.counters["hits per query"] =
        double(callback.hits) / double(state.iterations() * k_proxyCount);
}
BENCHMARK(BM_TreeQuery)->Unit(benchmark::kMillisecond);
} // namespace
