#ifndef CAR_H
#define CAR_H

#include "app/framework/Test.h"

class peWheelJoint;

/// A car on two sprung wheel joints, rear-wheel drive, over hills, a teeter, a bridge and a
/// pile of boxes. The view follows the car along x.
class Car : public Test
{
public:
    Car();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;

    peBody* GetCarBody() const { return m_car; }
    /// The driven rear spring.
    peWheelJoint* GetRearSpring() const { return m_spring1; }
    peWheelJoint* GetFrontSpring() const { return m_spring2; }
    /// The springs' frequency, hertz.
    float32 GetFrequency() const { return m_hz; }

    static Test* Create() { return new Car; }

private:
    /// A sprung wheel joint between the car body and wheel at the wheel's centre.
    peWheelJoint* MakeSpring(peBody* wheel, bool driven, float32 maxMotorTorque);

    peBody* m_car;
    peBody* m_wheel1;
    peBody* m_wheel2;
    peWheelJoint* m_spring1;
    peWheelJoint* m_spring2;
    float32 m_hz;
    float32 m_zeta;  ///< damping ratio of both springs
    float32 m_speed; ///< rear motor speed while driving, rad/s
};

#endif
