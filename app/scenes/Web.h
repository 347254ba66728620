#ifndef WEB_H
#define WEB_H

#include "app/framework/Test.h"

class peJoint;

/// Four boxes held in a square by soft distance joints to the ground and to each other; keys
/// delete the bodies and the joints one by one.
class Web : public Test
{
public:
    enum
    {
        e_bodyCount = 4,
        e_jointCount = 8
    };

    Web();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;
    void WorldRestored() override;
    void JointDestroyed(peJoint* joint) override;

    /// Body i (0 to 3), or null once deleted.
    peBody* GetBody(int32 i) const { return m_bodies[i]; }
    /// Joint i (0 to 7), or null once deleted, directly or with one of its bodies.
    peJoint* GetJoint(int32 i) const { return m_joints[i]; }

    static Test* Create() { return new Web; }

private:
    peBody* m_bodies[e_bodyCount];
    peJoint* m_joints[e_jointCount];
};

#endif
