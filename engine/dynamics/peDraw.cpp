// The world's debug drawing through the peDraw interface.

#include "engine/dynamics/peDraw.h"

#include "engine/collision/peChainShape.h"
#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/dynamics/joints/peJoint.h"
#include "engine/dynamics/joints/pePulleyJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"

// Radius of the marks a chain gets at its vertices (metres).
static constexpr float32 pe_chainVertexMarkRadius = 0.05f;

// Transforms the shape's local geometry by xf and passes world coordinates to the drawer. It uses
// m_debugDraw without a test, so a drawer must be set; DrawDebugData checks that before its
// passes.
void peWorld::DrawShape(peFixture* fixture, const peTransform& xf, const peColor& color)
{
    switch (fixture->GetType())
    {
    case peShape::e_circle:
    {
        const peCircleShape* circle = static_cast<const peCircleShape*>(fixture->GetShape());
        peVec2 center = peMul(xf, circle->m_p);
        float32 radius = circle->m_radius;
        // Only the rotation is applied, since the axis is a direction: adding the body's position
        // would skew it. It lets the drawer show how far the circle has turned.
        peVec2 axis = peMul(xf.q, peVec2(1.0f, 0.0f));
        m_debugDraw->DrawSolidCircle(center, radius, axis, color);
    }
    break;

    case peShape::e_edge:
    {
        const peEdgeShape* edge = static_cast<const peEdgeShape*>(fixture->GetShape());
        peVec2 v1 = peMul(xf, edge->m_vertex1);
        peVec2 v2 = peMul(xf, edge->m_vertex2);
        m_debugDraw->DrawSegment(v1, v2, color);
    }
    break;

    case peShape::e_chain:
    {
        const peChainShape* chain = static_cast<const peChainShape*>(fixture->GetShape());
        int32 count = chain->m_count;
        const peVec2* vertices = chain->m_vertices;
        // Leaves before vertices[0] is read, which an empty chain does not have.
        if (count == 0)
        {
            break;
        }

        peVec2 v1 = peMul(xf, vertices[0]);
        for (int32 i = 1; i < count; ++i)
        {
            peVec2 v2 = peMul(xf, vertices[i]);
            m_debugDraw->DrawSegment(v1, v2, color);
            m_debugDraw->DrawCircle(v1, pe_chainVertexMarkRadius, color);
            // The end of one segment becomes the start of the next, so each vertex is transformed
            // once. Four vertices give three segments.
            v1 = v2;
        }
    }
    break;

    case peShape::e_polygon:
    {
        const pePolygonShape* polygon = static_cast<const pePolygonShape*>(fixture->GetShape());
        int32 count = polygon->m_count;
        peAssert(count <= pe_polygonVertexLimit, "polygon has too many vertices");
        // World-space copies go into a fixed array on the stack, leaving the shape in its local
        // coordinates. This is why count must stay within pe_polygonVertexLimit.
        peVec2 vertices[pe_polygonVertexLimit];
        for (int32 i = 0; i < count; ++i)
        {
            vertices[i] = peMul(xf, polygon->m_vertices[i]);
        }
        m_debugDraw->DrawSolidPolygon(vertices, count, color);
    }
    break;

    default:
        break;
    }
}

// Picks the lines by joint kind, from the world anchors and, in the default case, the body
// origins. Like DrawShape, it needs m_debugDraw to be set.
void peWorld::DrawJoint(peJoint* joint)
{
    const peBody* bodyA = joint->GetBodyA();
    const peBody* bodyB = joint->GetBodyB();
    const peTransform& xf1 = bodyA->GetTransform();
    const peTransform& xf2 = bodyB->GetTransform();
    peVec2 x1 = xf1.p;
    peVec2 x2 = xf2.p;
    peVec2 p1 = joint->GetAnchorA();
    peVec2 p2 = joint->GetAnchorB();

    peColor color(0.5f, 0.8f, 0.8f);

    switch (joint->GetType())
    {
    case peJointKind::distance:
        m_debugDraw->DrawSegment(p1, p2, color);
        break;

    case peJointKind::pulley:
    {
        const pePulleyJoint* pulley = static_cast<const pePulleyJoint*>(joint);
        // The three segments trace the rope: from each ground anchor to the anchor on its body,
        // and across between the two ground anchors.
        peVec2 s1 = pulley->GetGroundAnchorA();
        peVec2 s2 = pulley->GetGroundAnchorB();
        m_debugDraw->DrawSegment(s1, p1, color);
        m_debugDraw->DrawSegment(s2, p2, color);
        m_debugDraw->DrawSegment(s1, s2, color);
    }
    break;

    case peJointKind::mouse:
        // The application draws the mouse joint itself.
        break;

    default:
        // The path runs from body A's origin through both anchors to body B's origin. Where the
        // anchors coincide, the middle segment has no length and the other two meet at the joint.
        m_debugDraw->DrawSegment(x1, p1, color);
        m_debugDraw->DrawSegment(p1, p2, color);
        m_debugDraw->DrawSegment(x2, p2, color);
    }
}

