#include "engine/collision/peTimeOfImpact.h"

int32 pe_toiCalls = 0;
int32 pe_toiIters = 0;
int32 pe_toiMaxIters = 0;
int32 pe_toiRootIters = 0;
int32 pe_toiMaxRootIters = 0;

void peSeparationProbe::Initialize(const peSimplexCache* cache, const peDistanceProxy* proxyA,
                                   const peMotionSweep& sweepA, const peDistanceProxy* proxyB,
                                   const peMotionSweep& sweepB, float32 t)
{
    m_proxyA = proxyA;
    m_proxyB = proxyB;
    int32 count = cache->count;
    peAssert(0 < count && count < 3, "separation probe needs one or two cached points");

    m_sweepA = sweepA;
    m_sweepB = sweepB;

    peTransform xfA, xfB;
    m_sweepA.GetTransform(&xfA, t);
    m_sweepB.GetTransform(&xfB, t);

    if (count == 1)
    {
        m_type = e_points;
        m_localPoint.SetZero();
        peVec2 pointA = peMul(xfA, m_proxyA->GetVertex(cache->indexA[0]));
        peVec2 pointB = peMul(xfB, m_proxyB->GetVertex(cache->indexB[0]));
        m_axis = pointB - pointA;
        m_axis.Normalize();
        return;
    }

    if (cache->indexA[0] == cache->indexA[1])
    {
        // Two points on B: one of B's faces.
        m_type = e_faceB;
        SetFaceAxis(*proxyB, xfB, cache->indexB[0], cache->indexB[1],
                    peMul(xfA, proxyA->GetVertex(cache->indexA[0])));
        return;
    }

    // Two points on A (or on both shapes twice): one of A's faces.
    m_type = e_faceA;
    SetFaceAxis(*proxyA, xfA, cache->indexA[0], cache->indexA[1],
                peMul(xfB, proxyB->GetVertex(cache->indexB[0])));
}

void peSeparationProbe::SetFaceAxis(const peDistanceProxy& faceProxy, const peTransform& xfFace,
                                    int32 index1, int32 index2, const peVec2& otherPoint)
{
    peVec2 localPoint1 = faceProxy.GetVertex(index1);
    peVec2 localPoint2 = faceProxy.GetVertex(index2);

    m_axis = peCross(localPoint2 - localPoint1, 1.0f);
    m_axis.Normalize();
    peVec2 normal = peMul(xfFace.q, m_axis);

    m_localPoint = 0.5f * (localPoint1 + localPoint2);
    peVec2 facePoint = peMul(xfFace, m_localPoint);

    // Orient the axis towards the other shape.
    if (peDot(otherPoint - facePoint, normal) < 0.0f)
    {
        m_axis = -m_axis;
    }
}

// The separation along the probe's axis of the given vertices (an index on the
// face's own side is not read) under the two transforms.
static float32 peProbeSeparation(const peSeparationProbe& probe, const peTransform& xfA,
                                 const peTransform& xfB, int32 indexA, int32 indexB)
{
    switch (probe.m_type)
    {
    case peSeparationProbe::e_points:
    {
        peVec2 pointA = peMul(xfA, probe.m_proxyA->GetVertex(indexA));
        peVec2 pointB = peMul(xfB, probe.m_proxyB->GetVertex(indexB));
        return peDot(pointB - pointA, probe.m_axis);
    }

    case peSeparationProbe::e_faceA:
    {
        peVec2 normal = peMul(xfA.q, probe.m_axis);
        peVec2 pointA = peMul(xfA, probe.m_localPoint);
        peVec2 pointB = peMul(xfB, probe.m_proxyB->GetVertex(indexB));
        return peDot(pointB - pointA, normal);
    }

    case peSeparationProbe::e_faceB:
    {
        peVec2 normal = peMul(xfB.q, probe.m_axis);
        peVec2 pointB = peMul(xfB, probe.m_localPoint);
        peVec2 pointA = peMul(xfA, probe.m_proxyA->GetVertex(indexA));
        return peDot(pointA - pointB, normal);
    }
    }

    peAssert(false, "unknown separation probe type");
    return 0.0f;
}

