#ifndef PE_PRISMATIC_JOINT_H
#define PE_PRISMATIC_JOINT_H

#include "engine/dynamics/joints/peAnchoredJoint.h"

/// Lets body B slide along an axis fixed in body A, without relative rotation.
struct pePrismaticJointDef : public peJointDef
{
    pePrismaticJointDef()
    {
        type = peJointKind::prismatic;
        localAnchorA.SetZero();
        localAnchorB.SetZero();
        localAxisA.Set(1.0f, 0.0f);
        referenceAngle = 0.0f;
        enableLimit = false;
        lowerTranslation = 0.0f;
        upperTranslation = 0.0f;
        enableMotor = false;
        maxMotorForce = 0.0f;
        motorSpeed = 0.0f;
    }

    /// Both bodies, the local anchors of the world point anchor, the local axis of the
    /// world vector axis and the current relative angle.
    void Initialize(peBody* bodyA, peBody* bodyB, const peVec2& anchor, const peVec2& axis);

    /// Anchor in body A's frame (metres).
    peVec2 localAnchorA;
    /// Anchor in body B's frame (metres).
    peVec2 localAnchorB;
    /// Sliding axis in body A's frame; normalised by the joint (a near-zero axis is kept).
    peVec2 localAxisA;
    /// Body B's angle minus body A's angle that the joint holds (radians).
    float32 referenceAngle;
    /// Whether the translation is held between the two limits.
    bool enableLimit;
    /// Lowest translation along the axis (metres).
    float32 lowerTranslation;
    /// Highest translation along the axis (metres).
    float32 upperTranslation;
    /// Whether the motor drives the relative speed along the axis.
    bool enableMotor;
    /// Largest force the motor may apply (N).
    float32 maxMotorForce;
    /// Target relative speed along the axis (m/s).
    float32 motorSpeed;
};

/// A slider with an optional translation limit and a force-limited motor.
class pePrismaticJoint : public peAnchoredJoint
{
    // Saves and restores the whole state for snapshots (engine/dynamics/snapshot).
    friend class peSnapshotAccess;

public:
    explicit pePrismaticJoint(const pePrismaticJointDef* def);

    /// inv_dt times the perpendicular, motor and limit impulses (N).
    peVec2 GetReactionForce(float32 inv_dt) const override;
    /// inv_dt times the angular impulse (N·m).
    float32 GetReactionTorque(float32 inv_dt) const override;
    void Dump() override;

    void InitVelocityConstraints(const peSolverData& data) override;
    void SolveVelocityConstraints(const peSolverData& data) override;
    bool SolvePositionConstraints(const peSolverData& data) override;

    /// The normalised sliding axis in body A's frame.
    const peVec2& GetLocalAxisA() const { return m_localXAxisA; }
    /// Relative angle the joint holds (radians).
    float32 GetReferenceAngle() const { return m_referenceAngle; }

    /// Separation of the anchors along the world axis (metres).
    float32 GetJointTranslation() const;
    /// Rate of change of the translation (m/s).
    float32 GetJointSpeed() const;

    bool IsLimitEnabled() const { return m_enableLimit; }
    /// Wakes both bodies and clears the limit impulse, but only when the value changes.
    void EnableLimit(bool flag);
    /// Lower translation limit (metres).
    float32 GetLowerLimit() const { return m_lowerTranslation; }
    /// Upper translation limit (metres).
    float32 GetUpperLimit() const { return m_upperTranslation; }
    /// Wakes both bodies and clears the limit impulse, but only when a limit changes.
    void SetLimits(float32 lower, float32 upper);
    /// The limit state of the last velocity initialisation.
    peLimitMode GetLimitState() const { return m_limitState; }

    bool IsMotorEnabled() const { return m_enableMotor; }
    /// Wakes both bodies, then switches the motor.
    void EnableMotor(bool flag);
    /// Wakes both bodies, then sets the target speed (m/s).
    void SetMotorSpeed(float32 speed);
    /// Target speed along the axis (m/s).
    float32 GetMotorSpeed() const { return m_motorSpeed; }
    /// Wakes both bodies, then sets the largest motor force (N).
    void SetMaxMotorForce(float32 force);
    /// Largest motor force (N).
    float32 GetMaxMotorForce() const { return m_maxMotorForce; }
    /// inv_dt times the motor impulse (N).
    float32 GetMotorForce(float32 inv_dt) const { return inv_dt * m_motorImpulse; }

private:
    peVec2 m_localXAxisA;
    peVec2 m_localYAxisA;
    float32 m_referenceAngle;
    peVec3 m_impulse; // x perpendicular, y angular, z the translation limit
    float32 m_motorImpulse;
    float32 m_lowerTranslation;
    float32 m_upperTranslation;
    float32 m_maxMotorForce;
    float32 m_motorSpeed;
    bool m_enableLimit;
    bool m_enableMotor;
    peLimitMode m_limitState;

    peVec2 m_axis;
    peVec2 m_perp;
    float32 m_s1, m_s2;
    float32 m_a1, m_a2;
    peMat33 m_K;
    float32 m_motorMass;
};

template <> struct peJointFor<pePrismaticJointDef>
{
    using Type = pePrismaticJoint;
};

#endif
