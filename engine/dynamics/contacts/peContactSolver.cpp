#include "engine/dynamics/contacts/peContactSolver.h"

#include "engine/collision/peShape.h"
#include "engine/common/pePrefetch.h"
#include "engine/common/peStackAllocator.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/joints/peJointSolverMath.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"

#include <cstring>

namespace
{

// Beyond this ratio of k11² to det(K) the two-point block is too badly
// conditioned to invert reliably; the pair is then solved as one point.
constexpr float32 pe_blockSolverConditionLimit = 1000.0f;

// Where one point of a position record lies at the current positions.
struct pePositionPoint
{
    peVec2 normal; ///< from A to B
    peVec2 point;
    float32 separation; ///< negative when overlapping (metres)
};

pePositionPoint peEvaluatePositionPoint(const peContactPositionRecord* pc, const peTransform& xfA,
                                        const peTransform& xfB, int32 index)
{
    peAssert(pc->pointCount > 0, "position record without points");

    pePositionPoint result;
    switch (pc->kind)
    {
    case peManifold::e_circles:
    {
        peVec2 pointA = peMul(xfA, pc->localPoint);
        peVec2 pointB = peMul(xfB, pc->localPoints[0]);
        result.normal = pointB - pointA;
        result.normal.Normalize();
        result.point = 0.5f * (pointA + pointB);
        result.separation = peDot(pointB - pointA, result.normal) - pc->radiusA - pc->radiusB;
    }
    break;

    case peManifold::e_faceA:
    {
        result.normal = peMul(xfA.q, pc->localNormal);
        peVec2 planePoint = peMul(xfA, pc->localPoint);
        peVec2 clipPoint = peMul(xfB, pc->localPoints[index]);
        result.separation =
            peDot(clipPoint - planePoint, result.normal) - pc->radiusA - pc->radiusB;
        result.point = clipPoint;
    }
    break;

    case peManifold::e_faceB:
    {
        result.normal = peMul(xfB.q, pc->localNormal);
        peVec2 planePoint = peMul(xfB, pc->localPoint);
        peVec2 clipPoint = peMul(xfA, pc->localPoints[index]);
        result.separation =
            peDot(clipPoint - planePoint, result.normal) - pc->radiusA - pc->radiusB;
        result.point = clipPoint;

        // The reference face is on B; the solver wants the normal from A to B.
        result.normal = -result.normal;
    }
    break;
    }
    return result;
}

// The transform of a body origin from its centre of mass and angle.
PE_FORCE_INLINE peTransform peBodyTransform(const peVec2& center, float32 angle,
                                            const peVec2& localCenter)
{
    peTransform xf;
    xf.q.Set(angle);
    xf.p = center - peMul(xf.q, localCenter);
    return xf;
}

// The same with the rotation taken from the cache when it was last computed for the same
// angle, bit for bit: while the velocities are set up every body keeps its angle, so each
// body's sine and cosine are computed once instead of once per contact.
PE_FORCE_INLINE peTransform peBodyTransform(const peVec2& center, float32 angle,
                                            const peVec2& localCenter, peCachedRotation* cache)
{
    uint32 bits;
    memcpy(&bits, &angle, sizeof(bits));
    if (!cache->valid || cache->angleBits != bits)
    {
        cache->q.Set(angle);
        cache->angleBits = bits;
        cache->valid = true;
    }
    peTransform xf;
    xf.q = cache->q;
    xf.p = center - peMul(xf.q, localCenter);
    return xf;
}

// One pass of overlap correction over all records; returns the deepest
// separation seen. With moveAll false only the bodies at island indices
// toiIndexA and toiIndexB move, every other body acts as fixed.
float32 peCorrectPositions(const peContactPositionRecord* records, int32 count,
                           peSolverPosition* positions, peCachedRotation* rotations, float32 rate,
                           bool moveAll, int32 toiIndexA, int32 toiIndexB)
{
    float32 minSeparation = 0.0f;

    for (int32 i = 0; i < count; ++i)
    {
        const peContactPositionRecord* pc = records + i;

        int32 indexA = pc->bodyA.index;
        int32 indexB = pc->bodyB.index;
        int32 pointCount = pc->pointCount;

        // The bodies that do not move here act as infinitely heavy.
        peJointBodyCache a = pc->bodyA;
        if (!(moveAll || indexA == toiIndexA || indexA == toiIndexB))
        {
            a.invMass = 0.0f;
            a.invI = 0.0f;
        }
        peJointBodyCache b = pc->bodyB;
        if (!(moveAll || indexB == toiIndexA || indexB == toiIndexB))
        {
            b.invMass = 0.0f;
            b.invI = 0.0f;
        }

        peVec2 cA = positions[indexA].c;
        float32 aA = positions[indexA].a;
        peVec2 cB = positions[indexB].c;
        float32 aB = positions[indexB].a;

        for (int32 j = 0; j < pointCount; ++j)
        {
            // Other bodies turn at nearly every point, so checking their cache would not pay.
            peTransform xfA = pc->steadyA
                                  ? peBodyTransform(cA, aA, a.localCenter, rotations + indexA)
                                  : peBodyTransform(cA, aA, a.localCenter);
            peTransform xfB = pc->steadyB
                                  ? peBodyTransform(cB, aB, b.localCenter, rotations + indexB)
                                  : peBodyTransform(cB, aB, b.localCenter);

            pePositionPoint where = peEvaluatePositionPoint(pc, xfA, xfB, j);
            peVec2 normal = where.normal;
            peVec2 rA = where.point - cA;
            peVec2 rB = where.point - cB;

            minSeparation = peMin(minSeparation, where.separation);

            // Leave the slop so contacts stay touching; bound the push per iteration.
            float32 C = peClamp(rate * (where.separation + pe_linearTolerance),
                                -pe_linearCorrectionLimit, 0.0f);

            float32 rnA = peCross(rA, normal);
            float32 rnB = peCross(rB, normal);
            float32 K = a.invMass + b.invMass + a.invI * rnA * rnA + b.invI * rnB * rnB;

            float32 impulse = K > 0.0f ? -C / K : 0.0f;
            peApplyPointImpulse(impulse * normal, a, b, rA, rB, cA, aA, cB, aB);
        }

        positions[indexA].c = cA;
        positions[indexA].a = aA;
        positions[indexB].c = cB;
        positions[indexB].a = aB;
    }

    return minSeparation;
}

// Relative velocity of B against A at one contact point.
peVec2 peRelativeVelocity(const peContactSolverPoint* cp, const peVec2& vA, float32 wA,
                          const peVec2& vB, float32 wB)
{
    return vB + peCross(wB, cp->rB) - vA - peCross(wA, cp->rA);
}

} // namespace

