/*
 * Exercises a dynamic tree of fat boxes: insertion, movement, removal, box queries, ray casts,
 * rebuilding, origin shifts and its self-check. The fixture holds one tree and numbers its
 * proxies, so that the user data of the i-th one can be predicted. Query answers are compared with
 * BruteForce, which tests the stored box of each given proxy, and ray casts with SegmentMeetsBox.
 * The recorders serve as callbacks whose return values steer the walk, which lets the tests end or
 * clip it early. The last test damages trees on purpose and reads what Validate reports.
 */
#include "engine/collision/peDynamicTree.h"

#include "tests/collision/peGeometryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

// Collects every reported proxy; optionally stops after a number of calls.
struct QueryRecorder
{
    // Returning false ends the query. With stopAfter = 1 the first call makes found hold one
    // entry, 1 < 1 is false and the walk stops; a negative stopAfter never stops it.
    bool QueryCallback(int32 proxyId)
    {
        found.push_back(proxyId);
        return stopAfter < 0 || int32(found.size()) < stopAfter;
    }

    std::vector<int32> found;
    int32 stopAfter = -1;
};

// Whether the segment p1 → p1 + fraction·(p2 − p1) meets the box (starting inside counts).
bool SegmentMeetsBox(const peVec2& p1, const peVec2& p2, float32 fraction, const peAABB& box)
{
    // The segment is clipped against one axis at a time, and tmin to tmax is the stretch still
    // inside. Beginning at 0 makes a start inside the box count as a hit.
    float32 tmin = 0.0f;
    float32 tmax = fraction;
    peVec2 d = p2 - p1;
    for (int32 axis = 0; axis < 2; ++axis)
    {
        // The segment does not advance along this axis, so there is nothing to divide by: it lies
        // between the two sides for its whole length, edges included, or it misses the box.
        if (d(axis) == 0.0f)
        {
            if (p1(axis) < box.lowerBound(axis) || p1(axis) > box.upperBound(axis))
            {
                return false;
            }
            continue;
        }
        // Entry and exit swap when d is negative, hence the min and max below. From 0 to 10, a box
        // from 2 to 4 gives 0.2 and 0.4; from 10 to 0 it gives 0.8 and 0.6, the stretch from 0.6
        // to 0.8.
        float32 t1 = (box.lowerBound(axis) - p1(axis)) / d(axis);
        float32 t2 = (box.upperBound(axis) - p1(axis)) / d(axis);
        tmin = std::max(tmin, std::min(t1, t2));
        tmax = std::min(tmax, std::max(t1, t2));
    }
    // Equality means a touch at a single point, which counts as meeting.
    return tmin <= tmax;
}

// A tree alongside a plain list of its proxies' fat boxes, to check answers against.
class DynamicTreeFixture : public ::testing::Test
{
protected:
    int32 Create(const peAABB& box)
    {
        // The user data is a number dressed as a pointer and must never be dereferenced. The first
        // proxy of a test gets 1000 and the next 1001; numbers are not used again after a proxy is
        // destroyed.
        int32 id = tree.CreateProxy(box, reinterpret_cast<void*>(intptr_t(1000 + serial)));
        ++serial;
        return id;
    }

    std::set<int32> QueryAll(const peAABB& box) const
    {
        QueryRecorder recorder;
        tree.Query(&recorder, box);
        // The set drops duplicates, so it is smaller than the recorded list exactly when some leaf
        // came twice.
        std::set<int32> found(recorder.found.begin(), recorder.found.end());
        EXPECT_EQ(found.size(), recorder.found.size()) << "a leaf was reported twice";
        return found;
    }

    std::set<int32> BruteForce(const std::vector<int32>& ids, const peAABB& box) const
    {
        std::set<int32> expected;
        for (int32 id : ids)
        {
            // Uses the stored fat box and not the tight one, so a query that only reaches the
            // margin is expected to find the proxy.
            if (peTestOverlap(tree.GetProxyBox(id), box))
            {
                expected.insert(id);
            }
        }
        return expected;
    }

    peDynamicTree tree;
    int32 serial = 0;
};
} // namespace

