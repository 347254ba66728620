#ifndef PE_TIMER_H
#define PE_TIMER_H

#include "engine/common/peSettings.h"

/// Measures elapsed time for the step profile; starts when constructed.
class peTimer
{
public:
    peTimer();

    /// Starts timing again from now.
    void Reset();

    /// Milliseconds since construction or the last Reset.
    float32 GetMilliseconds() const;

    /// Milliseconds since construction, the last Reset or the last Lap, and starts timing
    /// again from the same reading: phases timed one after another as laps cost one clock
    /// reading each and add up to the whole.
    float32 Lap();

private:
    float32 MillisecondsTo(uint32 seconds, uint32 microseconds) const;

    uint32 m_startSeconds;
    // Kept to the microsecond: truncating the start to whole milliseconds
    // would add up to 1 ms to every reading of a sub-millisecond phase.
    uint32 m_startMicroseconds;
};

#endif
