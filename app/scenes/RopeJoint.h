#ifndef ROPE_JOINT_H
#define ROPE_JOINT_H

#include "app/framework/Test.h"
#include "engine/dynamics/joints/peRopeJoint.h"

/// A chain of links with a heavy box at its end; a rope joint from the chain's top to the box
/// keeps the chain from stretching and can be switched off and on with a key.
class RopeJoint : public Test
{
public:
    RopeJoint();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;
    void WorldRestored() override;

    /// The rope joint, or null while it is switched off.
    peRopeJoint* GetRope() const { return m_rope; }
    /// The definition the rope is made from each time it is switched on.
    const peRopeJointDef& GetRopeDef() const { return m_ropeDef; }

    static Test* Create() { return new RopeJoint; }

private:
    peRopeJointDef m_ropeDef;
    peRopeJoint* m_rope;
};

#endif
