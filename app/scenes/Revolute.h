#ifndef REVOLUTE_H
#define REVOLUTE_H

#include "app/framework/Test.h"

class peRevoluteJoint;

/// A ball swinging on a limited revolute joint that a key can also drive with a motor, a
/// hinged plank held up by its limit, a falling ball and a small triangle.
class Revolute : public Test
{
public:
    Revolute();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;

    peRevoluteJoint* GetJoint() const { return m_joint; }

    static Test* Create() { return new Revolute; }

private:
    peRevoluteJoint* m_joint;
};

#endif
