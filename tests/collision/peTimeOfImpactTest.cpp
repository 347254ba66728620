/*
 * Checks the time-of-impact query on pairs of moving shapes: which state it ends in, at what time,
 * and how many iterations it spends. Small helpers build a sweep from start and end poses, run the
 * query once, and measure the core distance at the time it reports, so an impact is judged by a
 * separate distance query. The iteration and call totals are globals that carry over between
 * tests, so the tests compare differences or, where they overwrite the totals, put the old values
 * back.
 */
#include "engine/collision/peTimeOfImpact.h"

#include "tests/collision/peNarrowPhaseTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace pe_test;

namespace
{
// A quarter of the linear tolerance, 0.00125 when that is 0.005. It is a distance, so a test that
// compares times has to divide it by the closing speed.
const float32 kTolerance = 0.25f * pe_linearTolerance;

// The centre of mass sits on the body origin, so c0 and c are also the start and end positions of
// the shape's own frame. With alpha0 at 0 the two poses span the whole interval from 0 to 1. The
// angles are in radians and may cover more than one turn.
peMotionSweep Sweep(peVec2 c0, peVec2 c, float32 a0 = 0.0f, float32 a = 0.0f)
{
    peMotionSweep sweep;
    sweep.localCenter.SetZero();
    sweep.c0 = c0;
    sweep.c = c;
    sweep.a0 = a0;
    sweep.a = a;
    sweep.alpha0 = 0.0f;
    return sweep;
}

peTOIOutput TimeOfImpact(const peShape& a, const peMotionSweep& sweepA, const peShape& b,
                         const peMotionSweep& sweepB, float32 tMax = 1.0f)
{
    peTOIInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.sweepA = sweepA;
    input.sweepB = sweepB;
    input.tMax = tMax;
    peTOIOutput output;
    // Pending and -1 are values no finished query may leave behind, so a query that returned
    // without writing its output would fail the callers' state and time checks.
    output.state = pe_toiPending;
    output.t = -1.0f;
    peTimeOfImpact(&output, &input);
    return output;
}

// Core distance of the two shapes at time t of their sweeps.
float32 DistanceAt(const peShape& a, const peMotionSweep& sweepA, const peShape& b,
                   const peMotionSweep& sweepB, float32 t)
{
    peTransform xfA, xfB;
    sweepA.GetTransform(&xfA, t);
    sweepB.GetTransform(&xfB, t);
    return Distance(a, xfA, b, xfB, false).distance;
}

// Core distance at which a touching result stops: the sum of the radii less three tolerances, so
// the rounded outlines overlap a little while the cores stay apart. Two boxes of radius 0.01 give
// 0.02 - 0.015 = 0.005, and a box with a circle of radius 0.1 gives 0.11 - 0.015 = 0.095. For very
// small radii peMax holds the target at one tolerance, so it cannot drop to zero or below.
float32 Target(const peShape& a, const peShape& b)
{
    return peMax(pe_linearTolerance, a.m_radius + b.m_radius - 3.0f * pe_linearTolerance);
}
} // namespace

TEST(TimeOfImpact, StateFollowsTheMotion)
{
    const pePolygonShape box = Box(0.5f, 0.5f); // target 0.005 for two boxes
    const peMotionSweep still = Sweep(peVec2(0.0f, 0.0f), peVec2(0.0f, 0.0f));
    struct Case
    {
        const char* name;
        peMotionSweep sweepB;
        float32 tMax;
        peTOIState state;
        float32 t;
        // Outer iterations counted in pe_toiIters, or -1 when not pinned. A
        // finish at the distance checks does not count its iteration.
        int32 outerIterations;
    };
    // The faces of two such boxes meet when their centres are 1 apart, so B at 0.9 overlaps by 0.1
    // and B at 1.005 starts a full target away. Passing by at y = 1.2 leaves a gap of 0.2. With
    // tMax 0.4, B closes at 4 per unit time and would reach the target only at (2 - 0.005) / 4,
    // about 0.499. The last case ends with a gap of 0.01, twice the target.
    const Case cases[] = {
        {"overlapped at the start", Sweep(peVec2(0.9f, 0.0f), peVec2(5.0f, 0.0f)), 1.0f,
         pe_toiOverlapped, 0.0f, 0},
        {"already within the target", Sweep(peVec2(1.005f, 0.0f), peVec2(1.005f, 3.0f)), 1.0f,
         pe_toiTouching, 0.0f, 0},
        {"moving away", Sweep(peVec2(1.5f, 0.0f), peVec2(4.0f, 1.0f)), 1.0f, pe_toiSeparated, 1.0f,
         1},
        {"passing by", Sweep(peVec2(-3.0f, 1.2f), peVec2(3.0f, 1.2f)), 1.0f, pe_toiSeparated, 1.0f,
         -1},
        {"impact after the interval", Sweep(peVec2(3.0f, 0.0f), peVec2(-1.0f, 0.0f)), 0.4f,
         pe_toiSeparated, 0.4f, 1},
        {"ending just beyond the target", Sweep(peVec2(3.0f, 0.0f), peVec2(1.01f, 0.0f)), 1.0f,
         pe_toiSeparated, 1.0f, 1},
    };
    for (const Case& c : cases)
    {
        const int32 itersBefore = pe_toiIters;
        peTOIOutput output = TimeOfImpact(box, still, box, c.sweepB, c.tMax);
        EXPECT_EQ(output.state, c.state) << c.name;
        // Compared exactly, because these finishes must report 0 or tMax itself and not a time
        // from the root search.
        EXPECT_EQ(output.t, c.t) << c.name;
        if (c.outerIterations >= 0)
        {
            EXPECT_EQ(pe_toiIters - itersBefore, c.outerIterations) << c.name;
        }
    }
}

