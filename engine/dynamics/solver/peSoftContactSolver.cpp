/*
 * Solves an island's contacts as soft constraints, packed four to a bundle so that one set of
 * vector instructions handles four contacts. The constructor colours the contacts, gives each a
 * slot and fills the bundles from the manifolds. The warm start, solve, relax and restitution
 * passes then go through RunPass, colour by colour, and change the shared velocities; restitution
 * needs the largest impulses that earlier solves recorded. StoreImpulses writes the last impulses
 * back to the manifolds, and Report gives the listener the totals over the step.
 */
#include "engine/dynamics/solver/peSoftContactSolver.h"

#include "engine/dynamics/solver/peSoftContactKernels.h"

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
#include <initializer_list>

namespace
{

// Where one manifold point lies at the step's start: midway between the two surfaces.
struct peStartPoint
{
    // World coordinates; Prepare subtracts the centres of mass from it to get the lever arms.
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
        // Both sides are squared, which saves a root. Centres that coincide give no direction to
        // normalize, so the x axis stands in for it.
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
        // The face's normal points out of B, towards A, so it is turned round to keep the A to B
        // direction the solver counts on.
        return -peMul(xfB.q, manifold.localNormal);
    }
    return peVec2(1.0f, 0.0f);
}

// Finds the two surface points along the normal, takes their midpoint as the contact point and
// their signed gap as the separation. The normal must be the one peManifoldNormal gave for the
// same transforms.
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
        // Circles of radius 1 with centres 1.9 apart have their surfaces at 1.0 and 0.9 along the
        // normal: the point lies at 0.95 and the separation is -0.1.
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
        // Slides the clip point along the normal onto A's rounded face. With a distance of 0.05
        // and both radii 0.01, A's surface is 0.04 behind the clip point and B's 0.01 behind it,
        // which leaves a separation of 0.03.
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
        // The mirror image of face A: the clip point belongs to A, so B's surface is the one found
        // by sliding along the normal, here forwards by distance less radiusB.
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

// Turns the effective mass denominators Prepare left in a bundle's lanes into the masses, x > 0
// ? 1 / x : 0, four lanes to a division (the same quotient as one at a time).
void peInvertMasses(peSoftContactBundle* bundle)
{
    typedef peBuildLanes L;
    const L::Float zero = L::Splat(0.0f);
    const L::Float one = L::Splat(1.0f);
    for (peSoftLanePoint& cp : bundle->points)
    {
        for (float32* mass : {cp.normalMass, cp.tangentMass})
        {
            L::Float k = L::Load(mass);
            // The division runs in all four lanes, also where the denominator is zero; the select
            // then drops that quotient. Points and lanes not in use so end with mass 0, and so do
            // contacts between two bodies without inverse mass or inertia.
            L::Store(mass, L::Select(L::Greater(k, zero), L::Div(one, k), zero));
        }
    }
}

// Shared by all solvers in the process. Relaxed order is enough, as the value guards no other
// data.
std::atomic<int32> pe_softLaneKind{int32(peSoftLaneKind::build)};

// The first look at the contacts and bodies, in pieces that may run side by side: the start
// positions, each contact's bodies as the colouring sees them, and per piece what its contacts
// hold, combined afterwards (minimum, maximum, or: the same whatever the pieces).
constexpr int32 pe_setUpPiece = 1024;

struct peSetUpSummary
{
    // Without a moving body they keep their start values, pe_largeFloat and 0, so lightest is then
    // greater than heaviest.
    float32 lightest, heaviest; ///< inverse masses of the moving bodies (1/kg)
    bool bounces;               ///< a contact has restitution
};

struct peSetUpContext
{
    peContact* const* contacts;
    int32 count;
    const peSolverPosition* positions;
    peSolverPosition* startPositions;
    int32 bodyCount;
    peColourPair* pairs;
    peSetUpSummary* summaries; ///< one per piece
};

