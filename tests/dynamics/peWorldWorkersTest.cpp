#include "engine/common/peThreadPool.h"
#include "engine/dynamics/peWorld.h"

#include <gtest/gtest.h>

namespace
{
// A task system that runs nothing until Wait, and then all of it on the waiting thread:
// the world must not read a task's results before Wait returns.
class LateTasks final : public peTaskSystem
{
public:
    explicit LateTasks(int32 workers) : m_workers(workers) {}
    int32 GetWorkerCount() const override { return m_workers; }
    void* EnqueueRange(peTaskCallback* callback, int32 itemCount, int32 minRange,
                       void* context) override
    {
        peNotUsed(minRange);
        m_callback = callback;
        m_itemCount = itemCount;
        m_context = context;
        ++enqueued;
        return this;
    }
    void Wait(void* task) override
    {
        EXPECT_EQ(task, this);
        // Backwards, one item at a time: no order may be assumed.
        for (int32 i = m_itemCount - 1; i >= 0; --i)
        {
            m_callback(i, i + 1, m_context);
        }
    }
    int32 enqueued = 0;

private:
    int32 m_workers;
    peTaskCallback* m_callback = nullptr;
    int32 m_itemCount = 0;
    void* m_context = nullptr;
};

TEST(WorldWorkers, OneWorkerByDefault)
{
    peWorld world(peVec2(0.0f, -10.0f));
    EXPECT_EQ(world.GetWorkerCount(), 1);
    EXPECT_EQ(world.GetTaskSystem(), nullptr);
}

TEST(WorldWorkers, TakesTheCountOfAGivenTaskSystem)
{
    peWorld world(peVec2(0.0f, -10.0f));
    LateTasks tasks(6);
    world.SetTaskSystem(&tasks);
    EXPECT_EQ(world.GetWorkerCount(), 6);
    world.SetTaskSystem(nullptr);
    EXPECT_EQ(world.GetWorkerCount(), 1);
}

#ifdef NDEBUG
TEST(WorldWorkers, ClampsTheWorkerCount)
{
    peWorld world(peVec2(0.0f, -10.0f));
    world.SetWorkerCount(0);
    EXPECT_EQ(world.GetWorkerCount(), 1);
    world.SetWorkerCount(pe_maxWorkers + 1);
    EXPECT_EQ(world.GetWorkerCount(), peThreadPool::ThreadsAvailable() ? pe_maxWorkers : 1);
    world.SetWorkerCount(1);
    EXPECT_EQ(world.GetWorkerCount(), 1);
}
#endif
} // namespace
