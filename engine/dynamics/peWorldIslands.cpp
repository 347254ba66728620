// Separate islands solved at once on the world's workers. Islands share nothing but the
// static bodies, which the solver only reads: each island numbers them alike (the world's
// static bodies first, its own bodies after them), so no island writes to a static body,
// and sleep, which does, is applied afterwards in the order the serial step applies it.

#include "engine/common/peStackAllocator.h"
#include "engine/common/peTaskSystem.h"
#include "engine/common/peTimer.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/joints/peJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peIsland.h"
#include "engine/dynamics/peWorld.h"
#include "engine/dynamics/peWorldCallbacks.h"
#include "engine/dynamics/solver/peSoftStep.h"

#include <cstring>
#include <new>

namespace
{
// Where one island's bodies, static bodies, contacts and joints lie in the flat arrays.
struct peImpulseReport
{
    peContact* contact;
    peContactImpulse impulse;
};

struct peIslandRange
{
    int32 bodyStart;
    int32 bodyCount;
    int32 staticStart;
    int32 staticCount;
    int32 contactStart;
    int32 contactCount;
    int32 jointStart;
    int32 jointCount;
};

// A run of consecutive islands one worker solves in one arena.
struct peIslandShare
{
    int32 firstIsland;
    int32 endIsland;
    int32 maxBodies;
    int32 maxContacts;
    int32 maxJoints;
    peProfile profile;
};

struct peIslandTask
{
    const peIslandRange* ranges;
    peIslandShare* shares;
    peBody** bodies;
    peBody** statics;
    peContact** contacts;
    peJoint** joints;
    peBody** staticTable; ///< every static body of the world, by its slot
    int32 staticSlots;
    uint8* sleeps; ///< per island: it came to rest
    peStackAllocator* arenas;
    peTimeStep step;
    peVec2 gravity;
    bool allowSleep;
    peSolverSettings solver;
    /// Where the soft-step solver runs its colours: null while the islands themselves run
    /// side by side, as tasks do not nest.
    peTaskSystem* colourTasks;
    /// The soft-step solver takes each share's islands in one solve.
    bool together;
    /// Null without a listener of the program's; else per contact slot (contactStart of its
    /// island on) the reports, delivered after the solve.
    peImpulseReport* reports;
    int32* reportCounts; ///< per island
};

// Keeps an island's post-solve reports for later delivery.
class peReportRecorder final : public peContactListener
{
public:
    void Begin(peImpulseReport* reports, int32 capacity)
    {
        m_reports = reports;
        m_capacity = capacity;
        m_count = 0;
    }
    int32 GetCount() const { return m_count; }

