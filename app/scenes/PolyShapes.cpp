/*
 * Drops shapes on a ground and marks those that touch a fixed circle. Step advances the world
 * first, then queries the circle's bounding box; the callback narrows the candidates with an exact
 * overlap test, draws them and collects them. Step copies the result into the scene, since the
 * callback lives only for that call.
 */
#include "app/scenes/PolyShapes.h"

#include "app/framework/DebugDraw.h"
#include "engine/collision/peShapeOverlap.h"

bool PolyShapesCallback::ReportFixture(peFixture* fixture)
{
    // Checking for a full list first keeps the write to m_found in bounds; false ends the query.
    if (m_count == e_maxCount)
    {
        return false;
    }

    peBody* body = fixture->GetBody();
    const peShape* shape = fixture->GetShape();
    const peTransform& xf = body->GetTransform();
    // The query matches bounding boxes only, so a candidate near a corner of the box can still
    // miss the circle. Returning true goes on to the next one.
    if (!peTestOverlap(shape, 0, &m_circle, 0, xf, m_transform))
    {
        return true;
    }

    const peColor color(0.95f, 0.95f, 0.6f);
    // The type decides which cast is valid. A shape of another type is not drawn but still takes
    // one of the four places.
    if (shape->GetType() == peShape::e_circle)
    {
        const peCircleShape* circle = static_cast<const peCircleShape*>(shape);
        m_renderer->DrawCircle(peMul(xf, circle->m_p), circle->m_radius, color);
    }
    else if (shape->GetType() == peShape::e_polygon)
    {
        DrawPolygonOutline(m_renderer, *static_cast<const pePolygonShape*>(shape), xf, color);
    }

    m_found[m_count] = fixture;
    ++m_count;
    return true;
}

PolyShapes::PolyShapes()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    m_highlightCount = 0;
}

void PolyShapes::Keyboard(unsigned char key)
{
    int32 index = ShapeDropper::ShapeIndexOfKey(key);
    if (index >= 0)
    {
        peBodyDef bd;
        bd.type = pe_dynamicBody;
        bd.position.Set(RandomFloat(-2.0f, 2.0f), 10.0f);
        m_dropper.Drop(m_world, bd, index, 1.0f);
    }
    else if (key == 'a')
    {
        // Every other slot: a body switched off leaves the broad-phase and the query.
        for (int32 slot = 0; slot < ShapeDropper::e_maxBodies; slot += 2)
        {
            peBody* body = m_dropper.GetBody(slot);
            if (body != nullptr)
            {
                body->SetActive(!body->IsActive());
            }
        }
    }
    else if (key == 'd')
    {
        m_dropper.DestroyFirst(m_world);
    }
}

void PolyShapes::Step(Settings* settings)
{
    Test::Step(settings);

    PolyShapesCallback callback;
    callback.m_circle.m_radius = 2.0f;
    callback.m_circle.m_p.Set(0.0f, 1.1f);
    // With the identity transform the circle's local centre is also its world centre, so it can be
    // drawn below without a conversion.
    callback.m_transform.SetIdentity();
    callback.m_renderer = m_renderer;

    peAABB box;
    callback.m_circle.ComputeAABB(&box, callback.m_transform, 0);
    m_world->QueryAABB(&callback, box);

    m_highlightCount = callback.m_count;
    // Only the first m_highlightCount entries are current; later ones may be left from earlier
    // frames or never set.
    for (int32 i = 0; i < callback.m_count; ++i)
    {
        m_highlighted[i] = callback.m_found[i];
    }

    const peColor color(0.4f, 0.7f, 0.8f);
    m_renderer->DrawCircle(callback.m_circle.m_p, callback.m_circle.m_radius, color);

    DrawTextLine("Press 1-5 to drop stuff");
    DrawTextLine("Press 'a' to (de)activate some bodies");
    DrawTextLine("Press 'd' to destroy a body");
}
