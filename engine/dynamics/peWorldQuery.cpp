// The world's box queries and ray casts over the broad-phase tree.

#include "engine/collision/peRayCast.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"
#include "engine/dynamics/peWorldCallbacks.h"

namespace
{

// Turns tree leaves into fixtures for a peQueryCallback.
struct peWorldQueryWrapper
{
    bool QueryCallback(int32 proxyId)
    {
        peChildProxy* proxy = static_cast<peChildProxy*>(broadPhase->GetProxyData(proxyId));
        return callback->ReportFixture(proxy->fixture);
    }

    const peBroadPhase* broadPhase;
    peQueryCallback* callback;
};

// Casts the ray against the shape child of each candidate leaf.
struct peWorldRayCastWrapper
{
    float32 RayCastProxy(const peRayCastInput& input, int32 proxyId)
    {
        peChildProxy* proxy = static_cast<peChildProxy*>(broadPhase->GetProxyData(proxyId));
        peFixture* fixture = proxy->fixture;
        int32 index = proxy->childIndex;

        peRayCastOutput output;
        bool hit = fixture->RayCast(&output, input, index);
        if (hit)
        {
            float32 fraction = output.fraction;
            peVec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
            return callback->ReportFixture(fixture, point, output.normal, fraction);
        }

        // A miss leaves the ray as it is.
        return input.maxFraction;
    }

    const peBroadPhase* broadPhase;
    peRayCastCallback* callback;
};

} // namespace

void peWorld::QueryAABB(peQueryCallback* callback, const peAABB& box) const
{
    // Destroying a fixture from the callback would free tree nodes the query still holds.
    ReportScope lock(this);
    peWorldQueryWrapper wrapper;
    wrapper.broadPhase = &m_contactManager.m_broadPhase;
    wrapper.callback = callback;
    m_contactManager.m_broadPhase.Query(&wrapper, box);
}

void peWorld::RayCast(peRayCastCallback* callback, const peVec2& point1, const peVec2& point2) const
{
    ReportScope lock(this);
    peWorldRayCastWrapper wrapper;
    wrapper.broadPhase = &m_contactManager.m_broadPhase;
    wrapper.callback = callback;

    peRayCastInput input;
    input.maxFraction = 1.0f;
    input.p1 = point1;
    input.p2 = point2;
    m_contactManager.m_broadPhase.RayCast(&wrapper, input);
}
