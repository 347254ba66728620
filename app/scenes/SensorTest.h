#ifndef SENSOR_TEST_H
#define SENSOR_TEST_H

#include "app/framework/Test.h"

/// A circular sensor on the ground that pulls the balls inside it towards its centre.
class SensorTest : public Test
{
public:
    enum
    {
        e_count = 7
    };

    /// Pull on every ball inside the sensor, N.
    static constexpr float32 pullForce = 100.0f;

    SensorTest();

    void BeginContact(peContact* contact) override;
    void EndContact(peContact* contact) override;
    void Step(Settings* settings) override;

    peFixture* GetSensor() const { return m_sensor; }
    peBody* GetBall(int32 i) const { return m_bodies[i]; }
    /// Whether ball i overlaps the sensor.
    bool IsTouching(int32 i) const { return m_touching[i]; }

    static Test* Create() { return new SensorTest; }

private:
    peFixture* m_sensor;
    peBody* m_bodies[e_count];
    bool m_touching[e_count]; ///< ball i's user data points at flag i
};

#endif