TEST(TimeOfImpact, HeadOnApproachStopsAtTheTarget)
{
    const pePolygonShape box = Box(0.5f, 0.5f);
    const peMotionSweep still = Sweep(peVec2(0.0f, 0.0f), peVec2(0.0f, 0.0f));
    // B's left face starts 2.5 away and closes at 4 per unit time.
    const peMotionSweep sweepB = Sweep(peVec2(3.5f, 0.1f), peVec2(-0.5f, 0.1f));
    const int32 itersBefore = pe_toiIters;
    const int32 rootItersBefore = pe_toiRootIters;
    peTOIOutput output = TimeOfImpact(box, still, box, sweepB);
    ASSERT_EQ(output.state, pe_toiTouching);
    // (2.5 - 0.005) / 4 = 0.62375. At a closing speed of 4, a distance error of 0.00125 is a time
    // error of about 0.0003.
    const float32 expected = (2.5f - Target(box, box)) / 4.0f;
    EXPECT_NEAR(output.t, expected, kTolerance / 4.0f);
    // One advance along the face axis; the touching finish of the second
    // iteration is not counted.
    EXPECT_EQ(pe_toiIters - itersBefore, 1);
    EXPECT_GT(pe_toiRootIters, rootItersBefore) << "the root search must count its steps";
}

TEST(TimeOfImpact, FastSmallCircleIsCaughtByAThinBox)
{
    const pePolygonShape wall = Box(0.05f, 2.0f);
    const peCircleShape bullet = Circle(0.1f);
    const peMotionSweep still = Sweep(peVec2(0.0f, 0.0f), peVec2(0.0f, 0.0f));
    // Far enough in one step to pass the wall entirely.
    const peMotionSweep sweepB = Sweep(peVec2(-6.0f, 0.3f), peVec2(6.0f, -0.2f));
    // The circle's centre should stop near x = -0.05 - 0.095 = -0.145, after 5.855 of its 12
    // units, so t is about 0.488. At t = 0.5 the centre is at x = 0, inside the wall, which is why
    // a smaller t means the near side.
    peTOIOutput output = TimeOfImpact(wall, still, bullet, sweepB);
    ASSERT_EQ(output.state, pe_toiTouching);
    EXPECT_GT(output.t, 0.0f);
    EXPECT_LT(output.t, 0.5f) << "the impact is on the near side";
    const float32 distance = DistanceAt(wall, still, bullet, sweepB, output.t);
    EXPECT_NEAR(distance, Target(wall, bullet), kTolerance)
        << "stops where the core distance is the target 0.095";
}

