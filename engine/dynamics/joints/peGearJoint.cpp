#include "engine/dynamics/joints/peGearJoint.h"

#include "engine/dynamics/joints/peJointSolverMath.h"
#include "engine/dynamics/joints/pePrismaticJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peWorld.h"

namespace
{

// What the gear copies from one coupled joint: its fixed body ("ground", C or D) and
// its moving body (A or B).
struct peGearSide
{
    peVec2 localAnchorGround;
    peVec2 localAnchorMoving;
    peVec2 localAxis; // (0, 0) for a revolute joint
    float32 referenceAngle;
    float32 coordinate;
};

peGearSide peReadCoupledJoint(const peJoint* joint)
{
    const peBody* ground = joint->GetBodyA();
    const peBody* moving = joint->GetBodyB();

    peGearSide side;
    if (joint->GetType() == peJointKind::revolute)
    {
        const peRevoluteJoint* revolute = static_cast<const peRevoluteJoint*>(joint);
        side.localAnchorGround = revolute->GetLocalAnchorA();
        side.localAnchorMoving = revolute->GetLocalAnchorB();
        side.referenceAngle = revolute->GetReferenceAngle();
        side.localAxis.SetZero();
        side.coordinate = moving->GetAngle() - ground->GetAngle() - side.referenceAngle;
    }
    else
    {
        const pePrismaticJoint* prismatic = static_cast<const pePrismaticJoint*>(joint);
        side.localAnchorGround = prismatic->GetLocalAnchorA();
        side.localAnchorMoving = prismatic->GetLocalAnchorB();
        side.referenceAngle = prismatic->GetReferenceAngle();
        side.localAxis = prismatic->GetLocalAxisA();

        const peTransform& xfMoving = moving->GetTransform();
        const peTransform& xfGround = ground->GetTransform();
        peVec2 pGround = side.localAnchorGround;
        peVec2 pMoving = peMulT(xfGround.q, peMul(xfMoving.q, side.localAnchorMoving) +
                                                (xfMoving.p - xfGround.p));
        side.coordinate = peDot(pMoving - pGround, side.localAxis);
    }
    return side;
}

bool peIsCoupleable(const peJoint* joint)
{
    return joint->GetType() == peJointKind::revolute || joint->GetType() == peJointKind::prismatic;
}

// Pointer comparison only: a destroyed joint must not be dereferenced.
bool peIsListed(const peWorld* world, const peJoint* joint)
{
    for (const peJoint* j = world->GetJointList(); j != nullptr; j = j->GetNext())
    {
        if (j == joint)
        {
            return true;
        }
    }
    return false;
}

} // namespace

bool peGearJoint::IsBuildable(const peGearJointDef* def)
{
    if (def->joint1 == nullptr || def->joint2 == nullptr)
    {
        return false;
    }

    const peBody* named = def->bodyA != nullptr ? def->bodyA : def->bodyB;
    if (named != nullptr)
    {
        const peWorld* world = named->GetWorld();
        if (!peIsListed(world, def->joint1) || !peIsListed(world, def->joint2))
        {
            return false;
        }
    }

    return peIsCoupleable(def->joint1) && peIsCoupleable(def->joint2);
}

peGearJoint::peGearJoint(const peGearJointDef* def) : peJoint(def)
{
    m_joint1 = def->joint1;
    m_joint2 = def->joint2;

    m_typeA = m_joint1->GetType();
    m_typeB = m_joint2->GetType();

    m_bodyC = m_joint1->GetBodyA();
    m_bodyA = m_joint1->GetBodyB();
    peGearSide sideA = peReadCoupledJoint(m_joint1);
    m_localAnchorC = sideA.localAnchorGround;
    m_localAnchorA = sideA.localAnchorMoving;
    m_localAxisC = sideA.localAxis;
    m_referenceAngleA = sideA.referenceAngle;

    m_bodyD = m_joint2->GetBodyA();
    m_bodyB = m_joint2->GetBodyB();
    peGearSide sideB = peReadCoupledJoint(m_joint2);
    m_localAnchorD = sideB.localAnchorGround;
    m_localAnchorB = sideB.localAnchorMoving;
    m_localAxisD = sideB.localAxis;
    m_referenceAngleB = sideB.referenceAngle;

    m_ratio = def->ratio;
    m_constant = sideA.coordinate + m_ratio * sideB.coordinate;
    m_impulse = 0.0f;

    m_JvAC.SetZero();
    m_JvBD.SetZero();
    m_JwA = m_JwB = m_JwC = m_JwD = 0.0f;
    m_mass = 0.0f;
    m_solvable = false;
}

void peGearJoint::ForgetJoint(const peJoint* joint)
{
    if (m_joint1 == joint)
    {
        m_joint1 = nullptr;
    }
    if (m_joint2 == joint)
    {
        m_joint2 = nullptr;
    }
}

