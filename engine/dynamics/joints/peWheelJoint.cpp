/*
 * Combines three constraint rows: a rigid one that keeps body B's anchor on a line carried by body
 * A, a soft spring along that line and a torque-limited motor on the relative rotation. Velocity
 * initialisation computes world axes, lever arms and effective masses, clears the impulses of rows
 * that are switched off and then warm-starts the rest. The velocity passes work from those stored
 * values. Position passes correct only the line, since spring and motor act through velocities
 * alone.
 */
#include "engine/dynamics/joints/peWheelJoint.h"

#include "engine/dynamics/joints/peJointSolverMath.h"
#include "engine/dynamics/peBody.h"

// Both anchors come from the same world point, so the suspension starts at zero translation. The
// axis is stored at the length given; the constructor normalises its own copy.
void peWheelJointDef::Initialize(peBody* bA, peBody* bB, const peVec2& anchor, const peVec2& axis)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxisA = bodyA->GetLocalVector(axis);
}

peWheelJoint::peWheelJoint(const peWheelJointDef* def)
    : peAnchoredJoint(def, def->localAnchorA, def->localAnchorB)
{
    m_localXAxisA = def->localAxisA;
    // The effective masses below are those of a unit axis; a longer axis would make
    // every impulse overshoot by its squared length and the solve diverge.
    m_unitXAxisA = m_localXAxisA;
    m_unitXAxisA.Normalize();
    // Crossing with 1 turns the axis a quarter turn anticlockwise: (1, 0) gives (0, 1), the
    // direction in which the wheel may not move.
    m_unitYAxisA = peCross(1.0f, m_unitXAxisA);

    m_mass = 0.0f;
    m_impulse = 0.0f;
    m_motorMass = 0.0f;
    m_motorImpulse = 0.0f;
    m_springMass = 0.0f;
    m_springImpulse = 0.0f;

    m_maxMotorTorque = def->maxMotorTorque;
    m_motorSpeed = def->motorSpeed;
    m_enableMotor = def->enableMotor;

    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;

    m_bias = 0.0f;
    m_gamma = 0.0f;

    m_ax.SetZero();
    m_ay.SetZero();
    // The spring's lever terms survive a step without spring; start them defined.
    m_sAx = m_sBx = 0.0f;
    m_sAy = m_sBy = 0.0f;
}

void peWheelJoint::InitVelocityConstraints(const peSolverData& data)
{
    peJointSetup s = BeginVelocitySetup(data);
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    float32 iA = a.invI, iB = b.invI;

    // Vector from A's anchor to B's anchor in world space; its part along the axis is the spring's
    // travel, its part across is the line error.
    peVec2 d = s.cB + s.rB - s.cA - s.rA;

    // Point to line.
    m_ay = peMul(s.qA, m_unitYAxisA);
    // The line turns with body A, so A's lever reaches to B's anchor rather than to its own. With
    // rA = (1, 0), d = (2, 0) and m_ay = (0, 1) the lever is 3, not 1.
    m_sAy = peCross(d + s.rA, m_ay);
    m_sBy = peCross(s.rB, m_ay);
    m_mass = peLeverInverseMass(a, b, m_sAy, m_sBy);
    // A zero sum is left at zero, so the row produces no impulse instead of dividing by zero.
    if (m_mass > 0.0f)
    {
        m_mass = 1.0f / m_mass;
    }

    // Suspension spring.
    m_springMass = 0.0f;
    m_bias = 0.0f;
    m_gamma = 0.0f;
    if (m_frequencyHz > 0.0f)
    {
        m_ax = peMul(s.qA, m_unitXAxisA);
        m_sAx = peCross(d + s.rA, m_ax);
        m_sBx = peCross(s.rB, m_ax);

        float32 invMass = peLeverInverseMass(a, b, m_sAx, m_sBx);
        if (invMass > 0.0f)
        {
            // The plain effective mass is needed first to derive the softness; the final one then
            // includes gamma. An inverse mass of 0.5 gives 2 here, and with gamma 0.3 it ends as 1
            // / 0.8 = 1.25.
            m_springMass = 1.0f / invMass;

            float32 C = peDot(d, m_ax);
            peSoftness soft = peComputeSoftness(m_frequencyHz, m_dampingRatio, m_springMass, C,
                                                data.step.dt, peInvertRule::whenPositive);
            m_gamma = soft.gamma;
            m_bias = soft.bias;

            m_springMass = invMass + m_gamma;
            if (m_springMass > 0.0f)
            {
                m_springMass = 1.0f / m_springMass;
            }
        }
    }
    else
    {
        // Dropped so that warm starting cannot replay the push of a spring that has been switched
        // off.
        m_springImpulse = 0.0f;
    }

    // Rotational motor.
    if (m_enableMotor)
    {
        m_motorMass = iA + iB;
        if (m_motorMass > 0.0f)
        {
            m_motorMass = 1.0f / m_motorMass;
        }
    }
    else
    {
        m_motorMass = 0.0f;
        m_motorImpulse = 0.0f;
    }

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        m_springImpulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;

        // The line and spring rows share one linear impulse, while each body gets its own angular
        // sum because the levers differ; the motor is a pure torque and adds only to those sums.
        peVec2 P = m_impulse * m_ay + m_springImpulse * m_ax;
        float32 LA = m_impulse * m_sAy + m_springImpulse * m_sAx + m_motorImpulse;
        float32 LB = m_impulse * m_sBy + m_springImpulse * m_sBx + m_motorImpulse;
        peApplyLeverImpulse(P, LA, LB, a, b, s.vA, s.wA, s.vB, s.wB);
    }
    else
    {
        m_impulse = 0.0f;
        m_springImpulse = 0.0f;
        m_motorImpulse = 0.0f;
    }

    peWriteVelocities(data, a, b, s.vA, s.wA, s.vB, s.wB);
}

