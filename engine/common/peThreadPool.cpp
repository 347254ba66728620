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

// The one task in flight. Its fields are written only by the enqueueing thread, and only
// while no worker has joined it (m_busy == 0 and m_open false), so joiners read them under
// the mutex and then work through the atomics alone.
struct peThreadPool::State
{
    peTaskCallback* callback = nullptr;
    void* context = nullptr;
    int32 itemCount = 0;
    int32 rangeSize = 1;
    std::atomic<int32> nextItem{0};
    std::atomic<int32> finishedItems{0};
    bool inFlight = false;

#ifndef PE_NO_THREADS
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::atomic<uint32> generation{0};
    bool open = false;
    bool stop = false;
    int32 busy = 0;
    std::vector<std::thread> threads;
#endif

    // Takes ranges until none is left; returns after the last one this thread took.
    void RunRanges()
    {
        for (;;)
        {
            int32 start = nextItem.fetch_add(rangeSize, std::memory_order_relaxed);
            if (start >= itemCount)
            {
                return;
            }
            int32 end = start + rangeSize < itemCount ? start + rangeSize : itemCount;
            callback(start, end, context);
            int32 finished = finishedItems.fetch_add(end - start, std::memory_order_acq_rel);
#ifndef PE_NO_THREADS
            if (finished + (end - start) == itemCount)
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
            if (!open)
            {
                // The task finished before this thread got to it.
                continue;
            }
            ++busy;
            lock.unlock();

            RunRanges();

            lock.lock();
            --busy;
            if (busy == 0)
            {
                done.notify_all();
            }
        }
    }
#endif
};

peThreadPool::peThreadPool(int32 workerCount)
{
    m_workerCount = peClampWorkers(workerCount);
    void* memory = peAlloc(int32(sizeof(State)));
    m_state = new (memory) State();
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
    peAssert(!m_state->inFlight, "a pool was destroyed with a task not waited for");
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
    peAssert(!state->inFlight, "the pool runs one task at a time: wait for the last one first");
    peAssert(itemCount > 0, "a task needs at least one item");

    // About four ranges per worker evens out uneven items without many atomic steps.
    int32 rangeSize = itemCount / (4 * m_workerCount);
    rangeSize = rangeSize < minRange ? minRange : rangeSize;
    rangeSize = rangeSize < 1 ? 1 : rangeSize;

    state->callback = callback;
    state->context = context;
    state->itemCount = itemCount;
    state->rangeSize = rangeSize;
    state->nextItem.store(0, std::memory_order_relaxed);
    state->finishedItems.store(0, std::memory_order_relaxed);
    state->inFlight = true;

#ifndef PE_NO_THREADS
    if (!state->threads.empty() && itemCount > rangeSize)
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->open = true;
        state->generation.fetch_add(1, std::memory_order_release);
        state->wake.notify_all();
    }
#endif
    return state;
}

void peThreadPool::Wait(void* task)
{
    State* state = static_cast<State*>(task);
    peAssert(state == m_state && state->inFlight, "Wait takes the handle of the task in flight");

    state->RunRanges();

#ifndef PE_NO_THREADS
    auto finished = [state] {
        return state->finishedItems.load(std::memory_order_acquire) == state->itemCount;
    };
    if (!peSpinUntil(finished))
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->done.wait(lock, finished);
    }
    // No thread may join late and read the fields the next task overwrites.
    std::unique_lock<std::mutex> lock(state->mutex);
    state->open = false;
    state->done.wait(lock, [state] { return state->busy == 0; });
#endif
    state->inFlight = false;
}
