#include "engine/common/peTimer.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <time.h>
#endif

namespace
{
// A monotonic clock, so that the profile does not jump when the wall clock is set.
void ReadClock(uint32* seconds, uint32* microseconds)
{
#ifdef __EMSCRIPTEN__
    // The C library's clock costs a trip through its glue code per reading, and the
    // step reads the clock several times per island.
    float64 now = emscripten_get_now();
    float64 whole = float64(uint32(now * 0.001));
    *seconds = uint32(whole);
    *microseconds = uint32((now - whole * 1000.0) * 1000.0);
#else
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    *seconds = uint32(now.tv_sec);
    *microseconds = uint32(now.tv_nsec / 1000);
#endif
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
    return MillisecondsTo(seconds, microseconds);
}

float32 peTimer::Lap()
{
    uint32 seconds;
    uint32 microseconds;
    ReadClock(&seconds, &microseconds);
    float32 elapsed = MillisecondsTo(seconds, microseconds);
    m_startSeconds = seconds;
    m_startMicroseconds = microseconds;
    return elapsed;
}

float32 peTimer::MillisecondsTo(uint32 seconds, uint32 microseconds) const
{
    float64 elapsedMicroseconds = float64(seconds - m_startSeconds) * 1.0e6 +
                                  (float64(microseconds) - float64(m_startMicroseconds));
    return float32(elapsedMicroseconds * 0.001);
}
