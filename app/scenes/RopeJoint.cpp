#include "app/scenes/RopeJoint.h"

#include "app/framework/SceneKit.h"

RopeJoint::RopeJoint()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    const int32 linkCount = 10;
    const float32 y = 15.0f;

    // The box alone is in category 2 and every mask leaves that category out, so the box
    // swings through the links while both still rest on the ground.
    pePolygonShape linkShape;
    linkShape.SetAsBox(0.5f, 0.125f);
    peFixtureDef link;
    link.shape = &linkShape;
    link.density = 20.0f;
    link.friction = 0.2f;
    link.filter.categoryBits = 0x0001;
    link.filter.maskBits = 0xFFFF & ~0x0002;

    peBody* last = MakeLinkedRow(m_world, ground, link, peVec2(0.5f, y), peVec2(0.0f, y),
                                 peVec2(1.0f, 0.0f), linkCount - 1);

    peBodyDef bd;
    bd.type = pe_dynamicBody;
    bd.position.Set(float32(linkCount - 1), y);
    bd.angularDamping = 0.4f;
    peBody* box = m_world->CreateBody(&bd);
    pePolygonShape boxShape;
    boxShape.SetAsBox(1.5f, 1.5f);
    peFixtureDef heavy = link;
    heavy.shape = &boxShape;
    heavy.density = 100.0f;
    heavy.filter.categoryBits = 0x0002;
    box->CreateFixture(&heavy);
    AddRevoluteJoint(m_world, last, box, peVec2(float32(linkCount - 1), y));

    // Just longer than the chain, measured from its top anchor to the box's centre.
    m_ropeDef.bodyA = ground;
    m_ropeDef.bodyB = box;
    m_ropeDef.localAnchorA.Set(0.0f, y);
    m_ropeDef.localAnchorB.SetZero();
    m_ropeDef.maxLength = float32(linkCount) - 1.0f + 0.01f;
    m_rope = static_cast<peRopeJoint*>(m_world->CreateJoint(&m_ropeDef));
}

void RopeJoint::Keyboard(unsigned char key)
{
    if (key != 'j')
    {
        return;
    }

    if (m_rope != nullptr)
    {
        m_world->DestroyJoint(m_rope);
        m_rope = nullptr;
    }
    else
    {
        m_rope = static_cast<peRopeJoint*>(m_world->CreateJoint(&m_ropeDef));
    }
}

void RopeJoint::Step(Settings* settings)
{
    Test::Step(settings);
    DrawTextLine("Press (j) to toggle the rope joint.");
    if (m_rope != nullptr)
    {
        DrawTextLine("Rope ON");
    }
    else
    {
        DrawTextLine("Rope OFF");
    }
}

void RopeJoint::WorldRestored()
{
    // The rope is the scene's only rope joint, made or removed by its key.
    m_rope = nullptr;
    for (peJoint* joint = m_world->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        if (joint->GetType() == peJointKind::rope)
        {
            m_rope = static_cast<peRopeJoint*>(joint);
        }
    }
}
