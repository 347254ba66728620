/*
 * Checks the pair reports of a broad phase: which overlaps come out, how often and in what order.
 * The fixture gives each proxy a tag that holds its id, and Update runs one pair update and turns
 * the reported tags back into ids. The tests create, move, touch or destroy proxies, then compare
 * Update's list with a hand-made one or with one built by testing the pairs directly. Since an
 * update empties the queue of changed proxies, several tests call Update once beforehand, so that
 * the next call shows only what later steps queued.
 */
#include "engine/collision/peBroadPhase.h"

#include "tests/collision/peGeometryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace
{

// Stands in for the contact manager: records the reported pairs in order.
struct PairRecorder
{
    void AddPair(void* userDataA, void* userDataB)
    {
        pairs.emplace_back(static_cast<int32*>(userDataA), static_cast<int32*>(userDataB));
    }

    std::vector<std::pair<int32*, int32*>> pairs;
};

class BroadPhaseFixture : public ::testing::Test
{
protected:
    // Each proxy's user data points at its own id, so that reports can be traced.
    int32 Create(const peAABB& box)
    {
        // The address goes to CreateProxy before the id exists, and the id is written once the
        // call returns, so the tag holds nothing useful in between. tags is a fixed array, so the
        // addresses stay good as more proxies are made, up to 256 per test.
        int32* tag = &tags[tagCount];
        ++tagCount;
        *tag = broadPhase.CreateProxy(box, tag);
        return *tag;
    }

    std::vector<std::pair<int32, int32>> Update()
    {
        PairRecorder recorder;
        broadPhase.UpdatePairs(&recorder);
        std::vector<std::pair<int32, int32>> ids;
        // Reads the tags only after the update has ended, and keeps the order of the reports
        // because several tests compare it.
        for (auto& p : recorder.pairs)
        {
            ids.emplace_back(*p.first, *p.second);
        }
        return ids;
    }

    // Every overlapping pair of the given proxies, found by testing each pair, in ascending order.
    std::vector<std::pair<int32, int32>> OverlapsByTestingEachPair(const std::vector<int32>& ids)
    {
        std::vector<std::pair<int32, int32>> pairs;
        for (int32 a : ids)
        {
            for (int32 b : ids)
            {
                // a < b drops a proxy's pair with itself and keeps just one of (a, b) and (b, a),
                // lower id first, the form in which reports are expected.
                if (a < b && broadPhase.TestOverlap(a, b))
                {
                    pairs.emplace_back(a, b);
                }
            }
        }
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }

    peBroadPhase broadPhase;
    int32 tags[256];
    int32 tagCount = 0;
};
} // namespace

TEST_F(BroadPhaseFixture, ProxyCreatedAndDestroyedBeforeTheUpdateMakesNoPair)
{
    int32 a = Create(MakeBox(0.0f, 0.0f, 1.0f, 1.0f));
    Update();
    // b overlaps a, so a pair would come out if b's place in the queue outlived DestroyProxy.
    int32 b = Create(MakeBox(0.5f, 0.5f, 1.5f, 1.5f));
    broadPhase.DestroyProxy(b);
    EXPECT_TRUE(Update().empty()) << "a destroyed proxy must leave no pair behind";
    EXPECT_EQ(broadPhase.GetProxyCount(), 1);
    peNotUsed(a);
}

TEST_F(BroadPhaseFixture, PairOfTwoMovedProxiesIsReportedOnceLowerIdFirst)
{
    int32 a = Create(MakeBox(0.0f, 0.0f, 1.0f, 1.0f));
    int32 b = Create(MakeBox(10.0f, 0.0f, 11.0f, 1.0f));
    EXPECT_TRUE(Update().empty());

    // Move the higher id first so that it is the first to query.
    broadPhase.MoveProxy(b, MakeBox(0.5f, 0.0f, 1.5f, 1.0f), peVec2(-9.5f, 0.0f));
    // Both new boxes leave their old fat boxes, a's because 1.2 lies past its fat edge at 1.1, so
    // both proxies are queued and each finds the other.
    broadPhase.MoveProxy(a, MakeBox(0.2f, 0.0f, 1.2f, 1.0f), peVec2(0.2f, 0.0f));
    std::vector<std::pair<int32, int32>> pairs = Update();
    ASSERT_EQ(pairs.size(), 1u) << "a pair found from both sides must be reported once";
    EXPECT_EQ(pairs[0], std::make_pair(std::min(a, b), std::max(a, b)));
    EXPECT_TRUE(Update().empty()) << "the update must empty the move buffer";
}

