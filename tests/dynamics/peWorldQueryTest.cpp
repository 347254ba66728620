/*
 * Sets up a row of balls on the x axis and checks which fixtures box queries and ray casts report.
 * The recording callbacks keep what they are handed in order of arrival, and their return values
 * steer the search, so the tests check both the results and the control a callback has over them.
 * The closest-hit cast takes no callback and fills in a hit record instead. No test steps the
 * world, so gravity moves nothing and the expected coordinates follow from centres and radii
 * alone.
 */
#include "engine/collision/peAABB.h"
#include "engine/dynamics/peWorld.h"
#include "tests/dynamics/peWorldTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace peWorldTest;

namespace
{

// Collects the fixtures of a box query, stopping after `limit` of them.
class QueryRecorder : public peQueryCallback
{
public:
    bool ReportFixture(peFixture* fixture) override
    {
        found.push_back(fixture);
        // The fixture is stored before the count is compared, so the one that reaches the limit is
        // kept: with a limit of 1 the first report gives 1 < 1, false, and the query ends holding
        // one fixture.
        return int32(found.size()) < limit;
    }
    std::vector<peFixture*> found;
    int32 limit = 1000;
};

// Answers every hit with the same policy and records the hits.
class RayRecorder : public peRayCastCallback
{
public:
    enum Policy
    {
        e_clipToHit, ///< return the fraction: closest hit
        e_stop,      ///< return 0: any hit
        e_goOn,      ///< return 1: every hit
        e_ignore     ///< return -1: every hit, nothing clipped
    };

    explicit RayRecorder(Policy p) : policy(p) {}

    float32 ReportFixture(peFixture* fixture, const peVec2& point, const peVec2& normal,
                          float32 fraction) override
    {
        peNotUsed(normal);
        // The three lists grow together, so one index names the same hit in all of them.
        hits.push_back(fixture);
        points.push_back(point);
        fractions.push_back(fraction);
        switch (policy)
        {
        case e_clipToHit:
            return fraction;
        case e_stop:
            return 0.0f;
        case e_goOn:
            return 1.0f;
        default:
            return -1.0f;
        }
    }

    Policy policy;
    std::vector<peFixture*> hits;
    std::vector<peVec2> points;
    std::vector<float32> fractions;
};

// Three balls of radius 0.5 on the x axis at x = 2, 5 and 8, and an inactive one at 3.5.
class WorldQueryTest : public ::testing::Test
{
protected:
    WorldQueryTest() : world(peVec2(0.0f, -10.0f))
    {
        // The creation order differs from the order along the x axis. The ball at 2, nearest to a
        // ray from the origin, is neither the first nor the last made, so creation order alone
        // cannot yield it as the closest hit.
        for (float32 x : {8.0f, 2.0f, 5.0f})
        {
            balls.push_back(AddBall(&world, peVec2(x, 0.0f), 0.5f));
        }
        peBodyDef bd;
        bd.type = pe_dynamicBody;
        bd.position.Set(3.5f, 0.0f);
        // This ball covers x from 3 to 4, right in the path of the rays and boxes used below, so
        // only its inactive state keeps it out of the results.
        bd.active = false;
        inactive = world.CreateBody(&bd);
        peCircleShape circle;
        circle.m_radius = 0.5f;
        inactive->CreateFixture(&circle, 1.0f);
    }

    peFixture* FixtureAt(float32 x) const
    {
        for (peBody* b : balls)
        {
            // Exact comparison works because 2, 5 and 8 are whole numbers that a float holds
            // exactly and the bodies have not moved. Any other x gives null.
            if (b->GetPosition().x == x)
            {
                return b->GetFixtureList();
            }
        }
        return nullptr;
    }

    peWorld world;
    std::vector<peBody*> balls;
    peBody* inactive;
};

peAABB MakeBox(float32 x1, float32 y1, float32 x2, float32 y2)
{
    peAABB box;
    box.lowerBound.Set(x1, y1);
    box.upperBound.Set(x2, y2);
    return box;
}

} // namespace

