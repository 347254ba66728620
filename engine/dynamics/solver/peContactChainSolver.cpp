#include "engine/dynamics/solver/peContactChainSolver.h"

#include "engine/collision/peShape.h"
#include "engine/common/peStackAllocator.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/solver/peSoftContactSolver.h"

#include <initializer_list>

namespace
{

// The give of a chain row, as a share of its own effective inverse mass: a body wedged
// between two that do not move has more rows than it can move in, which single precision
// needs some room for.
constexpr float32 pe_contactChainGive = 5.0e-4f;

// Friction solves, each followed by the normals again, in every pass over a chain.
constexpr int32 pe_contactChainFrictionRounds = 2;

// Bytes rounded up so that the next array in the same block starts aligned for any record.
int32 peAlignedSize(int32 bytes)
{
    return (bytes + 15) & ~15;
}

// One side of a contact lane.
struct peLaneSide
{
    int32 index;
    bool moves;
    float32 invMass, invI;
};

peLaneSide peSideOf(const peSoftContactBundle& bundle, int32 lane, bool sideB)
{
    if (sideB)
    {
        return {bundle.indexB[lane], bundle.movesB[lane] != 0, bundle.invMassB[lane],
                bundle.invIB[lane]};
    }
    return {bundle.indexA[lane], bundle.movesA[lane] != 0, bundle.invMassA[lane],
            bundle.invIA[lane]};
}

// How much of two shapes' skins (the radius polygons, edges and chains carry, which is not
// drawn) lies beyond the usual small overlap of resting contacts.
float32 peUndrawnOverlap(const peContact& contact)
{
    const peShape* a = contact.GetFixtureA()->GetShape();
    const peShape* b = contact.GetFixtureB()->GetShape();
    float32 skinA = a->GetType() == peShape::e_circle ? 0.0f : a->m_radius;
    float32 skinB = b->GetType() == peShape::e_circle ? 0.0f : b->m_radius;
    return peMax(skinA + skinB - pe_linearTolerance, 0.0f);
}

bool peHasPoints(const peSoftContactBundle& bundle, int32 lane)
{
    return bundle.points[0].active[lane] != 0;
}

} // namespace

peContactChainSolver::peContactChainSolver(peContact* const* contacts, peSoftContactBundle* bundles,
                                           peSoftBundleExtras* extras, const int32* slots,
                                           int32 contactCount, int32 bodyCount, float32 lightest,
                                           float32 heaviest, peStackAllocator* allocator)
    : m_contacts(contacts), m_bundles(bundles), m_extras(extras), m_slots(slots),
      m_contactCount(contactCount), m_bodyCount(bodyCount), m_allocator(allocator),
      m_chainBlock(nullptr), m_chainCount(0)
{
    // Most islands hold bodies of one mass, or of a few close ones: then there is nothing to
    // find, and nothing is allocated.
    if (!(heaviest >= pe_contactChainMassRatio * lightest))
    {
        return;
    }

    // Three blocks, as the allocator holds only a few at once: the chains, the walk's scratch
    // (freed once the chains are found) and the solve's, sized by the longest chain.
    int32 orderBytes = peAlignedSize(contactCount * int32(sizeof(int32)));
    int32 startBytes = (contactCount / 2 + 2) * int32(sizeof(int32));
    m_chainBlock = static_cast<char*>(allocator->Allocate(orderBytes + startBytes));
    m_order = reinterpret_cast<int32*>(m_chainBlock);
    m_chainStarts = reinterpret_cast<int32*>(m_chainBlock + orderBytes);

    int32 contactsBytes = peAlignedSize(2 * bodyCount * int32(sizeof(int32)));
    int32 degreeBytes = peAlignedSize(bodyCount * int32(sizeof(int32)));
    int32 endsBytes = peAlignedSize(2 * contactCount * int32(sizeof(int32)));
    char* walk = static_cast<char*>(allocator->Allocate(contactsBytes + degreeBytes + endsBytes +
                                                        contactCount * int32(sizeof(bool))));
    m_bodyContacts = reinterpret_cast<int32*>(walk);
    m_bodyDegree = reinterpret_cast<int32*>(walk + contactsBytes);
    m_ends = reinterpret_cast<int32*>(walk + contactsBytes + degreeBytes);
    m_eligible = reinterpret_cast<bool*>(walk + contactsBytes + degreeBytes + endsBytes);
    FindChains();
    allocator->Free(walk);

    int32 longest = 0;
    for (int32 c = 0; c < m_chainCount; ++c)
    {
        longest = peMax(longest, m_chainStarts[c + 1] - m_chainStarts[c]);
    }
    int32 linkBytes = peAlignedSize(longest * int32(sizeof(Link)));
    int32 rowBytes = peAlignedSize(longest * int32(sizeof(FrictionRow)));
    int32 blockBytes = peAlignedSize(longest * int32(sizeof(peBlock2)));
    m_solveBlock = static_cast<char*>(allocator->Allocate(linkBytes + rowBytes + 2 * blockBytes +
                                                          longest * int32(sizeof(peVec2))));
    m_links = reinterpret_cast<Link*>(m_solveBlock);
    m_frictionRows = reinterpret_cast<FrictionRow*>(m_solveBlock + linkBytes);
    char* blocks = m_solveBlock + linkBytes + rowBytes;
    m_diagonal = reinterpret_cast<peBlock2*>(blocks);
    m_upper = reinterpret_cast<peBlock2*>(blocks + blockBytes);
    m_rhs = reinterpret_cast<peVec2*>(blocks + 2 * blockBytes);
}

