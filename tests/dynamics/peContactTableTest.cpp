#include "engine/dynamics/peContactTable.h"

#include "engine/dynamics/peContactManager.h"
#include "tests/dynamics/peWorldTestKit.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

using namespace peWorldTest;

namespace
{

// Every contact of the world is found in its table, by either order of its children, and the
// table holds nothing else.
void ExpectTableMatchesContacts(const peWorld& world, const char* when)
{
    const peContactTable& table = world.GetContactManager().m_contactTable;
    ASSERT_EQ(table.GetCount(), world.GetContactCount()) << when;
    for (const peContact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
    {
        ASSERT_TRUE(table.Contains(c->GetFixtureA(), c->GetChildIndexA(), c->GetFixtureB(),
                                   c->GetChildIndexB()))
            << when;
        ASSERT_TRUE(table.Contains(c->GetFixtureB(), c->GetChildIndexB(), c->GetFixtureA(),
                                   c->GetChildIndexA()))
            << when << ", asked in the other order";
    }
}

} // namespace

// A dense grid of overlapping balls makes thousands of contacts (the table grows several
// times); removing bodies in a scattered order empties runs of probes in every pattern.
TEST(ContactTable, InsertAndRemove_KeepEveryRemainingContactFindable)
{
    peWorld world(peVec2(0.0f, 0.0f));
    std::vector<peBody*> balls;
    for (int32 row = 0; row < 30; ++row)
    {
        for (int32 column = 0; column < 30; ++column)
        {
            balls.push_back(AddBall(&world, peVec2(float32(column), float32(row)), 0.75f));
        }
    }
    StepWorld(&world, 1);
    ASSERT_GT(world.GetContactCount(), 3000);
    ExpectTableMatchesContacts(world, "after the first step");

    // Every seventh ball, wrapping round, until half are gone.
    int32 index = 0;
    for (int32 removed = 0; removed < 450; ++removed)
    {
        while (balls[size_t(index)] == nullptr)
        {
            index = (index + 1) % int32(balls.size());
        }
        world.DestroyBody(balls[size_t(index)]);
        balls[size_t(index)] = nullptr;
        index = (index + 7) % int32(balls.size());
        if (removed % 50 == 0)
        {
            ExpectTableMatchesContacts(world, "while removing bodies");
        }
    }
    ExpectTableMatchesContacts(world, "after removing half the bodies");

    // A lost entry would let the broad-phase's pairs make a second contact for one pair.
    StepWorld(&world, 30);
    ExpectTableMatchesContacts(world, "after the balls pushed apart");
    std::set<std::tuple<const peFixture*, int32, const peFixture*, int32>> pairs;
    for (const peContact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
    {
        auto key = std::make_tuple(c->GetFixtureA(), c->GetChildIndexA(), c->GetFixtureB(),
                                   c->GetChildIndexB());
        if (std::get<2>(key) < std::get<0>(key))
        {
            key = std::make_tuple(c->GetFixtureB(), c->GetChildIndexB(), c->GetFixtureA(),
                                  c->GetChildIndexA());
        }
        EXPECT_TRUE(pairs.insert(key).second) << "two contacts join the same children";
    }

    for (peBody* ball : balls)
    {
        if (ball != nullptr)
        {
            world.DestroyBody(ball);
        }
    }
    EXPECT_EQ(world.GetContactManager().m_contactTable.GetCount(), 0);
}