    void PostSolve(peContact* contact, const peContactImpulse* impulse) override
    {
        peAssert(m_count < m_capacity, "an island reported more contacts than it holds");
        if (m_count < m_capacity)
        {
            m_reports[m_count].contact = contact;
            m_reports[m_count].impulse = *impulse;
            ++m_count;
        }
    }

private:
    peImpulseReport* m_reports = nullptr;
    int32 m_capacity = 0;
    int32 m_count = 0;
};

template <typename T> T* peTake(peStackAllocator* allocator, int32 count)
{
    return static_cast<T*>(allocator->Allocate(count * int32(sizeof(T))));
}

// The soft-step solver takes a run of islands, [first, end), in one solve: islands share no
// moving body, so each ends as it would alone, while the colours and lanes fill with the
// contacts of many small islands and the per-solve work is paid once. Sleep then goes island
// by island, and the reports keep the islands' order.
void peSolveTogether(const peIslandTask& task, int32 first, int32 end, peStackAllocator* allocator,
                     peProfile* profile)
{
    if (first == end)
    {
        return;
    }
    const peIslandRange& head = task.ranges[first];
    const peIslandRange& tail = task.ranges[end - 1];
    int32 bodyCount = tail.bodyStart + tail.bodyCount - head.bodyStart;
    int32 contactCount = tail.contactStart + tail.contactCount - head.contactStart;
    int32 jointCount = tail.jointStart + tail.jointCount - head.jointStart;
    int32 staticCount = tail.staticStart + tail.staticCount - head.staticStart;

    peReportRecorder recorder;
    if (task.reports != nullptr)
    {
        recorder.Begin(task.reports + head.contactStart, contactCount);
    }
    peIsland island(task.staticSlots + bodyCount, contactCount, jointCount, allocator,
                    task.reports != nullptr ? &recorder : nullptr);
    island.ShareStaticBodies(task.staticSlots);
    if (task.staticSlots > 0)
    {
        memcpy(island.m_bodies, task.staticTable, size_t(task.staticSlots) * sizeof(peBody*));
    }
    for (int32 i = 0; i < bodyCount; ++i)
    {
        island.Add(task.bodies[head.bodyStart + i]);
    }
    for (int32 i = 0; i < staticCount; ++i)
    {
        island.ReadStaticBody(task.statics[head.staticStart + i]);
    }
    for (int32 i = 0; i < contactCount; ++i)
    {
        island.Add(task.contacts[head.contactStart + i]);
    }
    for (int32 i = 0; i < jointCount; ++i)
    {
        island.Add(task.joints[head.jointStart + i]);
    }

    uint8* jointsSolved = peTake<uint8>(allocator, peMax(jointCount, 1));
    peSoftStep(&island, task.solver, task.step, task.gravity, false, profile, task.colourTasks,
               jointsSolved);
    for (int32 r = first; r < end; ++r)
    {
        const peIslandRange& range = task.ranges[r];
        bool solved = true;
        for (int32 j = range.jointStart; j < range.jointStart + range.jointCount; ++j)
        {
            solved = solved && jointsSolved[j - head.jointStart] != 0;
        }
        int32 firstBody = task.staticSlots + range.bodyStart - head.bodyStart;
        task.sleeps[r] = task.allowSleep && island.UpdateSleepTimes(task.step.dt, solved, firstBody,
                                                                    firstBody + range.bodyCount);
        if (task.reports != nullptr)
        {
            // Every contact of the solve is reported, island after island.
            task.reportCounts[r] = range.contactCount;
        }
    }
    peAssert(task.reports == nullptr || recorder.GetCount() == contactCount,
             "the soft-step solver reported other contacts than it solved");
    allocator->Free(jointsSolved);
}

void peSolveIslandShares(int32 startIndex, int32 endIndex, void* context)
{
    const peIslandTask* task = static_cast<const peIslandTask*>(context);
    for (int32 s = startIndex; s < endIndex; ++s)
    {
        peIslandShare* share = task->shares + s;
        if (task->together)
        {
            peSolveTogether(*task, share->firstIsland, share->endIsland, task->arenas + s,
                            &share->profile);
            continue;
        }
        peReportRecorder recorder;
        peIsland island(task->staticSlots + share->maxBodies, share->maxContacts, share->maxJoints,
                        task->arenas + s, task->reports != nullptr ? &recorder : nullptr);
        island.ShareStaticBodies(task->staticSlots);
        if (task->staticSlots > 0)
        {
            memcpy(island.m_bodies, task->staticTable, size_t(task->staticSlots) * sizeof(peBody*));
        }

        // Each island's copy into the solver counts as its set-up.
        peTimer clock;
        for (int32 r = share->firstIsland; r < share->endIsland; ++r)
        {
            const peIslandRange& range = task->ranges[r];
            island.Clear();
            for (int32 i = 0; i < range.bodyCount; ++i)
            {
                island.Add(task->bodies[range.bodyStart + i]);
            }
            for (int32 i = 0; i < range.staticCount; ++i)
            {
                island.ReadStaticBody(task->statics[range.staticStart + i]);
            }
            for (int32 i = 0; i < range.contactCount; ++i)
            {
                island.Add(task->contacts[range.contactStart + i]);
            }
            for (int32 i = 0; i < range.jointCount; ++i)
            {
                island.Add(task->joints[range.jointStart + i]);
            }

            recorder.Begin(task->reports + range.contactStart, range.contactCount);
            peProfile profile = peProfile();
            task->sleeps[r] =
                island.Solve(&profile, task->step, task->gravity, task->allowSleep, &clock);
            if (task->reports != nullptr)
            {
                task->reportCounts[r] = recorder.GetCount();
            }
            share->profile.solveInit += profile.solveInit;
            share->profile.solveVelocity += profile.solveVelocity;
            share->profile.solvePosition += profile.solvePosition;
        }
    }
}

int64_t peIslandWork(const peIslandRange& range)
{
    return range.bodyCount + range.contactCount + range.jointCount;
}

// Cuts islands [first, end) into at most count runs of about equal work (bodies, contacts and
// joints); returns how many runs it made.
int32 peShareIslands(const peIslandRange* ranges, int32 first, int32 end, peIslandShare* shares,
                     int32 count)
{
    // At least one run while there are islands: every island is solved.
    count = peClamp(count, peMin(1, end - first), end - first);
    int64_t total = 0;
    for (int32 r = first; r < end; ++r)
    {
        total += peIslandWork(ranges[r]);
    }
    int32 r = first;
    int64_t done = 0;
    for (int32 s = 0; s < count; ++s)
    {
        peIslandShare* share = shares + s;
        share->firstIsland = r;
        share->maxBodies = 0;
        share->maxContacts = 0;
        share->maxJoints = 0;
        share->profile = peProfile();
        int64_t target = total * (s + 1) / count;
        // Every share but the last takes at least one island while islands are left.
        while (r < end && (done < target || r == share->firstIsland || s == count - 1))
        {
            const peIslandRange& range = ranges[r];
            done += peIslandWork(range);
            share->maxBodies = peMax(share->maxBodies, range.bodyCount);
            share->maxContacts = peMax(share->maxContacts, range.contactCount);
            share->maxJoints = peMax(share->maxJoints, range.jointCount);
            ++r;
        }
        share->endIsland = r;
    }
    return count;
}
} // namespace

