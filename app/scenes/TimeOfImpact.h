#ifndef TIME_OF_IMPACT_H
#define TIME_OF_IMPACT_H

#include "app/framework/Test.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/collision/peTimeOfImpact.h"

/// The time of impact of a small box B sweeping past a large box A, with B drawn at the
/// start, at the impact and at the end of its sweep.
class TimeOfImpact : public Test
{
public:
    TimeOfImpact();

    void Step(Settings* settings) override;

    const pePolygonShape& GetShapeA() const { return m_shapeA; }
    const pePolygonShape& GetShapeB() const { return m_shapeB; }
    const peMotionSweep& GetSweepA() const { return m_sweepA; }
    const peMotionSweep& GetSweepB() const { return m_sweepB; }
    /// The query of the last frame.
    const peTOIOutput& GetOutput() const { return m_output; }

    static Test* Create() { return new TimeOfImpact; }

private:
    pePolygonShape m_shapeA;
    pePolygonShape m_shapeB;
    peMotionSweep m_sweepA;
    peMotionSweep m_sweepB;
    peTOIOutput m_output;
};

#endif
