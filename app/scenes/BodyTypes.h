#ifndef BODY_TYPES_H
#define BODY_TYPES_H

#include "app/framework/Test.h"

/// A platform on a slider that the keys make dynamic, static or kinematic; as a kinematic
/// body it shuttles between x = −10 and x = 10.
class BodyTypes : public Test
{
public:
    BodyTypes();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;

    peBody* GetPlatform() const { return m_platform; }
    peBody* GetAttachment() const { return m_attachment; }

    static Test* Create() { return new BodyTypes; }

private:
    peBody* m_attachment;
    peBody* m_platform;
    float32 m_speed; ///< m/s of the kinematic platform
};

#endif
