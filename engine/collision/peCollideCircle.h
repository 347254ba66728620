#ifndef PE_COLLIDE_CIRCLE_H
#define PE_COLLIDE_CIRCLE_H

#include "engine/collision/peManifold.h"

class peCircleShape;
class pePolygonShape;

/// The manifold of two circles: kind circles with one point, or no point when apart.
void peCollideCircles(peManifold* manifold, const peCircleShape* circleA, const peTransform& xfA,
                      const peCircleShape* circleB, const peTransform& xfB);

/// The manifold of polygon A and circle B: kind face of A with one point, or no
/// point when apart.
void peCollidePolygonAndCircle(peManifold* manifold, const pePolygonShape* polygonA,
                               const peTransform& xfA, const peCircleShape* circleB,
                               const peTransform& xfB);

#endif