TEST_F(DynamicTreeFixture, EmptyTreeHasNoHeightNoAreaAndIsValid)
{
    EXPECT_EQ(tree.GetHeight(), 0);
    // The ratio is taken over the root's perimeter; with no root it must be 0 and not the NaN of 0
    // / 0.
    EXPECT_EQ(tree.GetAreaRatio(), 0.0f);
    EXPECT_EQ(tree.GetMaxBalance(), 0);
    EXPECT_EQ(tree.GetNodeCapacity(), 16);
    EXPECT_TRUE(tree.Validate());
    EXPECT_TRUE(QueryAll(MakeBox(-1e6f, -1e6f, 1e6f, 1e6f)).empty());
}

TEST_F(DynamicTreeFixture, ProxyBoxIsTheTightBoxGrownByTheMargin)
{
    int32 id = Create(MakeBox(1.0f, 2.0f, 3.0f, 5.0f));
    const peAABB& fat = tree.GetProxyBox(id);
    EXPECT_FLOAT_EQ(fat.lowerBound.x, 0.9f);
    EXPECT_FLOAT_EQ(fat.lowerBound.y, 1.9f);
    EXPECT_FLOAT_EQ(fat.upperBound.x, 3.1f);
    EXPECT_FLOAT_EQ(fat.upperBound.y, 5.1f);
    EXPECT_EQ(tree.GetProxyData(id), reinterpret_cast<void*>(intptr_t(1000)));
}

TEST_F(DynamicTreeFixture, PoolGrowsAtTheNinthProxyAndEarlierIdsKeepTheirData)
{
    std::vector<int32> ids;
    std::vector<peAABB> boxes;
    for (int32 i = 0; i < 8; ++i)
    {
        ids.push_back(Create(MakeBox(2.0f * i, 0.0f, 2.0f * i + 1.0f, 1.0f)));
        // Copies taken before the pool grows, so that the check below compares with the old
        // values.
        boxes.push_back(tree.GetProxyBox(ids.back()));
    }
    EXPECT_EQ(tree.GetNodeCount(), 15) << "8 leaves need 15 nodes";
    EXPECT_EQ(tree.GetNodeCapacity(), 16);

    // n leaves need n - 1 inner nodes. The 9th proxy takes a leaf and a new parent, which makes 17
    // nodes, one more than the pool of 16 holds.
    ids.push_back(Create(MakeBox(20.0f, 0.0f, 21.0f, 1.0f)));
    boxes.push_back(tree.GetProxyBox(ids.back()));
    EXPECT_EQ(tree.GetNodeCount(), 17);
    EXPECT_EQ(tree.GetNodeCapacity(), 32) << "the 9th proxy must double the pool";

    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_EQ(tree.GetProxyBox(ids[i]).lowerBound, boxes[i].lowerBound) << "proxy " << i;
        EXPECT_EQ(tree.GetProxyBox(ids[i]).upperBound, boxes[i].upperBound) << "proxy " << i;
        EXPECT_EQ(tree.GetProxyData(ids[i]), reinterpret_cast<void*>(intptr_t(1000 + i)))
            << "proxy " << i << " lost its user data in the pool growth";
    }
    EXPECT_TRUE(tree.Validate());
    EXPECT_EQ(QueryAll(MakeBox(-5.0f, -5.0f, 30.0f, 5.0f)).size(), 9u);
}

TEST_F(DynamicTreeFixture, MoveInsideTheFatBoxChangesNothing)
{
    int32 id = Create(MakeBox(0.0f, 0.0f, 1.0f, 1.0f));
    int32 other = Create(MakeBox(5.0f, 5.0f, 6.0f, 6.0f));
    int32 height = tree.GetHeight();
    // The new box reaches exactly to the fat sides at y = -0.1 and x = 1.1, which still counts as
    // inside. The large displacement would stretch the fat box if it were used, so the unchanged
    // bounds show that it was ignored.
    EXPECT_FALSE(tree.MoveProxy(id, MakeBox(0.05f, -0.1f, 1.1f, 1.0f), peVec2(3.0f, 3.0f)))
        << "a box inside the fat box (sides touching) must not move the proxy";
    EXPECT_FLOAT_EQ(tree.GetProxyBox(id).lowerBound.x, -0.1f);
    EXPECT_FLOAT_EQ(tree.GetProxyBox(id).upperBound.x, 1.1f);
    EXPECT_EQ(tree.GetHeight(), height);
    EXPECT_EQ(tree.GetProxyData(other), reinterpret_cast<void*>(intptr_t(1001)));
    EXPECT_TRUE(tree.Validate());
}

