#ifndef GEARS_H
#define GEARS_H

#include "app/framework/Test.h"

class peGearJoint;
class pePrismaticJoint;
class peRevoluteJoint;

/// Gear trains: a circle rolling round a fixed one on a hanging arm, and two wheels geared to
/// each other and to a vertical rack. The text shows the two coupled sums staying constant.
class Gears : public Test
{
public:
    Gears();

    void Step(Settings* settings) override;

    peRevoluteJoint* GetJoint1() const { return m_joint1; }
    peRevoluteJoint* GetJoint2() const { return m_joint2; }
    pePrismaticJoint* GetJoint3() const { return m_joint3; }
    peGearJoint* GetJoint4() const { return m_joint4; }
    peGearJoint* GetJoint5() const { return m_joint5; }

    static Test* Create() { return new Gears; }

private:
    peRevoluteJoint* m_joint1;  ///< wheel of radius 1 on the ground
    peRevoluteJoint* m_joint2;  ///< wheel of radius 2 on the ground
    pePrismaticJoint* m_joint3; ///< the vertical rack
    peGearJoint* m_joint4;      ///< wheel 1 to wheel 2
    peGearJoint* m_joint5;      ///< wheel 2 to the rack
};

#endif
