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

    // The gear links to both joints' bodies B; were they one body, its joint list would
    // hold both of the gear's links (see peJoint::Create).
    return peIsCoupleable(def->joint1) && peIsCoupleable(def->joint2) &&
           def->joint1->GetBodyB() != def->joint2->GetBodyB();
}

peGearJoint::peGearJoint(const peGearJointDef* def) : peAnchoredJoint(def, peVec2_zero, peVec2_zero)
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

bool peGearJoint::IsSolvable(const peSolverData& data) const
{
    // A body outside this island has a stale index that would address another body's slot.
    // Static bodies are in every island that touches them, so a gear on a fixed wheel works.
    if (m_joint1 == nullptr || m_joint2 == nullptr)
    {
        return false;
    }
    return IsInIsland(m_bodyA, data) && IsInIsland(m_bodyB, data) && IsInIsland(m_bodyC, data) &&
           IsInIsland(m_bodyD, data);
}

namespace
{

// One side of the gear row: the coupled joint's moving body (A or B) and its fixed
// body (C or D). Side B carries the ratio as its scale, side A a scale of 1.
struct peGearRow
{
    peVec2 Jv;        // linear part, moving body +, fixed body −
    float32 JwMoving; // angular part of the moving body
    float32 JwFixed;  // angular part of the fixed body
    float32 mass;     // this side's share of the inverse effective mass
    peVec2 rMoving;   // lever arm of the moving body's anchor (prismatic sides)
};

peGearRow peComputeGearRow(peJointKind kind, float32 scale, const peRotation& qMoving,
                           const peRotation& qFixed, const peJointBodyCache& moving,
                           const peJointBodyCache& fixed, const peVec2& localAnchorMoving,
                           const peVec2& localAnchorFixed, const peVec2& localAxis)
{
    peGearRow row;
    if (kind == peJointKind::revolute)
    {
        row.Jv.SetZero();
        row.JwMoving = scale;
        row.JwFixed = scale;
        row.mass = scale * scale * (moving.invI + fixed.invI);
        row.rMoving.SetZero();
    }
    else
    {
        peVec2 u = peMul(qFixed, localAxis);
        peVec2 rFixed = peMul(qFixed, localAnchorFixed - fixed.localCenter);
        row.rMoving = peMul(qMoving, localAnchorMoving - moving.localCenter);
        row.Jv = scale * u;
        row.JwFixed = scale * peCross(rFixed, u);
        row.JwMoving = scale * peCross(row.rMoving, u);
        row.mass = scale * scale * (fixed.invMass + moving.invMass) +
                   fixed.invI * row.JwFixed * row.JwFixed +
                   moving.invI * row.JwMoving * row.JwMoving;
    }
    return row;
}

// The joint coordinate of one side from the current positions.
float32 peGearCoordinate(peJointKind kind, const peGearRow& row, const peVec2& cMoving,
                         float32 aMoving, const peVec2& cFixed, float32 aFixed,
                         const peRotation& qFixed, const peJointBodyCache& fixed,
                         const peVec2& localAnchorFixed, const peVec2& localAxis,
                         float32 referenceAngle)
{
    if (kind == peJointKind::revolute)
    {
        return aMoving - aFixed - referenceAngle;
    }
    peVec2 pFixed = localAnchorFixed - fixed.localCenter;
    peVec2 pMoving = peMulT(qFixed, row.rMoving + (cMoving - cFixed));
    return peDot(pMoving - pFixed, localAxis);
}

// The four bodies' state in one pass: velocities (x = v, angle = w) or positions
// (x = c, angle = a), in the order A, B, C, D.
struct peGearState
{
    peVec2 x[4];
    float32 angle[4];
};

// Applies impulse along the row: + on the moving bodies A and B, − on C and D.
void peApplyGearImpulse(float32 impulse, const peGearRow& rowA, const peGearRow& rowB,
                        const peJointBodyCache* const cache[4], peGearState* state)
{
    state->x[0] += (cache[0]->invMass * impulse) * rowA.Jv;
    state->angle[0] += cache[0]->invI * impulse * rowA.JwMoving;
    state->x[1] += (cache[1]->invMass * impulse) * rowB.Jv;
    state->angle[1] += cache[1]->invI * impulse * rowB.JwMoving;
    state->x[2] -= (cache[2]->invMass * impulse) * rowA.Jv;
    state->angle[2] -= cache[2]->invI * impulse * rowA.JwFixed;
    state->x[3] -= (cache[3]->invMass * impulse) * rowB.Jv;
    state->angle[3] -= cache[3]->invI * impulse * rowB.JwFixed;
}

void peReadGearVelocities(const peSolverData& data, const peJointBodyCache* const cache[4],
                          peGearState* state)
{
    for (int32 i = 0; i < 4; ++i)
    {
        state->x[i] = data.velocities[cache[i]->index].v;
        state->angle[i] = data.velocities[cache[i]->index].w;
    }
}

// Whether every body's result is finite: one out of range is not written (peIsFiniteResult).
bool peIsFiniteGearState(const peGearState& state)
{
    for (int32 i = 0; i < 4; ++i)
    {
        if (!peIsFiniteResult(state.x[i], state.angle[i]))
        {
            return false;
        }
    }
    return true;
}

// Written in the order A, B, C, D: where two of the bodies are one, the later wins.
void peWriteGearVelocities(const peSolverData& data, const peJointBodyCache* const cache[4],
                           const peGearState& state)
{
    if (!peIsFiniteGearState(state))
    {
        return;
    }
    for (int32 i = 0; i < 4; ++i)
    {
        data.velocities[cache[i]->index].v = state.x[i];
        data.velocities[cache[i]->index].w = state.angle[i];
    }
}

} // namespace

