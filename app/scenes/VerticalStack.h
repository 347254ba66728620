#ifndef VERTICAL_STACK_H
#define VERTICAL_STACK_H

#include "app/framework/Test.h"

/// Five columns of sixteen boxes beside a wall; ',' fires a fast bullet into them.
class VerticalStack : public Test
{
public:
    enum
    {
        e_columnCount = 5,
        e_rowCount = 16
    };

    VerticalStack();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;
    void WorldRestored() override;

    /// The bullet in flight, or null before the first launch.
    peBody* GetBullet() const { return m_bullet; }

    static Test* Create() { return new VerticalStack; }

private:
    peBody* m_bodies[e_rowCount * e_columnCount];
    int32 m_indices[e_rowCount * e_columnCount]; ///< each body's user data points at its index
    peBody* m_bullet;
};

#endif
