#include "engine/common/peTimer.h"
#include "engine/common/peMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

TEST(Timer, MeasuresElapsedMillisecondsAndRestartsOnReset)
{
    peTimer timer;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    float32 elapsed = timer.GetMilliseconds();
    // Only a lower bound is tested, as a busy system may sleep far longer than asked.
    EXPECT_GE(elapsed, 29.0f) << "a 30 ms sleep must show as at least 29 ms";

    timer.Reset();
    float32 afterReset = timer.GetMilliseconds();
    EXPECT_GE(afterReset, 0.0f);
    EXPECT_LT(afterReset, elapsed) << "Reset must start the count again";
}

TEST(Timer, ShortIntervalsAreNotInflatedByTheStartMillisecond)
{
    // Immediate readings take microseconds; a start rounded down to whole
    // milliseconds would lift their median to about half a millisecond.
    std::vector<float32> readings;
    for (int32 i = 0; i < 201; ++i)
    {
        peTimer timer;
        readings.push_back(timer.GetMilliseconds());
    }
    // Index 100 is the middle of 201 readings. The median ignores the few that a thread switch
    // made long, which would distort a mean.
    std::nth_element(readings.begin(), readings.begin() + 100, readings.end());
    EXPECT_LT(readings[100], 0.1f) << "median of immediate readings, in ms";
}

TEST(Timer, LapsRestartFromTheirOwnReadingAndAddUpToTheWhole)
{
    peTimer whole;
    peTimer laps;
    float32 sum = 0.0f;
    for (int32 i = 0; i < 3; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        float32 lap = laps.Lap();
        EXPECT_GE(lap, 4.9f) << "lap " << i << " must hold its own 5 ms sleep";
        sum += lap;
    }
    // A lap that did not restart would count the earlier sleeps again: 5 + 10 + 15 ms.
    float32 total = whole.GetMilliseconds();
    EXPECT_LE(sum, total + 0.001f) << "the laps, in ms, cannot add up to more than the whole";
}
