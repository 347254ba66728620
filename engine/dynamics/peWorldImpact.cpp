// The world's impact pass: continuous collision of fast bodies over the rest of the step,
// one impact event at a time in the order of their times.

#include "engine/collision/peTimeOfImpact.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peIsland.h"
#include "engine/dynamics/peWorld.h"

#include "engine/common/pePrefetch.h"
#include "engine/common/peTaskSystem.h"

// Impact times at or above this count as the end of the step.
static constexpr float32 pe_toiEndOfStep = 1.0f - 10.0f * pe_floatEpsilon;

// The contacts the impact pass may pick during one SolveTOI: those with a bullet or a
// non-dynamic body (two ordinary dynamic bodies are left to the discrete solver) and those
// holding a cached impact time. Kept in reverse list order, so that the contacts the contact
// manager pushes on the front of its list are appended; walked backwards, in list order.
struct peImpactCandidates
{
    peContact** contacts;
    int32 count;
    int32 capacity;
    peContact* listHead; ///< the front of the contact list when last brought up to date
};

bool peWorld::MayNeedImpact(const peContact* c)
{
    return c->m_impactPair || (c->m_flags & peContact::e_toiFlag) != 0;
}

void peWorld::SolveTOI(const peTimeStep& step)
{
    peIsland island(2 * pe_toiContactLimit, pe_toiContactLimit, 0, &m_stackAllocator,
                    m_contactManager.m_contactListener);

    // Sized for every contact there is now; grows if the pass finds many new ones.
    peImpactCandidates candidates;
    candidates.capacity = m_contactManager.m_contactCount + 16;
    candidates.contacts = static_cast<peContact**>(
        m_stackAllocator.Allocate(candidates.capacity * int32(sizeof(peContact*))));
    candidates.count = 0;
    candidates.listHead = nullptr;

    if (m_stepComplete)
    {
        ResetImpactState(&candidates);
        CacheImpactTimes(candidates);
    }

    for (;;)
    {
        float32 alpha = 1.0f;
        peContact* contact = FindFirstImpact(&candidates, &alpha);

        if (contact == nullptr || alpha > pe_toiEndOfStep)
        {
            m_stepComplete = true;
            break;
        }

        if (!AdvanceToImpact(contact, alpha))
        {
            continue;
        }

        GatherImpactIsland(contact, alpha, &island);
        SolveImpactIsland(&island, contact, alpha, step);

        // Moved proxies may have new pairs.
        m_contactManager.FindNewContacts();

        if (m_subStepping)
        {
            m_stepComplete = false;
            break;
        }
    }

    peAssert(m_stackAllocator.IsNewest(candidates.contacts),
             "the impact candidates are the newest stack block");
    m_stackAllocator.Free(candidates.contacts);
}

namespace
{
struct peImpactResetTask
{
    peContact** contacts;
    uint8* candidate;
};
} // namespace

void peWorld::ResetImpactRange(int32 startIndex, int32 endIndex, void* context)
{
    peImpactResetTask* task = static_cast<peImpactResetTask*>(context);
    for (int32 i = startIndex; i < endIndex; ++i)
    {
        peContact* c = task->contacts[i];
        task->candidate[i] = c != nullptr && ResetImpactState(c) ? 1 : 0;
    }
}

void peWorld::ReadyForImpacts(peBody* body)
{
    body->m_flags &= ~peBody::e_islandFlag;
    body->m_sweep.alpha0 = 0.0f;
}

bool peWorld::ResetImpactState(peContact* c)
{
    c->m_flags &= ~(peContact::e_toiFlag | peContact::e_islandFlag);
    c->m_toiCount = 0;
    c->m_toi = 1.0f;
    return MayNeedImpact(c);
}

