#ifndef PE_JOINT_TEST_WORLD_H
#define PE_JOINT_TEST_WORLD_H

// World builders and a hand-driven solver shared by the joint tests.

#include "engine/common/peStackAllocator.h"
#include "engine/dynamics/joints/peJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peIsland.h"
#include "engine/dynamics/peWorld.h"
#include "tests/dynamics/peSolverTestWorlds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace peJointTest
{

using peSolverTest::AddBall;
using peSolverTest::AddBox;
using peSolverTest::StepWorld;
using peSolverTest::timeStep;

constexpr float32 twoPi = 6.2831855f;

/// A body of any type without fixtures; dynamic bodies get the default mass of 1 kg.
inline peBody* AddBareBody(peWorld* world, const peVec2& position, peBodyType type = pe_staticBody,
                           float32 angle = 0.0f)
{
    peBodyDef bd;
    bd.type = type;
    bd.position = position;
    bd.angle = angle;
    return world->CreateBody(&bd);
}

/// A world with gravity (0, −10) and a fixture-less static ground body at the origin.
class JointWorld : public ::testing::Test
{
protected:
    JointWorld() : world(peVec2(0.0f, -10.0f)) { ground = AddBareBody(&world, peVec2(0.0f, 0.0f)); }

    template <typename Joint> Joint* Create(const peJointDef& def)
    {
        return static_cast<Joint*>(world.CreateJoint(&def));
    }

    void Step(int32 count = 1) { StepWorld(&world, count); }

    peWorld world;
    peBody* ground;
};

/// Runs a joint's solver operations by hand over its two bodies (or more, for the
/// gear), with arrays filled from the bodies' current state.
class HandSolver
{
public:
    explicit HandSolver(const std::vector<peBody*>& bodies)
        : m_island(static_cast<int32>(bodies.size()), 0, 1, &m_stack, nullptr)
    {
        for (peBody* body : bodies)
        {
            m_island.Add(body);
            peSolverPosition position;
            position.c = body->GetWorldCenter();
            position.a = body->GetAngle();
            positions.push_back(position);
            peSolverVelocity velocity;
            velocity.v = body->GetLinearVelocity();
            velocity.w = body->GetAngularVelocity();
            velocities.push_back(velocity);
        }
    }

    /// The solver data of one step of length dt.
    peSolverData Data(bool warmStarting, float32 dtRatio = 1.0f, float32 dt = timeStep)
    {
        peSolverData data;
        data.step.dt = dt;
        data.step.inv_dt = dt > 0.0f ? 1.0f / dt : 0.0f;
        data.step.dtRatio = dtRatio;
        data.step.velocityIterations = 8;
        data.step.positionIterations = 3;
        data.step.warmStarting = warmStarting;
        data.positions = positions.data();
        data.velocities = velocities.data();
        return data;
    }

    std::vector<peSolverPosition> positions;
    std::vector<peSolverVelocity> velocities;

private:
    peStackAllocator m_stack;
    peIsland m_island;
};

/// Captures what peLog prints while the callable runs.
template <typename Callable> std::string CaptureLog(Callable callable)
{
    fflush(stdout);
    ::testing::internal::CaptureStdout();
    callable();
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

/// Whether both components are finite.
inline bool IsFinite(const peVec2& v)
{
    return v.IsValid();
}

} // namespace peJointTest

#endif
