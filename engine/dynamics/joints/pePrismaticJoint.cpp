/*
 * Solves a slider between two bodies: one row keeps body B's anchor on a line fixed in body A, one
 * holds the relative angle, and a third along the axis acts while a translation limit is reached.
 * InitVelocityConstraints fills the axes, levers and matrix that SolveVelocityConstraints reuses
 * in each iteration, so it has to run first in a step. Velocity impulses add up in m_impulse and
 * m_motorImpulse, which carry over to the next step as a warm start. SolvePositionConstraints
 * rebuilds its geometry from the current pose and corrects drift directly, leaving those impulses
 * alone.
 */
#include "engine/dynamics/joints/pePrismaticJoint.h"

#include "engine/dynamics/joints/peJointSolverMath.h"
#include "engine/dynamics/peBody.h"

void pePrismaticJointDef::Initialize(peBody* bA, peBody* bB, const peVec2& anchor,
                                     const peVec2& axis)
{
    bodyA = bA;
    bodyB = bB;
    // Both bodies must be non-null. The present pose becomes the rest pose: both local anchors map
    // to the same world point, so translation and angle error start at 0. Limit and motor fields
    // keep their values.
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxisA = bodyA->GetLocalVector(axis);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

pePrismaticJoint::pePrismaticJoint(const pePrismaticJointDef* def)
    : peAnchoredJoint(def, def->localAnchorA, def->localAnchorB)
{
    // A zero axis stays zero: the slider then constrains only the angle.
    m_localXAxisA = def->localAxisA;
    m_localXAxisA.Normalize();
    // A quarter turn of the axis, so (1, 0) gives (0, 1). It has to follow Normalize, or the
    // perpendicular row would be scaled by the axis length.
    m_localYAxisA = peCross(1.0f, m_localXAxisA);
    m_referenceAngle = def->referenceAngle;

    m_impulse.SetZero();
    m_motorMass = 0.0f;
    m_motorImpulse = 0.0f;

    m_lowerTranslation = def->lowerTranslation;
    m_upperTranslation = def->upperTranslation;
    m_maxMotorForce = def->maxMotorForce;
    m_motorSpeed = def->motorSpeed;
    m_enableLimit = def->enableLimit;
    m_enableMotor = def->enableMotor;
    m_limitState = peLimitMode::inactive;

    // Zeroed so that GetReactionForce has defined vectors to read before the first
    // InitVelocityConstraints.
    m_axis.SetZero();
    m_perp.SetZero();
}

namespace
{

// The slider's constraint matrix from its lever terms.
peMat33 peSliderMatrix(const peJointBodyCache& a, const peJointBodyCache& b, float32 s1, float32 s2,
                       float32 a1, float32 a2)
{
    float32 iA = a.invI, iB = b.invI;

    float32 k11 = peLeverInverseMass(a, b, s1, s2);
    // The off-diagonal terms couple the rows through rotation alone: with iA = 1, iB = 2, s1 = 3
    // and s2 = 0.5, k12 is 3 + 1 = 4.
    float32 k12 = iA * s1 + iB * s2;
    float32 k13 = iA * s1 * a1 + iB * s2 * a2;
    float32 k22 = iA + iB;
    if (k22 == 0.0f)
    {
        // Both bodies have fixed rotation; keep the angular row solvable.
        k22 = 1.0f;
    }
    float32 k23 = iA * a1 + iB * a2;
    float32 k33 = peLeverInverseMass(a, b, a1, a2);

    peMat33 K;
    // Row order is perpendicular, angular, axial, matching x, y, z of m_impulse. The axial row
    // comes last so that Solve22 can leave it out when no limit acts.
    K.ex.Set(k11, k12, k13);
    K.ey.Set(k12, k22, k23);
    K.ez.Set(k13, k23, k33);
    return K;
}

} // namespace

void pePrismaticJoint::InitVelocityConstraints(const peSolverData& data)
{
    peJointSetup s = BeginVelocitySetup(data);
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    peVec2 d = (s.cB - s.cA) + s.rB - s.rA;

    m_axis = peMul(s.qA, m_localXAxisA);
    // Body A's lever is d + rA, from its centre to B's anchor, because the axis turns with A. With
    // d + rA = (3, 1) and axis (1, 0) the lever is 3 · 0 - 1 · 1 = -1.
    m_a1 = peCross(d + s.rA, m_axis);
    m_a2 = peCross(s.rB, m_axis);
    m_motorMass = peInvertIfPositive(peLeverInverseMass(a, b, m_a1, m_a2));

    m_perp = peMul(s.qA, m_localYAxisA);
    m_s1 = peCross(d + s.rA, m_perp);
    m_s2 = peCross(s.rB, m_perp);
    m_K = peSliderMatrix(a, b, m_s1, m_s2, m_a1, m_a2);

    if (m_enableLimit)
    {
        float32 translation = peDot(m_axis, d);
        // Limits closer together than two tolerances act as one fixed position, where the impulse
        // may take either sign.
        if (peAbs(m_upperTranslation - m_lowerTranslation) < 2.0f * pe_linearTolerance)
        {
            m_limitState = peLimitMode::equal;
        }
        else if (translation <= m_lowerTranslation)
        {
            // The impulse is kept for warm starting while the same limit stays active. On a change
            // of state it is dropped, since the stored value belongs to another state and may have
            // the wrong sign.
            if (m_limitState != peLimitMode::atLower)
            {
                m_limitState = peLimitMode::atLower;
                m_impulse.z = 0.0f;
            }
        }
        else if (translation >= m_upperTranslation)
        {
            if (m_limitState != peLimitMode::atUpper)
            {
                m_limitState = peLimitMode::atUpper;
                m_impulse.z = 0.0f;
            }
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
        m_impulse.z = 0.0f;
    }

    // Without this a switched-off motor would still push through the warm start below.
    if (!m_enableMotor)
    {
        m_motorImpulse = 0.0f;
    }

    if (data.step.warmStarting)
    {
        // Rescales for a changed step length: at dtRatio 0.5 a stored 4 becomes 2, the same force
        // over half the time.
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;

        // Motor and limit act along the same axis, so their impulses are summed and share the
        // levers. The y part is purely angular and enters LA and LB without a lever.
        float32 f = m_motorImpulse + m_impulse.z;
        peVec2 P = m_impulse.x * m_perp + f * m_axis;
        float32 LA = m_impulse.x * m_s1 + m_impulse.y + f * m_a1;
        float32 LB = m_impulse.x * m_s2 + m_impulse.y + f * m_a2;
        peApplyLeverImpulse(P, LA, LB, a, b, s.vA, s.wA, s.vB, s.wB);
    }
    else
    {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }

    peWriteVelocities(data, a, b, s.vA, s.wA, s.vB, s.wB);
}

void pePrismaticJoint::SolveVelocityConstraints(const peSolverData& data)
{
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    peVec2 vA, vB;
    float32 wA, wB;
    peReadVelocities(data, a, b, &vA, &wA, &vB, &wB);

    // The motor goes before the limit, so the limit row sees the motor's push and can cancel it in
    // the same iteration. With equal limits there is no travel left to drive.
    if (m_enableMotor && m_limitState != peLimitMode::equal)
    {
        float32 Cdot = peDot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        // With motor mass 2, target speed 3 and present speed 1 this asks for 4. The bound below
        // is an impulse as well: 500 N over a 0.01 s step allows 5.
        float32 impulse = m_motorMass * (m_motorSpeed - Cdot);
        impulse = peAccumulateClamped(&m_motorImpulse, impulse, data.step.dt * m_maxMotorForce);

        peApplyAxisImpulse(impulse, m_axis, m_a1, m_a2, a, b, vA, wA, vB, wB);
    }

    peVec2 Cdot1;
    Cdot1.x = peDot(m_perp, vB - vA) + m_s2 * wB - m_s1 * wA;
    Cdot1.y = wB - wA;

    if (m_enableLimit && m_limitState != peLimitMode::inactive)
    {
        float32 Cdot2 = peDot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        peVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

        peVec3 f1 = m_impulse;
        peVec3 df = m_K.Solve33(-Cdot);
        m_impulse += df;

        if (m_limitState == peLimitMode::atLower)
        {
            // At the lower limit the impulse may push B forward along the axis but not pull it
            // back. The total is clamped, not the increment: a stored 2 and an increment of -5 end
            // at 0, so -2 is applied.
            m_impulse.z = peMax(m_impulse.z, 0.0f);
        }
        else if (m_limitState == peLimitMode::atUpper)
        {
            m_impulse.z = peMin(m_impulse.z, 0.0f);
        }

        // With the limit impulse clamped, re-solve the other two rows for it.
        peVec2 rhs = -Cdot1 - (m_impulse.z - f1.z) * peVec2(m_K.ez.x, m_K.ez.y);
        peVec2 f2r = m_K.Solve22(rhs) + peVec2(f1.x, f1.y);
        m_impulse.x = f2r.x;
        m_impulse.y = f2r.y;

        // The clamp and the second solve changed the totals, so the increment to apply is taken
        // afresh as new minus old.
        df = m_impulse - f1;

        peVec2 P = df.x * m_perp + df.z * m_axis;
        float32 LA = df.x * m_s1 + df.y + df.z * m_a1;
        float32 LB = df.x * m_s2 + df.y + df.z * m_a2;
        peApplyLeverImpulse(P, LA, LB, a, b, vA, wA, vB, wB);
    }
    else
    {
        // With free travel the axial row is left out, and m_impulse.z stays at the 0 that
        // InitVelocityConstraints gave it.
        peVec2 df = m_K.Solve22(-Cdot1);
        m_impulse.x += df.x;
        m_impulse.y += df.y;

        peVec2 P = df.x * m_perp;
        float32 LA = df.x * m_s1 + df.y;
        float32 LB = df.x * m_s2 + df.y;
        peApplyLeverImpulse(P, LA, LB, a, b, vA, wA, vB, wB);
    }

    peWriteVelocities(data, a, b, vA, wA, vB, wB);
}

bool pePrismaticJoint::SolvePositionConstraints(const peSolverData& data)
{
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    peJointPose p = BeginPositionPass(data);
    peVec2 d = p.cB + p.rB - p.cA - p.rA;

    // Axes and levers are rebuilt as locals because each pass moves the bodies; the members keep
    // the velocity phase's values, which GetReactionForce reads.
    peVec2 axis = peMul(p.qA, m_localXAxisA);
    float32 a1 = peCross(d + p.rA, axis);
    float32 a2 = peCross(p.rB, axis);
    peVec2 perp = peMul(p.qA, m_localYAxisA);
    float32 s1 = peCross(d + p.rA, perp);
    float32 s2 = peCross(p.rB, perp);

    peVec2 C1(peDot(perp, d), p.aB - p.aA - m_referenceAngle);
    float32 linearError = peAbs(C1.x);
    float32 angularError = peAbs(C1.y);
    float32 C2 = 0.0f;
    bool active = false;

    if (m_enableLimit)
    {
        // The limit is judged from the current translation, not from m_limitState, since the
        // bodies have moved since that state was set.
        float32 translation = peDot(axis, d);
        if (peAbs(m_upperTranslation - m_lowerTranslation) < 2.0f * pe_linearTolerance)
        {
            // Measured from the limit, so the slider is held there and not at 0.
            C2 = peClamp(translation - m_lowerTranslation, -pe_linearCorrectionLimit,
                         pe_linearCorrectionLimit);
            linearError = peMax(linearError, peAbs(translation - m_lowerTranslation));
            active = true;
        }
        else if (translation <= m_lowerTranslation)
        {
            // Leaves one tolerance of overshoot uncorrected, so the limit does not flicker on and
            // off between steps. With a lower limit of 1 and a translation of 0.8, C2 is -0.2 plus
            // the tolerance, then clamped, while linearError takes the full 0.2.
            C2 = peClamp(translation - m_lowerTranslation + pe_linearTolerance,
                         -pe_linearCorrectionLimit, 0.0f);
            linearError = peMax(linearError, m_lowerTranslation - translation);
            active = true;
        }
        else if (translation >= m_upperTranslation)
        {
            C2 = peClamp(translation - m_upperTranslation - pe_linearTolerance, 0.0f,
                         pe_linearCorrectionLimit);
            linearError = peMax(linearError, translation - m_upperTranslation);
            active = true;
        }
    }

    peMat33 K = peSliderMatrix(a, b, s1, s2, a1, a2);
    peVec3 impulse;
    if (active)
    {
        peVec3 C(C1.x, C1.y, C2);
        impulse = K.Solve33(-C);
    }
    else
    {
        peVec2 impulse1 = K.Solve22(-C1);
        impulse.Set(impulse1.x, impulse1.y, 0.0f);
    }

    peVec2 P = impulse.x * perp + impulse.z * axis;
    float32 LA = impulse.x * s1 + impulse.y + impulse.z * a1;
    float32 LB = impulse.x * s2 + impulse.y + impulse.z * a2;
    peApplyLeverImpulse(P, LA, LB, a, b, p.cA, p.aA, p.cB, p.aB);

    peWritePositions(data, a, b, p.cA, p.aA, p.cB, p.aB);

    // The errors were measured before this pass's correction, so a pass that repairs the joint
    // still returns false and the next one confirms the result.
    return linearError <= pe_linearTolerance && angularError <= pe_angularTolerance;
}

peVec2 pePrismaticJoint::GetReactionForce(float32 inv_dt) const
{
    return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis);
}

float32 pePrismaticJoint::GetReactionTorque(float32 inv_dt) const
{
    return inv_dt * m_impulse.y;
}

float32 pePrismaticJoint::GetJointTranslation() const
{
    peVec2 pA = m_bodyA->GetWorldPoint(m_localAnchorA);
    peVec2 pB = m_bodyB->GetWorldPoint(m_localAnchorB);
    peVec2 d = pB - pA;
    peVec2 axis = m_bodyA->GetWorldVector(m_localXAxisA);
    return peDot(d, axis);
}

float32 pePrismaticJoint::GetJointSpeed() const
{
    const peBody* bA = m_bodyA;
    const peBody* bB = m_bodyB;

    peVec2 rA = peMul(bA->GetTransform().q, m_localAnchorA - bA->GetLocalCenter());
    peVec2 rB = peMul(bB->GetTransform().q, m_localAnchorB - bB->GetLocalCenter());
    peVec2 p1 = bA->GetWorldCenter() + rA;
    peVec2 p2 = bB->GetWorldCenter() + rB;
    peVec2 d = p2 - p1;
    peVec2 axis = peMul(bA->GetTransform().q, m_localXAxisA);

    peVec2 vA = bA->GetLinearVelocity();
    peVec2 vB = bB->GetLinearVelocity();
    float32 wA = bA->GetAngularVelocity();
    float32 wB = bB->GetAngularVelocity();

    // Product rule on dot(d, axis): the first term comes from the axis turning with body A and is
    // zero while B's anchor lies exactly on the axis; the second is the anchors' relative velocity
    // along it.
    return peDot(d, peCross(wA, axis)) + peDot(axis, vB + peCross(wB, rB) - vA - peCross(wA, rA));
}

void pePrismaticJoint::EnableLimit(bool flag)
{
    if (flag != m_enableLimit)
    {
        WakeBodies();
        m_enableLimit = flag;
        m_impulse.z = 0.0f;
    }
}

void pePrismaticJoint::SetLimits(float32 lower, float32 upper)
{
    // Repeating the same limits does not keep the bodies awake. Callers should pass lower no
    // greater than upper: the order is not checked, and the solver tests the lower limit first.
    if (lower != m_lowerTranslation || upper != m_upperTranslation)
    {
        WakeBodies();
        m_lowerTranslation = lower;
        m_upperTranslation = upper;
        m_impulse.z = 0.0f;
    }
}

void pePrismaticJoint::EnableMotor(bool flag)
{
    WakeBodies();
    // The motor impulse is not touched here; after a switch-off, the next InitVelocityConstraints
    // clears it.
    m_enableMotor = flag;
}

void pePrismaticJoint::SetMotorSpeed(float32 speed)
{
    WakeBodies();
    m_motorSpeed = speed;
}

void pePrismaticJoint::SetMaxMotorForce(float32 force)
{
    WakeBodies();
    m_maxMotorForce = force;
}

void pePrismaticJoint::Dump()
{
    DumpHeader("pePrismaticJointDef");
    DumpVec2("localAnchorA", m_localAnchorA);
    DumpVec2("localAnchorB", m_localAnchorB);
    // Written under the definition's field name, though this is the normalised axis. Impulses and
    // limit state are left out, as they are solver state and not setup.
    DumpVec2("localAxisA", m_localXAxisA);
    DumpFloat("referenceAngle", m_referenceAngle);
    DumpBool("enableLimit", m_enableLimit);
    DumpFloat("lowerTranslation", m_lowerTranslation);
    DumpFloat("upperTranslation", m_upperTranslation);
    DumpBool("enableMotor", m_enableMotor);
    DumpFloat("motorSpeed", m_motorSpeed);
    DumpFloat("maxMotorForce", m_maxMotorForce);
    DumpFooter();
}
