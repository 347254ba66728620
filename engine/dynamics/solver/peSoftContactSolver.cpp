#include "engine/dynamics/solver/peSoftContactSolver.h"

#include "engine/collision/peShape.h"
#include "engine/common/peStackAllocator.h"
#include "engine/common/peTaskSystem.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peIsland.h"
#include "engine/dynamics/peWorldCallbacks.h"

#include <atomic>
#include <cstring>

namespace
{

// Where one manifold point lies at the step's start: midway between the two surfaces.
struct peStartPoint
{
    peVec2 point;
    float32 separation; ///< negative when overlapping (metres)
};

// The world normal (from A to B) of a manifold at the given transforms.
peVec2 peManifoldNormal(const peManifold& manifold, const peTransform& xfA, const peTransform& xfB)
{
    switch (manifold.kind)
    {
    case peManifold::e_circles:
    {
        peVec2 normal = peMul(xfB, manifold.points[0].localPoint) - peMul(xfA, manifold.localPoint);
        if (peDot(normal, normal) > pe_floatEpsilon * pe_floatEpsilon)
        {
            normal.Normalize();
            return normal;
        }
        return peVec2(1.0f, 0.0f);
    }
    case peManifold::e_faceA:
        return peMul(xfA.q, manifold.localNormal);
    case peManifold::e_faceB:
        return -peMul(xfB.q, manifold.localNormal);
    }
    return peVec2(1.0f, 0.0f);
}

peStartPoint peManifoldPoint(const peManifold& manifold, const peTransform& xfA, float32 radiusA,
                             const peTransform& xfB, float32 radiusB, const peVec2& normal,
                             int32 index)
{
    peStartPoint result;
    switch (manifold.kind)
    {
    case peManifold::e_circles:
    {
        peVec2 centerA = peMul(xfA, manifold.localPoint);
        peVec2 centerB = peMul(xfB, manifold.points[0].localPoint);
        peVec2 surfaceA = centerA + radiusA * normal;
        peVec2 surfaceB = centerB - radiusB * normal;
        result.point = 0.5f * (surfaceA + surfaceB);
        result.separation = peDot(centerB - centerA, normal) - radiusA - radiusB;
    }
    break;

    case peManifold::e_faceA:
    {
        peVec2 planePoint = peMul(xfA, manifold.localPoint);
        peVec2 clipPoint = peMul(xfB, manifold.points[index].localPoint);
        float32 distance = peDot(clipPoint - planePoint, normal);
        peVec2 surfaceA = clipPoint + (radiusA - distance) * normal;
        peVec2 surfaceB = clipPoint - radiusB * normal;
        result.point = 0.5f * (surfaceA + surfaceB);
        result.separation = distance - radiusA - radiusB;
    }
    break;

    case peManifold::e_faceB:
    {
        // The reference face is on B and the normal points from A to B, towards the face.
        peVec2 planePoint = peMul(xfB, manifold.localPoint);
        peVec2 clipPoint = peMul(xfA, manifold.points[index].localPoint);
        float32 distance = peDot(planePoint - clipPoint, normal);
        peVec2 surfaceB = clipPoint - (radiusB - distance) * normal;
        peVec2 surfaceA = clipPoint + radiusA * normal;
        result.point = 0.5f * (surfaceA + surfaceB);
        result.separation = distance - radiusA - radiusB;
    }
    break;
    }
    return result;
}

// Constraints in a colour below which it is solved on the calling thread.
constexpr int32 pe_parallelColourMinimum = 256;
// Contacts below which the per-step set-up and store stay on the calling thread, and the
// fewest a worker takes.
constexpr int32 pe_parallelContactMinimum = 2048;
constexpr int32 pe_parallelContactRange = 512;

float32 peInverseOrZero(float32 x)
{
    return x > 0.0f ? 1.0f / x : 0.0f;
}

std::atomic<int32> pe_softLaneKind{int32(peSoftLaneKind::build)};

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
typename L::Float pePick(const peLaneMask<L>& m, typename L::Float a, typename L::Float b)
{
    return m.full ? a : L::Select(m.mask, a, b);
}

template <typename L> peLaneMask<L> pePointMask(const int32* active)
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
void peRelativeVelocity(const peLaneBody<L>& a, const peLaneBody<L>& b, typename L::Float rAx,
                        typename L::Float rAy, typename L::Float rBx, typename L::Float rBy,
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

struct peSolveConstants
{
    float32 inv_h;
    float32 pushoutSpeed;
    peSoftCoefficients softness;       ///< between two moving bodies
    peSoftCoefficients staticSoftness; ///< with a body that does not move
};

// extras is null unless the bundle bounces or the pass adds to the totals.
template <typename L, bool useBias, bool accumulate>
void peSolveBundle(peSoftContactBundle& bundle, peSoftBundleExtras* extras,
                   peSolverVelocity* velocities, const peSolverPosition* positions,
                   const peSolverPosition* start, const peSolveConstants& k)
{
    typedef typename L::Float F;
    typedef typename L::Mask M;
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
            pointMassScale = L::Select(apart, one, massScale);
            pointImpulseScale = L::Select(apart, zero, impulseScale);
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
            F largest = L::Load(largestImpulse);
            L::Store(largestImpulse, pePick(active, L::Max(largest, newImpulse), largest));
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
            L::Store(totals.totalNormalImpulse,
                     L::Add(L::Load(totals.totalNormalImpulse), L::Load(cp.normalImpulse)));
            L::Store(totals.totalTangentImpulse,
                     L::Add(L::Load(totals.totalTangentImpulse), tangentImpulse));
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
    peLaneContact<L> c(bundle);
    const int32 points = pePointsInUse<L>(bundle);
    peLaneBody<L> a = peGatherVelocities<L>(velocities, bundle.indexA);
    peLaneBody<L> b = peGatherVelocities<L>(velocities, bundle.indexB);
    const F zero = L::Splat(0.0f);
    const F slowest = L::Neg(L::Splat(threshold));
    const F restitution = L::Load(extras.restitution);
    const M still = L::Equal(restitution, zero);

    for (int32 j = 0; j < points; ++j)
    {
        peSoftLanePoint& cp = bundle.points[j];
        peSoftBundleExtras::Point& ep = extras.points[j];
        F approach = L::Load(ep.approachSpeed);
        // Slow approaches rest instead of jittering; a point that never pushed never hit.
        M bouncing = L::AndNot(L::LoadMask(cp.active), still);
        bouncing = L::AndNot(bouncing, L::Greater(approach, slowest));
        bouncing = L::AndNot(bouncing, L::Equal(L::Load(ep.largestImpulse), zero));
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
        F total = L::Load(ep.totalNormalImpulse);
        L::Store(ep.totalNormalImpulse, pePick(active, L::Add(total, impulse), total));

        c.Apply(active, rAx, rAy, rBx, rBy, L::Mul(impulse, c.nx), L::Mul(impulse, c.ny), a, b);
    }

    peScatterVelocities<L>(velocities, bundle.indexA, bundle.movesA, a);
    peScatterVelocities<L>(velocities, bundle.indexB, bundle.movesB, b);
}

} // namespace

void peSetSoftLaneKind(peSoftLaneKind kind)
{
    pe_softLaneKind.store(int32(kind), std::memory_order_relaxed);
}

const char* peGetSoftLaneName()
{
    return PE_SOFT_LANES_NAME;
}

peSoftContactSolver::peSoftContactSolver(const peSoftContactSolverDef& def)
{
    m_allocator = def.allocator;
    m_contacts = def.contacts;
    m_count = def.count;
    m_positions = def.positions;
    m_velocities = def.velocities;
    m_bodyCount = def.bodyCount;
    m_subSteps = def.subSteps;
    m_pushoutSpeed = def.pushoutSpeed;
    m_tasks = def.tasks;
    m_reports = def.reports;

    m_startPositions = static_cast<peSolverPosition*>(
        m_allocator->Allocate(m_bodyCount * int32(sizeof(peSolverPosition))));
    for (int32 i = 0; i < m_bodyCount; ++i)
    {
        m_startPositions[i] = m_positions[i];
    }
    m_slots = static_cast<int32*>(m_allocator->Allocate(m_count * int32(sizeof(int32))));

    // The colours first, from the bodies alone; then the bundles, colour by colour.
    m_order = static_cast<int32*>(m_allocator->Allocate(m_count * int32(sizeof(int32))));
    peColourPair* pairs =
        static_cast<peColourPair*>(m_allocator->Allocate(m_count * int32(sizeof(peColourPair))));
    bool bounces = false;
    for (int32 i = 0; i < m_count; ++i)
    {
        const peContact* contact = m_contacts[i];
        bounces = bounces || contact->GetRestitution() != 0.0f;
        peJointBodyCache a = peIsland::CacheBody(contact->GetFixtureA()->GetBody());
        peJointBodyCache b = peIsland::CacheBody(contact->GetFixtureB()->GetBody());
        peColourPair& pair = pairs[i];
        pair.indexA = a.index;
        pair.indexB = b.index;
        pair.invMassA = a.invMass;
        pair.invIA = a.invI;
        pair.invMassB = b.invMass;
        pair.invIB = b.invI;
    }
    peColouring colouring;
    peColourContacts(pairs, m_count, m_bodyCount, m_allocator, &colouring);
    // The order outlives the pairs, so it moves below them.
    memcpy(m_order, colouring.order, size_t(m_count) * sizeof(int32));
    memcpy(m_colourStarts, colouring.colourStarts, sizeof(m_colourStarts));
    peFreeColouring(&colouring, m_allocator);
    m_allocator->Free(pairs);

    m_bundleStarts[0] = 0;
    for (int32 colour = 0; colour <= pe_colourLimit; ++colour)
    {
        int32 size = m_colourStarts[colour + 1] - m_colourStarts[colour];
        // Overflow constraints may share bodies: one per bundle, solved one after another.
        int32 bundles = colour < pe_colourLimit ? (size + pe_laneCount - 1) / pe_laneCount : size;
        m_bundleStarts[colour + 1] = m_bundleStarts[colour] + bundles;
    }
    m_bundleCount = m_bundleStarts[pe_colourLimit + 1];
    for (int32 colour = 0; colour <= pe_colourLimit; ++colour)
    {
        int32 stride = colour < pe_colourLimit ? pe_laneCount : 1;
        int32 first = m_colourStarts[colour];
        for (int32 k = first; k < m_colourStarts[colour + 1]; ++k)
        {
            int32 n = k - first;
            m_slots[m_order[k]] = (m_bundleStarts[colour] + n / stride) * pe_laneCount + n % stride;
        }
    }

    m_bundles = static_cast<peSoftContactBundle*>(
        m_allocator->Allocate(m_bundleCount * int32(sizeof(peSoftContactBundle))));
    // Only a bounce or a report reads the extras.
    m_extras = nullptr;
    m_bounces = nullptr;
    if (bounces || m_reports)
    {
        m_extras = static_cast<peSoftBundleExtras*>(
            m_allocator->Allocate(m_bundleCount * int32(sizeof(peSoftBundleExtras))));
        m_bounces = static_cast<uint8*>(m_allocator->Allocate(m_bundleCount));
    }

    // Warm starting spreads the last step's impulse evenly over this step's sub-steps.
    m_warmShare = def.warmStarting ? def.dtRatio / float32(def.subSteps) : 0.0f;
    RunBundles(PrepareRange);
}

peSoftContactSolver::~peSoftContactSolver()
{
    if (m_extras != nullptr)
    {
        m_allocator->Free(m_bounces);
        m_allocator->Free(m_extras);
    }
    m_allocator->Free(m_bundles);
    m_allocator->Free(m_order);
    m_allocator->Free(m_slots);
    m_allocator->Free(m_startPositions);
}

void peSoftContactSolver::RunBundles(peTaskCallback* callback)
{
    // Each bundle is written by one task only.
    if (m_tasks != nullptr && m_count >= pe_parallelContactMinimum)
    {
        int32 workers = m_tasks->GetWorkerCount();
        int32 range = peMax(pe_parallelContactRange / pe_laneCount,
                            (m_bundleCount + workers - 1) / workers);
        peRunTask(m_tasks, callback, m_bundleCount, range, this);
    }
    else
    {
        callback(0, m_bundleCount, this);
    }
}

void peSoftContactSolver::PrepareRange(int32 start, int32 end, void* context)
{
    static_cast<peSoftContactSolver*>(context)->PrepareBundles(start, end);
}

void peSoftContactSolver::PrepareBundles(int32 start, int32 end)
{
    // The colour of bundle start, then bundle by bundle: each lane's contact is the next of
    // the colour's order, so a bundle is written whole while it is in the cache.
    int32 colour = 0;
    while (m_bundleStarts[colour + 1] <= start)
    {
        ++colour;
    }
    for (int32 b = start; b < end; ++b)
    {
        while (m_bundleStarts[colour + 1] <= b)
        {
            ++colour;
        }
        int32 stride = colour < pe_colourLimit ? pe_laneCount : 1;
        int32 first = m_colourStarts[colour] + (b - m_bundleStarts[colour]) * stride;
        int32 used = peMin(stride, m_colourStarts[colour + 1] - first);
        peSoftContactBundle* bundle = m_bundles + b;
        peSoftBundleExtras* extras = m_extras != nullptr ? m_extras + b : nullptr;
        if (used < pe_laneCount)
        {
            // Unused lanes: no points, no body moved, every number zero.
            memset(bundle, 0, sizeof(peSoftContactBundle));
            if (extras != nullptr)
            {
                memset(extras, 0, sizeof(peSoftBundleExtras));
            }
        }
        bool bounces = false;
        for (int32 lane = 0; lane < used; ++lane)
        {
            Prepare(m_order[first + lane], bundle, extras, lane);
            bounces = bounces || (extras != nullptr && extras->restitution[lane] != 0.0f);
        }
        // Unused lanes read the bodies of the bundle's first lane, which is always in use.
        for (int32 lane = used; lane < pe_laneCount; ++lane)
        {
            bundle->indexA[lane] = bundle->indexA[0];
            bundle->indexB[lane] = bundle->indexB[0];
        }
        if (extras != nullptr)
        {
            m_bounces[b] = bounces ? 1 : 0;
        }
    }
}

void peSoftContactSolver::Prepare(int32 i, peSoftContactBundle* sc, peSoftBundleExtras* extras,
                                  int32 lane)
{
    const float32 warmShare = m_warmShare;
    peContact* contact = m_contacts[i];
    const peFixture* fixtureA = contact->GetFixtureA();
    const peFixture* fixtureB = contact->GetFixtureB();
    const peBody* bodyA = fixtureA->GetBody();
    const peBody* bodyB = fixtureB->GetBody();
    const peManifold& manifold = *contact->GetManifold();
    float32 radiusA = fixtureA->GetShape()->m_radius;
    float32 radiusB = fixtureB->GetShape()->m_radius;

    peJointBodyCache a = peIsland::CacheBody(bodyA);
    peJointBodyCache b = peIsland::CacheBody(bodyB);
    sc->indexA[lane] = a.index;
    sc->indexB[lane] = b.index;
    sc->movesA[lane] = a.invMass > 0.0f || a.invI > 0.0f ? 1 : 0;
    sc->movesB[lane] = b.invMass > 0.0f || b.invI > 0.0f ? 1 : 0;
    sc->invMassA[lane] = a.invMass;
    sc->invIA[lane] = a.invI;
    sc->invMassB[lane] = b.invMass;
    sc->invIB[lane] = b.invI;
    sc->friction[lane] = contact->GetFriction();
    sc->tangentSpeed[lane] = contact->GetTangentSpeed();
    // May be 0: a contact whose sensor switch went off while its bodies slept is touching
    // without points until its next update.
    int32 pointCount = manifold.pointCount;

    const peTransform& xfA = bodyA->GetTransform();
    const peTransform& xfB = bodyB->GetTransform();
    peVec2 normal = pointCount > 0 ? peManifoldNormal(manifold, xfA, xfB) : peVec2(1.0f, 0.0f);
    sc->normalX[lane] = normal.x;
    sc->normalY[lane] = normal.y;
    peVec2 tangent = peCross(normal, 1.0f);

    float32 mA = a.invMass, iA = a.invI;
    float32 mB = b.invMass, iB = b.invI;
    peVec2 cA = m_positions[a.index].c;
    peVec2 cB = m_positions[b.index].c;
    peVec2 vA = m_velocities[a.index].v;
    float32 wA = m_velocities[a.index].w;
    peVec2 vB = m_velocities[b.index].v;
    float32 wB = m_velocities[b.index].w;

    for (int32 j = 0; j < pointCount; ++j)
    {
        peStartPoint start = peManifoldPoint(manifold, xfA, radiusA, xfB, radiusB, normal, j);
        peSoftLanePoint* cp = sc->points + j;
        peVec2 rA = start.point - cA;
        peVec2 rB = start.point - cB;
        cp->rAx[lane] = rA.x;
        cp->rAy[lane] = rA.y;
        cp->rBx[lane] = rB.x;
        cp->rBy[lane] = rB.y;
        // The springs aim at the engine's usual small overlap, so that resting contacts keep
        // touching and keep their manifolds.
        cp->baseSeparation[lane] = start.separation + pe_linearTolerance;

        float32 rnA = peCross(rA, normal);
        float32 rnB = peCross(rB, normal);
        cp->normalMass[lane] = peInverseOrZero(mA + mB + iA * rnA * rnA + iB * rnB * rnB);
        float32 rtA = peCross(rA, tangent);
        float32 rtB = peCross(rB, tangent);
        cp->tangentMass[lane] = peInverseOrZero(mA + mB + iA * rtA * rtA + iB * rtB * rtB);

        if (extras != nullptr)
        {
            peVec2 dv = vB + peCross(wB, rB) - vA - peCross(wA, rA);
            extras->points[j].approachSpeed[lane] = peDot(dv, normal);
        }

        cp->normalImpulse[lane] = warmShare * manifold.points[j].normalImpulse;
        cp->tangentImpulse[lane] = warmShare * manifold.points[j].tangentImpulse;
        cp->active[lane] = 1;
    }
    for (int32 j = pointCount; j < pe_manifoldPointCount; ++j)
    {
        peSoftLanePoint* cp = sc->points + j;
        cp->rAx[lane] = 0.0f;
        cp->rAy[lane] = 0.0f;
        cp->rBx[lane] = 0.0f;
        cp->rBy[lane] = 0.0f;
        cp->baseSeparation[lane] = 0.0f;
        cp->normalMass[lane] = 0.0f;
        cp->tangentMass[lane] = 0.0f;
        cp->normalImpulse[lane] = 0.0f;
        cp->tangentImpulse[lane] = 0.0f;
        cp->active[lane] = 0;
    }
    if (extras == nullptr)
    {
        return;
    }
    extras->restitution[lane] = contact->GetRestitution();
    for (int32 j = 0; j < pe_manifoldPointCount; ++j)
    {
        peSoftBundleExtras::Point& ep = extras->points[j];
        if (j >= pointCount)
        {
            ep.approachSpeed[lane] = 0.0f;
        }
        ep.totalNormalImpulse[lane] = 0.0f;
        ep.totalTangentImpulse[lane] = 0.0f;
        ep.largestImpulse[lane] = 0.0f;
    }
}

void peSoftContactSolver::WarmStart()
{
    PassContext context = PassContext();
    context.pass = Pass::warmStart;
    RunPass(context);
}

void peSoftContactSolver::Solve(const peSoftCoefficients& softness,
                                const peSoftCoefficients& staticSoftness, float32 inv_h,
                                bool useBias, bool endsSubStep)
{
    PassContext context = PassContext();
    context.pass = useBias ? Pass::solve : Pass::relax;
    context.softness = softness;
    context.staticSoftness = staticSoftness;
    context.inv_h = inv_h;
    context.accumulate = endsSubStep && m_reports;
    RunPass(context);
}

void peSoftContactSolver::ApplyRestitution(float32 threshold)
{
    PassContext context = PassContext();
    context.pass = Pass::restitution;
    context.threshold = threshold;
    RunPass(context);
}

namespace
{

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

template <typename L, bool useBias, bool accumulate>
void peSolveBundles(const peBundleRun& run, const peSolveConstants& k)
{
    for (int32 i = run.start; i < run.end; ++i)
    {
        // The largest impulse matters only to a bounce; the totals only to the reports.
        peSoftBundleExtras* extras =
            accumulate || (run.bounces != nullptr && run.bounces[i] != 0) ? run.extras + i : nullptr;
        peSolveBundle<L, useBias, accumulate>(run.bundles[i], extras, run.velocities,
                                              run.positions, run.startPositions, k);
    }
}

template <typename L>
void peRunBundles(const peBundleRun& run, int32 pass, bool accumulate, const peSolveConstants& k,
                  float32 threshold)
{
    // 0 warm start, 1 solve with bias, 2 relax, 3 restitution.
    switch (pass)
    {
    case 0:
        for (int32 i = run.start; i < run.end; ++i)
        {
            peWarmStartBundle<L>(run.bundles[i], run.velocities);
        }
        break;
    case 1:
        if (accumulate)
        {
            peSolveBundles<L, true, true>(run, k);
        }
        else
        {
            peSolveBundles<L, true, false>(run, k);
        }
        break;
    case 2:
        if (accumulate)
        {
            peSolveBundles<L, false, true>(run, k);
        }
        else
        {
            peSolveBundles<L, false, false>(run, k);
        }
        break;
    default:
        // Without restitution in any lane a bundle's bounce changes nothing.
        for (int32 i = run.start; run.bounces != nullptr && i < run.end; ++i)
        {
            if (run.bounces[i] != 0)
            {
                peBounceBundle<L>(run.bundles[i], run.extras[i], run.velocities, threshold);
            }
        }
        break;
    }
}

} // namespace

void peSoftContactSolver::RunRange(int32 start, int32 end, void* context)
{
    const PassContext* pass = static_cast<const PassContext*>(context);
    peSoftContactSolver* solver = pass->solver;
    peSolveConstants k;
    k.inv_h = pass->inv_h;
    k.softness = pass->softness;
    k.staticSoftness = pass->staticSoftness;
    k.pushoutSpeed = solver->m_pushoutSpeed;
    peBundleRun run;
    run.bundles = solver->m_bundles;
    run.extras = solver->m_extras;
    run.bounces = solver->m_bounces;
    run.start = pass->first + start;
    run.end = pass->first + end;
    run.velocities = solver->m_velocities;
    run.positions = solver->m_positions;
    run.startPositions = solver->m_startPositions;
    int32 kind = int32(pass->pass);
    if (pass->scalar)
    {
        peRunBundles<peScalarLanes>(run, kind, pass->accumulate, k, pass->threshold);
    }
    else
    {
        peRunBundles<peBuildLanes>(run, kind, pass->accumulate, k, pass->threshold);
    }
}

void peSoftContactSolver::RunPass(PassContext context)
{
    context.solver = this;
    context.scalar =
        pe_softLaneKind.load(std::memory_order_relaxed) == int32(peSoftLaneKind::scalar);
    for (int32 colour = 0; colour <= pe_colourLimit; ++colour)
    {
        int32 first = m_bundleStarts[colour];
        int32 count = m_bundleStarts[colour + 1] - first;
        if (count == 0)
        {
            continue;
        }
        context.first = first;
        // Below a few hundred constraints handing out the work costs more than it saves; a
        // worker gets a few large ranges rather than many small ones.
        bool sideBySide = m_tasks != nullptr && colour < pe_colourLimit &&
                          count * pe_laneCount >= pe_parallelColourMinimum;
        if (sideBySide)
        {
            int32 workers = m_tasks->GetWorkerCount();
            int32 range = peMax(16, (count + 2 * workers - 1) / (2 * workers));
            peRunTask(m_tasks, RunRange, count, range, &context);
        }
        else
        {
            RunRange(0, count, &context);
        }
    }
}

void peSoftContactSolver::StoreImpulses()
{
    RunBundles(StoreRange);
}

void peSoftContactSolver::StoreRange(int32 start, int32 end, void* context)
{
    const peSoftContactSolver* solver = static_cast<const peSoftContactSolver*>(context);
    const float32 subSteps = float32(solver->m_subSteps);
    int32 colour = 0;
    for (int32 b = start; b < end; ++b)
    {
        while (solver->m_bundleStarts[colour + 1] <= b)
        {
            ++colour;
        }
        int32 stride = colour < pe_colourLimit ? pe_laneCount : 1;
        int32 first = solver->m_colourStarts[colour] + (b - solver->m_bundleStarts[colour]) * stride;
        int32 used = peMin(stride, solver->m_colourStarts[colour + 1] - first);
        const peSoftContactBundle& sc = solver->m_bundles[b];
        for (int32 lane = 0; lane < used; ++lane)
        {
            peManifold* manifold = solver->m_contacts[solver->m_order[first + lane]]->GetManifold();
            for (int32 j = 0; j < manifold->pointCount; ++j)
            {
                manifold->points[j].normalImpulse = subSteps * sc.points[j].normalImpulse[lane];
                manifold->points[j].tangentImpulse = subSteps * sc.points[j].tangentImpulse[lane];
            }
        }
    }
}

void peSoftContactSolver::Report(peContactListener* listener)
{
    if (listener == nullptr)
    {
        return;
    }
    peAssert(m_reports, "the soft contact solver was told that no one reads its impulses");
    for (int32 i = 0; i < m_count; ++i)
    {
        int32 slot = m_slots[i];
        const peSoftContactBundle& sc = m_bundles[slot / pe_laneCount];
        const peSoftBundleExtras& extras = m_extras[slot / pe_laneCount];
        int32 lane = slot % pe_laneCount;
        // Entries past the count are zeroed rather than left indeterminate.
        peContactImpulse impulse = peContactImpulse();
        int32 pointCount = 0;
        for (int32 j = 0; j < pe_manifoldPointCount; ++j)
        {
            if (sc.points[j].active[lane] != 0)
            {
                impulse.normalImpulses[j] = extras.points[j].totalNormalImpulse[lane];
                impulse.tangentImpulses[j] = extras.points[j].totalTangentImpulse[lane];
                pointCount = j + 1;
            }
        }
        impulse.count = pointCount;
        listener->PostSolve(m_contacts[i], &impulse);
    }
}
