#ifndef PE_THREAD_POOL_H
#define PE_THREAD_POOL_H

#include "engine/common/peTaskSystem.h"

/// Most workers a pool or a world accepts; larger counts are clamped.
constexpr int32 pe_maxWorkers = 256;

/// Items a phase of a world's step needs by default before it is shared out among the
/// workers (peWorld::SetParallelThreshold): below it, waking them costs more than it saves.
constexpr int32 pe_parallelThreshold = 256;

/// The task system a world uses when the program gives none: workerCount - 1 threads,
/// with the caller of Wait as the last worker. A pool of one worker creates no thread
/// and runs every task inside Wait. Idle threads sleep on a condition variable after a spin
/// of a few microseconds, or of up to half a millisecond (yielding) while the pool is kept
/// awake, which keeps the phases of one step cheap to hand out; they are joined when the
/// pool is destroyed. One task runs at a time.
class peThreadPool final : public peTaskSystem
{
public:
    /// workerCount is clamped to [1, pe_maxWorkers]; out of range asserts in debug builds.
    explicit peThreadPool(int32 workerCount);
    ~peThreadPool() override;

    peThreadPool(const peThreadPool&) = delete;
    peThreadPool& operator=(const peThreadPool&) = delete;

    int32 GetWorkerCount() const override { return m_workerCount; }
    void* EnqueueRange(peTaskCallback* callback, int32 itemCount, int32 minRange,
                       void* context) override;
    void Wait(void* task) override;

    /// While set, idle threads spin longer before they sleep: a world sets it for the length
    /// of a step, whose phases follow one another closely, and clears it after, so that an
    /// idle world keeps no thread spinning. Any thread may call it.
    void KeepAwake(bool flag);

    /// Worker threads this pool has started (workerCount - 1 where threads are available,
    /// 0 in a build without threads).
    int32 GetThreadCount() const;

    /// Whether this build can start threads at all (a WebAssembly build without them cannot).
    static bool ThreadsAvailable();

private:
    struct State;
    State* m_state;
    int32 m_workerCount;
};

#endif