void peWorld::ResetImpactState(peImpactCandidates* candidates)
{
    if (!m_bodiesReadyForImpacts)
    {
        for (peBody* b = m_bodyList; b != nullptr; b = b->m_next)
        {
            ReadyForImpacts(b);
        }
    }
    m_bodiesReadyForImpacts = false;

    // The contact array runs in the reverse of the list's order, the candidates' order.
    int32 count = 0;
    peContact** contacts = m_contactManager.ContactArray(&count);
    peTaskSystem* tasks = PhaseTasks(e_impactPhase);
    if (tasks != nullptr && m_contactManager.m_contactCount >= m_parallelThreshold)
    {
        uint8* candidate = static_cast<uint8*>(m_stackAllocator.Allocate(peMax(count, 1)));
        peImpactResetTask task = {contacts, candidate};
        peRunTask(tasks, ResetImpactRange, count, 256, &task);
        for (int32 i = 0; i < count; ++i)
        {
            if (candidate[i] != 0)
            {
                candidates->contacts[candidates->count++] = contacts[i];
            }
        }
        m_stackAllocator.Free(candidate);
    }
    else
    {
        // Walked through the array rather than along the list, the contacts can be asked for
        // ahead of time: each one is a cache miss on a large world, and the list would take
        // them one after another.
        constexpr int32 fetchDistance = 16;
        for (int32 i = 0; i < count; ++i)
        {
            if (i + fetchDistance < count && contacts[i + fetchDistance] != nullptr)
            {
                pePrefetch(contacts[i + fetchDistance]);
            }
            peContact* c = contacts[i];
            if (c != nullptr && ResetImpactState(c))
            {
                candidates->contacts[candidates->count++] = c;
            }
        }
    }
    candidates->listHead = m_contactManager.m_contactList;
}

void peWorld::ImpactTimeRange(int32 startIndex, int32 endIndex, void* context)
{
    peContact* const* contacts = static_cast<peContact* const*>(context);
    for (int32 i = startIndex; i < endIndex; ++i)
    {
        float32 alpha = 1.0f;
        ImpactTime(contacts[i], &alpha);
    }
}

void peWorld::CacheImpactTimes(const peImpactCandidates& candidates)
{
    peTaskSystem* tasks = PhaseTasks(e_impactPhase);
    // An impact time costs about as much as sixteen contact resets.
    if (tasks == nullptr || 16 * candidates.count < m_parallelThreshold)
    {
        return;
    }
#ifndef NDEBUG
    for (int32 i = 0; i < candidates.count; ++i)
    {
        const peContact* c = candidates.contacts[i];
        peAssert(c->m_fixtureA->GetBody()->m_sweep.alpha0 == 0.0f &&
                     c->m_fixtureB->GetBody()->m_sweep.alpha0 == 0.0f,
                 "impact times are found side by side only from the step's start");
    }
#endif
    peRunTask(tasks, ImpactTimeRange, candidates.count, 16, candidates.contacts);
}

// Impact times are cached in the contacts until one of their bodies moves; on
// equal times the contact first in the list wins.
peContact* peWorld::FindFirstImpact(peImpactCandidates* candidates, float32* bestAlpha)
{
    UpdateImpactCandidates(candidates);

    peContact* best = nullptr;
    *bestAlpha = 1.0f;

    for (int32 i = candidates->count - 1; i >= 0; --i)
    {
        peContact* c = candidates->contacts[i];
        float32 alpha = 1.0f;
        if (!ImpactTime(c, &alpha))
        {
            continue;
        }

        if (alpha < *bestAlpha)
        {
            best = c;
            *bestAlpha = alpha;
        }
    }

    return best;
}

