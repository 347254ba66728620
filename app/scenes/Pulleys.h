#ifndef PULLEYS_H
#define PULLEYS_H

#include "app/framework/Test.h"

class pePulleyJoint;

/// Two equal boxes hang from a pulley with ratio 1.5; the text shows the rope relation
/// staying constant while the boxes move.
class Pulleys : public Test
{
public:
    Pulleys();

    void Step(Settings* settings) override;

    pePulleyJoint* GetJoint() const { return m_joint; }

    static Test* Create() { return new Pulleys; }

private:
    pePulleyJoint* m_joint;
};

#endif