peContactSolver::peContactSolver(peContactSolverDef* def)
{
    m_step = def->step;
    m_allocator = def->allocator;
    m_count = def->count;
    m_positionConstraints = static_cast<peContactPositionRecord*>(
        m_allocator->Allocate(m_count * int32(sizeof(peContactPositionRecord))));
    m_velocityConstraints = static_cast<peContactVelocityConstraint*>(
        m_allocator->Allocate(m_count * int32(sizeof(peContactVelocityConstraint))));
    m_positions = def->positions;
    m_velocities = def->velocities;
    m_contacts = def->contacts;
    m_bodyCount = def->bodyCount;
    m_rotations = static_cast<peCachedRotation*>(
        m_allocator->Allocate(m_bodyCount * int32(sizeof(peCachedRotation))));
    for (int32 i = 0; i < m_bodyCount; ++i)
    {
        m_rotations[i].valid = false;
    }

    for (int32 i = 0; i < m_count; ++i)
    {
        // Each contact leads to two fixtures, and they to shapes and bodies: each level is
        // asked for once the one before it has had time to arrive.
        pePrefetchAhead(m_contacts, i + pe_prefetchDistance, m_count);
        if (i + pe_prefetchDistance / 2 < m_count)
        {
            const peContact* ahead = m_contacts[i + pe_prefetchDistance / 2];
            pePrefetch(ahead->m_fixtureA);
            pePrefetch(ahead->m_fixtureB);
        }
        if (i + pe_prefetchDistance / 4 < m_count)
        {
            const peContact* ahead = m_contacts[i + pe_prefetchDistance / 4];
            pePrefetch(ahead->m_fixtureA->GetBody());
            pePrefetch(ahead->m_fixtureA->GetShape());
            pePrefetch(ahead->m_fixtureB->GetBody());
            pePrefetch(ahead->m_fixtureB->GetShape());
        }

        peContact* contact = m_contacts[i];

        peFixture* fixtureA = contact->m_fixtureA;
        peFixture* fixtureB = contact->m_fixtureB;
        const peShape* shapeA = fixtureA->GetShape();
        const peShape* shapeB = fixtureB->GetShape();
        const peBody* bodyA = fixtureA->GetBody();
        const peBody* bodyB = fixtureB->GetBody();
        const peManifold* manifold = contact->GetManifold();

        // May be 0: a contact whose sensor switch went off while its bodies
        // slept is touching without points until its next update.
        int32 pointCount = manifold->pointCount;

        peContactVelocityConstraint* vc = m_velocityConstraints + i;
        vc->friction = contact->m_friction;
        vc->restitution = contact->m_restitution;
        vc->tangentSpeed = contact->m_tangentSpeed;
        peJointBodyCache cacheA = {bodyA->m_islandIndex, bodyA->m_sweep.localCenter,
                                   bodyA->m_invMass, bodyA->m_invI};
        peJointBodyCache cacheB = {bodyB->m_islandIndex, bodyB->m_sweep.localCenter,
                                   bodyB->m_invMass, bodyB->m_invI};
        vc->bodyA = cacheA;
        vc->bodyB = cacheB;
        vc->contactIndex = i;
        vc->pointCount = pointCount;
        vc->K.SetZero();
        vc->normalMass.SetZero();

        peContactPositionRecord* pc = m_positionConstraints + i;
        pc->bodyA = cacheA;
        pc->bodyB = cacheB;
        pc->localNormal = manifold->localNormal;
        pc->localPoint = manifold->localPoint;
        pc->pointCount = pointCount;
        pc->radiusA = shapeA->m_radius;
        pc->radiusB = shapeB->m_radius;
        pc->kind = manifold->kind;
        pc->steadyA = shapeA->GetType() == peShape::e_circle || bodyA->m_invI == 0.0f;
        pc->steadyB = shapeB->GetType() == peShape::e_circle || bodyB->m_invI == 0.0f;

        for (int32 j = 0; j < pointCount; ++j)
        {
            const peManifoldEntry* mp = manifold->points + j;
            peContactSolverPoint* vcp = vc->points + j;

            if (m_step.warmStarting)
            {
                vcp->normalImpulse = m_step.dtRatio * mp->normalImpulse;
                vcp->tangentImpulse = m_step.dtRatio * mp->tangentImpulse;
            }
            else
            {
                vcp->normalImpulse = 0.0f;
                vcp->tangentImpulse = 0.0f;
            }

            vcp->rA.SetZero();
            vcp->rB.SetZero();
            vcp->normalMass = 0.0f;
            vcp->tangentMass = 0.0f;
            vcp->velocityBias = 0.0f;

            pc->localPoints[j] = mp->localPoint;
        }
    }
}

