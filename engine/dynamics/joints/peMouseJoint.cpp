/*
 * Drags one point of body B towards a world target with a spring solved as a soft velocity
 * constraint. InitVelocityConstraints prepares the lever arm, effective mass and scaled error for
 * a step; the SolveVelocityConstraints passes reuse them and build up m_impulse under the force
 * limit. That impulse then warm-starts the next step.
 */
#include "engine/dynamics/joints/peMouseJoint.h"

#include "engine/dynamics/joints/peJointSolverMath.h"
#include "engine/dynamics/peBody.h"

peMouseJoint::peMouseJoint(const peMouseJointDef* def) : peJoint(def)
{
    m_targetA = def->target;
    // The grabbed point is the one under the target at creation, so the position error starts at
    // zero. SetTarget moves only the target, and the gap becomes the spring's stretch.
    m_localAnchorB = peMulT(m_bodyB->GetTransform(), m_targetA);

    m_maxForce = def->maxForce;
    m_impulse.SetZero();

    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;

    m_beta = 0.0f;
    m_gamma = 0.0f;
    m_C.SetZero();
    m_mass.SetZero();
}

void peMouseJoint::SetTarget(const peVec2& target)
{
    m_bodyB->SetAwake(true);
    m_targetA = target;
}

void peMouseJoint::InitVelocityConstraints(const peSolverData& data)
{
    m_cacheB = CacheBody(m_bodyB);
    const peJointBodyCache& b = m_cacheB;

    peVec2 cB = data.positions[b.index].c;
    float32 aB = data.positions[b.index].a;
    peVec2 vB = data.velocities[b.index].v;
    float32 wB = data.velocities[b.index].w;

    peRotation qB(aB);

    // The spring scales with the body's own mass so that the drag feels the same for
    // light and heavy bodies. With C = 1 the bias is the error factor beta = h·k·gamma.
    float32 mass = m_bodyB->GetMass();
    peSoftness soft = peComputeSoftness(m_frequencyHz, m_dampingRatio, mass, 1.0f, data.step.dt,
                                        peInvertRule::whenNonzero);
    m_gamma = soft.gamma;
    m_beta = soft.bias;

    m_rB = peMul(qB, m_localAnchorB - b.localCenter);

    float32 mB = b.invMass, iB = b.invI;
    // K maps an impulse at the grabbed point to its velocity change. Gamma on the diagonal adds
    // the spring's give, so the inverse yields a smaller impulse than a rigid pin would.
    peMatrix22 K;
    K.ex.x = mB + iB * m_rB.y * m_rB.y + m_gamma;
    K.ex.y = -iB * m_rB.x * m_rB.y;
    K.ey.x = K.ex.y;
    K.ey.y = mB + iB * m_rB.x * m_rB.x + m_gamma;
    m_mass = K.GetInverse();

    // A point at (2, 0), a target at (5, 0) and a beta of 4 give m_C = (-12, 0), which the solve
    // negates into a push along +x.
    m_C = cB + m_rB - m_targetA;
    m_C *= m_beta;

    // A little rotational damping keeps a dragged body from spinning up.
    wB *= 0.98f;

    if (data.step.warmStarting)
    {
        // The solve counts m_impulse as already applied, so the carried-over impulse must go into
        // the velocities here, rescaled for a changed step length.
        m_impulse *= data.step.dtRatio;
        vB += mB * m_impulse;
        wB += iB * peCross(m_rB, m_impulse);
    }
    else
    {
        m_impulse.SetZero();
    }

    // A result out of range is not written (peIsFiniteResult).
    if (peIsFiniteResult(vB, wB))
    {
        data.velocities[b.index].v = vB;
        data.velocities[b.index].w = wB;
    }
}

void peMouseJoint::SolveVelocityConstraints(const peSolverData& data)
{
    const peJointBodyCache& b = m_cacheB;

    peVec2 vB = data.velocities[b.index].v;
    float32 wB = data.velocities[b.index].w;

    peVec2 Cdot = vB + peCross(wB, m_rB);
    peVec2 impulse = peMul(m_mass, -(Cdot + m_C + m_gamma * m_impulse));

    // The limit holds for the accumulated total, not for one pass. With (3, 0) stored, (3, 8)
    // added and a maximum of 5, the total (6, 8) shrinks to (3, 4) and only (0, 4) is applied.
    peVec2 oldImpulse = m_impulse;
    m_impulse += impulse;
    float32 maxImpulse = data.step.dt * m_maxForce;
    if (m_impulse.LengthSquared() > maxImpulse * maxImpulse)
    {
        m_impulse *= maxImpulse / m_impulse.Length();
    }
    impulse = m_impulse - oldImpulse;

    vB += b.invMass * impulse;
    wB += b.invI * peCross(m_rB, impulse);

    // A result out of range is not written (peIsFiniteResult).
    if (peIsFiniteResult(vB, wB))
    {
        data.velocities[b.index].v = vB;
        data.velocities[b.index].w = wB;
    }
}

bool peMouseJoint::SolvePositionConstraints(const peSolverData& data)
{
    // Position error is worked off through m_C in the velocity passes, so this joint reports
    // success at once.
    peNotUsed(data);
    return true;
}

peVec2 peMouseJoint::GetAnchorA() const
{
    return m_targetA;
}

peVec2 peMouseJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

peVec2 peMouseJoint::GetReactionForce(float32 inv_dt) const
{
    return inv_dt * m_impulse;
}

float32 peMouseJoint::GetReactionTorque(float32 inv_dt) const
{
    return inv_dt * 0.0f;
}

void peMouseJoint::Dump()
{
    peLog("Mouse joint dumping is not supported.\n");
}
