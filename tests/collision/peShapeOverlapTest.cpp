/*
 * Runs peTestOverlap on pairs of circle, box, edge and chain placed just inside and just outside
 * touching distance, with the first shape fixed at the origin and the second moved by its pose.
 */
#include "engine/collision/peShapeOverlap.h"

#include "engine/collision/peChainShape.h"
#include "engine/collision/peEdgeShape.h"
#include "tests/collision/peNarrowPhaseTestSupport.h"

#include <gtest/gtest.h>

using namespace pe_test;

TEST(ShapeOverlap, CountsTheSkinRadii)
{
    const peCircleShape circle = Circle(0.5f);
    const pePolygonShape box = Box(1.0f, 1.0f); // skin 0.01
    peEdgeShape edge;
    edge.Set(peVec2(-1.0f, 0.0f), peVec2(1.0f, 0.0f)); // skin 0.01
    const peVec2 chainPoints[] = {{-3.0f, 0.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}, {3.0f, 0.0f}};
    peChainShape chain;
    chain.CreateChain(chainPoints, 4);

    struct Case
    {
        const char* name;
        const peShape* a;
        int32 childA;
        const peShape* b;
        peTransform xfB;
        bool overlap;
    };
    // At x = 1.505 the circle is 1.505 - 1 - 0.5 = 0.005 from the box, within the 0.01 skin; at
    // 1.52 the gap of 0.02 exceeds it. Chain child 1 runs from x = -1 to 1 along the bottom of the
    // box, while child 2 starts at x = 1, half a unit past the box's right side at 0.5.
    const Case cases[] = {
        {"circles overlapping", &circle, 0, &circle, Pose(0.9f, 0.0f), true},
        {"circles just apart", &circle, 0, &circle, Pose(1.001f, 0.0f), false},
        {"box and circle, touching through the skin", &box, 0, &circle, Pose(1.505f, 0.0f), true},
        {"box and circle, just apart", &box, 0, &circle, Pose(1.52f, 0.0f), false},
        {"circle inside box", &box, 0, &circle, Pose(0.2f, 0.1f), true},
        {"edge under circle", &edge, 0, &circle, Pose(0.0f, 0.5f), true},
        {"edge below circle", &edge, 0, &circle, Pose(0.0f, 0.52f), false},
        {"middle chain child under box", &chain, 1, &box, Pose(-0.5f, 1.0f), true},
        {"last chain child beside box", &chain, 2, &box, Pose(-0.5f, 1.0f), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(peTestOverlap(c.a, c.childA, c.b, 0, Pose(0.0f, 0.0f), c.xfB), c.overlap)
            << c.name;
    }
}
