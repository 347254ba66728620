/*
 * Builds a chain reaction in the constructor and leaves the rest to the world's stepping. Static
 * parts hang on the ground, shelf, ramp and post, while the moving ones are joined by pins and one
 * distance joint. The positions depend on each other, so moving one part usually means moving
 * those it touches or strikes. The lever has to exist before the stick is tied to it, and the
 * bucket before its lid.
 */
#include "app/scenes/Dominos.h"

#include "app/framework/SceneKit.h"
#include "engine/dynamics/joints/peDistanceJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"

namespace
{
// The box is offset within the body's own frame, so several calls can build one compound body, as
// the bucket's floor and two walls do.
peFixture* AddPlacedBox(peBody* body, float32 hx, float32 hy, const peVec2& center, float32 density,
                        float32 friction)
{
    pePolygonShape box;
    box.SetAsBox(hx, hy, center, 0.0f);
    peFixtureDef fd;
    fd.shape = &box;
    fd.density = density;
    fd.friction = friction;
    return body->CreateFixture(&fd);
}

// Every pin of the scene lets its two bodies touch: the lever rests on the ground it is
// pinned to.
peJoint* Pin(peWorld* world, peBody* bodyA, peBody* bodyB, const peVec2& anchor)
{
    peRevoluteJointDef jd;
    jd.Initialize(bodyA, bodyB, anchor);
    jd.collideConnected = true;
    return world->CreateJoint(&jd);
}
} // namespace

Dominos::Dominos()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    peBody* shelf = MakeBody(m_world, pe_staticBody, peVec2(-1.5f, 10.0f));
    AddBox(shelf, 6.0f, 0.25f, 0.0f);

    for (int32 i = 0; i < e_dominoCount; ++i)
    {
        // The shelf's top is at 10 + 0.25 = 10.25, so a domino of half height 1 stands on it at
        // 11.25.
        m_dominoes[i] = MakeBody(m_world, pe_dynamicBody, peVec2(-6.0f + 1.0f * i, 11.25f));
        AddPlacedBox(m_dominoes[i], 0.1f, 1.0f, peVec2_zero, 20.0f, 0.1f);
    }

    {
        pePolygonShape ramp;
        ramp.SetAsBox(7.0f, 0.25f, peVec2_zero, 0.3f);
        MakeBody(m_world, pe_staticBody, peVec2(1.0f, 6.0f))->CreateFixture(&ramp, 0.0f);
    }

    peBody* post = MakeBody(m_world, pe_staticBody, peVec2(-7.0f, 4.0f));
    AddBox(post, 0.25f, 1.5f, 0.0f);

    {
        peBodyDef bd;
        bd.type = pe_dynamicBody;
        bd.position.Set(-0.9f, 1.0f);
        bd.angle = -0.15f;
        m_lever = m_world->CreateBody(&bd);
        AddBox(m_lever, 6.0f, 0.125f, 10.0f);
        Pin(m_world, ground, m_lever, peVec2(-2.0f, 1.0f));
    }

    m_weight = MakeBody(m_world, pe_dynamicBody, peVec2(-10.0f, 15.0f));
    AddBox(m_weight, 0.25f, 0.25f, 10.0f);
    // The weight starts level with its pin, 3 to the left, and swings down. Over the first domino
    // at x = -6 its centre is at about y = 12.17, just below the domino's top at 12.25.
    Pin(m_world, post, m_weight, peVec2(-7.0f, 15.0f));

    m_bucket = MakeBody(m_world, pe_dynamicBody, peVec2(6.5f, 3.0f));
    AddPlacedBox(m_bucket, 1.0f, 0.1f, peVec2(0.0f, -0.9f), 10.0f, 0.1f);
    AddPlacedBox(m_bucket, 0.1f, 1.0f, peVec2(-0.9f, 0.0f), 10.0f, 0.1f);
    AddPlacedBox(m_bucket, 0.1f, 1.0f, peVec2(0.9f, 0.0f), 10.0f, 0.1f);
    // The pin sits 0.5 left of the bucket's centre, on its underside, and the stick's top at y = 2
    // supports the right part.
    Pin(m_world, ground, m_bucket, peVec2(6.0f, 2.0f));

    peBody* lid = MakeBody(m_world, pe_dynamicBody, peVec2(6.5f, 4.1f));
    AddBox(lid, 1.0f, 0.1f, 30.0f);
    Pin(m_world, m_bucket, lid, peVec2(7.5f, 4.0f));

    {
        peBody* stick = MakeBody(m_world, pe_dynamicBody, peVec2(7.4f, 1.0f));
        AddBox(stick, 0.1f, 1.0f, 10.0f);

        peDistanceJointDef jd;
        jd.bodyA = m_lever;
        jd.bodyB = stick;
        jd.localAnchorA.Set(6.0f, 0.0f);
        jd.localAnchorB.Set(0.0f, -1.0f);
        peVec2 d = stick->GetWorldPoint(jd.localAnchorB) - m_lever->GetWorldPoint(jd.localAnchorA);
        // Measuring the gap in the starting pose, about 2.37, lets the joint begin unstretched.
        jd.length = d.Length();
        jd.frequencyHz = 0.0f;
        jd.collideConnected = false;
        m_world->CreateJoint(&jd);
    }

    const float32 ballX[4] = {5.9f, 6.3f, 6.7f, 7.1f};
    for (float32 x : ballX)
    {
        // Radius 0.2 at 0.4 spacing exactly fills the bucket between its inner walls at 5.7 and
        // 7.3.
        AddCircle(MakeBody(m_world, pe_dynamicBody, peVec2(x, 2.4f)), 0.2f, 10.0f);
    }
}
