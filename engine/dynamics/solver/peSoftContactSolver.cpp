#include "engine/dynamics/solver/peSoftContactSolver.h"

#include "engine/collision/peShape.h"
#include "engine/common/peStackAllocator.h"
#include "engine/common/peTaskSystem.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peIsland.h"
#include "engine/dynamics/peWorldCallbacks.h"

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

// Applies impulse P at the contact point: P acts on body B, its reaction on body A.
void peApplyContactImpulse(const peSoftContact& sc, const peSoftContactPoint& cp, const peVec2& P,
                           peVec2& vA, float32& wA, peVec2& vB, float32& wB)
{
    vA -= sc.invMassA * P;
    wA -= sc.invIA * peCross(cp.rA, P);
    vB += sc.invMassB * P;
    wB += sc.invIB * peCross(cp.rB, P);
}

// Constraints in a colour below which it is solved on the calling thread, and the fewest a
// worker is handed at once.
constexpr int32 pe_parallelColourMinimum = 256;
constexpr int32 pe_parallelColourRange = 64;

float32 peInverseOrZero(float32 x)
{
    return x > 0.0f ? 1.0f / x : 0.0f;
}

} // namespace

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
    m_constraints =
        static_cast<peSoftContact*>(m_allocator->Allocate(m_count * int32(sizeof(peSoftContact))));
    m_startPositions = static_cast<peSolverPosition*>(
        m_allocator->Allocate(m_bodyCount * int32(sizeof(peSolverPosition))));
    for (int32 i = 0; i < m_bodyCount; ++i)
    {
        m_startPositions[i] = m_positions[i];
    }
    Prepare(def);
    peColourContacts(m_constraints, m_count, m_bodyCount, m_allocator, &m_colouring);
}

peSoftContactSolver::~peSoftContactSolver()
{
    peFreeColouring(&m_colouring, m_allocator);
    m_allocator->Free(m_startPositions);
    m_allocator->Free(m_constraints);
}

void peSoftContactSolver::Prepare(const peSoftContactSolverDef& def)
{
    // Warm starting spreads the last step's impulse evenly over this step's sub-steps.
    float32 warmShare = def.warmStarting ? def.dtRatio / float32(def.subSteps) : 0.0f;

    for (int32 i = 0; i < m_count; ++i)
    {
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

        peSoftContact* sc = m_constraints + i;
        sc->indexA = a.index;
        sc->indexB = b.index;
        sc->invMassA = a.invMass;
        sc->invIA = a.invI;
        sc->invMassB = b.invMass;
        sc->invIB = b.invI;
        sc->friction = contact->GetFriction();
        sc->restitution = contact->GetRestitution();
        sc->tangentSpeed = contact->GetTangentSpeed();
        // May be 0: a contact whose sensor switch went off while its bodies slept is
        // touching without points until its next update.
        sc->pointCount = manifold.pointCount;

        const peTransform& xfA = bodyA->GetTransform();
        const peTransform& xfB = bodyB->GetTransform();
        peVec2 normal =
            manifold.pointCount > 0 ? peManifoldNormal(manifold, xfA, xfB) : peVec2(1.0f, 0.0f);
        sc->normal = normal;
        peVec2 tangent = peCross(normal, 1.0f);

        peVec2 cA = m_positions[a.index].c;
        peVec2 cB = m_positions[b.index].c;
        peVec2 vA = m_velocities[a.index].v;
        float32 wA = m_velocities[a.index].w;
        peVec2 vB = m_velocities[b.index].v;
        float32 wB = m_velocities[b.index].w;

        for (int32 j = 0; j < sc->pointCount; ++j)
        {
            peStartPoint start = peManifoldPoint(manifold, xfA, radiusA, xfB, radiusB, normal, j);
            peSoftContactPoint* cp = sc->points + j;
            cp->rA = start.point - cA;
            cp->rB = start.point - cB;
            // The springs aim at the engine's usual small overlap, so that resting contacts
            // keep touching and keep their manifolds.
            cp->baseSeparation = start.separation + pe_linearTolerance;

            float32 rnA = peCross(cp->rA, normal);
            float32 rnB = peCross(cp->rB, normal);
            cp->normalMass =
                peInverseOrZero(a.invMass + b.invMass + a.invI * rnA * rnA + b.invI * rnB * rnB);
            float32 rtA = peCross(cp->rA, tangent);
            float32 rtB = peCross(cp->rB, tangent);
            cp->tangentMass =
                peInverseOrZero(a.invMass + b.invMass + a.invI * rtA * rtA + b.invI * rtB * rtB);

            peVec2 dv = vB + peCross(wB, cp->rB) - vA - peCross(wA, cp->rA);
            cp->approachSpeed = peDot(dv, normal);

            cp->normalImpulse = warmShare * manifold.points[j].normalImpulse;
            cp->tangentImpulse = warmShare * manifold.points[j].tangentImpulse;
            cp->totalNormalImpulse = 0.0f;
            cp->totalTangentImpulse = 0.0f;
            cp->largestImpulse = 0.0f;
        }
    }
}

