#ifndef PE_SHAPE_OVERLAP_H
#define PE_SHAPE_OVERLAP_H

#include "engine/common/peMath.h"

class peShape;

/// True when child indexA of shapeA and child indexB of shapeB, skin radii
/// included, overlap or touch under the two transforms.
bool peTestOverlap(const peShape* shapeA, int32 indexA, const peShape* shapeB, int32 indexB,
                   const peTransform& xfA, const peTransform& xfB);

#endif
