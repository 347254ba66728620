#ifndef PE_WORLD_H
#define PE_WORLD_H

// The allocators and the contact manager are members by value, so their headers come with
// this one; they stay internal all the same (docs/install.md).
#include "engine/common/peBlockAllocator.h"
#include "engine/common/peListView.h"
#include "engine/common/peMath.h"
#include "engine/common/peParallelChoice.h"
#include "engine/common/peStackAllocator.h"
#include "engine/dynamics/peContactManager.h"
#include "engine/dynamics/peTimeStep.h"
#include "engine/dynamics/solver/peSolverSettings.h"
#include "engine/dynamics/joints/peJoint.h"

#include <atomic>

struct peAABB;
struct peBodyDef;
struct peColor;
struct peJointDef;
class peBody;
class peContact;
class peContactFilter;
class peContactListener;
class peDestructionListener;
class peDraw;
class peFixture;
class peIsland;
class peJoint;
struct peImpactCandidates;
class peQueryCallback;
class peRayCastCallback;
struct peRayCastHit;
class peTaskSystem;
class peThreadPool;

/// The simulation container and the only factory of bodies and joints. It owns
/// everything it creates and frees it all when destroyed, telling no listener.
/// While Step runs the world is locked: creation returns null and destruction,
/// SetType, SetMassData and SetTransform do nothing.
class peWorld
{
    // Saves and restores the whole state for snapshots (engine/dynamics/snapshot).
    friend class peSnapshotAccess;

public:
    /// A world with the given gravity (m/s²).
    explicit peWorld(const peVec2& gravity);
    ~peWorld();

    peWorld(const peWorld&) = delete;
    peWorld& operator=(const peWorld&) = delete;

    /// Whether world is the address of a world that exists now (constructed, not yet
    /// destroyed). Compares addresses only, so a dangling pointer may be passed; code that
    /// keeps a world's address (a name registry) asks before walking it. Thread-safe.
    static bool IsLive(const peWorld* world);

    /// Told about joints and fixtures that DestroyBody removes; null for none.
    void SetDestructionListener(peDestructionListener* listener);

    /// Decides which fixture pairs get contacts; null leaves only the body rules.
    void SetContactFilter(peContactFilter* filter);

    /// Receives contact events and impulses; null suppresses them all.
    void SetContactListener(peContactListener* listener);

    /// What DrawDebugData draws through; null for nothing.
    void SetDebugDraw(peDraw* debugDraw);

    /// A new body built from def; null while locked.
    peBody* CreateBody(const peBodyDef* def);

    /// Destroys a body with its joints, contacts and fixtures; ignored while locked.
    void DestroyBody(peBody* body);

    /// A new joint made from def; null while locked or when the factory refuses it.
    peJoint* CreateJoint(const peJointDef* def);

    /// The same for a concrete definition, returning the concrete joint: a
    /// peRevoluteJointDef gives a peRevoluteJoint*, with no cast at the call.
    template <typename Definition, typename Joint = typename peJointFor<Definition>::Type>
    Joint* CreateJoint(const Definition* def)
    {
        return static_cast<Joint*>(CreateJoint(static_cast<const peJointDef*>(def)));
    }

    /// Destroys a joint and wakes both its bodies; ignored while locked.
    void DestroyJoint(peJoint* joint);

    /// How many threads run the step's independent work (the contact update, the pair search,
    /// separate islands), the calling thread included. 1, the default, steps on the calling
    /// thread alone and starts no thread; more starts count - 1 threads of the world's own
    /// pool, which sleep while the world is idle and end with the world. Clamped to
    /// [1, pe_maxWorkers] (out of range asserts in debug builds); 1 in a build without
    /// threads. Every count gives the same results, bit for bit, and the same callbacks in
    /// the same order. Ignored while locked.
    void SetWorkerCount(int32 count);
    /// The count the step cuts its work for: the task system's, when one is set.
    int32 GetWorkerCount() const;

