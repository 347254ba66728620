/*
 * Removes relative motion at a shared anchor and relative rotation, in one of two modes chosen by
 * the frequency. The rigid mode solves the two point rows and the angle row together through a 3x3
 * inverse; the spring mode solves the angle as a soft row and the point as a separate 2x2 system.
 * Velocity initialisation builds the matrix and applies the previous step's impulse, the velocity
 * passes refine that impulse, and the position passes correct the remaining drift with a matrix
 * built from the current pose.
 */
#include "engine/dynamics/joints/peWeldJoint.h"

#include "engine/dynamics/joints/peJointSolverMath.h"
#include "engine/dynamics/peBody.h"

// Place the bodies as they should be held before calling this: both local anchors come from the
// same world point, so the joint starts without error. Angles of 0.3 for A and 1.0 for B store
// 0.7.
void peWeldJointDef::Initialize(peBody* bA, peBody* bB, const peVec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

peWeldJoint::peWeldJoint(const peWeldJointDef* def)
    : peAnchoredJoint(def, def->localAnchorA, def->localAnchorB)
{
    m_referenceAngle = def->referenceAngle;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_impulse.SetZero();
    m_gamma = 0.0f;
    m_bias = 0.0f;
    m_mass.SetZero();
}

void peWeldJoint::InitVelocityConstraints(const peSolverData& data)
{
    peJointSetup s = BeginVelocitySetup(data);
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    m_rA = s.rA;
    m_rB = s.rB;

    peMat33 K = pePointAngleMatrix(a, b, m_rA, m_rB);

    if (m_frequencyHz > 0.0f)
    {
        // Only the 2x2 point block is inverted here; the angle's own effective mass goes into ez.z
        // below.
        K.GetInverse22(&m_mass);

        float32 invM = a.invI + b.invI;
        float32 m = invM > 0.0f ? 1.0f / invM : 0.0f;

        float32 C = s.aB - s.aA - m_referenceAngle;
        peSoftness soft = peComputeSoftness(m_frequencyHz, m_dampingRatio, m, C, data.step.dt,
                                            peInvertRule::whenNonzero);
        m_gamma = soft.gamma;
        m_bias = soft.bias;

        // Adding gamma lowers the effective mass and so softens the row: inverse inertias of 0.5
        // each with gamma 0.25 give 1 / 1.25 = 0.8.
        invM += m_gamma;
        m_mass.ez.z = peInvertIfNonzero(invM);
    }
    else
    {
        K.GetSymInverse33(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        peVec2 P(m_impulse.x, m_impulse.y);
        peApplyPointAngleImpulse(P, m_impulse.z, a, b, m_rA, m_rB, s.vA, s.wA, s.vB, s.wB);
    }
    else
    {
        m_impulse.SetZero();
    }

    peWriteVelocities(data, a, b, s.vA, s.wA, s.vB, s.wB);
}

void peWeldJoint::SolveVelocityConstraints(const peSolverData& data)
{
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    peVec2 vA, vB;
    float32 wA, wB;
    peReadVelocities(data, a, b, &vA, &wA, &vB, &wB);

    // The frequency must still select the branch taken at initialisation, because m_mass holds
    // different contents in the two modes.
    if (m_frequencyHz > 0.0f)
    {
        float32 Cdot2 = wB - wA;
        // The gamma term feeds back the impulse already given, so the row settles instead of
        // stopping all rotation. With mass 0.8, gamma 0.25, no bias and Cdot2 = 2, the first
        // impulse is -1.6, and the next pass finds 0.4 - 0.4 = 0.
        float32 impulse2 = -m_mass.ez.z * (Cdot2 + m_bias + m_gamma * m_impulse.z);
        m_impulse.z += impulse2;

        wA -= a.invI * impulse2;
        wB += b.invI * impulse2;

        // Uses the angular velocities just changed by the spring, so the point row has the last
        // word in the pass.
        peVec2 Cdot1 = vB + peCross(wB, m_rB) - vA - peCross(wA, m_rA);
        peVec2 impulse1 = -peMul22(m_mass, Cdot1);
        m_impulse.x += impulse1.x;
        m_impulse.y += impulse1.y;

        peApplyPointImpulse(impulse1, a, b, m_rA, m_rB, vA, wA, vB, wB);
    }
    else
    {
        peVec2 Cdot1 = vB + peCross(wB, m_rB) - vA - peCross(wA, m_rA);
        float32 Cdot2 = wB - wA;
        peVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

        peVec3 impulse = -peMul(m_mass, Cdot);
        m_impulse += impulse;

        peVec2 P(impulse.x, impulse.y);
        peApplyPointAngleImpulse(P, impulse.z, a, b, m_rA, m_rB, vA, wA, vB, wB);
    }

    peWriteVelocities(data, a, b, vA, wA, vB, wB);
}

bool peWeldJoint::SolvePositionConstraints(const peSolverData& data)
{
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    peJointPose p = BeginPositionPass(data);

    peMat33 K = pePointAngleMatrix(a, b, p.rA, p.rB);

    peVec2 C1 = p.cB + p.rB - p.cA - p.rA;
    float32 positionError = C1.Length();
    float32 angularError;

    if (m_frequencyHz > 0.0f)
    {
        // The soft angle is left to the spring.
        angularError = 0.0f;
        peVec2 P = -K.Solve22(C1);
        peApplyPointImpulse(P, a, b, p.rA, p.rB, p.cA, p.aA, p.cB, p.aB);
    }
    else
    {
        float32 C2 = p.aB - p.aA - m_referenceAngle;
        angularError = peAbs(C2);

        peVec3 C(C1.x, C1.y, C2);
        peVec3 impulse = -K.Solve33(C);
        peVec2 P(impulse.x, impulse.y);
        peApplyPointAngleImpulse(P, impulse.z, a, b, p.rA, p.rB, p.cA, p.aA, p.cB, p.aB);
    }

    peWritePositions(data, a, b, p.cA, p.aA, p.cB, p.aB);

    // Both errors were measured before this pass's correction, so success means that the pass
    // already began within tolerance.
    return positionError <= pe_linearTolerance && angularError <= pe_angularTolerance;
}

peVec2 peWeldJoint::GetReactionForce(float32 inv_dt) const
{
    peVec2 P(m_impulse.x, m_impulse.y);
    return inv_dt * P;
}

float32 peWeldJoint::GetReactionTorque(float32 inv_dt) const
{
    return inv_dt * m_impulse.z;
}

void peWeldJoint::Dump()
{
    DumpHeader("peWeldJointDef");
    DumpVec2("localAnchorA", m_localAnchorA);
    DumpVec2("localAnchorB", m_localAnchorB);
    DumpFloat("referenceAngle", m_referenceAngle);
    DumpFloat("frequencyHz", m_frequencyHz);
    DumpFloat("dampingRatio", m_dampingRatio);
    DumpFooter();
}
