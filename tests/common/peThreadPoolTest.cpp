#include "engine/common/peThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
// Counts how often each item ran; a range outside [0, itemCount) or an empty one is a fault.
struct ItemCounts
{
    std::vector<std::atomic<int32>> counts;
    std::atomic<int32> badRanges{0};
    explicit ItemCounts(int32 itemCount) : counts(size_t(itemCount)) {}
};

void CountItems(int32 startIndex, int32 endIndex, void* context)
{
    ItemCounts* items = static_cast<ItemCounts*>(context);
    if (startIndex < 0 || endIndex > int32(items->counts.size()) || startIndex >= endIndex)
    {
        items->badRanges.fetch_add(1);
        return;
    }
    for (int32 i = startIndex; i < endIndex; ++i)
    {
        items->counts[size_t(i)].fetch_add(1);
    }
}

struct PoolCase
{
    int32 workers;
    int32 itemCount;
    int32 minRange;
};

class ThreadPoolCases : public ::testing::TestWithParam<PoolCase>
{
};

TEST_P(ThreadPoolCases, ThreadPool_RunsEveryItemExactlyOnce)
{
    const PoolCase c = GetParam();
    peThreadPool pool(c.workers);
    // Many tasks in a row: a late thread must never run items of the next task twice.
    for (int32 round = 0; round < 200; ++round)
    {
        ItemCounts items(c.itemCount);
        peRunTask(&pool, CountItems, c.itemCount, c.minRange, &items);
        ASSERT_EQ(items.badRanges.load(), 0) << "round " << round;
        for (int32 i = 0; i < c.itemCount; ++i)
        {
            ASSERT_EQ(items.counts[size_t(i)].load(), 1) << "item " << i << " in round " << round;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ThreadPoolCases,
                         ::testing::Values(PoolCase{1, 17, 1}, PoolCase{2, 1, 1},
                                           PoolCase{4, 3, 1}, PoolCase{4, 1000, 7},
                                           PoolCase{8, 64, 64}, PoolCase{8, 10007, 1},
                                           PoolCase{16, 5, 2}));

TEST(ThreadPool, OneWorkerStartsNoThread)
{
    peThreadPool pool(1);
    EXPECT_EQ(pool.GetThreadCount(), 0);
    EXPECT_EQ(pool.GetWorkerCount(), 1);
}

TEST(ThreadPool, StartsOneThreadFewerThanWorkers)
{
    if (!peThreadPool::ThreadsAvailable())
    {
        GTEST_SKIP() << "no threads in this build";
    }
    peThreadPool pool(4);
    EXPECT_EQ(pool.GetThreadCount(), 3);
}

#ifdef NDEBUG
TEST(ThreadPool, ClampsTheWorkerCount)
{
    EXPECT_EQ(peThreadPool(0).GetWorkerCount(), 1);
    EXPECT_EQ(peThreadPool(-5).GetWorkerCount(), 1);
    EXPECT_EQ(peThreadPool(pe_maxWorkers + 1).GetWorkerCount(), pe_maxWorkers);
}
#else
TEST(ThreadPoolDeathTest, AssertsOnAnOutOfRangeWorkerCount)
{
    EXPECT_DEATH(peThreadPool pool(0), "worker count");
    EXPECT_DEATH(peThreadPool pool(pe_maxWorkers + 1), "worker count");
}
#endif

// Work handed over from the tasks of several pools used at once from several threads
// (each pool owned by one thread) stays with its own pool.
TEST(ThreadPool, PoolsOnSeveralThreadsKeepTheirOwnWork)
{
    std::atomic<int32> faults{0};
    std::vector<std::thread> owners;
    for (int32 t = 0; t < 4; ++t)
    {
        owners.emplace_back([&faults] {
            peThreadPool pool(3);
            for (int32 round = 0; round < 100; ++round)
            {
                ItemCounts items(97);
                peRunTask(&pool, CountItems, 97, 1, &items);
                for (int32 i = 0; i < 97; ++i)
                {
                    faults += items.counts[size_t(i)].load() == 1 ? 0 : 1;
                }
            }
        });
    }
    for (std::thread& owner : owners)
    {
        owner.join();
    }
    EXPECT_EQ(faults.load(), 0);
}

// Idle threads sleep: a pool left alone for a while still answers the next task.
TEST(ThreadPool, AnswersAfterSleeping)
{
    peThreadPool pool(4);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ItemCounts items(100);
    peRunTask(&pool, CountItems, 100, 1, &items);
    for (int32 i = 0; i < 100; ++i)
    {
        EXPECT_EQ(items.counts[size_t(i)].load(), 1);
    }
}
} // namespace
