#ifndef PE_ISLAND_H
#define PE_ISLAND_H

#include "engine/common/peMath.h"
#include "engine/dynamics/joints/peJoint.h"
#include "engine/dynamics/peTimeStep.h"

class peBody;
class peContact;
class peContactListener;
class peJoint;
class peStackAllocator;
class peTimer;
struct peContactVelocityConstraint;

/// Bodies connected by touching contacts and joints, solved as one unit. The
/// island owns only its arrays, taken from the stack allocator at
/// construction and returned at destruction; capacities are the caller's
/// worst case and are not checked.
class PE_INTERNAL peIsland
{
public:
    peIsland(int32 bodyCapacity, int32 contactCapacity, int32 jointCapacity,
             peStackAllocator* allocator, peContactListener* listener);
    ~peIsland();

    peIsland(const peIsland&) = delete;
    peIsland& operator=(const peIsland&) = delete;

    /// Empties the island; the arrays stay.
    void Clear()
    {
        m_bodyCount = m_firstBody;
        m_contactCount = 0;
        m_jointCount = 0;
    }

    /// Appends a body and sets its island index to its position here.
    void Add(peBody* body);
    void Add(peContact* contact);
    void Add(peJoint* joint);

    /// Advances the island by one step: integrates velocities, solves contacts
    /// and joints, integrates positions within the per-step limits, corrects
    /// positions, writes back, reports impulses and puts resting islands to
    /// sleep. Fills the profile's solve-init, velocity and position times (ms),
    /// read as laps of clock, which runs from where the caller's last timed work ended.
    /// Returns whether the island came to rest (it is then asleep, unless shared).
    bool Solve(peProfile* profile, const peTimeStep& step, const peVec2& gravity, bool allowSleep,
               peTimer* clock);

    /// Makes the island one of several solved at once, which share the world's static
    /// bodies: entries [0, staticSlots) belong to them, in the world's numbering, and are
    /// only read (the caller fills the positions and velocities of those this island
    /// touches). The island's own bodies follow, and it is left awake when it comes to rest:
    /// the caller puts it to sleep in the serial order.
    void ShareStaticBodies(int32 staticSlots)
    {
        m_firstBody = staticSlots;
        m_bodyCount = staticSlots;
        m_shared = true;
    }
    /// Reads a static body of a shared island into its slot, for this island's solve.
    void ReadStaticBody(const peBody* body);

    /// Resolves one time-of-impact event over the rest of the step. Only the
    /// bodies at island indices toiIndexA and toiIndexB are moved by the
    /// position correction; impulses are not kept for warm starting.
    void SolveTOI(const peTimeStep& subStep, int32 toiIndexA, int32 toiIndexB);

    /// Hands each contact's solved impulses to the listener's post-solve; nothing when null.
    void Report(const peContactVelocityConstraint* constraints);

    // The pieces another solver builds its step from, in the order it calls them. They touch
    // the island's own bodies only, never the shared static slots.

    /// Starts the step at the bodies' positions: copies them and their velocities into the
    /// solver arrays unchanged.
    void LoadBodies();
    /// Adds gravity, forces and damping over h seconds to the dynamic bodies' solver velocities.
    void IntegrateVelocities(float32 h, const peVec2& gravity);
    /// Moves every body by h times its solver velocity, within the per-step limits.
    void IntegratePositions(float32 h);
    /// Puts every body at the solved position and velocity.
    void WriteBackBodies();
    /// The same four for the bodies [first, end) only: parts of an island on several threads.
    void LoadBodies(int32 first, int32 end);
    void IntegrateVelocities(float32 h, const peVec2& gravity, int32 first, int32 end);
    void IntegratePositions(float32 h, int32 first, int32 end);
    void WriteBackBodies(int32 first, int32 end);
    /// Advances the bodies' rest timers by h; once every body has rested long enough and
    /// positionSolved says no correction is pending, puts the island to sleep (a shared
    /// island is left to its caller) and returns true.
    bool UpdateSleep(float32 h, bool positionSolved);
    /// The sleep timers of the bodies [first, end), one island of several solved as one;
    /// whether that island came to rest. Puts nothing to sleep.
    bool UpdateSleepTimes(float32 h, bool positionSolved, int32 first, int32 end);
    /// The solver's copy of a body's island index, centre, inverse mass and inertia.
    static peJointBodyCache CacheBody(const peBody* body);

    peStackAllocator* m_allocator;
    peContactListener* m_listener;

    peBody** m_bodies;
    peContact** m_contacts;
    peJoint** m_joints;

    peSolverPosition* m_positions;
    peSolverVelocity* m_velocities;

    int32 m_bodyCount;
    int32 m_jointCount;
    int32 m_contactCount;

    int32 m_bodyCapacity;
    int32 m_contactCapacity;
    int32 m_jointCapacity;
    /// Where the island's own bodies start: 0, or the static slots of a shared island.
    int32 m_firstBody = 0;
    /// Solved beside other islands: see ShareStaticBodies.
    bool m_shared = false;

private:
    /// Gravity, force and damping over h seconds added to one dynamic body's velocity: the
    /// same arithmetic for both solvers.
    static void IntegrateVelocity(const peBody* b, float32 h, const peVec2& gravity, peVec2* v,
                                  float32* w);
    /// Puts a body at the end of its sweep with the solved position and velocity.
    static void WriteBack(peBody* body, const peSolverPosition& position,
                          const peSolverVelocity& velocity);
};

#endif
