#ifndef PYRAMID_H
#define PYRAMID_H

#include "app/framework/Test.h"

/// Twenty rows of boxes stacked into a pyramid on a flat ground; it settles and falls asleep.
class Pyramid : public Test
{
public:
    Pyramid();

    /// Adds the 210 boxes of the pyramid to a world and returns how many it made.
    static int32 Build(peWorld* world);

    static Test* Create() { return new Pyramid; }
};

#endif
