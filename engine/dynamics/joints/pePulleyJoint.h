#ifndef PE_PULLEY_JOINT_H
#define PE_PULLEY_JOINT_H

#include "engine/dynamics/joints/peAnchoredJoint.h"

/// Hangs body A and body B from two fixed ground points by one ideal rope:
/// length A + ratio · length B stays constant.
struct pePulleyJointDef : public peJointDef
{
    pePulleyJointDef()
    {
        type = peJointKind::pulley;
        groundAnchorA.Set(-1.0f, 1.0f);
        groundAnchorB.Set(1.0f, 1.0f);
        localAnchorA.Set(-1.0f, 0.0f);
        localAnchorB.Set(1.0f, 0.0f);
        lengthA = 0.0f;
        lengthB = 0.0f;
        ratio = 1.0f;
        collideConnected = true;
    }

    /// Both bodies and ground anchors, the local anchors of the two world points, the
    /// current rope lengths and the ratio.
    void Initialize(peBody* bodyA, peBody* bodyB, const peVec2& groundAnchorA,
                    const peVec2& groundAnchorB, const peVec2& anchorA, const peVec2& anchorB,
                    float32 ratio);

    /// World point over which body A's rope runs (metres).
    peVec2 groundAnchorA;
    /// World point over which body B's rope runs (metres).
    peVec2 groundAnchorB;
    /// Rope end on body A, in body A's frame (metres).
    peVec2 localAnchorA;
    /// Rope end on body B, in body B's frame (metres).
    peVec2 localAnchorB;
    /// Reference length of rope A (metres).
    float32 lengthA;
    /// Reference length of rope B (metres).
    float32 lengthB;
    /// Pulley ratio: rope A shortens by this much for each metre rope B lengthens.
    float32 ratio;
};

/// A pulley: an ideal rope over two fixed points with a ratio.
class pePulleyJoint : public peAnchoredJoint
{
    // Saves and restores the whole state for snapshots (engine/dynamics/snapshot).
    friend class peSnapshotAccess;

public:
    explicit pePulleyJoint(const pePulleyJointDef* def);

    /// inv_dt times the rope impulse along rope B (N).
    peVec2 GetReactionForce(float32 inv_dt) const override;
    /// Always 0.
    float32 GetReactionTorque(float32 inv_dt) const override;
    void Dump() override;

    void InitVelocityConstraints(const peSolverData& data) override;
    void SolveVelocityConstraints(const peSolverData& data) override;
    bool SolvePositionConstraints(const peSolverData& data) override;

    /// Ground anchor of rope A (world, metres).
    peVec2 GetGroundAnchorA() const { return m_groundAnchorA; }
    /// Ground anchor of rope B (world, metres).
    peVec2 GetGroundAnchorB() const { return m_groundAnchorB; }
    /// Current length of rope A (metres).
    float32 GetLengthA() const;
    /// Current length of rope B (metres).
    float32 GetLengthB() const;
    /// Reference length of rope A from the definition (metres).
    float32 GetReferenceLengthA() const { return m_lengthA; }
    /// Reference length of rope B from the definition (metres).
    float32 GetReferenceLengthB() const { return m_lengthB; }
    float32 GetRatio() const { return m_ratio; }

private:
    void ShiftOrigin(const peVec2& newOrigin) override
    {
        m_groundAnchorA -= newOrigin;
        m_groundAnchorB -= newOrigin;
    }

    peVec2 m_groundAnchorA;
    peVec2 m_groundAnchorB;
    float32 m_lengthA;
    float32 m_lengthB;
    float32 m_constant; // lengthA + ratio · lengthB
    float32 m_ratio;
    float32 m_impulse;

    peVec2 m_uA;
    peVec2 m_uB;
    peVec2 m_rA;
    peVec2 m_rB;
    float32 m_mass;
};

template <> struct peJointFor<pePulleyJointDef>
{
    using Type = pePulleyJoint;
};

#endif
