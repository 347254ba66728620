#include "engine/collision/peAABB.h"

bool peAABB::RayCast(peRayCastOutput* output, const peRayCastInput& input) const
{
    float32 tmin = -pe_largeFloat;
    float32 tmax = pe_largeFloat;

    peVec2 p = input.p1;
    peVec2 d = input.p2 - input.p1;
    peVec2 absD = peAbs(d);

    peVec2 normal = peVec2_zero;

    for (int32 i = 0; i < 2; ++i)
    {
        if (absD(i) < pe_floatEpsilon)
        {
            // Parallel to this slab: a miss unless the start lies between its sides.
            if (p(i) < lowerBound(i) || upperBound(i) < p(i))
            {
                return false;
            }
        }
        else
        {
            float32 t1 = (lowerBound(i) - p(i)) / d(i);
            float32 t2 = (upperBound(i) - p(i)) / d(i);

            float32 s = -1.0f;
            if (t1 > t2)
            {
                peSwap(t1, t2);
                s = 1.0f;
            }

            if (t1 > tmin)
            {
                normal.SetZero();
                normal(i) = s;
                tmin = t1;
            }

            tmax = peMin(tmax, t2);

            if (tmin > tmax)
            {
                return false;
            }
        }
    }

    // A start inside the box, or a hit beyond the ray's reach, is no hit.
    if (tmin < 0.0f || input.maxFraction < tmin)
    {
        return false;
    }

    output->fraction = tmin;
    output->normal = normal;
    return true;
}
