#ifndef PE_ROPE_JOINT_H
#define PE_ROPE_JOINT_H

#include "engine/dynamics/joints/peAnchoredJoint.h"

/// Keeps the distance between an anchor on body A and one on body B from exceeding a
/// maximum length.
struct peRopeJointDef : public peJointDef
{
    peRopeJointDef()
    {
        type = peJointKind::rope;
        localAnchorA.Set(-1.0f, 0.0f);
        localAnchorB.Set(1.0f, 0.0f);
        maxLength = 0.0f;
    }

    /// Anchor in body A's frame (metres).
    peVec2 localAnchorA;
    /// Anchor in body B's frame (metres).
    peVec2 localAnchorB;
    /// Largest allowed distance between the anchors (metres).
    float32 maxLength;
};

/// An inextensible rope: it pulls when taut and never pushes.
class peRopeJoint : public peAnchoredJoint
{
    // Saves and restores the whole state for snapshots (engine/dynamics/snapshot).
    friend class peSnapshotAccess;

public:
    explicit peRopeJoint(const peRopeJointDef* def);

    /// inv_dt times the impulse along the rope (N).
    peVec2 GetReactionForce(float32 inv_dt) const override;
    /// Always 0.
    float32 GetReactionTorque(float32 inv_dt) const override;
    void Dump() override;

    void InitVelocityConstraints(const peSolverData& data) override;
    void SolveVelocityConstraints(const peSolverData& data) override;
    bool SolvePositionConstraints(const peSolverData& data) override;

    /// Largest allowed distance (metres).
    float32 GetMaxLength() const { return m_maxLength; }
    /// atUpper when the rope was stretched at the last velocity initialisation, else inactive.
    peLimitMode GetLimitState() const { return m_state; }

private:
    float32 m_maxLength;
    float32 m_length;
    float32 m_impulse;

    peVec2 m_u;
    peVec2 m_rA;
    peVec2 m_rB;
    float32 m_mass;
    peLimitMode m_state;
};

template <> struct peJointFor<peRopeJointDef>
{
    using Type = peRopeJoint;
};

#endif
