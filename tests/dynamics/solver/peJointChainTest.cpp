// Chains of pin joints with the soft-step solver: solved as one system, a span pinned at both
// ends carries its own weight nearly straight and a hanging chain keeps its links together;
// branches and closed loops, which are left to the joints' own passes, still hold.

#include "tests/dynamics/peSolverTestWorlds.h"

#include "engine/common/peTrig.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/solver/peSolverSettings.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace peSolverTest;

namespace
{

struct ChainWorld
{
    std::vector<peBody*> links;
    std::vector<peJoint*> joints;
};

peBody* AddPlank(peWorld* world, const peVec2& position, float32 angle)
{
    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.position = position;
    bd.angle = angle;
    peBody* body = world->CreateBody(&bd);
    pePolygonShape shape;
    shape.SetAsBox(0.5f, 0.125f);
    peFixtureDef fd;
    fd.shape = &shape;
    fd.density = 20.0f;
    body->CreateFixture(&fd);
    return body;
}

peJoint* Pin(peWorld* world, peBody* a, peBody* b, const peVec2& anchor)
{
    peRevoluteJointDef jd;
    jd.Initialize(a, b, anchor);
    return world->CreateJoint(&jd);
}

// count planks of 1 m in a row from x = 0 at height 10, the first pinned to the ground; the
// last too when pinnedAtBothEnds (the span is then exactly the planks' length).
ChainWorld Row(peWorld* world, int32 count, bool pinnedAtBothEnds)
{
    peBodyDef groundDef;
    peBody* ground = world->CreateBody(&groundDef);
    ChainWorld chain;
    peBody* previous = ground;
    for (int32 i = 0; i < count; ++i)
    {
        peBody* plank = AddPlank(world, peVec2(float32(i) + 0.5f, 10.0f), 0.0f);
        chain.joints.push_back(Pin(world, previous, plank, peVec2(float32(i), 10.0f)));
        chain.links.push_back(plank);
        previous = plank;
    }
    if (pinnedAtBothEnds)
    {
        chain.joints.push_back(Pin(world, previous, ground, peVec2(float32(count), 10.0f)));
    }
    return chain;
}

// Eight planks pinned end to end around a regular octagon, a closed loop hanging from a pin
// through the middle of its top plank.
ChainWorld Ring(peWorld* world)
{
    peBodyDef groundDef;
    peBody* ground = world->CreateBody(&groundDef);
    ChainWorld chain;
    const int32 count = 8;
    const float32 half = pe_piValue / float32(count);
    const float32 radius = 0.5f * peCos(half) / peSin(half);
    const peVec2 centre(0.0f, 5.0f);
    for (int32 i = 0; i < count; ++i)
    {
        float32 angle = 2.0f * pe_piValue * float32(i) / float32(count);
        peVec2 middle = centre + radius * peVec2(peCos(angle), peSin(angle));
        chain.links.push_back(AddPlank(world, middle, angle + 0.5f * pe_piValue));
    }
    for (int32 i = 0; i < count; ++i)
    {
        float32 angle = 2.0f * pe_piValue * (float32(i) + 0.5f) / float32(count);
        float32 corner = 0.5f / peSin(pe_piValue / float32(count));
        peVec2 anchor = centre + corner * peVec2(peCos(angle), peSin(angle));
        chain.joints.push_back(Pin(world, chain.links[i], chain.links[(i + 1) % count], anchor));
    }
    Pin(world, ground, chain.links[count / 4], chain.links[count / 4]->GetPosition());
    return chain;
}

// A plank pinned to the ground at its middle with a chain of four planks from each end: the
// plank is a branch point, holding three pins.
ChainWorld Branches(peWorld* world)
{
    peBodyDef groundDef;
    peBody* ground = world->CreateBody(&groundDef);
    ChainWorld chain;
    peBody* hub = AddPlank(world, peVec2(0.0f, 10.0f), 0.0f);
    chain.links.push_back(hub);
    chain.joints.push_back(Pin(world, ground, hub, peVec2(0.0f, 10.0f)));
    for (float32 x : {-0.5f, 0.5f})
    {
        peBody* previous = hub;
        for (int32 i = 0; i < 4; ++i)
        {
            float32 sign = x < 0.0f ? -1.0f : 1.0f;
            peBody* plank = AddPlank(world, peVec2(x + sign * (float32(i) + 0.5f), 10.0f), 0.0f);
            chain.joints.push_back(
                Pin(world, previous, plank, peVec2(x + sign * float32(i), 10.0f)));
            chain.links.push_back(plank);
            previous = plank;
        }
    }
    return chain;
}

float32 LargestGap(const ChainWorld& chain)
{
    float32 gap = 0.0f;
    for (const peJoint* joint : chain.joints)
    {
        gap = std::max(gap, peDistanceBetween(joint->GetAnchorA(), joint->GetAnchorB()));
    }
    return gap;
}

struct ChainCase
{
    const char* name;
    ChainWorld (*build)(peWorld* world);
    int32 steps;
    float32 largestGap; ///< metres, at any joint over the steps
    float32 largestDip; ///< metres, of the middle link's centre below its start; < 0: unchecked
};

class SoftStepJointChain : public ::testing::TestWithParam<ChainCase>
{
};

} // namespace

