/*
 * Advances a group of bodies with their contacts and joints by one step. Body state is copied into
 * m_positions and m_velocities, the constraints work on those arrays, and the results are written
 * back to the bodies at the end. Add gives each body a slot, kept in m_islandIndex, that is valid
 * for all three body arrays. Solve runs the whole sequence, while LoadBodies, IntegrateVelocities,
 * IntegratePositions and WriteBackBodies offer single phases over a range of slots, and SolveTOI
 * handles an impact sub-step. Solve leaves slots below m_firstBody out of integration and
 * write-back; ReadStaticBody fills those.
 */
#include "engine/dynamics/peIsland.h"

#include "engine/common/pePrefetch.h"
#include "engine/common/peStackAllocator.h"
#include "engine/common/peTimer.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/contacts/peContactSolver.h"
#include "engine/dynamics/joints/peJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peWorldCallbacks.h"

namespace
{

// Returns raw storage: no constructor runs, so a slot must be written before it is read.
template <typename T> T* peAllocateArray(peStackAllocator* allocator, int32 count)
{
    return static_cast<T*>(allocator->Allocate(count * int32(sizeof(T))));
}

// Moves one body by h times its velocity. A step may carry a body at most
// pe_stepTranslationLimit and turn it at most pe_stepRotationLimit; beyond
// that the velocity itself is reduced, so the body keeps the limited speed.
void peIntegratePosition(float32 h, peSolverPosition* position, peSolverVelocity* velocity)
{
    peVec2 c = position->c;
    float32 a = position->a;
    peVec2 v = velocity->v;
    float32 w = velocity->w;

    peVec2 translation = h * v;
    // Comparing squares avoids a square root for bodies within the limit. Beyond it the velocity
    // is scaled: with a limit of 2, a translation of 8 gives a ratio of 0.25 and a quarter of the
    // velocity, in the same direction.
    if (peDot(translation, translation) > pe_stepTranslationLimitSquared)
    {
        float32 ratio = pe_stepTranslationLimit / translation.Length();
        v *= ratio;
    }

    float32 rotation = h * w;
    // The square covers both turning directions, and dividing by the absolute value keeps the sign
    // of w.
    if (rotation * rotation > pe_stepRotationLimitSquared)
    {
        float32 ratio = pe_stepRotationLimit / peAbs(rotation);
        w *= ratio;
    }

    c += h * v;
    a += h * w;

    position->c = c;
    position->a = a;
    velocity->v = v;
    velocity->w = w;
}

} // namespace

// Capacities are fixed for the island's lifetime; the Add overloads assert on them instead of
// growing the arrays. Since the allocator is a stack, whatever is taken from it after this
// constructor has to be returned before the destructor runs.
peIsland::peIsland(int32 bodyCapacity, int32 contactCapacity, int32 jointCapacity,
                   peStackAllocator* allocator, peContactListener* listener)
{
    m_bodyCapacity = bodyCapacity;
    m_contactCapacity = contactCapacity;
    m_jointCapacity = jointCapacity;
    m_bodyCount = 0;
    m_contactCount = 0;
    m_jointCount = 0;

    m_allocator = allocator;
    m_listener = listener;

    m_bodies = peAllocateArray<peBody*>(m_allocator, bodyCapacity);
    m_contacts = peAllocateArray<peContact*>(m_allocator, contactCapacity);
    m_joints = peAllocateArray<peJoint*>(m_allocator, jointCapacity);
    m_velocities = peAllocateArray<peSolverVelocity>(m_allocator, bodyCapacity);
    m_positions = peAllocateArray<peSolverPosition>(m_allocator, bodyCapacity);
}

peIsland::~peIsland()
{
    // The stack allocator frees in reverse order of allocation.
    m_allocator->Free(m_positions);
    m_allocator->Free(m_velocities);
    m_allocator->Free(m_joints);
    m_allocator->Free(m_contacts);
    m_allocator->Free(m_bodies);
}

