#ifndef PE_DISTANCE_H
#define PE_DISTANCE_H

#include "engine/common/peMath.h"

class peShape;

/// A shape child seen as a convex vertex set grown by a radius. It points into
/// the shape (or its own buffer for an edge or chain child) and must not outlive it.
struct peDistanceProxy
{
    peDistanceProxy() : m_vertices(nullptr), m_count(0), m_radius(0.0f) {}
    /// A copy of a chain or edge proxy views its own buffer.
    peDistanceProxy(const peDistanceProxy& other);
    peDistanceProxy& operator=(const peDistanceProxy& other);

    /// Views child `index` of the shape; the shape must outlive the proxy.
    void Set(const peShape* shape, int32 index);

    /// The vertex with the largest projection on d (the first of equal values).
    int32 GetSupport(const peVec2& d) const;

    int32 GetVertexCount() const { return m_count; }

    /// Vertex `index` in the shape's local frame.
    const peVec2& GetVertex(int32 index) const
    {
        peAssert(0 <= index && index < m_count, "proxy vertex index out of range");
        return m_vertices[index];
    }

    peVec2 m_buffer[2];       ///< the two vertices of an edge or chain child
    const peVec2* m_vertices; ///< count vertices, local frame
    int32 m_count;            ///< vertex count
    float32 m_radius;         ///< skin radius (metres)
};

/// The final simplex of one distance query, handed to the next query on the same
/// pair of proxies so that it starts near the answer. A fresh cache has count 0.
struct peSimplexCache
{
    float32 metric;  ///< size of the cached simplex, to judge whether it still fits
    uint16 count;    ///< 0 to 3 points
    uint8 indexA[3]; ///< vertex indices on proxy A
    uint8 indexB[3]; ///< vertex indices on proxy B
};

/// A distance query between two proxies.
struct peDistanceInput
{
    peDistanceProxy proxyA;
    peDistanceProxy proxyB;
    peTransform transformA;
    peTransform transformB;
    bool useRadii; ///< measure between the surfaces grown by the proxies' radii
};

/// The closest points of a distance query.
struct peDistanceOutput
{
    peVec2 pointA;    ///< closest point on A, world frame
    peVec2 pointB;    ///< closest point on B, world frame
    float32 distance; ///< metres; 0 when the shapes overlap
    int32 iterations; ///< support searches made
};

/// A point of the Minkowski difference B − A.
struct peSimplexPoint
{
    peVec2 wA;    ///< support point of A, world frame
    peVec2 wB;    ///< support point of B, world frame
    peVec2 w;     ///< wB − wA
    float32 a;    ///< barycentric weight in the closest point
    int32 indexA; ///< vertex index of wA
    int32 indexB; ///< vertex index of wB
};

/// Up to three points of the Minkowski difference; the closest point to the
/// origin is the weighted sum of its points.
struct peSimplex
{
    /// Reduces a segment to the part nearest the origin (one or two points).
    void Solve2();

    /// Reduces a triangle to the sub-simplex nearest the origin; count stays 3
    /// only when the origin lies inside.
    void Solve3();

    peSimplexPoint points[3]; ///< the first count entries are in use
    int32 count;              ///< 1 to 3
};

/// Calls of peDistance since the program started (or since a caller last set it to 0).
/// Never overflows: counting stops, for this total and pe_gjkIters together, once
/// either would pass the int32 range, so their ratio stays the average of the
/// counted calls.
extern int32 pe_gjkCalls;
/// Support searches over the counted calls.
extern int32 pe_gjkIters;
/// The most support searches a single call needed.
extern int32 pe_gjkMaxIters;

/// True when amount can be added to a statistics total without passing the int32 range.
inline bool peTotalHasRoom(int32 total, int32 amount)
{
    return total <= 2147483647 - amount;
}

// The statistics are shared by every world, and worlds may step on several threads at once:
// the engine changes them only through these relaxed atomic operations, which keep their
// plain int32 type for the programs that read and reset them between steps.

/// Reads a statistics counter.
inline int32 peLoadCount(const int32* counter)
{
    return __atomic_load_n(counter, __ATOMIC_RELAXED);
}

/// Adds amount to a statistics total.
inline void peAddCount(int32* total, int32 amount)
{
    __atomic_fetch_add(total, amount, __ATOMIC_RELAXED);
}

/// Raises a statistics maximum to value.
inline void peRaiseCount(int32* maximum, int32 value)
{
    int32 seen = peLoadCount(maximum);
    while (value > seen &&
           !__atomic_compare_exchange_n(maximum, &seen, value, true, __ATOMIC_RELAXED,
                                        __ATOMIC_RELAXED))
    {
    }
}

/// Most support searches in one distance query.
constexpr int32 pe_gjkIterationLimit = 20;

/// The closest points of two proxies (GJK); reads the cache and rewrites it with
/// the final simplex. Never makes more than pe_gjkIterationLimit support searches.
void peDistance(peDistanceOutput* output, peSimplexCache* cache, const peDistanceInput* input);

#endif