TEST_F(DynamicTreeFixture, MoveOutsideTheFatBoxStretchesAlongTheDisplacement)
{
    int32 id = Create(MakeBox(-3.0f, -3.0f, -2.0f, -2.0f));
    Create(MakeBox(5.0f, 5.0f, 6.0f, 6.0f));
    // The displacement (1, -1) is doubled and added only on the sides it points to: the right side
    // becomes 1 + 0.1 + 2 = 3.1 and the lower side 0 - 0.1 - 2 = -2.1. The other two sides get the
    // margin alone.
    ASSERT_TRUE(tree.MoveProxy(id, MakeBox(0.0f, 0.0f, 1.0f, 1.0f), peVec2(1.0f, -1.0f)));
    const peAABB& fat = tree.GetProxyBox(id);
    EXPECT_FLOAT_EQ(fat.lowerBound.x, -0.1f);
    EXPECT_FLOAT_EQ(fat.lowerBound.y, -2.1f);
    EXPECT_FLOAT_EQ(fat.upperBound.x, 3.1f);
    EXPECT_FLOAT_EQ(fat.upperBound.y, 1.1f);
    EXPECT_TRUE(tree.Validate());
    EXPECT_EQ(QueryAll(MakeBox(2.9f, -2.0f, 3.0f, -1.9f)), std::set<int32>{id})
        << "the stretched part of the fat box must be found by a query";
}

TEST_F(DynamicTreeFixture, QueryReportsALeafThatOnlyTouches)
{
    int32 id = Create(MakeBox(0.0f, 0.0f, 1.0f, 1.0f));
    // The fat box ends at x = 1.1.
    EXPECT_EQ(QueryAll(MakeBox(1.1f, 0.0f, 2.0f, 1.0f)), std::set<int32>{id});
    EXPECT_TRUE(QueryAll(MakeBox(1.2f, 0.0f, 2.0f, 1.0f)).empty());
}

TEST_F(DynamicTreeFixture, InsertionTieGoesToChild2AndQueriesVisitChild2First)
{
    // With the margin, a spans -3.1 to -1.9, b spans 1.9 to 3.1 and the middle box -0.6 to 0.6, so
    // a pair with either side is 3.7 wide.
    int32 a = Create(MakeBox(-3.0f, 0.0f, -2.0f, 1.0f));
    int32 b = Create(MakeBox(2.0f, 0.0f, 3.0f, 1.0f));
    // Midway, so pairing with either leaf costs exactly the same.
    int32 middle = Create(MakeBox(-0.5f, 0.0f, 0.5f, 1.0f));
    QueryRecorder recorder;
    tree.Query(&recorder, MakeBox(-10.0f, -10.0f, 10.0f, 10.0f));
    // Root (a, parent(b, middle)): child2's subtree first, and in it the newest leaf.
    EXPECT_EQ(recorder.found, (std::vector<int32>{middle, b, a}));
}

TEST_F(DynamicTreeFixture, QueryEndsWhenTheCallbackReturnsFalse)
{
    // All 20 leaves lie in the query box, so a single recorded call can only come from the
    // callback's false.
    for (int32 i = 0; i < 20; ++i)
    {
        Create(MakeBox(float32(i), 0.0f, float32(i) + 0.5f, 0.5f));
    }
    QueryRecorder recorder;
    recorder.stopAfter = 1;
    tree.Query(&recorder, MakeBox(-1.0f, -1.0f, 30.0f, 1.0f));
    EXPECT_EQ(recorder.found.size(), 1u) << "no call may follow a false return";
}