TEST_F(WorldQueryTest, QueryAABB_ReportsFatBoxOverlapsOnly)
{
    QueryRecorder empty;
    world.QueryAABB(&empty, MakeBox(10.0f, 10.0f, 11.0f, 11.0f));
    EXPECT_TRUE(empty.found.empty()) << "a box touching nothing reports nothing";

    QueryRecorder all;
    world.QueryAABB(&all, MakeBox(0.0f, -1.0f, 9.0f, 1.0f));
    EXPECT_EQ(all.found.size(), 3u) << "every active ball, and never the inactive one";
    EXPECT_EQ(std::count(all.found.begin(), all.found.end(), inactive->GetFixtureList()), 0);

    // Just outside the ball at 2 but inside its fat box (margin 0.1).
    QueryRecorder fat;
    // The ball's surface ends at x = 2.5 and its fat box at 2.6, so a query from 2.55 to 2.58 lies
    // wholly in the margin. The next ball's fat box starts only at 4.4.
    world.QueryAABB(&fat, MakeBox(2.55f, -0.1f, 2.58f, 0.1f));
    ASSERT_EQ(fat.found.size(), 1u) << "boxes are compared, not shapes";
    EXPECT_EQ(fat.found[0], FixtureAt(2.0f));
}

TEST_F(WorldQueryTest, QueryAABB_StopsWhenTheCallbackSaysSo)
{
    QueryRecorder first;
    first.limit = 1;
    // The same box yields three fixtures when the limit is not reached, so a count of one can only
    // come from stopping early.
    world.QueryAABB(&first, MakeBox(0.0f, -1.0f, 9.0f, 1.0f));
    EXPECT_EQ(first.found.size(), 1u) << "false from the callback ends the query";
}

TEST_F(WorldQueryTest, RayCast_ReturningTheFractionFindsTheClosestHit)
{
    RayRecorder closest(RayRecorder::e_clipToHit);
    world.RayCast(&closest, peVec2(0.0f, 0.0f), peVec2(10.0f, 0.0f));

    // Must stop the test here when nothing was hit, since back() on an empty vector is undefined.
    ASSERT_FALSE(closest.hits.empty());
    EXPECT_EQ(closest.hits.back(), FixtureAt(2.0f)) << "the last report is the closest hit";
    // The fraction is measured over the full 10 m segment even after earlier hits have clipped it:
    // 1.5 / 10 = 0.15.
    EXPECT_NEAR(closest.fractions.back(), 0.15f, 1e-5f) << "the ball at 2 is met at x = 1.5";
    EXPECT_NEAR(closest.points.back().x, 1.5f, 1e-5f) << "the point is along the whole segment";
    // How many balls are reported depends on the order the search meets them, so only the strict
    // decrease is checked. A single report leaves nothing to compare.
    for (size_t i = 1; i < closest.fractions.size(); ++i)
    {
        EXPECT_LT(closest.fractions[i], closest.fractions[i - 1]) << "each report is closer";
    }
}

TEST_F(WorldQueryTest, RayCast_ReturnResultsSelectAnyOrAllHits)
{
    struct Case
    {
        const char* name;
        RayRecorder::Policy policy;
        size_t hits;
    };
    const Case cases[] = {{"0 stops at the first hit", RayRecorder::e_stop, 1},
                          {"1 sees every hit", RayRecorder::e_goOn, 3},
                          {"-1 ignores and goes on", RayRecorder::e_ignore, 3}};

    for (const Case& c : cases)
    {
        RayRecorder recorder(c.policy);
        world.RayCast(&recorder, peVec2(0.0f, 0.0f), peVec2(10.0f, 0.0f));

        // Only the number of hits is checked: which ball a stopped cast meets first is left open.
        EXPECT_EQ(recorder.hits.size(), c.hits) << c.name;
        EXPECT_EQ(
            std::count(recorder.hits.begin(), recorder.hits.end(), inactive->GetFixtureList()), 0)
            << c.name << ": inactive bodies are never reported";
    }
}