// Adds the same whole turns to the start and end angle of a sweep, which leaves the motion as it
// was, and expects the answer of the reduced sweep. Both reduced start angles lie between 0 and
// two pi, so taking the turns away leads back to these very angles and not to a neighbouring turn.
TEST(TimeOfImpact, WholeTurnsInTheSweepsDoNotChangeTheResult)
{
    const pePolygonShape box = Box(1.0f, 0.2f);
    const pePolygonShape other = Box(0.3f, 0.3f);
    const float32 twoPi = 6.2831855f;
    // Angles on a coarse binary grid, so that whole turns of 2^k add exactly
    // and their removal gives back the reduced angles bit for bit.
    const peMotionSweep reducedA = Sweep(peVec2(0.0f, 0.0f), peVec2(0.0f, 0.0f), 0.25f, 1.5f);
    const peMotionSweep reducedB = Sweep(peVec2(2.5f, 0.5f), peVec2(-0.5f, 0.0f), 0.5f, -0.25f);
    const peTOIOutput reduced = TimeOfImpact(box, reducedA, other, reducedB);
    ASSERT_EQ(reduced.state, pe_toiTouching);

    struct Case
    {
        float32 turnsA, turnsB;
        float32 tolerance; // 0: the reduction is exact
    };
    // Multiplying by 1024 changes only the exponent of twoPi, and near 6434 floats are 2^-11
    // apart, so adding 0.25 does not round; near 411775 the spacing is 1/32 and 0.25 still fits.
    // Counts such as 3, 20 and 81 can round in the product, by more as they grow, and need a
    // tolerance.
    const Case cases[] = {
        {1024.0f, -2048.0f, 0.0f}, {65536.0f, 4096.0f, 0.0f}, {-65536.0f, 0.0f, 0.0f},
        {1.0f, -3.0f, 1e-4f},      {20.0f, 81.0f, 1e-3f},
    };
    for (const Case& c : cases)
    {
        peMotionSweep sweepA = reducedA;
        peMotionSweep sweepB = reducedB;
        sweepA.a0 += c.turnsA * twoPi;
        sweepA.a += c.turnsA * twoPi;
        sweepB.a0 += c.turnsB * twoPi;
        sweepB.a += c.turnsB * twoPi;
        peTOIOutput output = TimeOfImpact(box, sweepA, other, sweepB);
        EXPECT_EQ(output.state, reduced.state) << c.turnsA << " and " << c.turnsB << " turns";
        EXPECT_NEAR(output.t, reduced.t, c.tolerance)
            << c.turnsA << " and " << c.turnsB << " turns";
    }
}

// Runs 400 seeded random sweeps, each turning by up to 20 radians, and checks rules that hold
// whatever the outcome. One build repeats the same trials, but the standard leaves open both the
// distribution's algorithm and the order in which arguments draw their numbers, so another
// toolchain may see different ones.
TEST(TimeOfImpact, TouchingResultsNeverOverlapTheCoresAndStayWithinTheLimits)
{
    const pePolygonShape box = Box(0.5f, 0.25f);
    const peCircleShape circle = Circle(0.3f);
    std::mt19937 random(77);
    std::uniform_real_distribution<float32> position(-4.0f, 4.0f);
    std::uniform_real_distribution<float32> angle(-10.0f, 10.0f);

    const int32 calls = pe_toiCalls;
    int32 touching = 0;
    for (int32 trial = 0; trial < 400; ++trial)
    {
        // Odd trials use the circle, even ones the box. The cast gives the conditional a common
        // type, which it could not find from the two shape types, and the result stays a reference
        // to the original object.
        const peShape& b = (trial & 1) ? static_cast<const peShape&>(circle) : box;
        const peMotionSweep sweepA =
            Sweep(peVec2(0.0f, 0.0f), peVec2(0.1f, 0.0f), angle(random), angle(random));
        const peMotionSweep sweepB =
            Sweep(peVec2(position(random), position(random)),
                  peVec2(position(random), position(random)), angle(random), angle(random));
        peTOIOutput output = TimeOfImpact(box, sweepA, b, sweepB);
        ASSERT_NE(output.state, pe_toiPending) << "trial " << trial;
        EXPECT_GE(output.t, 0.0f) << "trial " << trial;
        EXPECT_LE(output.t, 1.0f) << "trial " << trial;
        if (output.state == pe_toiTouching)
        {
            ++touching;
            EXPECT_GT(DistanceAt(box, sweepA, b, sweepB, output.t), 0.0f)
                << "trial " << trial << ": the cores must not overlap at the impact";
        }
        // The maxima are not reset here, so calls made by earlier tests in the same run must have
        // kept the limits as well.
        ASSERT_LE(pe_toiMaxIters, pe_toiIterationLimit);
        ASSERT_LE(pe_toiMaxRootIters, pe_toiRootIterationLimit);
        ASSERT_LE(pe_gjkMaxIters, pe_gjkIterationLimit);
    }
    EXPECT_EQ(pe_toiCalls, calls + 400);
    EXPECT_GT(touching, 20) << "the random sweeps should produce many impacts";
}

