#include "engine/dynamics/solver/peJointChainSolver.h"

#include "engine/common/peStackAllocator.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/solver/peBlockTridiagonal.h"

#include <initializer_list>

namespace
{

// A chain's order entry: the joint's index and whether the chain leaves it through body B.
int32 peChainEntry(int32 joint, bool exitIsB)
{
    return 2 * joint + (exitIsB ? 1 : 0);
}

// The give of a chain joint, as a share of its own effective inverse mass: smaller and a
// bridge pinned at both ends turns singular in single precision; larger and it sags more.
constexpr float32 pe_chainJointGive = 5.0e-4f;

bool peMoves(const peJointBodyCache& body)
{
    return body.invMass > 0.0f || body.invI > 0.0f;
}

// The velocity of the anchor at lever arm r of the body.
peVec2 peAnchorVelocity(const peSolverVelocity& v, const peVec2& r)
{
    return v.v + peCross(v.w, r);
}

} // namespace

peJointChainSolver::peJointChainSolver(peJoint** joints, int32 jointCount, int32 bodyCount,
                                       peStackAllocator* allocator)
    : m_joints(joints), m_jointCount(jointCount), m_bodyCount(bodyCount), m_allocator(allocator),
      m_chainCount(0)
{
    peAssert(jointCount > 0 && bodyCount > 0, "a chain solver needs joints and bodies");
    m_bodyJoints = static_cast<int32*>(allocator->Allocate(2 * bodyCount * int32(sizeof(int32))));
    m_bodyDegree = static_cast<int32*>(allocator->Allocate(bodyCount * int32(sizeof(int32))));
    m_order = static_cast<int32*>(allocator->Allocate(jointCount * int32(sizeof(int32))));
    m_chainStarts =
        static_cast<int32*>(allocator->Allocate((jointCount + 1) * int32(sizeof(int32))));
    m_eligible = static_cast<bool*>(allocator->Allocate(jointCount * int32(sizeof(bool))));
    m_links = static_cast<Link*>(allocator->Allocate(jointCount * int32(sizeof(Link))));
    m_diagonal = static_cast<peBlock2*>(allocator->Allocate(jointCount * int32(sizeof(peBlock2))));
    m_upper = static_cast<peBlock2*>(allocator->Allocate(jointCount * int32(sizeof(peBlock2))));
    m_rhs = static_cast<peVec2*>(allocator->Allocate(jointCount * int32(sizeof(peVec2))));
}

peJointChainSolver::~peJointChainSolver()
{
    m_allocator->Free(m_rhs);
    m_allocator->Free(m_upper);
    m_allocator->Free(m_diagonal);
    m_allocator->Free(m_links);
    m_allocator->Free(m_eligible);
    m_allocator->Free(m_chainStarts);
    m_allocator->Free(m_order);
    m_allocator->Free(m_bodyDegree);
    m_allocator->Free(m_bodyJoints);
}

