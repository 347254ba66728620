#include "engine/common/peParallelChoice.h"

#include <cmath>

namespace
{
// One run in this many tries a phase the other way: the cost of a wrong try stays small.
constexpr int32 pe_probeInterval = 8;
// How much one try moves the mean: a few tries decide, one noisy run does not.
constexpr float32 pe_scoreWeight = 0.25f;
// The bound on the mean, so that a world whose balance changes is followed within a few tries.
constexpr float32 pe_scoreBound = 0.3f;
// Where nothing is measured yet, the workers are used.
constexpr float32 pe_initialScore = -0.02f;
} // namespace

peParallelChoice::peParallelChoice(int32 phaseCount)
{
    peAssert(phaseCount >= 1 && phaseCount <= pe_maxChoicePhases, "too many phases to choose for");
    m_phaseCount = phaseCount < 1 ? 1 : (phaseCount > pe_maxChoicePhases ? pe_maxChoicePhases : phaseCount);
    Reset();
}

void peParallelChoice::Reset()
{
    for (int32 i = 0; i < pe_maxChoicePhases; ++i)
    {
        m_score[i] = pe_initialScore;
    }
    m_run = 0;
    m_probe = -1;
    m_lastMilliseconds = 0.0f;
}

void peParallelChoice::BeginRun()
{
    ++m_run;
    m_probe = -1;
    if (m_lastMilliseconds > 0.0f && m_run % pe_probeInterval == 0)
    {
        m_probe = (m_run / pe_probeInterval) % m_phaseCount;
    }
}

bool peParallelChoice::Shares(int32 phase) const
{
    return (m_score[phase] < 0.0f) != (phase == m_probe);
}

void peParallelChoice::EndRun(float32 milliseconds)
{
    if (!(milliseconds > 0.0f))
    {
        return;
    }
    if (m_probe < 0)
    {
        m_lastMilliseconds = milliseconds;
        return;
    }
    // The try against the run before it: log(shared / unshared) whichever of the two it was.
    float32 sample = std::log(milliseconds / m_lastMilliseconds);
    if (!Shares(m_probe))
    {
        sample = -sample;
    }
    float32 score = (1.0f - pe_scoreWeight) * m_score[m_probe] + pe_scoreWeight * sample;
    m_score[m_probe] = score < -pe_scoreBound ? -pe_scoreBound : (score > pe_scoreBound ? pe_scoreBound : score);
}
