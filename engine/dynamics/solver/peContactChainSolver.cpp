#include "engine/dynamics/solver/peContactChainSolver.h"

#include "engine/common/peStackAllocator.h"
#include "engine/dynamics/solver/peSoftContactSolver.h"

namespace
{

// The give of a chain row, as a share of its own effective inverse mass: a body wedged
// between two that do not move has more rows than it can move in, which single precision
// needs some room for.
constexpr float32 pe_contactChainGive = 5.0e-4f;

// Bytes rounded up so that the next array in the same block starts aligned for any record.
int32 peAlignedSize(int32 bytes)
{
    return (bytes + 15) & ~15;
}

// Solves after which rows that still pull are only clamped.
constexpr int32 pe_contactChainReleases = 4;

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

bool peHasPoints(const peSoftContactBundle& bundle, int32 lane)
{
    return bundle.points[0].active[lane] != 0;
}

} // namespace

peContactChainSolver::peContactChainSolver(peSoftContactBundle* bundles,
                                           peSoftBundleExtras* extras, const int32* slots,
                                           int32 contactCount, int32 bodyCount,
                                           peStackAllocator* allocator)
    : m_bundles(bundles), m_extras(extras), m_slots(slots), m_contactCount(contactCount), m_bodyCount(bodyCount),
      m_allocator(allocator), m_chainBlock(nullptr), m_chainCount(0)
{
    // Most islands hold bodies of one mass, or of a few close ones: then there is nothing to
    // find, and nothing is allocated.
    float32 lightest = pe_largeFloat, heaviest = 0.0f;
    for (int32 i = 0; i < contactCount; ++i)
    {
        const peSoftContactBundle& bundle = bundles[slots[i] / pe_laneCount];
        int32 lane = slots[i] % pe_laneCount;
        for (bool sideB : {false, true})
        {
            peLaneSide side = peSideOf(bundle, lane, sideB);
            if (side.invMass > 0.0f)
            {
                lightest = peMin(lightest, side.invMass);
                heaviest = peMax(heaviest, side.invMass);
            }
        }
    }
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
    char* walk = static_cast<char*>(
        allocator->Allocate(contactsBytes + degreeBytes + contactCount * int32(sizeof(bool))));
    m_bodyContacts = reinterpret_cast<int32*>(walk);
    m_bodyDegree = reinterpret_cast<int32*>(walk + contactsBytes);
    m_eligible = reinterpret_cast<bool*>(walk + contactsBytes + degreeBytes);
    FindChains();
    allocator->Free(walk);

    int32 longest = 0;
    for (int32 c = 0; c < m_chainCount; ++c)
    {
        longest = peMax(longest, m_chainStarts[c + 1] - m_chainStarts[c]);
    }
    int32 linkBytes = peAlignedSize(longest * int32(sizeof(Link)));
    int32 blockBytes = peAlignedSize(longest * int32(sizeof(peBlock2)));
    m_solveBlock = static_cast<char*>(
        allocator->Allocate(linkBytes + 2 * blockBytes + longest * int32(sizeof(peVec2))));
    m_links = reinterpret_cast<Link*>(m_solveBlock);
    m_diagonal = reinterpret_cast<peBlock2*>(m_solveBlock + linkBytes);
    m_upper = reinterpret_cast<peBlock2*>(m_solveBlock + linkBytes + blockBytes);
    m_rhs = reinterpret_cast<peVec2*>(m_solveBlock + linkBytes + 2 * blockBytes);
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

    // Contacts with points between bodies of which one at least moves; each moving body
    // counts them.
    for (int32 i = 0; i < m_contactCount; ++i)
    {
        peSoftContactBundle* bundle;
        int32 lane = laneOf(i, &bundle);
        peLaneSide a = peSideOf(*bundle, lane, false);
        peLaneSide b = peSideOf(*bundle, lane, true);
        m_eligible[i] = peHasPoints(*bundle, lane) && (a.moves || b.moves);
        if (!m_eligible[i])
        {
            continue;
        }
        for (const peLaneSide& side : {a, b})
        {
            if (side.moves)
            {
                int32 degree = m_bodyDegree[side.index]++;
                if (degree < 2)
                {
                    m_bodyContacts[2 * side.index + degree] = i;
                }
            }
        }
    }

    // A body touching three or more is a branch point (a pyramid's box): its contacts stay
    // with the contact passes.
    for (int32 i = 0; i < m_contactCount; ++i)
    {
        if (!m_eligible[i])
        {
            continue;
        }
        peSoftContactBundle* bundle;
        int32 lane = laneOf(i, &bundle);
        for (bool sideB : {false, true})
        {
            peLaneSide side = peSideOf(*bundle, lane, sideB);
            if (side.moves && m_bodyDegree[side.index] > 2)
            {
                m_eligible[i] = false;
            }
        }
    }

    // Walk each path from an end, as the pin chains are walked.
    auto terminal = [this](const peLaneSide& side)
    { return !side.moves || m_bodyDegree[side.index] != 2; };
    int32 taken = 0;
    m_chainStarts[0] = 0;
    for (int32 start = 0; start < m_contactCount; ++start)
    {
        if (!m_eligible[start])
        {
            continue;
        }
        peSoftContactBundle* bundle;
        int32 lane = laneOf(start, &bundle);
        bool endA = terminal(peSideOf(*bundle, lane, false));
        bool endB = terminal(peSideOf(*bundle, lane, true));
        if (!endA && !endB)
        {
            continue;
        }

        int32 first = taken;
        int32 current = start;
        bool exitIsB = endA;
        float32 lightest = pe_largeFloat, heaviest = 0.0f;
        while (true)
        {
            m_eligible[current] = false;
            m_order[taken++] = 2 * current + (exitIsB ? 1 : 0);
            lane = laneOf(current, &bundle);
            for (bool sideB : {false, true})
            {
                peLaneSide side = peSideOf(*bundle, lane, sideB);
                if (side.invMass > 0.0f)
                {
                    lightest = peMin(lightest, side.invMass);
                    heaviest = peMax(heaviest, side.invMass);
                }
            }
            peLaneSide exit = peSideOf(*bundle, lane, exitIsB);
            if (terminal(exit))
            {
                break;
            }
            int32 a = m_bodyContacts[2 * exit.index];
            int32 b = m_bodyContacts[2 * exit.index + 1];
            int32 next = a == current ? b : a;
            if (next == current || !m_eligible[next])
            {
                break;
            }
            peSoftContactBundle* nextBundle;
            int32 nextLane = laneOf(next, &nextBundle);
            peLaneSide nextA = peSideOf(*nextBundle, nextLane, false);
            peLaneSide nextB = peSideOf(*nextBundle, nextLane, true);
            // Entered through the body just left; two bodies touching twice stop the walk.
            bool enteredThroughA = nextA.moves && nextA.index == exit.index;
            bool enteredThroughB = nextB.moves && nextB.index == exit.index;
            if (enteredThroughA == enteredThroughB)
            {
                break;
            }
            current = next;
            exitIsB = enteredThroughA;
        }

        // A single contact is what the contact pass solves already; bodies of close masses
        // are held by the springs.
        if (taken - first < 2 || !(heaviest >= pe_contactChainMassRatio * lightest))
        {
            taken = first;
            continue;
        }
        for (int32 k = first; k < taken; ++k)
        {
            lane = laneOf(m_order[k] >> 1, &bundle);
            bundle->rigid[lane] = 1;
            // Rigid rows do not give under load, so between moving bodies they may aim at the
            // shapes as drawn touching; against a body that does not move the impact pass
            // keeps its own distance, so there they keep the usual overlap.
            if (bundle->movesA[lane] != 0 && bundle->movesB[lane] != 0)
            {
                for (int32 j = 0; j < pe_manifoldPointCount; ++j)
                {
                    bundle->points[j].baseSeparation[lane] += bundle->undrawnOverlap[lane];
                }
            }
        }
        m_chainStarts[++m_chainCount] = taken;
    }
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
    auto rowsOn = [this](const Link& link, bool sideB, Row* row)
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
            peVec2 r = sideB ? peVec2(cp.rBx[lane], cp.rBy[lane]) : peVec2(cp.rAx[lane], cp.rAy[lane]);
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
                                        float32 impulse)
{
    peSoftContactBundle& bundle = *link.bundle;
    int32 lane = link.lane;
    peSoftLanePoint& cp = bundle.points[j];
    peVec2 P = impulse * peVec2(bundle.normalX[lane], bundle.normalY[lane]);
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

        // A point whose total would pull lets go (its impulse to zero) and the rest is solved
        // again without it, a few times at most; what still pulls then is clamped.
        for (int32 attempt = 0; attempt < pe_contactChainReleases; ++attempt)
        {
            ComputeErrors(pass, count);
            if (!SolveChain(count))
            {
                break;
            }
            bool last = attempt + 1 == pe_contactChainReleases;
            bool released = false;
            for (int32 k = 0; k < count && !last; ++k)
            {
                Link& link = m_links[k];
                for (int32 j = 0; j < 2; ++j)
                {
                    const float32 current = link.bundle->points[j].normalImpulse[link.lane];
                    const float32 change = j == 0 ? m_rhs[k].x : m_rhs[k].y;
                    if (link.rowUsed[j] && current + change < 0.0f)
                    {
                        ApplyImpulse(pass, link, j, -current);
                        link.rowUsed[j] = false;
                        released = true;
                    }
                }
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
                        ApplyImpulse(pass, link, j, peMax(current + change, 0.0f) - current);
                    }
                }
            }
            break;
        }
    }
}