// Box(0, 0) has all its corners in one point, so its edges have no direction. The angles turn by
// 40 and -30 radians, roughly 6.4 and 4.8 turns, and B's centre crosses A's at t = 0.5. The
// outcome is not pinned, only that the query finishes with a valid time inside the interval.
TEST(TimeOfImpact, DegenerateShapesTerminate)
{
    const pePolygonShape point = Box(0.0f, 0.0f);
    const pePolygonShape box = Box(0.5f, 0.5f);
    const peMotionSweep spin = Sweep(peVec2(0.0f, 0.0f), peVec2(0.0f, 0.0f), 0.0f, 40.0f);
    const peMotionSweep through = Sweep(peVec2(-3.0f, 0.0f), peVec2(3.0f, 0.0f), 0.0f, -30.0f);
    const peTOIOutput outputs[] = {
        TimeOfImpact(point, spin, point, through),
        TimeOfImpact(box, spin, point, through),
        TimeOfImpact(point, spin, box, through),
    };
    for (const peTOIOutput& output : outputs)
    {
        EXPECT_NE(output.state, pe_toiPending);
        EXPECT_TRUE(peIsValid(output.t));
        EXPECT_GE(output.t, 0.0f);
        EXPECT_LE(output.t, 1.0f);
    }
    EXPECT_LE(pe_toiMaxIters, pe_toiIterationLimit);
    EXPECT_LE(pe_toiMaxRootIters, pe_toiRootIterationLimit);
}

// Sets one total at a time to the largest int32 and runs the sweep that raises both iteration
// totals in HeadOnApproachStopsAtTheTarget. None of the three may move: adding to the full one
// would be signed overflow, and adding only to the others would spoil the ratios between them.
TEST(TimeOfImpact, FullTotalsStopCountingTogetherInsteadOfOverflowing)
{
    const int32 saved[3] = {pe_toiCalls, pe_toiIters, pe_toiRootIters};
    const pePolygonShape box = Box(0.5f, 0.5f);
    const peMotionSweep still = Sweep(peVec2(0.0f, 0.0f), peVec2(0.0f, 0.0f));
    const peMotionSweep approach = Sweep(peVec2(3.5f, 0.1f), peVec2(-0.5f, 0.1f));
    const int32 full = 2147483647;

    struct Case
    {
        const char* name;
        int32 calls, iters, rootIters;
    };
    const Case cases[] = {
        {"calls full", full, 1000, 1000},
        {"outer iterations full", 1000, full, 1000},
        {"root iterations full", 1000, 1000, full},
    };
    for (const Case& c : cases)
    {
        pe_toiCalls = c.calls;
        pe_toiIters = c.iters;
        pe_toiRootIters = c.rootIters;
        const peTOIOutput output = TimeOfImpact(box, still, box, approach);
        EXPECT_EQ(output.state, pe_toiTouching) << c.name;
        EXPECT_EQ(pe_toiCalls, c.calls) << c.name << ": the totals must stop together";
        EXPECT_EQ(pe_toiIters, c.iters) << c.name << ": the totals must stop together";
        EXPECT_EQ(pe_toiRootIters, c.rootIters) << c.name << ": the totals must stop together";
    }

    // Left full, the totals would stay frozen and later difference checks would read 0. The loop
    // uses EXPECT and not ASSERT, so a failed case still reaches this restore.
    pe_toiCalls = saved[0];
    pe_toiIters = saved[1];
    pe_toiRootIters = saved[2];
}

// A body whose mass inverse overflowed (a vanishing radius at a small density) has
// non-finite sweeps; the query must not spend its whole iteration budget on them.
TEST(TimeOfImpact, NonFiniteSweepFailsWithoutARootSearch)
{
    const pePolygonShape box = Box(0.5f, 0.5f);
    const peCircleShape bullet = Circle(1e-20f);
    const float32 nan = std::numeric_limits<float32>::quiet_NaN();
    const peMotionSweep still = Sweep(peVec2(0.0f, 0.0f), peVec2(0.0f, 0.0f));
    // The NaN enters through both positions, through the end position alone and through the end
    // angle alone, so the query must also fail when the start pose holds ordinary numbers.
    const peMotionSweep sweeps[] = {
        Sweep(peVec2(nan, nan), peVec2(nan, nan)),
        Sweep(peVec2(-3.0f, 0.0f), peVec2(nan, 0.0f)),
        Sweep(peVec2(-3.0f, 0.0f), peVec2(3.0f, 0.0f), 0.0f, nan),
    };
    for (const peMotionSweep& sweep : sweeps)
    {
        const int32 rootItersBefore = pe_toiRootIters;
        const int32 itersBefore = pe_toiIters;
        const peTOIOutput output = TimeOfImpact(box, still, bullet, sweep);
        EXPECT_EQ(output.state, pe_toiFailed);
        EXPECT_EQ(pe_toiRootIters - rootItersBefore, 0)
            << "no root search runs on separations that are not numbers";
        EXPECT_LE(pe_toiIters - itersBefore, 1);
    }
}
