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

private:
    uint32 m_startSeconds;
    // Kept to the microsecond: truncating the start to whole milliseconds
    // would add up to 1 ms to every reading of a sub-millisecond phase.
    uint32 m_startMicroseconds;
};

#endif
