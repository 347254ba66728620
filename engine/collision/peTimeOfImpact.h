#ifndef PE_TIME_OF_IMPACT_H
#define PE_TIME_OF_IMPACT_H

#include "engine/collision/peDistance.h"
#include "engine/common/peMath.h"

/// Two proxies moving along sweeps over the normalized time interval [0, tMax].
struct peTOIInput
{
    peDistanceProxy proxyA;
    peDistanceProxy proxyB;
    peMotionSweep sweepA;
    peMotionSweep sweepB;
    float32 tMax; ///< end of the searched interval, in the sweeps' time (0 to 1)
};

/// The outcome of a time-of-impact query.
enum peTOIState : int32
{
    pe_toiPending = 0,    ///< only while running
    pe_toiFailed = 1,     ///< no reliable answer; t is the last safe time
    pe_toiOverlapped = 2, ///< overlapping at the start; t is 0
    pe_toiTouching = 3,   ///< within target + tolerance at t
    pe_toiSeparated = 4   ///< apart until tMax; t is tMax
};

/// The result of peTimeOfImpact.
struct peTOIOutput
{
    static constexpr peTOIState e_pending = pe_toiPending;
    static constexpr peTOIState e_failed = pe_toiFailed;
    static constexpr peTOIState e_overlapped = pe_toiOverlapped;
    static constexpr peTOIState e_touching = pe_toiTouching;
    static constexpr peTOIState e_separated = pe_toiSeparated;

    peTOIState state;
    float32 t; ///< the time found, in the sweeps' time
};

/// A separating axis between two proxies, evaluated along their sweeps. Built
/// from the simplex of a distance query; the one-dimensional root search of
/// peTimeOfImpact runs on its separation.
struct peSeparationProbe
{
    enum Type : int32
    {
        e_points = 0, ///< axis from a point of A to a point of B, world frame
        e_faceA = 1,  ///< a face normal of A, A's frame
        e_faceB = 2   ///< a face normal of B, B's frame
    };

    /// Sets the axis from a cache of one or two points at time t.
    void Initialize(const peSimplexCache* cache, const peDistanceProxy* proxyA,
                    const peMotionSweep& sweepA, const peDistanceProxy* proxyB,
                    const peMotionSweep& sweepB, float32 t);

    /// The least separation along the axis at time t (metres), with the vertices
    /// that give it; an index is −1 on the face's own side.
    float32 FindMinSeparation(int32* indexA, int32* indexB, float32 t) const;

    /// The separation of the given vertices along the axis at time t (metres).
    float32 Evaluate(int32 indexA, int32 indexB, float32 t) const;

    /// Sets a face axis from two vertices of faceProxy (local frame), oriented
    /// towards otherPoint (world frame).
    void SetFaceAxis(const peDistanceProxy& faceProxy, const peTransform& xfFace, int32 index1,
                     int32 index2, const peVec2& otherPoint);

    const peDistanceProxy* m_proxyA;
    const peDistanceProxy* m_proxyB;
    peMotionSweep m_sweepA, m_sweepB;
    Type m_type;
    peVec2 m_localPoint; ///< midpoint of the reference face in its body's frame (face kinds)
    peVec2 m_axis;       ///< unit axis, oriented from A towards B
};

/// Calls of peTimeOfImpact since the program started (or since a caller last set it
/// to 0). Never overflows: counting stops, for this total, pe_toiIters and
/// pe_toiRootIters together, once one of them would pass the int32 range.
extern int32 pe_toiCalls;
/// Outer iterations over the counted calls.
extern int32 pe_toiIters;
/// The most outer iterations one call needed.
extern int32 pe_toiMaxIters;
/// Root-finder iterations over the counted calls.
extern int32 pe_toiRootIters;
/// The most root-finder iterations one root search needed.
extern int32 pe_toiMaxRootIters;

/// Most outer iterations of one time-of-impact query.
constexpr int32 pe_toiIterationLimit = 20;
/// Most root-finder iterations of one root search.
constexpr int32 pe_toiRootIterationLimit = 50;

/// The earliest time at which the two proxies come within a small target
/// distance of each other (conservative advancement). The target is
/// max(pe_linearTolerance, rA + rB − 3·pe_linearTolerance), so the shapes stop
/// slightly overlapped in their skins but never in their cores.
void peTimeOfImpact(peTOIOutput* output, const peTOIInput* input);

#endif
