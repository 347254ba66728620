#ifndef PE_WORLD_TEST_KIT_H
#define PE_WORLD_TEST_KIT_H

// Listeners that record what the world tells them, shared by the world tests.

#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/peWorldCallbacks.h"
#include "tests/dynamics/peSolverTestWorlds.h"

#include <string>
#include <vector>

namespace peWorldTest
{

using peSolverTest::AddBall;
using peSolverTest::AddBox;
using peSolverTest::AddGroundEdge;
using peSolverTest::StepWorld;
using peSolverTest::timeStep;

/// One contact event as a listener saw it.
struct ContactEvent
{
    std::string kind; ///< "begin", "end", "pre" or "post"
    peContact* contact;
    int32 pointCount; ///< manifold points at the time of the event
};

/// Records every contact event in order.
class RecordingListener : public peContactListener
{
public:
    void BeginContact(peContact* contact) override { Record("begin", contact); }
    void EndContact(peContact* contact) override { Record("end", contact); }
    void PreSolve(peContact* contact, const peManifold* oldManifold) override
    {
        peNotUsed(oldManifold);
        Record("pre", contact);
    }
    void PostSolve(peContact* contact, const peContactImpulse* impulse) override
    {
        peNotUsed(impulse);
        Record("post", contact);
    }

    /// The kinds of the recorded events, in order.
    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> kinds;
        for (const ContactEvent& event : events)
        {
            kinds.push_back(event.kind);
        }
        return kinds;
    }

    int32 Count(const std::string& kind) const
    {
        int32 count = 0;
        for (const ContactEvent& event : events)
        {
            count += event.kind == kind ? 1 : 0;
        }
        return count;
    }

    std::vector<ContactEvent> events;

private:
    void Record(const char* kind, peContact* contact)
    {
        events.push_back({kind, contact, contact->GetManifold()->pointCount});
    }
};

/// A dynamic body with one circle fixture built from fd (fd.shape is set here).
inline peBody* AddBallWith(peWorld* world, const peVec2& position, float32 radius, peFixtureDef fd,
                           peBodyType type = pe_dynamicBody)
{
    peBodyDef bd;
    bd.type = type;
    bd.position = position;
    peBody* body = world->CreateBody(&bd);
    peCircleShape circle;
    circle.m_radius = radius;
    fd.shape = &circle;
    body->CreateFixture(&fd);
    return body;
}

} // namespace peWorldTest

#endif
