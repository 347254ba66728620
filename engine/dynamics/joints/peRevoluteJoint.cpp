/*
 * Keeps two bodies pinned at a shared point by sequential impulses, with an optional motor and
 * angle limit on their relative rotation. InitVelocityConstraints must run first in a step: it
 * caches the arms, matrix, motor mass and limit state that SolveVelocityConstraints then uses on
 * each pass, while SolvePositionConstraints reuses the limit state and motor mass but rebuilds the
 * arms. Impulses accumulate in m_impulse and m_motorImpulse, which feed the next warm start and
 * the reaction getters. Setters change only settings and stored impulses, so their effect on
 * motion comes through later solver calls.
 */
#include "engine/dynamics/joints/peRevoluteJoint.h"

#include "engine/dynamics/joints/peJointSolverMath.h"
#include "engine/dynamics/peBody.h"

void peRevoluteJointDef::Initialize(peBody* bA, peBody* bB, const peVec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    // Makes the current pose the zero of the joint angle: with A at 0.5 and B at 0.8 the reference
    // is 0.3, and limits count from there. Both bodies must therefore be posed before this call.
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

peRevoluteJoint::peRevoluteJoint(const peRevoluteJointDef* def)
    : peAnchoredJoint(def, def->localAnchorA, def->localAnchorB)
{
    m_referenceAngle = def->referenceAngle;

    // Zero totals make the first warm start add nothing.
    m_impulse.SetZero();
    m_motorImpulse = 0.0f;

    m_lowerAngle = def->lowerAngle;
    m_upperAngle = def->upperAngle;
    m_maxMotorTorque = def->maxMotorTorque;
    m_motorSpeed = def->motorSpeed;
    m_enableLimit = def->enableLimit;
    m_enableMotor = def->enableMotor;
    m_limitState = peLimitMode::inactive;

    m_motorMass = 0.0f;
}

void peRevoluteJoint::InitVelocityConstraints(const peSolverData& data)
{
    peJointSetup s = BeginVelocitySetup(data);
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    m_rA = s.rA;
    m_rB = s.rB;

    float32 iA = a.invI, iB = b.invI;
    // The exact comparison works because a body that cannot turn stores an inverse inertia of
    // exactly 0. Motor and limit are skipped then, as no angular impulse could have an effect.
    bool fixedRotation = (iA + iB == 0.0f);

    // Must precede the motor mass, since MotorMassHeldByAnchor reads m_K.
    m_K = pePointAngleMatrix(a, b, m_rA, m_rB);

    m_motorMass = iA + iB;
    if (data.motorSeesConstraint)
    {
        m_motorMass = MotorMassHeldByAnchor(m_motorMass);
    }
    if (m_motorMass > 0.0f)
    {
        m_motorMass = 1.0f / m_motorMass;
    }

    // Clearing the total here keeps the warm start below from replaying a motor that is switched
    // off.
    if (!m_enableMotor || fixedRotation)
    {
        m_motorImpulse = 0.0f;
    }

    if (m_enableLimit && !fixedRotation)
    {
        float32 jointAngle = s.aB - s.aA - m_referenceAngle;
        // Limits this close act as one fixed angle, which avoids flipping between the lower and
        // upper states.
        if (peAbs(m_upperAngle - m_lowerAngle) < 2.0f * pe_angularTolerance)
        {
            m_limitState = peLimitMode::equal;
        }
        else if (jointAngle <= m_lowerAngle)
        {
            // An impulse kept from the other limit would push the wrong way, so it is dropped on
            // entry; staying at the same limit keeps it for warm starting.
            if (m_limitState != peLimitMode::atLower)
            {
                m_impulse.z = 0.0f;
            }
            m_limitState = peLimitMode::atLower;
        }
        else if (jointAngle >= m_upperAngle)
        {
            if (m_limitState != peLimitMode::atUpper)
            {
                m_impulse.z = 0.0f;
            }
            m_limitState = peLimitMode::atUpper;
        }
        else
        {
            m_limitState = peLimitMode::inactive;
            m_impulse.z = 0.0f;
        }
    }
    else
    {
        m_limitState = peLimitMode::inactive;
    }

    if (data.step.warmStarting)
    {
        // An impulse is force times time, so the stored totals are rescaled for a changed step
        // length: at a ratio of 0.5, a total of 4 becomes 2.
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;

        peVec2 P(m_impulse.x, m_impulse.y);
        s.vA -= a.invMass * P;
        s.wA -= a.invI * (peCross(m_rA, P) + m_motorImpulse + m_impulse.z);
        s.vB += b.invMass * P;
        s.wB += b.invI * (peCross(m_rB, P) + m_motorImpulse + m_impulse.z);
    }
    else
    {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }

    peWriteVelocities(data, a, b, s.vA, s.wA, s.vB, s.wB);
}

float32 peRevoluteJoint::MotorMassHeldByAnchor(float32 angularMass) const
{
    // The angular response with the point constraint held: the Schur complement
    // K33 − k·Kpp⁻¹·k of the point-angle matrix, k = (K13, K23).
    peVec2 k(m_K.ez.x, m_K.ez.y);
    float32 det = m_K.ex.x * m_K.ey.y - m_K.ey.x * m_K.ex.y;
    // A singular point block cannot be inverted, so the bodies' own angular response is used.
    if (det == 0.0f)
    {
        return angularMass;
    }
    // With k = (0, 1), a point block of diag(1, 2) and angularMass 1, held is 1 − 1/2 = 0.5, which
    // the caller inverts to a motor mass of 2.
    float32 held = angularMass - peDot(k, m_K.Solve22(k));
    // Rounding can leave zero or less, which would invert to an infinite or negative mass.
    return held > 0.0f ? held : angularMass;
}

void peRevoluteJoint::SolveVelocityConstraints(const peSolverData& data)
{
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    peVec2 vA, vB;
    float32 wA, wB;
    peReadVelocities(data, a, b, &vA, &wA, &vB, &wB);

    float32 iA = a.invI, iB = b.invI;
    bool fixedRotation = (iA + iB == 0.0f);

    // The motor goes first so that the limit and point solved after it have the last word. With
    // equal limits the angle is locked and there is nothing to drive.
    if (m_enableMotor && m_limitState != peLimitMode::equal && !fixedRotation)
    {
        float32 Cdot = wB - wA - m_motorSpeed;
        float32 impulse = -m_motorMass * Cdot;
        // The bound is an impulse, torque times step: 50 N·m over 0.02 s allows 1 N·m·s.
        impulse = peAccumulateClamped(&m_motorImpulse, impulse, data.step.dt * m_maxMotorTorque);

        wA -= iA * impulse;
        wB += iB * impulse;
    }

    if (m_enableLimit && m_limitState != peLimitMode::inactive && !fixedRotation)
    {
        peVec2 Cdot1 = vB + peCross(wB, m_rB) - vA - peCross(wA, m_rA);
        float32 Cdot2 = wB - wA;
        peVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

        // Point and angle are solved together because an impulse on one changes the velocity of
        // the other.
        peVec3 impulse = -m_K.Solve33(Cdot);

        if (m_limitState == peLimitMode::equal)
        {
            m_impulse += impulse;
        }
        else
        {
            // A positive z impulse raises the joint angle, so the total may not fall below 0 at
            // the lower limit nor rise above 0 at the upper. The total is tested, not the
            // increment: 0.3 followed by −0.2 is still valid at the lower limit, 0.3 followed by
            // −0.5 is not.
            float32 newImpulse = m_impulse.z + impulse.z;
            bool wrongSign =
                (m_limitState == peLimitMode::atLower) ? newImpulse < 0.0f : newImpulse > 0.0f;
            if (wrongSign)
            {
                // The limit would pull: solve the point alone with the limit released.
                peVec2 rhs = -Cdot1 + m_impulse.z * peVec2(m_K.ez.x, m_K.ez.y);
                // The right side includes the point velocity change caused by taking back the old
                // z impulse, so the anchor still matches after the release.
                peVec2 reduced = m_K.Solve22(rhs);
                impulse.x = reduced.x;
                impulse.y = reduced.y;
                // Takes back exactly what earlier passes and the warm start applied, keeping the
                // velocities in step with a total of 0.
                impulse.z = -m_impulse.z;
                m_impulse.x += reduced.x;
                m_impulse.y += reduced.y;
                m_impulse.z = 0.0f;
            }
            else
            {
                m_impulse += impulse;
            }
        }

        peVec2 P(impulse.x, impulse.y);
        peApplyPointAngleImpulse(P, impulse.z, a, b, m_rA, m_rB, vA, wA, vB, wB);
    }
    else
    {
        peVec2 Cdot = vB + peCross(wB, m_rB) - vA - peCross(wA, m_rA);
        peVec2 impulse = m_K.Solve22(-Cdot);

        m_impulse.x += impulse.x;
        m_impulse.y += impulse.y;

        peApplyPointImpulse(impulse, a, b, m_rA, m_rB, vA, wA, vB, wB);
    }

    peWriteVelocities(data, a, b, vA, wA, vB, wB);
}

bool peRevoluteJoint::SolvePositionConstraints(const peSolverData& data)
{
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    peVec2 cA, cB;
    float32 aA, aB;
    peReadPositions(data, a, b, &cA, &aA, &cB, &aB);

    float32 iA = a.invI, iB = b.invI;
    bool fixedRotation = (iA + iB == 0.0f);

    float32 angularError = 0.0f;
    float32 positionError = 0.0f;

    if (m_enableLimit && m_limitState != peLimitMode::inactive && !fixedRotation)
    {
        float32 angle = aB - aA - m_referenceAngle;
        float32 limitImpulse = 0.0f;

        if (m_limitState == peLimitMode::equal)
        {
            // The clamp bounds the turn made in one pass; a larger error is worked off over
            // several.
            float32 C = peClamp(angle - m_lowerAngle, -pe_angularCorrectionLimit,
                                pe_angularCorrectionLimit);
            // If m_motorMass is the plain inverse of iA + iB, this removes C exactly: for iA = 1,
            // iB = 3 and C = 0.2 the impulse is −0.05, turning A by +0.05 and B by −0.15.
            limitImpulse = -m_motorMass * C;
            angularError = peAbs(C);
        }
        else if (m_limitState == peLimitMode::atLower)
        {
            float32 C = angle - m_lowerAngle;
            // Taken before the clamp, so the full violation is reported; it is negative inside the
            // limit and then passes the tolerance test.
            angularError = -C;
            // Leaves one tolerance of overlap uncorrected, so the contact with the limit persists
            // between steps. With a tolerance of 0.03, C = −0.1 is corrected by 0.07 and C = −0.02
            // not at all.
            C = peClamp(C + pe_angularTolerance, -pe_angularCorrectionLimit, 0.0f);
            limitImpulse = -m_motorMass * C;
        }
        else
        {
            float32 C = angle - m_upperAngle;
            angularError = C;
            C = peClamp(C - pe_angularTolerance, 0.0f, pe_angularCorrectionLimit);
            limitImpulse = -m_motorMass * C;
        }

        aA -= iA * limitImpulse;
        aB += iB * limitImpulse;
    }

    {
        // The angles may just have changed, so the arms are rebuilt here instead of using m_rA and
        // m_rB from the velocity phase.
        peRotation qA(aA), qB(aB);
        peVec2 rA = peMul(qA, m_localAnchorA - a.localCenter);
        peVec2 rB = peMul(qB, m_localAnchorB - b.localCenter);

        peVec2 C = cB + rB - cA - rA;
        positionError = C.Length();

        peMatrix22 K = pePointMatrix(a, b, rA, rB);
        peVec2 impulse = -K.Solve(C);

        peApplyPointImpulse(impulse, a, b, rA, rB, cA, aA, cB, aB);
    }

    peWritePositions(data, a, b, cA, aA, cB, aB);

    // Both errors were measured before this pass's corrections, so a pass that repairs a large
    // error still returns false.
    return positionError <= pe_linearTolerance && angularError <= pe_angularTolerance;
}

peVec2 peRevoluteJoint::GetReactionForce(float32 inv_dt) const
{
    peVec2 P(m_impulse.x, m_impulse.y);
    return inv_dt * P;
}

float32 peRevoluteJoint::GetReactionTorque(float32 inv_dt) const
{
    return inv_dt * m_impulse.z;
}

float32 peRevoluteJoint::GetJointAngle() const
{
    return m_bodyB->GetAngle() - m_bodyA->GetAngle() - m_referenceAngle;
}

float32 peRevoluteJoint::GetJointSpeed() const
{
    return m_bodyB->GetAngularVelocity() - m_bodyA->GetAngularVelocity();
}

void peRevoluteJoint::EnableMotor(bool flag)
{
    // There is no test for a changed value, so calling this every frame keeps the bodies awake.
    WakeBodies();
    m_enableMotor = flag;
}

void peRevoluteJoint::SetMotorSpeed(float32 speed)
{
    WakeBodies();
    m_motorSpeed = speed;
}

void peRevoluteJoint::SetMaxMotorTorque(float32 torque)
{
    WakeBodies();
    m_maxMotorTorque = torque;
}

void peRevoluteJoint::EnableLimit(bool flag)
{
    // The test lets repeated calls with the same flag keep the warm-start impulse and leave
    // sleeping bodies alone.
    if (flag != m_enableLimit)
    {
        WakeBodies();
        m_enableLimit = flag;
        m_impulse.z = 0.0f;
    }
}

void peRevoluteJoint::SetLimits(float32 lower, float32 upper)
{
    if (lower != m_lowerAngle || upper != m_upperAngle)
    {
        WakeBodies();
        // The stored impulse belongs to the old limits. The caller must pass lower no greater than
        // upper, as the order is not checked here.
        m_impulse.z = 0.0f;
        m_lowerAngle = lower;
        m_upperAngle = upper;
    }
}

void peRevoluteJoint::Dump()
{
    // The strings must match the member names of peRevoluteJointDef. Only settings are written,
    // not impulses or the limit state.
    DumpHeader("peRevoluteJointDef");
    DumpVec2("localAnchorA", m_localAnchorA);
    DumpVec2("localAnchorB", m_localAnchorB);
    DumpFloat("referenceAngle", m_referenceAngle);
    DumpBool("enableLimit", m_enableLimit);
    DumpFloat("lowerAngle", m_lowerAngle);
    DumpFloat("upperAngle", m_upperAngle);
    DumpBool("enableMotor", m_enableMotor);
    DumpFloat("motorSpeed", m_motorSpeed);
    DumpFloat("maxMotorTorque", m_maxMotorTorque);
    DumpFooter();
}
