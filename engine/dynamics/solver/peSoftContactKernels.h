#ifndef PE_SOFT_CONTACT_KERNELS_H
#define PE_SOFT_CONTACT_KERNELS_H

// The soft contact solver's passes over its bundles, written once for any set of lanes. Two
// sources build them: the solver with the build's lanes, and peSoftContactPairs.cpp, built for
// AVX2, with two bundles of a colour in eight lanes. Everything but the records that pass
// between the two lies in an unnamed namespace, so that each source keeps its own copy built
// with its own instructions: a copy built for AVX2 must never stand in for the other.

#include "engine/dynamics/solver/peSoftContactSolver.h"

struct peSolveConstants
{
    float32 inv_h;
    float32 pushoutSpeed;
    peSoftCoefficients softness;       ///< between two moving bodies
    peSoftCoefficients staticSoftness; ///< with a body that does not move
};

// What a pass runs over: the bundles [start, end) and the arrays beside them.
struct peBundleRun
{
    peSoftContactBundle* bundles;
    peSoftBundleExtras* extras;
    const uint8* bounces;
    int32 start, end;
    peSolverVelocity* velocities;
    const peSolverPosition* positions;
    const peSolverPosition* startPositions;
};

/// Whether this build has the paired passes and the processor runs them.
PE_INTERNAL bool peSoftPairsAvailable();

/// The bundles of run in pairs, eight lanes at once, for any pass: the same numbers as one
/// bundle after another, as a colour's bundles share no body that moves. Returns the first
/// bundle left, the last one when their count is odd. Only where peSoftPairsAvailable().
PE_INTERNAL int32 peRunPairedBundles(const peBundleRun& run, int32 pass, bool accumulate,
                                     const peSolveConstants& k, float32 threshold);