// Runs one pass for each flag that is set, in the order shapes, joints, boxes, centres of mass. A
// drawer that paints in call order therefore shows the later passes on top of the shapes.
void peWorld::DrawDebugData()
{
    if (m_debugDraw == nullptr)
    {
        return;
    }
    // The drawing calls must not free the bodies, fixtures and joints being drawn.
    ReportScope lock(this);

    // Read once, so a drawer that changes its flags during these calls affects the next
    // DrawDebugData, not the passes still to come.
    uint32 flags = m_debugDraw->GetFlags();

    if (flags & peDraw::e_shapeBit)
    {
        for (peBody* b = m_bodyList; b != nullptr; b = b->GetNext())
        {
            const peTransform& xf = b->GetTransform();
            for (peFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext())
            {
                // The first matching test picks the colour, so the order matters: an inactive
                // static body gets the inactive colour, and a static or kinematic body keeps its
                // own colour whether awake or not. Only the remaining bodies are told apart by
                // sleep.
                if (!b->IsActive())
                {
                    DrawShape(f, xf, peColor(0.5f, 0.5f, 0.3f));
                }
                else if (b->GetType() == pe_staticBody)
                {
                    DrawShape(f, xf, peColor(0.5f, 0.9f, 0.5f));
                }
                else if (b->GetType() == pe_kinematicBody)
                {
                    DrawShape(f, xf, peColor(0.5f, 0.5f, 0.9f));
                }
                else if (!b->IsAwake())
                {
                    DrawShape(f, xf, peColor(0.6f, 0.6f, 0.6f));
                }
                else
                {
                    DrawShape(f, xf, peColor(0.9f, 0.7f, 0.7f));
                }
            }
        }
    }

    if (flags & peDraw::e_jointBit)
    {
        for (peJoint* j = m_jointList; j != nullptr; j = j->GetNext())
        {
            DrawJoint(j);
        }
    }

    // Pairs (e_pairBit) draw nothing.

    if (flags & peDraw::e_aabbBit)
    {
        peColor color(0.9f, 0.3f, 0.9f);
        const peBroadPhase* broadPhase = &m_contactManager.m_broadPhase;

        for (peBody* b = m_bodyList; b != nullptr; b = b->GetNext())
        {
            // Inactive bodies are left out of this pass only; the shape and centre of mass passes
            // still include them.
            if (!b->IsActive())
            {
                continue;
            }

            for (peFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext())
            {
                for (int32 i = 0; i < f->m_proxyCount; ++i)
                {
                    const peChildProxy* proxy = f->m_proxies + i;
                    // This is the box the broad-phase holds for the proxy, not one computed from
                    // the shape here, so the drawing shows what pair finding works with. A fixture
                    // with several proxies gets a box for each.
                    peAABB box = broadPhase->GetProxyBox(proxy->proxyId);
                    peVec2 vertices[4];
                    // The corners go round the box so that neighbours in the array share an edge.
                    // A box from (0, 0) to (2, 1) gives (0, 0), (2, 0), (2, 1), (0, 1); swapping
                    // two neighbouring corners would make the outline cross itself.
                    vertices[0].Set(box.lowerBound.x, box.lowerBound.y);
                    vertices[1].Set(box.upperBound.x, box.lowerBound.y);
                    vertices[2].Set(box.upperBound.x, box.upperBound.y);
                    vertices[3].Set(box.lowerBound.x, box.upperBound.y);

                    m_debugDraw->DrawPolygon(vertices, 4, color);
                }
            }
        }
    }

    if (flags & peDraw::e_centerOfMassBit)
    {
        for (peBody* b = m_bodyList; b != nullptr; b = b->GetNext())
        {
            // Taken by value because the position is overwritten next. The result keeps the body's
            // rotation but sits at its centre of mass, which can differ from the body's origin,
            // and the body itself is unchanged.
            peTransform xf = b->GetTransform();
            xf.p = b->GetWorldCenter();
            m_debugDraw->DrawTransform(xf);
        }
    }
}
