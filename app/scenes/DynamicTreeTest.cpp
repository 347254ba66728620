/*
 * Exercises a dynamic tree directly, without bodies or a stepped world. Each actor owns a box, and
 * its proxy in the tree points back to the actor, so the tree's callbacks can record results
 * there. A frame clears the old results, optionally makes random changes, runs the box query and
 * the ray cast, and then draws each box by what was found. The ray result is also compared with a
 * plain loop over the boxes, and disagreements are counted.
 */
#include "app/scenes/DynamicTreeTest.h"

#include "app/framework/SceneKit.h"

DynamicTreeTest::DynamicTreeTest()
{
    m_worldExtent = 15.0f;
    m_proxyExtent = 0.5f;

    // Seeding before the boxes are drawn gives the same starting layout on each run.
    SeedRandom(888);

    for (Actor& actor : m_actors)
    {
        GetRandomAABB(&actor.aabb);
        actor.fraction = 1.0f;
        actor.overlap = false;
        // The tree hands this pointer back in the callbacks. It stays valid because the actors are
        // stored in a member array and never move.
        actor.proxyId = m_tree.CreateProxy(actor.aabb, &actor);
    }

    m_stepCount = 0;

    m_queryAABB.lowerBound.Set(-3.0f, 11.0f);
    m_queryAABB.upperBound.Set(5.0f, 21.0f);

    m_rayCastInput.p1.Set(-5.0f, 20.0f);
    m_rayCastInput.p2.Set(7.0f, 11.0f);
    m_rayCastInput.maxFraction = 1.0f;
    m_rayCastOutput.fraction = 1.0f;
    m_rayCastOutput.normal.SetZero();
    m_rayActor = nullptr;

    m_automated = false;
    m_rayMismatches = 0;
}

void DynamicTreeTest::Step(Settings* settings)
{
    // The tree is the whole scene: the world is left alone.
    peNotUsed(settings);

    // The callbacks write only to what they find, so last frame's marks have to go first.
    // m_rayCastOutput is not reset and has meaning only while m_rayActor is set.
    m_rayActor = nullptr;
    for (Actor& actor : m_actors)
    {
        actor.fraction = 1.0f;
        actor.overlap = false;
    }

    if (m_automated)
    {
        // A quarter of the actors, 128 >> 2 = 32 actions per frame.
        const int32 actionCount = peMax(1, e_actorCount >> 2);
        for (int32 i = 0; i < actionCount; ++i)
        {
            Action();
        }
    }

    Query();
    RayCast();

    for (Actor& actor : m_actors)
    {
        if (actor.proxyId == pe_nullNode)
        {
            continue;
        }

        peColor color(0.9f, 0.9f, 0.9f);
        // The combined case has to come first, or one of the single tests would claim it.
        if (&actor == m_rayActor && actor.overlap)
        {
            color.Set(0.9f, 0.6f, 0.6f);
        }
        else if (&actor == m_rayActor)
        {
            color.Set(0.6f, 0.9f, 0.6f);
        }
        else if (actor.overlap)
        {
            color.Set(0.6f, 0.6f, 0.9f);
        }
        m_renderer->DrawAABB(&actor.aabb, color);
    }

    const peColor grey(0.7f, 0.7f, 0.7f);
    m_renderer->DrawAABB(&m_queryAABB, grey);
    m_renderer->DrawSegment(m_rayCastInput.p1, m_rayCastInput.p2, grey);
    m_renderer->DrawPoint(m_rayCastInput.p1, 6.0f, peColor(0.2f, 0.9f, 0.2f));
    m_renderer->DrawPoint(m_rayCastInput.p2, 6.0f, peColor(0.9f, 0.2f, 0.2f));
    if (m_rayActor != nullptr)
    {
        peVec2 p =
            m_rayCastInput.p1 + m_rayActor->fraction * (m_rayCastInput.p2 - m_rayCastInput.p1);
        m_renderer->DrawPoint(p, 6.0f, peColor(0.2f, 0.2f, 0.9f));
    }

    DrawTextLine("dynamic tree height = %d", m_tree.GetHeight());

    ++m_stepCount;
}

void DynamicTreeTest::Keyboard(unsigned char key)
{
    switch (key)
    {
    case 'a':
        m_automated = !m_automated;
        break;

    case 'c':
        CreateProxy();
        break;

    case 'd':
        DestroyProxy();
        break;

    case 'm':
        MoveProxy();
        break;

    default:
        break;
    }
}

// Treats the tree's report as a candidate and decides by the actor's own box. Returning true lets
// the query go on to further proxies.
bool DynamicTreeTest::QueryCallback(int32 proxyId)
{
    Actor* actor = static_cast<Actor*>(m_tree.GetProxyData(proxyId));
    actor->overlap = peTestOverlap(m_queryAABB, actor->aabb);
    return true;
}

// Returning the hit fraction clips the ray there, so a later hit can only be as near or nearer and
// may overwrite the stored one. After a hit at 0.6, a box first reached at 0.8 no longer counts,
// but one at 0.4 replaces it. A miss returns the current limit unchanged.
float32 DynamicTreeTest::RayCastProxy(const peRayCastInput& input, int32 proxyId)
{
    Actor* actor = static_cast<Actor*>(m_tree.GetProxyData(proxyId));

    peRayCastOutput output;
    if (actor->aabb.RayCast(&output, input))
    {
        m_rayCastOutput = output;
        m_rayActor = actor;
        m_rayActor->fraction = output.fraction;
        return output.fraction;
    }

    return input.maxFraction;
}

