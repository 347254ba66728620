#ifndef SCENE_KIT_H
#define SCENE_KIT_H

#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"

// Small building blocks that keep scene constructors short. Every helper uses the engine's
// ordinary creation calls with default definitions except for what it is given.

// Scenes draw every random number through these, never from the C library directly, so that
// one generator serves every build of the scenes.

/// Restarts the scenes' random sequence from seed.
void SeedRandom(uint32 seed);

/// The next number of the scenes' random sequence, in 0..32767 at least.
int32 RandomInt();

/// RandomInt() AND 32767 divided by 32767, in 0..1.
float32 RandomUnit();

/// RandomUnit() scaled into lo..hi.
float32 RandomFloat(float32 lo, float32 hi);

/// A body of the given type at position (metres) with every other definition value default.
peBody* MakeBody(peWorld* world, peBodyType type, const peVec2& position);

/// A dynamic body with the bullet switch on at position (metres), moving at velocity (m/s).
peBody* MakeBullet(peWorld* world, const peVec2& position, const peVec2& velocity);

/// A static body at the origin from the default body definition.
peBody* MakeGround(peWorld* world);

/// Adds the edge p–q (metres) with the given density and default fixture values.
peFixture* AddEdge(peBody* body, const peVec2& p, const peVec2& q, float32 density = 0.0f);

/// Adds a box of half-widths hx, hy (metres) centred on the body origin.
peFixture* AddBox(peBody* body, float32 hx, float32 hy, float32 density);

/// Adds a circle of radius metres centred on the body origin, with the given density (kg/m²),
/// friction and restitution.
peFixture* AddCircle(peBody* body, float32 radius, float32 density, float32 friction = 0.2f,
                     float32 restitution = 0.0f);

/// Creates count dynamic bodies at start, start + step, start + 2 step, ..., the position
/// accumulated step by step, each with a fixture of the shape at density (kg/m²).
void MakeRow(peWorld* world, const peShape& shape, float32 density, const peVec2& start,
             const peVec2& step, int32 count);

// Helpers of the body, material and collision behaviour scenes.

class Test;

/// A body of the given type at position (metres) turned by angle (radians).
peBody* MakeBody(peWorld* world, peBodyType type, const peVec2& position, float32 angle);

/// Adds a box of half-widths hx, hy (metres) centred at center in body coordinates and turned
/// by angle (radians).
peFixture* AddBox(peBody* body, float32 hx, float32 hy, const peVec2& center, float32 angle,
                  float32 density);

/// A static body at the origin carrying the edge (−10, 0)–(10, 0) and an upright post, box
/// 0.2 × 1 centred at (0.5, 1).
peBody* MakeGroundWithPost(peWorld* world);

/// Adds the two mirrored triangles that meet at the body origin, the first (x >= 0) with
/// densityRight, the second with densityLeft (kg/m²).
void AddTrianglePair(peBody* body, float32 densityRight, float32 densityLeft);

/// Prints the distance and time-of-impact counters as lines of the scene's text, each group
/// only once it has been called.
void DrawCollisionCounters(Test* test);

/// Sets every distance and time-of-impact counter to zero.
void ResetCollisionCounters();

#endif