peContactChainSolver::~peContactChainSolver()
{
    if (m_chainBlock == nullptr)
    {
        return;
    }
    m_allocator->Free(m_solveBlock);
    m_allocator->Free(m_chainBlock);
}

void peContactChainSolver::FindChains()
{
    for (int32 i = 0; i < m_bodyCount; ++i)
    {
        m_bodyDegree[i] = 0;
    }
    auto laneOf = [this](int32 contact, peSoftContactBundle** bundle)
    {
        *bundle = m_bundles + m_slots[contact] / pe_laneCount;
        return m_slots[contact] % pe_laneCount;
    };

    // Each contact's moving bodies (-1 for one that does not move, both for a contact without
    // points), read once from the lanes; each moving body counts its contacts.
    for (int32 i = 0; i < m_contactCount; ++i)
    {
        peSoftContactBundle* bundle;
        int32 lane = laneOf(i, &bundle);
        bool hasPoints = peHasPoints(*bundle, lane);
        int32* ends = m_ends + 2 * i;
        ends[0] = hasPoints && bundle->movesA[lane] != 0 ? bundle->indexA[lane] : -1;
        ends[1] = hasPoints && bundle->movesB[lane] != 0 ? bundle->indexB[lane] : -1;
        for (int32 side = 0; side < 2; ++side)
        {
            if (ends[side] >= 0)
            {
                int32 degree = m_bodyDegree[ends[side]]++;
                if (degree < 2)
                {
                    m_bodyContacts[2 * ends[side] + degree] = i;
                }
            }
        }
    }

    // A body touching three or more is a branch point (a pyramid's box): its contacts stay
    // with the contact passes.
    for (int32 i = 0; i < m_contactCount; ++i)
    {
        const int32* ends = m_ends + 2 * i;
        bool branchA = ends[0] >= 0 && m_bodyDegree[ends[0]] > 2;
        bool branchB = ends[1] >= 0 && m_bodyDegree[ends[1]] > 2;
        m_eligible[i] = (ends[0] >= 0 || ends[1] >= 0) && !branchA && !branchB;
    }

    // Walk each path from an end, as the pin chains are walked.
    auto terminal = [this](int32 body) { return body < 0 || m_bodyDegree[body] != 2; };
    int32 taken = 0;
    m_chainStarts[0] = 0;
    for (int32 start = 0; start < m_contactCount; ++start)
    {
        if (!m_eligible[start])
        {
            continue;
        }
        bool endA = terminal(m_ends[2 * start]);
        bool endB = terminal(m_ends[2 * start + 1]);
        if (!endA && !endB)
        {
            continue;
        }

        int32 first = taken;
        int32 current = start;
        bool exitIsB = endA;
        bool heldAtStart = m_ends[2 * start + (exitIsB ? 0 : 1)] < 0;
        bool heldAtEnd = false;
        while (true)
        {
            m_eligible[current] = false;
            m_order[taken++] = 2 * current + (exitIsB ? 1 : 0);
            int32 exit = m_ends[2 * current + (exitIsB ? 1 : 0)];
            if (terminal(exit))
            {
                heldAtEnd = exit < 0;
                break;
            }
            int32 a = m_bodyContacts[2 * exit];
            int32 b = m_bodyContacts[2 * exit + 1];
            int32 next = a == current ? b : a;
            if (next == current || !m_eligible[next])
            {
                break;
            }
            // Entered through the body just left; two bodies touching twice stop the walk.
            bool enteredThroughA = m_ends[2 * next] == exit;
            bool enteredThroughB = m_ends[2 * next + 1] == exit;
            if (enteredThroughA == enteredThroughB)
            {
                break;
            }
            current = next;
            exitIsB = enteredThroughA;
        }

        // A single contact is what the contact pass solves already; bodies of close masses
        // are held by the springs. A chain held at both ends (bodies wedged between the
        // ground and a ceiling) has more rows than its bodies can move in: rigid rows whose
        // push-outs disagree would squeeze them with any force, so the springs keep it.
        if (taken - first < 2 || (heldAtStart && heldAtEnd) || !MassesDiffer(first, taken))
        {
            taken = first;
            continue;
        }
        for (int32 k = first; k < taken; ++k)
        {
            peSoftContactBundle* bundle;
            int32 lane = laneOf(m_order[k] >> 1, &bundle);
            bundle->rigid[lane] = 1;
            // Rigid rows do not give under load, so between moving bodies they may aim at the
            // shapes as drawn touching; against a body that does not move the impact pass
            // keeps its own distance, so there they keep the usual overlap.
            if (bundle->movesA[lane] != 0 && bundle->movesB[lane] != 0)
            {
                float32 overlap = peUndrawnOverlap(*m_contacts[m_order[k] >> 1]);
                for (int32 j = 0; j < pe_manifoldPointCount; ++j)
                {
                    bundle->points[j].baseSeparation[lane] += overlap;
                }
            }
        }
        m_chainStarts[++m_chainCount] = taken;
    }
}

