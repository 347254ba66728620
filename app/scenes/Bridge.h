#ifndef BRIDGE_H
#define BRIDGE_H

#include "app/framework/Test.h"

/// Thirty planks pinned end to end and to the ground at both ends, loaded with falling
/// triangles and balls.
class Bridge : public Test
{
public:
    enum
    {
        e_plankCount = 30
    };

    Bridge();

    /// Plank 15, in the middle of the span.
    peBody* GetMiddlePlank() const { return m_middle; }

    static Test* Create() { return new Bridge; }

private:
    peBody* m_middle;
};

#endif
