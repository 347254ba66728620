// Moving the world's origin: a shifted world carries on as its unshifted twin.
//
// Why twins can be compared bit for bit: every coordinate of these worlds lies in
// [1536, 2048) on both axes before the shift and in [1024, 1536) after it, one binade, where
// floats are spaced 2^-13 m apart, and the shift of 512 m is a multiple of that spacing. The
// step computes world coordinates as sums and differences of such coordinates and relative
// quantities (anchors, offsets, velocity times step), and such a sum rounds to the same grid
// on both sides of the shift. Circles, and polygons against edges, collide in a body's frame.
// So every world coordinate of the shifted twin is exactly the unshifted one minus the shift,
// and every relative quantity is the same float. Two polygons are clipped against each other
// with dot products of world points, which round at the magnitude of the coordinates: worlds
// where polygons touch polygons agree only to within that rounding, and are compared so.
#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/common/peHooks.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/joints/peDistanceJoint.h"
#include "engine/dynamics/joints/peFrictionJoint.h"
#include "engine/dynamics/joints/peGearJoint.h"
#include "engine/dynamics/joints/peMouseJoint.h"
#include "engine/dynamics/joints/pePrismaticJoint.h"
#include "engine/dynamics/joints/pePulleyJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/joints/peRopeJoint.h"
#include "engine/dynamics/joints/peWeldJoint.h"
#include "engine/dynamics/joints/peWheelJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"
#include "tests/dynamics/peWorldTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using peSolverTest::timeStep;
using peWorldTest::RecordingListener;

const peVec2 k_base(1792.0f, 1792.0f);
const peVec2 k_shift(512.0f, 512.0f);

/// What a builder hands back: the body the mouse drags, if any.
struct Built
{
    peMouseJoint* mouse = nullptr;
};

peBody* AddGround(peWorld* world, const peVec2& base)
{
    peBodyDef bd;
    bd.position = base;
    peBody* ground = world->CreateBody(&bd);
    peEdgeShape edge;
    edge.Set(peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));
    ground->CreateFixture(&edge, 0.0f);
    return ground;
}

using peSolverTest::AddBall;
using peSolverTest::AddBox;

// Boxes side by side on the ground, discs resting on them and on the ground: touching
// contacts, warm starting, sleep.
void BuildRestingPile(peWorld* world, const peVec2& base, Built*)
{
    AddGround(world, base);
    for (int32 i = 0; i < 4; ++i)
    {
        AddBox(world, base + peVec2(-6.0f + 2.5f * float32(i), 0.5f), 0.5f, 0.5f);
        AddBall(world, base + peVec2(-6.0f + 2.5f * float32(i) + 0.1f, 1.5f), 0.5f);
    }
    for (int32 i = 0; i < 4; ++i)
    {
        AddBall(world, base + peVec2(5.0f + 1.1f * float32(i), 0.5f), 0.5f);
    }
}

// A stack of boxes: polygons on polygons.
void BuildBoxStack(peWorld* world, const peVec2& base, Built*)
{
    AddGround(world, base);
    for (int32 i = 0; i < 8; ++i)
    {
        AddBox(world, base + peVec2(0.1f * float32(i & 1), 0.5f + 1.02f * float32(i)), 0.5f, 0.5f);
    }
}

// Two unequal boxes over a pulley whose ground anchors are world points; the heavier one
// lands on a disc resting on the ground.
void BuildPulley(peWorld* world, const peVec2& base, Built*)
{
    peBody* ground = AddGround(world, base);
    peBody* left = AddBox(world, base + peVec2(-3.0f, 6.0f), 0.5f, 0.5f);
    peBody* right = AddBox(world, base + peVec2(3.0f, 6.0f), 0.8f, 0.8f);
    AddBall(world, base + peVec2(3.0f, 0.5f), 0.5f);
    peNotUsed(ground);
    pePulleyJointDef def;
    def.Initialize(left, right, base + peVec2(-3.0f, 12.0f), base + peVec2(3.0f, 12.0f),
                   left->GetPosition() + peVec2(0.0f, 0.5f), right->GetPosition() + peVec2(0.0f, 0.8f),
                   1.5f);
    world->CreateJoint(&def);
}

