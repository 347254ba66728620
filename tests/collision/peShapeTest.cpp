/*
 * Checks that a shape cloned into a peBlockAllocator carries its source's kind, radius and
 * geometry and gives the same bounding boxes. The first test compares the fields of a circle, an
 * edge and a polygon; the second compares answers instead, which brings in a chain with its
 * children. Clones are handed back through DestroyClone while the test's local allocator still
 * exists.
 */
#include "engine/collision/peChainShape.h"
#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/common/peBlockAllocator.h"

#include <gtest/gtest.h>

namespace
{
// Disposes of a clone the way a fixture does: destructor, then the block back.
void DestroyClone(peShape* shape, peBlockAllocator* allocator)
{
    int32 size = 0;
    // The type is read while the object is still alive, because Free needs the block's size after
    // the destructor has run. A new kind of shape needs its own case here, or the size stays 0.
    switch (shape->GetType())
    {
    case peShape::e_circle:
        size = int32(sizeof(peCircleShape));
        break;
    case peShape::e_edge:
        size = int32(sizeof(peEdgeShape));
        break;
    case peShape::e_polygon:
        size = int32(sizeof(pePolygonShape));
        break;
    case peShape::e_chain:
        size = int32(sizeof(peChainShape));
        break;
    default:
        break;
    }
    shape->~peShape();
    allocator->Free(shape, size);
}
} // namespace

TEST(ShapeClone, CopiesKindRadiusAndGeometry)
{
    peBlockAllocator allocator;

    peCircleShape circle;
    circle.m_radius = 0.75f;
    circle.m_p.Set(1.0f, 2.0f);
    peCircleShape* circleClone = static_cast<peCircleShape*>(circle.Clone(&allocator));
    EXPECT_EQ(circleClone->GetType(), peShape::e_circle);
    EXPECT_EQ(circleClone->m_radius, 0.75f);
    EXPECT_EQ(circleClone->m_p, circle.m_p);
    DestroyClone(circleClone, &allocator);

    peEdgeShape edge;
    edge.m_radius = 0.2f;
    edge.Set(peVec2(-1.0f, 0.0f), peVec2(1.0f, 0.5f));
    edge.m_vertex0.Set(-2.0f, -1.0f);
    edge.m_vertex3.Set(2.0f, 1.0f);
    // Only one of the two neighbour flags is set, so a clone that swapped them or set both would
    // fail.
    edge.m_hasVertex3 = true;
    peEdgeShape* edgeClone = static_cast<peEdgeShape*>(edge.Clone(&allocator));
    EXPECT_EQ(edgeClone->GetType(), peShape::e_edge);
    EXPECT_EQ(edgeClone->m_radius, 0.2f);
    EXPECT_EQ(edgeClone->m_vertex0, edge.m_vertex0);
    EXPECT_EQ(edgeClone->m_vertex1, edge.m_vertex1);
    EXPECT_EQ(edgeClone->m_vertex2, edge.m_vertex2);
    EXPECT_EQ(edgeClone->m_vertex3, edge.m_vertex3);
    EXPECT_FALSE(edgeClone->m_hasVertex0);
    EXPECT_TRUE(edgeClone->m_hasVertex3);
    DestroyClone(edgeClone, &allocator);

    pePolygonShape polygon;
    polygon.m_radius = 0.05f;
    // The offset and the turn move the centroid and normals away from those of a plain box, so a
    // clone that was merely rebuilt from its half-extents would not match.
    polygon.SetAsBox(1.0f, 2.0f, peVec2(0.5f, 0.5f), 0.3f);
    pePolygonShape* polygonClone = static_cast<pePolygonShape*>(polygon.Clone(&allocator));
    EXPECT_EQ(polygonClone->GetType(), peShape::e_polygon);
    EXPECT_EQ(polygonClone->m_radius, 0.05f);
    EXPECT_EQ(polygonClone->m_centroid, polygon.m_centroid);
    ASSERT_EQ(polygonClone->m_count, 4);
    for (int32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(polygonClone->m_vertices[i], polygon.m_vertices[i]) << "vertex " << i;
        EXPECT_EQ(polygonClone->m_normals[i], polygon.m_normals[i]) << "normal " << i;
    }
    DestroyClone(polygonClone, &allocator);
}

TEST(ShapeClone, ClonesAnswerLikeTheirSources)
{
    peBlockAllocator allocator;
    peChainShape chain;
    const peVec2 points[3] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    chain.CreateChain(points, 3);
    pePolygonShape polygon;
    polygon.Set(points, 3);

    const peShape* sources[] = {&chain, &polygon};
    peTransform xf(peVec2(0.5f, -0.5f), peRotation(0.2f));
    for (const peShape* source : sources)
    {
        peShape* clone = source->Clone(&allocator);
        ASSERT_EQ(clone->GetChildCount(), source->GetChildCount());
        // The chain's three points make two edges, each a child with its own box, while the
        // polygon has one child. The same data and transform go through the same arithmetic, so
        // the bounds are compared exactly.
        for (int32 child = 0; child < source->GetChildCount(); ++child)
        {
            peAABB a, b;
            source->ComputeAABB(&a, xf, child);
            clone->ComputeAABB(&b, xf, child);
            EXPECT_EQ(a.lowerBound, b.lowerBound) << "kind " << source->GetType();
            EXPECT_EQ(a.upperBound, b.upperBound) << "kind " << source->GetType();
        }
        DestroyClone(clone, &allocator);
    }
}
