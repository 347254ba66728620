// Range-for views over a world's lists and the typed joint factory.

#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dynamics/joints/peDistanceJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/joints/peWeldJoint.h"
#include "tests/dynamics/peWorldTestKit.h"

using namespace peWorldTest;

namespace
{

// These tests compare a range-for traversal with the plain GetNext chain and check at compile time
// which pointer types the world hands back. Walk gathers a list by following GetNext until null,
// Collect gathers it through a view, and comparing the two vectors checks content and order at
// once. The WorldViews fixture supplies a world that has already been stepped, so its contact list
// has entries to compare; the joint factory test builds its own smaller world.
template <typename T> std::vector<T*> Walk(T* head)
{
    std::vector<T*> items;
    for (T* item = head; item != nullptr; item = item->GetNext())
    {
        items.push_back(item);
    }
    return items;
}

template <typename View> auto Collect(View view)
{
    // The element type comes from dereferencing the iterator, so a const world yields a vector of
    // const pointers. A dereference that returned a reference would not compile here, since a
    // vector cannot hold references.
    std::vector<decltype(*view.begin())> items;
    for (auto item : view)
    {
        items.push_back(item);
    }
    return items;
}

// Three balls resting on a ground edge, two joints between them, and a box with two fixtures.
class WorldViews : public ::testing::Test
{
protected:
    WorldViews() : world(peVec2(0.0f, -10.0f))
    {
        ground = AddGroundEdge(&world);
        // With radius 0.5 and centres 2 apart, neighbouring balls leave a gap of 1 and start out
        // touching only the ground.
        for (float32 x : {-2.0f, 0.0f, 2.0f})
        {
            balls.push_back(AddBall(&world, peVec2(x, 0.5f), 0.5f));
        }
        peRevoluteJointDef hinge;
        hinge.Initialize(balls[0], balls[1], peVec2(-1.0f, 0.5f));
        world.CreateJoint(&hinge);
        peDistanceJointDef rod;
        rod.Initialize(balls[1], balls[2], balls[1]->GetPosition(), balls[2]->GetPosition());
        world.CreateJoint(&rod);
        StepWorld(&world, 5);
    }

    peWorld world;
    peBody* ground;
    std::vector<peBody*> balls;
};

TEST_F(WorldViews, WalkTheSameElementsInTheSameOrderAsGetNext)
{
    EXPECT_EQ(Walk(world.GetBodyList()), Collect(world.GetBodies()));
    EXPECT_EQ(Walk(world.GetJointList()), Collect(world.GetJoints()));
    // Two empty lists would compare equal and prove nothing, so the test stops here without
    // contacts.
    ASSERT_FALSE(world.GetContacts().empty()) << "the balls rest on the ground";
    EXPECT_EQ(Walk(world.GetContactList()), Collect(world.GetContacts()));

    peBody* box = AddBox(&world, peVec2(0.0f, 4.0f), 0.5f, 0.5f);
    peCircleShape knob;
    knob.m_radius = 0.2f;
    box->CreateFixture(&knob, 1.0f);
    EXPECT_EQ(2u, Collect(box->GetFixtures()).size());
    EXPECT_EQ(Walk(box->GetFixtureList()), Collect(box->GetFixtures()));

    const peWorld& constant = world;
    EXPECT_EQ(world.GetBodyCount(), int32(Collect(constant.GetBodies()).size()));
    static_assert(std::is_same<decltype(*constant.GetBodies().begin()), const peBody*>::value,
                  "a const world gives const bodies");
}

TEST_F(WorldViews, TheLoopMayDestroyTheElementItIsOn)
{
    int32 destroyed = 0;
    // The view must have fetched the successor before the loop body runs, because GetNext on a
    // destroyed body would read freed memory.
    for (peBody* body : world.GetBodies())
    {
        // Keeping the ground leaves one of the four bodies; both joints connect balls, so neither
        // survives.
        if (body != ground)
        {
            world.DestroyBody(body);
            ++destroyed;
        }
    }
    EXPECT_EQ(3, destroyed);
    EXPECT_EQ(1, world.GetBodyCount());
    EXPECT_TRUE(world.GetJoints().empty()) << "the joints went with their bodies";
}

TEST(TypedCreateJoint, ReturnsTheConcreteJointOfTheDefinition)
{
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* a = AddBall(&world, peVec2(0.0f, 0.0f), 0.5f);
    peBody* b = AddBall(&world, peVec2(1.0f, 0.0f), 0.5f);

    peRevoluteJointDef hinge;
    hinge.Initialize(a, b, peVec2(0.5f, 0.0f));
    hinge.enableLimit = true;
    hinge.upperAngle = 0.25f;
    peRevoluteJoint* revolute = world.CreateJoint(&hinge);
    // decltype does not evaluate its operand, so neither this check nor the one on the base
    // pointer creates a joint, and the final count stays at 2.
    static_assert(std::is_same<decltype(world.CreateJoint(&hinge)), peRevoluteJoint*>::value,
                  "a revolute definition gives a revolute joint");
    ASSERT_NE(nullptr, revolute);
    EXPECT_EQ(peJointKind::revolute, revolute->GetType());
    EXPECT_EQ(0.25f, revolute->GetUpperLimit());

    peWeldJointDef weld;
    weld.Initialize(a, b, peVec2(0.5f, 0.0f));
    peWeldJoint* welded = world.CreateJoint(&weld);
    ASSERT_NE(nullptr, welded);
    EXPECT_EQ(peJointKind::weld, welded->GetType());

    // Through the base definition the call is the untyped one, as before.
    const peJointDef* base = &weld;
    static_assert(std::is_same<decltype(world.CreateJoint(base)), peJoint*>::value,
                  "a base definition gives a base joint");
    EXPECT_EQ(2, world.GetJointCount());
}

} // namespace