void peWorld::UpdateImpactCandidates(peImpactCandidates* candidates)
{
    // Appends the candidates among the contacts from first up to (not including) end, taken
    // in reverse list order; false when they do not fit.
    auto append = [candidates](peContact* first, peContact* end)
    {
        int32 added = 0;
        for (peContact* c = first; c != end; c = c->m_next)
        {
            added += MayNeedImpact(c) ? 1 : 0;
        }
        if (candidates->count + added > candidates->capacity)
        {
            return false;
        }
        int32 index = candidates->count + added;
        for (peContact* c = first; c != end; c = c->m_next)
        {
            if (MayNeedImpact(c))
            {
                candidates->contacts[--index] = c;
            }
        }
        candidates->count += added;
        return true;
    };

    peContact* head = m_contactManager.m_contactList;
    if (head == candidates->listHead)
    {
        return;
    }

    // New contacts came in at the front since the last call.
    if (!append(head, candidates->listHead))
    {
        // Too many for the array: gather again into a larger one. It is the newest stack
        // block, the solver's arrays being freed by now.
        peAssert(m_stackAllocator.IsNewest(candidates->contacts),
                 "the impact candidates are the newest stack block");
        m_stackAllocator.Free(candidates->contacts);
        candidates->capacity = 2 * m_contactManager.m_contactCount;
        candidates->contacts = static_cast<peContact**>(
            m_stackAllocator.Allocate(candidates->capacity * int32(sizeof(peContact*))));
        candidates->count = 0;
        append(head, nullptr);
    }
    candidates->listHead = head;
}

bool peWorld::ImpactTime(peContact* c, float32* alpha)
{
    if (!c->IsEnabled())
    {
        return false;
    }

    // A contact stuck in repeated events would stall the step.
    if (c->m_toiCount > pe_subStepLimit)
    {
        return false;
    }

    if ((c->m_flags & peContact::e_toiFlag) != 0)
    {
        *alpha = c->m_toi;
        return true;
    }

    peFixture* fA = c->GetFixtureA();
    peFixture* fB = c->GetFixtureB();

    if (c->HasSensor())
    {
        return false;
    }

    peBody* bA = fA->GetBody();
    peBody* bB = fB->GetBody();

    peBodyType typeA = bA->GetType();
    peBodyType typeB = bB->GetType();
    peAssert(typeA == pe_dynamicBody || typeB == pe_dynamicBody, "a contact needs a dynamic body");

    bool activeA = bA->IsAwake() && typeA != pe_staticBody;
    bool activeB = bB->IsAwake() && typeB != pe_staticBody;
    if (!activeA && !activeB)
    {
        return false;
    }

    // Two ordinary dynamic bodies are left to the discrete solver.
    bool collideA = bA->IsBullet() || typeA != pe_dynamicBody;
    bool collideB = bB->IsBullet() || typeB != pe_dynamicBody;
    if (!collideA && !collideB)
    {
        return false;
    }

    // Both sweeps must start at the same time.
    float32 alpha0 = bA->m_sweep.alpha0;
    if (bA->m_sweep.alpha0 < bB->m_sweep.alpha0)
    {
        alpha0 = bB->m_sweep.alpha0;
        bA->m_sweep.Advance(alpha0);
    }
    else if (bB->m_sweep.alpha0 < bA->m_sweep.alpha0)
    {
        alpha0 = bA->m_sweep.alpha0;
        bB->m_sweep.Advance(alpha0);
    }
    peAssert(alpha0 < 1.0f, "the sweep start passed the end of the step");

    peTOIInput input;
    input.proxyA.Set(fA->GetShape(), c->GetChildIndexA());
    input.proxyB.Set(fB->GetShape(), c->GetChildIndexB());
    input.sweepA = bA->m_sweep;
    input.sweepB = bB->m_sweep;
    input.tMax = 1.0f;

    peTOIOutput output;
    peTimeOfImpact(&output, &input);

    float32 beta = output.t;
    if (output.state == peTOIOutput::e_touching)
    {
        *alpha = peMin(alpha0 + (1.0f - alpha0) * beta, 1.0f);
    }
    else
    {
        *alpha = 1.0f;
    }

    c->m_toi = *alpha;
    c->m_flags |= peContact::e_toiFlag;
    return true;
}

