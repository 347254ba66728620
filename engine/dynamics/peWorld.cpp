#include "engine/dynamics/peWorld.h"

#include "engine/collision/peDistance.h"
#include "engine/common/peThreadPool.h"
#include "engine/common/peTimer.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/joints/peJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peIsland.h"
#include "engine/dynamics/peLinkList.h"
#include "engine/dynamics/peWorldCallbacks.h"
#include "engine/dynamics/solver/peSoftStep.h"

#include <new>

peWorld::peWorld(const peVec2& gravity) : m_parallelChoice(e_parallelPhaseCount)
{
    m_destructionListener = nullptr;
    m_debugDraw = nullptr;

    m_bodyList = nullptr;
    m_jointList = nullptr;

    m_bodyCount = 0;
    m_jointCount = 0;

    m_warmStarting = true;
    m_continuousPhysics = true;
    m_subStepping = false;

    m_stepComplete = true;

    m_allowSleep = true;
    m_gravity = gravity;

    m_flags = e_clearForces;
    m_reportDepth = 0;

    m_inv_dt0 = 0.0f;

    m_contactManager.m_allocator = &m_blockAllocator;

    m_profile = peProfile();

    m_threadPool = nullptr;
    m_userTaskSystem = nullptr;
    m_workerCount = 1;
    m_parallelThreshold = pe_parallelThreshold;
    m_islandArenas = nullptr;
    m_islandArenaCount = 0;
    m_contactsSolvedHere = 0;

    AddToLiveWorlds();
}

peWorld::~peWorld()
{
    RemoveFromLiveWorlds();
    ReserveIslandArenas(0);
    if (m_threadPool != nullptr)
    {
        m_threadPool->~peThreadPool();
        peFree(m_threadPool);
    }

    // Shapes own heap memory (chain vertices); everything else goes with the allocators.
    for (peBody* b = m_bodyList; b != nullptr; b = b->m_next)
    {
        for (peFixture* f = b->m_fixtureList; f != nullptr; f = f->m_next)
        {
            f->m_proxyCount = 0;
            f->Destroy(&m_blockAllocator);
        }
    }
}

void peWorld::SetWorkerCount(int32 count)
{
    peAssert(count >= 1 && count <= pe_maxWorkers, "the worker count must lie in [1, pe_maxWorkers]");
    if (IsLocked())
    {
        return;
    }
    count = peClamp(count, 1, pe_maxWorkers);
    if (!peThreadPool::ThreadsAvailable())
    {
        count = 1;
    }
    if (count == m_workerCount)
    {
        return;
    }

    if (m_threadPool != nullptr)
    {
        m_threadPool->~peThreadPool();
        peFree(m_threadPool);
        m_threadPool = nullptr;
    }
    m_workerCount = count;
    m_parallelChoice.Reset();
    if (count > 1)
    {
        void* memory = peAlloc(int32(sizeof(peThreadPool)));
        m_threadPool = new (memory) peThreadPool(count);
    }
}

int32 peWorld::GetWorkerCount() const
{
    if (m_userTaskSystem != nullptr)
    {
        return peClamp(m_userTaskSystem->GetWorkerCount(), 1, pe_maxWorkers);
    }
    return m_workerCount;
}

void peWorld::SetTaskSystem(peTaskSystem* taskSystem)
{
    if (IsLocked())
    {
        return;
    }
    m_userTaskSystem = taskSystem;
    m_parallelChoice.Reset();
}

peTaskSystem* peWorld::PhaseTasks(ParallelPhase phase) const
{
    // A threshold of 1 asks for every phase on the workers, as the tests of those paths do.
    if (m_parallelThreshold > 1 && !m_parallelChoice.Shares(phase))
    {
        return nullptr;
    }
    return GetParallelTasks();
}

peTaskSystem* peWorld::GetParallelTasks() const
{
    if (GetWorkerCount() <= 1)
    {
        return nullptr;
    }
    return m_userTaskSystem != nullptr ? m_userTaskSystem : m_threadPool;
}

namespace
{
std::atomic<uint64_t> pe_lastStamp(0);
}

