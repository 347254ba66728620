#ifndef PINBALL_H
#define PINBALL_H

#include "app/framework/Test.h"

class peRevoluteJoint;

/// A ball in a closed table with two motor-driven flippers; 'a' held swings them up.
class Pinball : public Test
{
public:
    Pinball();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;
    void KeyboardUp(unsigned char key) override;

    peRevoluteJoint* GetLeftJoint() const { return m_leftJoint; }
    peRevoluteJoint* GetRightJoint() const { return m_rightJoint; }
    peBody* GetBall() const { return m_ball; }
    bool IsButtonDown() const { return m_button; }

    static Test* Create() { return new Pinball; }

private:
    peRevoluteJoint* m_leftJoint;
    peRevoluteJoint* m_rightJoint;
    peBody* m_ball;
    bool m_button;
};

#endif
