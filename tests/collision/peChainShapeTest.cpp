/*
 * Checks how a chain stores its points and presents them as edges, boxes, ray hits, mass and a
 * clone. CreateLoop stores one vertex more than it is given, a repeat of the first, and sets both
 * neighbour fields itself; CreateChain stores the points as given and has no neighbours until
 * SetPrevVertex or SetNextVertex is called. GetChildEdge presents child i as the edge from vertex
 * i to vertex i + 1, with the adjoining points as m_vertex0 and m_vertex3. Creating again replaces
 * the earlier contents, and too few points leave the chain empty.
 */
#include "engine/collision/peChainShape.h"

#include "engine/collision/peEdgeShape.h"
#include "engine/common/peBlockAllocator.h"

#include <gtest/gtest.h>

namespace
{
// A square of side 2, counter-clockwise from the origin. Segments 0, 1 and 2 are the bottom, right
// and top; a loop adds the left side as segment 3.
const peVec2 k_square[4] = {{0.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 2.0f}, {0.0f, 2.0f}};
} // namespace

TEST(ChainShape, LoopClosesBackToTheFirstPointWithWrappedNeighbours)
{
    peChainShape loop;
    loop.CreateLoop(k_square, 4);
    ASSERT_EQ(loop.GetChildCount(), 4) << "a loop of 4 points has 4 segments";
    // The fifth vertex repeats the first, so the child count is one less than m_count for loops
    // and open chains alike.
    EXPECT_EQ(loop.m_count, 5);
    EXPECT_TRUE(loop.m_hasPrevVertex);
    EXPECT_TRUE(loop.m_hasNextVertex);

    peEdgeShape first;
    loop.GetChildEdge(&first, 0);
    EXPECT_EQ(first.m_vertex1, k_square[0]);
    EXPECT_EQ(first.m_vertex2, k_square[1]);
    EXPECT_TRUE(first.m_hasVertex0);
    EXPECT_EQ(first.m_vertex0, k_square[3]) << "child 0's neighbour before is the 4th point";
    EXPECT_TRUE(first.m_hasVertex3);
    EXPECT_EQ(first.m_vertex3, k_square[2]);

    peEdgeShape last;
    // Child 3 ends at the last stored vertex, so no stored vertex follows it. Its neighbour after
    // has to wrap round to the second point, because the vertex that follows in space is not the
    // repeated first one.
    loop.GetChildEdge(&last, 3);
    EXPECT_EQ(last.m_vertex1, k_square[3]);
    EXPECT_EQ(last.m_vertex2, k_square[0]) << "the last child runs back to the first point";
    EXPECT_EQ(last.m_vertex0, k_square[2]);
    EXPECT_TRUE(last.m_hasVertex3);
    EXPECT_EQ(last.m_vertex3, k_square[1]) << "the last child's neighbour after is the 2nd point";
}

TEST(ChainShape, OpenChainEndsCarryTheChainsNeighbourFields)
{
    peChainShape chain;
    chain.CreateChain(k_square, 4);
    ASSERT_EQ(chain.GetChildCount(), 3);
    EXPECT_FALSE(chain.m_hasPrevVertex);
    EXPECT_FALSE(chain.m_hasNextVertex);

    peEdgeShape edge;
    chain.GetChildEdge(&edge, 0);
    EXPECT_FALSE(edge.m_hasVertex0) << "no neighbour set before the first vertex";
    EXPECT_TRUE(edge.m_hasVertex3);
    EXPECT_EQ(edge.m_vertex3, k_square[2]);

    chain.SetPrevVertex(peVec2(-1.0f, 0.0f));
    chain.SetNextVertex(peVec2(0.0f, 3.0f));
    chain.GetChildEdge(&edge, 0);
    EXPECT_TRUE(edge.m_hasVertex0);
    EXPECT_EQ(edge.m_vertex0, peVec2(-1.0f, 0.0f));

    // Child 2 is the last of three: its neighbour before is an ordinary chain vertex, while the
    // one after is the point given to SetNextVertex.
    chain.GetChildEdge(&edge, 2);
    EXPECT_EQ(edge.m_vertex1, k_square[2]);
    EXPECT_EQ(edge.m_vertex2, k_square[3]);
    EXPECT_TRUE(edge.m_hasVertex0);
    EXPECT_EQ(edge.m_vertex0, k_square[1]);
    EXPECT_TRUE(edge.m_hasVertex3);
    EXPECT_EQ(edge.m_vertex3, peVec2(0.0f, 3.0f));
    EXPECT_EQ(edge.m_radius, chain.m_radius);
}

TEST(ChainShape, TooFewPointsLeaveAnEmptyChain)
{
    struct Case
    {
        const char* what;
        bool loop;
        int32 count;
    };
    // An open chain needs at least 2 points and a loop at least 3; the rows lie below those
    // limits, down to 0.
    const Case cases[] = {{"chain of 1", false, 1},
                          {"chain of 0", false, 0},
                          {"loop of 2", true, 2},
                          {"loop of 1", true, 1},
                          {"loop of 0", true, 0}};
    for (const Case& c : cases)
    {
        peChainShape chain;
        // Whatever was there before goes.
        chain.CreateChain(k_square, 4);
        if (c.loop)
        {
            chain.CreateLoop(k_square, c.count);
        }
        else
        {
            chain.CreateChain(k_square, c.count);
        }
        EXPECT_EQ(chain.GetChildCount(), 0) << c.what;
        EXPECT_EQ(chain.m_count, 0) << c.what;
        EXPECT_EQ(chain.m_vertices, nullptr) << c.what;
        EXPECT_FALSE(chain.m_hasPrevVertex || chain.m_hasNextVertex) << c.what;
    }
}

