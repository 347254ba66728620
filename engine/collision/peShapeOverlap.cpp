/*
 * Runs one distance query between the two chosen children, each placed by its own transform, and
 * reports overlap when the gap left after the skin radii is nearly zero.
 */
#include "engine/collision/peShapeOverlap.h"

#include "engine/collision/peDistance.h"

bool peTestOverlap(const peShape* shapeA, int32 indexA, const peShape* shapeB, int32 indexB,
                   const peTransform& xfA, const peTransform& xfB)
{
    peDistanceInput input;
    input.proxyA.Set(shapeA, indexA);
    input.proxyB.Set(shapeB, indexB);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = true;

    peSimplexCache cache;
    // Zero cached points means no simplex is carried in from an earlier query, so each test starts
    // afresh.
    cache.count = 0;

    peDistanceOutput output;
    peDistance(&output, &cache, &input);

    // Touching within rounding counts as overlapping.
    return output.distance < 10.0f * pe_floatEpsilon;
}
