#ifndef CONTINUOUS_TEST_H
#define CONTINUOUS_TEST_H

#include "app/framework/Test.h"

/// A thin spinning bar thrown down at 100 m/s onto a ground edge and an upright post; the
/// distance and time-of-impact counters are shown as they accumulate.
class ContinuousTest : public Test
{
public:
    ContinuousTest();

    void Step(Settings* settings) override;

    peBody* GetBar() const { return m_body; }
    /// The spin the bar was thrown with, rad/s.
    float32 GetThrowSpin() const { return m_angularVelocity; }

    static Test* Create() { return new ContinuousTest; }

private:
    peBody* m_body;
    float32 m_angularVelocity;
};

#endif