bool peContactChainSolver::MassesDiffer(int32 first, int32 end) const
{
    float32 lightest = pe_largeFloat, heaviest = 0.0f;
    for (int32 k = first; k < end; ++k)
    {
        int32 slot = m_slots[m_order[k] >> 1];
        const peSoftContactBundle& bundle = m_bundles[slot / pe_laneCount];
        int32 lane = slot % pe_laneCount;
        for (float32 invMass : {bundle.invMassA[lane], bundle.invMassB[lane]})
        {
            if (invMass > 0.0f)
            {
                lightest = peMin(lightest, invMass);
                heaviest = peMax(heaviest, invMass);
            }
        }
    }
    return heaviest >= pe_contactChainMassRatio * lightest;
}

void peContactChainSolver::ComputeErrors(const peContactChainPass& pass, int32 count)
{
    for (int32 k = 0; k < count; ++k)
    {
        const Link& link = m_links[k];
        const peSoftContactBundle& bundle = *link.bundle;
        int32 lane = link.lane;
        peVec2 normal(bundle.normalX[lane], bundle.normalY[lane]);
        int32 iA = bundle.indexA[lane], iB = bundle.indexB[lane];
        const peSolverVelocity& vA = pass.velocities[iA];
        const peSolverVelocity& vB = pass.velocities[iB];
        peVec2 dcA = pass.positions[iA].c - pass.startPositions[iA].c;
        peVec2 dcB = pass.positions[iB].c - pass.startPositions[iB].c;
        float32 daA = pass.positions[iA].a - pass.startPositions[iA].a;
        float32 daB = pass.positions[iB].a - pass.startPositions[iB].a;
        bool bothMove = bundle.movesA[lane] != 0 && bundle.movesB[lane] != 0;
        float32 biasRate = bothMove ? pass.biasRate : pass.staticBiasRate;
        float32 error[2] = {0.0f, 0.0f};
        for (int32 j = 0; j < 2; ++j)
        {
            if (!link.rowUsed[j])
            {
                continue;
            }
            const peSoftLanePoint& cp = bundle.points[j];
            peVec2 rA(cp.rAx[lane], cp.rAy[lane]);
            peVec2 rB(cp.rBx[lane], cp.rBy[lane]);
            peVec2 dv = vB.v + peCross(vB.w, rB) - vA.v - peCross(vA.w, rA);
            peVec2 movement = dcB + peCross(daB, rB) - dcA - peCross(daA, rA);
            float32 separation = cp.baseSeparation[lane] + peDot(movement, normal);
            // As the contact pass: apart, the gap may close within the sub-step; touching,
            // the bias pushes out (relax passes: nothing does).
            float32 bias = 0.0f;
            if (separation > 0.0f)
            {
                bias = separation * pass.inv_h;
            }
            else if (pass.useBias)
            {
                bias = peMax(biasRate * separation, -pass.pushoutSpeed);
            }
            error[j] = -(peDot(dv, normal) + bias);
        }
        m_rhs[k] = peVec2(error[0], error[1]);
    }
}

