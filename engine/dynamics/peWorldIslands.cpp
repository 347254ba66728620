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
#include "engine/dynamics/solver/peSoftStep.h"

#include <cstring>
#include <new>

namespace
{
// Where one island's bodies, static bodies, contacts and joints lie in the flat arrays.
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
};

template <typename T> T* peTake(peStackAllocator* allocator, int32 count)
{
    return static_cast<T*>(allocator->Allocate(count * int32(sizeof(T))));
}

void peSolveIslandShares(int32 startIndex, int32 endIndex, void* context)
{
    const peIslandTask* task = static_cast<const peIslandTask*>(context);
    for (int32 s = startIndex; s < endIndex; ++s)
    {
        peIslandShare* share = task->shares + s;
        peIsland island(task->staticSlots + share->maxBodies, share->maxContacts, share->maxJoints,
                        task->arenas + s, nullptr);
        island.ShareStaticBodies(task->staticSlots);
        if (task->staticSlots > 0)
        {
            memcpy(island.m_bodies, task->staticTable, size_t(task->staticSlots) * sizeof(peBody*));
        }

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

            peProfile profile = peProfile();
            task->sleeps[r] = island.Solve(&profile, task->step, task->gravity, task->allowSleep);
            share->profile.solveInit += profile.solveInit;
            share->profile.solveVelocity += profile.solveVelocity;
            share->profile.solvePosition += profile.solvePosition;
        }
    }
}

// The soft-step solver takes a run of islands, [first, end), in one solve: islands share no
// moving body, so each ends as it would alone, while the colours and lanes fill with the
// contacts of many small islands and the per-solve work is paid once. Sleep then goes island
// by island.
void peSolveTogether(const peIslandTask& task, int32 first, int32 end, peStackAllocator* allocator,
                     peTaskSystem* colourTasks, peProfile* profile)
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

    peIsland island(task.staticSlots + bodyCount, contactCount, jointCount, allocator, nullptr);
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
    peSoftStep(&island, task.solver, task.step, task.gravity, false, profile, colourTasks,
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
    }
    allocator->Free(jointsSolved);
}

// The task callback: each share's islands solved together in the share's own arena.
void peSolveSharesTogether(int32 startIndex, int32 endIndex, void* context)
{
    const peIslandTask* task = static_cast<const peIslandTask*>(context);
    for (int32 s = startIndex; s < endIndex; ++s)
    {
        peIslandShare* share = task->shares + s;
        peSolveTogether(*task, share->firstIsland, share->endIsland, task->arenas + s, nullptr,
                        &share->profile);
    }
}

// Cuts the islands into count runs of about equal work (bodies, contacts and joints).
void peShareIslands(const peIslandRange* ranges, int32 islandCount, peIslandShare* shares,
                    int32 count)
{
    int64_t total = 0;
    for (int32 r = 0; r < islandCount; ++r)
    {
        total += ranges[r].bodyCount + ranges[r].contactCount + ranges[r].jointCount;
    }
    int32 r = 0;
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
        while (r < islandCount && (done < target || r == share->firstIsland || s == count - 1))
        {
            const peIslandRange& range = ranges[r];
            done += range.bodyCount + range.contactCount + range.jointCount;
            share->maxBodies = peMax(share->maxBodies, range.bodyCount);
            share->maxContacts = peMax(share->maxContacts, range.contactCount);
            share->maxJoints = peMax(share->maxJoints, range.jointCount);
            ++r;
        }
        share->endIsland = r;
    }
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

    // The soft-step solver solves islands together. One island holding most bodies gains
    // nothing from islands side by side: its colours then run on the workers; otherwise each
    // worker solves runs of islands of about equal work.
    int32 largestIsland = 0;
    int32 islandBodies = 0;
    for (int32 r = 0; r < islandCount; ++r)
    {
        largestIsland = peMax(largestIsland, ranges[r].bodyCount);
        islandBodies += ranges[r].bodyCount;
    }
    bool colours = tasks == nullptr || 2 * largestIsland > islandBodies;
    if (m_solverSettings.kind == peSolverKind::softStep && colours)
    {
        peIslandTask task = peIslandTask();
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
        peProfile profile = peProfile();
        peSolveTogether(task, 0, islandCount, allocator, tasks, &profile);
        m_profile.solveInit += profile.solveInit;
        m_profile.solveVelocity += profile.solveVelocity;
        m_profile.solvePosition += profile.solvePosition;
    }
    else
    {
        int32 shareCount = peMin(4 * tasks->GetWorkerCount(), islandCount);
        peIslandShare* shares = peTake<peIslandShare>(allocator, peMax(shareCount, 1));
        if (islandCount > 0)
        {
            peShareIslands(ranges, islandCount, shares, shareCount);
            ReserveIslandArenas(shareCount);

            peIslandTask task;
            task.ranges = ranges;
            task.shares = shares;
            task.bodies = bodies;
            task.statics = statics;
            task.contacts = contacts;
            task.joints = joints;
            task.staticTable = staticTable;
            task.staticSlots = staticSlots;
            task.sleeps = sleeps;
            task.arenas = m_islandArenas;
            task.step = step;
            task.gravity = m_gravity;
            task.allowSleep = m_allowSleep;
            task.solver = m_solverSettings;
            bool together = m_solverSettings.kind == peSolverKind::softStep;
            peRunTask(tasks, together ? peSolveSharesTogether : peSolveIslandShares, shareCount, 1,
                      &task);
        }

        for (int32 s = 0; s < shareCount; ++s)
        {
            m_profile.solveInit += shares[s].profile.solveInit;
            m_profile.solveVelocity += shares[s].profile.solveVelocity;
            m_profile.solvePosition += shares[s].profile.solvePosition;
        }
        allocator->Free(shares);
    }

    // Serially, each island wakes its static bodies as it is built and, coming to rest,
    // puts them to sleep with its own bodies: a static body ends as its last island left it.
    for (int32 r = 0; r < islandCount; ++r)
    {
        const peIslandRange& range = ranges[r];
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

    allocator->Free(sleeps);
    allocator->Free(staticTable);
    allocator->Free(joints);
    allocator->Free(contacts);
    allocator->Free(statics);
    allocator->Free(bodies);
    allocator->Free(ranges);
    allocator->Free(stack);
}
