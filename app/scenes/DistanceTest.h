#ifndef DISTANCE_TEST_H
#define DISTANCE_TEST_H

#include "app/framework/Test.h"
#include "engine/collision/peDistance.h"
#include "engine/collision/pePolygonShape.h"

/// The closest points of a long flat box A and a small box B that the keys move and turn.
class DistanceTest : public Test
{
public:
    DistanceTest();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;
    const char* GetKeyHelp() const override
    {
        return "a, d, s, w = move the second shape, q, e = turn it";
    }

    const peVec2& GetPositionB() const { return m_positionB; }
    float32 GetAngleB() const { return m_angleB; }
    /// The distance query of the last frame.
    const peDistanceOutput& GetOutput() const { return m_output; }

    static Test* Create() { return new DistanceTest; }

private:
    pePolygonShape m_polygonA;
    peTransform m_transformA;
    peVec2 m_positionB;
    float32 m_angleB;
    peTransform m_transformB;
    pePolygonShape m_polygonB;
    peDistanceOutput m_output;
};

#endif