float32 peSeparationProbe::FindMinSeparation(int32* indexA, int32* indexB, float32 t) const
{
    peTransform xfA, xfB;
    m_sweepA.GetTransform(&xfA, t);
    m_sweepB.GetTransform(&xfB, t);

    // The deepest vertices along the axis.
    switch (m_type)
    {
    case e_points:
        *indexA = m_proxyA->GetSupport(peMulT(xfA.q, m_axis));
        *indexB = m_proxyB->GetSupport(peMulT(xfB.q, -m_axis));
        break;

    case e_faceA:
        *indexA = -1;
        *indexB = m_proxyB->GetSupport(peMulT(xfB.q, -peMul(xfA.q, m_axis)));
        break;

    case e_faceB:
        *indexA = m_proxyA->GetSupport(peMulT(xfA.q, -peMul(xfB.q, m_axis)));
        *indexB = -1;
        break;
    }

    return peProbeSeparation(*this, xfA, xfB, *indexA, *indexB);
}

float32 peSeparationProbe::Evaluate(int32 indexA, int32 indexB, float32 t) const
{
    peTransform xfA, xfB;
    m_sweepA.GetTransform(&xfA, t);
    m_sweepB.GetTransform(&xfB, t);
    return peProbeSeparation(*this, xfA, xfB, indexA, indexB);
}

// Root of s(t) = target on [t1, t2] along the probe's axis, alternating bisection and
// secant steps; t2 when the iteration limit is reached first. s1 > target > s2 holds
// throughout, and the two differ by at least 2 × tolerance, so the secant never divides
// by 0.
static float32 peFindTargetTime(const peSeparationProbe& probe, int32 indexA, int32 indexB,
                                float32 target, float32 tolerance, float32 t1, float32 s1,
                                float32 t2, float32 s2, int32* rootIterationsOfCall)
{
    int32 rootIterations = 0;
    float32 a1 = t1, a2 = t2;
    for (;;)
    {
        float32 t;
        if (rootIterations & 1)
        {
            t = a1 + (target - s1) * (a2 - a1) / (s2 - s1);
        }
        else
        {
            t = 0.5f * (a1 + a2);
        }

        float32 s = probe.Evaluate(indexA, indexB, t);

        if (peAbs(s - target) < tolerance)
        {
            t2 = t;
            break;
        }

        if (s > target)
        {
            a1 = t;
            s1 = s;
        }
        else
        {
            a2 = t;
            s2 = s;
        }

        ++rootIterations;
        ++*rootIterationsOfCall;

        if (rootIterations == pe_toiRootIterationLimit)
        {
            break;
        }
    }

    peRaiseCount(&pe_toiMaxRootIters, rootIterations);
    return t2;
}

// Pushes the end of the interval back until the deepest points along the probe's axis
// are at the target; a new pair of deepest points can appear at the new end, hence the
// repeats. True when the call's outcome is decided (written to output); otherwise *t1 is
// where the next advancement starts (unchanged when the repeats ran out).
static bool pePushBackOnAxis(const peSeparationProbe& probe, float32 target, float32 tolerance,
                             float32 tMax, float32* t1, peTOIOutput* output,
                             int32* rootIterationsOfCall)
{
    float32 t2 = tMax;
    int32 pushBackIterations = 0;
    for (;;)
    {
        int32 indexA, indexB;
        float32 s2 = probe.FindMinSeparation(&indexA, &indexB, t2);

        if (s2 > target + tolerance)
        {
            output->state = pe_toiSeparated;
            output->t = tMax;
            return true;
        }

        if (s2 > target - tolerance)
        {
            *t1 = t2;
            return false;
        }

        float32 s1 = probe.Evaluate(indexA, indexB, *t1);

        // The axis lost the shapes at t1 (the sweeps rotate too much for it), or
        // a separation is not a number.
        if (!(s1 >= target - tolerance) || !peIsValid(s2))
        {
            output->state = pe_toiFailed;
            output->t = *t1;
            return true;
        }

        if (s1 <= target + tolerance)
        {
            output->state = pe_toiTouching;
            output->t = *t1;
            return true;
        }

        t2 = peFindTargetTime(probe, indexA, indexB, target, tolerance, *t1, s1, t2, s2,
                              rootIterationsOfCall);

        ++pushBackIterations;
        if (pushBackIterations == pe_polygonVertexLimit)
        {
            return false;
        }
    }
}

