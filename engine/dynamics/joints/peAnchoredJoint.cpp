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

peJointSetup peAnchoredJoint::BeginVelocitySetup(const peSolverData& data)
{
    m_cacheA = CacheBody(m_bodyA);
    m_cacheB = CacheBody(m_bodyB);

    peJointSetup s;
    peReadPositions(data, m_cacheA, m_cacheB, &s.cA, &s.aA, &s.cB, &s.aB);
    peReadVelocities(data, m_cacheA, m_cacheB, &s.vA, &s.wA, &s.vB, &s.wB);
    s.qA.Set(s.aA);
    s.qB.Set(s.aB);
    s.rA = peMul(s.qA, m_localAnchorA - m_cacheA.localCenter);
    s.rB = peMul(s.qB, m_localAnchorB - m_cacheB.localCenter);
    return s;
}
