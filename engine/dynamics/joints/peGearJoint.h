#ifndef PE_GEAR_JOINT_H
#define PE_GEAR_JOINT_H

#include "engine/dynamics/joints/peAnchoredJoint.h"

/// Couples the coordinates of two revolute or prismatic joints:
/// coordinate 1 + ratio · coordinate 2 stays constant.
struct peGearJointDef : public peJointDef
{
    peGearJointDef()
    {
        type = peJointKind::gear;
        joint1 = nullptr;
        joint2 = nullptr;
        ratio = 1.0f;
    }

    /// First coupled joint: a revolute or prismatic joint of the same world.
    peJoint* joint1;
    /// Second coupled joint: a revolute or prismatic joint of the same world.
    peJoint* joint2;
    /// Gear ratio.
    float32 ratio;
};

/// A gear over four bodies. Its body A is body B of joint 1 and its body B is body B
/// of joint 2; bodies C and D are the joints' bodies A. The coupled joints are read at
/// creation and by Dump. The gear applies nothing once either is destroyed, and in a
/// step in which either is not solved or its own body A or B is static.
class peGearJoint : public peAnchoredJoint
{
    // Saves and restores the whole state for snapshots (engine/dynamics/snapshot).
    friend class peSnapshotAccess;

public:
    explicit peGearJoint(const peGearJointDef* def);

    /// Whether def describes a gear that can be built: both joints revolute or
    /// prismatic, on two different bodies B and, when the definition names a body,
    /// listed in that body's world.
    static bool IsBuildable(const peGearJointDef* def);

    /// inv_dt times the impulse along the linear Jacobian of side A (N).
    peVec2 GetReactionForce(float32 inv_dt) const override;
    /// inv_dt times the impulse times the angular Jacobian of body A (N·m).
    float32 GetReactionTorque(float32 inv_dt) const override;
    void Dump() override;

    void InitVelocityConstraints(const peSolverData& data) override;
    void SolveVelocityConstraints(const peSolverData& data) override;
    bool SolvePositionConstraints(const peSolverData& data) override;

    /// The first coupled joint; null once it has been destroyed.
    peJoint* GetJoint1() { return m_joint1; }
    /// The second coupled joint; null once it has been destroyed.
    peJoint* GetJoint2() { return m_joint2; }
    /// Sets the ratio without waking the bodies.
    void SetRatio(float32 ratio) { m_ratio = ratio; }
    float32 GetRatio() const { return m_ratio; }

    /// Called when joint is destroyed: forgets it, and from then on the gear is idle.
    void ForgetJoint(const peJoint* joint);

private:
    // Whether all four bodies are in the island being solved: C and D reach the gear only
    // through the coupled joints, which may sit in another island.
    bool IsSolvable(const peSolverData& data) const;

    peJoint* m_joint1;
    peJoint* m_joint2;
    peJointKind m_typeA;
    peJointKind m_typeB;
    peBody* m_bodyC;
    peBody* m_bodyD;

    peVec2 m_localAnchorC;
    peVec2 m_localAnchorD;
    peVec2 m_localAxisC;
    peVec2 m_localAxisD;
    float32 m_referenceAngleA;
    float32 m_referenceAngleB;
    float32 m_constant;
    float32 m_ratio;
    float32 m_impulse;

    peJointBodyCache m_cacheC;
    peJointBodyCache m_cacheD;
    peVec2 m_JvAC;
    peVec2 m_JvBD;
    float32 m_JwA, m_JwB, m_JwC, m_JwD;
    float32 m_mass;
    bool m_solvable; // decided by the last velocity initialisation
};

template <> struct peJointFor<peGearJointDef>
{
    using Type = peGearJoint;
};

#endif
