#include "engine/common/peParallelChoice.h"

#include <cmath>

namespace
{
// One try in this many runs, of two runs each, turns a phase the other way: the cost of a
// wrong try stays small.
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
    m_probeSettled = false;
    m_probeBefore = 0.0f;
    for (float32& milliseconds : m_lastMilliseconds)
    {
        milliseconds = 0.0f;
    }
    m_haveLast = false;
}

void peParallelChoice::BeginRun()
{
    ++m_run;
    if (m_probe >= 0)
    {
        // The second run of a try: the first moved the phase's data between the caches.
        m_probeSettled = true;
        return;
    }
    if (m_haveLast && m_run % pe_probeInterval == 0)
    {
        m_probe = (m_run / pe_probeInterval) % m_phaseCount;
        m_probeSettled = false;
        m_probeBefore = m_lastMilliseconds[m_probe];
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
        if (m_probeSettled)
        {
            // Against the run just before the try, so that the world has barely changed. A
            // phase that took no measurable time either way says nothing.
            float32 tried = phaseMilliseconds[m_probe];
            if (m_probeBefore > 0.0f && tried > 0.0f)
            {
                float32 sample = std::log(tried / m_probeBefore);
                AddSample(m_probe, Shares(m_probe) ? sample : -sample);
            }
            m_probe = -1;
        }
        return;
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
