#ifndef PE_REVOLUTE_JOINT_H
#define PE_REVOLUTE_JOINT_H

#include "engine/dynamics/joints/peAnchoredJoint.h"

/// Pins a point of body A to a point of body B; the bodies may only rotate about it.
/// Anchors are in each body's own frame; angles are body B's minus body A's (radians).
struct peRevoluteJointDef : public peJointDef
{
    peRevoluteJointDef()
    {
        type = peJointKind::revolute;
        localAnchorA.Set(0.0f, 0.0f);
        localAnchorB.Set(0.0f, 0.0f);
        referenceAngle = 0.0f;
        enableLimit = false;
        lowerAngle = 0.0f;
        upperAngle = 0.0f;
        enableMotor = false;
        motorSpeed = 0.0f;
        maxMotorTorque = 0.0f;
    }

    /// Both bodies, the local anchors of the world point anchor and the current relative angle.
    void Initialize(peBody* bodyA, peBody* bodyB, const peVec2& anchor);

    /// Anchor in body A's frame (metres).
    peVec2 localAnchorA;
    /// Anchor in body B's frame (metres).
    peVec2 localAnchorB;
    /// Body B's angle minus body A's angle at which the joint angle is zero (radians).
    float32 referenceAngle;
    /// Whether the joint angle is held between the two limits.
    bool enableLimit;
    /// Lowest joint angle (radians).
    float32 lowerAngle;
    /// Highest joint angle (radians).
    float32 upperAngle;
    /// Whether the motor drives the relative angular speed.
    bool enableMotor;
    /// Target relative angular speed (rad/s).
    float32 motorSpeed;
    /// Largest torque the motor may apply (N·m).
    float32 maxMotorTorque;
};

/// A hinge with an optional angle limit and a torque-limited motor.
class peRevoluteJoint : public peAnchoredJoint
{
    // Saves and restores the whole state for snapshots (engine/dynamics/snapshot).
    friend class peSnapshotAccess;
    // The soft-step solver solves chains of pin joints as one system.
    friend class peJointChainSolver;

public:
    explicit peRevoluteJoint(const peRevoluteJointDef* def);

    /// inv_dt times the point impulse (N).
    peVec2 GetReactionForce(float32 inv_dt) const override;
    /// inv_dt times the limit impulse (N·m); the motor's share is GetMotorTorque.
    float32 GetReactionTorque(float32 inv_dt) const override;
    void Dump() override;

    void InitVelocityConstraints(const peSolverData& data) override;
    void SolveVelocityConstraints(const peSolverData& data) override;
    bool SolvePositionConstraints(const peSolverData& data) override;

    /// Relative angle at which the joint angle is zero (radians).
    float32 GetReferenceAngle() const { return m_referenceAngle; }

    /// Body B's angle − body A's angle − reference angle (radians).
    float32 GetJointAngle() const;
    /// Body B's angular velocity − body A's (rad/s).
    float32 GetJointSpeed() const;

    bool IsLimitEnabled() const { return m_enableLimit; }
    /// Wakes both bodies and clears the limit impulse, but only when the value changes.
    void EnableLimit(bool flag);
    /// Lower limit (radians).
    float32 GetLowerLimit() const { return m_lowerAngle; }
    /// Upper limit (radians).
    float32 GetUpperLimit() const { return m_upperAngle; }
    /// Wakes both bodies and clears the limit impulse, but only when a limit changes.
    void SetLimits(float32 lower, float32 upper);
    /// The limit state of the last velocity initialisation.
    peLimitMode GetLimitState() const { return m_limitState; }

    bool IsMotorEnabled() const { return m_enableMotor; }
    /// Wakes both bodies, then switches the motor.
    void EnableMotor(bool flag);
    /// Wakes both bodies, then sets the target speed (rad/s).
    void SetMotorSpeed(float32 speed);
    /// Target relative angular speed (rad/s).
    float32 GetMotorSpeed() const { return m_motorSpeed; }
    /// Wakes both bodies, then sets the largest motor torque (N·m).
    void SetMaxMotorTorque(float32 torque);
    /// Largest motor torque (N·m).
    float32 GetMaxMotorTorque() const { return m_maxMotorTorque; }
    /// inv_dt times the motor impulse (N·m).
    float32 GetMotorTorque(float32 inv_dt) const { return inv_dt * m_motorImpulse; }

private:
    /// The motor's inverse mass (1/(kg·m²)) with the anchor held, from the point-angle
    /// matrix; angularMass, the two bodies' own, when the anchor holds nothing.
    float32 MotorMassHeldByAnchor(float32 angularMass) const;

    peVec3 m_impulse; // x, y the point, z the angle limit
    float32 m_motorImpulse;
    bool m_enableMotor;
    float32 m_maxMotorTorque;
    float32 m_motorSpeed;
    bool m_enableLimit;
    float32 m_referenceAngle;
    float32 m_lowerAngle;
    float32 m_upperAngle;

    peVec2 m_rA;
    peVec2 m_rB;
    peMat33 m_K; // not inverted
    float32 m_motorMass;
    peLimitMode m_limitState;
};

template <> struct peJointFor<peRevoluteJointDef>
{
    using Type = peRevoluteJoint;
};

#endif
