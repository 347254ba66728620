#ifndef ONE_SIDED_PLATFORM_H
#define ONE_SIDED_PLATFORM_H

#include "app/framework/Test.h"

/// A platform the actor passes through from below and lands on from above: its contact with
/// the actor is disabled while the actor is lower than the platform top.
class OneSidedPlatform : public Test
{
public:
    OneSidedPlatform();

    void PreSolve(peContact* contact, const peManifold* oldManifold) override;
    void Step(Settings* settings) override;

    peFixture* GetPlatform() const { return m_platform; }
    peFixture* GetActor() const { return m_character; }
    /// World height of the platform's upper face, metres.
    float32 GetPlatformTop() const { return m_top; }

    static Test* Create() { return new OneSidedPlatform; }

private:
    peFixture* m_platform;
    peFixture* m_character;
    float32 m_radius;
    float32 m_top;
};

#endif
