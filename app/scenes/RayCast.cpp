/*
 * Casts a turning ray through static shapes and records and draws what it hits. Step picks a
 * callback by mode, and the value its ReportFixture returns steers the cast: -1 skips the fixture,
 * 0 ends the cast, a fraction shortens the ray to that hit, and 1 goes on at full length. Results
 * are copied from the callback into m_hits, which is rebuilt each frame.
 */
#include "app/scenes/RayCast.h"

#include "app/framework/Settings.h"
#include "engine/dynamics/peFixture.h"

namespace
{
// The first triangle is never hit.
bool IsIgnored(const peFixture* fixture)
{
    // The cast relies on all user data in this world pointing at an int32. A body without user
    // data is never ignored.
    const int32* index = static_cast<const int32*>(fixture->GetBody()->GetUserData());
    return index != nullptr && *index == 0;
}

} // namespace

bool RayCastHitCallback::Keep(peFixture* fixture, const peVec2& point, const peVec2& normal)
{
    if (IsIgnored(fixture))
    {
        return false;
    }
    m_hit = true;
    m_point = point;
    m_normal = normal;
    m_fixture = fixture;
    return true;
}

float32 RayCastClosestCallback::ReportFixture(peFixture* fixture, const peVec2& point,
                                              const peVec2& normal, float32 fraction)
{
    // Clipping the ray at each hit leaves the nearest one last.
    return Keep(fixture, point, normal) ? fraction : -1.0f;
}

float32 RayCastAnyCallback::ReportFixture(peFixture* fixture, const peVec2& point,
                                          const peVec2& normal, float32 fraction)
{
    peNotUsed(fraction);
    return Keep(fixture, point, normal) ? 0.0f : -1.0f;
}

float32 RayCastMultipleCallback::ReportFixture(peFixture* fixture, const peVec2& point,
                                               const peVec2& normal, float32 fraction)
{
    peNotUsed(fraction);
    if (IsIgnored(fixture))
    {
        return -1.0f;
    }
    peAssert(m_count < e_maxCount, "the cast goes on past the last kept hit");
    m_points[m_count] = point;
    m_normals[m_count] = normal;
    m_fixtures[m_count] = fixture;
    ++m_count;
    // The third hit returns 0 and ends the cast, which keeps m_count within the arrays.
    return m_count == e_maxCount ? 0.0f : 1.0f;
}

RayCast::RayCast()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    m_angle = 0.0f;
    m_mode = e_closest;
    m_hits = Hits();
}

void RayCast::Keyboard(unsigned char key)
{
    int32 index = ShapeDropper::ShapeIndexOfKey(key);
    if (index >= 0)
    {
        // Dropped shapes are static: they stay where they appear.
        int32 slot = m_dropper.GetSlot();
        // The body gets a pointer to this element, not the number, so the slot is read before the
        // drop and each slot has its own element.
        m_userData[slot] = index;
        peBodyDef bd;
        float32 x = RandomFloat(-10.0f, 10.0f);
        float32 y = RandomFloat(0.0f, 20.0f);
        bd.position.Set(x, y);
        bd.userData = m_userData + slot;
        m_dropper.Drop(m_world, bd, index, 0.0f);
    }
    else if (key == 'd')
    {
        m_dropper.DestroyFirst(m_world);
    }
    else if (key == 'm')
    {
        // Wraps from e_multiple back to e_closest.
        m_mode = Mode((m_mode + 1) % 3);
    }
}

void RayCast::Step(Settings* settings)
{
    // Taken before Test::Step, so changes that call makes to the settings cannot affect it.
    bool advanceRay = settings->paused == 0 || settings->stepOnce;

    Test::Step(settings);
    DrawTextLine("Press 1-5 to drop stuff, m to change the mode");
    DrawTextLine("Mode = %d", int32(m_mode));

    const float32 length = 11.0f;
    peVec2 p1(0.0f, 10.0f);
    peVec2 d(length * cosf(m_angle), length * sinf(m_angle));
    peVec2 p2 = p1 + d;

    // Clearing first leaves a count of 0 when the ray hits nothing.
    m_hits = Hits();
    m_hits.p1 = p1;
    m_hits.p2 = p2;
    const peColor rayColor(0.8f, 0.8f, 0.8f);

    if (m_mode == e_multiple)
    {
        RayCastMultipleCallback callback;
        m_world->RayCast(&callback, p1, p2);
        m_renderer->DrawSegment(p1, p2, rayColor);
        for (int32 i = 0; i < callback.m_count; ++i)
        {
            DrawRayHit(m_renderer, p1, callback.m_points[i], callback.m_normals[i]);
            m_hits.points[i] = callback.m_points[i];
            m_hits.normals[i] = callback.m_normals[i];
            m_hits.fixtures[i] = callback.m_fixtures[i];
        }
        m_hits.count = callback.m_count;
    }
    else
    {
        RayCastClosestCallback closest;
        RayCastAnyCallback any;
        // Both callbacks share the base that stores the hit, so one pointer serves the cast and
        // the reading of the result.
        RayCastHitCallback* callback =
            m_mode == e_closest ? static_cast<RayCastHitCallback*>(&closest) : &any;
        m_world->RayCast(callback, p1, p2);
        if (callback->m_hit)
        {
            m_hits.count = 1;
            m_hits.points[0] = callback->m_point;
            m_hits.normals[0] = callback->m_normal;
            m_hits.fixtures[0] = callback->m_fixture;
            DrawRayHit(m_renderer, p1, callback->m_point, callback->m_normal);
        }
        else
        {
            m_renderer->DrawSegment(p1, p2, rayColor);
        }
    }

    // The angle moves on after the cast, so GetAngle gives the next frame's ray while m_hits holds
    // this one's. A full turn takes 360 / 0.25 = 1440 advancing frames.
    if (advanceRay)
    {
        m_angle += 0.004363323f; // a quarter degree
    }
}
