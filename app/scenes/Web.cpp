/*
 * Hangs boxes in a ring of springy distance joints described by a table, then lets keys take it
 * apart. The body and joint arrays are the shared state: a null slot means that object is gone,
 * and the keys pick the first slot that is not null. Joints can also vanish along with a body or
 * through a world restore, so JointDestroyed and WorldRestored clear their slots too.
 */
#include "app/scenes/Web.h"

#include "app/framework/SceneKit.h"
#include "engine/dynamics/joints/peDistanceJoint.h"

namespace
{
// One joint of the web: its two bodies by index (-1 for the ground) and its anchors in their
// frames.
struct Strand
{
    int32 bodyA;
    int32 bodyB;
    peVec2 localAnchorA;
    peVec2 localAnchorB;
};

// The first four rows tie a corner of each box to the ground, the other four link the boxes
// 0-1-2-3-0 through the middles of facing sides. Only bodyA may be -1, because bodyB is used as an
// index unchecked. Row order is also the order in which 'j' removes joints.
const Strand s_strands[Web::e_jointCount] = {
    {-1, 0, peVec2(-10.0f, 0.0f), peVec2(-0.5f, -0.5f)},
    {-1, 1, peVec2(10.0f, 0.0f), peVec2(0.5f, -0.5f)},
    {-1, 2, peVec2(10.0f, 20.0f), peVec2(0.5f, 0.5f)},
    {-1, 3, peVec2(-10.0f, 20.0f), peVec2(-0.5f, 0.5f)},
    {0, 1, peVec2(0.5f, 0.0f), peVec2(-0.5f, 0.0f)},
    {1, 2, peVec2(0.0f, 0.5f), peVec2(0.0f, -0.5f)},
    {2, 3, peVec2(-0.5f, 0.0f), peVec2(0.5f, 0.0f)},
    {3, 0, peVec2(0.0f, -0.5f), peVec2(0.0f, 0.5f)},
};

// Returns the address of the slot rather than the object, so the caller can null it after
// destroying what it points to; null when every slot is empty.
template <typename T> T** FirstRemaining(T** items, int32 count)
{
    for (int32 i = 0; i < count; ++i)
    {
        if (items[i] != nullptr)
        {
            return items + i;
        }
    }
    return nullptr;
}
} // namespace

Web::Web()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    const peVec2 positions[e_bodyCount] = {peVec2(-5.0f, 5.0f), peVec2(5.0f, 5.0f),
                                           peVec2(5.0f, 15.0f), peVec2(-5.0f, 15.0f)};
    for (int32 i = 0; i < e_bodyCount; ++i)
    {
        m_bodies[i] = MakeBody(m_world, pe_dynamicBody, positions[i]);
        AddBox(m_bodies[i], 0.5f, 0.5f, 5.0f);
    }

    for (int32 i = 0; i < e_jointCount; ++i)
    {
        const Strand& strand = s_strands[i];
        peDistanceJointDef jd;
        jd.frequencyHz = 2.0f;
        jd.dampingRatio = 0.0f;
        jd.bodyA = strand.bodyA < 0 ? ground : m_bodies[strand.bodyA];
        jd.bodyB = m_bodies[strand.bodyB];
        jd.localAnchorA = strand.localAnchorA;
        jd.localAnchorB = strand.localAnchorB;
        peVec2 p1 = jd.bodyA->GetWorldPoint(jd.localAnchorA);
        peVec2 p2 = jd.bodyB->GetWorldPoint(jd.localAnchorB);
        // The rest length is the distance at creation, so no joint starts stretched: row 0 runs
        // from (-10, 0) to (-5.5, 4.5), about 6.36, and row 4 spans 9. The bodies must therefore
        // already be in place.
        jd.length = (p2 - p1).Length();
        m_joints[i] = m_world->CreateJoint(&jd);
    }
}

void Web::Keyboard(unsigned char key)
{
    switch (key)
    {
    case 'b':
        // The world destroys the body's joints too and reports each through JointDestroyed.
        if (peBody** body = FirstRemaining(m_bodies, e_bodyCount))
        {
            m_world->DestroyBody(*body);
            *body = nullptr;
        }
        break;

    case 'j':
        if (peJoint** joint = FirstRemaining(m_joints, e_jointCount))
        {
            m_world->DestroyJoint(*joint);
            *joint = nullptr;
        }
        break;

    default:
        break;
    }
}

void Web::JointDestroyed(peJoint* joint)
{
    for (int32 i = 0; i < e_jointCount; ++i)
    {
        // Deleting box 0 first, for example, empties slots 0, 4 and 7. A joint that is in no slot
        // changes nothing.
        if (m_joints[i] == joint)
        {
            m_joints[i] = nullptr;
            break;
        }
    }
}

void Web::Step(Settings* settings)
{
    Test::Step(settings);
    DrawTextLine("This demonstrates a soft distance joint.");
    DrawTextLine("Press: (b) to delete a body, (j) to delete a joint");
}

void Web::WorldRestored()
{
    // Joints broken after the snapshot are back as new objects the scene does not know; the
    // ones it still names and the world lost are forgotten.
    for (peJoint*& joint : m_joints)
    {
        // The loop variable is a reference, so clearing it empties the array slot itself and 'j'
        // will pass over it.
        if (!HasJoint(joint))
        {
            joint = nullptr;
        }
    }
}
