#ifndef BULLET_TEST_H
#define BULLET_TEST_H

#include "app/framework/Test.h"

/// A small heavy bullet shot down at 50 m/s onto a thin bar resting on a post; every
/// e_launchPeriod steps both are put back, the bullet at a new x, and the counters restart.
class BulletTest : public Test
{
public:
    enum
    {
        e_launchPeriod = 60
    };

    BulletTest();

    void Step(Settings* settings) override;

    peBody* GetBar() const { return m_body; }
    peBody* GetBullet() const { return m_bullet; }
    /// x of the bullet's last launch position (metres).
    float32 GetLaunchX() const { return m_x; }

    static Test* Create() { return new BulletTest; }

private:
    void Launch();

    peBody* m_body;
    peBody* m_bullet;
    float32 m_x;
};

#endif
