#ifndef PE_COLLIDE_POLYGON_H
#define PE_COLLIDE_POLYGON_H

#include "engine/collision/peManifold.h"

class pePolygonShape;

/// Separation along face normal `edge` of poly1 of poly2's deepest vertex (metres,
/// negative when overlapping), both in world coordinates.
float32 peEdgeSeparation(const pePolygonShape* poly1, const peTransform& xf1, int32 edge,
                         const pePolygonShape* poly2, const peTransform& xf2);

/// The face of poly1 that separates poly2 the most, found by a hill climb from the
/// face facing poly2's centroid; writes its index to edgeIndex and returns its
/// separation (metres).
float32 peFindMaxSeparation(int32* edgeIndex, const pePolygonShape* poly1, const peTransform& xf1,
                            const pePolygonShape* poly2, const peTransform& xf2);

/// The manifold of two polygons: up to two points clipped against the reference
/// face, which is A's unless B separates clearly more.
void peCollidePolygons(peManifold* manifold, const pePolygonShape* polygonA, const peTransform& xfA,
                       const pePolygonShape* polygonB, const peTransform& xfB);

#endif
