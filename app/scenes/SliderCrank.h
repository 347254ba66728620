#ifndef SLIDER_CRANK_H
#define SLIDER_CRANK_H

#include "app/framework/Test.h"

class pePrismaticJoint;
class peRevoluteJoint;

/// A motor-driven crank pushes a piston up and down a vertical slider through a connecting
/// rod, with a loose box riding on the piston. The slider's motor at speed 0 acts as friction.
class SliderCrank : public Test
{
public:
    SliderCrank();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;

    /// The crank's pivot on the ground, with the driving motor.
    peRevoluteJoint* GetCrankJoint() const { return m_joint1; }
    /// The piston's slider, whose motor is its friction.
    pePrismaticJoint* GetPistonJoint() const { return m_joint2; }

    static Test* Create() { return new SliderCrank; }

private:
    peRevoluteJoint* m_joint1;
    pePrismaticJoint* m_joint2;
};

#endif
