#ifndef CONFINED_H
#define CONFINED_H

#include "app/framework/Test.h"

/// A closed box without gravity; 'c' drops a large ball near its bottom.
class Confined : public Test
{
public:
    Confined();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;

    static Test* Create() { return new Confined; }
};

#endif
