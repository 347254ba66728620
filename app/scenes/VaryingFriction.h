#ifndef VARYING_FRICTION_H
#define VARYING_FRICTION_H

#include "app/framework/Test.h"

/// Five boxes of falling friction on a zig-zag of ramps: the rough ones stop, the smooth
/// ones slide on down.
class VaryingFriction : public Test
{
public:
    VaryingFriction();

    static Test* Create() { return new VaryingFriction; }
};

#endif
