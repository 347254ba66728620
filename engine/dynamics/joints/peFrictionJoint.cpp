/*
 * Brakes the relative motion of two bodies at an anchor by driving their relative spin and anchor
 * velocity towards zero, within a force and a torque limit. Initialisation prepares the arms and
 * masses and, under warm starting, reapplies the scaled impulses of the last step; the velocity
 * iterations then correct the running totals. No position error is ever corrected, so the bodies
 * are free to drift apart.
 */
#include "engine/dynamics/joints/peFrictionJoint.h"

#include "engine/dynamics/joints/peJointSolverMath.h"
#include "engine/dynamics/peBody.h"

void peFrictionJointDef::Initialize(peBody* bA, peBody* bB, const peVec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
}

peFrictionJoint::peFrictionJoint(const peFrictionJointDef* def)
    : peAnchoredJoint(def, def->localAnchorA, def->localAnchorB)
{

    m_linearImpulse.SetZero();
    m_angularImpulse = 0.0f;

    m_maxForce = def->maxForce;
    m_maxTorque = def->maxTorque;

    m_linearMass.SetZero();
    m_angularMass = 0.0f;
}

void peFrictionJoint::InitVelocityConstraints(const peSolverData& data)
{
    peJointSetup s = BeginVelocitySetup(data);
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    m_rA = s.rA;
    m_rB = s.rB;

    peMatrix22 K = pePointMatrix(a, b, m_rA, m_rB);
    m_linearMass = K.GetInverse();

    m_angularMass = a.invI + b.invI;
    // The sum is 0 when neither body can rotate; the mass then stays 0 and the iterations compute
    // no angular impulse.
    if (m_angularMass > 0.0f)
    {
        m_angularMass = 1.0f / m_angularMass;
    }

    if (data.step.warmStarting)
    {
        m_linearImpulse *= data.step.dtRatio;
        m_angularImpulse *= data.step.dtRatio;

        peApplyPointAngleImpulse(m_linearImpulse, m_angularImpulse, a, b, m_rA, m_rB, s.vA, s.wA,
                                 s.vB, s.wB);
    }
    else
    {
        m_linearImpulse.SetZero();
        m_angularImpulse = 0.0f;
    }

    peWriteVelocities(data, a, b, s.vA, s.wA, s.vB, s.wB);
}

void peFrictionJoint::SolveVelocityConstraints(const peSolverData& data)
{
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    peVec2 vA, vB;
    float32 wA, wB;
    peReadVelocities(data, a, b, &vA, &wA, &vB, &wB);

    float32 h = data.step.dt;

    // Angular friction.
    {
        float32 Cdot = wB - wA;
        float32 impulse = -m_angularMass * Cdot;

        // The torque limit becomes an impulse limit through the step time: 50 N·m over 0.02 s
        // allows 1 N·m·s.
        impulse = peAccumulateClamped(&m_angularImpulse, impulse, h * m_maxTorque);

        wA -= a.invI * impulse;
        wB += b.invI * impulse;
    }

    // Linear friction.
    {
        // Reads wA and wB after the angular block has changed them, so linear friction acts on the
        // updated spin.
        peVec2 Cdot = vB + peCross(wB, m_rB) - vA - peCross(wA, m_rA);

        peVec2 impulse = -peMul(m_linearMass, Cdot);
        peVec2 oldImpulse = m_linearImpulse;
        m_linearImpulse += impulse;

        float32 maxImpulse = h * m_maxForce;
        // Limits the length of the accumulated vector, not each axis, so its direction is kept:
        // with a maxImpulse of 5, a total of (6, 8) becomes (3, 4).
        if (m_linearImpulse.LengthSquared() > maxImpulse * maxImpulse)
        {
            m_linearImpulse.Normalize();
            m_linearImpulse *= maxImpulse;
        }

        // The old total already acts on the velocities, so only the change is applied: going from
        // (3, 0) to (3, 4) applies (0, 4).
        impulse = m_linearImpulse - oldImpulse;
        peApplyPointImpulse(impulse, a, b, m_rA, m_rB, vA, wA, vB, wB);
    }

    peWriteVelocities(data, a, b, vA, wA, vB, wB);
}

bool peFrictionJoint::SolvePositionConstraints(const peSolverData& data)
{
    peNotUsed(data);
    return true;
}

peVec2 peFrictionJoint::GetReactionForce(float32 inv_dt) const
{
    return inv_dt * m_linearImpulse;
}

float32 peFrictionJoint::GetReactionTorque(float32 inv_dt) const
{
    return inv_dt * m_angularImpulse;
}

void peFrictionJoint::Dump()
{
    DumpHeader("peFrictionJointDef");
    DumpVec2("localAnchorA", m_localAnchorA);
    DumpVec2("localAnchorB", m_localAnchorB);
    DumpFloat("maxForce", m_maxForce);
    DumpFloat("maxTorque", m_maxTorque);
    DumpFooter();
}