// Leaves c0 and a0 alone, so the sweep still spans the motion from the start of the step to the
// new position. The transform is synchronized last, once the sweep holds its new values.
void peIsland::WriteBack(peBody* body, const peSolverPosition& position,
                         const peSolverVelocity& velocity)
{
    body->m_sweep.c = position.c;
    body->m_sweep.a = position.a;
    body->m_linearVelocity = velocity.v;
    body->m_angularVelocity = velocity.w;
    body->SynchronizeTransform();
}

void peIsland::Add(peBody* body)
{
    peAssert(m_bodyCount < m_bodyCapacity, "island body capacity exceeded");
    // The number is the body's index in m_bodies, m_positions and m_velocities alike; CacheBody
    // passes it on to joints.
    body->m_islandIndex = m_bodyCount;
    m_bodies[m_bodyCount] = body;
    ++m_bodyCount;
}

// Refreshes the solver slot the body already has in m_islandIndex; it neither adds the body to
// m_bodies nor changes the body.
void peIsland::ReadStaticBody(const peBody* body)
{
    // As the serial solve reads it: a static body keeps whatever velocity it has.
    int32 slot = body->m_islandIndex;
    peAssert(slot < m_firstBody, "a static body outside the shared slots");
    m_positions[slot].c = body->m_sweep.c;
    m_positions[slot].a = body->m_sweep.a;
    m_velocities[slot].v = body->m_linearVelocity;
    m_velocities[slot].w = body->m_angularVelocity;
}

// The order of adding matters later: Report matches contact i with velocity constraint i.
void peIsland::Add(peContact* contact)
{
    peAssert(m_contactCount < m_contactCapacity, "island contact capacity exceeded");
    m_contacts[m_contactCount] = contact;
    ++m_contactCount;
}

void peIsland::Add(peJoint* joint)
{
    peAssert(m_jointCount < m_jointCapacity, "island joint capacity exceeded");
    m_joints[m_jointCount] = joint;
    ++m_jointCount;
}

