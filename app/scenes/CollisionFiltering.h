#ifndef COLLISION_FILTERING_H
#define COLLISION_FILTERING_H

#include "app/framework/Test.h"

/// Small and large triangles, boxes and circles whose groups, categories and masks decide
/// which of them collide: the small shapes always do, the large ones never do with each
/// other, and a box and a triangle of different sizes pass through each other.
class CollisionFiltering : public Test
{
public:
    static constexpr int16 smallGroup = 1;
    static constexpr int16 largeGroup = -1;
    static constexpr uint16 triangleCategory = 0x0002;
    static constexpr uint16 boxCategory = 0x0004;
    static constexpr uint16 circleCategory = 0x0008;
    static constexpr uint16 triangleMask = 0xFFFF;
    static constexpr uint16 boxMask = 0xFFFD; ///< every category but the triangles
    static constexpr uint16 circleMask = 0xFFFF;

    CollisionFiltering();

    static Test* Create() { return new CollisionFiltering; }
};

#endif