uint64_t peWorld::NewStamp()
{
    return pe_lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

void peWorld::KeepStampsAbove(uint64_t stamp)
{
    uint64_t last = pe_lastStamp.load(std::memory_order_relaxed);
    while (last < stamp &&
           !pe_lastStamp.compare_exchange_weak(last, stamp, std::memory_order_relaxed))
    {
    }
}

void peWorld::SetDestructionListener(peDestructionListener* listener)
{
    m_destructionListener = listener;
}

void peWorld::SetContactFilter(peContactFilter* filter)
{
    m_contactManager.m_contactFilter = filter;
}

void peWorld::SetContactListener(peContactListener* listener)
{
    m_contactManager.m_contactListener = listener;
}

void peWorld::SetDebugDraw(peDraw* debugDraw)
{
    m_debugDraw = debugDraw;
}

peBody* peWorld::CreateBody(const peBodyDef* def)
{
    if (IsLocked())
    {
        return nullptr;
    }

    void* memory = m_blockAllocator.Allocate(int32(sizeof(peBody)));
    peBody* body = new (memory) peBody(def, this);

    peListPushFront(m_bodyList, body);
    ++m_bodyCount;

    return body;
}

void peWorld::DestroyBody(peBody* body)
{
    peAssert(m_bodyCount > 0, "the world has no bodies");
    // A body of another world would be unlinked from the wrong lists and freed
    // into the wrong allocator.
    peAssert(body->m_world == this, "the body belongs to another world");
    if (IsLocked() || body->m_world != this)
    {
        return;
    }

    // The destruction and contact listeners hear of what goes; they must not free
    // the joints, contacts and fixtures being walked here.
    ReportScope lock(this);

    peJointLink* jointLink = body->m_jointList;
    while (jointLink != nullptr)
    {
        peJointLink* next = jointLink->next;

        if (m_destructionListener != nullptr)
        {
            m_destructionListener->SayGoodbye(jointLink->joint);
        }

        RemoveJoint(jointLink->joint);

        jointLink = next;
    }
    body->m_jointList = nullptr;

    body->DestroyContacts();

    peFixture* fixture = body->m_fixtureList;
    while (fixture != nullptr)
    {
        peFixture* next = fixture->m_next;

        if (m_destructionListener != nullptr)
        {
            m_destructionListener->SayGoodbye(fixture);
        }

        fixture->DestroyProxies(&m_contactManager.m_broadPhase);
        fixture->Destroy(&m_blockAllocator);
        fixture->~peFixture();
        m_blockAllocator.Free(fixture, int32(sizeof(peFixture)));

        body->m_fixtureList = next;
        --body->m_fixtureCount;

        fixture = next;
    }
    body->m_fixtureList = nullptr;
    body->m_fixtureCount = 0;

    peListRemove(m_bodyList, body);

    --m_bodyCount;
    body->~peBody();
    m_blockAllocator.Free(body, int32(sizeof(peBody)));
}

// Contacts between two bodies must pass filtering again when a joint between them
// starts or stops forbidding collision.
static void peFlagContactsBetween(peBody* bodyA, peBody* bodyB)
{
    for (peContactLink* link = bodyB->GetContactList(); link != nullptr; link = link->next)
    {
        if (link->other == bodyA)
        {
            link->contact->FlagForFiltering();
        }
    }
}

peJoint* peWorld::CreateJoint(const peJointDef* def)
{
    if (IsLocked())
    {
        return nullptr;
    }

    peJoint* joint = peJoint::Create(def, &m_blockAllocator);
    if (joint == nullptr)
    {
        return nullptr;
    }

    joint->m_stamp = NewStamp();
    LinkJoint(joint);
    ++m_jointCount;

    if (!def->collideConnected)
    {
        peFlagContactsBetween(def->bodyA, def->bodyB);
    }

    return joint;
}

void peWorld::LinkJoint(peJoint* joint)
{
    peListPushFront(m_jointList, joint);

    joint->m_edgeA.joint = joint;
    joint->m_edgeA.other = joint->m_bodyB;
    peLinkPushFront(joint->m_bodyA->m_jointList, &joint->m_edgeA);

    joint->m_edgeB.joint = joint;
    joint->m_edgeB.other = joint->m_bodyA;
    peLinkPushFront(joint->m_bodyB->m_jointList, &joint->m_edgeB);
}

void peWorld::DestroyJoint(peJoint* joint)
{
    // A joint's bodies are always of its own world.
    peAssert(joint->m_bodyA->m_world == this, "the joint belongs to another world");
    if (IsLocked() || joint->m_bodyA->m_world != this)
    {
        return;
    }
    RemoveJoint(joint);
}

void peWorld::RemoveJoint(peJoint* joint)
{
    bool collideConnected = joint->m_collideConnected;

    peListRemove(m_jointList, joint);

    peBody* bodyA = joint->m_bodyA;
    peBody* bodyB = joint->m_bodyB;

    bodyA->SetAwake(true);
    bodyB->SetAwake(true);

    peLinkRemove(bodyA->m_jointList, &joint->m_edgeA);
    joint->m_edgeA.prev = nullptr;
    joint->m_edgeA.next = nullptr;

    peLinkRemove(bodyB->m_jointList, &joint->m_edgeB);
    joint->m_edgeB.prev = nullptr;
    joint->m_edgeB.next = nullptr;

    peJoint::Destroy(joint, &m_blockAllocator);

    peAssert(m_jointCount > 0, "the world has no joints");
    --m_jointCount;

    if (!collideConnected)
    {
        peFlagContactsBetween(bodyA, bodyB);
    }
}

void peWorld::SetAllowSleeping(bool flag)
{
    if (flag == m_allowSleep)
    {
        return;
    }

    m_allowSleep = flag;
    if (!m_allowSleep)
    {
        for (peBody* b = m_bodyList; b != nullptr; b = b->m_next)
        {
            b->SetAwake(true);
        }
    }
}

void peWorld::Step(float32 dt, int32 velocityIterations, int32 positionIterations)
{
    // A step from inside a callback would free what the reporting call is walking.
    if (IsLocked())
    {
        return;
    }

    peTimer stepTimer;

    // Locked from here: the contact filter runs in the new pairs' search.
    m_flags |= e_locked;

    // The phases below follow one another closely: the pool's threads wait for the next one
    // spinning rather than asleep until the step ends.
    // Not where every phase runs here this step: spinning threads would only take cores.
    m_parallelChoice.BeginRun();
    bool shares = false;
    for (int32 phase = 0; phase < e_parallelPhaseCount; ++phase)
    {
        shares = shares || PhaseTasks(ParallelPhase(phase)) != nullptr;
    }
    peThreadPool* pool = shares && GetParallelTasks() == m_threadPool ? m_threadPool : nullptr;
    if (pool != nullptr)
    {
        pool->KeepAwake(true);
    }

    // Fixtures added since the last step get their contacts before the update.
    if ((m_flags & e_newFixture) != 0)
    {
        m_contactManager.FindNewContacts(GetParallelTasks(), m_parallelThreshold);
        m_flags &= ~e_newFixture;
    }

    peTimeStep step;
    step.dt = dt;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    step.inv_dt = dt > 0.0f ? 1.0f / dt : 0.0f;
    step.dtRatio = m_inv_dt0 * dt;
    step.warmStarting = m_warmStarting;

    {
        peTimer timer;
        m_contactManager.Collide(PhaseTasks(e_contactUpdatePhase), m_parallelThreshold);
        m_profile.collide = timer.GetMilliseconds();
    }

    if (m_stepComplete && step.dt > 0.0f)
    {
        peTimer timer;
        Solve(step);
        UpdateBroadPhase();
        m_profile.solve = timer.GetMilliseconds();
    }

    if (m_continuousPhysics && step.dt > 0.0f)
    {
        peTimer timer;
        SolveTOI(step);
        m_profile.solveTOI = timer.GetMilliseconds();
    }

    if (step.dt > 0.0f)
    {
        m_inv_dt0 = step.inv_dt;
    }

    if ((m_flags & e_clearForces) != 0)
    {
        ClearForces();
    }

    m_flags &= ~e_locked;

    if (pool != nullptr)
    {
        pool->KeepAwake(false);
    }

    m_profile.step = stepTimer.GetMilliseconds();
    if (GetParallelTasks() != nullptr)
    {
        EndParallelChoice();
    }
}

void peWorld::EndParallelChoice()
{
    // What a contact written on a worker costs later, when this thread solves its island or
    // updates it and finds the contact in another core's cache: measured on the rain and the
    // tumbler, whose contacts are cheap to update and are solved here, as the step time the
    // shared update lost beyond its own phase (bench/peWorkerBench.cpp).
    constexpr float32 contactMoveMilliseconds = 5.0e-5f;
    float32 moves = contactMoveMilliseconds * float32(m_contactsSolvedHere);

    float32 costs[e_parallelPhaseCount];
    costs[e_contactUpdatePhase] = m_profile.collide;
    costs[e_broadPhasePhase] = m_profile.broadphase;
    costs[e_islandPhase] = m_profile.solve - m_profile.broadphase;
    costs[e_impactPhase] = m_profile.solveTOI;
    // Both phases write every contact they look at.
    for (ParallelPhase phase : {e_contactUpdatePhase, e_impactPhase})
    {
        if (PhaseTasks(phase) != nullptr)
        {
            costs[phase] += moves;
        }
    }
    m_parallelChoice.EndRun(costs);
}

void peWorld::ClearForces()
{
    for (peBody* body = m_bodyList; body != nullptr; body = body->m_next)
    {
        body->m_force.SetZero();
        body->m_torque = 0.0f;
    }
}

void peWorld::SetSolverSettings(const peSolverSettings& settings)
{
    const char* problem = peCheckSolverSettings(settings);
    peAssert(problem == nullptr, "solver settings out of range (see peCheckSolverSettings)");
    peNotUsed(problem);
    m_solverSettings = peClampSolverSettings(settings);
}

void peWorld::SetSolver(peSolverKind kind)
{
    peSolverSettings settings = m_solverSettings;
    settings.kind = kind;
    SetSolverSettings(settings);
}

void peWorld::Solve(const peTimeStep& step)
{
    m_profile.solveInit = 0.0f;
    m_profile.solveVelocity = 0.0f;
    m_profile.solvePosition = 0.0f;
    m_profile.buildIslands = 0.0f;

    for (peBody* b = m_bodyList; b != nullptr; b = b->m_next)
    {
        b->m_flags &= ~peBody::e_islandFlag;
    }
    // Contacts carry no island flag between solves: each island clears its own below.
#ifndef NDEBUG
    for (peContact* c = m_contactManager.m_contactList; c != nullptr; c = c->m_next)
    {
        peAssert((c->m_flags & peContact::e_islandFlag) == 0,
                 "an island left its flag on a contact");
    }
#endif
    for (peJoint* j = m_jointList; j != nullptr; j = j->m_next)
    {
        j->m_islandFlag = false;
    }

    // A listener's post-solve may change any body, so with one that says it may, the islands
    // are solved one after another, each reported before the next is solved, as the serial
    // step does; other reports can wait until every island is solved.
    peTaskSystem* tasks = PhaseTasks(e_islandPhase);
    peContactListener* listener = m_contactManager.m_contactListener;
    bool reports = listener != nullptr && listener != &pe_defaultListener;
    bool inTurn = reports && listener->PostSolveChangesWorld();
    // The soft-step solver solves the islands together, on one thread or several.
    bool together = m_solverSettings.kind == peSolverKind::softStep;
    bool large = m_bodyCount >= m_parallelThreshold;
    if (!inTurn && (together || (tasks != nullptr && large)))
    {
        SolveIslandsInParallel(step, large ? tasks : nullptr);
        return;
    }

    // One island sized for the worst case serves every seed.
    m_contactsSolvedHere = m_contactManager.m_contactCount;
    peIsland island(m_bodyCount, m_contactManager.m_contactCount, m_jointCount, &m_stackAllocator,
                    listener);

    int32 stackSize = m_bodyCount;
    peBody** stack =
        static_cast<peBody**>(m_stackAllocator.Allocate(stackSize * int32(sizeof(peBody*))));

    // One clock for the whole walk, read once where each phase ends and the next begins: a
    // world of many small islands would otherwise spend much of its step reading the clock.
    // Finding seeds and releasing islands count as island building.
    peTimer clock;
    for (peBody* seed = m_bodyList; seed != nullptr; seed = seed->m_next)
    {
        if (!IsIslandSeed(seed))
        {
            continue;
        }

        BuildIsland(seed, &island, stack, stackSize);
        m_profile.buildIslands += clock.Lap();

        peProfile profile = peProfile();
        if (m_solverSettings.kind == peSolverKind::softStep)
        {
            // This solver times its own phases.
            peSoftStep(&island, m_solverSettings, step, m_gravity, m_allowSleep, &profile, tasks);
            clock.Reset();
        }
        else
        {
            island.Solve(&profile, step, m_gravity, m_allowSleep, &clock);
        }
        m_profile.solveInit += profile.solveInit;
        m_profile.solveVelocity += profile.solveVelocity;
        m_profile.solvePosition += profile.solvePosition;

        ReleaseIsland(island);
    }
    m_profile.buildIslands += clock.Lap();

    m_stackAllocator.Free(stack);
}

bool peWorld::IsIslandSeed(const peBody* body)
{
    return (body->m_flags & peBody::e_islandFlag) == 0 && body->IsAwake() && body->IsActive() &&
           body->GetType() != pe_staticBody;
}

void peWorld::ReleaseIsland(const peIsland& island)
{
    // A static body may touch several islands.
    for (int32 i = island.m_firstBody; i < island.m_bodyCount; ++i)
    {
        peBody* b = island.m_bodies[i];
        if (b->GetType() == pe_staticBody)
        {
            b->m_flags &= ~peBody::e_islandFlag;
        }
    }
}

bool peWorld::IsInIsland(const peIsland& island, const peBody* body)
{
    // The index may be left from an earlier island; the entry it names tells.
    int32 index = body->m_islandIndex;
    return 0 <= index && index < island.m_bodyCount && island.m_bodies[index] == body;
}

void peWorld::BuildIsland(peBody* seed, peIsland* island, peBody** stack, int32 stackSize)
{
    // Depth-first search over touching contacts and joints.
    island->Clear();
    int32 stackCount = 0;
    stack[stackCount++] = seed;
    seed->m_flags |= peBody::e_islandFlag;

    while (stackCount > 0)
    {
        peBody* b = stack[--stackCount];
        peAssert(b->IsActive(), "an inactive body reached an island");
        island->Add(b);

        b->SetAwake(true);

        // Static bodies do not carry islands across: two stacks on one ground
        // stay separate islands.
        if (b->GetType() == pe_staticBody)
        {
            continue;
        }

        for (peContactLink* link = b->m_contactList; link != nullptr; link = link->next)
        {
            peContact* contact = link->contact;

            if (!contact->IsEnabled() || !contact->IsTouching())
            {
                continue;
            }
            if (contact->HasSensor())
            {
                continue;
            }

            // A contact joins from the first of its bodies to be walked, so one whose other
            // body was walked already is in: no mark on the contact to set here and clear
            // again afterwards. Static bodies are never walked.
            peBody* other = link->other;
            if (other->GetType() != pe_staticBody && IsInIsland(*island, other))
            {
                continue;
            }

            island->Add(contact);

            if ((other->m_flags & peBody::e_islandFlag) != 0)
            {
                continue;
            }

            peAssert(stackCount < stackSize, "island traversal stack overflow");
            stack[stackCount++] = other;
            other->m_flags |= peBody::e_islandFlag;
        }

        for (peJointLink* link = b->m_jointList; link != nullptr; link = link->next)
        {
            if (link->joint->m_islandFlag)
            {
                continue;
            }

            peBody* other = link->other;
            if (!other->IsActive())
            {
                continue;
            }

            island->Add(link->joint);
            link->joint->m_islandFlag = true;

            if ((other->m_flags & peBody::e_islandFlag) != 0)
            {
                continue;
            }

            peAssert(stackCount < stackSize, "island traversal stack overflow");
            stack[stackCount++] = other;
            other->m_flags |= peBody::e_islandFlag;
        }
    }
    peNotUsed(stackSize);
}

void peWorld::UpdateBroadPhase()
{
    peTimer timer;
    peTaskSystem* tasks = PhaseTasks(e_broadPhasePhase);
    if (tasks != nullptr && m_bodyCount >= m_parallelThreshold)
    {
        SynchronizeFixturesInParallel(tasks);
    }
    else
    {
        // Only bodies that were solved have moved.
        for (peBody* b = m_bodyList; b != nullptr; b = b->GetNext())
        {
            if ((b->m_flags & peBody::e_islandFlag) != 0 && b->GetType() != pe_staticBody)
            {
                b->SynchronizeFixtures();
            }
        }
    }

    m_contactManager.FindNewContacts(tasks, m_parallelThreshold);
    m_profile.broadphase = timer.GetMilliseconds();
}

namespace
{
struct peFixtureBoxTask
{
    peBody** bodies;
    uint8* escaped;
};
} // namespace

void peWorld::ComputeFixtureBoxes(int32 startIndex, int32 endIndex, void* context)
{
    peFixtureBoxTask* task = static_cast<peFixtureBoxTask*>(context);
    for (int32 i = startIndex; i < endIndex; ++i)
    {
        task->escaped[i] = task->bodies[i]->ComputeFixtureBoxes() ? 1 : 0;
    }
}

void peWorld::SynchronizeFixturesInParallel(peTaskSystem* tasks)
{
    peBody** bodies =
        static_cast<peBody**>(m_stackAllocator.Allocate(m_bodyCount * int32(sizeof(peBody*))));
    uint8* escaped = static_cast<uint8*>(m_stackAllocator.Allocate(m_bodyCount));
    int32 count = 0;
    for (peBody* b = m_bodyList; b != nullptr; b = b->GetNext())
    {
        if ((b->m_flags & peBody::e_islandFlag) != 0 && b->GetType() != pe_staticBody)
        {
            bodies[count++] = b;
        }
    }

    peFixtureBoxTask task = {bodies, escaped};
    peRunTask(tasks, ComputeFixtureBoxes, count, 64, &task);

    // Moving one proxy changes no other proxy's fat box, so the workers' verdicts hold.
    for (int32 i = 0; i < count; ++i)
    {
        if (escaped[i] != 0)
        {
            bodies[i]->MoveFixtureProxies();
        }
    }

    m_stackAllocator.Free(escaped);
    m_stackAllocator.Free(bodies);
}
