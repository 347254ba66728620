// Stacks of bodies of very different masses with the soft-step solver: their contacts are
// solved as one chain, and must still behave as contacts (hold, let go, report, sleep).

#include "tests/dynamics/peSolverTestWorlds.h"

#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/peWorldCallbacks.h"
#include "engine/dynamics/solver/peSolverSettings.h"

#include <cstring>

using namespace peSolverTest;

namespace
{

// Boxes of 1 m stacked on the ground, the lowest first, each of the given mass, offset
// sideways from the one below by shift and held above it by gap (metres).
std::vector<peBody*> AddStack(peWorld* world, const std::vector<float32>& masses, float32 shift,
                              float32 gap = 0.0f)
{
    AddGroundEdge(world);
    std::vector<peBody*> boxes;
    for (size_t i = 0; i < masses.size(); ++i)
    {
        peVec2 position(shift * float32(i), 0.5f + (1.0f + gap) * float32(i));
        boxes.push_back(AddBox(world, position, 0.5f, 0.5f, masses[i], 0.6f));
    }
    return boxes;
}

// count masses from 1 kg, each twice the one before.
std::vector<float32> Doubling(int32 count)
{
    std::vector<float32> masses;
    for (float32 mass = 1.0f; int32(masses.size()) < count; mass *= 2.0f)
    {
        masses.push_back(mass);
    }
    return masses;
}

struct StackCase
{
    const char* name;
    std::vector<float32> masses; ///< kg, lowest first (unit boxes: density is mass)
    float32 shift;               ///< metres each box sits right of the one below
    float32 gap;                 ///< metres each box starts above the one below
    bool stands;
};

class SoftStepMassRatioStack : public ::testing::TestWithParam<StackCase>
{
};

} // namespace

// A stack that can stand stands (dropped onto each other, once they have landed), each box
// resting on the one below and not sunk into it; one whose upper boxes hang over the edge
// topples: the chain's contacts must let go.
TEST_P(SoftStepMassRatioStack, StandsOrToppleAsItsWeightsSay)
{
    const StackCase& c = GetParam();
    peWorld world(peVec2(0.0f, -10.0f));
    world.SetAllowSleeping(false);
    UseSoftStep(&world);
    std::vector<peBody*> boxes = AddStack(&world, c.masses, c.shift, c.gap);
    peVec2 start = boxes.back()->GetPosition();
    StepWorld(&world, 600);
    peVec2 top = boxes.back()->GetPosition();
    if (!c.stands)
    {
        float32 moved = peDistanceBetween(start, top);
        EXPECT_GT(moved, 0.5f) << c.name << ": the top box moved only " << moved << " m";
        return;
    }
    // Resting, the top box's centre is half a metre above the boxes below it.
    float32 resting = float32(boxes.size()) - 0.5f;
    EXPECT_NEAR(top.y, resting, 0.05f) << c.name << ": the top box is at " << top.y << " m";
    EXPECT_NEAR(top.x, start.x, 0.05f) << c.name << ": the top box slid to " << top.x << " m";
    for (size_t i = 1; i < boxes.size(); ++i)
    {
        float32 spacing = boxes[i]->GetPosition().y - boxes[i - 1]->GetPosition().y;
        EXPECT_GT(spacing, 0.99f) << c.name << ": box " << i << " sank into the one below";
    }
}

INSTANTIATE_TEST_SUITE_P(
    SoftStep, SoftStepMassRatioStack,
    ::testing::Values(
        StackCase{"100 kg on 1 kg", {1.0f, 100.0f}, 0.0f, 0.0f, true},
        StackCase{"100 kg dropped 5 m onto 1 kg", {1.0f, 100.0f}, 0.0f, 5.0f, true},
        StackCase{"1 kg on 100 kg on 1 kg", {1.0f, 100.0f, 1.0f}, 0.0f, 0.0f, true},
        StackCase{"ten doubling dropped 2 cm apart", Doubling(10), 0.0f, 0.02f, true},
        StackCase{"ten doubling dropped 10 cm apart", Doubling(10), 0.0f, 0.1f, true},
        StackCase{"light on top of doubling", {1.0f, 2.0f, 4.0f, 8.0f, 1.0f}, 0.0f, 0.0f, true},
        StackCase{"100 kg overhanging 1 kg", {1.0f, 100.0f}, 0.7f, 0.0f, false},
        StackCase{"doubling leaning out", {1.0f, 2.0f, 4.0f, 8.0f, 16.0f}, 0.3f, 0.0f, false}),
    CaseName());