// The line row runs last, so the sideways velocity it removes is not brought back by the spring or
// motor within the same pass.
void peWheelJoint::SolveVelocityConstraints(const peSolverData& data)
{
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    float32 iA = a.invI, iB = b.invI;

    peVec2 vA, vB;
    float32 wA, wB;
    peReadVelocities(data, a, b, &vA, &wA, &vB, &wB);

    // Spring.
    {
        float32 Cdot = peDot(m_ax, vB - vA) + m_sBx * wB - m_sAx * wA;
        float32 impulse = -m_springMass * (Cdot + m_bias + m_gamma * m_springImpulse);
        m_springImpulse += impulse;

        peApplyAxisImpulse(impulse, m_ax, m_sAx, m_sBx, a, b, vA, wA, vB, wB);
    }

    // Motor; with the motor off its mass and impulse are 0 and this changes nothing.
    {
        float32 Cdot = wB - wA - m_motorSpeed;
        float32 impulse = -m_motorMass * Cdot;
        // A torque limit becomes an impulse limit through the step length: 12 N·m over 1/60 s
        // allows a total of 0.2 either way, however many passes run.
        impulse = peAccumulateClamped(&m_motorImpulse, impulse, data.step.dt * m_maxMotorTorque);

        wA -= iA * impulse;
        wB += iB * impulse;
    }

    // Point to line.
    {
        float32 Cdot = peDot(m_ay, vB - vA) + m_sBy * wB - m_sAy * wA;
        float32 impulse = -m_mass * Cdot;
        m_impulse += impulse;

        peApplyAxisImpulse(impulse, m_ay, m_sAy, m_sBy, a, b, vA, wA, vB, wB);
    }

    peWriteVelocities(data, a, b, vA, wA, vB, wB);
}

bool peWheelJoint::SolvePositionConstraints(const peSolverData& data)
{
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    peJointPose p = BeginPositionPass(data);
    peVec2 d = (p.cB - p.cA) + p.rB - p.rA;

    // Axis and levers are rebuilt from the pose because earlier position passes may have turned
    // body A.
    peVec2 ay = peMul(p.qA, m_unitYAxisA);
    float32 sAy = peCross(d + p.rA, ay);
    float32 sBy = peCross(p.rB, ay);

    float32 C = peDot(d, ay);

    // The effective mass is the one of the last velocity initialisation.
    float32 k = peLeverInverseMass(a, b, m_sAy, m_sBy);

    // With C = 0.02 and k = 0.5 the impulse is -0.04; k is zero when nothing can move, and then no
    // correction is made.
    float32 impulse = k != 0.0f ? -C / k : 0.0f;

    peApplyAxisImpulse(impulse, ay, sAy, sBy, a, b, p.cA, p.aA, p.cB, p.aB);

    peWritePositions(data, a, b, p.cA, p.aA, p.cB, p.aB);

    return peAbs(C) <= pe_linearTolerance;
}

peVec2 peWheelJoint::GetReactionForce(float32 inv_dt) const
{
    return inv_dt * (m_impulse * m_ay + m_springImpulse * m_ax);
}

float32 peWheelJoint::GetReactionTorque(float32 inv_dt) const
{
    return inv_dt * m_motorImpulse;
}

float32 peWheelJoint::GetJointTranslation() const
{
    // Reads the bodies' transforms instead of solver caches, so it also works outside a step. The
    // result is signed: anchors (3, 4) apart on axis (1, 0) give 3.
    peVec2 pA = m_bodyA->GetWorldPoint(m_localAnchorA);
    peVec2 pB = m_bodyB->GetWorldPoint(m_localAnchorB);
    peVec2 d = pB - pA;
    // The unit axis the solver holds the wheel on, not the axis as given.
    peVec2 axis = m_bodyA->GetWorldVector(m_unitXAxisA);
    return peDot(d, axis);
}

float32 peWheelJoint::GetJointSpeed() const
{
    return m_bodyB->GetAngularVelocity() - m_bodyA->GetAngularVelocity();
}

void peWheelJoint::EnableMotor(bool flag)
{
    // Wakes the bodies even if the flag stays the same, so calling this continually keeps them
    // from resting.
    WakeBodies();
    m_enableMotor = flag;
}

void peWheelJoint::SetMotorSpeed(float32 speed)
{
    WakeBodies();
    m_motorSpeed = speed;
}

void peWheelJoint::SetMaxMotorTorque(float32 torque)
{
    WakeBodies();
    m_maxMotorTorque = torque;
}

void peWheelJoint::Dump()
{
    DumpHeader("peWheelJointDef");
    DumpVec2("localAnchorA", m_localAnchorA);
    DumpVec2("localAnchorB", m_localAnchorB);
    // Writes the axis as given, not the normalised copy, so the output matches the definition.
    DumpVec2("localAxisA", m_localXAxisA);
    DumpBool("enableMotor", m_enableMotor);
    DumpFloat("motorSpeed", m_motorSpeed);
    DumpFloat("maxMotorTorque", m_maxMotorTorque);
    DumpFloat("frequencyHz", m_frequencyHz);
    DumpFloat("dampingRatio", m_dampingRatio);
    DumpFooter();
}
