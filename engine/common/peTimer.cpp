#include "engine/common/peTimer.h"

#include <time.h>

namespace
{
// A monotonic clock, so that the profile does not jump when the wall clock is set.
void ReadClock(uint32* seconds, uint32* microseconds)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    *seconds = uint32(now.tv_sec);
    *microseconds = uint32(now.tv_nsec / 1000);
}
} // namespace

peTimer::peTimer()
{
    Reset();
}

void peTimer::Reset()
{
    ReadClock(&m_startSeconds, &m_startMicroseconds);
}

float32 peTimer::GetMilliseconds() const
{
    uint32 seconds;
    uint32 microseconds;
    ReadClock(&seconds, &microseconds);
    float64 elapsedMicroseconds = float64(seconds - m_startSeconds) * 1.0e6 +
                                  (float64(microseconds) - float64(m_startMicroseconds));
    return float32(elapsedMicroseconds * 0.001);
}
