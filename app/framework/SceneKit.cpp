/*
 * Supplies the building blocks that physics scenes share: repeatable random numbers, helpers that
 * create bodies, fixtures and joints in a world, a dropper that recycles a fixed set of bodies,
 * and small drawing and key helpers. The larger builders are made from the smaller ones, so a
 * change to MakeBody or AddRevoluteJoint reaches rows, pyramids and chains too. The random
 * functions share one generator, so the order of calls decides which numbers each caller gets, and
 * SeedRandom restarts the sequence for all of them.
 */
#include "app/framework/SceneKit.h"

#include "app/framework/DebugDraw.h"
#include "app/framework/Test.h"
#include "engine/collision/peDistance.h"
#include "engine/collision/peTimeOfImpact.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"

namespace
{
// The additive generator of degree 31 and separation 3, seeded through the minimal standard
// congruential generator: the sequence the GNU C library's rand gives for the same seed, but
// the same on every build, wherever the C library is another.
class SceneRandom
{
public:
    SceneRandom() { Seed(1); }

    void Seed(uint32 seed)
    {
        // A zero word would stay zero through the whole fill and Next would then return 0 forever,
        // so seeds 0 and 1 give the same sequence.
        if (seed == 0)
        {
            seed = 1;
        }
        int32 word = int32(seed);
        m_state[0] = word;
        for (int32 i = 1; i < degree; ++i)
        {
            // 16807 × word mod (2^31 − 1) without overflowing 32 bits.
            int32 hi = word / 127773;
            // Splitting word by 127773 keeps both products within 32 bits: 16807 × 127772 is still
            // below 2^31. Seed 1 gives 16807, then 282475249; from there hi = 2210 and lo = 96919
            // give 1622650073.
            int32 lo = word % 127773;
            word = 16807 * lo - 2836 * hi;
            if (word < 0)
            {
                word += 2147483647;
            }
            m_state[i] = word;
        }
        // The two indices start 3 slots apart and advance together, so Next keeps that distance.
        m_front = separation;
        m_rear = 0;
        // Discards 310 numbers so that the simple pattern of the seeded words is mixed before the
        // first one is handed out.
        for (int32 i = 0; i < 10 * degree; ++i)
        {
            Next();
        }
    }

    int32 Next()
    {
        // Adds the number stored 31 draws ago, at m_front, to the one stored 3 draws ago, at
        // m_rear. The sum is unsigned because it is meant to wrap, and signed overflow would be
        // undefined.
        uint32 value = uint32(m_state[m_front]) + uint32(m_state[m_rear]);
        m_state[m_front] = int32(value);
        m_front = (m_front + 1) % degree;
        m_rear = (m_rear + 1) % degree;
        // Dropping the low bit leaves a result in 0..2^31 - 1, never negative.
        return int32(value >> 1);
    }

private:
    static constexpr int32 degree = 31;
    static constexpr int32 separation = 3;
    int32 m_state[degree];
    int32 m_front;
    int32 m_rear;
};

// Usable before any call to SeedRandom, since the constructor seeds it with 1.
SceneRandom s_random;
} // namespace

void SeedRandom(uint32 seed)
{
    s_random.Seed(seed);
}

int32 RandomInt()
{
    return s_random.Next();
}

float32 RandomUnit()
{
    // The low 15 bits give 32768 evenly spaced values with both 0 and 1 included, so RandomFloat
    // can return lo and hi themselves.
    return float32(RandomInt() & 32767) / 32767.0f;
}

float32 RandomFloat(float32 lo, float32 hi)
{
    return RandomUnit() * (hi - lo) + lo;
}

peBody* MakeBody(peWorld* world, peBodyType type, const peVec2& position)
{
    peBodyDef bd;
    bd.type = type;
    bd.position = position;
    return world->CreateBody(&bd);
}

peBody* MakeBullet(peWorld* world, const peVec2& position, const peVec2& velocity)
{
    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.position = position;
    bd.bullet = true;
    peBody* body = world->CreateBody(&bd);
    body->SetLinearVelocity(velocity);
    return body;
}

peBody* MakeGround(peWorld* world)
{
    peBodyDef bd;
    return world->CreateBody(&bd);
}

peFixture* AddEdge(peBody* body, const peVec2& p, const peVec2& q, float32 density)
{
    peEdgeShape shape;
    shape.Set(p, q);
    return body->CreateFixture(&shape, density);
}