    /// Items (contacts, moved proxies, bodies) a phase of the step needs before it is shared
    /// out among the workers; a smaller phase runs on the stepping thread, where waking the
    /// workers would cost more than it saves. Above 1 the world also times each phase both
    /// ways as it steps and keeps on the workers only the phases that pay (docs/engine.md,
    /// "Several cores"). 1 shares out every phase, which tests use to run the parallel paths
    /// on small worlds. Results never depend on it.
    void SetParallelThreshold(int32 items) { m_parallelThreshold = peMax(items, 1); }
    int32 GetParallelThreshold() const { return m_parallelThreshold; }

    /// Runs the step's parallel work on the program's own job system instead of the world's
    /// pool; null returns to the pool. The system must outlive the world or be unset first.
    /// Ignored while locked.
    void SetTaskSystem(peTaskSystem* taskSystem);
    /// The program's task system; null while the world's own pool is used.
    peTaskSystem* GetTaskSystem() const { return m_userTaskSystem; }

    /// Advances the world by timeStep seconds with the given solver iterations.
    void Step(float32 timeStep, int32 velocityIterations, int32 positionIterations);

    /// Moves the world's origin to newOrigin (metres, in the current coordinates): every
    /// position becomes position − newOrigin, so a game far from the origin can recentre
    /// where single precision is fine. Bodies keep their velocities, sleep and contacts
    /// (no listener hears of it), joints their world targets and ground anchors, the
    /// broad-phase its tree. Not while locked (asserted; ignored in release builds).
    void ShiftOrigin(const peVec2& newOrigin);

    /// Zeroes the force and torque of every body.
    void ClearForces();

    /// Draws the world through the debug-draw object, as its flags choose.
    void DrawDebugData();

    /// Reports every fixture whose fat box overlaps box (metres) until told to stop.
    void QueryAABB(peQueryCallback* callback, const peAABB& box) const;

    /// Reports every fixture the segment point1 → point2 hits, as the callback clips it.
    void RayCast(peRayCastCallback* callback, const peVec2& point1, const peVec2& point2) const;

    /// The hit closest to point1 on the segment point1 → point2 (world, metres), among the
    /// fixtures that are not sensors and whose category bits meet maskBits. False, and hit
    /// untouched, when the segment hits none of them.
    bool RayCastClosest(const peVec2& point1, const peVec2& point2, peRayCastHit* hit,
                        uint16 maskBits = 0xFFFF) const;

    /// Every body, newest first, for range-for: `for (peBody* body : world.GetBodies())`.
    peListView<peBody> GetBodies() { return peListView<peBody>(m_bodyList); }
    peListView<const peBody> GetBodies() const { return peListView<const peBody>(m_bodyList); }
    /// Every joint, newest first.
    peListView<peJoint> GetJoints() { return peListView<peJoint>(m_jointList); }
    peListView<const peJoint> GetJoints() const { return peListView<const peJoint>(m_jointList); }
    /// Every contact (touching or not), newest first.
    peListView<peContact> GetContacts()
    {
        return peListView<peContact>(m_contactManager.m_contactList);
    }
    peListView<const peContact> GetContacts() const
    {
        return peListView<const peContact>(m_contactManager.m_contactList);
    }

    /// Newest first.
    peBody* GetBodyList() { return m_bodyList; }
    const peBody* GetBodyList() const { return m_bodyList; }
    /// Newest first.
    peJoint* GetJointList() { return m_jointList; }
    const peJoint* GetJointList() const { return m_jointList; }
    /// Newest first.
    peContact* GetContactList() { return m_contactManager.m_contactList; }
    const peContact* GetContactList() const { return m_contactManager.m_contactList; }

    /// Switching sleep off wakes every body.
    void SetAllowSleeping(bool flag);
    bool GetAllowSleeping() const { return m_allowSleep; }

    /// Reuses last step's contact impulses as the solver's start.
    void SetWarmStarting(bool flag) { m_warmStarting = flag; }
    bool GetWarmStarting() const { return m_warmStarting; }