// Only the lower corner is kept within the extent: at x = 15 the unit box reaches 16.
void DynamicTreeTest::GetRandomAABB(peAABB* aabb)
{
    peVec2 w(2.0f * m_proxyExtent, 2.0f * m_proxyExtent);
    aabb->lowerBound.x = RandomFloat(-m_worldExtent, m_worldExtent);
    aabb->lowerBound.y = RandomFloat(0.0f, 2.0f * m_worldExtent);
    aabb->upperBound = aabb->lowerBound + w;
}

void DynamicTreeTest::MoveAABB(peAABB* aabb)
{
    peVec2 d;
    d.x = RandomFloat(-0.5f, 0.5f);
    d.y = RandomFloat(-0.5f, 0.5f);
    aabb->lowerBound += d;
    aabb->upperBound += d;

    // Boxes stay inside the world's extent.
    peVec2 c0 = aabb->GetCenter();
    peVec2 lower(-m_worldExtent, 0.0f);
    peVec2 upper(m_worldExtent, 2.0f * m_worldExtent);
    // It is the centre that is clamped, so a box may stick out by half its size. A centre at x =
    // 15.3 is pulled back to 15, leaving the right side at 15.5.
    peVec2 c = peClamp(c0, lower, upper);

    aabb->lowerBound += c - c0;
    aabb->upperBound += c - c0;
}

// Picks slots at random, at most 128 times, so it may do nothing even when a slot is free. At the
// start all slots are taken, and it has no effect until a proxy is destroyed.
void DynamicTreeTest::CreateProxy()
{
    for (int32 i = 0; i < e_actorCount; ++i)
    {
        Actor* actor = m_actors + RandomInt() % e_actorCount;
        if (actor->proxyId == pe_nullNode)
        {
            GetRandomAABB(&actor->aabb);
            actor->proxyId = m_tree.CreateProxy(actor->aabb, actor);
            return;
        }
    }
}

void DynamicTreeTest::DestroyProxy()
{
    for (int32 i = 0; i < e_actorCount; ++i)
    {
        Actor* actor = m_actors + RandomInt() % e_actorCount;
        if (actor->proxyId != pe_nullNode)
        {
            m_tree.DestroyProxy(actor->proxyId);
            // The null id marks the slot as free for CreateProxy and makes the drawing and
            // brute-force loops skip it.
            actor->proxyId = pe_nullNode;
            // The ray's hit of the last frame is gone with its box.
            if (actor == m_rayActor)
            {
                m_rayActor = nullptr;
            }
            return;
        }
    }
}

void DynamicTreeTest::MoveProxy()
{
    for (int32 i = 0; i < e_actorCount; ++i)
    {
        Actor* actor = m_actors + RandomInt() % e_actorCount;
        if (actor->proxyId == pe_nullNode)
        {
            continue;
        }

        peAABB aabb0 = actor->aabb;
        MoveAABB(&actor->aabb);
        // Taken after clamping, so the tree is told the distance really moved, not the random
        // step.
        peVec2 displacement = actor->aabb.GetCenter() - aabb0.GetCenter();
        m_tree.MoveProxy(actor->proxyId, actor->aabb, displacement);
        return;
    }
}

void DynamicTreeTest::Action()
{
    // Of twenty equally treated outcomes one creates, one destroys and eighteen move.
    int32 choice = RandomInt() % 20;

    switch (choice)
    {
    case 0:
        CreateProxy();
        break;

    case 1:
        DestroyProxy();
        break;

    default:
        MoveProxy();
    }
}

void DynamicTreeTest::Query()
{
    m_tree.Query(this, m_queryAABB);
}

void DynamicTreeTest::RayCast()
{
    // A copy, because the loop below shortens maxFraction and the member must keep the full ray
    // for the next frame.
    peRayCastInput input = m_rayCastInput;
    m_tree.RayCast(this, input);

    // The same cast over every box, each hit clipping the ray, must find the same nearest hit.
    const Actor* bruteActor = nullptr;
    peRayCastOutput bruteOutput = peRayCastOutput();
    for (const Actor& actor : m_actors)
    {
        if (actor.proxyId == pe_nullNode)
        {
            continue;
        }

        peRayCastOutput output;
        if (actor.aabb.RayCast(&output, input))
        {
            bruteActor = &actor;
            bruteOutput = output;
            input.maxFraction = output.fraction;
        }
    }

    bool agrees = (bruteActor == nullptr) == (m_rayActor == nullptr);
    if (agrees && bruteActor != nullptr)
    {
        // Fractions are compared rather than actors, so two boxes hit at the same distance do not
        // count as a mismatch.
        agrees = bruteOutput.fraction == m_rayCastOutput.fraction;
    }
    if (!agrees)
    {
        ++m_rayMismatches;
    }
    peAssert(agrees, "the tree's ray cast missed the nearest box");
}