TEST_F(DynamicTreeFixture, RandomCreateMoveDestroyKeepsQueriesExactAndTheTreeValid)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<float32> position(-50.0f, 50.0f);
    std::uniform_real_distribution<float32> size(0.1f, 4.0f);
    std::uniform_real_distribution<float32> step(-3.0f, 3.0f);

    std::vector<int32> ids;
    for (int32 round = 0; round < 400; ++round)
    {
        // Values 0 and 1 create, 2 moves and 3 destroys. Below 10 proxies a round always creates,
        // so ids is never empty when an index is drawn modulo its size.
        int32 action = int32(random() % 4);
        if (action < 2 || ids.size() < 10)
        {
            float32 x = position(random), y = position(random);
            ids.push_back(Create(MakeBox(x, y, x + size(random), y + size(random))));
        }
        else if (action == 2)
        {
            int32 id = ids[random() % ids.size()];
            peVec2 d(step(random), step(random));
            // Takes a copy, because MoveProxy may rewrite the leaf's box. Adding 0.1 to the lower
            // corner takes the margin off again, so a small step can leave the new box inside the
            // fat one, and MoveProxy may then have nothing to do.
            peAABB fat = tree.GetProxyBox(id);
            peAABB moved = MakeBox(fat.lowerBound.x + 0.1f + d.x, fat.lowerBound.y + 0.1f + d.y,
                                   fat.lowerBound.x + 1.1f + d.x, fat.lowerBound.y + 1.1f + d.y);
            tree.MoveProxy(id, moved, d);
            EXPECT_TRUE(tree.GetProxyBox(id).Contains(moved))
                << "a leaf's fat box must contain the box it was last given";
        }
        else
        {
            size_t k = random() % ids.size();
            tree.DestroyProxy(ids[k]);
            // The id leaves the list together with its proxy: BruteForce reads the box of each id
            // it is given, and a freed node can be handed out again under the same id.
            ids.erase(ids.begin() + long(k));
        }

        // Checked after each round, so that a failure points to the change that broke the tree.
        ASSERT_TRUE(tree.Validate()) << "round " << round;
        EXPECT_EQ(tree.ComputeHeight(), tree.GetHeight());

        float32 x = position(random), y = position(random);
        peAABB query = MakeBox(x, y, x + 10.0f, y + 10.0f);
        ASSERT_EQ(QueryAll(query), BruteForce(ids, query)) << "round " << round;
    }
    // The rule above keeps at least 9 proxies alive, so the formula never meets the empty tree,
    // which has 0 nodes and not -1.
    EXPECT_EQ(tree.GetNodeCount(), 2 * int32(ids.size()) - 1);
}

TEST_F(DynamicTreeFixture, LeavesInsertedInARowStayBalanced)
{
    // Without rotations a sorted insertion order grows a deep, list-like tree.
    for (int32 i = 0; i < 1000; ++i)
    {
        // Each box lies to the right of all earlier ones. If each new leaf simply went beside the
        // last, 1000 leaves would make a tree 999 levels high.
        Create(MakeBox(float32(i), 0.0f, float32(i) + 0.5f, 0.5f));
    }
    EXPECT_TRUE(tree.Validate());
    EXPECT_LE(tree.GetHeight(), 20) << "1000 leaves need a height near log2(1000) = 10";
    EXPECT_LE(tree.GetMaxBalance(), 2);
}