namespace
{

// Floats from a field of one bundle (or extras record) to the same field of the next.
constexpr int32 pe_bundleWords = int32(sizeof(peSoftContactBundle) / sizeof(float32));
constexpr int32 pe_extrasWords = int32(sizeof(peSoftBundleExtras) / sizeof(float32));

// One body of each lane: velocity and, for the separation, how far it moved and turned since
// the step's start.
template <typename L> struct peLaneBody
{
    typename L::Float vx, vy, w;
};
template <typename L> struct peLaneMovement
{
    typename L::Float dx, dy, da;
};

// A body's three solver numbers lie one after another: x, y and the angle (or its speed).
static_assert(sizeof(peSolverVelocity) == 3 * sizeof(float32) &&
                  sizeof(peSolverPosition) == 3 * sizeof(float32),
              "the lanes read a solver body as three consecutive floats");

template <typename L>
PE_FORCE_INLINE peLaneBody<L> peGatherVelocities(const peSolverVelocity* velocities,
                                                 const int32* index)
{
    peLaneBody<L> body;
    L::Gather3(reinterpret_cast<const float32*>(velocities), index, &body.vx, &body.vy, &body.w);
    return body;
}

template <typename L>
PE_FORCE_INLINE peLaneMovement<L> peGatherMovement(const peSolverPosition* positions,
                                                   const peSolverPosition* start,
                                                   const int32* index)
{
    typename L::Float x, y, a, x0, y0, a0;
    L::Gather3(reinterpret_cast<const float32*>(positions), index, &x, &y, &a);
    L::Gather3(reinterpret_cast<const float32*>(start), index, &x0, &y0, &a0);
    return peLaneMovement<L>{L::Sub(x, x0), L::Sub(y, y0), L::Sub(a, a0)};
}

// Bodies that do not move are never written, so that constraints of one colour that share a
// static body do not race.
template <typename L>
PE_FORCE_INLINE void peScatterVelocities(peSolverVelocity* velocities, const int32* index,
                                         const int32* moves, const peLaneBody<L>& body)
{
    L::Scatter3(reinterpret_cast<float32*>(velocities), index, moves, body.vx, body.vy, body.w);
}

// The lanes a point's update applies to. When all of them do, the selects are skipped: they
// would pick every lane's new value anyway.
template <typename L> struct peLaneMask
{
    typename L::Mask mask;
    bool full;
};

template <typename L>
PE_FORCE_INLINE typename L::Float pePick(const peLaneMask<L>& m, typename L::Float a,
                                         typename L::Float b)
{
    return m.full ? a : L::Select(m.mask, a, b);
}

template <typename L> PE_FORCE_INLINE peLaneMask<L> pePointMask(const int32* active)
{
    return peLaneMask<L>{L::LoadMask(active), L::AllSet(active)};
}

// The lanes of one bundle, loaded once per pass.
template <typename L> struct peLaneContact
{
    typedef typename L::Float F;
    F nx, ny, tx, ty;
    F invMassA, invIA, invMassB, invIB;

    explicit peLaneContact(const peSoftContactBundle& b)
    {
        nx = L::Load(b.normalX);
        ny = L::Load(b.normalY);
        // The tangent is cross(normal, 1): (normal.y, −normal.x).
        tx = ny;
        ty = L::Neg(nx);
        invMassA = L::Load(b.invMassA);
        invIA = L::Load(b.invIA);
        invMassB = L::Load(b.invMassB);
        invIB = L::Load(b.invIB);
    }

    // Applies impulse (px, py) at the point: it acts on body B, its reaction on body A.
    // Lanes outside mask keep their velocities.
    void Apply(const peLaneMask<L>& mask, F rAx, F rAy, F rBx, F rBy, F px, F py, peLaneBody<L>& a,
               peLaneBody<L>& b) const
    {
        F vAx = L::Sub(a.vx, L::Mul(invMassA, px));
        F vAy = L::Sub(a.vy, L::Mul(invMassA, py));
        F wA = L::Sub(a.w, L::Mul(invIA, L::Sub(L::Mul(rAx, py), L::Mul(rAy, px))));
        F vBx = L::Add(b.vx, L::Mul(invMassB, px));
        F vBy = L::Add(b.vy, L::Mul(invMassB, py));
        F wB = L::Add(b.w, L::Mul(invIB, L::Sub(L::Mul(rBx, py), L::Mul(rBy, px))));
        a.vx = pePick(mask, vAx, a.vx);
        a.vy = pePick(mask, vAy, a.vy);
        a.w = pePick(mask, wA, a.w);
        b.vx = pePick(mask, vBx, b.vx);
        b.vy = pePick(mask, vBy, b.vy);
        b.w = pePick(mask, wB, b.w);
    }
};

// Relative velocity of B's point against A's: vB + cross(wB, rB) − vA − cross(wA, rA).
template <typename L>
PE_FORCE_INLINE void peRelativeVelocity(const peLaneBody<L>& a, const peLaneBody<L>& b,
                                        typename L::Float rAx, typename L::Float rAy,
                                        typename L::Float rBx, typename L::Float rBy,
                                        typename L::Float* dvx, typename L::Float* dvy)
{
    *dvx = L::Sub(L::Sub(L::Add(b.vx, L::Mul(L::Neg(b.w), rBy)), a.vx), L::Mul(L::Neg(a.w), rAy));
    *dvy = L::Sub(L::Sub(L::Add(b.vy, L::Mul(b.w, rBx)), a.vy), L::Mul(a.w, rAx));
}

// Points the bundle's lanes use: the last point is skipped when no lane has it, which
// changes nothing, as lanes without a point keep their velocities.
template <typename L> int32 pePointsInUse(const peSoftContactBundle& bundle)
{
    int32 count = pe_manifoldPointCount;
    while (count > 0 && !L::AnySet(bundle.points[count - 1].active))
    {
        --count;
    }
    return count;
}

template <typename L>
void peWarmStartBundle(const peSoftContactBundle& bundle, peSolverVelocity* velocities)
{
    typedef typename L::Float F;
    peLaneContact<L> c(bundle);
    const int32 points = pePointsInUse<L>(bundle);
    peLaneBody<L> a = peGatherVelocities<L>(velocities, bundle.indexA);
    peLaneBody<L> b = peGatherVelocities<L>(velocities, bundle.indexB);
    for (int32 j = 0; j < points; ++j)
    {
        const peSoftLanePoint& cp = bundle.points[j];
        peLaneMask<L> active = pePointMask<L>(cp.active);
        F normalImpulse = L::Load(cp.normalImpulse);
        F tangentImpulse = L::Load(cp.tangentImpulse);
        F px = L::Add(L::Mul(normalImpulse, c.nx), L::Mul(tangentImpulse, c.tx));
        F py = L::Add(L::Mul(normalImpulse, c.ny), L::Mul(tangentImpulse, c.ty));
        c.Apply(active, L::Load(cp.rAx), L::Load(cp.rAy), L::Load(cp.rBx), L::Load(cp.rBy), px, py,
                a, b);
    }
    peScatterVelocities<L>(velocities, bundle.indexA, bundle.movesA, a);
    peScatterVelocities<L>(velocities, bundle.indexB, bundle.movesB, b);
}

// extras is null unless the bundle bounces or the pass adds to the totals.
template <typename L, bool useBias, bool accumulate>
void peSolveBundle(peSoftContactBundle& bundle, peSoftBundleExtras* extras,
                   peSolverVelocity* velocities, const peSolverPosition* positions,
                   const peSolverPosition* start, const peSolveConstants& k)
{
    typedef typename L::Float F;
    typedef typename L::Mask M;
    typedef typename L::template Apart<pe_extrasWords> LE;
    peLaneContact<L> c(bundle);
    const int32 points = pePointsInUse<L>(bundle);
    peLaneBody<L> a = peGatherVelocities<L>(velocities, bundle.indexA);
    peLaneBody<L> b = peGatherVelocities<L>(velocities, bundle.indexB);
    peLaneMovement<L> ma = peGatherMovement<L>(positions, start, bundle.indexA);
    peLaneMovement<L> mb = peGatherMovement<L>(positions, start, bundle.indexB);

    const F zero = L::Splat(0.0f);
    const F one = L::Splat(1.0f);
    const F inv_h = L::Splat(k.inv_h);
    // A body that does not move takes no share of the spring's give.
    const M bothMove = L::And(L::LoadMask(bundle.movesA), L::LoadMask(bundle.movesB));
    const F biasRate =
        L::Select(bothMove, L::Splat(k.softness.biasRate), L::Splat(k.staticSoftness.biasRate));
    const F massScale =
        L::Select(bothMove, L::Splat(k.softness.massScale), L::Splat(k.staticSoftness.massScale));
    const F impulseScale = L::Select(bothMove, L::Splat(k.softness.impulseScale),
                                     L::Splat(k.staticSoftness.impulseScale));
    const F pushout = L::Neg(L::Splat(k.pushoutSpeed));
    // Rigid rows aim at the same bias as the springs, without their give.
    const M rigid = L::LoadMask(bundle.rigid);
    const F rowMassScale = L::Select(rigid, one, massScale);
    const F rowImpulseScale = L::Select(rigid, zero, impulseScale);

    for (int32 j = 0; j < points; ++j)
    {
        peSoftLanePoint& cp = bundle.points[j];
        peLaneMask<L> active = pePointMask<L>(cp.active);
        F rAx = L::Load(cp.rAx), rAy = L::Load(cp.rAy);
        F rBx = L::Load(cp.rBx), rBy = L::Load(cp.rBy);

        // movement = dcB + cross(daB, rB) − dcA − cross(daA, rA)
        F mx = L::Sub(L::Sub(L::Add(mb.dx, L::Mul(L::Neg(mb.da), rBy)), ma.dx),
                      L::Mul(L::Neg(ma.da), rAy));
        F my = L::Sub(L::Sub(L::Add(mb.dy, L::Mul(mb.da, rBx)), ma.dy), L::Mul(ma.da, rAx));
        F separation =
            L::Add(L::Load(cp.baseSeparation), L::Add(L::Mul(mx, c.nx), L::Mul(my, c.ny)));

        // Still apart, the bodies may close the gap within this sub-step, no more; touching,
        // the soft spring pushes them out (with bias) or nothing does (relax).
        M apart = L::Greater(separation, zero);
        F bias = L::Select(apart, L::Mul(separation, inv_h), zero);
        F pointMassScale = one;
        F pointImpulseScale = zero;
        if (useBias)
        {
            bias = L::Select(apart, bias, L::Max(L::Mul(biasRate, separation), pushout));
            pointMassScale = L::Select(apart, one, rowMassScale);
            pointImpulseScale = L::Select(apart, zero, rowImpulseScale);
        }

        F dvx, dvy;
        peRelativeVelocity<L>(a, b, rAx, rAy, rBx, rBy, &dvx, &dvy);
        F vn = L::Add(L::Mul(dvx, c.nx), L::Mul(dvy, c.ny));

        F normalImpulse = L::Load(cp.normalImpulse);
        F impulse =
            L::Sub(L::Mul(L::Mul(L::Neg(L::Load(cp.normalMass)), pointMassScale), L::Add(vn, bias)),
                   L::Mul(pointImpulseScale, normalImpulse));
        F newImpulse = L::Max(L::Add(normalImpulse, impulse), zero);
        impulse = L::Sub(newImpulse, normalImpulse);
        L::Store(cp.normalImpulse, pePick(active, newImpulse, normalImpulse));
        if (extras != nullptr)
        {
            float32* largestImpulse = extras->points[j].largestImpulse;
            F largest = LE::Load(largestImpulse);
            LE::Store(largestImpulse, pePick(active, L::Max(largest, newImpulse), largest));
        }

        c.Apply(active, rAx, rAy, rBx, rBy, L::Mul(impulse, c.nx), L::Mul(impulse, c.ny), a, b);
    }

    const F friction = L::Load(bundle.friction);
    const F tangentSpeed = L::Load(bundle.tangentSpeed);
    for (int32 j = 0; j < points; ++j)
    {
        peSoftLanePoint& cp = bundle.points[j];
        peLaneMask<L> active = pePointMask<L>(cp.active);
        F rAx = L::Load(cp.rAx), rAy = L::Load(cp.rAy);
        F rBx = L::Load(cp.rBx), rBy = L::Load(cp.rBy);

        F dvx, dvy;
        peRelativeVelocity<L>(a, b, rAx, rAy, rBx, rBy, &dvx, &dvy);
        F vt = L::Add(L::Mul(L::Sub(dvx, L::Mul(tangentSpeed, c.tx)), c.tx),
                      L::Mul(L::Sub(dvy, L::Mul(tangentSpeed, c.ty)), c.ty));

        F tangentImpulse = L::Load(cp.tangentImpulse);
        F impulse = L::Mul(L::Neg(L::Load(cp.tangentMass)), vt);
        F maxFriction = L::Mul(friction, L::Load(cp.normalImpulse));
        F newImpulse =
            L::Max(L::Neg(maxFriction), L::Min(L::Add(tangentImpulse, impulse), maxFriction));
        impulse = L::Sub(newImpulse, tangentImpulse);
        tangentImpulse = pePick(active, newImpulse, tangentImpulse);
        L::Store(cp.tangentImpulse, tangentImpulse);

        c.Apply(active, rAx, rAy, rBx, rBy, L::Mul(impulse, c.tx), L::Mul(impulse, c.ty), a, b);

        if (accumulate)
        {
            peSoftBundleExtras::Point& totals = extras->points[j];
            LE::Store(totals.totalNormalImpulse,
                      L::Add(LE::Load(totals.totalNormalImpulse), L::Load(cp.normalImpulse)));
            LE::Store(totals.totalTangentImpulse,
                      L::Add(LE::Load(totals.totalTangentImpulse), tangentImpulse));
        }
    }

    peScatterVelocities<L>(velocities, bundle.indexA, bundle.movesA, a);
    peScatterVelocities<L>(velocities, bundle.indexB, bundle.movesB, b);
}

template <typename L>
void peBounceBundle(peSoftContactBundle& bundle, peSoftBundleExtras& extras,
                    peSolverVelocity* velocities, float32 threshold)
{
    typedef typename L::Float F;
    typedef typename L::Mask M;
    typedef typename L::template Apart<pe_extrasWords> LE;
    peLaneContact<L> c(bundle);
    const int32 points = pePointsInUse<L>(bundle);
    peLaneBody<L> a = peGatherVelocities<L>(velocities, bundle.indexA);
    peLaneBody<L> b = peGatherVelocities<L>(velocities, bundle.indexB);
    const F zero = L::Splat(0.0f);
    const F slowest = L::Neg(L::Splat(threshold));
    const F restitution = LE::Load(extras.restitution);
    const M still = L::Equal(restitution, zero);

    for (int32 j = 0; j < points; ++j)
    {
        peSoftLanePoint& cp = bundle.points[j];
        peSoftBundleExtras::Point& ep = extras.points[j];
        F approach = LE::Load(ep.approachSpeed);
        // Slow approaches rest instead of jittering; a point that never pushed never hit.
        M bouncing = L::AndNot(L::LoadMask(cp.active), still);
        bouncing = L::AndNot(bouncing, L::Greater(approach, slowest));
        bouncing = L::AndNot(bouncing, L::Equal(LE::Load(ep.largestImpulse), zero));
        const peLaneMask<L> active = {bouncing, false};
        F rAx = L::Load(cp.rAx), rAy = L::Load(cp.rAy);
        F rBx = L::Load(cp.rBx), rBy = L::Load(cp.rBy);

        F dvx, dvy;
        peRelativeVelocity<L>(a, b, rAx, rAy, rBx, rBy, &dvx, &dvy);
        F vn = L::Add(L::Mul(dvx, c.nx), L::Mul(dvy, c.ny));

        F normalImpulse = L::Load(cp.normalImpulse);
        F impulse =
            L::Mul(L::Neg(L::Load(cp.normalMass)), L::Add(vn, L::Mul(restitution, approach)));
        F newImpulse = L::Max(L::Add(normalImpulse, impulse), zero);
        impulse = L::Sub(newImpulse, normalImpulse);
        L::Store(cp.normalImpulse, pePick(active, newImpulse, normalImpulse));
        F total = LE::Load(ep.totalNormalImpulse);
        LE::Store(ep.totalNormalImpulse, pePick(active, L::Add(total, impulse), total));

        c.Apply(active, rAx, rAy, rBx, rBy, L::Mul(impulse, c.nx), L::Mul(impulse, c.ny), a, b);
    }

    peScatterVelocities<L>(velocities, bundle.indexA, bundle.movesA, a);
    peScatterVelocities<L>(velocities, bundle.indexB, bundle.movesB, b);
}

// Bundles a kernel of lanes L takes at once: one, or two for the paired lanes.
template <typename L> constexpr int32 peBundlesAtOnce()
{
    return int32(sizeof(typename L::Float) / (pe_laneCount * sizeof(float32)));
}

template <typename L> bool peBounces(const peBundleRun& run, int32 i)
{
    for (int32 n = 0; n < peBundlesAtOnce<L>(); ++n)
    {
        if (run.bounces != nullptr && run.bounces[i + n] != 0)
        {
            return true;
        }
    }
    return false;
}

template <typename L, bool useBias, bool accumulate>
int32 peSolveBundles(const peBundleRun& run, const peSolveConstants& k)
{
    const int32 n = peBundlesAtOnce<L>();
    int32 i = run.start;
    for (; i + n <= run.end; i += n)
    {
        // The largest impulse matters only to a bounce; the totals only to the reports.
        peSoftBundleExtras* extras = accumulate || peBounces<L>(run, i) ? run.extras + i : nullptr;
        peSolveBundle<L, useBias, accumulate>(run.bundles[i], extras, run.velocities, run.positions,
                                              run.startPositions, k);
    }
    return i;
}

// Runs one pass over the bundles of run, as many at once as the lanes take; returns the first
// bundle left (the last one when two at once leave one over).
template <typename L>
int32 peRunBundles(const peBundleRun& run, int32 pass, bool accumulate, const peSolveConstants& k,
                   float32 threshold)
{
    const int32 n = peBundlesAtOnce<L>();
    int32 i = run.start;
    // 0 warm start, 1 solve with bias, 2 relax, 3 restitution.
    switch (pass)
    {
    case 0:
        for (; i + n <= run.end; i += n)
        {
            peWarmStartBundle<L>(run.bundles[i], run.velocities);
        }
        return i;
    case 1:
        return accumulate ? peSolveBundles<L, true, true>(run, k)
                          : peSolveBundles<L, true, false>(run, k);
    case 2:
        return accumulate ? peSolveBundles<L, false, true>(run, k)
                          : peSolveBundles<L, false, false>(run, k);
    default:
        // Without restitution in any lane a bundle's bounce changes nothing.
        for (; i + n <= run.end; i += n)
        {
            if (peBounces<L>(run, i))
            {
                peBounceBundle<L>(run.bundles[i], run.extras[i], run.velocities, threshold);
            }
        }
        return i;
    }
}

} // namespace

#endif
