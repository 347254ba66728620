#ifndef CONVEX_HULL_H
#define CONVEX_HULL_H

#include "app/framework/Test.h"

/// The convex polygon that the polygon shape builds from eight random points, with the
/// points numbered. 'g' draws new points; 'a' draws new ones every frame.
class ConvexHull : public Test
{
public:
    enum
    {
        e_count = 8
    };

    ConvexHull();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;
    const char* GetKeyHelp() const override
    {
        return "a = a new hull every step, on or off";
    }

    const peVec2* GetPoints() const { return m_points; }
    bool IsAuto() const { return m_auto; }

    static Test* Create() { return new ConvexHull; }

private:
    void Generate();

    peVec2 m_points[e_count];
    bool m_auto;
};

#endif