    /// Chooses the solver and its tuning for the following steps. Settings that
    /// peCheckSolverSettings refuses are a caller error: asserted, then clamped into range.
    void SetSolverSettings(const peSolverSettings& settings);
    const peSolverSettings& GetSolverSettings() const { return m_solverSettings; }
    /// Chooses the solver, keeping its tuning.
    void SetSolver(peSolverKind kind);
    peSolverKind GetSolver() const { return m_solverSettings.kind; }

    /// Resolves impacts of fast bodies within the step.
    void SetContinuousPhysics(bool flag)
    {
        m_continuousPhysics = flag;
        // An impact pass left unfinished by sub-stepping can only be finished by
        // the impact pass; without it the next steps must solve normally again.
        if (!flag)
        {
            m_stepComplete = true;
        }
    }
    bool GetContinuousPhysics() const { return m_continuousPhysics; }

    /// Resolves at most one impact event per step, continuing in the next step.
    void SetSubStepping(bool flag) { m_subStepping = flag; }
    bool GetSubStepping() const { return m_subStepping; }

    int32 GetProxyCount() const { return m_contactManager.m_broadPhase.GetProxyCount(); }
    int32 GetBodyCount() const { return m_bodyCount; }
    int32 GetJointCount() const { return m_jointCount; }
    int32 GetContactCount() const { return m_contactManager.m_contactCount; }

    /// Height of the broad-phase tree; 0 when empty.
    int32 GetTreeHeight() const { return m_contactManager.m_broadPhase.GetTreeHeight(); }
    /// Largest height difference between sibling subtrees.
    int32 GetTreeBalance() const { return m_contactManager.m_broadPhase.GetTreeBalance(); }
    /// Summed node perimeters over the root's perimeter; 0 when empty.
    float32 GetTreeQuality() const { return m_contactManager.m_broadPhase.GetTreeQuality(); }

    /// m/s².
    void SetGravity(const peVec2& gravity) { m_gravity = gravity; }
    peVec2 GetGravity() const { return m_gravity; }

    /// True inside Step and while any other call reports to a listener or callback
    /// (DestroyBody, DestroyFixture, SetActive, SetType, SetTransform, QueryAABB,
    /// RayCast, DrawDebugData): creating, destroying, retyping, moving and stepping are
    /// then refused.
    bool IsLocked() const
    {
        return (m_flags & e_locked) == e_locked ||
               m_reportDepth.load(std::memory_order_relaxed) > 0;
    }

    /// Whether forces and torques are zeroed at the end of every step.
    void SetAutoClearForces(bool flag)
    {
        if (flag)
        {
            m_flags |= e_clearForces;
        }
        else
        {
            m_flags &= ~e_clearForces;
        }
    }
    bool GetAutoClearForces() const { return (m_flags & e_clearForces) == e_clearForces; }

    const peContactManager& GetContactManager() const { return m_contactManager; }

    /// Milliseconds of each phase of the last step.
    const peProfile& GetProfile() const { return m_profile; }

    /// The first of the world's invariants found broken, null when all hold: unlocked
    /// between calls, broad-phase tree sound, every fixture's proxies in it, the contact
    /// table holding exactly the contact list, links between bodies, contacts and joints
    /// consistent, every body's state finite, no island flag left on a contact. Walks the
    /// whole world: for tests and fuzzers, not for every frame.
    const char* FindBrokenInvariant() const;

    /// Prints source text that recreates the world through peLog.
    void Dump();
    /// The same text, given piece by piece to function instead of peLog (for this call and
    /// this thread only), e.g. to write it to a file or keep it in a string.
    void Dump(peLogFunction function, void* context);

private:
    friend class peBody;
    friend class peFixture;
    friend class peContactManager;

    /// Locks the world while a call outside Step reports to listeners or callbacks, so
    /// that they cannot free what the call is walking; nests.
    class ReportScope
    {
    public:
        explicit ReportScope(const peWorld* world) : m_world(world)
        {
            m_world->m_reportDepth.fetch_add(1, std::memory_order_relaxed);
        }
        ~ReportScope() { m_world->m_reportDepth.fetch_sub(1, std::memory_order_relaxed); }
        ReportScope(const ReportScope&) = delete;
        ReportScope& operator=(const ReportScope&) = delete;

