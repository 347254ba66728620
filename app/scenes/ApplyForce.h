#ifndef APPLY_FORCE_H
#define APPLY_FORCE_H

#include "app/framework/Test.h"

/// A two-triangle ship steered with a thrust force and torques in a closed box without
/// gravity; boxes on friction joints slide on the top-down floor as if under gravity.
class ApplyForce : public Test
{
public:
    ApplyForce();

    /// 'w' thrusts along the ship's own −y axis; 'a' and 'd' turn it.
    void Keyboard(unsigned char key) override;
    const char* GetKeyHelp() const override
    {
        return "w = push forward, a = turn left, d = turn right";
    }

    peBody* GetShip() const { return m_body; }

    static Test* Create() { return new ApplyForce; }

private:
    peBody* m_body;
};

#endif
