#ifndef CHAIN_H
#define CHAIN_H

#include "app/framework/Test.h"

/// Thirty links pinned end to end, hanging from the ground at one end and free at the other.
class Chain : public Test
{
public:
    Chain();

    static Test* Create() { return new Chain; }
};

#endif
