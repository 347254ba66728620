#include "engine/common/peThreadPool.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define PE_NO_THREADS 1
#endif

#include <atomic>
#include <chrono>
#include <new>
#ifndef PE_NO_THREADS
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PE_CPU_RELAX() _mm_pause()
#else
#define PE_CPU_RELAX() ((void)0)
#endif

namespace
{
// How long a thread spins on an empty queue before it sleeps: long enough to span the
// gap between two phases of one step, short enough that an idle world costs nothing.
constexpr std::chrono::microseconds pe_spinTime(30);

// Spins until done() holds or the spin time is up; true when done() held.
template <typename Done> bool peSpinUntil(Done done)
{
    auto start = std::chrono::steady_clock::now();
    for (int32 i = 0;; ++i)
    {
        if (done())
        {
            return true;
        }
        PE_CPU_RELAX();
        if ((i & 63) == 63 && std::chrono::steady_clock::now() - start > pe_spinTime)
        {
            return false;
        }
    }
}

int32 peClampWorkers(int32 workerCount)
{
    peAssert(workerCount >= 1 && workerCount <= pe_maxWorkers,
             "the worker count must lie in [1, pe_maxWorkers]");
    return workerCount < 1 ? 1 : (workerCount > pe_maxWorkers ? pe_maxWorkers : workerCount);
}
} // namespace

// One task's items. The enqueueing thread writes the fields only while no thread holds the
// task (refs == 0), and threads take hold of it under the mutex, so a thread that comes late,
// after the task finished, only finds that no item is left; it never sees the fields of a
// later task, and the caller never waits for it.
struct peTaskState
{
    peTaskCallback* callback = nullptr;
    void* context = nullptr;
    int32 itemCount = 0;
    int32 rangeSize = 1;
    std::atomic<int32> nextItem{0};
    std::atomic<int32> finishedItems{0};
    int32 refs = 0; ///< threads holding the task; under the pool's mutex
};

struct peThreadPool::State
{
    // One task per worker: each thread holds at most one, so one is always free.
    peTaskState* tasks = nullptr;
    int32 taskCount = 0;
    int32 nextTask = 0;
    peTaskState* inFlight = nullptr;

#ifndef PE_NO_THREADS
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::atomic<uint32> generation{0};
    peTaskState* open = nullptr; ///< the task threads may join; under the mutex
    bool stop = false;
    std::vector<std::thread> threads;
#endif

    // Takes ranges of task until none is left.
    void RunRanges(peTaskState* task)
    {
        for (;;)
        {
            int32 start = task->nextItem.fetch_add(task->rangeSize, std::memory_order_relaxed);
            if (start >= task->itemCount)
            {
                return;
            }
            int32 end = start + task->rangeSize < task->itemCount ? start + task->rangeSize
                                                                  : task->itemCount;
            task->callback(start, end, task->context);
            int32 finished = task->finishedItems.fetch_add(end - start, std::memory_order_acq_rel);
#ifndef PE_NO_THREADS
            if (finished + (end - start) == task->itemCount)
            {
                std::lock_guard<std::mutex> lock(mutex);
                done.notify_all();
            }
#else
            (void)finished;
#endif
        }
    }

#ifndef PE_NO_THREADS
    void WorkerLoop()
    {
        uint32 seen = 0;
        for (;;)
        {
            peSpinUntil([&] { return generation.load(std::memory_order_acquire) != seen; });
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return stop || generation.load(std::memory_order_relaxed) != seen; });
            if (stop)
            {
                return;
            }
            seen = generation.load(std::memory_order_relaxed);
            peTaskState* task = open;
            if (task == nullptr)
            {
                // The task finished before this thread got to it.
                continue;
            }
            ++task->refs;
            lock.unlock();

            RunRanges(task);

            lock.lock();
            --task->refs;
        }
    }
#endif
};

