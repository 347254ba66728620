#ifndef SHAPE_EDITING_H
#define SHAPE_EDITING_H

#include "app/framework/Test.h"

/// A box whose second fixture, a circle below it, the keys add, remove and turn into a
/// sensor while the body lives.
class ShapeEditing : public Test
{
public:
    ShapeEditing();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;

    peBody* GetBody() const { return m_body; }
    /// The box, the body's first fixture.
    peFixture* GetBox() const { return m_fixture1; }
    /// The circle, or null while there is none.
    peFixture* GetCircle() const { return m_fixture2; }
    bool IsSensorOn() const { return m_sensor; }

    static Test* Create() { return new ShapeEditing; }

private:
    peBody* m_body;
    peFixture* m_fixture1;
    peFixture* m_fixture2;
    bool m_sensor;
};

#endif