peFixture* AddBox(peBody* body, float32 hx, float32 hy, float32 density)
{
    pePolygonShape shape;
    shape.SetAsBox(hx, hy);
    return body->CreateFixture(&shape, density);
}

peFixture* AddCircle(peBody* body, float32 radius, float32 density, float32 friction,
                     float32 restitution)
{
    peCircleShape shape;
    shape.m_radius = radius;
    peFixtureDef fd;
    fd.shape = &shape;
    fd.density = density;
    fd.friction = friction;
    fd.restitution = restitution;
    return body->CreateFixture(&fd);
}

void MakeRow(peWorld* world, const peShape& shape, float32 density, const peVec2& start,
             const peVec2& step, int32 count)
{
    peVec2 position = start;
    for (int32 i = 0; i < count; ++i)
    {
        MakeBody(world, pe_dynamicBody, position)->CreateFixture(&shape, density);
        position += step;
    }
}

// Row i holds rows - i boxes, so 3 rows make 3 + 2 + 1 = 6, the number returned. Bodies are
// appended to boxes from the bottom row up, each row in the order of increasing x, and whatever
// boxes already held is kept.
int32 MakePyramid(peWorld* world, int32 rows, const peVec2& origin, float32 rowGap,
                  std::vector<peBody*>* boxes)
{
    pePolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    peVec2 rowStart = origin + peVec2(0.0f, 0.5f + rowGap);
    // The boxes are 1 wide and 1.125 apart, which leaves gaps of 0.125. Shifting each row by half
    // of 1.125 centres its boxes over the gaps below, so the two x values must change together.
    const peVec2 rowAdvance(0.5625f, 1.0f + rowGap);
    const peVec2 boxAdvance(1.125f, 0.0f);
    int32 count = 0;
    for (int32 i = 0; i < rows; ++i)
    {
        peVec2 position = rowStart;
        for (int32 j = i; j < rows; ++j)
        {
            peBody* body = MakeBody(world, pe_dynamicBody, position);
            body->CreateFixture(&box, 5.0f);
            if (boxes != nullptr)
            {
                boxes->push_back(body);
            }
            position += boxAdvance;
            ++count;
        }
        rowStart += rowAdvance;
    }
    return count;
}

peRevoluteJoint* AddRevoluteJoint(peWorld* world, peBody* a, peBody* b, const peVec2& anchor)
{
    peRevoluteJointDef jd;
    jd.Initialize(a, b, anchor);
    return static_cast<peRevoluteJoint*>(world->CreateJoint(&jd));
}

// Hangs count bodies in a chain: the first is jointed to start, each later one to the body before
// it. Returns the last body, or start itself when count is 0, so that a caller can attach
// something to the end. If bodies is not null it needs room for count pointers.
peBody* MakeLinkedRow(peWorld* world, peBody* start, const peFixtureDef& link,
                      const peVec2& firstPosition, const peVec2& firstAnchor, const peVec2& step,
                      int32 count, peBody** bodies)
{
    peBody* previous = start;
    for (int32 i = 0; i < count; ++i)
    {
        // Multiplying by i, instead of adding step repeatedly, keeps rounding errors from building
        // up along a long chain, and the anchors below follow the same rule.
        peBody* body = MakeBody(world, pe_dynamicBody, firstPosition + float32(i) * step);
        body->CreateFixture(&link);
        AddRevoluteJoint(world, previous, body, firstAnchor + float32(i) * step);
        if (bodies != nullptr)
        {
            bodies[i] = body;
        }
        previous = body;
    }
    return previous;
}

void AddRoomWalls(peBody* body, float32 friction)
{
    pePolygonShape wall;
    peFixtureDef fd;
    fd.shape = &wall;
    fd.density = 0.0f;
    fd.friction = friction;

    // With walls 2 thick centred on these points, the free space inside runs from -19 to 19 in x
    // and from 1 to 39 in y.
    const peVec2 centers[4] = {peVec2(0.0f, 0.0f), peVec2(0.0f, 40.0f), peVec2(-20.0f, 20.0f),
                               peVec2(20.0f, 20.0f)};
    for (int32 i = 0; i < 4; ++i)
    {
        bool floorOrCeiling = i < 2;
        wall.SetAsBox(floorOrCeiling ? 20.0f : 1.0f, floorOrCeiling ? 1.0f : 20.0f, centers[i],
                      0.0f);
        body->CreateFixture(&fd);
    }
}

