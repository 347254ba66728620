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
// How long a thread spins on an empty queue before it sleeps while no step is running: long
// enough to span two tasks enqueued back to back, short enough that an idle world costs nothing.
constexpr std::chrono::microseconds pe_idleSpinTime(30);
// How long it spins while the pool is kept awake (a step is running): the serial parts between
// two phases of a step mostly take less, and waking a sleeping thread costs tens of microseconds.
// After pe_idleSpinTime the spin yields, so that threads beyond the free cores give way.
constexpr std::chrono::microseconds pe_busySpinTime(500);

// Spins until done() holds or the spin time is up; true when done() held.
template <typename Done, typename Busy> bool peSpinUntil(Done done, Busy busy)
{
    auto start = std::chrono::steady_clock::now();
    for (int32 i = 0;; ++i)
    {
        if (done())
        {
            return true;
        }
        if (i < 64)
        {
            PE_CPU_RELAX();
            continue;
        }
        auto spun = std::chrono::steady_clock::now() - start;
        if (spun > pe_busySpinTime || (spun > pe_idleSpinTime && !busy()))
        {
            return false;
        }
        if (spun > pe_idleSpinTime)
        {
#ifndef PE_NO_THREADS
            std::this_thread::yield();
#endif
        }
        else
        {
            for (int32 k = 0; k < 16; ++k)
            {
                PE_CPU_RELAX();
            }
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
// task (refs == 0). A thread takes hold of the open task by raising refs and then checking
// that the task is still open; the enqueuer clears the open task before it looks at refs. So a
// thread that comes late, after the task finished, lets go again without reading the fields,
// it never sees the fields of a later task half written, and the caller never waits for it.
struct peTaskState
{
    peTaskCallback* callback = nullptr;
    void* context = nullptr;
    int32 itemCount = 0;
    int32 rangeSize = 1;
    std::atomic<int32> nextItem{0};
    std::atomic<int32> finishedItems{0};
    std::atomic<int32> refs{0}; ///< threads holding the task
};

struct peThreadPool::State
{
    // One task per worker: each thread holds at most one, so one is always free.
    peTaskState* tasks = nullptr;
    int32 taskCount = 0;
    int32 nextTask = 0;
    peTaskState* inFlight = nullptr;

    std::atomic<bool> keepAwake{false};
#ifndef PE_NO_THREADS
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::atomic<uint32> generation{0};
    std::atomic<peTaskState*> open{nullptr}; ///< the task threads may join
    std::atomic<int32> sleepers{0};          ///< threads asleep on wake, or about to be
    std::atomic<bool> waiterAsleep{false};   ///< the caller of Wait sleeps on done
    bool stop = false;                       ///< under the mutex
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
            int32 finished = task->finishedItems.fetch_add(end - start, std::memory_order_seq_cst);
#ifndef PE_NO_THREADS
            // The waiter raises its flag before it last looks at finishedItems.
            if (finished + (end - start) == task->itemCount &&
                waiterAsleep.load(std::memory_order_seq_cst))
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
        auto changed = [&] { return generation.load(std::memory_order_seq_cst) != seen; };
        auto busy = [&] { return keepAwake.load(std::memory_order_relaxed); };
        for (;;)
        {
            if (!peSpinUntil(changed, busy))
            {
                std::unique_lock<std::mutex> lock(mutex);
                // Raised before the last look at the generation; the enqueuer bumps the
                // generation before it looks at sleepers, so one of the two sees the other.
                sleepers.fetch_add(1, std::memory_order_seq_cst);
                wake.wait(lock, [&] { return stop || changed(); });
                sleepers.fetch_sub(1, std::memory_order_relaxed);
                if (stop)
                {
                    return;
                }
            }
            seen = generation.load(std::memory_order_seq_cst);
            peTaskState* task = open.load(std::memory_order_seq_cst);
            if (task == nullptr)
            {
                // The task finished before this thread got to it.
                continue;
            }
            task->refs.fetch_add(1, std::memory_order_seq_cst);
            if (open.load(std::memory_order_seq_cst) == task)
            {
                RunRanges(task);
            }
            task->refs.fetch_sub(1, std::memory_order_release);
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

void peThreadPool::KeepAwake(bool flag)
{
    m_state->keepAwake.store(flag, std::memory_order_relaxed);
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
    // A task no late thread still holds. The last task was closed (open cleared) before this
    // look at refs, so a thread raising refs from now on finds it closed and lets go.
    while (state->tasks[state->nextTask].refs.load(std::memory_order_seq_cst) != 0)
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
    if (!state->threads.empty() && shared)
    {
        state->open.store(task, std::memory_order_seq_cst);
        state->generation.fetch_add(1, std::memory_order_seq_cst);
        // Threads still spinning see the generation; only sleeping ones need the system call.
        if (state->sleepers.load(std::memory_order_seq_cst) > 0)
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->wake.notify_all();
        }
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
        return task->finishedItems.load(std::memory_order_seq_cst) == task->itemCount;
    };
    auto busy = [] { return true; };
    if (!peSpinUntil(finished, busy))
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->waiterAsleep.store(true, std::memory_order_seq_cst);
        state->done.wait(lock, finished);
        state->waiterAsleep.store(false, std::memory_order_relaxed);
    }
    if (state->open.load(std::memory_order_relaxed) == task)
    {
        state->open.store(nullptr, std::memory_order_seq_cst);
    }
#endif
    state->inFlight = nullptr;
}