bool peContactChainSolver::SolveChain(int32 count)
{
    // Row j of a link acts on a body along ±normal at lever arm r: its angular part is
    // cross(r, normal). A block is the bodies' inverse masses seen by two such rows.
    struct Row
    {
        float32 sign, linear[2], angular[2];
    };
    auto rowsOn = [](const Link& link, bool sideB, Row* row)
    {
        const peSoftContactBundle& bundle = *link.bundle;
        int32 lane = link.lane;
        peVec2 normal(bundle.normalX[lane], bundle.normalY[lane]);
        row->sign = sideB ? 1.0f : -1.0f;
        row->linear[0] = normal.x;
        row->linear[1] = normal.y;
        for (int32 j = 0; j < 2; ++j)
        {
            const peSoftLanePoint& cp = bundle.points[j];
            peVec2 r =
                sideB ? peVec2(cp.rBx[lane], cp.rBy[lane]) : peVec2(cp.rAx[lane], cp.rAy[lane]);
            row->angular[j] = link.rowUsed[j] ? peCross(r, normal) : 0.0f;
        }
    };
    auto coupling = [](const peLaneSide& body, const Row& r1, const bool* used1, const Row& r2,
                       const bool* used2)
    {
        float32 sign = r1.sign * r2.sign;
        float32 linear = body.invMass * (r1.linear[0] * r2.linear[0] + r1.linear[1] * r2.linear[1]);
        float32 k[2][2];
        for (int32 j = 0; j < 2; ++j)
        {
            for (int32 l = 0; l < 2; ++l)
            {
                bool used = used1[j] && used2[l];
                k[j][l] = used ? sign * (linear + body.invI * r1.angular[j] * r2.angular[l]) : 0.0f;
            }
        }
        return peBlock2{k[0][0], k[0][1], k[1][0], k[1][1]};
    };

    for (int32 k = 0; k < count; ++k)
    {
        const Link& link = m_links[k];
        peLaneSide a = peSideOf(*link.bundle, link.lane, false);
        peLaneSide b = peSideOf(*link.bundle, link.lane, true);
        Row rowA, rowB;
        rowsOn(link, false, &rowA);
        rowsOn(link, true, &rowB);
        peBlock2 ka = coupling(a, rowA, link.rowUsed, rowA, link.rowUsed);
        peBlock2 kb = coupling(b, rowB, link.rowUsed, rowB, link.rowUsed);
        peBlock2& d = m_diagonal[k];
        d = {ka.a11 + kb.a11, ka.a12 + kb.a12, ka.a21 + kb.a21, ka.a22 + kb.a22};
        // A row not in use is decoupled and solves to nothing.
        d.a11 = link.rowUsed[0] ? d.a11 * (1.0f + pe_contactChainGive) : 1.0f;
        d.a22 = link.rowUsed[1] ? d.a22 * (1.0f + pe_contactChainGive) : 1.0f;
        if (k + 1 < count)
        {
            const Link& next = m_links[k + 1];
            bool nextEntersB = !next.exitIsB;
            peLaneSide shared = peSideOf(*link.bundle, link.lane, link.exitIsB);
            Row r1, r2;
            rowsOn(link, link.exitIsB, &r1);
            rowsOn(next, nextEntersB, &r2);
            m_upper[k] = coupling(shared, r1, link.rowUsed, r2, next.rowUsed);
        }
    }
    return peSolveBlockTridiagonal(m_diagonal, m_upper, m_rhs, count);
}

