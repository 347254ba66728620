/*
 * Runs four per-body passes of an island, either inline or split over workers. The public methods
 * only pack a pass and its arguments into a Context; Run chooses the split and RunRange calls the
 * island's matching range method.
 */
#include "engine/dynamics/solver/peSoftBodies.h"

#include "engine/common/peTaskSystem.h"
#include "engine/dynamics/peIsland.h"

namespace
{
// Bodies below which a pass stays on the calling thread, and the fewest a worker takes.
constexpr int32 pe_parallelBodyMinimum = 2048;
constexpr int32 pe_parallelBodyRange = 512;
} // namespace

peSoftBodies::peSoftBodies(peIsland* island, peTaskSystem* tasks)
{
    m_island = island;
    m_tasks = tasks;
}

void peSoftBodies::Load()
{
    Run(Pass::load, 0.0f, peVec2(0.0f, 0.0f));
}

void peSoftBodies::IntegrateVelocities(float32 h, const peVec2& gravity)
{
    Run(Pass::velocities, h, gravity);
}

void peSoftBodies::IntegratePositions(float32 h)
{
    Run(Pass::positions, h, peVec2(0.0f, 0.0f));
}

void peSoftBodies::WriteBack()
{
    Run(Pass::writeBack, 0.0f, peVec2(0.0f, 0.0f));
}

void peSoftBodies::Run(Pass pass, float32 h, const peVec2& gravity)
{
    Context context = {m_island, pass, h, gravity};
    int32 count = m_island->m_bodyCount - m_island->m_firstBody;
    if (m_tasks != nullptr && count >= pe_parallelBodyMinimum)
    {
        int32 workers = m_tasks->GetWorkerCount();
        // One range per worker, rounded up, but not below the minimum: 4096 bodies on 4 workers
        // give ranges of 1024, while on 16 workers the 256 is raised to 512.
        int32 range = peMax(pe_parallelBodyRange, (count + workers - 1) / workers);
        // The context is a local of this call, so the last range must have run before this
        // returns.
        peRunTask(m_tasks, RunRange, count, range, &context);
    }
    else
    {
        RunRange(0, count, &context);
    }
}

void peSoftBodies::RunRange(int32 start, int32 end, void* context)
{
    const Context* c = static_cast<const Context*>(context);
    // Ranges count from zero; the island's own indices start at m_firstBody.
    int32 first = c->island->m_firstBody + start;
    int32 last = c->island->m_firstBody + end;
    switch (c->pass)
    {
    case Pass::load:
        c->island->LoadBodies(first, last);
        break;
    case Pass::velocities:
        c->island->IntegrateVelocities(c->h, c->gravity, first, last);
        break;
    case Pass::positions:
        c->island->IntegratePositions(c->h, first, last);
        break;
    case Pass::writeBack:
        c->island->WriteBackBodies(first, last);
        break;
    }
}