TEST(DynamicTreeInsertion, NewLeafGoesWhereTheGrownPerimetersCostLeast)
{
    // Unit boxes, fat by 0.1 (perimeter 4.8), all on the strip 0 ≤ y ≤ 1 but one. At
    // each node a new parent costs twice the grown node's perimeter; going down costs
    // twice the node's growth plus, for a leaf child, the pair's perimeter, for an
    // inner child, its growth. The ratio sums every node's perimeter over the root's.
    struct Case
    {
        const char* name;
        std::vector<float32> lefts; // x of each box's left side, in insertion order
        float32 lastBottom;         // y of the last box's bottom side
        float32 expectedRatio;
    };
    const Case cases[] = {
        // A at 0 and B at 10 under a root of 24.8. X at 30 grows it to 64.8: a new
        // root costs 129.6, pairing with B 2·(21.2 + 1.2) + 80 = 124.8.
        {"far along the row: pairs with the nearer leaf",
         {0.0f, 10.0f, 30.0f},
         0.0f,
         (64.8f + 44.8f + 3.0f * 4.8f) / 64.8f},
        // X above the middle grows the root to 64.8 too; pairing with either leaf
        // costs 2·(6.2 + 21.2) + 80 = 134.8, more than a new root.
        {"far above the middle: a new root",
         {0.0f, 10.0f, 5.0f},
         20.0f,
         (64.8f + 24.8f + 3.0f * 4.8f) / 64.8f},
        // Root (44.8) over (A at 0, B at 2: 8.8) and (C at 10, E at 20: 24.8). D at 5.5
        // grows the first by 7 and the second by 9: it goes to the first, beside B.
        {"inside the root: the inner child that grows least, the small one",
         {0.0f, 2.0f, 10.0f, 20.0f, 5.5f},
         0.0f,
         (44.8f + 15.8f + 24.8f + 11.8f + 5.0f * 4.8f) / 44.8f},
        // D at 6.5 grows the first by 9 and the second by 7: it goes beside C.
        {"inside the root: the inner child that grows least, the large one",
         {0.0f, 2.0f, 10.0f, 20.0f, 6.5f},
         0.0f,
         (44.8f + 8.8f + 31.8f + 11.8f + 5.0f * 4.8f) / 44.8f},
    };
    for (const Case& c : cases)
    {
        peDynamicTree tree;
        for (size_t i = 0; i < c.lefts.size(); ++i)
        {
            // Only the last box may leave the strip; the earlier ones build the tree that the case
            // starts from.
            const float32 bottom = i + 1 == c.lefts.size() ? c.lastBottom : 0.0f;
            tree.CreateProxy(MakeBox(c.lefts[i], bottom, c.lefts[i] + 1.0f, bottom + 1.0f),
                             nullptr);
        }
        ASSERT_TRUE(tree.Validate()) << c.name;
        // The ratio tells the placements apart. In the first case pairing with B sums to 124 over
        // 64.8, about 1.914, while a new root would give 104 over 64.8, about 1.605.
        EXPECT_NEAR(tree.GetAreaRatio(), c.expectedRatio, 1e-4f) << c.name;
    }
}

TEST_F(DynamicTreeFixture, AreaRatioSumsAllNodePerimetersOverTheRoots)
{
    Create(MakeBox(0.0f, 0.0f, 1.0f, 1.0f)); // fat 1.2 × 1.2, perimeter 4.8
    Create(MakeBox(3.0f, 0.0f, 4.0f, 1.0f)); // the same, 3 to the right
    // Root: from (−0.1, −0.1) to (4.1, 1.1), perimeter 2·(4.2 + 1.2) = 10.8.
    EXPECT_NEAR(tree.GetAreaRatio(), (10.8f + 4.8f + 4.8f) / 10.8f, 1e-5f);
    // A leaf has height 0, so a root over two leaves has height 1.
    EXPECT_EQ(tree.GetHeight(), 1);
}

