/*
 * Turns two body-frame anchors into world points for queries and into lever arms for the solver.
 * Both solver openings share one pose reader, but only the velocity one refreshes the body caches,
 * so it has to run before a position pass, which reads through those caches.
 */
#include "engine/dynamics/joints/peAnchoredJoint.h"

#include "engine/dynamics/joints/peJointSolverMath.h"
#include "engine/dynamics/peBody.h"

peAnchoredJoint::peAnchoredJoint(const peJointDef* def, const peVec2& localAnchorA,
                                 const peVec2& localAnchorB)
    : peJoint(def), m_localAnchorA(localAnchorA), m_localAnchorB(localAnchorB)
{
}

peVec2 peAnchoredJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

peVec2 peAnchoredJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

namespace
{

void peReadPose(const peSolverData& data, const peJointBodyCache& a, const peJointBodyCache& b,
                const peVec2& localAnchorA, const peVec2& localAnchorB, peJointPose* pose)
{
    peReadPositions(data, a, b, &pose->cA, &pose->aA, &pose->cB, &pose->aB);
    pose->qA.Set(pose->aA);
    pose->qB.Set(pose->aB);
    // The arm starts at the centre of mass, not at the body origin: with a local centre of (1, 0),
    // an anchor at (3, 0) and angle 0, it is (2, 0).
    pose->rA = peMul(pose->qA, localAnchorA - a.localCenter);
    pose->rB = peMul(pose->qB, localAnchorB - b.localCenter);
}

} // namespace

peJointSetup peAnchoredJoint::BeginVelocitySetup(const peSolverData& data)
{
    m_cacheA = CacheBody(m_bodyA);
    m_cacheB = CacheBody(m_bodyB);

    peJointSetup s;
    peReadPose(data, m_cacheA, m_cacheB, m_localAnchorA, m_localAnchorB, &s);
    peReadVelocities(data, m_cacheA, m_cacheB, &s.vA, &s.wA, &s.vB, &s.wB);
    return s;
}

peJointPose peAnchoredJoint::BeginPositionPass(const peSolverData& data) const
{
    peJointPose pose;
    peReadPose(data, m_cacheA, m_cacheB, m_localAnchorA, m_localAnchorB, &pose);
    return pose;
}
