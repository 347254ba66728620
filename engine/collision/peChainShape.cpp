/*
 * Stores a polyline as a heap array of local points and answers collision queries one segment at a
 * time. Both ways of building a chain go through the same array replacement; a loop is stored as
 * an open chain whose first point is repeated at the end, so the child code needs no separate
 * closed case. GetChildEdge adds the neighbours of a segment, taken from the array inside the
 * chain and from the stored end neighbours at its two ends. The neighbour flags are reset on each
 * build, so end neighbours must be set after CreateChain, not before.
 */
#include "engine/collision/peChainShape.h"

#include "engine/collision/peEdgeShape.h"
#include "engine/common/peBlockAllocator.h"

#include <cstring>
#include <new>

peChainShape::peChainShape()
{
    m_type = e_chain;
    m_radius = pe_polygonSkin;
    m_vertices = nullptr;
    m_count = 0;
    m_prevVertex.SetZero();
    m_nextVertex.SetZero();
    m_hasPrevVertex = false;
    m_hasNextVertex = false;
}

peChainShape::~peChainShape()
{
    Clear();
}

void peChainShape::Clear()
{
    peFree(m_vertices);
    m_vertices = nullptr;
    m_count = 0;
}

// Requires storedCount >= count. Entries from count up to storedCount are left uninitialised, so
// the caller has to fill them; CreateLoop does so for its one extra entry.
void peChainShape::ReplaceVertices(const peVec2* vertices, int32 count, int32 storedCount)
{
    // Setting the vertices again replaces the old array instead of leaking it. The
    // old array goes only after the copy, as the points may be the chain's own.
    peVec2* oldVertices = m_vertices;
    m_vertices = static_cast<peVec2*>(peAlloc(storedCount * int32(sizeof(peVec2))));
    memcpy(m_vertices, vertices, size_t(count) * sizeof(peVec2));
    m_count = storedCount;
    peFree(oldVertices);
}

void peChainShape::CreateLoop(const peVec2* vertices, int32 count)
{
    m_hasPrevVertex = false;
    m_hasNextVertex = false;

    // Fewer than three points enclose nothing; the chain stays empty.
    if (count < 3)
    {
        Clear();
        return;
    }

    ReplaceVertices(vertices, count, count + 1);
    // With points P0, P1, P2 the array becomes P0, P1, P2, P0 and m_count is 4. The neighbour
    // before the start is then m_vertices[2], which is P2, since m_vertices[3] is the start point
    // itself; the neighbour after the end is P1.
    m_vertices[count] = m_vertices[0];
    m_prevVertex = m_vertices[m_count - 2];
    m_nextVertex = m_vertices[1];
    m_hasPrevVertex = true;
    m_hasNextVertex = true;
}

void peChainShape::CreateChain(const peVec2* vertices, int32 count)
{
    m_hasPrevVertex = false;
    m_hasNextVertex = false;

    // A single point makes no segment; the chain stays empty.
    if (count < 2)
    {
        Clear();
        return;
    }

    ReplaceVertices(vertices, count, count);
}

void peChainShape::SetPrevVertex(const peVec2& prevVertex)
{
    m_prevVertex = prevVertex;
    m_hasPrevVertex = true;
}

void peChainShape::SetNextVertex(const peVec2& nextVertex)
{
    m_nextVertex = nextVertex;
    m_hasNextVertex = true;
}

// The object lives in the allocator's block but its vertices come from peAlloc. The clone's
// destructor must therefore run before the block is given back, or the array leaks.
peShape* peChainShape::Clone(peBlockAllocator* allocator) const
{
    void* memory = allocator->Allocate(int32(sizeof(peChainShape)));
    peChainShape* clone = new (memory) peChainShape;
    if (m_count > 0)
    {
        clone->m_count = m_count;
        clone->m_vertices = static_cast<peVec2*>(peAlloc(m_count * int32(sizeof(peVec2))));
        memcpy(clone->m_vertices, m_vertices, size_t(m_count) * sizeof(peVec2));
    }
    clone->m_prevVertex = m_prevVertex;
    clone->m_nextVertex = m_nextVertex;
    clone->m_hasPrevVertex = m_hasPrevVertex;
    clone->m_hasNextVertex = m_hasNextVertex;
    return clone;
}

int32 peChainShape::GetChildCount() const
{
    return m_count > 1 ? m_count - 1 : 0;
}

void peChainShape::GetChildEdge(peEdgeShape* edge, int32 index) const
{
    peAssert(0 <= index && index < m_count - 1, "chain child index out of range");
    edge->m_type = peShape::e_edge;
    edge->m_radius = m_radius;

    edge->m_vertex1 = m_vertices[index + 0];
    edge->m_vertex2 = m_vertices[index + 1];

    if (index > 0)
    {
        edge->m_vertex0 = m_vertices[index - 1];
        edge->m_hasVertex0 = true;
    }
    else
    {
        edge->m_vertex0 = m_prevVertex;
        edge->m_hasVertex0 = m_hasPrevVertex;
    }

    // In the three-point loop above, child 2 runs from P2 to P0: index 2 is not below 4 - 2, so
    // its far neighbour is m_nextVertex, P1.
    if (index < m_count - 2)
    {
        edge->m_vertex3 = m_vertices[index + 2];
        edge->m_hasVertex3 = true;
    }
    else
    {
        edge->m_vertex3 = m_nextVertex;
        edge->m_hasVertex3 = m_hasNextVertex;
    }
}

bool peChainShape::TestPoint(const peTransform& xf, const peVec2& p) const
{
    // A chain has no interior, even when it closes on itself, so no point is ever inside it.
    peNotUsed(xf);
    peNotUsed(p);
    return false;
}

bool peChainShape::RayCast(peRayCastOutput* output, const peRayCastInput& input,
                           const peTransform& xf, int32 childIndex) const
{
    peAssert(0 <= childIndex && childIndex < m_count, "chain child index out of range");

    peEdgeShape edgeShape;

    int32 i1 = childIndex;
    int32 i2 = childIndex + 1;
    if (i2 == m_count)
    {
        i2 = 0;
    }

    edgeShape.m_vertex1 = m_vertices[i1];
    edgeShape.m_vertex2 = m_vertices[i2];

    return edgeShape.RayCast(output, input, xf, 0);
}

void peChainShape::ComputeAABB(peAABB* aabb, const peTransform& xf, int32 childIndex) const
{
    peAssert(0 <= childIndex && childIndex < m_count, "chain child index out of range");

    int32 i1 = childIndex;
    int32 i2 = childIndex + 1;
    if (i2 == m_count)
    {
        i2 = 0;
    }

    // The ends are transformed before taking the minimum and maximum, because a rotation can
    // change which end is the extreme on each axis.
    peVec2 v1 = peMul(xf, m_vertices[i1]);
    peVec2 v2 = peMul(xf, m_vertices[i2]);

    aabb->lowerBound = peMin(v1, v2);
    aabb->upperBound = peMax(v1, v2);
}

void peChainShape::ComputeMass(peMassData* massData, float32 density) const
{
    peNotUsed(density);

    massData->mass = 0.0f;
    massData->center.SetZero();
    massData->I = 0.0f;
}