bool peGearJoint::IsSolvable() const
{
    // Bodies C and D reach the gear's island only through the coupled joints. A
    // coupled joint placed in no island this step leaves its body C or D with a
    // stale island index; and through a static body A or B (which carries no island
    // across) it may sit in another island. In both cases the index would address
    // some other body's slot, so the gear waits.
    if (m_joint1 == nullptr || m_joint2 == nullptr)
    {
        return false;
    }
    if (!m_joint1->m_islandFlag || !m_joint2->m_islandFlag)
    {
        return false;
    }
    return m_bodyA->GetType() != pe_staticBody && m_bodyB->GetType() != pe_staticBody;
}

void peGearJoint::InitVelocityConstraints(const peSolverData& data)
{
    m_solvable = IsSolvable();
    if (!m_solvable)
    {
        m_impulse = 0.0f;
        m_mass = 0.0f;
        return;
    }

    m_cacheA = CacheBody(m_bodyA);
    m_cacheB = CacheBody(m_bodyB);
    m_cacheC = CacheBody(m_bodyC);
    m_cacheD = CacheBody(m_bodyD);
    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;
    const peJointBodyCache& c = m_cacheC;
    const peJointBodyCache& d = m_cacheD;

    peVec2 cA, cB;
    float32 aA, aB;
    peReadPositions(data, a, b, &cA, &aA, &cB, &aB);
    peVec2 vA, vB;
    float32 wA, wB;
    peReadVelocities(data, a, b, &vA, &wA, &vB, &wB);
    peVec2 cC, cD;
    float32 aC, aD;
    peReadPositions(data, c, d, &cC, &aC, &cD, &aD);
    peVec2 vC, vD;
    float32 wC, wD;
    peReadVelocities(data, c, d, &vC, &wC, &vD, &wD);

    peRotation qA(aA), qB(aB), qC(aC), qD(aD);

    m_mass = 0.0f;

    if (m_typeA == peJointKind::revolute)
    {
        m_JvAC.SetZero();
        m_JwA = 1.0f;
        m_JwC = 1.0f;
        m_mass += a.invI + c.invI;
    }
    else
    {
        peVec2 u = peMul(qC, m_localAxisC);
        peVec2 rC = peMul(qC, m_localAnchorC - c.localCenter);
        peVec2 rA = peMul(qA, m_localAnchorA - a.localCenter);
        m_JvAC = u;
        m_JwC = peCross(rC, u);
        m_JwA = peCross(rA, u);
        m_mass += c.invMass + a.invMass + c.invI * m_JwC * m_JwC + a.invI * m_JwA * m_JwA;
    }

    if (m_typeB == peJointKind::revolute)
    {
        m_JvBD.SetZero();
        m_JwB = m_ratio;
        m_JwD = m_ratio;
        m_mass += m_ratio * m_ratio * (b.invI + d.invI);
    }
    else
    {
        peVec2 u = peMul(qD, m_localAxisD);
        peVec2 rD = peMul(qD, m_localAnchorD - d.localCenter);
        peVec2 rB = peMul(qB, m_localAnchorB - b.localCenter);
        m_JvBD = m_ratio * u;
        m_JwD = m_ratio * peCross(rD, u);
        m_JwB = m_ratio * peCross(rB, u);
        m_mass += m_ratio * m_ratio * (d.invMass + b.invMass) + d.invI * m_JwD * m_JwD +
                  b.invI * m_JwB * m_JwB;
    }

    m_mass = peInvertIfPositive(m_mass);

    if (data.step.warmStarting)
    {
        // The stored impulse is reused as it is, not scaled by the step ratio.
        vA += (a.invMass * m_impulse) * m_JvAC;
        wA += a.invI * m_impulse * m_JwA;
        vB += (b.invMass * m_impulse) * m_JvBD;
        wB += b.invI * m_impulse * m_JwB;
        vC -= (c.invMass * m_impulse) * m_JvAC;
        wC -= c.invI * m_impulse * m_JwC;
        vD -= (d.invMass * m_impulse) * m_JvBD;
        wD -= d.invI * m_impulse * m_JwD;
    }
    else
    {
        m_impulse = 0.0f;
    }

    peWriteVelocities(data, a, b, vA, wA, vB, wB);
    peWriteVelocities(data, c, d, vC, wC, vD, wD);
}

void peGearJoint::SolveVelocityConstraints(const peSolverData& data)
{
    if (!m_solvable)
    {
        return;
    }

    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;
    const peJointBodyCache& c = m_cacheC;
    const peJointBodyCache& d = m_cacheD;

    peVec2 vA, vB;
    float32 wA, wB;
    peReadVelocities(data, a, b, &vA, &wA, &vB, &wB);
    peVec2 vC, vD;
    float32 wC, wD;
    peReadVelocities(data, c, d, &vC, &wC, &vD, &wD);

    float32 Cdot = peDot(m_JvAC, vA - vC) + peDot(m_JvBD, vB - vD) + (m_JwA * wA - m_JwC * wC) +
                   (m_JwB * wB - m_JwD * wD);

    float32 impulse = -m_mass * Cdot;
    m_impulse += impulse;

    vA += (a.invMass * impulse) * m_JvAC;
    wA += a.invI * impulse * m_JwA;
    vB += (b.invMass * impulse) * m_JvBD;
    wB += b.invI * impulse * m_JwB;
    vC -= (c.invMass * impulse) * m_JvAC;
    wC -= c.invI * impulse * m_JwC;
    vD -= (d.invMass * impulse) * m_JvBD;
    wD -= d.invI * impulse * m_JwD;

    peWriteVelocities(data, a, b, vA, wA, vB, wB);
    peWriteVelocities(data, c, d, vC, wC, vD, wD);
}