ShapeDropper::ShapeDropper()
{
    m_bodyIndex = 0;
    // Drop and DestroyFirst read a null slot as empty, so the slots must be cleared before either
    // runs.
    for (peBody*& body : m_bodies)
    {
        body = nullptr;
    }

    const peVec2 triangle[3] = {peVec2(-0.5f, 0.0f), peVec2(0.5f, 0.0f), peVec2(0.0f, 1.5f)};
    m_polygons[0].Set(triangle, 3);

    const peVec2 thinTriangle[3] = {peVec2(-0.1f, 0.0f), peVec2(0.1f, 0.0f), peVec2(0.0f, 1.5f)};
    m_polygons[1].Set(thinTriangle, 3);

    // A regular octagon of width 1 standing on the x axis.
    const peVec2 octagon[8] = {peVec2(0.20710677f, 0.0f),  peVec2(0.5f, 0.2928932f),
                               peVec2(0.5f, 0.7071067f),   peVec2(0.20710677f, 1.0f),
                               peVec2(-0.20710677f, 1.0f), peVec2(-0.5f, 0.7071067f),
                               peVec2(-0.5f, 0.2928932f),  peVec2(-0.20710677f, 0.0f)};
    m_polygons[2].Set(octagon, 8);

    m_polygons[3].SetAsBox(0.5f, 0.5f);

    m_circle.m_radius = 0.5f;
}

const peShape* ShapeDropper::GetShape(int32 index) const
{
    peAssert(0 <= index && index < e_shapeCount, "shape index out of range");
    // Indices 0 to 3 are the polygons in the order the constructor sets them; the circle comes
    // after them. Drop relies on the circle being index 4.
    if (index < 4)
    {
        return m_polygons + index;
    }
    return &m_circle;
}

int32 ShapeDropper::ShapeIndexOfKey(unsigned char key)
{
    if ('1' <= key && key < '1' + e_shapeCount)
    {
        return key - '1';
    }
    return -1;
}

// Uses the slots as a ring, so once they are all filled each drop replaces the oldest body. The
// slots hold plain pointers: pass the world that made the earlier bodies, and remove those bodies
// only through this class while it is in use. The definition is taken by value, so the caller's
// copy keeps its angle and damping.
peBody* ShapeDropper::Drop(peWorld* world, peBodyDef def, int32 shapeIndex, float32 density)
{
    if (m_bodies[m_bodyIndex] != nullptr)
    {
        world->DestroyBody(m_bodies[m_bodyIndex]);
        m_bodies[m_bodyIndex] = nullptr;
    }

    // Takes one number from the shared generator, so each drop also shifts what later random calls
    // return.
    def.angle = RandomFloat(-pe_piValue, pe_piValue);
    if (shapeIndex == 4)
    {
        def.angularDamping = 0.02f;
    }
    peBody* body = world->CreateBody(&def);
    peFixtureDef fd;
    fd.shape = GetShape(shapeIndex);
    fd.friction = 0.3f;
    fd.density = density;
    body->CreateFixture(&fd);

    m_bodies[m_bodyIndex] = body;
    m_bodyIndex = (m_bodyIndex + 1) % e_maxBodies;
    return body;
}

// Removes the body in the lowest filled slot, which is not the oldest one once the ring has
// wrapped. The slot is set to null so that Drop does not destroy the same body again, and
// m_bodyIndex stays where it is.
bool ShapeDropper::DestroyFirst(peWorld* world)
{
    for (peBody*& body : m_bodies)
    {
        if (body != nullptr)
        {
            world->DestroyBody(body);
            body = nullptr;
            return true;
        }
    }
    return false;
}

void DrawRayHit(DebugDraw* renderer, const peVec2& p1, const peVec2& point, const peVec2& normal)
{
    renderer->DrawPoint(point, 5.0f, peColor(0.4f, 0.9f, 0.4f));
    renderer->DrawSegment(p1, point, peColor(0.8f, 0.8f, 0.8f));
    renderer->DrawSegment(point, point + 0.5f * normal, peColor(0.9f, 0.9f, 0.4f));
}

void DrawPolygonOutline(DebugDraw* renderer, const pePolygonShape& polygon, const peTransform& xf,
                        const peColor& color)
{
    peVec2 vertices[pe_polygonVertexLimit];
    for (int32 i = 0; i < polygon.m_count; ++i)
    {
        vertices[i] = peMul(xf, polygon.m_vertices[i]);
    }
    renderer->DrawPolygon(vertices, polygon.m_count, color);
}