TEST_F(BroadPhaseFixture, MoveWithinTheFatBoxQueuesNothing)
{
    int32 a = Create(MakeBox(0.0f, 0.0f, 1.0f, 1.0f));
    Create(MakeBox(0.5f, 0.0f, 1.5f, 1.0f));
    EXPECT_EQ(Update().size(), 1u);
    // a's fat box spans -0.1 to 1.1 in x, so 0.05 to 1.05 still fits, and the pair already
    // reported must not come again.
    broadPhase.MoveProxy(a, MakeBox(0.05f, 0.0f, 1.05f, 1.0f), peVec2(0.05f, 0.0f));
    EXPECT_TRUE(Update().empty()) << "a proxy still inside its fat box is not queued";
}

TEST_F(BroadPhaseFixture, TouchedProxyReportsItsOverlapsAgain)
{
    int32 a = Create(MakeBox(0.0f, 0.0f, 1.0f, 1.0f));
    int32 b = Create(MakeBox(0.5f, 0.0f, 1.5f, 1.0f));
    Create(MakeBox(5.0f, 0.0f, 6.0f, 1.0f));
    EXPECT_EQ(Update().size(), 1u);
    EXPECT_TRUE(Update().empty());

    // Touching queues b without moving it, so its overlap with a comes out again, while the third
    // box, far to the right, adds nothing.
    broadPhase.TouchProxy(b);
    std::vector<std::pair<int32, int32>> pairs = Update();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0], std::make_pair(a, b));
}

TEST_F(BroadPhaseFixture, SeventeenPairsGrowThePairBufferWithoutLosingAny)
{
    std::set<int32> spokes;
    for (int32 i = 0; i < 17; ++i)
    {
        // One unit apart, so that no two spokes overlap.
        spokes.insert(Create(MakeBox(1.0f * i, 0.5f, 1.0f * i + 0.2f, 0.6f)));
    }
    EXPECT_TRUE(Update().empty());
    EXPECT_EQ(broadPhase.GetPairCapacity(), 16);

    // The hub covers all 17 spokes, the last of which ends at x = 16.2. Only the hub is queued
    // now, and its 17 pairs no longer fit in 16 slots, so the buffer doubles to 32.
    int32 hub = Create(MakeBox(0.0f, 0.0f, 20.0f, 1.0f));
    std::vector<std::pair<int32, int32>> pairs = Update();
    EXPECT_EQ(broadPhase.GetPairCapacity(), 32);
    ASSERT_EQ(pairs.size(), 17u);
    std::set<int32> found;
    for (auto& p : pairs)
    {
        EXPECT_EQ(p.second, hub) << "the hub has the highest id";
        found.insert(p.first);
    }
    EXPECT_EQ(found, spokes);
}

TEST_F(BroadPhaseFixture, UpdateReportsExactlyTheOverlapsOfQueuedProxiesInAscendingOrder)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<float32> position(-15.0f, 15.0f);
    std::vector<int32> ids;
    for (int32 i = 0; i < 120; ++i)
    {
        float32 x = position(random), y = position(random);
        ids.push_back(Create(MakeBox(x, y, x + 1.0f, y + 1.0f)));
    }
    Update();

    // Move a third of them out of their fat boxes.
    std::set<int32> moved;
    for (int32 i = 0; i < 40; ++i)
    {
        int32 id = ids[random() % ids.size()];
        float32 x = position(random), y = position(random);
        broadPhase.MoveProxy(id, MakeBox(x, y, x + 1.0f, y + 1.0f), peVec2(0.5f, 0.5f));
        // The same id may be drawn more than once; the set counts it once.
        moved.insert(id);
    }

    std::vector<std::pair<int32, int32>> expected;
    for (int32 a : ids)
    {
        for (int32 b : ids)
        {
            // One queued partner is enough. A pair of two unmoved proxies was reported by the
            // first update and must not return.
            bool queued = moved.count(a) > 0 || moved.count(b) > 0;
            if (a < b && queued && broadPhase.TestOverlap(a, b))
            {
                expected.emplace_back(a, b);
            }
        }
    }
    std::sort(expected.begin(), expected.end());

    EXPECT_EQ(Update(), expected) << "each new overlap exactly once, sorted by (A, B)";
}