// One piece number covers a stretch of the bodies and the same stretch of the contacts, each cut
// off at its own count. With 2500 bodies and 1500 contacts, piece 1 takes bodies 1024 to 2047 and
// contacts 1024 to 1499, and piece 2 takes bodies only. A piece writes just its own entries, so
// pieces need no locks.
void peSetUpPieces(int32 startPiece, int32 endPiece, void* context)
{
    const peSetUpContext* c = static_cast<const peSetUpContext*>(context);
    for (int32 piece = startPiece; piece < endPiece; ++piece)
    {
        int32 first = piece * pe_setUpPiece;
        for (int32 i = first; i < peMin(first + pe_setUpPiece, c->bodyCount); ++i)
        {
            // The passes measure how far a body has moved as its position less this copy, so it
            // has to be taken before any position is integrated.
            c->startPositions[i] = c->positions[i];
        }
        peSetUpSummary summary = {pe_largeFloat, 0.0f, false};
        for (int32 i = first; i < peMin(first + pe_setUpPiece, c->count); ++i)
        {
            const peContact* contact = c->contacts[i];
            summary.bounces = summary.bounces || contact->GetRestitution() != 0.0f;
            peJointBodyCache a = peIsland::CacheBody(contact->GetFixtureA()->GetBody());
            peJointBodyCache b = peIsland::CacheBody(contact->GetFixtureB()->GetBody());
            peColourPair& pair = c->pairs[i];
            pair.indexA = a.index;
            pair.indexB = b.index;
            pair.invMassA = a.invMass;
            pair.invIA = a.invI;
            pair.invMassB = b.invMass;
            pair.invIB = b.invI;
            for (float32 invMass : {a.invMass, b.invMass})
            {
                // Bodies with zero inverse mass are left out; one of them would pull lightest down
                // to 0.
                if (invMass > 0.0f)
                {
                    summary.lightest = peMin(summary.lightest, invMass);
                    summary.heaviest = peMax(summary.heaviest, invMass);
                }
            }
        }
        c->summaries[piece] = summary;
    }
}

} // namespace

// Takes effect at the next RunPass; a pass already under way has read the old value.
void peSetSoftLaneKind(peSoftLaneKind kind)
{
    pe_softLaneKind.store(int32(kind), std::memory_order_relaxed);
}

const char* peGetSoftLaneName()
{
    return peSoftPairsAvailable() ? PE_SOFT_LANES_NAME "+avx2" : PE_SOFT_LANES_NAME;
}

// The answer is fixed by the first call and kept in a function static, whose initialisation is
// thread-safe in C++, so workers may call this too.
bool peSoftPairsAvailable()
{
#if defined(PENDRA_SOFT_LANES_PAIRS)
    // Asked here, in a source built for every x86-64 processor.
    static const bool available = __builtin_cpu_supports("avx2") != 0;
    return available;
#else
    return false;
#endif
}