peContactSolver::~peContactSolver()
{
    m_allocator->Free(m_rotations);
    m_allocator->Free(m_velocityConstraints);
    m_allocator->Free(m_positionConstraints);
}

void peContactSolver::InitializeVelocityConstraints()
{
    for (int32 i = 0; i < m_count; ++i)
    {
        peContactVelocityConstraint* vc = m_velocityConstraints + i;
        const peContactPositionRecord* pc = m_positionConstraints + i;
        // The position record holds the manifold's geometry: the contact itself stays cold.
        peManifold manifold;
        manifold.kind = pc->kind;
        manifold.pointCount = pc->pointCount;
        manifold.localNormal = pc->localNormal;
        manifold.localPoint = pc->localPoint;
        for (int32 j = 0; j < pc->pointCount; ++j)
        {
            manifold.points[j].localPoint = pc->localPoints[j];
        }

        int32 indexA = vc->bodyA.index;
        int32 indexB = vc->bodyB.index;
        float32 mA = vc->bodyA.invMass;
        float32 mB = vc->bodyB.invMass;
        float32 iA = vc->bodyA.invI;
        float32 iB = vc->bodyB.invI;

        peVec2 cA = m_positions[indexA].c;
        float32 aA = m_positions[indexA].a;
        peVec2 vA = m_velocities[indexA].v;
        float32 wA = m_velocities[indexA].w;

        peVec2 cB = m_positions[indexB].c;
        float32 aB = m_positions[indexB].a;
        peVec2 vB = m_velocities[indexB].v;
        float32 wB = m_velocities[indexB].w;

        peTransform xfA = peBodyTransform(cA, aA, pc->bodyA.localCenter, m_rotations + indexA);
        peTransform xfB = peBodyTransform(cB, aB, pc->bodyB.localCenter, m_rotations + indexB);

        // Zeroed: without points Initialize leaves it untouched.
        peWorldManifold worldManifold = {};
        worldManifold.Initialize(&manifold, xfA, pc->radiusA, xfB, pc->radiusB);

        vc->normal = worldManifold.normal;
        peVec2 tangent = peCross(vc->normal, 1.0f);

        int32 pointCount = vc->pointCount;
        for (int32 j = 0; j < pointCount; ++j)
        {
            peContactSolverPoint* vcp = vc->points + j;

            vcp->rA = worldManifold.points[j] - cA;
            vcp->rB = worldManifold.points[j] - cB;

            float32 rnA = peCross(vcp->rA, vc->normal);
            float32 rnB = peCross(vcp->rB, vc->normal);
            float32 kNormal = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            vcp->normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;

            float32 rtA = peCross(vcp->rA, tangent);
            float32 rtB = peCross(vcp->rB, tangent);
            float32 kTangent = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
            vcp->tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;

            // Only a real impact bounces; slow approaches stay inelastic so
            // resting contacts do not jitter.
            vcp->velocityBias = 0.0f;
            float32 vRel = peDot(vc->normal, peRelativeVelocity(vcp, vA, wA, vB, wB));
            if (vRel < -pe_restitutionThreshold)
            {
                vcp->velocityBias = -vc->restitution * vRel;
            }
        }

        if (vc->pointCount == 2)
        {
            const peContactSolverPoint* vcp1 = vc->points + 0;
            const peContactSolverPoint* vcp2 = vc->points + 1;

            float32 rn1A = peCross(vcp1->rA, vc->normal);
            float32 rn1B = peCross(vcp1->rB, vc->normal);
            float32 rn2A = peCross(vcp2->rA, vc->normal);
            float32 rn2B = peCross(vcp2->rB, vc->normal);

            float32 k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
            float32 k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
            float32 k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;

            if (k11 * k11 < pe_blockSolverConditionLimit * (k11 * k22 - k12 * k12))
            {
                vc->K.ex.Set(k11, k12);
                vc->K.ey.Set(k12, k22);
                vc->normalMass = vc->K.GetInverse();
            }
            else
            {
                // The points are nearly redundant; solving one of them is enough.
                vc->pointCount = 1;
            }
        }
    }
}

