#ifndef SPHERE_STACK_H
#define SPHERE_STACK_H

#include "app/framework/Test.h"

/// Ten balls stacked upwards and all thrown down onto the ground at once.
class SphereStack : public Test
{
public:
    enum
    {
        e_count = 10
    };

    SphereStack();

    static Test* Create() { return new SphereStack; }

private:
    peBody* m_bodies[e_count];
};

#endif
