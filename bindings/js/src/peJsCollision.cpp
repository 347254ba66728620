// The collision queries the scenes make on bare shapes, for JavaScript: overlap, closest
// points, time of impact and the polygon manifold. Shapes come as the package's shape objects,
// transforms as a position and an angle; results go to the scratch floats.

#include "bindings/js/src/peJsDefinition.h"
#include "bindings/js/src/peJsObjects.h"
#include "bindings/js/src/peJsWorld.h"

#include "engine/collision/peCollidePolygon.h"
#include "engine/collision/peDistance.h"
#include "engine/collision/peShapeOverlap.h"
#include "engine/collision/peTimeOfImpact.h"
#include "engine/pendra.h"

#include <emscripten/bind.h>

using emscripten::val;

namespace
{

peTransform Transform(float32 x, float32 y, float32 angle)
{
    return peTransform(peVec2(x, y), peRotation(angle));
}

/// A sweep from {localCenter, c0, c, a0, a, alpha0}.
peMotionSweep Sweep(const val& def)
{
    peMotionSweep sweep;
    sweep.localCenter = peJsVec(def, "localCenter");
    sweep.c0 = peJsVec(def, "c0");
    sweep.c = peJsVec(def, "c");
    sweep.a0 = 0.0f;
    sweep.a = 0.0f;
    sweep.alpha0 = 0.0f;
    peJsRead(def, "a0", &sweep.a0);
    peJsRead(def, "a", &sweep.a);
    peJsRead(def, "alpha0", &sweep.alpha0);
    return sweep;
}

bool TestOverlap(val shapeA, int32 childA, float32 ax, float32 ay, float32 aa, val shapeB,
                 int32 childB, float32 bx, float32 by, float32 ba)
{
    peJsShape a;
    peJsShape b;
    if (!peJsMakeShape(shapeA, &a) || !peJsMakeShape(shapeB, &b))
    {
        return false;
    }
    return peTestOverlap(a.made, childA, b.made, childB, Transform(ax, ay, aa), Transform(bx, by, ba));
}

/// Scratch: closest point on A, on B, the distance, the iterations; false when a shape is refused.
bool Distance(val shapeA, int32 childA, float32 ax, float32 ay, float32 aa, val shapeB,
              int32 childB, float32 bx, float32 by, float32 ba, bool useRadii)
{
    peJsShape a;
    peJsShape b;
    if (!peJsMakeShape(shapeA, &a) || !peJsMakeShape(shapeB, &b))
    {
        return false;
    }
    peDistanceInput input;
    input.proxyA.Set(a.made, childA);
    input.proxyB.Set(b.made, childB);
    input.transformA = Transform(ax, ay, aa);
    input.transformB = Transform(bx, by, ba);
    input.useRadii = useRadii;
    peSimplexCache cache;
    cache.count = 0;
    peDistanceOutput output;
    peDistance(&output, &cache, &input);
    float* out = peJsScratch();
    out[0] = output.pointA.x;
    out[1] = output.pointA.y;
    out[2] = output.pointB.x;
    out[3] = output.pointB.y;
    out[4] = output.distance;
    out[5] = float(output.iterations);
    return true;
}

/// Scratch: the state and the time.
bool TimeOfImpact(val shapeA, int32 childA, val sweepA, val shapeB, int32 childB, val sweepB,
                  float32 tMax)
{
    peJsShape a;
    peJsShape b;
    if (!peJsMakeShape(shapeA, &a) || !peJsMakeShape(shapeB, &b))
    {
        return false;
    }
    peTOIInput input;
    input.proxyA.Set(a.made, childA);
    input.proxyB.Set(b.made, childB);
    input.sweepA = Sweep(sweepA);
    input.sweepB = Sweep(sweepB);
    input.tMax = tMax;
    peTOIOutput output;
    peTimeOfImpact(&output, &input);
    peJsScratch()[0] = float(output.state);
    peJsScratch()[1] = output.t;
    return true;
}

/// Scratch: point count, world normal, world points; false when a polygon is refused.
bool CollidePolygons(val shapeA, float32 ax, float32 ay, float32 aa, val shapeB, float32 bx,
                     float32 by, float32 ba)
{
    peJsShape a;
    peJsShape b;
    if (!peJsMakeShape(shapeA, &a) || !peJsMakeShape(shapeB, &b))
    {
        return false;
    }
    const peTransform xfA = Transform(ax, ay, aa);
    const peTransform xfB = Transform(bx, by, ba);
    peManifold manifold;
    peCollidePolygons(&manifold, &a.polygon, xfA, &b.polygon, xfB);
    peWorldManifold world;
    world.normal.SetZero();
    world.points[0].SetZero();
    world.points[1].SetZero();
    world.Initialize(&manifold, xfA, a.polygon.m_radius, xfB, b.polygon.m_radius);
    float* out = peJsScratch();
    out[0] = float(manifold.pointCount);
    out[1] = world.normal.x;
    out[2] = world.normal.y;
    for (int32 i = 0; i < pe_manifoldPointCount; ++i)
    {
        out[3 + 2 * i] = world.points[i].x;
        out[4 + 2 * i] = world.points[i].y;
    }
    return true;
}

/// Scratch: the child's box under the transform.
bool ShapeAABB(val shape, int32 child, float32 x, float32 y, float32 angle)
{
    peJsShape s;
    if (!peJsMakeShape(shape, &s))
    {
        return false;
    }
    peAABB box;
    s.made->ComputeAABB(&box, Transform(x, y, angle), child);
    float* out = peJsScratch();
    out[0] = box.lowerBound.x;
    out[1] = box.lowerBound.y;
    out[2] = box.upperBound.x;
    out[3] = box.upperBound.y;
    return true;
}

/// Scratch: mass, centre, inertia about the shape's origin.
bool ShapeMass(val shape, float32 density)
{
    peJsShape s;
    if (!peJsMakeShape(shape, &s))
    {
        return false;
    }
    peMassData data;
    s.made->ComputeMass(&data, density);
    float* out = peJsScratch();
    out[0] = data.mass;
    out[1] = data.center.x;
    out[2] = data.center.y;
    out[3] = data.I;
    return true;
}

/// 1 inside, 0 outside, −1 when the shape is refused.
int32 ShapeTestPoint(val shape, float32 x, float32 y, float32 angle, float32 px, float32 py)
{
    peJsShape s;
    if (!peJsMakeShape(shape, &s))
    {
        return -1;
    }
    return s.made->TestPoint(Transform(x, y, angle), peVec2(px, py)) ? 1 : 0;
}

} // namespace

void peJsBindCollision()
{
    using namespace emscripten;
    function("testOverlap", &TestOverlap);
    function("distance", &Distance);
    function("timeOfImpact", &TimeOfImpact);
    function("collidePolygons", &CollidePolygons);
    function("shapeAABB", &ShapeAABB);
    function("shapeMass", &ShapeMass);
    function("shapeTestPoint", &ShapeTestPoint);
}
