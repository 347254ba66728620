/*
 * Ties two bodies together by one ideal rope over two ground points, keeping length A plus ratio
 * times length B at the value set by the definition. This is a single scalar constraint:
 * InitVelocityConstraints stores the rope directions and effective mass, and
 * SolveVelocityConstraints reuses them in each iteration to stop the total length from changing.
 * SolvePositionConstraints measures the lengths again and shifts the bodies to remove the
 * remaining error.
 */
#include "engine/dynamics/joints/pePulleyJoint.h"

#include "engine/dynamics/joints/peJointSolverMath.h"
#include "engine/dynamics/peBody.h"

namespace
{

// A rope shorter than this has no usable direction and pulls nothing.
constexpr float32 pe_pulleyMinRopeLength = 10.0f * pe_linearTolerance;

// Direction (from the ground anchor to the body anchor) and length of one rope.
float32 peRopeDirection(const peVec2& c, const peVec2& r, const peVec2& groundAnchor, peVec2* u)
{
    *u = c + r - groundAnchor;
    float32 length = u->Length();
    if (length > pe_pulleyMinRopeLength)
    {
        u->Set(u->x / length, u->y / length);
    }
    else
    {
        // Avoids dividing by a length near zero; with a zero direction the rope gives its body no
        // impulse. The real length is still returned and counts in the position error.
        u->SetZero();
    }
    return length;
}

// Effective mass of the rope constraint, inverted when positive.
float32 pePulleyMass(const peJointBodyCache& a, const peJointBodyCache& b, const peVec2& rA,
                     const peVec2& rB, const peVec2& uA, const peVec2& uB, float32 ratio)
{
    float32 ruA = peCross(rA, uA);
    float32 ruB = peCross(rB, uB);
    float32 massA = a.invMass + a.invI * ruA * ruA;
    float32 massB = b.invMass + b.invI * ruB * ruB;
    // The ratio is squared because it scales both body B's speed in the constraint and the impulse
    // B receives. With massA = 1, massB = 1 and ratio 2 the sum is 5, so the result is 0.2.
    return peInvertIfPositive(massA + ratio * ratio * massB);
}

} // namespace

void pePulleyJointDef::Initialize(peBody* bA, peBody* bB, const peVec2& groundA,
                                  const peVec2& groundB, const peVec2& anchorA,
                                  const peVec2& anchorB, float32 r)
{
    bodyA = bA;
    bodyB = bB;
    groundAnchorA = groundA;
    groundAnchorB = groundB;
    localAnchorA = bodyA->GetLocalPoint(anchorA);
    localAnchorB = bodyB->GetLocalPoint(anchorB);
    peVec2 dA = anchorA - groundA;
    // Lengths are taken from the given world points: an anchor 3 below its ground point gives 3.
    lengthA = dA.Length();
    peVec2 dB = anchorB - groundB;
    lengthB = dB.Length();
    ratio = r;
}

pePulleyJoint::pePulleyJoint(const pePulleyJointDef* def)
    : peAnchoredJoint(def, def->localAnchorA, def->localAnchorB)
{
    m_groundAnchorA = def->groundAnchorA;
    m_groundAnchorB = def->groundAnchorB;
    m_lengthA = def->lengthA;
    m_lengthB = def->lengthB;
    m_ratio = def->ratio;
    // The total to hold: lengths 3 and 4 with ratio 2 give 11. If rope A later shortens to 1, rope
    // B must reach 5.
    m_constant = def->lengthA + m_ratio * def->lengthB;
    m_impulse = 0.0f;
    m_mass = 0.0f;
    m_uA.SetZero();
    m_uB.SetZero();
}

void pePulleyJoint::InitVelocityConstraints(const peSolverData& data)
{
    peJointSetup s = BeginVelocitySetup(data);
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    m_rA = s.rA;
    m_rB = s.rB;

    peRopeDirection(s.cA, m_rA, m_groundAnchorA, &m_uA);
    peRopeDirection(s.cB, m_rB, m_groundAnchorB, &m_uB);

    m_mass = pePulleyMass(a, b, m_rA, m_rB, m_uA, m_uB, m_ratio);

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;

        // The directions point away from the ground anchors, so the minus sign makes a positive
        // impulse pull the bodies towards them.
        peVec2 PA = -m_impulse * m_uA;
        peVec2 PB = (-m_ratio * m_impulse) * m_uB;
        s.vA += a.invMass * PA;
        s.wA += a.invI * peCross(m_rA, PA);
        s.vB += b.invMass * PB;
        s.wB += b.invI * peCross(m_rB, PB);
    }
    else
    {
        m_impulse = 0.0f;
    }

    peWriteVelocities(data, a, b, s.vA, s.wA, s.vB, s.wB);
}