bool MovePoseByKey(unsigned char key, peVec2* position, float32* angle)
{
    const float32 shift = 0.1f;
    // A tenth of pi, or 18 degrees, so 20 presses make a full turn.
    const float32 turn = 0.31415927f;
    switch (key)
    {
    case 'a':
        position->x -= shift;
        return true;
    case 'd':
        position->x += shift;
        return true;
    case 's':
        position->y -= shift;
        return true;
    case 'w':
        position->y += shift;
        return true;
    case 'q':
        *angle += turn;
        return true;
    case 'e':
        *angle -= turn;
        return true;
    default:
        return false;
    }
}

peBody* MakeBody(peWorld* world, peBodyType type, const peVec2& position, float32 angle)
{
    peBodyDef bd;
    bd.type = type;
    bd.position = position;
    bd.angle = angle;
    return world->CreateBody(&bd);
}

peFixture* AddBox(peBody* body, float32 hx, float32 hy, const peVec2& center, float32 angle,
                  float32 density)
{
    pePolygonShape shape;
    shape.SetAsBox(hx, hy, center, angle);
    return body->CreateFixture(&shape, density);
}

peBody* MakeGroundWithPost(peWorld* world)
{
    peBody* ground = MakeGround(world);
    AddEdge(ground, peVec2(-10.0f, 0.0f), peVec2(10.0f, 0.0f));
    // Half extents 0.2 and 1 around (0.5, 1) make a post from x = 0.3 to 0.7 that stands on the
    // edge and reaches y = 2.
    AddBox(ground, 0.2f, 1.0f, peVec2(0.5f, 1.0f), 0.0f, 0.0f);
    return ground;
}

void AddTrianglePair(peBody* body, float32 densityRight, float32 densityLeft)
{
    const peVec2 right[3] = {peVec2(0.0f, 0.0f), peVec2(0.8945192f, 1.7888083f),
                             peVec2(0.000057518482f, 1.1180340f)};
    // The mirror image of the right triangle in the y axis. Its first two vertices are swapped
    // because mirroring reverses the winding, and this order keeps it counter-clockwise. The third
    // vertices sit just off the axis, so the triangles meet only at the origin.
    const peVec2 left[3] = {peVec2(-0.8945192f, 1.7888083f), peVec2(0.0f, 0.0f),
                            peVec2(-0.000057518482f, 1.1180340f)};
    pePolygonShape shape;
    shape.Set(right, 3);
    body->CreateFixture(&shape, densityRight);
    shape.Set(left, 3);
    body->CreateFixture(&shape, densityLeft);
}

void DrawCollisionCounters(Test* test)
{
    // Printed wide: the counters accumulate over the program's life.
    if (pe_gjkCalls > 0)
    {
        test->DrawTextLine("gjk calls = %lld, ave gjk iters = %3.1f, max gjk iters = %lld",
                           static_cast<long long>(pe_gjkCalls),
                           double(float32(pe_gjkIters) / float32(pe_gjkCalls)),
                           static_cast<long long>(pe_gjkMaxIters));
    }

    // The check keeps the averages below from dividing by zero. Root iterations are also averaged
    // over calls: 6 iterations in 4 calls print as 1.5.
    if (pe_toiCalls > 0)
    {
        test->DrawTextLine("toi calls = %lld, ave toi iters = %3.1f, max toi iters = %lld",
                           static_cast<long long>(pe_toiCalls),
                           double(float32(pe_toiIters) / float32(pe_toiCalls)),
                           static_cast<long long>(pe_toiMaxIters));
        test->DrawTextLine("ave toi root iters = %3.1f, max toi root iters = %lld",
                           double(float32(pe_toiRootIters) / float32(pe_toiCalls)),
                           static_cast<long long>(pe_toiMaxRootIters));
    }
}

// Clears totals, maxima and call counts together, since an average made from a cleared count and
// an old total would be wrong. DrawCollisionCounters then prints nothing until the counts rise
// again.
void ResetCollisionCounters()
{
    pe_gjkCalls = 0;
    pe_gjkIters = 0;
    pe_gjkMaxIters = 0;
    pe_toiCalls = 0;
    pe_toiIters = 0;
    pe_toiMaxIters = 0;
    pe_toiRootIters = 0;
    pe_toiMaxRootIters = 0;
}