void peContactChainSolver::ApplyImpulse(const peContactChainPass& pass, const Link& link, int32 j,
                                        float32 impulse, bool alongTangent)
{
    peSoftContactBundle& bundle = *link.bundle;
    int32 lane = link.lane;
    peSoftLanePoint& cp = bundle.points[j];
    peVec2 normal(bundle.normalX[lane], bundle.normalY[lane]);
    peVec2 P = impulse * (alongTangent ? peCross(normal, 1.0f) : normal);
    // Bodies that do not move are never written: islands solved side by side share them.
    if (bundle.movesA[lane] != 0)
    {
        peSolverVelocity& v = pass.velocities[bundle.indexA[lane]];
        v.v -= bundle.invMassA[lane] * P;
        v.w -= bundle.invIA[lane] * peCross(peVec2(cp.rAx[lane], cp.rAy[lane]), P);
    }
    if (bundle.movesB[lane] != 0)
    {
        peSolverVelocity& v = pass.velocities[bundle.indexB[lane]];
        v.v += bundle.invMassB[lane] * P;
        v.w += bundle.invIB[lane] * peCross(peVec2(cp.rBx[lane], cp.rBy[lane]), P);
    }
    // The totals are kept only when someone reads them: then the extras are there.
    if (alongTangent)
    {
        cp.tangentImpulse[lane] += impulse;
        if (pass.accumulate)
        {
            m_extras[link.bundle - m_bundles].points[j].totalTangentImpulse[lane] += impulse;
        }
        return;
    }
    cp.normalImpulse[lane] += impulse;
    if (m_extras != nullptr)
    {
        peSoftBundleExtras::Point& ep = m_extras[link.bundle - m_bundles].points[j];
        ep.largestImpulse[lane] = peMax(ep.largestImpulse[lane], cp.normalImpulse[lane]);
        if (pass.accumulate)
        {
            ep.totalNormalImpulse[lane] += impulse;
        }
    }
}

void peContactChainSolver::SolveFriction(const peContactChainPass& pass, int32 count)
{
    // One friction row per contact, at its points weighted by their normal impulses: two
    // points' rows would be nearly the same row. Its change is shared out in those weights,
    // which moves the bodies exactly as the row does.
    FrictionRow* rows = m_frictionRows;
    for (int32 k = 0; k < count; ++k)
    {
        const Link& link = m_links[k];
        const peSoftContactBundle& bundle = *link.bundle;
        int32 lane = link.lane;
        FrictionRow& row = rows[k];
        float32 normalSum = 0.0f;
        row.total = 0.0f;
        for (int32 j = 0; j < 2; ++j)
        {
            bool active = bundle.points[j].active[lane] != 0;
            row.weight[j] = active ? peMax(bundle.points[j].normalImpulse[lane], 0.0f) : 0.0f;
            normalSum += row.weight[j];
            row.total += active ? bundle.points[j].tangentImpulse[lane] : 0.0f;
        }
        row.rA.SetZero();
        row.rB.SetZero();
        for (int32 j = 0; j < 2 && normalSum > 0.0f; ++j)
        {
            row.weight[j] /= normalSum;
            const peSoftLanePoint& cp = bundle.points[j];
            row.rA += row.weight[j] * peVec2(cp.rAx[lane], cp.rAy[lane]);
            row.rB += row.weight[j] * peVec2(cp.rBx[lane], cp.rBy[lane]);
        }
        row.tangent = peCross(peVec2(bundle.normalX[lane], bundle.normalY[lane]), 1.0f);

        peLaneSide a = peSideOf(bundle, lane, false);
        peLaneSide b = peSideOf(bundle, lane, true);
        const peSolverVelocity& vA = pass.velocities[a.index];
        const peSolverVelocity& vB = pass.velocities[b.index];
        peVec2 dv = vB.v + peCross(vB.w, row.rB) - vA.v - peCross(vA.w, row.rA);
        float32 vt = peDot(dv - bundle.tangentSpeed[lane] * row.tangent, row.tangent);
        float32 tA = peCross(row.rA, row.tangent), tB = peCross(row.rB, row.tangent);
        float32 diagonal = a.invMass + a.invI * tA * tA + b.invMass + b.invI * tB * tB;
        // A contact that carries nothing, or has no friction, is left out.
        float32 bound = bundle.friction[lane] * normalSum;
        bool used = bound > 0.0f && diagonal > 0.0f;
        row.bound = used ? bound : 0.0f;
        m_diagonal[k] = {used ? diagonal * (1.0f + pe_contactChainGive) : 1.0f, 0.0f, 0.0f, 1.0f};
        m_rhs[k] = peVec2(used ? -vt : 0.0f, 0.0f);
        m_upper[k] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (k > 0 && used && rows[k - 1].bound > 0.0f)
        {
            // Through the body the previous link left by and this one enters by.
            const Link& previous = m_links[k - 1];
            const FrictionRow& before = rows[k - 1];
            peLaneSide shared = peSideOf(*previous.bundle, previous.lane, previous.exitIsB);
            bool entersB = !link.exitIsB;
            const peVec2& r1 = previous.exitIsB ? before.rB : before.rA;
            const peVec2& r2 = entersB ? row.rB : row.rA;
            float32 sign = (previous.exitIsB ? 1.0f : -1.0f) * (entersB ? 1.0f : -1.0f);
            m_upper[k - 1].a11 =
                sign * (shared.invMass * peDot(before.tangent, row.tangent) +
                        shared.invI * peCross(r1, before.tangent) * peCross(r2, row.tangent));
        }
    }
    if (!peSolveBlockTridiagonal(m_diagonal, m_upper, m_rhs, count))
    {
        return;
    }
    for (int32 k = 0; k < count; ++k)
    {
        const FrictionRow& row = rows[k];
        if (row.bound <= 0.0f)
        {
            continue;
        }
        float32 total = peClamp(row.total + m_rhs[k].x, -row.bound, row.bound);
        float32 change = total - row.total;
        for (int32 j = 0; j < 2; ++j)
        {
            if (row.weight[j] > 0.0f)
            {
                ApplyImpulse(pass, m_links[k], j, row.weight[j] * change, true);
            }
        }
    }
}

