#ifndef SCENE_KIT_H
#define SCENE_KIT_H

#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"

#include <vector>

// Small building blocks that keep scene constructors short. Every helper uses the engine's
// ordinary creation calls with default definitions except for what it is given.

// Scenes draw every random number through these, never from the C library directly: the
// sequence is the one the GNU C library's rand gives, on every build. Every new scene starts
// it from seed 1, so a scene's layout does not depend on the scenes that ran before it.

/// Restarts the scenes' random sequence from seed (0 counts as 1).
void SeedRandom(uint32 seed);

/// The next number of the scenes' random sequence, in 0..2^31 − 1.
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

/// A pyramid of rows boxes of 1 m (density 5 kg/m²) on the ground: the bottom row's first box
/// stands at origin + (0, 0.5 + rowGap), its boxes 1.125 m apart; each row above is one box
/// shorter, starts 0.5625 m further right and 1 + rowGap m higher. A rowGap of 0 builds it
/// standing, rows touching. Stores the boxes, bottom row first, in boxes unless it is null;
/// returns how many it made.
int32 MakePyramid(peWorld* world, int32 rows, const peVec2& origin, float32 rowGap,
                  std::vector<peBody*>* boxes = nullptr);

// Joint scenes: revolute joints, rows of pinned links, and the limit and motor keys.

class peRevoluteJoint;

/// A revolute joint between body a and body b about the world anchor (metres), set up through
/// peRevoluteJointDef::Initialize with every other definition value default.
peRevoluteJoint* AddRevoluteJoint(peWorld* world, peBody* a, peBody* b, const peVec2& anchor);

/// Creates count dynamic bodies with a fixture from link, body i at firstPosition + i step,
/// each pinned to the one before it (to start for the first) by a revolute joint at
/// firstAnchor + i step. Stores the bodies in bodies unless it is null; returns the last one.
peBody* MakeLinkedRow(peWorld* world, peBody* start, const peFixtureDef& link,
                      const peVec2& firstPosition, const peVec2& firstAnchor, const peVec2& step,
                      int32 count, peBody** bodies = nullptr);

/// Key 'l' switches the joint's limit and 'm' its motor, each to the opposite of its state;
/// other keys do nothing. Serves any joint with a limit and a motor.
template <typename LimitedJoint> void ToggleLimitOrMotor(LimitedJoint* joint, unsigned char key)
{
    if (key == 'l')
    {
        joint->EnableLimit(!joint->IsLimitEnabled());
    }
    else if (key == 'm')
    {
        joint->EnableMotor(!joint->IsMotorEnabled());
    }
}

#endif
