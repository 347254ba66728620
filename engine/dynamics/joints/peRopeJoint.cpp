/*
 * Solves a one-sided distance limit between two anchors as a single constraint row along the line
 * joining them. Velocity initialisation must run first in a step: it measures the length,
 * direction and effective mass that the velocity passes reuse unchanged. Position passes measure
 * the pose afresh but still use that stored mass. The accumulated impulse stays at or below zero,
 * which means a pull, and warm-starts the next step.
 */
#include "engine/dynamics/joints/peRopeJoint.h"

#include "engine/dynamics/joints/peJointSolverMath.h"
#include "engine/dynamics/peBody.h"

peRopeJoint::peRopeJoint(const peRopeJointDef* def)
    : peAnchoredJoint(def, def->localAnchorA, def->localAnchorB)
{
    m_maxLength = def->maxLength;
    m_mass = 0.0f;
    m_impulse = 0.0f;
    m_state = peLimitMode::inactive;
    m_length = 0.0f;
    m_u.SetZero();
}

void peRopeJoint::InitVelocityConstraints(const peSolverData& data)
{
    peJointSetup s = BeginVelocitySetup(data);
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    m_rA = s.rA;
    m_rB = s.rB;
    m_u = s.cB + m_rB - s.cA - m_rA;

    m_length = m_u.Length();

    float32 C = m_length - m_maxLength;
    // m_state only feeds GetLimitState; the velocity pass judges slack from m_length itself.
    m_state = C > 0.0f ? peLimitMode::atUpper : peLimitMode::inactive;

    if (m_length > pe_linearTolerance)
    {
        m_u.Set(m_u.x / m_length, m_u.y / m_length);
    }
    else
    {
        // Anchors on top of each other: no direction, so the rope is idle this step.
        m_u.SetZero();
        m_mass = 0.0f;
        m_impulse = 0.0f;
        // With direction, mass and impulse all zero, the later passes add nothing, and no velocity
        // has changed here that would need writing back.
        return;
    }

    float32 invMass = peAxialInverseMass(a, b, m_rA, m_rB, m_u);
    m_mass = peInvertIfNonzero(invMass);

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

void peRopeJoint::SolveVelocityConstraints(const peSolverData& data)
{
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    peVec2 vA, vB;
    float32 wA, wB;
    peReadVelocities(data, a, b, &vA, &wA, &vB, &wB);

    peVec2 vpA = vA + peCross(wA, m_rA);
    peVec2 vpB = vB + peCross(wB, m_rB);
    float32 C = m_length - m_maxLength;
    float32 Cdot = peDot(m_u, vpB - vpA);

    // A slack rope lets the bodies separate as fast as closes the remaining slack.
    if (C < 0.0f)
    {
        // With 1 m of slack and inv_dt 60, Cdot drops by 60: anchors parting at 50 m/s get no
        // pull, while at 90 m/s they are slowed to 60.
        Cdot += data.step.inv_dt * C;
    }

    float32 impulse = -m_mass * Cdot;
    float32 oldImpulse = m_impulse;
    // The clamp acts on the total, so a later pass may take back an earlier pull: from -3, a
    // computed +5 ends at 0 and only +3 is applied.
    m_impulse = peMin(0.0f, m_impulse + impulse);
    impulse = m_impulse - oldImpulse;

    peVec2 P = impulse * m_u;
    peApplyPointImpulse(P, a, b, m_rA, m_rB, vA, wA, vB, wB);

    peWriteVelocities(data, a, b, vA, wA, vB, wB);
}

bool peRopeJoint::SolvePositionConstraints(const peSolverData& data)
{
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    peJointPose p = BeginPositionPass(data);
    peVec2 u = p.cB + p.rB - p.cA - p.rA;

    float32 length = u.Normalize();
    float32 C = length - m_maxLength;
    // Slack gives zero correction, and a large stretch is worked off over several passes; the
    // return value tests the unclamped C.
    float32 correction = peClamp(C, 0.0f, pe_linearCorrectionLimit);

    float32 impulse = -m_mass * correction;
    peVec2 P = impulse * u;
    peApplyPointImpulse(P, a, b, p.rA, p.rB, p.cA, p.aA, p.cB, p.aB);

    peWritePositions(data, a, b, p.cA, p.aA, p.cB, p.aB);

    return C < pe_linearTolerance;
}

peVec2 peRopeJoint::GetReactionForce(float32 inv_dt) const
{
    return (inv_dt * m_impulse) * m_u;
}

float32 peRopeJoint::GetReactionTorque(float32 inv_dt) const
{
    peNotUsed(inv_dt);
    return 0.0f;
}

void peRopeJoint::Dump()
{
    DumpHeader("peRopeJointDef");
    DumpVec2("localAnchorA", m_localAnchorA);
    DumpVec2("localAnchorB", m_localAnchorB);
    DumpFloat("maxLength", m_maxLength);
    DumpFooter();
}