void pePulleyJoint::SolveVelocityConstraints(const peSolverData& data)
{
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    peVec2 vA, vB;
    float32 wA, wB;
    peReadVelocities(data, a, b, &vA, &wA, &vB, &wB);

    peVec2 vpA = vA + peCross(wA, m_rA);
    peVec2 vpB = vB + peCross(wB, m_rB);

    // Negative while the total length grows. Outward speeds 1 and 0.5 with ratio 2 give -2; at
    // mass 0.2 the impulse is 0.4, so A receives 0.4 and B 0.8, both towards their ground anchors.
    float32 Cdot = -peDot(m_uA, vpA) - m_ratio * peDot(m_uB, vpB);
    float32 impulse = -m_mass * Cdot;
    // The total is not clamped, so the length is held against shrinking as well as growing.
    m_impulse += impulse;

    peVec2 PA = -impulse * m_uA;
    peVec2 PB = (-m_ratio * impulse) * m_uB;
    vA += a.invMass * PA;
    wA += a.invI * peCross(m_rA, PA);
    vB += b.invMass * PB;
    wB += b.invI * peCross(m_rB, PB);

    peWriteVelocities(data, a, b, vA, wA, vB, wB);
}

bool pePulleyJoint::SolvePositionConstraints(const peSolverData& data)
{
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;

    peJointPose p = BeginPositionPass(data);

    peVec2 uA, uB;
    float32 lengthA = peRopeDirection(p.cA, p.rA, m_groundAnchorA, &uA);
    float32 lengthB = peRopeDirection(p.cB, p.rB, m_groundAnchorB, &uB);

    float32 mass = pePulleyMass(a, b, p.rA, p.rB, uA, uB, m_ratio);

    // Negative when the ropes are too long: 11 - 3.5 - 2 · 4 = -0.5, which yields a positive
    // impulse and draws both bodies in.
    float32 C = m_constant - lengthA - m_ratio * lengthB;
    float32 linearError = peAbs(C);

    float32 impulse = -mass * C;

    peVec2 PA = -impulse * uA;
    peVec2 PB = (-m_ratio * impulse) * uB;
    p.cA += a.invMass * PA;
    p.aA += a.invI * peCross(p.rA, PA);
    p.cB += b.invMass * PB;
    p.aB += b.invI * peCross(p.rB, PB);

    peWritePositions(data, a, b, p.cA, p.aA, p.cB, p.aB);

    // Judged on the error from before this pass's correction.
    return linearError < pe_linearTolerance;
}

peVec2 pePulleyJoint::GetReactionForce(float32 inv_dt) const
{
    return (inv_dt * m_impulse) * m_uB;
}

float32 pePulleyJoint::GetReactionTorque(float32 inv_dt) const
{
    peNotUsed(inv_dt);
    // The rope acts on the bodies at their anchors, with no separate angular impulse to report.
    return 0.0f;
}

float32 pePulleyJoint::GetLengthA() const
{
    peVec2 p = m_bodyA->GetWorldPoint(m_localAnchorA);
    peVec2 s = m_groundAnchorA;
    peVec2 d = p - s;
    return d.Length();
}

float32 pePulleyJoint::GetLengthB() const
{
    peVec2 p = m_bodyB->GetWorldPoint(m_localAnchorB);
    peVec2 s = m_groundAnchorB;
    peVec2 d = p - s;
    return d.Length();
}

void pePulleyJoint::Dump()
{
    DumpHeader("pePulleyJointDef");
    DumpVec2("groundAnchorA", m_groundAnchorA);
    DumpVec2("groundAnchorB", m_groundAnchorB);
    DumpVec2("localAnchorA", m_localAnchorA);
    DumpVec2("localAnchorB", m_localAnchorB);
    // The reference lengths are written, not the current ones, because the constructor derives
    // m_constant from them.
    DumpFloat("lengthA", m_lengthA);
    DumpFloat("lengthB", m_lengthB);
    DumpFloat("ratio", m_ratio);
    DumpFooter();
}
