#include "app/framework/SceneKit.h"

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
            int32 lo = word % 127773;
            word = 16807 * lo - 2836 * hi;
            if (word < 0)
            {
                word += 2147483647;
            }
            m_state[i] = word;
        }
        m_front = separation;
        m_rear = 0;
        for (int32 i = 0; i < 10 * degree; ++i)
        {
            Next();
        }
    }

    int32 Next()
    {
        uint32 value = uint32(m_state[m_front]) + uint32(m_state[m_rear]);
        m_state[m_front] = int32(value);
        m_front = (m_front + 1) % degree;
        m_rear = (m_rear + 1) % degree;
        return int32(value >> 1);
    }

private:
    static constexpr int32 degree = 31;
    static constexpr int32 separation = 3;
    int32 m_state[degree];
    int32 m_front;
    int32 m_rear;
};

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

int32 MakePyramid(peWorld* world, int32 rows, const peVec2& origin, float32 rowGap,
                  std::vector<peBody*>* boxes)
{
    pePolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    peVec2 rowStart = origin + peVec2(0.0f, 0.5f + rowGap);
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

peBody* MakeLinkedRow(peWorld* world, peBody* start, const peFixtureDef& link,
                      const peVec2& firstPosition, const peVec2& firstAnchor, const peVec2& step,
                      int32 count, peBody** bodies)
{
    peBody* previous = start;
    for (int32 i = 0; i < count; ++i)
    {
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
