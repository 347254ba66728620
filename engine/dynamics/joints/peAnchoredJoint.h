#ifndef PE_ANCHORED_JOINT_H
#define PE_ANCHORED_JOINT_H

#include "engine/dynamics/joints/peJoint.h"

/// Both bodies' placement as a solver pass opens with it: centres and angles read from
/// the solver arrays, and the anchors' arms from the centres.
struct peJointPose
{
    peVec2 cA, cB;     ///< centres of mass (metres)
    float32 aA, aB;    ///< angles (radians)
    peRotation qA, qB; ///< rotations of the angles
    peVec2 rA, rB;     ///< anchors relative to the centres, in world axes (metres)
};

/// The pose and the velocities, as a velocity initialisation opens with them.
struct peJointSetup : peJointPose
{
    peVec2 vA, vB;  ///< linear velocities (m/s)
    float32 wA, wB; ///< angular velocities (rad/s)
};

/// A joint between an anchor on body A and an anchor on body B, each fixed in its
/// body's frame.
class peAnchoredJoint : public peJoint
{
    // Saves and restores the whole state for snapshots (engine/dynamics/snapshot).
    friend class peSnapshotAccess;

public:
    peVec2 GetAnchorA() const override;
    peVec2 GetAnchorB() const override;

    /// Anchor in body A's frame (metres).
    const peVec2& GetLocalAnchorA() const { return m_localAnchorA; }
    /// Anchor in body B's frame (metres).
    const peVec2& GetLocalAnchorB() const { return m_localAnchorB; }

protected:
    peAnchoredJoint(const peJointDef* def, const peVec2& localAnchorA, const peVec2& localAnchorB);

    /// Caches both bodies for this solve and reads their state from the solver data.
    peJointSetup BeginVelocitySetup(const peSolverData& data);

    /// Reads both bodies' placement from the solver data, with the bodies cached by the
    /// last velocity initialisation.
    peJointPose BeginPositionPass(const peSolverData& data) const;

    peVec2 m_localAnchorA;
    peVec2 m_localAnchorB;
    peJointBodyCache m_cacheA;
    peJointBodyCache m_cacheB;
};

#endif