    private:
        const peWorld* m_world;
    };

    /// The next object stamp (peBody::GetStamp); unique in the process, thread-safe.
    static uint64_t NewStamp();

    /// Makes NewStamp return only stamps above stamp: a snapshot restore brings back saved
    /// objects with their stamps, which later objects must not repeat.
    static void KeepStampsAbove(uint64_t stamp);

    /// Enters and leaves the list of worlds that exist (IsLive).
    void AddToLiveWorlds();
    void RemoveFromLiveWorlds();

    /// Links a joint at the head of the world's list and its bodies' lists; the count is
    /// the caller's.
    void LinkJoint(peJoint* joint);
    /// Unlinks and frees a joint; the lock is the caller's to check.
    void RemoveJoint(peJoint* joint);

    /// Bits of m_flags.
    enum
    {
        e_newFixture = 0x0001, ///< a fixture was added since the last step
        e_locked = 0x0002,     ///< inside Step
        e_clearForces = 0x0004 ///< forces are zeroed at the end of every step
    };

    // The stages of Step, in order: Collide (the contact manager), Solve, UpdateBroadPhase,
    // SolveTOI.

    /// Builds the islands of awake bodies and solves each.
    void Solve(const peTimeStep& step);
    /// Solve for worlds of several islands on several workers: builds every island first,
    /// solves them at once and then puts them to sleep in the serial order. The soft-step
    /// solver takes this way on one worker too (tasks null), solving the islands as one.
    void SolveIslandsInParallel(const peTimeStep& step, peTaskSystem* tasks);
    /// Whether an island grows from body: awake, active, not static and in no island yet.
    static bool IsIslandSeed(const peBody* body);
    /// Clears the marks that would keep later islands from the island's static bodies.
    static void ReleaseIsland(const peIsland& island);
    /// Makes room for count island arenas, one per share of the islands solved at once.
    void ReserveIslandArenas(int32 count);

    /// Gathers into island the bodies, contacts and joints connected to seed, marking each;
    /// stack holds stackSize bodies.
    void BuildIsland(peBody* seed, peIsland* island, peBody** stack, int32 stackSize);
    /// Whether body has been added to island (and, unless static, walked).
    static bool IsInIsland(const peIsland& island, const peBody* body);
    /// Moves the fixtures of the bodies the solve moved and finds their new contacts.
    void UpdateBroadPhase();
    /// The fixture part of UpdateBroadPhase: the boxes on the workers, then the moves of the
    /// proxies that left their fat boxes on this thread in the serial order, so that the tree
    /// and the pairs found are those of the serial step.
    void SynchronizeFixturesInParallel(peTaskSystem* tasks);
    static void ComputeFixtureBoxes(int32 startIndex, int32 endIndex, void* context);
    /// Resolves impacts of fast bodies over the rest of the step (peWorldImpact.cpp): per
    /// event FindFirstImpact, AdvanceToImpact, GatherImpactIsland, SolveImpactIsland.
    void SolveTOI(const peTimeStep& step);
    /// At the start of a whole step: every sweep starts at the step's start and every
    /// contact forgets its impact state; gathers the candidates.
    void ResetImpactState(peImpactCandidates* candidates);
    /// One contact's part of it: true when the contact is a candidate.
    static bool ResetImpactState(peContact* contact);
    static void ResetImpactRange(int32 startIndex, int32 endIndex, void* context);
    /// The contact with the earliest impact in the step and its time (a fraction of
    /// the step); null when none needs continuous collision. Only the candidates are
    /// looked at: it brings them up to date with the contact list first.
    peContact* FindFirstImpact(peImpactCandidates* candidates, float32* alpha);
    /// Adds the candidates among the contacts pushed on the list's front since last time.
    void UpdateImpactCandidates(peImpactCandidates* candidates);
    /// The contact's impact time as a fraction of the step, cached in it; false when the
    /// contact is not to be considered (disabled, a sensor, at rest, stuck, or two
    /// ordinary dynamic bodies).
    static bool ImpactTime(peContact* contact, float32* alpha);
    /// Caches the impact time of every candidate, on the workers where the impact phase runs
    /// there. Only while every sweep starts at the step's start: no impact time then moves a
    /// body, so each contact's time is the one the serial search would find.
    void CacheImpactTimes(const peImpactCandidates& candidates);
    static void ImpactTimeRange(int32 startIndex, int32 endIndex, void* context);
    /// Moves the contact's bodies to the impact time and updates the contact there; false,
    /// with the bodies put back and the contact disabled for the pass, when it does not touch.
    bool AdvanceToImpact(peContact* contact, float32 alpha);
    /// Fills island with the impact's bodies and contact and the other contacts of its
    /// dynamic bodies that touch at the impact time, marking each.
    void GatherImpactIsland(peContact* contact, float32 alpha, peIsland* island);
    /// Solves island over the rest of the step and drops the cached impact times of its
    /// bodies' contacts.
    void SolveImpactIsland(peIsland* island, peContact* contact, float32 alpha,
                           const peTimeStep& step);
    /// Whether the impact pass may pick this contact: it has a bullet or a non-dynamic body,
    /// or a cached impact time.
    static bool MayNeedImpact(const peContact* contact);