TEST_P(SoftStepJointChain, HoldsTogether)
{
    const ChainCase& c = GetParam();
    peWorld world(peVec2(0.0f, -10.0f));
    world.SetAllowSleeping(false);
    UseSoftStep(&world);
    ChainWorld chain = c.build(&world);
    peBody* middle = chain.links[chain.links.size() / 2];
    float32 start = middle->GetPosition().y;

    float32 gap = 0.0f;
    float32 dip = 0.0f;
    for (int32 i = 0; i < c.steps; ++i)
    {
        world.Step(timeStep, velocityIterations, positionIterations);
        gap = std::max(gap, LargestGap(chain));
        dip = std::max(dip, start - middle->GetPosition().y);
    }
    EXPECT_LE(gap, c.largestGap) << c.name << ": a joint opened by " << gap << " m";
    if (c.largestDip >= 0.0f)
    {
        EXPECT_LE(dip, c.largestDip) << c.name << ": the middle dipped " << dip << " m";
    }
}

// Pins stay within the engine's linear tolerance (5 mm; the sequential-impulse solver opens
// them by 3 cm in the span and 1.5 cm in the hanging chain). A taut span can dip only as far
// as its pins give: 20 m of planks dipping 0.5 m stretch by 8·0.5²/(3·20) ≈ 3 cm in all (the
// sequential-impulse solver: 2.25 m). Loops and branch points are left to the joints' own
// passes and only have to hold.
INSTANTIATE_TEST_SUITE_P(
    SoftStep, SoftStepJointChain,
    ::testing::Values(
        ChainCase{"span pinned at both ends", [](peWorld* w) { return Row(w, 20, true); }, 300,
                  pe_linearTolerance, 0.5f},
        ChainCase{"chain hanging from one pin", [](peWorld* w) { return Row(w, 12, false); },
                  300, pe_linearTolerance, -1.0f},
        ChainCase{"closed loop", Ring, 300, 0.02f, -1.0f},
        ChainCase{"a plank holding three pins", Branches, 300, 0.02f, -1.0f}),
    CaseName());

// Chains are solved island by island; islands run side by side on the workers, so eight
// spans, each loaded with a ball, must end bit for bit the same on 1 and 4 workers.
TEST(SoftStepJointChain, SpansEndTheSameOnOneAndFourWorkers)
{
    auto run = [](int32 workers)
    {
        peWorld world(peVec2(0.0f, -10.0f));
        world.SetAllowSleeping(false);
        UseSoftStep(&world);
        world.SetWorkerCount(workers);
        std::vector<peBody*> bodies;
        for (int32 span = 0; span < 8; ++span)
        {
            peBodyDef groundDef;
            groundDef.position.Set(0.0f, 4.0f * float32(span));
            peBody* ground = world.CreateBody(&groundDef);
            peBody* previous = ground;
            for (int32 i = 0; i < 10; ++i)
            {
                peVec2 anchor(float32(i), 10.0f + 4.0f * float32(span));
                peBody* plank = AddPlank(&world, anchor + peVec2(0.5f, 0.0f), 0.0f);
                Pin(&world, previous, plank, anchor);
                bodies.push_back(plank);
                previous = plank;
            }
            Pin(&world, previous, ground, peVec2(10.0f, 10.0f + 4.0f * float32(span)));
            bodies.push_back(AddBall(&world, peVec2(5.0f, 11.0f + 4.0f * float32(span)), 0.25f));
        }
        StepWorld(&world, 120);
        return PosesOf(bodies);
    };
    std::vector<float32> one = run(1);
    std::vector<float32> four = run(4);
    ASSERT_EQ(one.size(), four.size());
    EXPECT_EQ(0, std::memcmp(one.data(), four.data(), one.size() * sizeof(float32)))
        << "the spans ended differently on 4 workers";
}