bool peWorld::AdvanceToImpact(peContact* contact, float32 alpha)
{
    peBody* bA = contact->GetFixtureA()->GetBody();
    peBody* bB = contact->GetFixtureB()->GetBody();

    peMotionSweep backupA = bA->m_sweep;
    peMotionSweep backupB = bB->m_sweep;

    bA->Advance(alpha);
    bB->Advance(alpha);

    // The manifold at the time of impact.
    contact->Update(m_contactManager.m_contactListener);
    contact->m_flags &= ~peContact::e_toiFlag;
    ++contact->m_toiCount;

    // Not touching there (or disabled by the listener): leave this contact out
    // for the rest of the solve and put the bodies back.
    if (!contact->IsEnabled() || !contact->IsTouching())
    {
        contact->SetEnabled(false);
        bA->m_sweep = backupA;
        bB->m_sweep = backupB;
        bA->SynchronizeTransform();
        bB->SynchronizeTransform();
        return false;
    }

    bA->SetAwake(true);
    bB->SetAwake(true);
    return true;
}

void peWorld::GatherImpactIsland(peContact* contact, float32 alpha, peIsland* island)
{
    peBody* bA = contact->GetFixtureA()->GetBody();
    peBody* bB = contact->GetFixtureB()->GetBody();

    island->Clear();
    island->Add(bA);
    island->Add(bB);
    island->Add(contact);

    bA->m_flags |= peBody::e_islandFlag;
    bB->m_flags |= peBody::e_islandFlag;
    contact->m_flags |= peContact::e_islandFlag;

    // The contacts of the two bodies that touch at the impact time.
    peBody* impactBodies[2] = {bA, bB};
    for (int32 i = 0; i < 2; ++i)
    {
        peBody* body = impactBodies[i];
        if (body->GetType() != pe_dynamicBody)
        {
            continue;
        }

        for (peContactLink* link = body->m_contactList; link != nullptr; link = link->next)
        {
            if (island->m_bodyCount == island->m_bodyCapacity)
            {
                break;
            }
            if (island->m_contactCount == island->m_contactCapacity)
            {
                break;
            }

            peContact* other = link->contact;

            if ((other->m_flags & peContact::e_islandFlag) != 0)
            {
                continue;
            }

            peBody* otherBody = link->other;
            if (otherBody->GetType() == pe_dynamicBody && !body->IsBullet() &&
                !otherBody->IsBullet())
            {
                continue;
            }

            if (other->HasSensor())
            {
                continue;
            }

            peMotionSweep backup = otherBody->m_sweep;
            if ((otherBody->m_flags & peBody::e_islandFlag) == 0)
            {
                otherBody->Advance(alpha);
            }

            other->Update(m_contactManager.m_contactListener);

            if (!other->IsEnabled() || !other->IsTouching())
            {
                otherBody->m_sweep = backup;
                otherBody->SynchronizeTransform();
                continue;
            }

            other->m_flags |= peContact::e_islandFlag;
            island->Add(other);

            if ((otherBody->m_flags & peBody::e_islandFlag) != 0)
            {
                continue;
            }

            otherBody->m_flags |= peBody::e_islandFlag;

            if (otherBody->GetType() != pe_staticBody)
            {
                otherBody->SetAwake(true);
            }

            island->Add(otherBody);
        }
    }
}

void peWorld::SolveImpactIsland(peIsland* island, peContact* contact, float32 alpha,
                                const peTimeStep& step)
{
    peBody* bA = contact->GetFixtureA()->GetBody();
    peBody* bB = contact->GetFixtureB()->GetBody();

    peTimeStep subStep;
    subStep.dt = (1.0f - alpha) * step.dt;
    subStep.inv_dt = 1.0f / subStep.dt;
    subStep.dtRatio = 1.0f;
    subStep.positionIterations = 20;
    subStep.velocityIterations = step.velocityIterations;
    subStep.warmStarting = false;
    island->SolveTOI(subStep, bA->m_islandIndex, bB->m_islandIndex);

    // The moved bodies invalidate the cached times of all their contacts.
    for (int32 i = 0; i < island->m_bodyCount; ++i)
    {
        peBody* body = island->m_bodies[i];
        body->m_flags &= ~peBody::e_islandFlag;

        if (body->GetType() != pe_dynamicBody)
        {
            continue;
        }

        body->SynchronizeFixtures();

        for (peContactLink* link = body->m_contactList; link != nullptr; link = link->next)
        {
            link->contact->m_flags &= ~(peContact::e_toiFlag | peContact::e_islandFlag);
        }
    }
}
