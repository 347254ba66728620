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
// sequence is the one the GNU C library's rand gives, on every build. The shell starts it
// from seed 1 for every scene it creates, so a scene's layout does not depend on the scenes
// that ran before it.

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

// Shared by the trajectory and conveyor scenes.

/// Adds the four walls of a closed room, boxes of half-widths 20 × 1 centred at (0, 0) and
/// (0, 40) and 1 × 20 at (-20, 20) and (20, 20), with density 0 and the given friction.
void AddRoomWalls(peBody* body, float32 friction);

// Shape dropping and ray drawing, shared by the scenes that cast rays and query the world
// over bodies dropped with the keys 1 to 5.

class DebugDraw;

/// The shapes the keys 1 to 5 drop and a ring of slots for the bodies made with them: each
/// drop replaces the body in the current slot and moves to the next one.
class ShapeDropper
{
public:
    enum
    {
        e_shapeCount = 5, ///< four polygons and the circle
        e_maxBodies = 256 ///< slots in the ring
    };

    /// Builds the family: a triangle, a thin triangle, an octagon of width 1 standing on the
    /// x axis, a 0.5 × 0.5 box and a circle of radius 0.5; every slot is empty.
    ShapeDropper();

    /// Shape index 0..3 is a polygon, 4 the circle.
    const peShape* GetShape(int32 index) const;

    /// The shape index of the keys '1' to '5', or −1 for another key.
    static int32 ShapeIndexOfKey(unsigned char key);

    /// Destroys the body in the current slot, if any, and creates a body from def turned to a
    /// random angle in [−π, π] (drawn after whatever the caller drew for def), with angular
    /// damping 0.02 for the circle and a fixture of the shape (friction 0.3, density in
    /// kg/m²). The body is stored in the slot and the next slot becomes current.
    peBody* Drop(peWorld* world, peBodyDef def, int32 shapeIndex, float32 density);

    /// Destroys the body in the lowest occupied slot and empties the slot; false when none.
    bool DestroyFirst(peWorld* world);

    /// The slot the next drop fills.
    int32 GetSlot() const { return m_bodyIndex; }

    /// The body in a slot, or null.
    peBody* GetBody(int32 slot) const { return m_bodies[slot]; }

private:
    int32 m_bodyIndex;
    peBody* m_bodies[e_maxBodies];
    pePolygonShape m_polygons[4];
    peCircleShape m_circle;
};

/// Draws a ray from p1 that hit at point: the hit point, the ray up to it and the normal
/// (unit, drawn half a metre long).
void DrawRayHit(DebugDraw* renderer, const peVec2& p1, const peVec2& point, const peVec2& normal);

/// Outlines the polygon's vertices placed by the transform.
void DrawPolygonOutline(DebugDraw* renderer, const pePolygonShape& polygon, const peTransform& xf,
                        const peColor& color);

/// The pose keys of the shape-pair scenes: 'a' / 'd' move position by −0.1 / +0.1 m in x,
/// 's' / 'w' in y, 'q' / 'e' turn angle by +π/10 / −π/10. False for any other key.
bool MovePoseByKey(unsigned char key, peVec2* position, float32* angle);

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
