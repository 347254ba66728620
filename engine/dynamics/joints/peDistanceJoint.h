#ifndef PE_DISTANCE_JOINT_H
#define PE_DISTANCE_JOINT_H

#include "engine/dynamics/joints/peAnchoredJoint.h"

/// Keeps an anchor on body A and an anchor on body B a fixed distance apart, rigidly
/// or as a damped spring.
struct peDistanceJointDef : public peJointDef
{
    peDistanceJointDef()
    {
        type = peJointKind::distance;
        localAnchorA.Set(0.0f, 0.0f);
        localAnchorB.Set(0.0f, 0.0f);
        length = 1.0f;
        frequencyHz = 0.0f;
        dampingRatio = 0.0f;
    }

    /// Both bodies, the local anchors of the two world points and their distance.
    void Initialize(peBody* bodyA, peBody* bodyB, const peVec2& anchorA, const peVec2& anchorB);

    /// Anchor in body A's frame (metres).
    peVec2 localAnchorA;
    /// Anchor in body B's frame (metres).
    peVec2 localAnchorB;
    /// Rest length (metres).
    float32 length;
    /// Spring frequency (Hz); 0 makes the joint rigid.
    float32 frequencyHz;
    /// Spring damping ratio (1 is critical).
    float32 dampingRatio;
};

/// A rigid rod or a damped spring between two anchors.
class peDistanceJoint : public peAnchoredJoint
{
    // Saves and restores the whole state for snapshots (engine/dynamics/snapshot).
    friend class peSnapshotAccess;

public:
    explicit peDistanceJoint(const peDistanceJointDef* def);

    /// inv_dt times the impulse along the line from anchor A to anchor B (N).
    peVec2 GetReactionForce(float32 inv_dt) const override;
    /// Always 0.
    float32 GetReactionTorque(float32 inv_dt) const override;
    void Dump() override;

    void InitVelocityConstraints(const peSolverData& data) override;
    void SolveVelocityConstraints(const peSolverData& data) override;
    bool SolvePositionConstraints(const peSolverData& data) override;

    /// Rest length (metres).
    float32 GetLength() const { return m_length; }
    void SetLength(float32 length) { m_length = length; }
    /// Spring frequency (Hz).
    float32 GetFrequency() const { return m_frequencyHz; }
    void SetFrequency(float32 hz) { m_frequencyHz = hz; }
    /// Spring damping ratio.
    float32 GetDampingRatio() const { return m_dampingRatio; }
    void SetDampingRatio(float32 ratio) { m_dampingRatio = ratio; }

private:
    float32 m_frequencyHz;
    float32 m_dampingRatio;
    float32 m_bias;
    float32 m_gamma;
    float32 m_impulse;
    float32 m_length;

    peVec2 m_u;
    peVec2 m_rA;
    peVec2 m_rB;
    float32 m_mass;
};

template <> struct peJointFor<peDistanceJointDef>
{
    using Type = peDistanceJoint;
};

#endif
