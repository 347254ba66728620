#ifndef PE_RAY_CAST_H
#define PE_RAY_CAST_H

#include "engine/common/peMath.h"

/// A ray segment p1 + t·(p2 − p1) for 0 ≤ t ≤ maxFraction.
struct peRayCastInput
{
    peVec2 p1;           ///< start point
    peVec2 p2;           ///< point reached at t = 1
    float32 maxFraction; ///< furthest t that counts as a hit
};

/// Where a ray first hits.
struct peRayCastOutput
{
    peVec2 normal;    ///< unit surface normal at the hit, world frame
    float32 fraction; ///< t of the hit along the ray
};

#endif
