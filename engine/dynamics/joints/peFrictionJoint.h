#ifndef PE_FRICTION_JOINT_H
#define PE_FRICTION_JOINT_H

#include "engine/dynamics/joints/peAnchoredJoint.h"

/// Resists the relative linear and angular velocity of two bodies at an anchor with a
/// largest force and torque (top-down friction).
struct peFrictionJointDef : public peJointDef
{
    peFrictionJointDef()
    {
        type = peJointKind::friction;
        localAnchorA.SetZero();
        localAnchorB.SetZero();
        maxForce = 0.0f;
        maxTorque = 0.0f;
    }

    /// Both bodies and the local anchors of the world point anchor.
    void Initialize(peBody* bodyA, peBody* bodyB, const peVec2& anchor);

    /// Anchor in body A's frame (metres).
    peVec2 localAnchorA;
    /// Anchor in body B's frame (metres).
    peVec2 localAnchorB;
    /// Largest friction force (N).
    float32 maxForce;
    /// Largest friction torque (N·m).
    float32 maxTorque;
};

/// Friction between two bodies that do not touch, such as a top-down floor.
class peFrictionJoint : public peAnchoredJoint
{
    // Saves and restores the whole state for snapshots (engine/dynamics/snapshot).
    friend class peSnapshotAccess;

public:
    explicit peFrictionJoint(const peFrictionJointDef* def);

    /// inv_dt times the linear impulse (N).
    peVec2 GetReactionForce(float32 inv_dt) const override;
    /// inv_dt times the angular impulse (N·m).
    float32 GetReactionTorque(float32 inv_dt) const override;
    void Dump() override;

    void InitVelocityConstraints(const peSolverData& data) override;
    void SolveVelocityConstraints(const peSolverData& data) override;
    bool SolvePositionConstraints(const peSolverData& data) override;

    /// Largest friction force (N).
    void SetMaxForce(float32 force) { m_maxForce = force; }
    float32 GetMaxForce() const { return m_maxForce; }
    /// Largest friction torque (N·m).
    void SetMaxTorque(float32 torque) { m_maxTorque = torque; }
    float32 GetMaxTorque() const { return m_maxTorque; }

private:
    peVec2 m_linearImpulse;
    float32 m_angularImpulse;
    float32 m_maxForce;
    float32 m_maxTorque;

    peVec2 m_rA;
    peVec2 m_rB;
    peMatrix22 m_linearMass;
    float32 m_angularMass;
};

template <> struct peJointFor<peFrictionJointDef>
{
    using Type = peFrictionJoint;
};

#endif
