/*
 * Holds two anchors at a set distance with a single impulse along the line joining them. Each
 * step, the velocity initialisation fixes the direction, arms, effective mass and spring terms;
 * the velocity iterations then add to the accumulated impulse, and the position pass corrects the
 * remaining length error only for a rigid joint. The accumulated impulse outlives the step: it
 * seeds the next one under warm starting and yields the reaction force.
 */
#include "engine/dynamics/joints/peDistanceJoint.h"

#include "engine/dynamics/joints/peJointSolverMath.h"
#include "engine/dynamics/peBody.h"

void peDistanceJointDef::Initialize(peBody* b1, peBody* b2, const peVec2& anchor1,
                                    const peVec2& anchor2)
{
    bodyA = b1;
    bodyB = b2;
    localAnchorA = bodyA->GetLocalPoint(anchor1);
    localAnchorB = bodyB->GetLocalPoint(anchor2);
    peVec2 d = anchor2 - anchor1;
    length = d.Length();
}

peDistanceJoint::peDistanceJoint(const peDistanceJointDef* def)
    : peAnchoredJoint(def, def->localAnchorA, def->localAnchorB)
{
    m_length = def->length;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_impulse = 0.0f;
    m_gamma = 0.0f;
    m_bias = 0.0f;
    m_mass = 0.0f;
    m_u.SetZero();
}

void peDistanceJoint::InitVelocityConstraints(const peSolverData& data)
{
    peJointSetup s = BeginVelocitySetup(data);
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    m_rA = s.rA;
    m_rB = s.rB;
    // Points from anchor A to anchor B, so a positive Cdot in the velocity iterations means that
    // the anchors are separating.
    m_u = s.cB + m_rB - s.cA - m_rA;

    // Coincident anchors give no direction; the joint then applies nothing.
    float32 length = m_u.Length();
    if (length > pe_linearTolerance)
    {
        m_u.Set(m_u.x / length, m_u.y / length);
    }
    else
    {
        m_u.Set(0.0f, 0.0f);
    }

    float32 invMass = peAxialInverseMass(a, b, m_rA, m_rB, m_u);
    m_mass = peInvertIfNonzero(invMass);

    if (m_frequencyHz > 0.0f)
    {
        float32 C = length - m_length;
        // The softness needs the mass without gamma, so m_mass is inverted once before this call
        // and again after gamma is added. An inverse mass of 0.5 first gives 2; with a gamma of
        // 0.5 the final mass is 1.
        peSoftness soft = peComputeSoftness(m_frequencyHz, m_dampingRatio, m_mass, C, data.step.dt,
                                            peInvertRule::whenNonzero);
        m_gamma = soft.gamma;
        m_bias = soft.bias;

        invMass += m_gamma;
        m_mass = peInvertIfNonzero(invMass);
    }
    else
    {
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        peVec2 P = m_impulse * m_u;
        peApplyPointImpulse(P, a, b, m_rA, m_rB, s.vA, s.wA, s.vB, s.wB);
    }
    else
    {
        m_impulse = 0.0f;
    }

    peWriteVelocities(data, a, b, s.vA, s.wA, s.vB, s.wB);
}

void peDistanceJoint::SolveVelocityConstraints(const peSolverData& data)
{
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    peVec2 vA, vB;
    float32 wA, wB;
    peReadVelocities(data, a, b, &vA, &wA, &vB, &wB);

    peVec2 vpA = vA + peCross(wA, m_rA);
    peVec2 vpB = vB + peCross(wB, m_rB);
    float32 Cdot = peDot(m_u, vpB - vpA);

    // The gamma term feeds the impulse accumulated so far back into the row, which lets a spring
    // yield. In a rigid joint gamma and bias are 0 and only Cdot counts: mass 2 and Cdot 0.5 give
    // an impulse of -1, against the separation.
    float32 impulse = -m_mass * (Cdot + m_bias + m_gamma * m_impulse);
    m_impulse += impulse;

    peVec2 P = impulse * m_u;
    peApplyPointImpulse(P, a, b, m_rA, m_rB, vA, wA, vB, wB);

    peWriteVelocities(data, a, b, vA, wA, vB, wB);
}

bool peDistanceJoint::SolvePositionConstraints(const peSolverData& data)
{
    if (m_frequencyHz > 0.0f)
    {
        // A spring has no position correction.
        return true;
    }

    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    peJointPose p = BeginPositionPass(data);
    peVec2 u = p.cB + p.rB - p.cA - p.rA;

    float32 length = u.Normalize();
    float32 C = length - m_length;
    C = peClamp(C, -pe_linearCorrectionLimit, pe_linearCorrectionLimit);

    // The mass dates from the velocity initialisation, while the direction and arms come from the
    // current positions.
    float32 impulse = -m_mass * C;
    peVec2 P = impulse * u;
    peApplyPointImpulse(P, a, b, p.rA, p.rB, p.cA, p.aA, p.cB, p.aB);

    peWritePositions(data, a, b, p.cA, p.aA, p.cB, p.aB);

    // Tests the error measured before this pass's correction, not what remains after it.
    return peAbs(C) < pe_linearTolerance;
}

peVec2 peDistanceJoint::GetReactionForce(float32 inv_dt) const
{
    return (inv_dt * m_impulse) * m_u;
}

float32 peDistanceJoint::GetReactionTorque(float32 inv_dt) const
{
    peNotUsed(inv_dt);
    return 0.0f;
}

void peDistanceJoint::Dump()
{
    DumpHeader("peDistanceJointDef");
    DumpVec2("localAnchorA", m_localAnchorA);
    DumpVec2("localAnchorB", m_localAnchorB);
    DumpFloat("length", m_length);
    DumpFloat("frequencyHz", m_frequencyHz);
    DumpFloat("dampingRatio", m_dampingRatio);
    DumpFooter();
}
