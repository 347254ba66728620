#ifndef QUORREL_H
#define QUORREL_H

#include "app/framework/Test.h"

class peRevoluteJoint;

/// A six-legged walking linkage: a motor turns a crank wheel on the chassis and distance
/// joints turn that into steps. Its parts share a negative group, so they never collide with
/// one another, only with the ground and the balls.
class Quorrel : public Test
{
public:
    Quorrel();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;

    peBody* GetChassis() const { return m_chassis; }
    peBody* GetWheel() const { return m_wheel; }
    /// The motor between the wheel (body A) and the chassis (body B).
    peRevoluteJoint* GetMotorJoint() const { return m_motorJoint; }

    static Test* Create() { return new Quorrel; }

private:
    /// Adds one leg on side s (+1 right, -1 left), tied to the wheel at wheelAnchor.
    void CreateLeg(float32 s, const peVec2& wheelAnchor);

    peVec2 m_offset; ///< where the walker stands, metres
    peBody* m_chassis;
    peBody* m_wheel;
    peRevoluteJoint* m_motorJoint;
    bool m_motorOn;
    float32 m_motorSpeed; ///< rad/s given by 'a' and 'd'
};

#endif