// Integrates velocities, solves velocity constraints, integrates positions, corrects positions and
// writes back, in that order. Returns true when the island has come to rest, which requires
// allowSleep.
bool peIsland::Solve(peProfile* profile, const peTimeStep& step, const peVec2& gravity,
                     bool allowSleep, peTimer* clock)
{
    float32 h = step.dt;
    // An island without contacts or joints has no constraints to set up or iterate: reading
    // the clock would cost more than those phases, so its whole solve counts as position.
    bool constrained = m_contactCount + m_jointCount > 0;

    // Integrate velocities.
    for (int32 i = m_firstBody; i < m_bodyCount; ++i)
    {
        pePrefetchAhead(m_bodies, i + pe_prefetchDistance, m_bodyCount);
        peBody* b = m_bodies[i];

        peVec2 c = b->m_sweep.c;
        float32 a = b->m_sweep.a;
        peVec2 v = b->m_linearVelocity;
        float32 w = b->m_angularVelocity;

        // This step starts where the last one ended.
        b->m_sweep.c0 = b->m_sweep.c;
        b->m_sweep.a0 = b->m_sweep.a;

        // Gravity, forces and damping act on dynamic bodies only; a kinematic body keeps the
        // velocity it was given but still moves with it below.
        if (b->m_type == pe_dynamicBody)
        {
            IntegrateVelocity(b, h, gravity, &v, &w);
        }

        m_positions[i].c = c;
        m_positions[i].a = a;
        m_velocities[i].v = v;
        m_velocities[i].w = w;
    }

    // Initialise constraints and warm start.
    peSolverData solverData;
    // Joints and the contact solver get pointers to the same two arrays, so each sees the other's
    // corrections immediately.
    solverData.step = step;
    solverData.positions = m_positions;
    solverData.velocities = m_velocities;
    solverData.bodies = m_bodies;
    solverData.bodyCount = m_bodyCount;

    peContactSolverDef contactSolverDef;
    contactSolverDef.step = step;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    contactSolverDef.bodyCount = m_bodyCount;
    // The contact solver shares the island's stack allocator. As a local of this method it is gone
    // before the island's destructor frees the arrays beneath it.
    contactSolverDef.allocator = m_allocator;

    peContactSolver contactSolver(&contactSolverDef);
    contactSolver.InitializeVelocityConstraints();

    if (step.warmStarting)
    {
        contactSolver.WarmStart();
    }

    for (int32 i = 0; i < m_jointCount; ++i)
    {
        m_joints[i]->InitVelocityConstraints(solverData);
    }

    profile->solveInit = constrained ? clock->Lap() : 0.0f;

    // Velocity iterations.
    for (int32 iteration = 0; iteration < step.velocityIterations; ++iteration)
    {
        // Joints go first so that contacts have the last word in each iteration; any error left
        // when the iterations run out then falls on the joints rather than on penetration.
        for (int32 j = 0; j < m_jointCount; ++j)
        {
            m_joints[j]->SolveVelocityConstraints(solverData);
        }

        contactSolver.SolveVelocityConstraints();
    }

    // Kept in the contacts for warm starting the next step.
    contactSolver.StoreImpulses();
    profile->solveVelocity = constrained ? clock->Lap() : 0.0f;

    // Integrate positions.
    for (int32 i = m_firstBody; i < m_bodyCount; ++i)
    {
        peIntegratePosition(h, m_positions + i, m_velocities + i);
    }

    // Position iterations, ending early once contacts and joints are within tolerance.
    bool positionSolved = false;
    // With zero position iterations positionSolved stays false, and the island cannot come to rest
    // in this step.
    for (int32 iteration = 0; iteration < step.positionIterations; ++iteration)
    {
        bool contactsOkay = contactSolver.SolvePositionConstraints();

        // Every joint is corrected in every pass, whatever the others reported.
        bool jointsOkay = true;
        for (int32 j = 0; j < m_jointCount; ++j)
        {
            bool jointOkay = m_joints[j]->SolvePositionConstraints(solverData);
            // The solve call is kept out of this expression because && would skip it after the
            // first joint that is out of tolerance.
            jointsOkay = jointsOkay && jointOkay;
        }

        if (contactsOkay && jointsOkay)
        {
            positionSolved = true;
            break;
        }
    }

    // Write back.
    for (int32 i = m_firstBody; i < m_bodyCount; ++i)
    {
        pePrefetchAhead(m_bodies, i + pe_prefetchDistance, m_bodyCount);
        WriteBack(m_bodies[i], m_positions[i], m_velocities[i]);
    }

    // Comes after the write-back, so a listener that looks at the bodies finds their state at the
    // end of the step.
    Report(contactSolver.m_velocityConstraints);

    // When allowSleep is false the sleep times are neither advanced nor reset.
    bool rest = allowSleep && UpdateSleep(h, positionSolved);
    profile->solvePosition = clock->Lap();
    return rest;
}

bool peIsland::UpdateSleep(float32 h, bool positionSolved)
{
    bool rest = UpdateSleepTimes(h, positionSolved, m_firstBody, m_bodyCount);
    // A shared island only reports that it is at rest and leaves its bodies awake; otherwise they
    // are all put to sleep together here.
    if (rest && !m_shared)
    {
        for (int32 i = 0; i < m_bodyCount; ++i)
        {
            m_bodies[i]->SetAwake(false);
        }
    }
    return rest;
}

// Advances the sleep times of the bodies in slots first to end - 1 and tests the smallest against
// the delay, so one restless body keeps the whole range awake. Resting times of 0.6 and 0.2 give
// 0.2.
bool peIsland::UpdateSleepTimes(float32 h, bool positionSolved, int32 first, int32 end)
{
    // Starts large so that the first non-static body replaces it; static bodies are skipped and
    // never hold the others back.
    float32 minSleepTime = pe_largeFloat;

    const float32 linearToleranceSquared = pe_sleepLinearTolerance * pe_sleepLinearTolerance;
    const float32 angularToleranceSquared = pe_sleepAngularTolerance * pe_sleepAngularTolerance;

    for (int32 i = first; i < end; ++i)
    {
        peBody* b = m_bodies[i];
        if (b->GetType() == pe_staticBody)
        {
            continue;
        }

        // A body moving exactly at a tolerance still counts as resting.
        if ((b->m_flags & peBody::e_autoSleepFlag) == 0 ||
            b->m_angularVelocity * b->m_angularVelocity > angularToleranceSquared ||
            peDot(b->m_linearVelocity, b->m_linearVelocity) > linearToleranceSquared)
        {
            b->m_sleepTime = 0.0f;
            // Zero survives the peMin of later bodies, whose own times still go on growing.
            minSleepTime = 0.0f;
        }
        else
        {
            b->m_sleepTime += h;
            minSleepTime = peMin(minSleepTime, b->m_sleepTime);
        }
    }

    // An island whose positions are still being corrected is not at rest,
    // however slowly it moves.
    return minSleepTime >= pe_sleepDelay && positionSolved;
}

