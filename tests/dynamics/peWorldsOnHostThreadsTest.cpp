// Worlds share no state: several worlds stepped at once, each by its own thread and some on
// workers of their own, end exactly as the same world stepped alone. Under ThreadSanitizer
// this also shows that the allocators, the statistics and the profile are not shared.

#include "app/framework/WorldChecksum.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"
#include "engine/dynamics/peWorldCallbacks.h"
#include "engine/dynamics/snapshot/peSnapshot.h"
#include "tests/dynamics/peSolverTestWorlds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using peSolverTest::AddBall;
using peSolverTest::AddBox;
using peSolverTest::AddGroundEdge;

// Every event with the creation numbers of the two bodies, so that runs can be compared.
class EventLog : public peContactListener
{
public:
    void BeginContact(peContact* contact) override { Record('b', contact); }
    void EndContact(peContact* contact) override { Record('e', contact); }
    void PreSolve(peContact* contact, const peManifold*) override { Record('p', contact); }
    void PostSolve(peContact* contact, const peContactImpulse* impulse) override
    {
        Record('s', contact);
        // The impulses too, bit for bit: a report delivered late must carry the same ones.
        uint64_t bits = uint64_t(impulse->count);
        for (int32 i = 0; i < impulse->count; ++i)
        {
            uint32_t normal, tangent;
            memcpy(&normal, &impulse->normalImpulses[i], sizeof(normal));
            memcpy(&tangent, &impulse->tangentImpulses[i], sizeof(tangent));
            bits = bits * 1000003u ^ normal;
            bits = bits * 1000003u ^ tangent;
        }
        events.push_back(bits);
    }
    /// False lets the world deliver the post-solve reports after solving the islands.
    bool PostSolveChangesWorld() const override { return changesWorld; }
    std::vector<uint64_t> events;
    bool changesWorld = true;

private:
    void Record(char kind, peContact* contact)
    {
        auto id = [](const peFixture* fixture)
        { return uint64_t(reinterpret_cast<uintptr_t>(fixture->GetBody()->GetUserData())); };
        events.push_back(uint64_t(kind) << 48 | id(contact->GetFixtureA()) << 24 |
                         id(contact->GetFixtureB()));
    }
};

// Piles of boxes and balls on one ground, several islands, some falling asleep, and a few
// contacts that begin and end every step.
std::unique_ptr<peWorld> BuildPiles(int32 variant)
{
    std::unique_ptr<peWorld> world(new peWorld(peVec2(0.0f, -10.0f)));
    intptr_t next = 1;
    AddGroundEdge(world.get())->SetUserData(reinterpret_cast<void*>(next++));
    for (int32 pile = 0; pile < 6; ++pile)
    {
        float32 x = -25.0f + 9.0f * pile + 0.25f * variant;
        for (int32 level = 0; level < 8; ++level)
        {
            peBody* body = (level + pile) % 3 == 0
                               ? AddBall(world.get(), peVec2(x + 0.1f * level, 0.5f + level), 0.5f)
                               : AddBox(world.get(), peVec2(x, 0.5f + 1.05f * level), 0.5f, 0.5f);
            body->SetUserData(reinterpret_cast<void*>(next++));
        }
    }
    return world;
}

struct Outcome
{
    uint64_t checksum = 0;
    std::vector<uint64_t> events;
};

Outcome RunPiles(int32 variant, int32 workers, bool listen, bool changesWorld = true)
{
    std::unique_ptr<peWorld> world = BuildPiles(variant);
    world->SetWorkerCount(workers);
    // Every phase on the workers, however small.
    world->SetParallelThreshold(1);
    EventLog log;
    log.changesWorld = changesWorld;
    if (listen)
    {
        world->SetContactListener(&log);
    }
    peSolverTest::StepWorld(world.get(), 240);
    Outcome outcome;
    outcome.checksum = WorldChecksum(world.get());
    outcome.events = log.events;
    return outcome;
}

TEST(WorldsOnHostThreads, EachEndsAsItDoesAlone)
{
    const int32 threadCount = 4;
    std::vector<Outcome> alone;
    for (int32 t = 0; t < threadCount; ++t)
    {
        alone.push_back(RunPiles(t, 1, t % 2 == 0));
    }

    std::vector<Outcome> together(threadCount);
    std::vector<std::thread> threads;
    for (int32 t = 0; t < threadCount; ++t)
    {
        // Half the worlds step on three workers of their own, half on the host thread alone.
        threads.emplace_back([t, &together] { together[size_t(t)] = RunPiles(t, t < 2 ? 3 : 1, t % 2 == 0); });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }

    for (int32 t = 0; t < threadCount; ++t)
    {
        EXPECT_EQ(together[size_t(t)].checksum, alone[size_t(t)].checksum) << "world " << t;
        EXPECT_EQ(together[size_t(t)].events, alone[size_t(t)].events)
            << "world " << t << ": its listener heard another story";
    }
    EXPECT_FALSE(alone[0].events.empty()) << "the listening worlds hear events";
}

// The listener hears the same calls in the same order, with the same impulses, on any number
// of workers: islands solved in turn for a listener whose PostSolve may change the world,
// side by side with the reports delivered afterwards for one whose PostSolve only reads.
TEST(WorldsOnHostThreads, ListenerHearsTheSameCallsOnAnyWorkerCount)
{
    for (bool changesWorld : {true, false})
    {
        Outcome serial = RunPiles(0, 1, true, changesWorld);
        for (int32 workers : {2, 5, 8})
        {
            Outcome parallel = RunPiles(0, workers, true, changesWorld);
            EXPECT_EQ(parallel.checksum, serial.checksum) << workers << " workers";
            ASSERT_EQ(parallel.events.size(), serial.events.size()) << workers << " workers";
            EXPECT_EQ(parallel.events, serial.events)
                << workers << " workers, PostSolve changes the world: " << changesWorld;
        }
    }
}

// A rollback links the restored contacts without the contact manager, which then keeps its
// contacts' order for the parallel phases from the list again: the stepping after it ends as
// on one worker, on any number of workers.
TEST(WorldsOnHostThreads, RollbackOnWorkersEndsAsOnOneWorker)
{
    auto run = [](int32 workers) {
        std::unique_ptr<peWorld> world = BuildPiles(1);
        world->SetWorkerCount(workers);
        world->SetParallelThreshold(1);
        peSolverTest::StepWorld(world.get(), 60);
        std::vector<uint8> bytes;
        EXPECT_TRUE(peSaveSnapshot(world.get(), &bytes));
        peSolverTest::StepWorld(world.get(), 40);
        EXPECT_TRUE(peRestoreSnapshot(world.get(), bytes.data(), bytes.size()));
        peSolverTest::StepWorld(world.get(), 120);
        return WorldChecksum(world.get());
    };
    uint64_t serial = run(1);
    for (int32 workers : {2, 4, 8})
    {
        EXPECT_EQ(run(workers), serial) << workers << " workers";
    }
}
} // namespace
