/*
 * Repeats one fast impact with a varying point of contact. Step runs the base step, draws the
 * counters and only then, at the end of a period, calls Launch, so a run's last counts are shown
 * before they are cleared.
 */
#include "app/scenes/BulletTest.h"

#include "app/framework/SceneKit.h"

BulletTest::BulletTest()
{
    MakeGroundWithPost(m_world);

    m_body = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 4.0f));
    AddBox(m_body, 2.0f, 0.1f, 1.0f);

    m_x = 0.20352793f;
    m_bullet = MakeBullet(m_world, peVec2(m_x, 10.0f), peVec2(0.0f, -50.0f));
    AddBox(m_bullet, 0.25f, 0.25f, 100.0f);
}

void BulletTest::Launch()
{
    m_body->SetTransform(peVec2(0.0f, 4.0f), 0.0f);
    m_body->SetLinearVelocity(peVec2(0.0f, 0.0f));
    m_body->SetAngularVelocity(0.0f);

    // Kept in m_x so that GetLaunchX reports the launch in progress.
    m_x = RandomFloat(-1.0f, 1.0f);
    m_bullet->SetTransform(peVec2(m_x, 10.0f), 0.0f);
    m_bullet->SetLinearVelocity(peVec2(0.0f, -50.0f));
    m_bullet->SetAngularVelocity(0.0f);

    ResetCollisionCounters();
}

void BulletTest::Step(Settings* settings)
{
    Test::Step(settings);
    DrawCollisionCounters(this);

    if (m_stepsTaken % e_launchPeriod == 0)
    {
        Launch();
    }
}
