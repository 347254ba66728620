#ifndef PE_WELD_JOINT_H
#define PE_WELD_JOINT_H

#include "engine/dynamics/joints/peAnchoredJoint.h"

/// Glues body B to body A at an anchor, holding relative position and angle.
struct peWeldJointDef : public peJointDef
{
    peWeldJointDef()
    {
        type = peJointKind::weld;
        localAnchorA.Set(0.0f, 0.0f);
        localAnchorB.Set(0.0f, 0.0f);
        referenceAngle = 0.0f;
        frequencyHz = 0.0f;
        dampingRatio = 0.0f;
    }

    /// Both bodies, the local anchors of the world point anchor and the current relative angle.
    void Initialize(peBody* bodyA, peBody* bodyB, const peVec2& anchor);

    /// Anchor in body A's frame (metres).
    peVec2 localAnchorA;
    /// Anchor in body B's frame (metres).
    peVec2 localAnchorB;
    /// Body B's angle minus body A's angle that the joint holds (radians).
    float32 referenceAngle;
    /// Angular spring frequency (Hz); 0 makes the weld rigid.
    float32 frequencyHz;
    /// Angular spring damping ratio.
    float32 dampingRatio;
};

/// A rigid weld, or one whose angle is a damped spring.
class peWeldJoint : public peAnchoredJoint
{
    // Saves and restores the whole state for snapshots (engine/dynamics/snapshot).
    friend class peSnapshotAccess;

public:
    explicit peWeldJoint(const peWeldJointDef* def);

    /// inv_dt times the point impulse (N).
    peVec2 GetReactionForce(float32 inv_dt) const override;
    /// inv_dt times the angular impulse (N·m).
    float32 GetReactionTorque(float32 inv_dt) const override;
    void Dump() override;

    void InitVelocityConstraints(const peSolverData& data) override;
    void SolveVelocityConstraints(const peSolverData& data) override;
    bool SolvePositionConstraints(const peSolverData& data) override;

    /// Relative angle the weld holds (radians).
    float32 GetReferenceAngle() const { return m_referenceAngle; }
    /// Angular spring frequency (Hz).
    float32 GetFrequency() const { return m_frequencyHz; }
    void SetFrequency(float32 hz) { m_frequencyHz = hz; }
    /// Angular spring damping ratio.
    float32 GetDampingRatio() const { return m_dampingRatio; }
    void SetDampingRatio(float32 ratio) { m_dampingRatio = ratio; }

private:
    float32 m_frequencyHz;
    float32 m_dampingRatio;
    float32 m_bias;
    float32 m_referenceAngle;
    float32 m_gamma;
    peVec3 m_impulse; // x, y linear, z angular

    peVec2 m_rA;
    peVec2 m_rB;
    peMat33 m_mass; // the inverted constraint matrix of the current step
};

template <> struct peJointFor<peWeldJointDef>
{
    using Type = peWeldJoint;
};

#endif