// Does the whole set-up from the bodies, velocities and manifolds as they are now. The blocks come
// from a stack allocator, so the order of the allocations decides the order in which they must be
// freed, here and in the destructor.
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
    m_slots = static_cast<int32*>(m_allocator->Allocate(m_count * int32(sizeof(int32))));

    // The colours first, from the bodies alone; then the bundles, colour by colour.
    m_order = static_cast<int32*>(m_allocator->Allocate(m_count * int32(sizeof(int32))));
    peColourPair* pairs =
        static_cast<peColourPair*>(m_allocator->Allocate(m_count * int32(sizeof(peColourPair))));
    // Enough pieces for the longer of the two arrays, rounded up: 2500 bodies and 1500 contacts
    // need 3.
    int32 pieces = (peMax(m_count, m_bodyCount) + pe_setUpPiece - 1) / pe_setUpPiece;
    peSetUpSummary* summaries = static_cast<peSetUpSummary*>(
        m_allocator->Allocate(peMax(pieces, 1) * int32(sizeof(peSetUpSummary))));
    peSetUpContext setUp;
    setUp.contacts = m_contacts;
    setUp.count = m_count;
    setUp.positions = m_positions;
    setUp.startPositions = m_startPositions;
    setUp.bodyCount = m_bodyCount;
    setUp.pairs = pairs;
    setUp.summaries = summaries;
    // Only the contact count decides: an island with many bodies but few contacts is set up on the
    // calling thread.
    if (m_tasks != nullptr && m_count >= pe_parallelContactMinimum)
    {
        peRunTask(m_tasks, peSetUpPieces, pieces, 1, &setUp);
    }
    else
    {
        peSetUpPieces(0, pieces, &setUp);
    }
    // Merging starts from the same neutral values as a piece, so an island without contacts ends
    // with no bounce and the untouched extremes.
    bool bounces = false;
    float32 lightest = pe_largeFloat, heaviest = 0.0f;
    for (int32 piece = 0; piece < pieces; ++piece)
    {
        bounces = bounces || summaries[piece].bounces;
        lightest = peMin(lightest, summaries[piece].lightest);
        heaviest = peMax(heaviest, summaries[piece].heaviest);
    }
    // The summaries are the top block of the stack and have to go before the colouring takes its
    // own memory above the pairs.
    m_allocator->Free(summaries);
    peColouring colouring;
    peColourContacts(pairs, m_count, m_bodyCount, m_allocator, &colouring);
    // The order outlives the pairs, so it moves below them.
    memcpy(m_order, colouring.order, size_t(m_count) * sizeof(int32));
    memcpy(m_colourStarts, colouring.colourStarts, sizeof(m_colourStarts));
    // The colouring's blocks were taken after the pairs, so they are freed first.
    peFreeColouring(&colouring, m_allocator);
    m_allocator->Free(pairs);

    // Running sums: colour c owns the bundles from m_bundleStarts[c] up to m_bundleStarts[c + 1],
    // and the last entry is the total. Index pe_colourLimit is the overflow.
    m_bundleStarts[0] = 0;
    for (int32 colour = 0; colour <= pe_colourLimit; ++colour)
    {
        int32 size = m_colourStarts[colour + 1] - m_colourStarts[colour];
        // Overflow constraints may share bodies: one per bundle, solved one after another.
        int32 bundles = colour < pe_colourLimit ? (size + pe_laneCount - 1) / pe_laneCount : size;
        // With four lanes, a colour of 10 contacts takes 3 bundles, the last half empty, while 10
        // overflow contacts take 10 bundles.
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
            // A slot is the bundle number times the lane count plus the lane. In a colour whose
            // bundles start at 3, the contact with n = 6 gets (3 + 1) * 4 + 2 = 18, which Report
            // splits back into bundle 4, lane 2. In the overflow n % 1 is 0, so lane 0 is used.
            m_slots[m_order[k]] = (m_bundleStarts[colour] + n / stride) * pe_laneCount + n % stride;
        }
    }

    m_bundles = static_cast<peSoftContactBundle*>(
        m_allocator->Allocate(m_bundleCount * int32(sizeof(peSoftContactBundle))));
    // Only a bounce or a report reads the extras.
    m_extras = nullptr;
    m_bounces = nullptr;
    // Without either need both arrays stay null, and the passes and the destructor test for that.
    if (bounces || m_reports)
    {
        m_extras = static_cast<peSoftBundleExtras*>(
            m_allocator->Allocate(m_bundleCount * int32(sizeof(peSoftBundleExtras))));
        m_bounces = static_cast<uint8*>(m_allocator->Allocate(m_bundleCount));
    }

    // Warm starting spreads the last step's impulse evenly over this step's sub-steps.
    m_warmShare = def.warmStarting ? def.dtRatio / float32(def.subSteps) : 0.0f;
    // Has to follow the starts, the order, the arrays and the warm share, as the callback reads
    // them all.
    RunBundles(PrepareRange);
    // Comes last because it is handed the filled bundles and the slots.
    m_chains.emplace(m_contacts, m_bundles, m_extras, m_slots, m_count, m_bodyCount, lightest,
                     heaviest, m_allocator);
}

