#ifndef VARYING_RESTITUTION_H
#define VARYING_RESTITUTION_H

#include "app/framework/Test.h"

/// Seven balls dropped together, from dead (restitution 0) to fully elastic (restitution 1).
class VaryingRestitution : public Test
{
public:
    VaryingRestitution();

    static Test* Create() { return new VaryingRestitution; }
};

#endif
