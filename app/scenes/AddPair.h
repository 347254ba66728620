#ifndef ADD_PAIR_H
#define ADD_PAIR_H

#include "app/framework/Test.h"

/// A cloud of 400 small balls without gravity, hit by a fast box that makes hundreds of
/// broad-phase pairs at once.
class AddPair : public Test
{
public:
    AddPair();

    static Test* Create() { return new AddPair; }
};

#endif