peThreadPool::peThreadPool(int32 workerCount)
{
    m_workerCount = peClampWorkers(workerCount);
    void* memory = peAlloc(int32(sizeof(State)));
    m_state = new (memory) State();
    m_state->taskCount = m_workerCount;
    m_state->tasks = static_cast<peTaskState*>(peAlloc(m_workerCount * int32(sizeof(peTaskState))));
    for (int32 i = 0; i < m_workerCount; ++i)
    {
        new (m_state->tasks + i) peTaskState();
    }
#ifndef PE_NO_THREADS
    m_state->threads.reserve(size_t(m_workerCount - 1));
    for (int32 i = 1; i < m_workerCount; ++i)
    {
        m_state->threads.emplace_back([state = m_state] { state->WorkerLoop(); });
    }
#endif
}

peThreadPool::~peThreadPool()
{
    peAssert(m_state->inFlight == nullptr, "a pool was destroyed with a task not waited for");
#ifndef PE_NO_THREADS
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stop = true;
        m_state->wake.notify_all();
    }
    for (std::thread& thread : m_state->threads)
    {
        thread.join();
    }
#endif
    for (int32 i = 0; i < m_state->taskCount; ++i)
    {
        m_state->tasks[i].~peTaskState();
    }
    peFree(m_state->tasks);
    m_state->~State();
    peFree(m_state);
}

int32 peThreadPool::GetThreadCount() const
{
#ifndef PE_NO_THREADS
    return int32(m_state->threads.size());
#else
    return 0;
#endif
}

bool peThreadPool::ThreadsAvailable()
{
#ifndef PE_NO_THREADS
    return true;
#else
    return false;
#endif
}

void* peThreadPool::EnqueueRange(peTaskCallback* callback, int32 itemCount, int32 minRange,
                                 void* context)
{
    State* state = m_state;
    peAssert(state->inFlight == nullptr,
             "the pool runs one task at a time: wait for the last one first");
    peAssert(itemCount > 0, "a task needs at least one item");

    // About four ranges per worker even out uneven items without many atomic steps.
    int32 rangeSize = itemCount / (4 * m_workerCount);
    rangeSize = rangeSize < minRange ? minRange : rangeSize;
    rangeSize = rangeSize < 1 ? 1 : rangeSize;
    bool shared = itemCount > rangeSize;

#ifndef PE_NO_THREADS
    std::unique_lock<std::mutex> lock(state->mutex, std::defer_lock);
    if (!state->threads.empty())
    {
        lock.lock();
    }
    // A task no late thread still holds; the lock keeps threads from taking hold meanwhile.
    while (state->tasks[state->nextTask].refs != 0)
    {
        state->nextTask = (state->nextTask + 1) % state->taskCount;
    }
#endif
    peTaskState* task = state->tasks + state->nextTask;
    state->nextTask = (state->nextTask + 1) % state->taskCount;

    task->callback = callback;
    task->context = context;
    task->itemCount = itemCount;
    task->rangeSize = rangeSize;
    task->nextItem.store(0, std::memory_order_relaxed);
    task->finishedItems.store(0, std::memory_order_relaxed);
    state->inFlight = task;

#ifndef PE_NO_THREADS
    if (lock.owns_lock() && shared)
    {
        state->open = task;
        state->generation.fetch_add(1, std::memory_order_release);
        state->wake.notify_all();
    }
#endif
    return task;
}

void peThreadPool::Wait(void* handle)
{
    State* state = m_state;
    peTaskState* task = static_cast<peTaskState*>(handle);
    peAssert(task == state->inFlight, "Wait takes the handle of the task in flight");

    state->RunRanges(task);

#ifndef PE_NO_THREADS
    auto finished = [task] {
        return task->finishedItems.load(std::memory_order_acquire) == task->itemCount;
    };
    if (!peSpinUntil(finished))
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->done.wait(lock, finished);
    }
    if (state->open == task)
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->open = nullptr;
    }
#endif
    state->inFlight = nullptr;
}
