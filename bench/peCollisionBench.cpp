// Narrow-phase routines on typical resting and approaching pairs.

#include "engine/collision/peChainShape.h"
#include "engine/collision/peCircleShape.h"
#include "engine/collision/peCollideEdge.h"
#include "engine/collision/peCollidePolygon.h"
#include "engine/collision/peDistance.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/collision/peTimeOfImpact.h"

#include <benchmark/benchmark.h>

namespace
{
peTransform Pose(float32 x, float32 y, float32 angle)
{
    peTransform xf;
    xf.Set(peVec2(x, y), angle);
    return xf;
}

// The radius reaches to the corners, not the faces. Corners run counter-clockwise in steps of 45
// degrees from (radius, 0), so for radius 1 the second is about (0.707, 0.707) and the faces lie
// about 0.924 from the centre.
pePolygonShape Octagon(float32 radius)
{
    peVec2 points[8];
    for (int32 i = 0; i < 8; ++i)
    {
        float32 angle = 0.25f * pe_piValue * float32(i);
        points[i].Set(radius * cosf(angle), radius * sinf(angle));
    }
    pePolygonShape polygon;
    polygon.Set(points, 8);
    return polygon;
}

void BM_CollidePolygons_BoxesResting(benchmark::State& state)
{
    pePolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    const peTransform xfA = Pose(0.0f, 0.0f, 0.0f);
    // The half heights add up to 1.0, so a centre at 0.995 overlaps by 0.005, and the slight tilt
    // sinks one lower corner about 0.005 further.
    const peTransform xfB = Pose(0.1f, 0.995f, 0.01f);
    peManifold manifold;
    for (auto _ : state)
    {
        peCollidePolygons(&manifold, &box, xfA, &box, xfB);
        // Makes the compiler treat the manifold as used; otherwise it could drop the work being
        // timed.
        benchmark::DoNotOptimize(manifold);
    }
}
BENCHMARK(BM_CollidePolygons_BoxesResting);

// Touching boxes at 256 poses in turn, as in a tumbling pile: the face search's branches meet
// a different pose each time.
void BM_CollidePolygons_BoxesTumbling(benchmark::State& state)
{
    pePolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    const int32 poseCount = 256;
    peTransform poses[poseCount][2];
    uint32 seed = 12345u;
    // Unsigned wrap-around keeps the generator in 32 bits. Dropping the low 8 bits leaves 24, so
    // the result lies in [0, 1), and the fixed seed gives the same poses on every run.
    auto next = [&seed]()
    {
        seed = seed * 1664525u + 1013904223u;
        return float32(seed >> 8) / float32(1u << 24);
    };
    for (int32 i = 0; i < poseCount; ++i)
    {
        float32 angle = 2.0f * pe_piValue * next();
        poses[i][0] = Pose(0.0f, 0.0f, 2.0f * pe_piValue * next());
        // Each box contains a circle of radius 0.5 about its centre, so centres 0.95 apart overlap
        // whatever the two rotations are.
        poses[i][1] = Pose(0.95f * cosf(angle), 0.95f * sinf(angle), 2.0f * pe_piValue * next());
    }
    peManifold manifold;
    int32 i = 0;
    for (auto _ : state)
    {
        peCollidePolygons(&manifold, &box, poses[i][0], &box, poses[i][1]);
        benchmark::DoNotOptimize(manifold);
        // The mask wraps 255 + 1 back to 0, which works only while poseCount is a power of two.
        i = (i + 1) & (poseCount - 1);
    }
}
BENCHMARK(BM_CollidePolygons_BoxesTumbling);

void BM_CollidePolygons_OctagonsApart(benchmark::State& state)
{
    const pePolygonShape octagon = Octagon(1.0f);
    const peTransform xfA = Pose(0.0f, 0.0f, 0.3f);
    // The centres are about 2.53 apart and the corners reach 1.0 from each, so a gap of at least
    // 0.53 remains and the pair has no contact.
    const peTransform xfB = Pose(2.5f, 0.4f, -0.2f);
    peManifold manifold;
    for (auto _ : state)
    {
        peCollidePolygons(&manifold, &octagon, xfA, &octagon, xfB);
        benchmark::DoNotOptimize(manifold);
    }
}
BENCHMARK(BM_CollidePolygons_OctagonsApart);

void BM_CollideEdgeAndPolygon_BoxOnChainChild(benchmark::State& state)
{
    const peVec2 points[] = {{-2.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
    peChainShape chain;
    chain.CreateChain(points, 4);
    peEdgeShape edge;
    // Child 1 runs from (-1, 0) to (0, 0), an inner segment with a neighbour on either side.
    chain.GetChildEdge(&edge, 1);
    pePolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    const peTransform xfA = Pose(0.0f, 0.0f, 0.0f);
    // The box spans about -0.7 to 0.3 in x, so it overhangs the segment's end at x = 0, with its
    // bottom slightly below the chain.
    const peTransform xfB = Pose(-0.2f, 0.495f, 0.02f);
    peManifold manifold;
    for (auto _ : state)
    {
        peCollideEdgeAndPolygon(&manifold, &edge, xfA, &box, xfB);
        benchmark::DoNotOptimize(manifold);
    }
}
BENCHMARK(BM_CollideEdgeAndPolygon_BoxOnChainChild);

peDistanceInput OctagonPair()
{
    // The proxies are set from this shape's address, so it is static to outlive the returned
    // input.
    static const pePolygonShape octagon = Octagon(1.0f);
    peDistanceInput input;
    input.proxyA.Set(&octagon, 0);
    input.proxyB.Set(&octagon, 0);
    input.transformA = Pose(0.0f, 0.0f, 0.3f);
    input.transformB = Pose(2.5f, 1.4f, -0.2f);
    input.useRadii = true;
    return input;
}

void BM_Distance_FreshCache(benchmark::State& state)
{
    const peDistanceInput input = OctagonPair();
    peDistanceOutput output;
    for (auto _ : state)
    {
        // A new cache with count 0 in each iteration makes every query start without an earlier
        // simplex.
        peSimplexCache cache;
        cache.count = 0;
        peDistance(&output, &cache, &input);
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(BM_Distance_FreshCache);

void BM_Distance_WarmCache(benchmark::State& state)
{
    const peDistanceInput input = OctagonPair();
    peDistanceOutput output;
    peSimplexCache cache;
    cache.count = 0;
    // Fills the cache before timing, so the timed calls start from the simplex of the same pair.
    // The difference from the fresh-cache figure is what the cache saves.
    peDistance(&output, &cache, &input);
    for (auto _ : state)
    {
        peDistance(&output, &cache, &input);
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(BM_Distance_WarmCache);

void BM_TimeOfImpact_RotatingBoxes(benchmark::State& state)
{
    pePolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    peTOIInput input;
    input.proxyA.Set(&box, 0);
    input.proxyB.Set(&box, 0);
    input.sweepA.localCenter.SetZero();
    input.sweepA.c0.Set(0.0f, 0.0f);
    input.sweepA.c.Set(0.0f, 0.0f);
    input.sweepA.a0 = 0.0f;
    input.sweepA.a = 0.2f;
    input.sweepA.alpha0 = 0.0f;
    input.sweepB.localCenter.SetZero();
    input.sweepB.c0.Set(4.0f, 0.3f);
    // B's centre passes A's at about two thirds of the sweep. The boxes first touch between about
    // 0.43 and 0.5, depending on how their corners are turned.
    input.sweepB.c.Set(-2.0f, 0.1f);
    input.sweepB.a0 = 0.1f;
    input.sweepB.a = 1.5f;
    input.sweepB.alpha0 = 0.0f;
    input.tMax = 1.0f;
    peTOIOutput output;
    for (auto _ : state)
    {
        peTimeOfImpact(&output, &input);
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(BM_TimeOfImpact_RotatingBoxes);

void BM_TimeOfImpact_BulletThroughWall(benchmark::State& state)
{
    pePolygonShape wall;
    wall.SetAsBox(0.05f, 2.0f);
    peCircleShape bullet;
    bullet.m_radius = 0.1f;
    bullet.m_p.SetZero();
    peTOIInput input;
    input.proxyA.Set(&wall, 0);
    input.proxyB.Set(&bullet, 0);
    input.sweepA.localCenter.SetZero();
    input.sweepA.c0.SetZero();
    input.sweepA.c.SetZero();
    input.sweepA.a0 = 0.0f;
    input.sweepA.a = 0.0f;
    input.sweepA.alpha0 = 0.0f;
    // Copies the zero local centre, angles and alpha0, so it must follow their setting; only the
    // two centres differ.
    input.sweepB = input.sweepA;
    input.sweepB.c0.Set(-6.0f, 0.3f);
    // Both ends of the sweep are clear of the wall, so only the motion between them shows the hit:
    // the circle touches at x = -0.15, a fraction of 5.85 / 12, or about 0.49.
    input.sweepB.c.Set(6.0f, -0.2f);
    input.tMax = 1.0f;
    peTOIOutput output;
    for (auto _ : state)
    {
        peTimeOfImpact(&output, &input);
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(BM_TimeOfImpact_BulletThroughWall);
} // namespace
