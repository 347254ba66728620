// Moving the world's origin: everything held in world coordinates moves by the same
// amount, and nothing that depends only on relative positions is touched, so contacts,
// their warm-starting impulses and the broad-phase's pairs carry on as they were.

#include "engine/dynamics/joints/peJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"

void peWorld::ShiftOrigin(const peVec2& newOrigin)
{
    peAssert(!IsLocked(), "ShiftOrigin is refused while the world is locked (inside a step or a callback)");
    if (IsLocked())
    {
        return;
    }

    for (peBody* b = m_bodyList; b != nullptr; b = b->m_next)
    {
        b->m_xf.p -= newOrigin;
        b->m_sweep.c0 -= newOrigin;
        b->m_sweep.c -= newOrigin;

        // The proxies' own boxes move with the tree's fat boxes, by the same rounded
        // subtraction, so each fat box still holds its fixture's box.
        for (peFixture* f = b->m_fixtureList; f != nullptr; f = f->m_next)
        {
            for (int32 i = 0; i < f->m_proxyCount; ++i)
            {
                f->m_proxies[i].aabb.lowerBound -= newOrigin;
                f->m_proxies[i].aabb.upperBound -= newOrigin;
            }
        }
    }

    for (peJoint* j = m_jointList; j != nullptr; j = j->m_next)
    {
        j->ShiftOrigin(newOrigin);
    }

    m_contactManager.m_broadPhase.ShiftOrigin(newOrigin);
}