TEST(ChainShape, CreatingAgainReplacesTheVertices)
{
    peChainShape chain;
    chain.CreateLoop(k_square, 4);
    // Starting one point in, this leaves the single segment from (2, 0) to (2, 2).
    chain.CreateChain(k_square + 1, 2);
    EXPECT_EQ(chain.GetChildCount(), 1);
    EXPECT_FALSE(chain.m_hasPrevVertex) << "a new open chain has no neighbours";
    peEdgeShape edge;
    chain.GetChildEdge(&edge, 0);
    EXPECT_EQ(edge.m_vertex1, k_square[1]);
    EXPECT_EQ(edge.m_vertex2, k_square[2]);
    // The first array must have been freed: the leak checker of the sanitizer build
    // reports it otherwise.

    // The chain's own points may be handed back to it.
    chain.CreateChain(k_square, 3);
    // The source is the very array being replaced, so the points must be copied before it is
    // freed. The three points become four stored vertices, the last repeating the first.
    chain.CreateLoop(chain.m_vertices, chain.m_count);
    ASSERT_EQ(chain.GetChildCount(), 3);
    for (int32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(chain.m_vertices[i], k_square[i]) << "vertex " << i;
    }
    EXPECT_EQ(chain.m_vertices[3], k_square[0]);
    EXPECT_EQ(chain.m_prevVertex, k_square[2]);
}

TEST(ChainShape, ChildBoxIsTightAroundItsTwoVertices)
{
    peChainShape chain;
    chain.CreateChain(k_square, 4);
    peTransform xf(peVec2(1.0f, 0.0f), peRotation(0.0f));
    peAABB box;
    // Child 1 runs from (2, 0) to (2, 2), and the transform shifts it by 1 in x. The box therefore
    // has no width at all at x = 3.
    chain.ComputeAABB(&box, xf, 1);
    EXPECT_EQ(box.lowerBound, peVec2(3.0f, 0.0f)) << "no skin radius on a chain child's box";
    EXPECT_EQ(box.upperBound, peVec2(3.0f, 2.0f));
}

TEST(ChainShape, RayCastHitsTheChildSegmentAsAnEdge)
{
    peChainShape chain;
    chain.CreateLoop(k_square, 4);
    peTransform xf;
    xf.SetIdentity();
    // The ray runs 2 units straight down and crosses the bottom segment, y = 0, after 1 of them,
    // which gives 0.5. Child 1 lies at x = 2, parallel to the ray.
    peRayCastInput input = {peVec2(1.0f, 1.0f), peVec2(1.0f, -1.0f), 1.0f};
    peRayCastOutput output;

    ASSERT_TRUE(chain.RayCast(&output, input, xf, 0)) << "from inside the loop, child 0 is hit";
    EXPECT_FLOAT_EQ(output.fraction, 0.5f);
    EXPECT_EQ(output.normal, peVec2(0.0f, 1.0f)) << "the normal faces the ray's start";
    EXPECT_FALSE(chain.RayCast(&output, input, xf, 1)) << "child 1 lies off the ray";

    EXPECT_FALSE(chain.TestPoint(xf, peVec2(1.0f, 1.0f))) << "a chain has no inside";
    peMassData mass;
    chain.ComputeMass(&mass, 1.0f);
    EXPECT_EQ(mass.mass, 0.0f);
    EXPECT_EQ(mass.I, 0.0f);
}

TEST(ChainShape, CloneOwnsACopyOfTheVertices)
{
    peBlockAllocator allocator;
    peChainShape chain;
    // A radius other than the default is needed here to show that the clone does not take it over.
    chain.m_radius = 0.5f;
    chain.CreateChain(k_square, 4);
    chain.SetNextVertex(peVec2(5.0f, 5.0f));

    peChainShape* clone = static_cast<peChainShape*>(chain.Clone(&allocator));
    ASSERT_EQ(clone->m_count, 4);
    EXPECT_NE(clone->m_vertices, chain.m_vertices) << "the clone needs its own array";
    // Changing the original after cloning shows that the vertices were copied and not shared.
    chain.m_vertices[0].Set(-9.0f, -9.0f);
    EXPECT_EQ(clone->m_vertices[0], k_square[0]);
    EXPECT_TRUE(clone->m_hasNextVertex);
    EXPECT_EQ(clone->m_nextVertex, peVec2(5.0f, 5.0f));
    EXPECT_FALSE(clone->m_hasPrevVertex);
    EXPECT_EQ(clone->m_radius, pe_polygonSkin) << "a chain's clone starts from the default radius";

    // The clone lives in a block from the allocator, so delete must not be used on it. Its
    // destructor has to run first, while the object is still valid, and then the block goes back
    // with the size of the class.
    clone->~peChainShape();
    allocator.Free(clone, int32(sizeof(peChainShape)));
}