void peIsland::LoadBodies()
{
    LoadBodies(m_firstBody, m_bodyCount);
}

// Also makes the current position the start of the sweep, so it belongs once at the beginning of a
// step: a repeat after WriteBackBodies would lose the motion made so far.
void peIsland::LoadBodies(int32 first, int32 end)
{
    for (int32 i = first; i < end; ++i)
    {
        peBody* b = m_bodies[i];
        b->m_sweep.c0 = b->m_sweep.c;
        b->m_sweep.a0 = b->m_sweep.a;
        m_positions[i].c = b->m_sweep.c;
        m_positions[i].a = b->m_sweep.a;
        m_velocities[i].v = b->m_linearVelocity;
        m_velocities[i].w = b->m_angularVelocity;
    }
}

// Gravity is an acceleration and is scaled by m_gravityScale alone, while force and torque go
// through the inverse mass and inertia. Damping comes last and so also acts on the velocity just
// gained. With h = 0.1, a damping of 2 keeps 0.8 of the velocity, 15 gives -0.5 and is clamped to
// 0, and -1 gives 1.1 and is clamped to 1.
inline void peIsland::IntegrateVelocity(const peBody* b, float32 h, const peVec2& gravity,
                                        peVec2* v, float32* w)
{
    *v += h * (b->m_gravityScale * gravity + b->m_invMass * b->m_force);
    *w += h * b->m_invI * b->m_torque;

    // Clamped so a large damping stops the body instead of reversing
    // it, and a negative one cannot amplify it.
    *v *= peClamp(1.0f - h * b->m_linearDamping, 0.0f, 1.0f);
    *w *= peClamp(1.0f - h * b->m_angularDamping, 0.0f, 1.0f);
}

void peIsland::IntegrateVelocities(float32 h, const peVec2& gravity)
{
    IntegrateVelocities(h, gravity, m_firstBody, m_bodyCount);
}

// Updates m_velocities in place and does not clear the body's force, so a step may be split: four
// calls with a quarter of h apply the force for h in total.
void peIsland::IntegrateVelocities(float32 h, const peVec2& gravity, int32 first, int32 end)
{
    for (int32 i = first; i < end; ++i)
    {
        const peBody* b = m_bodies[i];
        if (b->m_type != pe_dynamicBody)
        {
            continue;
        }
        IntegrateVelocity(b, h, gravity, &m_velocities[i].v, &m_velocities[i].w);
    }
}

void peIsland::IntegratePositions(float32 h)
{
    IntegratePositions(h, m_firstBody, m_bodyCount);
}

// The translation and rotation limits hold for each call, not for the step: four calls can carry a
// body up to four times the limit.
void peIsland::IntegratePositions(float32 h, int32 first, int32 end)
{
    for (int32 i = first; i < end; ++i)
    {
        peIntegratePosition(h, m_positions + i, m_velocities + i);
    }
}

void peIsland::WriteBackBodies()
{
    WriteBackBodies(m_firstBody, m_bodyCount);
}

void peIsland::WriteBackBodies(int32 first, int32 end)
{
    for (int32 i = first; i < end; ++i)
    {
        WriteBack(m_bodies[i], m_positions[i], m_velocities[i]);
    }
}