void peContactChainSolver::Solve(const peContactChainPass& pass)
{
    for (int32 c = 0; c < m_chainCount; ++c)
    {
        int32 first = m_chainStarts[c];
        int32 count = m_chainStarts[c + 1] - first;
        for (int32 k = 0; k < count; ++k)
        {
            int32 entry = m_order[first + k];
            Link& link = m_links[k];
            int32 slot = m_slots[entry >> 1];
            link.bundle = m_bundles + slot / pe_laneCount;
            link.lane = slot % pe_laneCount;
            link.exitIsB = (entry & 1) != 0;
            for (int32 j = 0; j < 2; ++j)
            {
                link.rowUsed[j] = link.bundle->points[j].active[link.lane] != 0;
            }
        }

        // Friction and the normals share the light bodies' turning; a second round of the two
        // settles what the first leaves (thirteen doubling boxes stand instead of twelve).
        SolveNormals(pass, count);
        for (int32 round = 0; round < pe_contactChainFrictionRounds; ++round)
        {
            SolveFriction(pass, count);
            SolveNormals(pass, count);
        }
    }
}

void peContactChainSolver::SolveNormals(const peContactChainPass& pass, int32 count)
{
    for (int32 k = 0; k < count; ++k)
    {
        Link& link = m_links[k];
        for (int32 j = 0; j < 2; ++j)
        {
            link.rowUsed[j] = link.bundle->points[j].active[link.lane] != 0;
        }
    }
    // The point whose total would pull the most lets go (its impulse to zero) and the rest is
    // solved again without it, until none pulls; letting go of all such points at once would
    // also drop the points they only seemed to pull through (a box landing on a resting stack
    // would take the stack's own contacts with it). Past the limit what still pulls is clamped.
    const int32 attempts = 2 * count + 1;
    for (int32 attempt = 0; attempt < attempts; ++attempt)
    {
        ComputeErrors(pass, count);
        if (!SolveChain(count))
        {
            break;
        }
        int32 pullingLink = -1, pullingPoint = 0;
        float32 mostPull = 0.0f;
        for (int32 k = 0; k < count && attempt + 1 < attempts; ++k)
        {
            const Link& link = m_links[k];
            for (int32 j = 0; j < 2; ++j)
            {
                const float32 current = link.bundle->points[j].normalImpulse[link.lane];
                const float32 change = j == 0 ? m_rhs[k].x : m_rhs[k].y;
                if (link.rowUsed[j] && current + change < mostPull)
                {
                    mostPull = current + change;
                    pullingLink = k;
                    pullingPoint = j;
                }
            }
        }
        bool released = pullingLink >= 0;
        if (released)
        {
            Link& link = m_links[pullingLink];
            float32 current = link.bundle->points[pullingPoint].normalImpulse[link.lane];
            ApplyImpulse(pass, link, pullingPoint, -current, false);
            link.rowUsed[pullingPoint] = false;
        }
        if (released)
        {
            continue;
        }
        for (int32 k = 0; k < count; ++k)
        {
            const Link& link = m_links[k];
            for (int32 j = 0; j < 2; ++j)
            {
                if (link.rowUsed[j])
                {
                    const float32 current = link.bundle->points[j].normalImpulse[link.lane];
                    const float32 change = j == 0 ? m_rhs[k].x : m_rhs[k].y;
                    ApplyImpulse(pass, link, j, peMax(current + change, 0.0f) - current, false);
                }
            }
        }
        break;
    }
}