TEST_F(BroadPhaseFixture, ForwardsProxyDataAndTreeStatistics)
{
    int32 a = Create(MakeBox(0.0f, 0.0f, 1.0f, 1.0f));
    int32 b = Create(MakeBox(1.15f, 0.0f, 2.0f, 1.0f));
    // The fat edges decide: a ends at 1.1, b starts at 1.05 and c at 1.15, so only b meets a,
    // although both tight boxes lie clear of it.
    int32 c = Create(MakeBox(1.25f, 0.0f, 2.0f, 1.0f));
    EXPECT_EQ(*static_cast<int32*>(broadPhase.GetProxyData(b)), b);
    EXPECT_TRUE(broadPhase.TestOverlap(a, b)) << "fat boxes that touch overlap";
    EXPECT_FALSE(broadPhase.TestOverlap(a, c));
    EXPECT_FLOAT_EQ(broadPhase.GetProxyBox(a).upperBound.x, 1.1f);
    EXPECT_EQ(broadPhase.GetProxyCount(), 3);
    EXPECT_EQ(broadPhase.GetTreeHeight(), 2);
    EXPECT_GT(broadPhase.GetTreeQuality(), 1.0f);
    EXPECT_LE(broadPhase.GetTreeBalance(), 1);
}

TEST_F(BroadPhaseFixture, BoxesThatOnlyTouchPairAsTheOverlapTestSays)
{
    // Fat boxes that share an edge or a corner exactly, boxes of no size and boxes far larger
    // than the rest: the tree walk tests every node as peTestOverlap does.
    const float32 step = 1.0f + 2.0f * pe_fatAABBMargin;
    std::vector<int32> ids;
    for (int32 row = 0; row < 6; ++row)
    {
        for (int32 column = 0; column < 6; ++column)
        {
            float32 x = step * float32(column), y = step * float32(row);
            ids.push_back(Create(MakeBox(x, y, x + 1.0f, y + 1.0f)));
        }
    }
    ids.push_back(Create(MakeBox(2.0f * step, 2.0f * step, 2.0f * step, 2.0f * step)));
    ids.push_back(Create(MakeBox(-1e30f, -1e30f, 1e30f, -1e29f)));
    // This box is 6e38 wide, more than a float32 can hold, so a width computed from its bounds is
    // infinite although both bounds are finite.
    ids.push_back(Create(MakeBox(-3e38f, 5.0f, 3e38f, 5.0f)));
    ids.push_back(Create(MakeBox(100.0f, 100.0f, 101.0f, 101.0f)));

    // The expected pairs come from the overlap test on the stored fat boxes, so rounding in the
    // grid steps, which may open or close a shared edge, affects both lists alike. No update has
    // run yet, so every proxy is still queued and every overlap counts.
    std::vector<std::pair<int32, int32>> expected = OverlapsByTestingEachPair(ids);
    EXPECT_GT(expected.size(), 36u) << "the grid's neighbours touch";
    EXPECT_EQ(Update(), expected);
}

TEST_F(BroadPhaseFixture, CrowdedProxiesReportEveryOverlapOnceInAscendingOrder)
{
    // Many pairs per proxy: the pair buffer is sorted by counting rather than by comparison,
    // and must come out the same.
    std::mt19937 random(29);
    std::uniform_real_distribution<float32> position(0.0f, 3.0f);
    std::vector<int32> ids;
    for (int32 i = 0; i < 200; ++i)
    {
        float32 x = position(random), y = position(random);
        ids.push_back(Create(MakeBox(x, y, x + 1.0f, y + 1.0f)));
    }

    std::vector<std::pair<int32, int32>> expected = OverlapsByTestingEachPair(ids);
    ASSERT_GT(expected.size(), 2000u) << "crowded enough for many pairs per proxy";
    EXPECT_EQ(Update(), expected);
}