void peJointChainSolver::FindChains()
{
    m_chainCount = 0;
    for (int32 i = 0; i < m_bodyCount; ++i)
    {
        m_bodyDegree[i] = 0;
    }

    // Pin joints whose limit holds nothing; each moving body counts them.
    for (int32 j = 0; j < m_jointCount; ++j)
    {
        m_eligible[j] = false;
        if (m_joints[j]->GetType() != peJointKind::revolute)
        {
            continue;
        }
        const peRevoluteJoint* joint = static_cast<const peRevoluteJoint*>(m_joints[j]);
        bool limited = joint->m_enableLimit && joint->m_limitState != peLimitMode::inactive;
        if (limited || (!peMoves(joint->m_cacheA) && !peMoves(joint->m_cacheB)))
        {
            continue;
        }
        m_eligible[j] = true;
        for (const peJointBodyCache* body : {&joint->m_cacheA, &joint->m_cacheB})
        {
            if (peMoves(*body))
            {
                int32 degree = m_bodyDegree[body->index]++;
                if (degree < 2)
                {
                    m_bodyJoints[2 * body->index + degree] = j;
                }
            }
        }
    }

    // A body holding three or more is a branch point: its joints stay with their own passes.
    for (int32 j = 0; j < m_jointCount; ++j)
    {
        if (!m_eligible[j])
        {
            continue;
        }
        const peRevoluteJoint* joint = static_cast<const peRevoluteJoint*>(m_joints[j]);
        for (const peJointBodyCache* body : {&joint->m_cacheA, &joint->m_cacheB})
        {
            if (peMoves(*body) && m_bodyDegree[body->index] > 2)
            {
                m_eligible[j] = false;
            }
        }
    }

    // Walk each path from an end: a side whose body does not move or holds this joint only.
    // Bodies still counting a removed joint end the walk there.
    int32 taken = 0;
    m_chainStarts[0] = 0;
    for (int32 start = 0; start < m_jointCount; ++start)
    {
        if (!m_eligible[start])
        {
            continue;
        }
        const peRevoluteJoint* joint = static_cast<const peRevoluteJoint*>(m_joints[start]);
        auto terminal = [this](const peJointBodyCache& body)
        { return !peMoves(body) || m_bodyDegree[body.index] != 2; };
        bool endA = terminal(joint->m_cacheA);
        bool endB = terminal(joint->m_cacheB);
        if (!endA && !endB)
        {
            continue;
        }

        int32 first = taken;
        int32 current = start;
        bool exitIsB = endA;
        while (true)
        {
            m_eligible[current] = false;
            m_order[taken++] = peChainEntry(current, exitIsB);
            const peRevoluteJoint* link = static_cast<const peRevoluteJoint*>(m_joints[current]);
            const peJointBodyCache& exit = exitIsB ? link->m_cacheB : link->m_cacheA;
            if (terminal(exit))
            {
                break;
            }
            int32 a = m_bodyJoints[2 * exit.index];
            int32 b = m_bodyJoints[2 * exit.index + 1];
            int32 next = a == current ? b : a;
            if (next == current || !m_eligible[next])
            {
                break;
            }
            const peRevoluteJoint* nextJoint = static_cast<const peRevoluteJoint*>(m_joints[next]);
            // Entered through the body just left; two bodies joined twice stop the walk.
            bool enteredThroughA =
                peMoves(nextJoint->m_cacheA) && nextJoint->m_cacheA.index == exit.index;
            bool enteredThroughB =
                peMoves(nextJoint->m_cacheB) && nextJoint->m_cacheB.index == exit.index;
            if (enteredThroughA == enteredThroughB)
            {
                break;
            }
            current = next;
            exitIsB = enteredThroughA;
        }

        // A chain of one is what the joint's own pass solves already.
        if (taken - first < 2)
        {
            taken = first;
            continue;
        }
        m_chainStarts[++m_chainCount] = taken;
    }
}

bool peJointChainSolver::SolveChain(const int32* order, int32 count)
{
    // Block i couples the anchors of link i; block (i, i + 1) the two links through the body
    // they share: both take the same form, the inverse mass plus the turning each arm sees.
    auto coupling =
        [](const peJointBodyCache& body, const peVec2& r1, const peVec2& r2, float32 sign)
    {
        peBlock2 k;
        float32 m = body.invMass, i = body.invI;
        k.a11 = sign * (m + i * r1.y * r2.y);
        k.a12 = sign * (-i * r1.y * r2.x);
        k.a21 = sign * (-i * r1.x * r2.y);
        k.a22 = sign * (m + i * r1.x * r2.x);
        return k;
    };

    for (int32 i = 0; i < count; ++i)
    {
        const Link& link = m_links[i];
        const peRevoluteJoint* joint = link.joint;
        peBlock2 a = coupling(joint->m_cacheA, link.rA, link.rA, 1.0f);
        peBlock2 b = coupling(joint->m_cacheB, link.rB, link.rB, 1.0f);
        m_diagonal[i] = {a.a11 + b.a11, a.a12 + b.a12, a.a21 + b.a21, a.a22 + b.a22};
        // A chain pinned at both ends has one row too many along itself (its length is
        // fixed twice over), so the system is singular there: a little give on each joint,
        // a share of its own stiffness, keeps the pivots sound in single precision.
        float32 give = pe_chainJointGive * (m_diagonal[i].a11 + m_diagonal[i].a22);
        m_diagonal[i].a11 += give;
        m_diagonal[i].a22 += give;
        if (i + 1 < count)
        {
            bool exitIsB = (order[i] & 1) != 0;
            const Link& next = m_links[i + 1];
            bool nextEntersB = (order[i + 1] & 1) == 0;
            const peJointBodyCache& shared = exitIsB ? joint->m_cacheB : joint->m_cacheA;
            const peVec2& r1 = exitIsB ? link.rB : link.rA;
            const peVec2& r2 = nextEntersB ? next.rB : next.rA;
            float32 sign = (exitIsB ? 1.0f : -1.0f) * (nextEntersB ? 1.0f : -1.0f);
            m_upper[i] = coupling(shared, r1, r2, sign);
        }
    }

    // The matrix is symmetric: block (i + 1, i) is block (i, i + 1) transposed.
    return peSolveBlockTridiagonal(m_diagonal, m_upper, m_rhs, count);
}

