// The world dump: prints a world as source text that rebuilds it through the
// ordinary creation calls when pasted where a `peWorld* m_world` is in scope.
// Every real number is widened to double and printed with 15 digits after the
// point, enough to give back the same float when the text is compiled.

#include "engine/collision/peChainShape.h"
#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/dynamics/joints/peJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"

namespace
{

// Prints one `vs[i].Set(x, y);` line per vertex.
void DumpVertexArray(const peVec2* vertices, int32 count)
{
    for (int32 i = 0; i < count; ++i)
    {
        peLog("    vs[%d].Set(%.15lef, %.15lef);\n", i, double(vertices[i].x),
              double(vertices[i].y));
    }
}

// Dumps the joints of the list that are (or are not) gear joints, each in its
// own block so that every dump may declare its own `jd`.
void DumpJoints(peJoint* list, bool gears)
{
    for (peJoint* joint = list; joint != nullptr; joint = joint->GetNext())
    {
        if ((joint->GetType() == peJointKind::gear) != gears)
        {
            continue;
        }
        peLog("{\n");
        joint->Dump();
        peLog("}\n");
    }
}

} // namespace

void peWorld::Dump(peLogFunction function, void* context)
{
    peLogRedirect redirect(function, context);
    Dump();
}

void peWorld::Dump()
{
    if ((m_flags & e_locked) == e_locked)
    {
        return;
    }

    peLog("peVec2 g(%.15lef, %.15lef);\n", double(m_gravity.x), double(m_gravity.y));
    peLog("m_world->SetGravity(g);\n");
    // A world on the default solver prints as it always has; any other choice is written
    // with its tuning, or the rebuilt world would step on the default solver.
    if (m_solverSettings.kind != peSolverKind::sequentialImpulse)
    {
        const peSolverSettings& s = m_solverSettings;
        peLog("{\n");
        peLog("  peSolverSettings ss;\n");
        peLog("  ss.kind = peSolverKind(%d);\n", int32(s.kind));
        peLog("  ss.subSteps = %d;\n", s.subSteps);
        peLog("  ss.contactHertz = %.15lef;\n", double(s.contactHertz));
        peLog("  ss.contactDampingRatio = %.15lef;\n", double(s.contactDampingRatio));
        peLog("  ss.pushoutSpeed = %.15lef;\n", double(s.pushoutSpeed));
        peLog("  ss.jointHertz = %.15lef;\n", double(s.jointHertz));
        peLog("  ss.jointDampingRatio = %.15lef;\n", double(s.jointDampingRatio));
        peLog("  ss.jointIterations = %d;\n", s.jointIterations);
        peLog("  ss.relaxIterations = %d;\n", s.relaxIterations);
        peLog("  ss.restitutionThreshold = %.15lef;\n", double(s.restitutionThreshold));
        peLog("  m_world->SetSolverSettings(ss);\n");
        peLog("}\n");
    }
    peLog("peBody** bodies = (peBody**)peAlloc(%d * sizeof(peBody*));\n", m_bodyCount);
    peLog("peJoint** joints = (peJoint**)peAlloc(%d * sizeof(peJoint*));\n", m_jointCount);

    int32 bodyIndex = 0;
    for (peBody* body = m_bodyList; body != nullptr; body = body->m_next)
    {
        body->m_islandIndex = bodyIndex;
        body->Dump();
        ++bodyIndex;
    }

    // All joints are numbered before any prints, so a gear finds its joints' indices.
    int32 jointIndex = 0;
    for (peJoint* joint = m_jointList; joint != nullptr; joint = joint->m_next)
    {
        joint->m_index = jointIndex;
        ++jointIndex;
    }

    // Gears last: their text refers to the joints they couple.
    DumpJoints(m_jointList, false);
    DumpJoints(m_jointList, true);

    peLog("peFree(joints);\n");
    peLog("peFree(bodies);\n");
    peLog("joints = NULL;\n");
    peLog("bodies = NULL;\n");
}

void peBody::Dump()
{
    const int32 bodyIndex = m_islandIndex;

    peLog("{\n");
    peLog("  peBodyDef bd;\n");
    peLog("  bd.type = peBodyType(%d);\n", int32(m_type));
    peLog("  bd.position.Set(%.15lef, %.15lef);\n", double(m_xf.p.x), double(m_xf.p.y));
    peLog("  bd.angle = %.15lef;\n", double(m_sweep.a));
    peLog("  bd.linearVelocity.Set(%.15lef, %.15lef);\n", double(m_linearVelocity.x),
          double(m_linearVelocity.y));
    peLog("  bd.angularVelocity = %.15lef;\n", double(m_angularVelocity));
    peLog("  bd.linearDamping = %.15lef;\n", double(m_linearDamping));
    peLog("  bd.angularDamping = %.15lef;\n", double(m_angularDamping));
    // The masked bit itself is printed; bool() in the text turns it into true.
    peLog("  bd.allowSleep = bool(%d);\n", int32(m_flags & e_autoSleepFlag));
    peLog("  bd.awake = bool(%d);\n", int32(m_flags & e_awakeFlag));
    peLog("  bd.fixedRotation = bool(%d);\n", int32(m_flags & e_fixedRotationFlag));
    peLog("  bd.bullet = bool(%d);\n", int32(m_flags & e_bulletFlag));
    peLog("  bd.active = bool(%d);\n", int32(m_flags & e_activeFlag));
    peLog("  bd.gravityScale = %.15lef;\n", double(m_gravityScale));
    peLog("  bodies[%d] = m_world->CreateBody(&bd);\n", bodyIndex);
    peLog("\n");
    for (peFixture* fixture = m_fixtureList; fixture != nullptr; fixture = fixture->GetNext())
    {
        peLog("  {\n");
        fixture->Dump(bodyIndex);
        peLog("  }\n");
    }
    // Each fixture with density moves the centre of mass and adds the spin about
    // the old centre to the velocity; set the velocity again once all are in place.
    if (m_type == pe_dynamicBody && m_angularVelocity != 0.0f && IsAwake())
    {
        peLog("  bodies[%d]->SetLinearVelocity(peVec2(%.15lef, %.15lef));\n", bodyIndex,
              double(m_linearVelocity.x), double(m_linearVelocity.y));
    }
    peLog("}\n");
}

