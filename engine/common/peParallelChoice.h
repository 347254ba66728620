#ifndef PE_PARALLEL_CHOICE_H
#define PE_PARALLEL_CHOICE_H

#include "engine/common/peSettings.h"

/// Decides, phase by phase, whether a repeated job shares a phase out among workers, by
/// timing it both ways. Most runs use the way that has been faster; now and then one run
/// turns one phase the other way, and its time against the run before it says which way
/// pays. Sharing work costs hand-offs and moves data between the cores' caches, which on
/// small or cache-bound phases outweighs the work saved, and how much depends on the world
/// and the machine. The choice may only change how long a run takes, never what it
/// computes.
class peParallelChoice
{
public:
    /// The phases chosen for; at most pe_maxChoicePhases.
    static constexpr int32 pe_maxChoicePhases = 4;

    explicit peParallelChoice(int32 phaseCount);

    /// Starts a run: picks the phase to try the other way in this run, if any.
    void BeginRun();
    /// Whether phase shares its work in the run begun last.
    bool Shares(int32 phase) const;
    /// Ends the run begun last; milliseconds is how long it took.
    void EndRun(float32 milliseconds);
    /// Forgets what was measured, as after the workers changed.
    void Reset();

private:
    int32 m_phaseCount;
    /// Per phase, the running mean of log(shared time / unshared time): below 0, sharing pays.
    float32 m_score[pe_maxChoicePhases];
    int32 m_run;
    /// The phase tried the other way in this run, -1 for none.
    int32 m_probe;
    /// The last run that tried nothing; 0 before there is one.
    float32 m_lastMilliseconds;
};

#endif