// Boxes wedged between the ground and a ceiling, their skins pressed into both: rigid rows
// could not agree on where to push them out and would squeeze the light box through the
// ground, so the springs keep such a chain.
TEST(SoftStepMassRatioStack, WedgedUnderACeilingStaysPut)
{
    peWorld world(peVec2(0.0f, -10.0f));
    world.SetAllowSleeping(false);
    UseSoftStep(&world);
    std::vector<peBody*> boxes = AddStack(&world, {1.0f, 10.0f}, 0.0f);
    peBody* ceiling = AddGroundEdge(&world);
    ceiling->SetTransform(peVec2(0.0f, 2.0f), 0.0f);
    std::vector<peVec2> starts;
    for (const peBody* box : boxes)
    {
        starts.push_back(box->GetPosition());
    }
    StepWorld(&world, 600);
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        float32 moved = peDistanceBetween(starts[i], boxes[i]->GetPosition());
        EXPECT_LE(moved, 0.1f) << "box " << i << " moved " << moved << " m";
    }
}

namespace
{

// Sums the normal impulses post-solve reports on contacts with the ground.
class GroundImpulse : public peContactListener
{
public:
    void PostSolve(peContact* contact, const peContactImpulse* impulse) override
    {
        if (contact->GetFixtureA()->GetBody()->GetType() != pe_staticBody &&
            contact->GetFixtureB()->GetBody()->GetType() != pe_staticBody)
        {
            return;
        }
        for (int32 i = 0; i < impulse->count; ++i)
        {
            sum += impulse->normalImpulses[i];
        }
    }
    float32 sum = 0.0f;
};

} // namespace

// The ground carries the whole stack's weight over the step, as users read it in post-solve:
// impulses the chain adds must reach the step's totals too. Resting, the stack falls asleep.
TEST(SoftStepMassRatioStack, GroundReportsTheStacksWeightAndTheStackSleeps)
{
    peWorld world(peVec2(0.0f, -10.0f));
    UseSoftStep(&world);
    std::vector<float32> masses = Doubling(10);
    float32 total = 0.0f;
    for (float32 mass : masses)
    {
        total += mass;
    }
    std::vector<peBody*> boxes = AddStack(&world, masses, 0.0f);
    world.SetAllowSleeping(false);
    StepWorld(&world, 120);

    GroundImpulse reported;
    world.SetContactListener(&reported);
    world.Step(timeStep, velocityIterations, positionIterations);
    world.SetContactListener(nullptr);
    float32 weight = total * 10.0f * timeStep;
    EXPECT_NEAR(reported.sum, weight, 0.01f * weight);

    world.SetAllowSleeping(true);
    StepWorld(&world, 300);
    for (const peBody* box : boxes)
    {
        EXPECT_FALSE(box->IsAwake()) << "a box of " << box->GetMass() << " kg is still awake";
    }
}

// Chains are solved island by island and islands run side by side on the workers: eight
// stacks, each a dropped heavy box on light ones, end bit for bit the same on 1 and 4 workers.
TEST(SoftStepMassRatioStack, StacksEndTheSameOnOneAndFourWorkers)
{
    auto run = [](int32 workers)
    {
        peWorld world(peVec2(0.0f, -10.0f));
        world.SetAllowSleeping(false);
        UseSoftStep(&world);
        world.SetWorkerCount(workers);
        AddGroundEdge(&world);
        std::vector<peBody*> bodies;
        for (int32 stack = 0; stack < 8; ++stack)
        {
            float32 x = 3.0f * float32(stack);
            bodies.push_back(AddBox(&world, peVec2(x, 0.5f), 0.5f, 0.5f, 1.0f, 0.6f));
            bodies.push_back(AddBox(&world, peVec2(x, 1.5f), 0.5f, 0.5f, 8.0f, 0.6f));
            bodies.push_back(AddBox(&world, peVec2(x + 0.1f, 3.0f), 0.5f, 0.5f, 64.0f, 0.6f));
        }
        StepWorld(&world, 120);
        return PosesOf(bodies);
    };
    std::vector<float32> one = run(1);
    std::vector<float32> four = run(4);
    ASSERT_EQ(one.size(), four.size());
    EXPECT_EQ(0, std::memcmp(one.data(), four.data(), one.size() * sizeof(float32)))
        << "the stacks ended differently on 4 workers";
}
