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
    uint32 microseconds;
    ReadClock(&m_startSeconds, &microseconds);
    m_startMilliseconds = uint32(microseconds * 0.001);
}

float32 peTimer::GetMilliseconds() const
{
    uint32 seconds;
    uint32 microseconds;
    ReadClock(&seconds, &microseconds);
    return float32((seconds - m_startSeconds) * 1000 + microseconds * 0.001 - m_startMilliseconds);
}