TEST_F(DynamicTreeFixture, RemovingTheOnlyLeafEmptiesTheTree)
{
    int32 id = Create(MakeBox(0.0f, 0.0f, 1.0f, 1.0f));
    // The only leaf is also the root, so no parent or sibling is there to be mended. The tree must
    // go back to its empty state and still accept proxies.
    tree.DestroyProxy(id);
    EXPECT_EQ(tree.GetHeight(), 0);
    EXPECT_EQ(tree.GetAreaRatio(), 0.0f);
    EXPECT_EQ(tree.GetNodeCount(), 0);
    EXPECT_TRUE(tree.Validate());
    EXPECT_TRUE(QueryAll(MakeBox(-10.0f, -10.0f, 10.0f, 10.0f)).empty());

    int32 again = Create(MakeBox(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(again, id) << "the freed node is the head of the free list";
}

TEST_F(DynamicTreeFixture, RebuildKeepsEveryProxyAndItsAnswers)
{
    std::mt19937 random(99);
    std::uniform_real_distribution<float32> position(-20.0f, 20.0f);
    std::vector<int32> ids;
    for (int32 i = 0; i < 60; ++i)
    {
        float32 x = position(random), y = position(random);
        ids.push_back(Create(MakeBox(x, y, x + 1.0f, y + 2.0f)));
    }
    std::vector<peAABB> before;
    for (int32 id : ids)
    {
        before.push_back(tree.GetProxyBox(id));
    }

    // The rebuild may arrange the inner nodes anew, but ids held by callers must keep naming the
    // same boxes and user data.
    tree.RebuildBottomUp();

    EXPECT_TRUE(tree.Validate());
    // 60 leaves and 59 inner nodes: the rebuild may neither lose a node nor keep a spare one in
    // use.
    EXPECT_EQ(tree.GetNodeCount(), 2 * 60 - 1);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_EQ(tree.GetProxyBox(ids[i]).lowerBound, before[i].lowerBound) << "proxy " << i;
        EXPECT_EQ(tree.GetProxyData(ids[i]), reinterpret_cast<void*>(intptr_t(1000 + i)));
    }
    for (int32 q = 0; q < 20; ++q)
    {
        float32 x = position(random), y = position(random);
        peAABB query = MakeBox(x, y, x + 5.0f, y + 5.0f);
        EXPECT_EQ(QueryAll(query), BruteForce(ids, query)) << "query " << q << " after rebuild";
    }
}

// An origin shift moves the boxes and keeps the tree: same nodes, same ids, still a valid
// tree (each internal box the exact union of its children) for a shift that rounds.
TEST_F(DynamicTreeFixture, ShiftOriginMovesEveryBoxAndKeepsTheStructure)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float32> position(900.0f, 1100.0f);
    std::vector<int32> ids;
    for (int32 i = 0; i < 50; ++i)
    {
        float32 x = position(random), y = position(random);
        ids.push_back(Create(MakeBox(x, y, x + 0.7f, y + 1.3f)));
    }
    // Dropping the proxy made last keeps index i of ids in step with the user data 1000 + i, which
    // the check after the shift relies on.
    tree.DestroyProxy(ids.back());
    ids.pop_back();
    std::vector<peAABB> before;
    for (int32 id : ids)
    {
        before.push_back(tree.GetProxyBox(id));
    }
    const int32 height = tree.GetHeight();
    const int32 root = tree.GetRoot();
    // Adding 0.7 to a y near 1000, where float32 values lie about 0.00006 apart, has to round.
    // Subtracting one number from all boxes keeps their order even so, which is why each parent
    // can remain the exact union of its children.
    const peVec2 newOrigin(1000.3f, -0.7f);

    tree.ShiftOrigin(newOrigin);

    EXPECT_TRUE(tree.Validate());
    EXPECT_EQ(height, tree.GetHeight());
    EXPECT_EQ(root, tree.GetRoot());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // The comparison is exact, so the tree's result must equal a single float32 subtraction of
        // the new origin.
        EXPECT_EQ(before[i].lowerBound - newOrigin, tree.GetProxyBox(ids[i]).lowerBound) << "proxy " << i;
        EXPECT_EQ(before[i].upperBound - newOrigin, tree.GetProxyBox(ids[i]).upperBound) << "proxy " << i;
        EXPECT_EQ(reinterpret_cast<void*>(intptr_t(1000 + i)), tree.GetProxyData(ids[i]));
    }
    for (int32 q = 0; q < 20; ++q)
    {
        // The query boxes move with the origin, or they would miss the shifted proxies.
        float32 x = position(random) - newOrigin.x, y = position(random) - newOrigin.y;
        peAABB query = MakeBox(x, y, x + 5.0f, y + 5.0f);
        EXPECT_EQ(QueryAll(query), BruteForce(ids, query)) << "query " << q << " after the shift";
    }
}