    /// Where the step's parallel work runs; null when it runs serially (one worker).
    peTaskSystem* GetParallelTasks() const;
    /// The parts of the step m_parallelChoice times both ways.
    enum ParallelPhase
    {
        e_contactUpdatePhase,
        e_broadPhasePhase,
        e_islandPhase,
        e_impactPhase,
        e_parallelPhaseCount
    };
    /// The workers for phase in this step: null where the step runs it on this thread.
    peTaskSystem* PhaseTasks(ParallelPhase phase) const;
    /// Hands m_parallelChoice each phase's cost in the step just ended.
    void EndParallelChoice();

    void DrawJoint(peJoint* joint);
    void DrawShape(peFixture* fixture, const peTransform& xf, const peColor& color);

    peBlockAllocator m_blockAllocator;
    peStackAllocator m_stackAllocator;

    int32 m_flags;
    /// Calls outside Step reporting to listeners right now (ReportScope); atomic, as
    /// queries may run on several threads at once.
    mutable std::atomic<int32> m_reportDepth;

    peContactManager m_contactManager;

    peBody* m_bodyList;
    peJoint* m_jointList;

    /// Neighbours in the list of worlds that exist; under that list's mutex.
    peWorld* m_livePrev;
    peWorld* m_liveNext;

    int32 m_bodyCount;
    int32 m_jointCount;

    peVec2 m_gravity;
    bool m_allowSleep;

    peDestructionListener* m_destructionListener;
    peDraw* m_debugDraw;

    /// Inverse of the last positive step length (1/s); gives the next step's ratio.
    float32 m_inv_dt0;

    bool m_warmStarting;
    bool m_continuousPhysics;
    bool m_subStepping;

    /// False while sub-stepping has impact events left over for the next step.
    bool m_stepComplete;

    peProfile m_profile;

    /// The solver choice and its tuning. Snapshots must cover this.
    peSolverSettings m_solverSettings;

    /// The world's own pool; null with one worker.
    peThreadPool* m_threadPool;
    /// The program's task system, used instead of the pool when set.
    peTaskSystem* m_userTaskSystem;
    int32 m_workerCount;
    int32 m_parallelThreshold;
    /// Which phases pay on the workers in this world, measured as it steps.
    peParallelChoice m_parallelChoice;
    /// Scratch memory of the islands solved at once: one arena per share, kept between steps.
    peStackAllocator* m_islandArenas;
    int32 m_islandArenaCount;
    /// Contacts of the islands the stepping thread solved itself in the last step.
    int32 m_contactsSolvedHere;
};

#endif
