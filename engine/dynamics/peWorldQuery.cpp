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

// Keeps the nearest hit so far and clips the ray there, so that farther leaves are skipped.
class peClosestHitCallback : public peRayCastCallback
{
public:
    peClosestHitCallback(uint16 maskBits, peRayCastHit* hit) : m_maskBits(maskBits), m_hit(hit) {}

    float32 ReportFixture(peFixture* fixture, const peVec2& point, const peVec2& normal,
                          float32 fraction) override
    {
        if (fixture->IsSensor() || (fixture->GetFilterData().categoryBits & m_maskBits) == 0)
        {
            return -1.0f;
        }
        m_hit->fixture = fixture;
        m_hit->point = point;
        m_hit->normal = normal;
        m_hit->fraction = fraction;
        m_found = true;
        return fraction;
    }

    bool Found() const { return m_found; }

private:
    uint16 m_maskBits;
    peRayCastHit* m_hit;
    bool m_found = false;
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

bool peWorld::RayCastClosest(const peVec2& point1, const peVec2& point2, peRayCastHit* hit,
                             uint16 maskBits) const
{
    peRayCastHit closest;
    peClosestHitCallback callback(maskBits, &closest);
    RayCast(&callback, point1, point2);
    if (callback.Found())
    {
        *hit = closest;
    }
    return callback.Found();
}