void peFixture::Dump(int32 bodyIndex)
{
    peLog("    peFixtureDef fd;\n");
    peLog("    fd.friction = %.15lef;\n", double(m_friction));
    peLog("    fd.restitution = %.15lef;\n", double(m_restitution));
    peLog("    fd.density = %.15lef;\n", double(m_density));
    peLog("    fd.isSensor = bool(%d);\n", int32(m_isSensor));
    peLog("    fd.filter.categoryBits = uint16(%d);\n", int32(m_filter.categoryBits));
    peLog("    fd.filter.maskBits = uint16(%d);\n", int32(m_filter.maskBits));
    peLog("    fd.filter.groupIndex = int16(%d);\n", int32(m_filter.groupIndex));

    switch (m_shape->m_type)
    {
    case peShape::e_circle:
    {
        const peCircleShape* circle = static_cast<const peCircleShape*>(m_shape);
        peLog("    peCircleShape shape;\n");
        peLog("    shape.m_radius = %.15lef;\n", double(circle->m_radius));
        peLog("    shape.m_p.Set(%.15lef, %.15lef);\n", double(circle->m_p.x),
              double(circle->m_p.y));
        break;
    }

    case peShape::e_edge:
    {
        const peEdgeShape* edge = static_cast<const peEdgeShape*>(m_shape);
        peLog("    peEdgeShape shape;\n");
        peLog("    shape.m_radius = %.15lef;\n", double(edge->m_radius));
        peLog("    shape.m_vertex0.Set(%.15lef, %.15lef);\n", double(edge->m_vertex0.x),
              double(edge->m_vertex0.y));
        peLog("    shape.m_vertex1.Set(%.15lef, %.15lef);\n", double(edge->m_vertex1.x),
              double(edge->m_vertex1.y));
        peLog("    shape.m_vertex2.Set(%.15lef, %.15lef);\n", double(edge->m_vertex2.x),
              double(edge->m_vertex2.y));
        peLog("    shape.m_vertex3.Set(%.15lef, %.15lef);\n", double(edge->m_vertex3.x),
              double(edge->m_vertex3.y));
        peLog("    shape.m_hasVertex0 = bool(%d);\n", int32(edge->m_hasVertex0));
        peLog("    shape.m_hasVertex3 = bool(%d);\n", int32(edge->m_hasVertex3));
        break;
    }

    case peShape::e_polygon:
    {
        const pePolygonShape* polygon = static_cast<const pePolygonShape*>(m_shape);
        // Always the full slot count, so the text compiles whatever the count.
        peLog("    pePolygonShape shape;\n");
        peLog("    peVec2 vs[%d];\n", pe_polygonVertexLimit);
        DumpVertexArray(polygon->m_vertices, polygon->m_count);
        peLog("    shape.Set(vs, %d);\n", polygon->m_count);
        break;
    }

    case peShape::e_chain:
    {
        // A loop is written as the open chain of its stored vertices (the
        // first repeated at the end) with its neighbours.
        const peChainShape* chain = static_cast<const peChainShape*>(m_shape);
        peLog("    peChainShape shape;\n");
        peLog("    peVec2 vs[%d];\n", chain->m_count);
        DumpVertexArray(chain->m_vertices, chain->m_count);
        peLog("    shape.CreateChain(vs, %d);\n", chain->m_count);
        peLog("    shape.m_prevVertex.Set(%.15lef, %.15lef);\n", double(chain->m_prevVertex.x),
              double(chain->m_prevVertex.y));
        peLog("    shape.m_nextVertex.Set(%.15lef, %.15lef);\n", double(chain->m_nextVertex.x),
              double(chain->m_nextVertex.y));
        peLog("    shape.m_hasPrevVertex = bool(%d);\n", int32(chain->m_hasPrevVertex));
        peLog("    shape.m_hasNextVertex = bool(%d);\n", int32(chain->m_hasNextVertex));
        break;
    }

    default:
        return;
    }

    peLog("\n");
    peLog("    fd.shape = &shape;\n");
    peLog("\n");
    peLog("    bodies[%d]->CreateFixture(&fd);\n", bodyIndex);
}