void peWorld::ReserveIslandArenas(int32 count)
{
    if (count <= m_islandArenaCount && count > 0)
    {
        return;
    }
    for (int32 i = 0; i < m_islandArenaCount; ++i)
    {
        m_islandArenas[i].~peStackAllocator();
    }
    peFree(m_islandArenas);
    m_islandArenas = nullptr;
    m_islandArenaCount = 0;
    if (count == 0)
    {
        return;
    }
    m_islandArenas =
        static_cast<peStackAllocator*>(peAlloc(count * int32(sizeof(peStackAllocator))));
    for (int32 i = 0; i < count; ++i)
    {
        new (m_islandArenas + i) peStackAllocator();
    }
    m_islandArenaCount = count;
}

void peWorld::SolveIslandsInParallel(const peTimeStep& step, peTaskSystem* tasks)
{
    peStackAllocator* allocator = &m_stackAllocator;
    int32 contactCount = m_contactManager.m_contactCount;

    peIsland island(m_bodyCount, contactCount, m_jointCount, allocator, nullptr);
    int32 stackSize = m_bodyCount;
    peBody** stack = peTake<peBody*>(allocator, stackSize);
    peIslandRange* ranges = peTake<peIslandRange>(allocator, m_bodyCount);
    peBody** bodies = peTake<peBody*>(allocator, m_bodyCount);
    // A static body enters an island only through one of its contacts or joints.
    peBody** statics = peTake<peBody*>(allocator, contactCount + m_jointCount);
    peContact** contacts = peTake<peContact*>(allocator, contactCount);
    peJoint** joints = peTake<peJoint*>(allocator, m_jointCount);
    peBody** staticTable = peTake<peBody*>(allocator, m_bodyCount);
    uint8* sleeps = peTake<uint8>(allocator, m_bodyCount);
    // The program's listener hears its reports after the solve (Solve lets only a listener
    // here whose PostSolve changes nothing).
    peContactListener* listener = m_contactManager.m_contactListener;
    bool reports = listener != nullptr && listener != &pe_defaultListener;
    peImpulseReport* impulses =
        reports ? peTake<peImpulseReport>(allocator, contactCount) : nullptr;
    int32* reportCounts = reports ? peTake<int32>(allocator, m_bodyCount) : nullptr;

    // The islands, built in the serial order; timed as a whole, as a world of many small
    // islands would spend much of the time reading the clock.
    peTimer buildTimer;
    int32 islandCount = 0;
    peIslandRange next = {0, 0, 0, 0, 0, 0, 0, 0};
    for (peBody* seed = m_bodyList; seed != nullptr; seed = seed->m_next)
    {
        if (!IsIslandSeed(seed))
        {
            continue;
        }

        BuildIsland(seed, &island, stack, stackSize);

        peIslandRange range = next;
        for (int32 i = 0; i < island.m_bodyCount; ++i)
        {
            peBody* body = island.m_bodies[i];
            if (body->GetType() == pe_staticBody)
            {
                statics[range.staticStart + range.staticCount++] = body;
            }
            else
            {
                bodies[range.bodyStart + range.bodyCount++] = body;
            }
        }
        range.contactCount = island.m_contactCount;
        memcpy(contacts + range.contactStart, island.m_contacts,
               size_t(island.m_contactCount) * sizeof(peContact*));
        range.jointCount = island.m_jointCount;
        memcpy(joints + range.jointStart, island.m_joints,
               size_t(island.m_jointCount) * sizeof(peJoint*));
        ReleaseIsland(island);

        ranges[islandCount++] = range;
        next.bodyStart = range.bodyStart + range.bodyCount;
        next.staticStart = range.staticStart + range.staticCount;
        next.contactStart = range.contactStart + range.contactCount;
        next.jointStart = range.jointStart + range.jointCount;
    }
    m_profile.buildIslands += buildTimer.GetMilliseconds();

    // Every island numbers the static bodies alike, so none of them is written to.
    int32 staticSlots = 0;
    for (peBody* body = m_bodyList; body != nullptr; body = body->m_next)
    {
        if (body->GetType() == pe_staticBody)
        {
            body->m_islandIndex = staticSlots;
            staticTable[staticSlots++] = body;
        }
    }

    // One island holding most bodies gains nothing from islands side by side; the soft-step
    // solver then solves the islands together and runs the colours on the workers, as it
    // does on one worker (tasks null).
    int32 largestIsland = 0;
    int32 islandBodies = 0;
    int32 largest = 0;
    for (int32 r = 0; r < islandCount; ++r)
    {
        if (peIslandWork(ranges[r]) > peIslandWork(ranges[largest]))
        {
            largest = r;
        }
        largestIsland = peMax(largestIsland, ranges[r].bodyCount);
        islandBodies += ranges[r].bodyCount;
    }
    bool together = m_solverSettings.kind == peSolverKind::softStep;
    bool colours = together && (tasks == nullptr || 2 * largestIsland > islandBodies);

    peIslandTask task;
    task.ranges = ranges;
    task.bodies = bodies;
    task.statics = statics;
    task.contacts = contacts;
    task.joints = joints;
    task.staticTable = staticTable;
    task.staticSlots = staticSlots;
    task.sleeps = sleeps;
    task.step = step;
    task.gravity = m_gravity;
    task.allowSleep = m_allowSleep;
    task.solver = m_solverSettings;
    task.colourTasks = colours ? tasks : nullptr;
    task.together = together;
    task.reports = impulses;
    task.reportCounts = reportCounts;

    int32 workers = tasks != nullptr ? tasks->GetWorkerCount() : 1;
    int32 shareCount = 0;
    // The largest island, and at most 4 * workers runs on either side of it.
    peIslandShare* shares = peTake<peIslandShare>(allocator, 8 * workers + 1);
    if (colours)
    {
        shareCount = peShareIslands(ranges, 0, islandCount, shares, peMin(1, islandCount));
    }
    else if (islandCount > 0)
    {
        // The island that takes longest sets the length of the phase: this thread solves it
        // while the workers share the others, so that its bodies stay in this thread's cache
        // for the serial parts of the step. Where the others are few, this thread solves all.
        int64_t rest = 0;
        for (int32 r = 0; r < islandCount; ++r)
        {
            rest += r == largest ? 0 : peIslandWork(ranges[r]);
        }
        if (rest < m_parallelThreshold)
        {
            shareCount = peShareIslands(ranges, 0, islandCount, shares, 1);
        }
        else
        {
            int32 before = int32(int64_t(4 * workers) * largest / islandCount);
            shareCount = peShareIslands(ranges, largest, largest + 1, shares, 1);
            shareCount += peShareIslands(ranges, 0, largest, shares + shareCount, before);
            shareCount += peShareIslands(ranges, largest + 1, islandCount, shares + shareCount,
                                         4 * workers - before);
        }
    }
    m_contactsSolvedHere = shareCount > 1 && !colours ? ranges[largest].contactCount : contactCount;
    ReserveIslandArenas(shareCount);
    task.shares = shares;
    task.arenas = m_islandArenas;
    if (colours || shareCount == 1)
    {
        peSolveIslandShares(0, shareCount, &task);
    }
    else if (shareCount > 1)
    {
        peIslandTask others = task;
        others.shares = shares + 1;
        others.arenas = m_islandArenas + 1;
        void* handle = tasks->EnqueueRange(peSolveIslandShares, shareCount - 1, 1, &others);
        peSolveIslandShares(0, 1, &task);
        tasks->Wait(handle);
    }

    for (int32 s = 0; s < shareCount; ++s)
    {
        m_profile.solveInit += shares[s].profile.solveInit;
        m_profile.solveVelocity += shares[s].profile.solveVelocity;
        m_profile.solvePosition += shares[s].profile.solvePosition;
    }

    // Serially, each island is reported before it comes to rest; it wakes its static bodies
    // as it is built and, coming to rest, puts them to sleep with its own bodies: a static
    // body ends as its last island left it.
    for (int32 r = 0; r < islandCount; ++r)
    {
        const peIslandRange& range = ranges[r];
        if (reports)
        {
            const peImpulseReport* report = impulses + range.contactStart;
            for (int32 i = 0; i < reportCounts[r]; ++i)
            {
                listener->PostSolve(report[i].contact, &report[i].impulse);
            }
        }
        bool rest = sleeps[r] != 0;
        for (int32 i = 0; i < range.staticCount; ++i)
        {
            statics[range.staticStart + i]->SetAwake(!rest);
        }
        if (rest)
        {
            for (int32 i = 0; i < range.bodyCount; ++i)
            {
                bodies[range.bodyStart + i]->SetAwake(false);
            }
        }
    }

    allocator->Free(shares);
    if (reports)
    {
        allocator->Free(reportCounts);
        allocator->Free(impulses);
    }
    allocator->Free(sleeps);
    allocator->Free(staticTable);
    allocator->Free(joints);
    allocator->Free(contacts);
    allocator->Free(statics);
    allocator->Free(bodies);
    allocator->Free(ranges);
    allocator->Free(stack);
}