// Frees in the reverse order of the constructor's allocations, the chains first, as the stack
// allocator requires.
peSoftContactSolver::~peSoftContactSolver()
{
    m_chains.reset();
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

// Treats all bundles as one list and ignores the colours. That suits set-up and storing, which
// write no body, but not a pass that changes velocities.
void peSoftContactSolver::RunBundles(peTaskCallback* callback)
{
    // Each bundle is written by one task only.
    if (m_tasks != nullptr && m_count >= pe_parallelContactMinimum)
    {
        int32 workers = m_tasks->GetWorkerCount();
        // The minimum counts contacts, so it is divided by the lanes: 512 / 4 = 128 bundles. With
        // 1000 bundles, 4 workers get ranges of 250, and 16 workers get 128 instead of 63.
        int32 range =
            peMax(pe_parallelContactRange / pe_laneCount, (m_bundleCount + workers - 1) / workers);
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

// Fills the bundles [start, end) with the contacts that the colour order assigns to them, then
// finishes the masses and the unused lanes.
void peSoftContactSolver::PrepareBundles(int32 start, int32 end)
{
    // Bundle by bundle: each lane's contact is the next of the colour's order, so a bundle is
    // written whole while it is in the cache.
    int32 colour = 0;
    for (int32 b = start; b < end; ++b)
    {
        // A range may begin inside any colour, so the colour is searched for from the start. Empty
        // colours have equal starts and are stepped over; b stays below the bundle count, which
        // ends the search at the overflow at the latest.
        while (m_bundleStarts[colour + 1] <= b)
        {
            ++colour;
        }
        int32 stride = colour < pe_colourLimit ? pe_laneCount : 1;
        // Undoes the slot layout. If the colour holds order entries 20 to 29 and its bundles start
        // at 5, bundle 7 begins at 20 + 2 * 4 = 28 and uses min(4, 30 - 28) = 2 lanes.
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
            PrefetchAhead(first + lane);
            Prepare(m_order[first + lane], bundle, extras, lane);
            bounces = bounces || (extras != nullptr && extras->restitution[lane] != 0.0f);
        }
        // Must follow the last Prepare of the bundle, which leaves denominators in the mass
        // fields; running it twice would turn the masses back.
        peInvertMasses(bundle);
        // Unused lanes read the bodies of the bundle's first lane, which is always in use.
        for (int32 lane = used; lane < pe_laneCount; ++lane)
        {
            // The index 0 left by the memset would have these lanes read body 0, which another
            // worker may be writing during the same pass. Their moves flags are 0, so nothing is
            // written back through these copies.
            bundle->indexA[lane] = bundle->indexA[0];
            bundle->indexB[lane] = bundle->indexB[0];
        }
        if (extras != nullptr)
        {
            // Lets a solve pass skip the largest impulses, and the restitution pass skip the
            // bundle, when no lane has restitution.
            m_bounces[b] = bounces ? 1 : 0;
        }
    }
}

// Works in two stages along the colour order: the contact is requested 16 places ahead, and 8
// places later it is read to find the fixtures to request. A single stage would have to wait for
// the contact itself.
void peSoftContactSolver::PrefetchAhead(int32 position) const
{
    // Tuned on the standing 100-row pyramid (pendra_world, one worker).
    constexpr int32 contactDistance = 16;
    constexpr int32 fixtureDistance = 8;
    if (position + contactDistance < m_count)
    {
        __builtin_prefetch(m_contacts[m_order[position + contactDistance]]);
    }
    if (position + fixtureDistance < m_count)
    {
        const peContact* contact = m_contacts[m_order[position + fixtureDistance]];
        const peFixture* fixtureA = contact->GetFixtureA();
        const peFixture* fixtureB = contact->GetFixtureB();
        __builtin_prefetch(fixtureA);
        __builtin_prefetch(fixtureB);
    }
}

// Writes one contact into one lane. Lever arms, normal and base separation are fixed here for the
// step; the passes only add the bodies' movement since the start to the separation.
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
    // Either inverse mass or inverse inertia makes a body movable, so one that can only turn still
    // gets its velocity written back.
    sc->movesA[lane] = a.invMass > 0.0f || a.invI > 0.0f ? 1 : 0;
    sc->movesB[lane] = b.invMass > 0.0f || b.invI > 0.0f ? 1 : 0;
    sc->invMassA[lane] = a.invMass;
    sc->invIA[lane] = a.invI;
    sc->invMassB[lane] = b.invMass;
    sc->invIB[lane] = b.invI;
    sc->friction[lane] = contact->GetFriction();
    sc->tangentSpeed[lane] = contact->GetTangentSpeed();
    sc->rigid[lane] = 0;
    // May be 0: a contact whose sensor switch went off while its bodies slept is touching
    // without points until its next update.
    int32 pointCount = manifold.pointCount;

    const peTransform& xfA = bodyA->GetTransform();
    const peTransform& xfB = bodyB->GetTransform();
    // A manifold without points may hold no usable normal; the x axis is harmless, as no point of
    // the lane is active.
    peVec2 normal = pointCount > 0 ? peManifoldNormal(manifold, xfA, xfB) : peVec2(1.0f, 0.0f);
    sc->normalX[lane] = normal.x;
    sc->normalY[lane] = normal.y;
    // Equals (normal.y, -normal.x), the tangent the kernels rebuild from the normal. Both must
    // agree, or the tangent mass and the stored friction impulses would belong to another
    // direction.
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

        // The lever arm's part in the effective mass. For an immovable A and a B with inverse mass
        // 1, inverse inertia 6, rB = (-0.5, -0.5) and normal (0, 1), rnB is -0.5, the denominator
        // 1 + 6 * 0.25 = 2.5 and the mass 0.4.
        float32 rnA = peCross(rA, normal);
        float32 rnB = peCross(rB, normal);
        // Inverted for the whole bundle at once (peInvertMasses).
        cp->normalMass[lane] = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
        float32 rtA = peCross(rA, tangent);
        float32 rtB = peCross(rB, tangent);
        cp->tangentMass[lane] = mA + mB + iA * rtA * rtA + iB * rtB * rtB;

        if (extras != nullptr)
        {
            // Normal speed before the step's solving, negative while closing. The restitution pass
            // aims at its opposite times the restitution: -4 with restitution 0.5 asks for 2
            // apart.
            peVec2 dv = vB + peCross(wB, rB) - vA - peCross(wA, rA);
            extras->points[j].approachSpeed[lane] = peDot(dv, normal);
        }

        // The manifold keeps impulses on the scale of a whole step, and the bundle those of one
        // sub-step: 8 with 4 sub-steps and a dtRatio of 1 becomes 2.
        cp->normalImpulse[lane] = warmShare * manifold.points[j].normalImpulse;
        cp->tangentImpulse[lane] = warmShare * manifold.points[j].tangentImpulse;
        cp->active[lane] = 1;
    }
    // A bundle with all lanes in use was not cleared beforehand, so the missing points must be
    // zeroed here; the kernels read them whenever another lane has the point.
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
        // Active points already got their approach speed above.
        if (j >= pointCount)
        {
            ep.approachSpeed[lane] = 0.0f;
        }
        // Totals and largest impulses build up over the passes of the step, so they have to begin
        // at zero.
        ep.totalNormalImpulse[lane] = 0.0f;
        ep.totalTangentImpulse[lane] = 0.0f;
        ep.largestImpulse[lane] = 0.0f;
    }
}

