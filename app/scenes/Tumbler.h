#ifndef TUMBLER_H
#define TUMBLER_H

#include "app/framework/Test.h"

class peRevoluteJoint;

/// A motor turns a large hollow box slowly while small boxes are poured into it, one per
/// frame, until it holds e_bodyLimit of them.
class Tumbler : public Test
{
public:
    enum
    {
        e_bodyLimit = 800
    };

    Tumbler();

    void Step(Settings* settings) override;

    peRevoluteJoint* GetMotor() const { return m_joint; }
    int32 GetAddedCount() const { return m_count; }

    static Test* Create() { return new Tumbler; }

private:
    peRevoluteJoint* m_joint;
    int32 m_count;
};

#endif