TEST_F(WorldQueryTest, RayCast_OnlyFixturesAlongTheSegmentAreHit)
{
    RayRecorder none(RayRecorder::e_goOn);
    // The segment ends at x = 1, short of the first ball's surface at 1.5.
    world.RayCast(&none, peVec2(0.0f, 0.0f), peVec2(1.0f, 0.0f));
    EXPECT_TRUE(none.hits.empty());

    RayRecorder upToFive(RayRecorder::e_goOn);
    world.RayCast(&upToFive, peVec2(0.0f, 0.0f), peVec2(5.0f, 0.0f));
    EXPECT_EQ(upToFive.hits.size(), 2u) << "the segment ends inside the ball at 5";
}

TEST_F(WorldQueryTest, RayCastClosest_GivesTheNearestHitSkippingSensorsAndMaskedFixtures)
{
    // A sensor at 1 and a fixture of category 2 at 3 stand in front of the balls.
    peFixtureDef sensor;
    sensor.isSensor = true;
    peFixture* sensorFixture =
        AddBallWith(&world, peVec2(1.0f, 0.0f), 0.25f, sensor)->GetFixtureList();
    peFixtureDef other;
    // A mask of 0x0001 shares no bit with this category, so such a cast passes the fixture over,
    // while 0xFFFF admits it.
    other.filter.categoryBits = 0x0002;
    peFixture* category2 = AddBallWith(&world, peVec2(3.0f, 0.0f), 0.25f, other)->GetFixtureList();

    struct Case
    {
        const char* what;
        peVec2 from, to;
        uint16 mask;
        peFixture* expected;
        float32 hitX;
    };
    // Rays from x = 2.6 start just beyond the ball at 2, which ends at 2.5. The expected x is the
    // centre minus the radius, as in 3 - 0.25 = 2.75, or plus the radius when cast from the far
    // side, 8 + 0.5 = 8.5.
    const Case cases[] = {
        {"every category: the category-2 ball beats the ball at 5", peVec2(2.6f, 0.0f),
         peVec2(10.0f, 0.0f), 0xFFFF, category2, 2.75f},
        {"the sensor in front is passed over", peVec2(0.0f, 0.0f), peVec2(10.0f, 0.0f), 0xFFFF,
         FixtureAt(2.0f), 1.5f},
        {"category 2 masked out: the ball at 5", peVec2(2.6f, 0.0f), peVec2(10.0f, 0.0f), 0x0001,
         FixtureAt(5.0f), 4.5f},
        {"cast from the far side: the ball at 8", peVec2(10.0f, 0.0f), peVec2(0.0f, 0.0f), 0xFFFF,
         FixtureAt(8.0f), 8.5f},
    };
    for (const Case& c : cases)
    {
        peRayCastHit hit;
        ASSERT_TRUE(world.RayCastClosest(c.from, c.to, &hit, c.mask)) << c.what;
        EXPECT_EQ(c.expected, hit.fixture) << c.what;
        EXPECT_NE(sensorFixture, hit.fixture) << c.what;
        EXPECT_NEAR(c.hitX, hit.point.x, 1e-5f) << c.what;
        // The signs cancel for a ray running towards negative x: (8.5 - 10) / (0 - 10) = 0.15.
        EXPECT_NEAR((c.hitX - c.from.x) / (c.to.x - c.from.x), hit.fraction, 1e-5f) << c.what;
        EXPECT_NEAR(c.from.x < c.to.x ? -1.0f : 1.0f, hit.normal.x, 1e-5f)
            << c.what << ": the normal faces the ray's start";
    }
}

TEST_F(WorldQueryTest, RayCastClosest_MissLeavesTheHitAsItWas)
{
    peRayCastHit hit;
    // A value set beforehand shows whether a miss writes to the record. The ray at y = 5 runs well
    // above the balls, which reach only y = 0.5.
    hit.fraction = 0.5f;
    EXPECT_FALSE(world.RayCastClosest(peVec2(0.0f, 5.0f), peVec2(10.0f, 5.0f), &hit));
    EXPECT_EQ(nullptr, hit.fixture);
    EXPECT_EQ(0.5f, hit.fraction);
}
