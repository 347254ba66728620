#ifndef PE_PARALLEL_CHOICE_H
#define PE_PARALLEL_CHOICE_H

#include "engine/common/peSettings.h"

/// Decides, phase by phase, whether a repeated job shares a phase out among workers, by
/// timing it both ways. Most runs use the way that has been faster; now and then one run
/// turns one phase the other way, and the phase's cost in that run against its cost in the
/// runs just before and after says which way pays. Sharing work costs hand-offs and moves
/// data between the cores' caches, which on small or cache-bound phases outweighs the work
/// saved, and how much depends on the world and the machine. The choice may only change how
/// long a run takes, never what it computes.
class peParallelChoice
{
public:
    /// The phases chosen for; at most pe_maxChoicePhases.
    static constexpr int32 pe_maxChoicePhases = 4;
    /// The tries per phase the choice rests on: their median decides, so that a run slowed
    /// by something else (another program, a page fault) does not.
    static constexpr int32 pe_choiceSamples = 5;

    explicit peParallelChoice(int32 phaseCount);

    /// Starts a run: picks the phase to try the other way in this run, if any.
    void BeginRun();
    /// Whether phase shares its work in the run begun last.
    bool Shares(int32 phase) const;
    /// Ends the run begun last with each phase's cost in it, in milliseconds (its time, and
    /// what sharing it costs elsewhere, where the caller can tell).
    void EndRun(const float32* phaseMilliseconds);
    /// Forgets what was measured, as after the workers changed.
    void Reset();

private:
    struct Phase
    {
        /// log(shared time / unshared time) of the last tries, oldest overwritten first.
        float32 samples[pe_choiceSamples];
        int32 count;
        int32 next;
        bool shares;
    };

    void AddSample(int32 phase, float32 sample);

    int32 m_phaseCount;
    Phase m_phases[pe_maxChoicePhases];
    int32 m_run;
    /// The phase tried the other way in this run, -1 for none.
    int32 m_probe;
    /// The last try, waiting for the run after it: its phase (-1 for none), the phase's cost,
    /// whether it shared, and its cost in the run before.
    int32 m_pendingPhase;
    float32 m_pendingMilliseconds;
    bool m_pendingShared;
    float32 m_pendingBefore;
    /// Each phase's cost in the last run that tried nothing; none before there is one.
    float32 m_lastMilliseconds[pe_maxChoicePhases];
    bool m_haveLast;
};

#endif
