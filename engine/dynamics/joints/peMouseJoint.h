#ifndef PE_MOUSE_JOINT_H
#define PE_MOUSE_JOINT_H

#include "engine/dynamics/joints/peJoint.h"

/// Pulls a point of body B towards a world target through a soft, force-limited spring.
/// Body A must be given (as a rule the ground) but is never read.
struct peMouseJointDef : public peJointDef
{
    peMouseJointDef()
    {
        type = peJointKind::mouse;
        target.Set(0.0f, 0.0f);
        maxForce = 0.0f;
        frequencyHz = 5.0f;
        dampingRatio = 0.7f;
    }

    /// Initial world target; also fixes the grabbed point on body B (metres).
    peVec2 target;
    /// Largest force the joint may apply (N).
    float32 maxForce;
    /// Spring frequency (Hz).
    float32 frequencyHz;
    /// Spring damping ratio.
    float32 dampingRatio;
};

/// The pointer drag of the test application.
class peMouseJoint : public peJoint
{
    // Saves and restores the whole state for snapshots (engine/dynamics/snapshot).
    friend class peSnapshotAccess;

public:
    explicit peMouseJoint(const peMouseJointDef* def);

    /// The target.
    peVec2 GetAnchorA() const override;
    /// The grabbed point of body B in world coordinates.
    peVec2 GetAnchorB() const override;
    /// inv_dt times the accumulated impulse (N).
    peVec2 GetReactionForce(float32 inv_dt) const override;
    /// Always 0.
    float32 GetReactionTorque(float32 inv_dt) const override;
    /// Prints a notice only: a mouse joint is not rebuilt from source.
    void Dump() override;

    void InitVelocityConstraints(const peSolverData& data) override;
    void SolveVelocityConstraints(const peSolverData& data) override;
    bool SolvePositionConstraints(const peSolverData& data) override;

    /// Wakes body B, then moves the target (world, metres).
    void SetTarget(const peVec2& target);
    const peVec2& GetTarget() const { return m_targetA; }
    /// Largest force (N).
    void SetMaxForce(float32 force) { m_maxForce = force; }
    float32 GetMaxForce() const { return m_maxForce; }
    /// Spring frequency (Hz).
    void SetFrequency(float32 hz) { m_frequencyHz = hz; }
    float32 GetFrequency() const { return m_frequencyHz; }
    /// Spring damping ratio.
    void SetDampingRatio(float32 ratio) { m_dampingRatio = ratio; }
    float32 GetDampingRatio() const { return m_dampingRatio; }

private:
    void ShiftOrigin(const peVec2& newOrigin) override { m_targetA -= newOrigin; }

    peVec2 m_localAnchorB;
    peVec2 m_targetA;
    float32 m_frequencyHz;
    float32 m_dampingRatio;
    float32 m_beta;
    peVec2 m_impulse;
    float32 m_maxForce;
    float32 m_gamma;

    peJointBodyCache m_cacheB;
    peVec2 m_rB;
    peMatrix22 m_mass;
    peVec2 m_C; // beta times the position error
};

template <> struct peJointFor<peMouseJointDef>
{
    using Type = peMouseJoint;
};

#endif
