/*
 * Runs one fixed time of impact query each frame and draws its result. The constructor sets the
 * shapes and sweeps, which Step never changes; no bodies are made for them in the world.
 */
#include "app/scenes/TimeOfImpact.h"

#include "app/framework/SceneKit.h"

TimeOfImpact::TimeOfImpact()
{
    m_shapeA.SetAsBox(25.0f, 5.0f);
    m_shapeB.SetAsBox(2.5f, 2.5f);

    m_sweepA.localCenter.SetZero();
    m_sweepA.c0.Set(24.0f, -60.0f);
    // Equal start and end values keep A still, so drawing it at time 0 is enough.
    m_sweepA.c = m_sweepA.c0;
    m_sweepA.a0 = 2.95f;
    m_sweepA.a = m_sweepA.a0;
    m_sweepA.alpha0 = 0.0f;

    m_sweepB.localCenter.SetZero();
    m_sweepB.c0.Set(53.474274f, -50.252514f);
    m_sweepB.c.Set(54.595478f, -51.083473f);
    m_sweepB.a0 = 513.36676f;
    // Only the difference of the angles matters for the motion: B turns by about 0.26 radians
    // while its centre moves by about (1.12, -0.83).
    m_sweepB.a = 513.6278f;
    m_sweepB.alpha0 = 0.0f;

    m_output.state = peTOIOutput::e_pending;
    m_output.t = 0.0f;
}

void TimeOfImpact::Step(Settings* settings)
{
    Test::Step(settings);

    peTOIInput input;
    input.proxyA.Set(&m_shapeA, 0);
    input.proxyB.Set(&m_shapeB, 0);
    input.sweepA = m_sweepA;
    input.sweepB = m_sweepB;
    // Times are fractions of the sweep, so 1 searches all of it.
    input.tMax = 1.0f;
    peTimeOfImpact(&m_output, &input);

    DrawTextLine("toi = %g", double(m_output.t));
    DrawTextLine("max toi iters = %d, max root iters = %d", pe_toiMaxIters, pe_toiMaxRootIters);

    peTransform xfA;
    m_sweepA.GetTransform(&xfA, 0.0f);
    DrawPolygonOutline(m_renderer, m_shapeA, xfA, peColor(0.9f, 0.9f, 0.9f));

    peTransform xfB;
    m_sweepB.GetTransform(&xfB, 0.0f);
    DrawPolygonOutline(m_renderer, m_shapeB, xfB, peColor(0.5f, 0.9f, 0.5f));

    m_sweepB.GetTransform(&xfB, m_output.t);
    DrawPolygonOutline(m_renderer, m_shapeB, xfB, peColor(0.5f, 0.7f, 0.9f));

    m_sweepB.GetTransform(&xfB, 1.0f);
    DrawPolygonOutline(m_renderer, m_shapeB, xfB, peColor(0.9f, 0.5f, 0.5f));
}
