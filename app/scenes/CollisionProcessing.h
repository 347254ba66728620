#ifndef COLLISION_PROCESSING_H
#define COLLISION_PROCESSING_H

#include "app/framework/Test.h"

/// Six shapes of two sizes dropped at random; whenever two touch, the lighter one is
/// destroyed after the step. The bomb is never destroyed.
class CollisionProcessing : public Test
{
public:
    /// Most bodies selected for destruction in one step.
    static constexpr int32 maxNuke = 6;

    CollisionProcessing();

    void Step(Settings* settings) override;

    static Test* Create() { return new CollisionProcessing; }
};

#endif