void peSoftContactSolver::WarmStart()
{
    PassContext context = PassContext();
    context.pass = Pass::warmStart;
    RunPass(context);
}

void peSoftContactSolver::WarmStartContact(peSoftContact* sc)
{
    peVec2 vA = m_velocities[sc->indexA].v;
    float32 wA = m_velocities[sc->indexA].w;
    peVec2 vB = m_velocities[sc->indexB].v;
    float32 wB = m_velocities[sc->indexB].w;
    peVec2 tangent = peCross(sc->normal, 1.0f);

    for (int32 j = 0; j < sc->pointCount; ++j)
    {
        const peSoftContactPoint* cp = sc->points + j;
        peApplyContactImpulse(*sc, *cp,
                              cp->normalImpulse * sc->normal + cp->tangentImpulse * tangent, vA, wA,
                              vB, wB);
    }

    WriteVelocities(sc, vA, wA, vB, wB);
}

void peSoftContactSolver::Solve(const peSoftCoefficients& softness,
                                const peSoftCoefficients& staticSoftness, float32 inv_h,
                                bool useBias)
{
    PassContext context = PassContext();
    context.pass = Pass::solve;
    context.softness = softness;
    context.staticSoftness = staticSoftness;
    context.inv_h = inv_h;
    context.useBias = useBias;
    RunPass(context);
}

void peSoftContactSolver::SolveContact(peSoftContact* sc, const peSoftCoefficients& softness,
                                       float32 inv_h, bool useBias)
{
    int32 indexA = sc->indexA;
    int32 indexB = sc->indexB;

    peVec2 vA = m_velocities[indexA].v;
    float32 wA = m_velocities[indexA].w;
    peVec2 vB = m_velocities[indexB].v;
    float32 wB = m_velocities[indexB].w;

    // How far each body moved and turned since the step's start.
    peVec2 dcA = m_positions[indexA].c - m_startPositions[indexA].c;
    float32 daA = m_positions[indexA].a - m_startPositions[indexA].a;
    peVec2 dcB = m_positions[indexB].c - m_startPositions[indexB].c;
    float32 daB = m_positions[indexB].a - m_startPositions[indexB].a;

    peVec2 normal = sc->normal;
    peVec2 tangent = peCross(normal, 1.0f);

    for (int32 j = 0; j < sc->pointCount; ++j)
    {
        peSoftContactPoint* cp = sc->points + j;

        peVec2 movement = dcB + peCross(daB, cp->rB) - dcA - peCross(daA, cp->rA);
        float32 separation = cp->baseSeparation + peDot(movement, normal);

        float32 bias = 0.0f;
        float32 massScale = 1.0f;
        float32 impulseScale = 0.0f;
        if (separation > 0.0f)
        {
            // Still apart: the bodies may close the gap within this sub-step, no more.
            bias = separation * inv_h;
        }
        else if (useBias)
        {
            bias = peMax(softness.biasRate * separation, -m_pushoutSpeed);
            massScale = softness.massScale;
            impulseScale = softness.impulseScale;
        }

        peVec2 dv = vB + peCross(wB, cp->rB) - vA - peCross(wA, cp->rA);
        float32 vn = peDot(dv, normal);

        float32 impulse =
            -cp->normalMass * massScale * (vn + bias) - impulseScale * cp->normalImpulse;
        float32 newImpulse = peMax(cp->normalImpulse + impulse, 0.0f);
        impulse = newImpulse - cp->normalImpulse;
        cp->normalImpulse = newImpulse;
        cp->largestImpulse = peMax(cp->largestImpulse, newImpulse);

        peApplyContactImpulse(*sc, *cp, impulse * normal, vA, wA, vB, wB);
    }

    for (int32 j = 0; j < sc->pointCount; ++j)
    {
        peSoftContactPoint* cp = sc->points + j;

        peVec2 dv = vB + peCross(wB, cp->rB) - vA - peCross(wA, cp->rA);
        float32 vt = peDot(dv - sc->tangentSpeed * tangent, tangent);

        float32 impulse = -cp->tangentMass * vt;
        float32 maxFriction = sc->friction * cp->normalImpulse;
        float32 newImpulse = peClamp(cp->tangentImpulse + impulse, -maxFriction, maxFriction);
        impulse = newImpulse - cp->tangentImpulse;
        cp->tangentImpulse = newImpulse;

        peApplyContactImpulse(*sc, *cp, impulse * tangent, vA, wA, vB, wB);
    }

    WriteVelocities(sc, vA, wA, vB, wB);
}

void peSoftContactSolver::AccumulateTotals()
{
    for (int32 i = 0; i < m_count; ++i)
    {
        peSoftContact* sc = m_constraints + i;
        for (int32 j = 0; j < sc->pointCount; ++j)
        {
            peSoftContactPoint* cp = sc->points + j;
            cp->totalNormalImpulse += cp->normalImpulse;
            cp->totalTangentImpulse += cp->tangentImpulse;
        }
    }
}

void peSoftContactSolver::ApplyRestitution(float32 threshold)
{
    PassContext context = PassContext();
    context.pass = Pass::restitution;
    context.threshold = threshold;
    RunPass(context);
}

