#ifndef PRISMATIC_H
#define PRISMATIC_H

#include "app/framework/Test.h"

class pePrismaticJoint;

/// A box on a slanted slider, driven by a motor between two limits; keys switch the limit
/// and the motor and reverse the motor.
class Prismatic : public Test
{
public:
    Prismatic();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;

    pePrismaticJoint* GetJoint() const { return m_joint; }

    static Test* Create() { return new Prismatic; }

private:
    pePrismaticJoint* m_joint;
};

#endif