void peContactSolver::WarmStart()
{
    for (int32 i = 0; i < m_count; ++i)
    {
        const peContactVelocityConstraint* vc = m_velocityConstraints + i;

        const peJointBodyCache& a = vc->bodyA;
        const peJointBodyCache& b = vc->bodyB;
        int32 indexA = a.index;
        int32 indexB = b.index;
        int32 pointCount = vc->pointCount;

        peVec2 vA = m_velocities[indexA].v;
        float32 wA = m_velocities[indexA].w;
        peVec2 vB = m_velocities[indexB].v;
        float32 wB = m_velocities[indexB].w;

        peVec2 normal = vc->normal;
        peVec2 tangent = peCross(normal, 1.0f);

        for (int32 j = 0; j < pointCount; ++j)
        {
            const peContactSolverPoint* vcp = vc->points + j;
            peVec2 P = vcp->normalImpulse * normal + vcp->tangentImpulse * tangent;
            peApplyPointImpulse(P, a, b, vcp->rA, vcp->rB, vA, wA, vB, wB);
        }

        m_velocities[indexA].v = vA;
        m_velocities[indexA].w = wA;
        m_velocities[indexB].v = vB;
        m_velocities[indexB].w = wB;
    }
}

void peContactSolver::SolveVelocityConstraints()
{
    // The island lists a body's contacts one after another, so a contact mostly shares a body
    // with the one before. That body's velocity is taken from the registers it is still in:
    // reading back the store just made would add the store's forwarding delay to the chain of
    // dependent arithmetic that runs from contact to contact.
    int32 lastA = -1;
    int32 lastB = -1;
    peVec2 lastVA = peVec2_zero;
    peVec2 lastVB = peVec2_zero;
    float32 lastWA = 0.0f;
    float32 lastWB = 0.0f;

    for (int32 i = 0; i < m_count; ++i)
    {
        peContactVelocityConstraint* vc = m_velocityConstraints + i;

        const peJointBodyCache& a = vc->bodyA;
        const peJointBodyCache& b = vc->bodyB;
        int32 indexA = a.index;
        int32 indexB = b.index;
        int32 pointCount = vc->pointCount;

        // A body mostly keeps its side from one contact to the next; that side is tried first.
        // Written out for both sides: through a shared helper the compiler kept a velocity on
        // the stack, which puts a store and a load back on the chain.
        peVec2 vA, vB;
        float32 wA, wB;
        if (indexA == lastA)
        {
            vA = lastVA;
            wA = lastWA;
        }
        else if (indexA == lastB)
        {
            vA = lastVB;
            wA = lastWB;
        }
        else
        {
            vA = m_velocities[indexA].v;
            wA = m_velocities[indexA].w;
        }
        if (indexB == lastB)
        {
            vB = lastVB;
            wB = lastWB;
        }
        else if (indexB == lastA)
        {
            vB = lastVA;
            wB = lastWA;
        }
        else
        {
            vB = m_velocities[indexB].v;
            wB = m_velocities[indexB].w;
        }

        peVec2 normal = vc->normal;
        peVec2 tangent = peCross(normal, 1.0f);
        float32 friction = vc->friction;

        // A constraint without points applies nothing.
        peAssert(pointCount <= 2, "a contact constraint has at most two points");

        // Friction first: its bound depends on the normal impulse, and
        // non-penetration matters more, so the normal pass gets the last word.
        for (int32 j = 0; j < pointCount; ++j)
        {
            peContactSolverPoint* vcp = vc->points + j;

            peVec2 dv = peRelativeVelocity(vcp, vA, wA, vB, wB);
            float32 vt = peDot(dv - vc->tangentSpeed * tangent, tangent);
            float32 lambda = -vcp->tangentMass * vt;

            float32 maxFriction = friction * vcp->normalImpulse;
            float32 newImpulse = peClamp(vcp->tangentImpulse + lambda, -maxFriction, maxFriction);
            lambda = newImpulse - vcp->tangentImpulse;
            vcp->tangentImpulse = newImpulse;

            peVec2 P = lambda * tangent;
            peApplyPointImpulse(P, a, b, vcp->rA, vcp->rB, vA, wA, vB, wB);
        }

        if (pointCount == 1)
        {
            peContactSolverPoint* vcp = vc->points + 0;

            peVec2 dv = peRelativeVelocity(vcp, vA, wA, vB, wB);
            float32 vn = peDot(dv, normal);
            float32 lambda = -vcp->normalMass * (vn - vcp->velocityBias);

            // The accumulated impulse may only push.
            float32 newImpulse = peMax(vcp->normalImpulse + lambda, 0.0f);
            lambda = newImpulse - vcp->normalImpulse;
            vcp->normalImpulse = newImpulse;

            peVec2 P = lambda * normal;
            peApplyPointImpulse(P, a, b, vcp->rA, vcp->rB, vA, wA, vB, wB);
        }
        else if (pointCount == 2)
        {
            // Both points at once: a linear complementarity problem in two
            // unknowns, solved by trying each set of active points in turn.
            peContactSolverPoint* cp1 = vc->points + 0;
            peContactSolverPoint* cp2 = vc->points + 1;

            peVec2 accumulated(cp1->normalImpulse, cp2->normalImpulse);
            peAssert(accumulated.x >= 0.0f && accumulated.y >= 0.0f,
                     "accumulated normal impulses are never negative");

            float32 vn1 = peDot(peRelativeVelocity(cp1, vA, wA, vB, wB), normal);
            float32 vn2 = peDot(peRelativeVelocity(cp2, vA, wA, vB, wB), normal);

            peVec2 bias(vn1 - cp1->velocityBias, vn2 - cp2->velocityBias);
            bias -= peMul(vc->K, accumulated);

            peVec2 x;
            bool solved = false;

            // Case 1: both points push.
            x = -peMul(vc->normalMass, bias);
            if (x.x >= 0.0f && x.y >= 0.0f)
            {
                solved = true;
            }

            // Case 2: only point 1 pushes; point 2 must be separating.
            if (solved == false)
            {
                x.x = -cp1->normalMass * bias.x;
                x.y = 0.0f;
                vn2 = vc->K.ex.y * x.x + bias.y;
                solved = x.x >= 0.0f && vn2 >= 0.0f;
            }

            // Case 3: only point 2 pushes; point 1 must be separating.
            if (solved == false)
            {
                x.x = 0.0f;
                x.y = -cp2->normalMass * bias.y;
                vn1 = vc->K.ey.x * x.y + bias.x;
                solved = x.y >= 0.0f && vn1 >= 0.0f;
            }

            // Case 4: neither pushes; both must be separating.
            if (solved == false)
            {
                x.x = 0.0f;
                x.y = 0.0f;
                solved = bias.x >= 0.0f && bias.y >= 0.0f;
            }

            if (solved)
            {
                peVec2 d = x - accumulated;
                peVec2 P1 = d.x * normal;
                peVec2 P2 = d.y * normal;
                peApplyLeverImpulse(P1 + P2, peCross(cp1->rA, P1) + peCross(cp2->rA, P2),
                                    peCross(cp1->rB, P1) + peCross(cp2->rB, P2), a, b, vA, wA, vB,
                                    wB);

                cp1->normalImpulse = x.x;
                cp2->normalImpulse = x.y;
            }
        }

        m_velocities[indexA].v = vA;
        m_velocities[indexA].w = wA;
        m_velocities[indexB].v = vB;
        m_velocities[indexB].w = wB;

        lastA = indexA;
        lastVA = vA;
        lastWA = wA;
        lastB = indexB;
        lastVB = vB;
        lastWB = wB;
    }
}