void peSoftContactSolver::BounceContact(peSoftContact* sc, float32 threshold)
{
    if (sc->restitution == 0.0f)
    {
        return;
    }

    int32 indexA = sc->indexA;
    int32 indexB = sc->indexB;
    peVec2 vA = m_velocities[indexA].v;
    float32 wA = m_velocities[indexA].w;
    peVec2 vB = m_velocities[indexB].v;
    float32 wB = m_velocities[indexB].w;
    peVec2 normal = sc->normal;

    for (int32 j = 0; j < sc->pointCount; ++j)
    {
        peSoftContactPoint* cp = sc->points + j;
        // Slow approaches rest instead of jittering; a point that never pushed never hit.
        if (cp->approachSpeed > -threshold || cp->largestImpulse == 0.0f)
        {
            continue;
        }

        peVec2 dv = vB + peCross(wB, cp->rB) - vA - peCross(wA, cp->rA);
        float32 vn = peDot(dv, normal);

        float32 impulse = -cp->normalMass * (vn + sc->restitution * cp->approachSpeed);
        float32 newImpulse = peMax(cp->normalImpulse + impulse, 0.0f);
        impulse = newImpulse - cp->normalImpulse;
        cp->normalImpulse = newImpulse;
        cp->totalNormalImpulse += impulse;

        peApplyContactImpulse(*sc, *cp, impulse * normal, vA, wA, vB, wB);
    }

    WriteVelocities(sc, vA, wA, vB, wB);
}

void peSoftContactSolver::WriteVelocities(const peSoftContact* sc, const peVec2& vA, float32 wA,
                                          const peVec2& vB, float32 wB)
{
    if (sc->invMassA > 0.0f || sc->invIA > 0.0f)
    {
        m_velocities[sc->indexA].v = vA;
        m_velocities[sc->indexA].w = wA;
    }
    if (sc->invMassB > 0.0f || sc->invIB > 0.0f)
    {
        m_velocities[sc->indexB].v = vB;
        m_velocities[sc->indexB].w = wB;
    }
}

void peSoftContactSolver::RunRange(int32 start, int32 end, void* context)
{
    const PassContext* pass = static_cast<const PassContext*>(context);
    peSoftContactSolver* solver = pass->solver;
    const int32* order = solver->m_colouring.order + pass->first;
    for (int32 k = start; k < end; ++k)
    {
        peSoftContact* sc = solver->m_constraints + order[k];
        switch (pass->pass)
        {
        case Pass::warmStart:
            solver->WarmStartContact(sc);
            break;
        case Pass::solve:
        {
            // A body that does not move takes no share of the spring's give.
            bool anchored = (sc->invMassA == 0.0f && sc->invIA == 0.0f) ||
                            (sc->invMassB == 0.0f && sc->invIB == 0.0f);
            solver->SolveContact(sc, anchored ? pass->staticSoftness : pass->softness,
                                 pass->inv_h, pass->useBias);
        }
            break;
        case Pass::restitution:
            solver->BounceContact(sc, pass->threshold);
            break;
        }
    }
}

void peSoftContactSolver::RunPass(PassContext context)
{
    context.solver = this;
    for (int32 colour = 0; colour <= pe_colourLimit; ++colour)
    {
        int32 first = m_colouring.colourStarts[colour];
        int32 count = m_colouring.colourStarts[colour + 1] - first;
        if (count == 0)
        {
            continue;
        }
        context.first = first;
        // Below a few hundred constraints handing out the work costs more than it saves.
        bool sideBySide =
            m_tasks != nullptr && colour < pe_colourLimit && count >= pe_parallelColourMinimum;
        if (sideBySide)
        {
            peRunTask(m_tasks, RunRange, count, pe_parallelColourRange, &context);
        }
        else
        {
            RunRange(0, count, &context);
        }
    }
}

void peSoftContactSolver::StoreImpulses()
{
    for (int32 i = 0; i < m_count; ++i)
    {
        const peSoftContact* sc = m_constraints + i;
        peManifold* manifold = m_contacts[i]->GetManifold();
        for (int32 j = 0; j < sc->pointCount; ++j)
        {
            manifold->points[j].normalImpulse = float32(m_subSteps) * sc->points[j].normalImpulse;
            manifold->points[j].tangentImpulse =
                float32(m_subSteps) * sc->points[j].tangentImpulse;
        }
    }
}

void peSoftContactSolver::Report(peContactListener* listener)
{
    if (listener == nullptr)
    {
        return;
    }
    for (int32 i = 0; i < m_count; ++i)
    {
        const peSoftContact* sc = m_constraints + i;
        // Entries past the count are zeroed rather than left indeterminate.
        peContactImpulse impulse = peContactImpulse();
        impulse.count = sc->pointCount;
        for (int32 j = 0; j < sc->pointCount; ++j)
        {
            impulse.normalImpulses[j] = sc->points[j].totalNormalImpulse;
            impulse.tangentImpulses[j] = sc->points[j].totalTangentImpulse;
        }
        listener->PostSolve(m_contacts[i], &impulse);
    }
}
