#ifndef EDGE_TEST_H
#define EDGE_TEST_H

#include "app/framework/Test.h"

/// A ball and a box on a ground of edges that know their neighbours, so that bodies slide
/// across the joints between them.
class EdgeTest : public Test
{
public:
    EdgeTest();

    static Test* Create() { return new EdgeTest; }
};

#endif
