#ifndef PE_WHEEL_JOINT_H
#define PE_WHEEL_JOINT_H

#include "engine/dynamics/joints/peAnchoredJoint.h"

/// Holds body B's anchor on a line through body A's anchor along an axis fixed in
/// body A, with a suspension spring along the axis and a motor on the rotation.
struct peWheelJointDef : public peJointDef
{
    peWheelJointDef()
    {
        type = peJointKind::wheel;
        localAnchorA.SetZero();
        localAnchorB.SetZero();
        localAxisA.Set(1.0f, 0.0f);
        enableMotor = false;
        maxMotorTorque = 0.0f;
        motorSpeed = 0.0f;
        frequencyHz = 2.0f;
        dampingRatio = 0.7f;
    }

    /// Both bodies, the local anchors of the world point anchor and the local axis of
    /// the world vector axis.
    void Initialize(peBody* bodyA, peBody* bodyB, const peVec2& anchor, const peVec2& axis);

    /// Anchor in body A's frame (metres).
    peVec2 localAnchorA;
    /// Anchor in body B's frame, as a rule the wheel centre (metres).
    peVec2 localAnchorB;
    /// Suspension axis in body A's frame; reported as given, solved at unit length.
    peVec2 localAxisA;
    /// Whether the motor drives the relative rotation.
    bool enableMotor;
    /// Largest motor torque (N·m).
    float32 maxMotorTorque;
    /// Target relative angular speed (rad/s).
    float32 motorSpeed;
    /// Suspension spring frequency (Hz); 0 switches the suspension off.
    float32 frequencyHz;
    /// Suspension damping ratio.
    float32 dampingRatio;
};

/// A wheel on a sprung axle. The axis may have any length: the constraint rows use it
/// at unit length, so the spring keeps its frequency and the line constraint its mass.
class peWheelJoint : public peAnchoredJoint
{
    // Saves and restores the whole state for snapshots (engine/dynamics/snapshot).
    friend class peSnapshotAccess;

public:
    explicit peWheelJoint(const peWheelJointDef* def);

    /// inv_dt times the line and spring impulses (N).
    peVec2 GetReactionForce(float32 inv_dt) const override;
    /// inv_dt times the motor impulse (N·m).
    float32 GetReactionTorque(float32 inv_dt) const override;
    void Dump() override;

    void InitVelocityConstraints(const peSolverData& data) override;
    void SolveVelocityConstraints(const peSolverData& data) override;
    bool SolvePositionConstraints(const peSolverData& data) override;

    /// The axis in body A's frame, as given.
    const peVec2& GetLocalAxisA() const { return m_localXAxisA; }

    /// Separation of the anchors along the world axis at unit length (metres).
    float32 GetJointTranslation() const;
    /// Body B's angular velocity − body A's (rad/s).
    float32 GetJointSpeed() const;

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

    /// Suspension frequency (Hz).
    float32 GetSpringFrequencyHz() const { return m_frequencyHz; }
    void SetSpringFrequencyHz(float32 hz) { m_frequencyHz = hz; }
    /// Suspension damping ratio.
    float32 GetSpringDampingRatio() const { return m_dampingRatio; }
    void SetSpringDampingRatio(float32 ratio) { m_dampingRatio = ratio; }

private:
    float32 m_frequencyHz;
    float32 m_dampingRatio;
    peVec2 m_localXAxisA; // as given
    peVec2 m_unitXAxisA;  // the axis the solver uses: as given, at unit length
    peVec2 m_unitYAxisA;
    float32 m_impulse;
    float32 m_motorImpulse;
    float32 m_springImpulse;
    float32 m_maxMotorTorque;
    float32 m_motorSpeed;
    bool m_enableMotor;

    peVec2 m_ax, m_ay;
    float32 m_sAx, m_sBx;
    float32 m_sAy, m_sBy;
    float32 m_mass;
    float32 m_motorMass;
    float32 m_springMass;
    float32 m_bias;
    float32 m_gamma;
};

template <> struct peJointFor<peWheelJointDef>
{
    using Type = peWheelJoint;
};

#endif
