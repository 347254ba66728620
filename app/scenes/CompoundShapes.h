#ifndef COMPOUND_SHAPES_H
#define COMPOUND_SHAPES_H

#include "app/framework/Test.h"

/// Bodies made of several fixtures: circle pairs of unequal weight, crossed boxes, triangle
/// kites and a three-sided tray.
class CompoundShapes : public Test
{
public:
    CompoundShapes();

    static Test* Create() { return new CompoundShapes; }
};

#endif