// Adds one call's iterations to the statistics. The three totals are counted together
// once per call and stop together when one would pass the int32 range, so the averages
// printed from them stay averages over the same calls.
static void peCountImpactCall(int32 iterations, int32 rootIterationsOfCall)
{
    if (peTotalHasRoom(peLoadCount(&pe_toiCalls), 1) &&
        peTotalHasRoom(peLoadCount(&pe_toiIters), iterations) &&
        peTotalHasRoom(peLoadCount(&pe_toiRootIters), rootIterationsOfCall))
    {
        peAddCount(&pe_toiCalls, 1);
        peAddCount(&pe_toiIters, iterations);
        peAddCount(&pe_toiRootIters, rootIterationsOfCall);
    }
    peRaiseCount(&pe_toiMaxIters, iterations);
}

void peTimeOfImpact(peTOIOutput* output, const peTOIInput* input)
{
    output->state = pe_toiPending;
    output->t = input->tMax;

    const peDistanceProxy* proxyA = &input->proxyA;
    const peDistanceProxy* proxyB = &input->proxyB;

    // Whole turns are removed so that large angles keep their precision.
    peMotionSweep sweepA = input->sweepA;
    peMotionSweep sweepB = input->sweepB;
    sweepA.Normalize();
    sweepB.Normalize();

    float32 tMax = input->tMax;

    // Stop a little inside the skins, so that the contact exists at the time
    // of impact, but never so deep that the cores could touch.
    float32 totalRadius = proxyA->m_radius + proxyB->m_radius;
    float32 target = peMax(pe_linearTolerance, totalRadius - 3.0f * pe_linearTolerance);
    float32 tolerance = 0.25f * pe_linearTolerance;

    float32 t1 = 0.0f;
    int32 iterations = 0;
    int32 rootIterationsOfCall = 0;

    peSimplexCache cache;
    cache.count = 0;
    peDistanceInput distanceInput;
    distanceInput.proxyA = input->proxyA;
    distanceInput.proxyB = input->proxyB;
    distanceInput.useRadii = false;

    // Conservative advancement: each outer iteration takes a separating axis
    // from the distance query and moves t1 forward along it.
    for (;;)
    {
        peTransform xfA, xfB;
        sweepA.GetTransform(&xfA, t1);
        sweepB.GetTransform(&xfB, t1);

        distanceInput.transformA = xfA;
        distanceInput.transformB = xfB;
        peDistanceOutput distanceOutput;
        peDistance(&distanceOutput, &cache, &distanceInput);

        // A sweep that is not finite (a body whose mass gave it non-finite
        // velocities) fails every comparison below and would run every loop to its
        // limit, thousands of root steps per call: give up at once.
        if (!peIsValid(distanceOutput.distance))
        {
            output->state = pe_toiFailed;
            output->t = t1;
            break;
        }

        if (distanceOutput.distance <= 0.0f)
        {
            output->state = pe_toiOverlapped;
            output->t = 0.0f;
            break;
        }

        if (distanceOutput.distance < target + tolerance)
        {
            output->state = pe_toiTouching;
            output->t = t1;
            break;
        }

        peSeparationProbe probe;
        probe.Initialize(&cache, proxyA, sweepA, proxyB, sweepB, t1);
        bool done = pePushBackOnAxis(probe, target, tolerance, tMax, &t1, output,
                                     &rootIterationsOfCall);

        ++iterations;

        if (done)
        {
            break;
        }

        if (iterations == pe_toiIterationLimit)
        {
            output->state = pe_toiFailed;
            output->t = t1;
            break;
        }
    }

    peCountImpactCall(iterations, rootIterationsOfCall);
}