// A box on the ground pulled around by a mouse joint whose target moves every step.
void BuildMouseDrag(peWorld* world, const peVec2& base, Built* built)
{
    peBody* ground = AddGround(world, base);
    peBody* box = AddBox(world, base + peVec2(0.0f, 0.5f), 0.5f, 0.5f);
    AddBall(world, base + peVec2(2.0f, 0.5f), 0.5f);
    peMouseJointDef def;
    def.bodyA = ground;
    def.bodyB = box;
    def.target = box->GetPosition() + peVec2(0.25f, 0.25f);
    def.maxForce = 200.0f;
    built->mouse = world->CreateJoint(&def);
}

// Every other kind: their anchors live in the bodies' frames, so the shift must leave
// them alone.
void BuildBodyFrameJoints(peWorld* world, const peVec2& base, Built*)
{
    peBody* ground = AddGround(world, base);
    peBody* wheel = AddBox(world, base + peVec2(-6.0f, 4.0f), 0.4f, 0.4f);
    peBody* slider = AddBox(world, base + peVec2(-3.0f, 4.0f), 0.4f, 0.2f);
    peBody* arm = AddBox(world, base + peVec2(0.0f, 5.0f), 1.0f, 0.1f);
    peBody* tip = AddBall(world, base + peVec2(1.5f, 4.0f), 0.3f);
    peBody* car = AddBox(world, base + peVec2(5.0f, 1.0f), 0.8f, 0.2f);
    peBody* tyre = AddBall(world, base + peVec2(5.0f, 0.4f), 0.35f);
    peBody* welded = AddBox(world, base + peVec2(6.0f, 1.4f), 0.2f, 0.2f);
    peBody* rubbed = AddBox(world, base + peVec2(-8.0f, 0.5f), 0.5f, 0.5f);

    peRevoluteJointDef hinge;
    hinge.Initialize(ground, wheel, wheel->GetPosition());
    hinge.enableMotor = true;
    hinge.motorSpeed = 1.5f;
    hinge.maxMotorTorque = 50.0f;
    peRevoluteJoint* revolute = world->CreateJoint(&hinge);

    pePrismaticJointDef rail;
    rail.Initialize(ground, slider, slider->GetPosition(), peVec2(1.0f, 0.2f));
    rail.enableLimit = true;
    rail.lowerTranslation = -1.0f;
    rail.upperTranslation = 1.0f;
    pePrismaticJoint* prismatic = world->CreateJoint(&rail);

    peGearJointDef gear;
    gear.bodyA = wheel;
    gear.bodyB = slider;
    gear.joint1 = revolute;
    gear.joint2 = prismatic;
    gear.ratio = 2.0f;
    world->CreateJoint(&gear);

    arm->SetTransform(arm->GetPosition(), 0.3f);

    peRevoluteJointDef pivot;
    pivot.Initialize(ground, arm, arm->GetPosition() + peVec2(-1.0f, 0.0f));
    pivot.enableLimit = true;
    pivot.lowerAngle = -0.5f;
    pivot.upperAngle = 0.8f;
    world->CreateJoint(&pivot);

    peDistanceJointDef spring;
    spring.Initialize(arm, tip, arm->GetPosition() + peVec2(0.9f, 0.0f), tip->GetPosition());
    spring.frequencyHz = 3.0f;
    spring.dampingRatio = 0.2f;
    world->CreateJoint(&spring);

    peRopeJointDef rope;
    rope.bodyA = ground;
    rope.bodyB = tip;
    rope.localAnchorA = tip->GetPosition() - base + peVec2(0.0f, 2.0f);
    rope.localAnchorB.SetZero();
    rope.maxLength = 2.5f;
    world->CreateJoint(&rope);

    peWheelJointDef axle;
    axle.Initialize(car, tyre, tyre->GetPosition(), peVec2(0.0f, 1.0f));
    axle.frequencyHz = 4.0f;
    axle.dampingRatio = 0.7f;
    axle.enableMotor = true;
    axle.motorSpeed = -4.0f;
    axle.maxMotorTorque = 10.0f;
    world->CreateJoint(&axle);

    peWeldJointDef weld;
    weld.Initialize(car, welded, welded->GetPosition() + peVec2(0.0f, -0.2f));
    world->CreateJoint(&weld);

    peFrictionJointDef friction;
    friction.Initialize(ground, rubbed, rubbed->GetPosition());
    friction.maxForce = 5.0f;
    friction.maxTorque = 1.0f;
    world->CreateJoint(&friction);
    rubbed->SetLinearVelocity(peVec2(3.0f, 0.0f));
}

