#ifndef PE_JS_OBJECTS_H
#define PE_JS_OBJECTS_H

#include "engine/collision/peChainShape.h"
#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"

#include <emscripten/val.h>

class peBody;
class peJoint;
class peWorld;

/// Why the last creation call gave no object, in the first scratch float.
enum peJsRefusal
{
    pe_jsRefusedNone = 0,
    pe_jsRefusedLocked = 1,    ///< the world is inside its step
    pe_jsRefusedNoArea = 2,    ///< polygon points whose hull encloses no area
    pe_jsRefusedMass = 3,      ///< the density gives a mass or inertia that is not finite
    pe_jsRefusedShort = 4,     ///< two vertices in a row too close together
    pe_jsRefusedDefinition = 5 ///< the engine's joint factory refused the definition
};

/// Room for a shape of any kind, and the one made.
struct peJsShape
{
    peCircleShape circle;
    peEdgeShape edge;
    pePolygonShape polygon;
    peChainShape chain;
    const peShape* made = nullptr;
};

/// The shape from the package's shape object ("kind" 0 circle, 1 edge, 2 polygon, 3 chain,
/// 4 box), checked by the package's JavaScript; false with a refusal when the engine could not
/// collide it.
bool peJsMakeShape(const emscripten::val& shape, peJsShape* out);

/// A body from a definition object whose members were checked by the package's JavaScript;
/// absent members keep the engine's defaults. Null (and a refusal) when the world is locked.
peBody* peJsCreateBody(peWorld* world, emscripten::val def);

/// A joint from a definition object checked the same way; "kind" is the joint kind's number,
/// "bodyA" and "bodyB" addresses of bodies of this world, "anchor" (and for a prismatic or
/// wheel joint "axis") a world point that places the joint as the definition's Initialize
/// does. Null with a refusal when the engine refuses it.
peJoint* peJsCreateJoint(peWorld* world, emscripten::val def);

/// Registers the body, fixture and contact calls.
void peJsBindObjects();

/// Registers the joint calls.
void peJsBindJoints();

/// Registers the shape queries: overlap, distance, time of impact, polygon manifolds.
void peJsBindCollision();

/// Registers the stand-alone dynamic tree.
void peJsBindTree();

#endif