// Applies the impulses the bundles hold at the moment: the scaled ones from set-up at first, and
// after a Solve those it left.
void peSoftContactSolver::WarmStart()
{
    PassContext context = PassContext();
    context.pass = Pass::warmStart;
    RunPass(context);
}

// One pass over all contacts, with or without the springs' push, followed by the chains on the
// velocities it leaves.
void peSoftContactSolver::Solve(const peSoftCoefficients& softness,
                                const peSoftCoefficients& staticSoftness, float32 inv_h,
                                bool useBias, bool endsSubStep)
{
    PassContext context = PassContext();
    context.pass = useBias ? Pass::solve : Pass::relax;
    context.softness = softness;
    context.staticSoftness = staticSoftness;
    context.inv_h = inv_h;
    // Only the pass that ends a sub-step adds to the totals; adding after the others too would
    // count the same held impulse several times.
    context.accumulate = endsSubStep && m_reports;
    RunPass(context);
    if (m_chains->HasChains())
    {
        peContactChainPass chains;
        chains.velocities = m_velocities;
        chains.positions = m_positions;
        chains.startPositions = m_startPositions;
        chains.inv_h = inv_h;
        chains.biasRate = softness.biasRate;
        chains.staticBiasRate = staticSoftness.biasRate;
        chains.pushoutSpeed = m_pushoutSpeed;
        chains.useBias = useBias;
        chains.accumulate = context.accumulate;
        m_chains->Solve(chains);
    }
}

// Runs after the step's Solve calls, since a point whose largest impulse is still zero is taken as
// never hit. Closing speeds below the threshold get no bounce: with threshold 1, an approach of
// -0.5 is left at rest.
void peSoftContactSolver::ApplyRestitution(float32 threshold)
{
    PassContext context = PassContext();
    context.pass = Pass::restitution;
    context.threshold = threshold;
    RunPass(context);
}

// Runs one task's share of one colour. start and end count from the colour's first bundle, hence
// the added pass->first.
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
    // The kernels switch on this number (0 warm start, 1 solve, 2 relax, 3 restitution), so the
    // order of the Pass values must match theirs.
    int32 kind = int32(pass->pass);
    if (pass->scalar)
    {
        peRunBundles<peScalarLanes>(run, kind, pass->accumulate, k, pass->threshold);
        return;
    }
#if defined(PENDRA_SOFT_LANES_PAIRS)
    if (pass->paired)
    {
        // Moves the start past the bundles done in pairs, and the call below takes what is left:
        // of bundles 10 to 14, the pairs do 10 to 13 and return 14.
        run.start = peRunPairedBundles(run, kind, pass->accumulate, k, pass->threshold);
    }
