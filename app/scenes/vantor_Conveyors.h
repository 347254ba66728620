#ifndef VANTOR_CONVEYORS_H
#define VANTOR_CONVEYORS_H

#include "app/framework/Test.h"

/// Fixture user data that makes a fixture's surface a conveyor belt: contacts whose normal,
/// seen from the fixture's body, points strictly between the two angles slide at the speed.
struct ConveyorRecord
{
    float32 minAngle; ///< radians, body frame
    float32 maxAngle; ///< radians, body frame
    float32 speed;    ///< m/s along the contact tangent

    /// The record's speed if the outward normal (world, unit, pointing away from the body)
    /// falls in its range, else 0.
    float32 SpeedFor(const peBody* body, const peVec2& outwardNormal) const;
};

/// Two chain belts that carry boxes, and a circle and a trapezoid whose undersides the keys
/// turn into belts. Every contact takes the sum of both fixtures' belt speeds.
class vantor_Conveyors : public Test
{
public:
    vantor_Conveyors();

    void PreSolve(peContact* contact, const peManifold* oldManifold) override;
    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;
    void KeyboardUp(unsigned char key) override;

    peBody* GetCircle() const { return m_circle; }
    const ConveyorRecord& GetCircleRecord() const { return m_circleRecord; }
    const ConveyorRecord& GetTrapezoidRecord() const { return m_trapezoidRecord; }

    static Test* Create() { return new vantor_Conveyors; }

private:
    ConveyorRecord m_circleRecord;
    ConveyorRecord m_trapezoidRecord;
    ConveyorRecord m_upperBeltRecord;
    ConveyorRecord m_lowerBeltRecord;
    peBody* m_circle;
};

#endif
