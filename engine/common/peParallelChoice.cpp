#include "engine/common/peParallelChoice.h"

#include <cmath>

namespace
{
// One run in this many tries a phase the other way: the cost of a wrong try stays small.
constexpr int32 pe_probeInterval = 8;
} // namespace

peParallelChoice::peParallelChoice(int32 phaseCount)
{
    peAssert(phaseCount >= 1 && phaseCount <= pe_maxChoicePhases, "too many phases to choose for");
    m_phaseCount = phaseCount < 1 ? 1 : (phaseCount > pe_maxChoicePhases ? pe_maxChoicePhases : phaseCount);
    Reset();
}

void peParallelChoice::Reset()
{
    for (Phase& phase : m_phases)
    {
        phase.count = 0;
        phase.next = 0;
        // Where nothing is measured yet, the workers are used.
        phase.shares = true;
    }
    m_run = 0;
    m_probe = -1;
    m_pendingPhase = -1;
    m_pendingMilliseconds = 0.0f;
    m_pendingShared = false;
    m_pendingBefore = 0.0f;
    for (float32& milliseconds : m_lastMilliseconds)
    {
        milliseconds = 0.0f;
    }
    m_haveLast = false;
}

void peParallelChoice::BeginRun()
{
    ++m_run;
    m_probe = -1;
    if (m_haveLast && m_pendingPhase < 0 && m_run % pe_probeInterval == 0)
    {
        m_probe = (m_run / pe_probeInterval) % m_phaseCount;
    }
}

bool peParallelChoice::Shares(int32 phase) const
{
    return m_phases[phase].shares != (phase == m_probe);
}

void peParallelChoice::EndRun(const float32* phaseMilliseconds)
{
    if (m_probe >= 0)
    {
        m_pendingPhase = m_probe;
        m_pendingMilliseconds = phaseMilliseconds[m_probe];
        m_pendingShared = Shares(m_probe);
        m_pendingBefore = m_lastMilliseconds[m_probe];
        m_probe = -1;
        return;
    }
    if (m_pendingPhase >= 0)
    {
        // Against the mean of its neighbours, so that a world growing slowly heavier or
        // lighter does not count for or against the try. A phase that took no measurable
        // time either way says nothing.
        float32 around = 0.5f * (m_pendingBefore + phaseMilliseconds[m_pendingPhase]);
        if (around > 0.0f && m_pendingMilliseconds > 0.0f)
        {
            float32 sample = std::log(m_pendingMilliseconds / around);
            AddSample(m_pendingPhase, m_pendingShared ? sample : -sample);
        }
        m_pendingPhase = -1;
    }
    for (int32 i = 0; i < m_phaseCount; ++i)
    {
        m_lastMilliseconds[i] = phaseMilliseconds[i];
    }
    m_haveLast = true;
}

void peParallelChoice::AddSample(int32 index, float32 sample)
{
    Phase& phase = m_phases[index];
    phase.samples[phase.next] = sample;
    phase.next = (phase.next + 1) % pe_choiceSamples;
    phase.count = phase.count < pe_choiceSamples ? phase.count + 1 : pe_choiceSamples;

    // The median of the tries so far (the lower middle one of an even count).
    float32 sorted[pe_choiceSamples];
    for (int32 i = 0; i < phase.count; ++i)
    {
        float32 value = phase.samples[i];
        int32 j = i;
        for (; j > 0 && sorted[j - 1] > value; --j)
        {
            sorted[j] = sorted[j - 1];
        }
        sorted[j] = value;
    }
    phase.shares = sorted[(phase.count - 1) / 2] < 0.0f;
}