/// Where the mouse is at a given step, relative to the base.
peVec2 DragPath(int32 step)
{
    const float32 t = float32(step) * timeStep;
    return peVec2(2.0f * std::sin(1.3f * t), 1.0f + 0.8f * std::sin(2.1f * t));
}

/// Whether two polygons touch somewhere: the premise of the bit-for-bit comparison is that
/// they do not.
bool PolygonsTouch(const peWorld& world)
{
    for (const peContact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
    {
        if (c->IsTouching() && c->GetFixtureA()->GetType() == peShape::e_polygon &&
            c->GetFixtureB()->GetType() == peShape::e_polygon)
        {
            return true;
        }
    }
    return false;
}

int32 TouchingCount(const peWorld& world)
{
    int32 touching = 0;
    for (const peContact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
    {
        touching += c->IsTouching() ? 1 : 0;
    }
    return touching;
}

struct OriginCase
{
    const char* name;
    void (*build)(peWorld* world, const peVec2& base, Built* built);
    peSolverKind solver;
};

/// One world, built at k_base, with the origin it has been shifted to.
struct Twin
{
    explicit Twin(const OriginCase& c) : world(peVec2(0.0f, -10.0f))
    {
        world.SetSolver(c.solver);
        world.SetContactListener(&listener);
        c.build(&world, k_base, &built);
    }

    void Step()
    {
        if (built.mouse != nullptr)
        {
            built.mouse->SetTarget(k_base + DragPath(steps) - origin);
        }
        world.Step(timeStep, 8, 3);
        ++steps;
    }

    void Shift(const peVec2& newOrigin)
    {
        world.ShiftOrigin(newOrigin);
        origin += newOrigin;
    }

    peWorld world;
    RecordingListener listener;
    Built built;
    peVec2 origin = peVec2(0.0f, 0.0f);
    int32 steps = 0;
};

class ShiftOriginTwins : public ::testing::TestWithParam<OriginCase>
{
};

// The shifted twin's world coordinate must be exactly the unshifted one minus the shift.
void ExpectShifted(const peVec2& unshifted, const peVec2& shifted, const char* what, int32 index)
{
    EXPECT_EQ(unshifted.x - k_shift.x, shifted.x) << what << " " << index;
    EXPECT_EQ(unshifted.y - k_shift.y, shifted.y) << what << " " << index;
}

void ExpectTwinsAgree(const Twin& plain, const Twin& shifted)
{
    ASSERT_EQ(plain.world.GetBodyCount(), shifted.world.GetBodyCount());
    const peBody* a = plain.world.GetBodyList();
    const peBody* b = shifted.world.GetBodyList();
    for (int32 i = 0; a != nullptr; a = a->GetNext(), b = b->GetNext(), ++i)
    {
        ExpectShifted(a->GetPosition(), b->GetPosition(), "body position", i);
        ExpectShifted(a->GetWorldCenter(), b->GetWorldCenter(), "body centre", i);
        EXPECT_EQ(a->GetAngle(), b->GetAngle()) << "body " << i;
        EXPECT_EQ(a->GetLinearVelocity().x, b->GetLinearVelocity().x) << "body " << i;
        EXPECT_EQ(a->GetLinearVelocity().y, b->GetLinearVelocity().y) << "body " << i;
        EXPECT_EQ(a->GetAngularVelocity(), b->GetAngularVelocity()) << "body " << i;
        EXPECT_EQ(a->IsAwake(), b->IsAwake()) << "body " << i;
    }

    ASSERT_EQ(plain.world.GetContactCount(), shifted.world.GetContactCount());
    const peContact* ca = plain.world.GetContactList();
    const peContact* cb = shifted.world.GetContactList();
    for (int32 i = 0; ca != nullptr; ca = ca->GetNext(), cb = cb->GetNext(), ++i)
    {
        EXPECT_EQ(ca->IsTouching(), cb->IsTouching()) << "contact " << i;
        ASSERT_EQ(ca->GetManifold()->pointCount, cb->GetManifold()->pointCount) << "contact " << i;
        for (int32 p = 0; p < ca->GetManifold()->pointCount; ++p)
        {
            EXPECT_EQ(ca->GetManifold()->points[p].normalImpulse, cb->GetManifold()->points[p].normalImpulse)
                << "contact " << i << " point " << p;
            EXPECT_EQ(ca->GetManifold()->points[p].tangentImpulse, cb->GetManifold()->points[p].tangentImpulse)
                << "contact " << i << " point " << p;
        }
    }

    const peJoint* ja = plain.world.GetJointList();
    const peJoint* jb = shifted.world.GetJointList();
    for (int32 i = 0; ja != nullptr; ja = ja->GetNext(), jb = jb->GetNext(), ++i)
    {
        ExpectShifted(ja->GetAnchorA(), jb->GetAnchorA(), "joint anchor A", i);
        ExpectShifted(ja->GetAnchorB(), jb->GetAnchorB(), "joint anchor B", i);
        const peVec2 forceA = ja->GetReactionForce(60.0f);
        const peVec2 forceB = jb->GetReactionForce(60.0f);
        EXPECT_EQ(forceA.x, forceB.x) << "joint " << i;
        EXPECT_EQ(forceA.y, forceB.y) << "joint " << i;
        EXPECT_EQ(ja->GetReactionTorque(60.0f), jb->GetReactionTorque(60.0f)) << "joint " << i;
        if (ja->GetType() == peJointKind::pulley)
        {
            const pePulleyJoint* pa = static_cast<const pePulleyJoint*>(ja);
            const pePulleyJoint* pb = static_cast<const pePulleyJoint*>(jb);
            ExpectShifted(pa->GetGroundAnchorA(), pb->GetGroundAnchorA(), "ground anchor A", i);
            ExpectShifted(pa->GetGroundAnchorB(), pb->GetGroundAnchorB(), "ground anchor B", i);
        }
        if (ja->GetType() == peJointKind::mouse)
        {
            ExpectShifted(static_cast<const peMouseJoint*>(ja)->GetTarget(),
                          static_cast<const peMouseJoint*>(jb)->GetTarget(), "mouse target", i);
        }
    }
}

TEST_P(ShiftOriginTwins, ShiftedWorldKeepsItsContactsAndStepsAsItsTwinBitForBit)
{
    Twin plain(GetParam());
    Twin shifted(GetParam());
    for (int32 i = 0; i < 90; ++i)
    {
        plain.Step();
        shifted.Step();
    }
    ASSERT_GT(TouchingCount(plain.world), 0) << "the case must have touching contacts to keep";
    ASSERT_FALSE(PolygonsTouch(plain.world)) << "polygons on polygons round at the magnitude";

    const size_t eventsBefore = shifted.listener.events.size();
    const int32 proxies = shifted.world.GetProxyCount();
    const int32 height = shifted.world.GetTreeHeight();
    shifted.Shift(k_shift);
    EXPECT_EQ(eventsBefore, shifted.listener.events.size()) << "the shift told a listener something";
    EXPECT_EQ(proxies, shifted.world.GetProxyCount());
    EXPECT_EQ(height, shifted.world.GetTreeHeight()) << "the tree was rebuilt, not moved";
    EXPECT_EQ(nullptr, shifted.world.FindBrokenInvariant());
    ExpectTwinsAgree(plain, shifted);

    for (int32 i = 0; i < 120; ++i)
    {
        plain.Step();
        shifted.Step();
    }
    EXPECT_EQ(nullptr, shifted.world.FindBrokenInvariant());
    ASSERT_FALSE(PolygonsTouch(plain.world)) << "polygons on polygons round at the magnitude";
    EXPECT_EQ(plain.listener.Count("begin"), shifted.listener.Count("begin"));
    EXPECT_EQ(plain.listener.Count("end"), shifted.listener.Count("end"));
    ExpectTwinsAgree(plain, shifted);
}

const OriginCase k_originCases[] = {
    {"resting pile", BuildRestingPile, peSolverKind::sequentialImpulse},
    {"resting pile, soft step", BuildRestingPile, peSolverKind::softStep},
    {"pulley", BuildPulley, peSolverKind::sequentialImpulse},
    {"pulley, soft step", BuildPulley, peSolverKind::softStep},
    {"mouse drag", BuildMouseDrag, peSolverKind::sequentialImpulse},
    {"mouse drag, soft step", BuildMouseDrag, peSolverKind::softStep},
    {"body frame joints", BuildBodyFrameJoints, peSolverKind::sequentialImpulse},
    {"body frame joints, soft step", BuildBodyFrameJoints, peSolverKind::softStep},
};

INSTANTIATE_TEST_SUITE_P(Worlds, ShiftOriginTwins, ::testing::ValuesIn(k_originCases),
                         peSolverTest::CaseName());

struct StackCase
{
    const char* name;
    peSolverKind solver;
    peVec2 newOrigin;
    float32 tolerance; ///< metres between a box and its twin after 120 steps
};

class ShiftOriginBoxStack : public ::testing::TestWithParam<StackCase>
{
};

// Polygons on polygons: the shift changes the rounding of the clip points, so the twins part
// by rounding only. A resting stack must carry on resting: the contacts stay touching, no
// listener hears a begin or an end, and no box strays from its twin.
TEST_P(ShiftOriginBoxStack, RecentredStackKeepsItsContactsAndStaysWithinRoundingOfItsTwin)
{
    const OriginCase build = {"box stack", BuildBoxStack, GetParam().solver};
    Twin plain(build);
    Twin shifted(build);
    for (int32 i = 0; i < 120; ++i)
    {
        plain.Step();
        shifted.Step();
    }
    const int32 touching = TouchingCount(shifted.world);
    ASSERT_TRUE(PolygonsTouch(shifted.world));
    const size_t eventsBefore = shifted.listener.events.size();
    const int32 beginsBefore = shifted.listener.Count("begin");
    const int32 endsBefore = shifted.listener.Count("end");
    shifted.Shift(GetParam().newOrigin);
    EXPECT_EQ(eventsBefore, shifted.listener.events.size()) << "the shift told a listener something";
    EXPECT_EQ(touching, TouchingCount(shifted.world));

    for (int32 i = 0; i < 120; ++i)
    {
        plain.Step();
        shifted.Step();
    }
    EXPECT_EQ(beginsBefore, shifted.listener.Count("begin")) << "a resting contact began again";
    EXPECT_EQ(endsBefore, shifted.listener.Count("end")) << "a resting contact ended";
    EXPECT_EQ(touching, TouchingCount(shifted.world));
    EXPECT_EQ(nullptr, shifted.world.FindBrokenInvariant());
    const peBody* a = plain.world.GetBodyList();
    const peBody* b = shifted.world.GetBodyList();
    for (int32 i = 0; a != nullptr; a = a->GetNext(), b = b->GetNext(), ++i)
    {
        const peVec2 apart = (b->GetPosition() + shifted.origin) - a->GetPosition();
        EXPECT_LT(apart.Length(), GetParam().tolerance) << "box " << i;
        EXPECT_LT(peAbs(a->GetAngle() - b->GetAngle()), 1.0e-2f) << "box " << i;
    }
}

// Within one binade the twins part by a few float steps of 2^-13 m (2.4e-4 m measured); moved
// to the origin the recentred stack is solved at finer precision than its twin at 1,792 m and
// settles its own way by millimetres (4.5 mm measured). A shift that lost the tree, a sweep
// or the proxies' boxes would drop or throw boxes by decimetres at least.
const StackCase k_stackCases[] = {
    {"within one binade", peSolverKind::sequentialImpulse, k_shift, 1.0e-3f},
    {"within one binade, soft step", peSolverKind::softStep, k_shift, 1.0e-3f},
    {"to the origin", peSolverKind::sequentialImpulse, k_base, 1.0e-2f},
    {"to the origin, soft step", peSolverKind::softStep, k_base, 1.0e-2f},
};

INSTANTIATE_TEST_SUITE_P(Worlds, ShiftOriginBoxStack, ::testing::ValuesIn(k_stackCases),
                         peSolverTest::CaseName());

// Continuous collision sweeps every body, the static ground too, from where it was at the
// step's start: a shift that left a start behind would sweep the ground across the world.
TEST(ShiftOrigin, FastDiscAfterTheShiftStillStopsOnTheGround)
{
    for (peSolverKind solver : {peSolverKind::sequentialImpulse, peSolverKind::softStep})
    {
        peWorld world(peVec2(0.0f, -10.0f));
        world.SetSolver(solver);
        peBody* ground = AddGround(&world, k_base);
        peBody* resting = AddBox(&world, k_base + peVec2(-5.0f, 0.5f), 0.5f, 0.5f);
        peSolverTest::StepWorld(&world, 30);

        world.ShiftOrigin(k_base);
        EXPECT_EQ(0.0f, ground->GetPosition().x);
        EXPECT_EQ(0.0f, ground->GetPosition().y);

        // 5 m a step at 60 Hz: through the edge in one step without the impact pass.
        peBody* disc = AddBall(&world, peVec2(0.0f, 4.0f), 0.25f);
        disc->SetLinearVelocity(peVec2(0.0f, -300.0f));
        peSolverTest::StepWorld(&world, 30);
        EXPECT_GT(disc->GetPosition().y, 0.0f) << "the disc passed through the ground";
        EXPECT_LT(disc->GetPosition().y, 1.0f);
        EXPECT_NEAR(0.5f, resting->GetPosition().y, 0.05f) << "the resting box left the ground";
    }
}

// Like every call that changes the world, the shift is refused inside a step: a callback
// that tries it trips the assertion (debug builds) and the world stays where it was.
class ShiftingListener : public peContactListener
{
public:
    explicit ShiftingListener(peWorld* world) : m_world(world) {}
    void BeginContact(peContact* contact) override
    {
        peNotUsed(contact);
        m_world->ShiftOrigin(peVec2(100.0f, 0.0f));
    }

private:
    peWorld* m_world;
};

bool CountAssert(const char* condition, const char* message, const char* file, int line, void* context)
{
    peNotUsed(condition);
    peNotUsed(message);
    peNotUsed(file);
    peNotUsed(line);
    ++*static_cast<int32*>(context);
    return false;
}

TEST(ShiftOrigin, InsideACallbackIsRefused)
{
    peWorld world(peVec2(0.0f, -10.0f));
    ShiftingListener listener(&world);
    world.SetContactListener(&listener);
    peBody* ground = AddGround(&world, peVec2(0.0f, 0.0f));
    peBody* box = AddBox(&world, peVec2(0.0f, 0.49f), 0.5f, 0.5f);
    int32 asserts = 0;
    peSetAssertFunction(CountAssert, &asserts);
    world.Step(timeStep, 8, 3);
    peSetAssertFunction(nullptr);
#if defined(NDEBUG)
    EXPECT_EQ(0, asserts);
#else
    EXPECT_GE(asserts, 1) << "the refusal was not asserted";
#endif
    EXPECT_EQ(0.0f, ground->GetPosition().x) << "the world moved inside the step";
    EXPECT_NEAR(0.0f, box->GetPosition().x, 0.01f);
    EXPECT_EQ(nullptr, world.FindBrokenInvariant());
}

} // namespace
