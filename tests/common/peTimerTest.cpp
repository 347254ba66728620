#include "engine/common/peTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(Timer, MeasuresElapsedMillisecondsAndRestartsOnReset)
{
    peTimer timer;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    float32 elapsed = timer.GetMilliseconds();
    EXPECT_GE(elapsed, 29.0f) << "a 30 ms sleep must show as at least 29 ms";

    timer.Reset();
    float32 afterReset = timer.GetMilliseconds();
    EXPECT_GE(afterReset, 0.0f);
    EXPECT_LT(afterReset, elapsed) << "Reset must start the count again";
}