namespace
{
// Answers like a world ray cast: each leaf is hit where its box starts along x.
struct RayRecorder
{
    // The return value steers the cast: a negative one leaves the ray as it is, 0 ends it, and a
    // fraction clips it there. The maxFraction of each call is kept, so that tests can see which
    // ray the tree passed on.
    float32 RayCastProxy(const peRayCastInput& input, int32 proxyId)
    {
        calls.push_back(proxyId);
        maxFractions.push_back(input.maxFraction);
        if (mode == e_ignore)
        {
            return -1.0f;
        }
        if (mode == e_stop)
        {
            return 0.0f;
        }
        const peAABB& box = tree->GetProxyBox(proxyId);
        // Only x counts, so this mode needs a ray that runs along x and starts before the boxes;
        // equal x at both ends would divide by zero. With p1.x = 0, p2.x = 22 and a box that
        // starts at 1.9 the fraction is about 0.086.
        float32 fraction = (box.lowerBound.x - input.p1.x) / (input.p2.x - input.p1.x);
        // The answer never exceeds the current limit, so the ray can only get shorter.
        return fraction < input.maxFraction ? fraction : input.maxFraction;
    }

    enum Mode
    {
        e_ignore,
        e_stop,
        e_clip
    };

    // Must be set before a cast in the e_clip mode, which looks up the boxes here; the other modes
    // do not read it.
    const peDynamicTree* tree = nullptr;
    Mode mode = e_ignore;
    std::vector<int32> calls;
    std::vector<float32> maxFractions;
};
} // namespace

TEST_F(DynamicTreeFixture, RayCastReportsEveryLeafOnTheSegment)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float32> position(-30.0f, 30.0f);
    std::vector<int32> ids;
    for (int32 i = 0; i < 200; ++i)
    {
        float32 x = position(random), y = position(random);
        ids.push_back(Create(MakeBox(x, y, x + 1.5f, y + 1.5f)));
    }

    for (int32 r = 0; r < 30; ++r)
    {
        peRayCastInput input = {peVec2(position(random), position(random)),
                                peVec2(position(random), position(random)), 0.8f};
        // The default mode ignores each leaf, which keeps the ray at full length, so no leaf may
        // be left out on account of an earlier one.
        RayRecorder recorder;
        recorder.tree = &tree;
        tree.RayCast(&recorder, input);

        std::set<int32> reported(recorder.calls.begin(), recorder.calls.end());
        for (int32 id : ids)
        {
            // Checks one direction only: each leaf that the segment meets must be reported, while
            // extra reports are not judged. The ray ends at 80 percent of the way to p2, so boxes
            // beyond that point are not required.
            if (SegmentMeetsBox(input.p1, input.p2, input.maxFraction, tree.GetProxyBox(id)))
            {
                EXPECT_EQ(reported.count(id), 1u) << "ray " << r << " skipped leaf " << id;
            }
        }
        for (float32 f : recorder.maxFractions)
        {
            EXPECT_EQ(f, 0.8f) << "a negative answer must leave the ray unchanged";
        }
    }
}

TEST_F(DynamicTreeFixture, RayCastIsClippedByTheCallbackAndStoppedByZero)
{
    // A row of boxes along the ray, at x = 2, 4, ..., 20.
    for (int32 i = 1; i <= 10; ++i)
    {
        Create(MakeBox(2.0f * i, -0.5f, 2.0f * i + 1.0f, 0.5f));
    }
    peRayCastInput input = {peVec2(0.0f, 0.0f), peVec2(22.0f, 0.0f), 1.0f};

    RayRecorder clip;
    clip.tree = &tree;
    clip.mode = RayRecorder::e_clip;
    tree.RayCast(&clip, input);
    ASSERT_FALSE(clip.calls.empty());
    // reach replays the clipping outside the tree. It starts at the full ray and shrinks with each
    // reported box, so entry i of maxFractions must equal reach as it was before box i is counted.
    float32 reach = 1.0f;
    for (size_t i = 0; i < clip.calls.size(); ++i)
    {
        const peAABB& box = tree.GetProxyBox(clip.calls[i]);
        EXPECT_LE(box.lowerBound.x, reach * 22.0f)
            << "leaf wholly beyond the clipped ray was reported";
        EXPECT_EQ(clip.maxFractions[i], reach) << "the sub-input must carry the clipped fraction";
        reach = std::min(reach, (box.lowerBound.x - 0.0f) / 22.0f);
    }
    // Whatever order the leaves come in, a farther box cannot cut off a nearer one, so the ray
    // must end at the first box's fat left side, 2 - 0.1 = 1.9.
    EXPECT_FLOAT_EQ(reach, 1.9f / 22.0f) << "the nearest box must have been reached";

    RayRecorder stop;
    stop.tree = &tree;
    stop.mode = RayRecorder::e_stop;
    tree.RayCast(&stop, input);
    EXPECT_EQ(stop.calls.size(), 1u) << "a zero answer must end the ray cast";
}

