// A joint pass whose result leaves the range of single precision (a system no body can
// satisfy, a singular matrix, impulses without bound) must not write it: the bodies keep
// their last finite state. Where every result is finite nothing changes, which the golden
// checksums guard.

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
#include "tests/dynamics/joints/peJointTestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using peJointTest::HandSolver;

// One joint kind under test. A builder is handed the same three bodies whatever the kind and uses
// the ones it needs; only Mouse and Gear touch the ground.
struct GuardCase
{
    const char* name;
    peJoint* (*build)(peWorld* world, peBody* ground, peBody* a, peBody* b);
};

// Pins the two bodies at the midpoint between them. Limit and motor are both switched on so that
// their impulses are computed along with the pin's.
peJoint* Revolute(peWorld* world, peBody*, peBody* a, peBody* b)
{
    peRevoluteJointDef def;
    def.Initialize(a, b, peVec2(1.0f, 0.0f));
    def.enableLimit = true;
    def.enableMotor = true;
    def.maxMotorTorque = 10.0f;
    return world->CreateJoint(&def);
}

peJoint* Prismatic(peWorld* world, peBody*, peBody* a, peBody* b)
{
    pePrismaticJointDef def;
    // The axis is oblique but already of unit length (0.36 + 0.64 = 1), so both of its components
    // take part in the products that overflow.
    def.Initialize(a, b, peVec2(1.0f, 0.0f), peVec2(0.6f, 0.8f));
    def.enableLimit = true;
    def.enableMotor = true;
    def.maxMotorForce = 10.0f;
    return world->CreateJoint(&def);
}

peJoint* Weld(peWorld* world, peBody*, peBody* a, peBody* b)
{
    peWeldJointDef def;
    def.Initialize(a, b, peVec2(1.0f, 0.0f));
    return world->CreateJoint(&def);
}

peJoint* Wheel(peWorld* world, peBody*, peBody* a, peBody* b)
{
    peWheelJointDef def;
    // The anchor is b's own position and the axis is vertical, at right angles to the line between
    // the bodies.
    def.Initialize(a, b, b->GetPosition(), peVec2(0.0f, 1.0f));
    return world->CreateJoint(&def);
}

peJoint* Distance(peWorld* world, peBody*, peBody* a, peBody* b)
{
    peDistanceJointDef def;
    def.Initialize(a, b, a->GetPosition(), b->GetPosition());
    return world->CreateJoint(&def);
}

peJoint* Rope(peWorld* world, peBody*, peBody* a, peBody* b)
{
    peRopeJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA.SetZero();
    def.localAnchorB.SetZero();
    // The bodies start 2 m apart, so the rope is 1 m too long from the start and its constraint
    // has something to correct.
    def.maxLength = 1.0f;
    return world->CreateJoint(&def);
}

peJoint* Friction(peWorld* world, peBody*, peBody* a, peBody* b)
{
    peFrictionJointDef def;
    def.Initialize(a, b, peVec2(1.0f, 0.0f));
    def.maxForce = 10.0f;
    def.maxTorque = 10.0f;
    return world->CreateJoint(&def);
}

peJoint* Pulley(peWorld* world, peBody*, peBody* a, peBody* b)
{
    pePulleyJointDef def;
    // Both ground anchors sit 5 m above their bodies, so with ratio 1.5 the combined length is 5 +
    // 1.5 · 5 = 12.5.
    def.Initialize(a, b, peVec2(0.0f, 5.0f), peVec2(2.0f, 5.0f), a->GetPosition(), b->GetPosition(), 1.5f);
    return world->CreateJoint(&def);
}

peJoint* Mouse(peWorld* world, peBody* ground, peBody*, peBody* b)
{
    peMouseJointDef def;
    def.bodyA = ground;
    def.bodyB = b;
    // Half a metre to the left of b, at (1.5, 0), so there is an error to pull on even before the
    // velocities are changed.
    def.target = b->GetPosition() - peVec2(0.5f, 0.0f);
    // High enough that the force limit does not keep the impulses small.
    def.maxForce = 1.0e6f;
    return world->CreateJoint(&def);
}