void peJointChainSolver::Apply(int32 count, const peSolverData& data, bool toPositions)
{
    // Adds impulse P at lever arm r, with sign, to a body's linear and angular state (its
    // velocities, or its position and angle for a position correction). Bodies that do not
    // move are never written: islands solved side by side share them.
    auto push = [](const peJointBodyCache& body, const peVec2& r, const peVec2& P, float32 sign,
                   peVec2* linear, float32* angular)
    {
        if (peMoves(body))
        {
            *linear += (sign * body.invMass) * P;
            *angular += (sign * body.invI) * peCross(r, P);
        }
    };
    for (int32 i = 0; i < count; ++i)
    {
        const Link& link = m_links[i];
        peRevoluteJoint* joint = link.joint;
        const peJointBodyCache& a = joint->m_cacheA;
        const peJointBodyCache& b = joint->m_cacheB;
        const peVec2& P = m_rhs[i];
        if (toPositions)
        {
            push(a, link.rA, P, -1.0f, &data.positions[a.index].c, &data.positions[a.index].a);
            push(b, link.rB, P, 1.0f, &data.positions[b.index].c, &data.positions[b.index].a);
        }
        else
        {
            push(a, link.rA, P, -1.0f, &data.velocities[a.index].v, &data.velocities[a.index].w);
            push(b, link.rB, P, 1.0f, &data.velocities[b.index].v, &data.velocities[b.index].w);
            joint->m_impulse.x += P.x;
            joint->m_impulse.y += P.y;
        }
    }
}

void peJointChainSolver::SolveVelocities(const peSolverData& data)
{
    Solve(data, false);
}

void peJointChainSolver::SolvePositions(const peSolverData& data)
{
    Solve(data, true);
}

void peJointChainSolver::Solve(const peSolverData& data, bool positions)
{
    for (int32 c = 0; c < m_chainCount; ++c)
    {
        int32 first = m_chainStarts[c];
        int32 count = m_chainStarts[c + 1] - first;
        const int32* order = m_order + first;
        for (int32 i = 0; i < count; ++i)
        {
            peRevoluteJoint* joint = static_cast<peRevoluteJoint*>(m_joints[order[i] >> 1]);
            const peJointBodyCache& a = joint->m_cacheA;
            const peJointBodyCache& b = joint->m_cacheB;
            Link& link = m_links[i];
            link.joint = joint;
            if (positions)
            {
                // The anchors where the bodies are now, to first order from here.
                const peSolverPosition& pA = data.positions[a.index];
                const peSolverPosition& pB = data.positions[b.index];
                link.rA = peMul(peRotation(pA.a), joint->m_localAnchorA - a.localCenter);
                link.rB = peMul(peRotation(pB.a), joint->m_localAnchorB - b.localCenter);
                m_rhs[i] = -(pB.c + link.rB - pA.c - link.rA);
            }
            else
            {
                link.rA = joint->m_rA;
                link.rB = joint->m_rB;
                m_rhs[i] = peAnchorVelocity(data.velocities[a.index], link.rA) -
                           peAnchorVelocity(data.velocities[b.index], link.rB);
            }
        }
        if (SolveChain(order, count))
        {
            Apply(count, data, positions);
        }
    }
}