// Opens the tree's raw members to the tests, so that a valid tree can be damaged on purpose. Nodes
// gives the address of the pool, so it should be fetched after the last insertion, as growth may
// move the nodes.
struct peDynamicTreeTestAccess
{
    static peBoxNode* Nodes(peDynamicTree* tree) { return tree->m_nodes; }
    static int32 Root(const peDynamicTree& tree) { return tree.m_root; }
    static int32* FreeList(peDynamicTree* tree) { return &tree->m_freeList; }
    static int32* NodeCount(peDynamicTree* tree) { return &tree->m_nodeCount; }
};

TEST_F(DynamicTreeFixture, ValidateNamesEachBrokenInvariant)
{
    struct Case
    {
        // A part of the text that Validate must write to stderr for this damage.
        const char* message;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*breakTree)(peDynamicTree* tree);
    };
    const Case cases[] = {
        {"height is not one more than the taller child", [](peDynamicTree* t)
         { peDynamicTreeTestAccess::Nodes(t)[peDynamicTreeTestAccess::Root(*t)].height += 1; }},
        {"box is not the union of the children",
         [](peDynamicTree* t)
         {
             // The widened box still contains both children, so only a check for the exact union
             // can notice it.
             peDynamicTreeTestAccess::Nodes(t)[peDynamicTreeTestAccess::Root(*t)]
                 .aabb.upperBound.x += 1.0f;
         }},
        {"child whose parent link does not point back",
         [](peDynamicTree* t)
         {
             // Needs a root with children. Only the child's upward link is cut; the root still
             // points down to it.
             peBoxNode* nodes = peDynamicTreeTestAccess::Nodes(t);
             nodes[nodes[peDynamicTreeTestAccess::Root(*t)].child1].parent = pe_nullNode;
         }},
        {"free node reachable from the root",
         [](peDynamicTree* t)
         {
             // A height of -1 marks a node as free, so the root now has a child that claims to be
             // unused.
             peBoxNode* nodes = peDynamicTreeTestAccess::Nodes(t);
             nodes[nodes[peDynamicTreeTestAccess::Root(*t)].child2].height = -1;
         }},
        {"free list has a cycle",
         [](peDynamicTree* t)
         {
             // The head now points to itself, so following the list to its end would never finish;
             // the check has to limit its steps.
             int32 head = *peDynamicTreeTestAccess::FreeList(t);
             peDynamicTreeTestAccess::Nodes(t)[head].next = head;
         }},
        {"nodes in use plus free nodes do not fill the pool",
         [](peDynamicTree* t) { *peDynamicTreeTestAccess::NodeCount(t) += 1; }},
    };
    for (const Case& c : cases)
    {
        // A fresh tree for each case keeps the damages apart. Five proxies use 9 of the 16 nodes
        // and leave 7 free, so each case finds what it changes: a root with two children and a
        // list head. In the last case the count becomes 10, and 10 + 7 is not 16.
        peDynamicTree broken;
        for (int32 i = 0; i < 5; ++i)
        {
            broken.CreateProxy(MakeBox(3.0f * i, 0.0f, 3.0f * i + 1.0f, 1.0f), nullptr);
        }
        ASSERT_TRUE(broken.Validate());
        c.breakTree(&broken);

        // The capture must begin before Validate runs. GetCapturedStderr ends it and returns the
        // text, after which the next case can start its own.
        testing::internal::CaptureStderr();
        bool valid = broken.Validate();
        std::string report = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(valid) << "expected Validate to fail: " << c.message;
        EXPECT_NE(report.find(c.message), std::string::npos)
            << "expected the report to say \"" << c.message << "\", got: " << report;
    }
}