// A copy taken at the time of the call: the body must already have its slot, and later changes to
// its mass or slot do not reach the cache.
peJointBodyCache peIsland::CacheBody(const peBody* body)
{
    peJointBodyCache cache;
    cache.index = body->m_islandIndex;
    cache.localCenter = body->m_sweep.localCenter;
    cache.invMass = body->m_invMass;
    cache.invI = body->m_invI;
    return cache;
}

// Resolves an impact between the bodies in slots toiIndexA and toiIndexB, then moves every body of
// the island through the rest of the step. Unlike Solve it applies no gravity or forces, solves no
// joints and starts at slot 0 instead of m_firstBody. Velocity constraints are set up only after
// the position pass, so they are built from the corrected positions.
void peIsland::SolveTOI(const peTimeStep& subStep, int32 toiIndexA, int32 toiIndexB)
{
    peAssert(toiIndexA < m_bodyCount, "impact body A is not in the island");
    peAssert(toiIndexB < m_bodyCount, "impact body B is not in the island");

    // c0 and a0 are not reset here as they are in Solve; only the two impact bodies get a new
    // sweep start, further down.
    for (int32 i = 0; i < m_bodyCount; ++i)
    {
        peBody* b = m_bodies[i];
        m_positions[i].c = b->m_sweep.c;
        m_positions[i].a = b->m_sweep.a;
        m_velocities[i].v = b->m_linearVelocity;
        m_velocities[i].w = b->m_angularVelocity;
    }

    peContactSolverDef contactSolverDef;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.allocator = m_allocator;
    contactSolverDef.step = subStep;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    contactSolverDef.bodyCount = m_bodyCount;
    peContactSolver contactSolver(&contactSolverDef);

    // Pull the impact pair apart first, moving only those two bodies.
    for (int32 i = 0; i < subStep.positionIterations; ++i)
    {
        bool contactsOkay = contactSolver.SolveTOIPositionConstraints(toiIndexA, toiIndexB);
        if (contactsOkay)
        {
            break;
        }
    }

    // The rest of the step starts from the corrected impact positions.
    m_bodies[toiIndexA]->m_sweep.c0 = m_positions[toiIndexA].c;
    m_bodies[toiIndexA]->m_sweep.a0 = m_positions[toiIndexA].a;
    m_bodies[toiIndexB]->m_sweep.c0 = m_positions[toiIndexB].c;
    m_bodies[toiIndexB]->m_sweep.a0 = m_positions[toiIndexB].a;

    // No warm starting, and impulses are not stored: the sub-step's impulses
    // are unrelated to the next full step's.
    contactSolver.InitializeVelocityConstraints();

    for (int32 i = 0; i < subStep.velocityIterations; ++i)
    {
        contactSolver.SolveVelocityConstraints();
    }

    // subStep.dt is the time the bodies still have to travel. No position pass follows this
    // integration.
    float32 h = subStep.dt;

    for (int32 i = 0; i < m_bodyCount; ++i)
    {
        peIntegratePosition(h, m_positions + i, m_velocities + i);
        WriteBack(m_bodies[i], m_positions[i], m_velocities[i]);
    }

    Report(contactSolver.m_velocityConstraints);
}

// Passes the solver's final impulses to the listener, one call per contact. The constraints must
// be in the order of m_contacts, since both are read with the same index.
void peIsland::Report(const peContactVelocityConstraint* constraints)
{
    if (m_listener == nullptr)
    {
        return;
    }

    for (int32 i = 0; i < m_contactCount; ++i)
    {
        pePrefetchAhead(m_contacts, i + pe_prefetchDistance, m_contactCount);
        peContact* contact = m_contacts[i];

        const peContactVelocityConstraint* vc = constraints + i;

        // Entries past the count are zeroed rather than left indeterminate.
        peContactImpulse impulse = peContactImpulse();
        impulse.count = vc->pointCount;
        for (int32 j = 0; j < vc->pointCount; ++j)
        {
            impulse.normalImpulses[j] = vc->points[j].normalImpulse;
            impulse.tangentImpulses[j] = vc->points[j].tangentImpulse;
        }

        // The impulse is a local rebuilt for each contact, so a listener that needs the values
        // later has to copy them.
        m_listener->PostSolve(contact, &impulse);
    }
}