#endif
    peRunBundles<peBuildLanes>(run, kind, pass->accumulate, k, pass->threshold);
}

// Takes the colours strictly one after another, because a body may have contacts in several of
// them; within a colour the bundles may run side by side. The context is a copy, so the fields
// filled in here do not reach the caller's.
void peSoftContactSolver::RunPass(PassContext context)
{
    context.solver = this;
    // Read once, so that a change from another thread cannot switch lanes between two colours of a
    // pass.
    int32 lanes = pe_softLaneKind.load(std::memory_order_relaxed);
    context.scalar = lanes == int32(peSoftLaneKind::scalar);
    bool pairs = lanes == int32(peSoftLaneKind::build) && peSoftPairsAvailable();
    for (int32 colour = 0; colour <= pe_colourLimit; ++colour)
    {
        int32 first = m_bundleStarts[colour];
        int32 count = m_bundleStarts[colour + 1] - first;
        if (count == 0)
        {
            continue;
        }
        context.first = first;
        // The overflow's bundles share bodies: one after another.
        context.paired = pairs && colour < pe_colourLimit;
        // Below a few hundred constraints handing out the work costs more than it saves; a
        // worker gets a few large ranges rather than many small ones.
        bool sideBySide = m_tasks != nullptr && colour < pe_colourLimit &&
                          count * pe_laneCount >= pe_parallelColourMinimum;
        if (sideBySide)
        {
            int32 workers = m_tasks->GetWorkerCount();
            // Aims at two ranges per worker, but at least 16 bundles each: 200 bundles on 4
            // workers give 25, and 64 bundles give 16 instead of 8.
            int32 range = peMax(16, (count + 2 * workers - 1) / (2 * workers));
            peRunTask(m_tasks, RunRange, count, range, &context);
        }
        else
        {
            RunRange(0, count, &context);
        }
    }
}

// Needed before the next step's set-up, which warm starts from what the manifolds hold.
void peSoftContactSolver::StoreImpulses()
{
    RunBundles(StoreRange);
}

void peSoftContactSolver::StoreRange(int32 start, int32 end, void* context)
{
    const peSoftContactSolver* solver = static_cast<const peSoftContactSolver*>(context);
    // Undoes the split made at set-up: an impulse of 2 in one of 4 sub-steps is stored as 8.
    const float32 subSteps = float32(solver->m_subSteps);
    int32 colour = 0;
    for (int32 b = start; b < end; ++b)
    {
        while (solver->m_bundleStarts[colour + 1] <= b)
        {
            ++colour;
        }
        int32 stride = colour < pe_colourLimit ? pe_laneCount : 1;
        int32 first =
            solver->m_colourStarts[colour] + (b - solver->m_bundleStarts[colour]) * stride;
        // Finds the lanes in use just as PrepareBundles does; the others have no entry in the
        // order.
        int32 used = peMin(stride, solver->m_colourStarts[colour + 1] - first);
        const peSoftContactBundle& sc = solver->m_bundles[b];
        for (int32 lane = 0; lane < used; ++lane)
        {
            // The contacts lie scattered: the manifold a few places ahead is asked for now.
            constexpr int32 distance = 8;
            if (first + lane + distance < solver->m_count)
            {
                // The second argument asks for the cache line for writing.
                __builtin_prefetch(
                    solver->m_contacts[solver->m_order[first + lane + distance]]->GetManifold(), 1);
            }
            peManifold* manifold = solver->m_contacts[solver->m_order[first + lane]]->GetManifold();
            for (int32 j = 0; j < manifold->pointCount; ++j)
            {
                // This is the last impulse times the number of sub-steps, an estimate for the next
                // warm start; the sum really applied is what Report hands out.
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
    // The extras may exist merely because a contact bounces, and their totals then miss the solve
    // passes, so a null test would not be enough.
    peAssert(m_reports, "the soft contact solver was told that no one reads its impulses");
    for (int32 i = 0; i < m_count; ++i)
    {
        // Going through the contacts rather than the bundles keeps the listener's calls in the
        // order of m_contacts, whatever the colouring.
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
                // The count reaches one past the last active point.
                pointCount = j + 1;
            }
        }
        impulse.count = pointCount;
        // The impulse is a local of this turn of the loop, so a listener that wants it later has
        // to copy it.
        listener->PostSolve(m_contacts[i], &impulse);
    }
}
