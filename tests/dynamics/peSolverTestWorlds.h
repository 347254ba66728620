#ifndef PE_SOLVER_TEST_WORLDS_H
#define PE_SOLVER_TEST_WORLDS_H

// Small world builders shared by the island and contact solver tests.

#include "app/framework/SceneKit.h"
#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"
#include "engine/dynamics/solver/peSolverSettings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace peSolverTest
{

/// Names a parameterised case after its name field, as an identifier.
struct CaseName
{
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        std::string text = info.param.name;
        for (char& ch : text)
        {
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return text;
    }
};

constexpr float32 timeStep = 1.0f / 60.0f;
constexpr int32 velocityIterations = 8;
constexpr int32 positionIterations = 3;

/// Steps a world count times at 60 Hz with 8 velocity and 3 position iterations.
inline void StepWorld(peWorld* world, int32 count, int32 positionIters = positionIterations)
{
    for (int32 i = 0; i < count; ++i)
    {
        world->Step(timeStep, velocityIterations, positionIters);
    }
}

/// Each body's position and angle, in order: what two runs of one world are compared by.
inline std::vector<float32> PosesOf(const std::vector<peBody*>& bodies)
{
    std::vector<float32> poses;
    for (const peBody* body : bodies)
    {
        poses.push_back(body->GetPosition().x);
        poses.push_back(body->GetPosition().y);
        poses.push_back(body->GetAngle());
    }
    return poses;
}

/// Switches the world to the soft-step solver with its default settings.
inline void UseSoftStep(peWorld* world)
{
    peSolverSettings settings;
    settings.kind = peSolverKind::softStep;
    world->SetSolverSettings(settings);
}

/// A static body carrying the edge (−halfLength, 0)–(halfLength, 0).
inline peBody* AddGroundEdge(peWorld* world, float32 halfLength = 40.0f, float32 friction = 0.2f)
{
    peBodyDef bd;
    peBody* ground = world->CreateBody(&bd);
    peEdgeShape edge;
    edge.Set(peVec2(-halfLength, 0.0f), peVec2(halfLength, 0.0f));
    peFixtureDef fd;
    fd.shape = &edge;
    fd.friction = friction;
    ground->CreateFixture(&fd);
    return ground;
}

/// A dynamic box of the given half extents (metres) centred on its body origin.
inline peBody* AddBox(peWorld* world, const peVec2& position, float32 halfWidth, float32 halfHeight,
                      float32 density = 1.0f, float32 friction = 0.2f)
{
    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.position = position;
    peBody* body = world->CreateBody(&bd);
    pePolygonShape box;
    box.SetAsBox(halfWidth, halfHeight);
    peFixtureDef fd;
    fd.shape = &box;
    fd.density = density;
    fd.friction = friction;
    body->CreateFixture(&fd);
    return body;
}

/// A dynamic circle of the given radius (metres).
inline peBody* AddBall(peWorld* world, const peVec2& position, float32 radius,
                       float32 density = 1.0f, float32 restitution = 0.0f)
{
    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.position = position;
    peBody* body = world->CreateBody(&bd);
    peCircleShape circle;
    circle.m_radius = radius;
    peFixtureDef fd;
    fd.shape = &circle;
    fd.density = density;
    fd.restitution = restitution;
    body->CreateFixture(&fd);
    return body;
}

/// The "Pyramid" scene's stack on the scene's ground, built by the scene toolkit's builder:
/// rows of unit boxes of density 5, each row one box shorter, half a box to the right and
/// 1.25 higher.
inline std::vector<peBody*> AddPyramid(peWorld* world, int32 rows)
{
    AddGroundEdge(world);
    std::vector<peBody*> boxes;
    MakePyramid(world, rows, peVec2(-7.0f, 0.0f), 0.25f, &boxes);
    return boxes;
}

} // namespace peSolverTest

#endif