void peGearJoint::InitVelocityConstraints(const peSolverData& data)
{
    m_solvable = IsSolvable(data);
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
    const peJointBodyCache* const cache[4] = {&m_cacheA, &m_cacheB, &m_cacheC, &m_cacheD};

    peRotation qA(data.positions[m_cacheA.index].a), qB(data.positions[m_cacheB.index].a);
    peRotation qC(data.positions[m_cacheC.index].a), qD(data.positions[m_cacheD.index].a);

    peGearRow rowA = peComputeGearRow(m_typeA, 1.0f, qA, qC, m_cacheA, m_cacheC, m_localAnchorA,
                                      m_localAnchorC, m_localAxisC);
    peGearRow rowB = peComputeGearRow(m_typeB, m_ratio, qB, qD, m_cacheB, m_cacheD, m_localAnchorB,
                                      m_localAnchorD, m_localAxisD);
    m_JvAC = rowA.Jv;
    m_JwA = rowA.JwMoving;
    m_JwC = rowA.JwFixed;
    m_JvBD = rowB.Jv;
    m_JwB = rowB.JwMoving;
    m_JwD = rowB.JwFixed;

    m_mass = 0.0f;
    m_mass += rowA.mass;
    m_mass += rowB.mass;
    m_mass = peInvertIfPositive(m_mass);

    peGearState state;
    peReadGearVelocities(data, cache, &state);
    if (data.step.warmStarting)
    {
        // The stored impulse is reused as it is, not scaled by the step ratio.
        peApplyGearImpulse(m_impulse, rowA, rowB, cache, &state);
    }
    else
    {
        m_impulse = 0.0f;
    }
    peWriteGearVelocities(data, cache, state);
}

void peGearJoint::SolveVelocityConstraints(const peSolverData& data)
{
    if (!m_solvable)
    {
        return;
    }

    const peJointBodyCache* const cache[4] = {&m_cacheA, &m_cacheB, &m_cacheC, &m_cacheD};
    peGearState state;
    peReadGearVelocities(data, cache, &state);

    const peVec2& vA = state.x[0];
    const peVec2& vB = state.x[1];
    const peVec2& vC = state.x[2];
    const peVec2& vD = state.x[3];
    float32 Cdot = peDot(m_JvAC, vA - vC) + peDot(m_JvBD, vB - vD) +
                   (m_JwA * state.angle[0] - m_JwC * state.angle[2]) +
                   (m_JwB * state.angle[1] - m_JwD * state.angle[3]);

    float32 impulse = -m_mass * Cdot;
    m_impulse += impulse;

    peGearRow rowA{m_JvAC, m_JwA, m_JwC, 0.0f, peVec2_zero};
    peGearRow rowB{m_JvBD, m_JwB, m_JwD, 0.0f, peVec2_zero};
    peApplyGearImpulse(impulse, rowA, rowB, cache, &state);
    peWriteGearVelocities(data, cache, state);
}

bool peGearJoint::SolvePositionConstraints(const peSolverData& data)
{
    if (!m_solvable)
    {
        return true;
    }

    const peJointBodyCache* const cache[4] = {&m_cacheA, &m_cacheB, &m_cacheC, &m_cacheD};
    peGearState state;
    for (int32 i = 0; i < 4; ++i)
    {
        state.x[i] = data.positions[cache[i]->index].c;
        state.angle[i] = data.positions[cache[i]->index].a;
    }

    peRotation qA(state.angle[0]), qB(state.angle[1]), qC(state.angle[2]), qD(state.angle[3]);

    peGearRow rowA = peComputeGearRow(m_typeA, 1.0f, qA, qC, m_cacheA, m_cacheC, m_localAnchorA,
                                      m_localAnchorC, m_localAxisC);
    peGearRow rowB = peComputeGearRow(m_typeB, m_ratio, qB, qD, m_cacheB, m_cacheD, m_localAnchorB,
                                      m_localAnchorD, m_localAxisD);
    float32 mass = 0.0f;
    mass += rowA.mass;
    mass += rowB.mass;

    float32 coordinateA =
        peGearCoordinate(m_typeA, rowA, state.x[0], state.angle[0], state.x[2], state.angle[2], qC,
                         m_cacheC, m_localAnchorC, m_localAxisC, m_referenceAngleA);
    float32 coordinateB =
        peGearCoordinate(m_typeB, rowB, state.x[1], state.angle[1], state.x[3], state.angle[3], qD,
                         m_cacheD, m_localAnchorD, m_localAxisD, m_referenceAngleB);

    float32 C = (coordinateA + m_ratio * coordinateB) - m_constant;

    float32 impulse = 0.0f;
    if (mass > 0.0f)
    {
        impulse = -C / mass;
    }

    peApplyGearImpulse(impulse, rowA, rowB, cache, &state);
    if (peIsFiniteGearState(state))
    {
        for (int32 i = 0; i < 4; ++i)
        {
            data.positions[cache[i]->index].c = state.x[i];
            data.positions[cache[i]->index].a = state.angle[i];
        }
    }

    // The coupled joints hold the island's position iterations; the gear never does.
    return true;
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
