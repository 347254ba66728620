#ifndef PE_TASK_SYSTEM_H
#define PE_TASK_SYSTEM_H

#include "engine/common/peSettings.h"

/// Runs items [startIndex, endIndex) of a task. context is what the task was enqueued with.
/// Items of one task are independent: any of them may run on any thread, in any order.
typedef void peTaskCallback(int32 startIndex, int32 endIndex, void* context);

/// How a world hands out its independent work. A game may implement it on its own job
/// system; the world then runs its parallel phases there instead of on its own pool.
///
/// The world calls EnqueueRange and then Wait on the same thread, once per parallel phase,
/// never nesting them, and never from inside a callback; in between it may do work of its own
/// that the task does not touch. Every item of a task must have run, exactly once, when Wait
/// returns; until then the world reads none of the task's results, so a system may start the
/// work late or run it all inside Wait. Results never depend on how
/// the items are split into ranges or on which threads run them.
class peTaskSystem
{
public:
    virtual ~peTaskSystem() = default;

    /// How many threads may run items of one task at once, the caller's included (at
    /// least 1). The world cuts its work into about this many parts.
    virtual int32 GetWorkerCount() const = 0;

    /// Starts running callback over items [0, itemCount) in ranges of at least minRange
    /// items (except the last); returns a handle for Wait. itemCount > 0.
    virtual void* EnqueueRange(peTaskCallback* callback, int32 itemCount, int32 minRange,
                               void* context) = 0;

    /// Returns once every item of the task has run; the handle is not used again.
    virtual void Wait(void* task) = 0;
};

/// Runs callback over [0, itemCount) on system and waits: the world's one way to start work.
inline void peRunTask(peTaskSystem* system, peTaskCallback* callback, int32 itemCount,
                      int32 minRange, void* context)
{
    if (itemCount <= 0)
    {
        return;
    }
    system->Wait(system->EnqueueRange(callback, itemCount, minRange, context));
}

#endif