// A gear couples two existing joints, so both hinges have to be created first and each ties one
// moving body to the ground. Only the gear is returned: the test runs its passes alone, without
// those of the hinges.
peJoint* Gear(peWorld* world, peBody* ground, peBody* a, peBody* b)
{
    peRevoluteJointDef hinge;
    hinge.Initialize(ground, a, a->GetPosition());
    peRevoluteJointDef other;
    other.Initialize(ground, b, b->GetPosition());
    peGearJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.joint1 = world->CreateJoint(&hinge);
    def.joint2 = world->CreateJoint(&other);
    def.ratio = 3.0f;
    return world->CreateJoint(&def);
}

// Builds a fresh world for each joint kind: a static ground and body a, both at the origin, and
// body b 2 m to the right. The case's builder runs last because it needs all three bodies.
class JointGuard : public ::testing::TestWithParam<GuardCase>
{
protected:
    JointGuard() : world(peVec2(0.0f, -10.0f))
    {
        ground = peJointTest::AddBareBody(&world, peVec2(0.0f, 0.0f));
        a = peJointTest::AddBareBody(&world, peVec2(0.0f, 0.0f), pe_dynamicBody);
        b = peJointTest::AddBareBody(&world, peVec2(2.0f, 0.0f), pe_dynamicBody);
        joint = GetParam().build(&world, ground, a, b);
    }

    // Looks for infinity and NaN in what the solver works on. One index serves both arrays because
    // HandSolver pushes one position and one velocity per body.
    static bool AllFinite(const HandSolver& solver)
    {
        for (size_t i = 0; i < solver.velocities.size(); ++i)
        {
            if (!solver.velocities[i].v.IsValid() || !peIsValid(solver.velocities[i].w) ||
                !solver.positions[i].c.IsValid() || !peIsValid(solver.positions[i].a))
            {
                return false;
            }
        }
        return true;
    }

    peWorld world;
    peBody* ground;
    peBody* a;
    peBody* b;
    peJoint* joint;
};

// Velocities and positions at the edge of the range: every pass computes with them
// something beyond it (relative velocities, position errors, their impulses).
TEST_P(JointGuard, PassesBeyondTheFloatRangeLeaveTheBodiesFinite)
{
    ASSERT_NE(nullptr, joint);
    // This order fixes the indices used below: 0 is the ground, 1 is a and 2 is b.
    HandSolver solver({ground, a, b});
    // Prepares the joint from ordinary values, so the extreme numbers set afterwards meet the
    // solving passes and not this setup.
    joint->InitVelocityConstraints(solver.Data(false));
    ASSERT_TRUE(AllFinite(solver));

    // Just below the largest float, about 3.4e38, so it is finite itself; opposite signs on the
    // two bodies make their difference 6e38, which overflows to infinity.
    const float32 edge = 3.0e38f;
    solver.velocities[1].v.Set(-edge, edge);
    solver.velocities[1].w = -edge;
    solver.velocities[2].v.Set(edge, -edge);
    solver.velocities[2].w = edge;
    // Repeated because the impulse accumulated in one pass feeds the next.
    for (int32 i = 0; i < 8; ++i)
    {
        joint->SolveVelocityConstraints(solver.Data(false));
    }
    EXPECT_TRUE(AllFinite(solver)) << "a velocity pass wrote a value that is not finite";

    solver.positions[1].c.Set(-edge, edge);
    solver.positions[2].c.Set(edge, -edge);
    // Finite, but an extreme relative angle, since a's angle was left at its starting value.
    solver.positions[2].a = 1.0e30f;
    for (int32 i = 0; i < 3; ++i)
    {
        joint->SolvePositionConstraints(solver.Data(false));
    }
    EXPECT_TRUE(AllFinite(solver)) << "a position pass wrote a value that is not finite";

    // The next step warm-starts with what the passes accumulated.
    joint->InitVelocityConstraints(solver.Data(true));
    EXPECT_TRUE(AllFinite(solver)) << "warm starting wrote a value that is not finite";
}

// One row per builder above; a new joint kind needs both a builder and a row here.
const GuardCase k_guardCases[] = {
    {"revolute", Revolute}, {"prismatic", Prismatic}, {"weld", Weld},     {"wheel", Wheel},
    {"distance", Distance}, {"rope", Rope},           {"pulley", Pulley}, {"mouse", Mouse},
    {"friction", Friction}, {"gear", Gear},
};

INSTANTIATE_TEST_SUITE_P(Kinds, JointGuard, ::testing::ValuesIn(k_guardCases), peSolverTest::CaseName());

} // namespace