void peContactSolver::StoreImpulses()
{
    for (int32 i = 0; i < m_count; ++i)
    {
        pePrefetchAhead(m_contacts, i + pe_prefetchDistance, m_count);
        const peContactVelocityConstraint* vc = m_velocityConstraints + i;
        peManifold* manifold = m_contacts[vc->contactIndex]->GetManifold();

        for (int32 j = 0; j < vc->pointCount; ++j)
        {
            manifold->points[j].normalImpulse = vc->points[j].normalImpulse;
            manifold->points[j].tangentImpulse = vc->points[j].tangentImpulse;
        }
    }
}

bool peContactSolver::SolvePositionConstraints()
{
    float32 minSeparation =
        peCorrectPositions(m_positionConstraints, m_count, m_positions, m_rotations,
                           pe_positionCorrectionRate, true, -1, -1);

    // Accept a little more than the slop: the correction never removes it all.
    return minSeparation >= -3.0f * pe_linearTolerance;
}

bool peContactSolver::SolveTOIPositionConstraints(int32 toiIndexA, int32 toiIndexB)
{
    float32 minSeparation =
        peCorrectPositions(m_positionConstraints, m_count, m_positions, m_rotations,
                           pe_toiPositionCorrectionRate, false, toiIndexA, toiIndexB);

    // The impact bodies must end up nearly touching, or they would tunnel again.
    return minSeparation >= -1.5f * pe_linearTolerance;
}
