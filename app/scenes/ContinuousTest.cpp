/*
 * Throws the bar once, in the constructor, with a random spin that is kept for GetThrowSpin; each
 * Step then draws the counters after simulating, so they include that step.
 */
#include "app/scenes/ContinuousTest.h"

#include "app/framework/SceneKit.h"

ContinuousTest::ContinuousTest()
{
    MakeGroundWithPost(m_world);

    m_body = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 20.0f));
    AddBox(m_body, 2.0f, 0.1f, 1.0f);

    m_angularVelocity = RandomFloat(-50.0f, 50.0f);
    m_body->SetLinearVelocity(peVec2(0.0f, -100.0f));
    m_body->SetAngularVelocity(m_angularVelocity);
}

void ContinuousTest::Step(Settings* settings)
{
    Test::Step(settings);
    DrawCollisionCounters(this);
}