bool peGearJoint::SolvePositionConstraints(const peSolverData& data)
{
    if (!m_solvable)
    {
        return true;
    }

    const peJointBodyCache& a = m_cacheA;
    const peJointBodyCache& b = m_cacheB;
    const peJointBodyCache& c = m_cacheC;
    const peJointBodyCache& d = m_cacheD;

    peVec2 cA, cB;
    float32 aA, aB;
    peReadPositions(data, a, b, &cA, &aA, &cB, &aB);
    peVec2 cC, cD;
    float32 aC, aD;
    peReadPositions(data, c, d, &cC, &aC, &cD, &aD);

    peRotation qA(aA), qB(aB), qC(aC), qD(aD);

    peVec2 JvAC, JvBD;
    float32 JwA, JwB, JwC, JwD;
    float32 mass = 0.0f;
    float32 coordinateA, coordinateB;

    if (m_typeA == peJointKind::revolute)
    {
        JvAC.SetZero();
        JwA = 1.0f;
        JwC = 1.0f;
        mass += a.invI + c.invI;
        coordinateA = aA - aC - m_referenceAngleA;
    }
    else
    {
        peVec2 u = peMul(qC, m_localAxisC);
        peVec2 rC = peMul(qC, m_localAnchorC - c.localCenter);
        peVec2 rA = peMul(qA, m_localAnchorA - a.localCenter);
        JvAC = u;
        JwC = peCross(rC, u);
        JwA = peCross(rA, u);
        mass += c.invMass + a.invMass + c.invI * JwC * JwC + a.invI * JwA * JwA;

        peVec2 pC = m_localAnchorC - c.localCenter;
        peVec2 pA = peMulT(qC, rA + (cA - cC));
        coordinateA = peDot(pA - pC, m_localAxisC);
    }

    if (m_typeB == peJointKind::revolute)
    {
        JvBD.SetZero();
        JwB = m_ratio;
        JwD = m_ratio;
        mass += m_ratio * m_ratio * (b.invI + d.invI);
        coordinateB = aB - aD - m_referenceAngleB;
    }
    else
    {
        peVec2 u = peMul(qD, m_localAxisD);
        peVec2 rD = peMul(qD, m_localAnchorD - d.localCenter);
        peVec2 rB = peMul(qB, m_localAnchorB - b.localCenter);
        JvBD = m_ratio * u;
        JwD = m_ratio * peCross(rD, u);
        JwB = m_ratio * peCross(rB, u);
        mass +=
            m_ratio * m_ratio * (d.invMass + b.invMass) + d.invI * JwD * JwD + b.invI * JwB * JwB;

        peVec2 pD = m_localAnchorD - d.localCenter;
        peVec2 pB = peMulT(qD, rB + (cB - cD));
        coordinateB = peDot(pB - pD, m_localAxisD);
    }

    float32 C = (coordinateA + m_ratio * coordinateB) - m_constant;

    float32 impulse = 0.0f;
    if (mass > 0.0f)
    {
        impulse = -C / mass;
    }

    cA += (a.invMass * impulse) * JvAC;
    aA += a.invI * impulse * JwA;
    cB += (b.invMass * impulse) * JvBD;
    aB += b.invI * impulse * JwB;
    cC -= (c.invMass * impulse) * JvAC;
    aC -= c.invI * impulse * JwC;
    cD -= (d.invMass * impulse) * JvBD;
    aD -= d.invI * impulse * JwD;

    peWritePositions(data, a, b, cA, aA, cB, aB);
    peWritePositions(data, c, d, cC, aC, cD, aD);

    // The coupled joints hold the island's position iterations; the gear never does.
    return true;
}

peVec2 peGearJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

peVec2 peGearJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

peVec2 peGearJoint::GetReactionForce(float32 inv_dt) const
{
    return (inv_dt * m_impulse) * m_JvAC;
}

float32 peGearJoint::GetReactionTorque(float32 inv_dt) const
{
    return inv_dt * m_impulse * m_JwA;
}

void peGearJoint::Dump()
{
    if (m_joint1 == nullptr || m_joint2 == nullptr)
    {
        peLog("// Gear joint whose coupled joint was destroyed is not dumped.\n");
        return;
    }

    DumpHeader("peGearJointDef");
    peLog("  jd.joint1 = joints[%d];\n", m_joint1->m_index);
    peLog("  jd.joint2 = joints[%d];\n", m_joint2->m_index);
    DumpFloat("ratio", m_ratio);
    DumpFooter();
}
