/*
 * Rebuilds a small world from literal values: three bodies with their fixtures first, then the two
 * joints that tie them together. A body's slot in a temporary array serves as its identity, so the
 * joints name bodies by index and have to come after them. bodies[2] holds four edges that form a
 * closed rectangle, bodies[1] is a bar pinned to it, and bodies[0] is a bar that slides along
 * bodies[1]. The arrays are released at the end, and the scene adds no stepping or key handling of
 * its own.
 */
#include "app/scenes/DumpShell.h"

#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/dynamics/joints/pePrismaticJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"

// The body of this constructor is world-dump text pasted in unchanged, so that the scene
// shows what a dump rebuilds.
DumpShell::DumpShell()
{
    peVec2 g(0.000000000000000e+00f, 0.000000000000000e+00f);
    m_world->SetGravity(g);
    // These tables hold only pointers and live no longer than the constructor. Their sizes must
    // match the number of body and joint blocks below, since each block writes to a fixed index.
    peBody** bodies = (peBody**)peAlloc(3 * sizeof(peBody*));
    peJoint** joints = (peJoint**)peAlloc(2 * sizeof(peJoint*));
    {
        peBodyDef bd;
        // The type is written as a number and cast, so its meaning depends on the numbering of
        // peBodyType.
        bd.type = peBodyType(2);
        bd.position.Set(1.304347801208496e+01f, 2.500000000000000e+00f);
        bd.angle = 0.000000000000000e+00f;
        bd.linearVelocity.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
        bd.angularVelocity = 0.000000000000000e+00f;
        bd.linearDamping = 5.000000000000000e-01f;
        bd.angularDamping = 5.000000000000000e-01f;
        // A nonzero number converts to true, so bool(4), bool(2) and bool(32) all mean the same as
        // bool(1). The differing values carry no extra setting here.
        bd.allowSleep = bool(4);
        bd.awake = bool(2);
        bd.fixedRotation = bool(0);
        bd.bullet = bool(0);
        bd.active = bool(32);
        bd.gravityScale = 1.000000000000000e+00f;
        bodies[0] = m_world->CreateBody(&bd);

        {
            peFixtureDef fd;
            fd.friction = 1.000000000000000e+00f;
            fd.restitution = 5.000000000000000e-01f;
            fd.density = 1.000000000000000e+01f;
            fd.isSensor = bool(0);
            fd.filter.categoryBits = uint16(1);
            // 65535 sets all sixteen mask bits, so the mask leaves out no category.
            fd.filter.maskBits = uint16(65535);
            fd.filter.groupIndex = int16(0);
            pePolygonShape shape;
            // The array has room for eight vertices, but only the first four are set, and the
            // count passed to Set keeps the rest from being read.
            peVec2 vs[8];
            // The bar lies mostly to the left of its body's origin. With the body at x = 13.04 it
            // covers about 6.14 to 13.24 in the world.
            vs[0].Set(-6.900000095367432e+00f, -3.000000119209290e-01f);
            vs[1].Set(2.000000029802322e-01f, -3.000000119209290e-01f);
            vs[2].Set(2.000000029802322e-01f, 2.000000029802322e-01f);
            vs[3].Set(-6.900000095367432e+00f, 2.000000029802322e-01f);
            shape.Set(vs, 4);

            fd.shape = &shape;

            bodies[0]->CreateFixture(&fd);
        }
    }
    {
        peBodyDef bd;
        bd.type = peBodyType(2);
        // This bar's origin is near its left end, which is also where the revolute joint below
        // pins it.
        bd.position.Set(8.478260636329651e-01f, 2.500000000000000e+00f);
        bd.angle = 0.000000000000000e+00f;
        bd.linearVelocity.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
        bd.angularVelocity = 0.000000000000000e+00f;
        bd.linearDamping = 5.000000000000000e-01f;
        bd.angularDamping = 5.000000000000000e-01f;
        bd.allowSleep = bool(4);
        bd.awake = bool(2);
        bd.fixedRotation = bool(0);
        bd.bullet = bool(0);
        bd.active = bool(32);
        bd.gravityScale = 1.000000000000000e+00f;
        bodies[1] = m_world->CreateBody(&bd);

        {
            peFixtureDef fd;
            fd.friction = 1.000000000000000e+00f;
            fd.restitution = 5.000000000000000e-01f;
            fd.density = 1.000000000000000e+01f;
            fd.isSensor = bool(0);
            fd.filter.categoryBits = uint16(1);
            fd.filter.maskBits = uint16(65535);
            fd.filter.groupIndex = int16(0);
            pePolygonShape shape;
            peVec2 vs[8];
            // The outline is not quite a rectangle: it is about 0.58 high at the left and 0.69 at
            // the right. It ends near x = 7.76 in the world, so it overlaps the other bar, which
            // begins near 6.14. The prismatic joint keeps that overlap from becoming a contact.
            vs[0].Set(-3.228000104427338e-01f, -2.957000136375427e-01f);
            vs[1].Set(6.885900020599365e+00f, -3.641000092029572e-01f);
            vs[2].Set(6.907599925994873e+00f, 3.271999955177307e-01f);
            vs[3].Set(-3.228000104427338e-01f, 2.825999855995178e-01f);
            shape.Set(vs, 4);

            fd.shape = &shape;

            bodies[1]->CreateFixture(&fd);
        }
    }
    {
        peBodyDef bd;
        bd.type = peBodyType(0);
        // With the body at the origin and unrotated, the edge vertices below are also world
        // coordinates.
        bd.position.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
        bd.angle = 0.000000000000000e+00f;
        bd.linearVelocity.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
        bd.angularVelocity = 0.000000000000000e+00f;
        bd.linearDamping = 0.000000000000000e+00f;
        bd.angularDamping = 0.000000000000000e+00f;
        bd.allowSleep = bool(4);
        bd.awake = bool(2);
        bd.fixedRotation = bool(0);
        bd.bullet = bool(0);
        bd.active = bool(32);
        bd.gravityScale = 1.000000000000000e+00f;
        bodies[2] = m_world->CreateBody(&bd);

        {
            peFixtureDef fd;
            fd.friction = 1.000000000000000e+01f;
            fd.restitution = 0.000000000000000e+00f;
            fd.density = 0.000000000000000e+00f;
            fd.isSensor = bool(0);
            fd.filter.categoryBits = uint16(1);
            fd.filter.maskBits = uint16(65535);
            fd.filter.groupIndex = int16(0);
            peEdgeShape shape;
            shape.m_radius = 9.999999776482582e-03f;
            shape.m_vertex0.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            // The right wall, running from the top corner down to the floor.
            shape.m_vertex1.Set(4.452173995971680e+01f, 1.669565200805664e+01f);
            shape.m_vertex2.Set(4.452173995971680e+01f, 0.000000000000000e+00f);
            shape.m_vertex3.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            // Both neighbour flags are off, so the zeros in m_vertex0 and m_vertex3 do not
            // describe adjoining points. The same holds for the other three edges.
            shape.m_hasVertex0 = bool(0);
            shape.m_hasVertex3 = bool(0);

            fd.shape = &shape;

            bodies[2]->CreateFixture(&fd);
        }
        {
            peFixtureDef fd;
            fd.friction = 1.000000000000000e+01f;
            fd.restitution = 0.000000000000000e+00f;
            fd.density = 0.000000000000000e+00f;
            fd.isSensor = bool(0);
            fd.filter.categoryBits = uint16(1);
            fd.filter.maskBits = uint16(65535);
            fd.filter.groupIndex = int16(0);
            peEdgeShape shape;
            shape.m_radius = 9.999999776482582e-03f;
            shape.m_vertex0.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            // The left wall, at x = 0.
            shape.m_vertex1.Set(0.000000000000000e+00f, 1.669565200805664e+01f);
            shape.m_vertex2.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            shape.m_vertex3.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            shape.m_hasVertex0 = bool(0);
            shape.m_hasVertex3 = bool(0);

            fd.shape = &shape;

            bodies[2]->CreateFixture(&fd);
        }
        {
            peFixtureDef fd;
            fd.friction = 1.000000000000000e+01f;
            fd.restitution = 0.000000000000000e+00f;
            fd.density = 0.000000000000000e+00f;
            fd.isSensor = bool(0);
            fd.filter.categoryBits = uint16(1);
            fd.filter.maskBits = uint16(65535);
            fd.filter.groupIndex = int16(0);
            peEdgeShape shape;
            shape.m_radius = 9.999999776482582e-03f;
            shape.m_vertex0.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            // The ceiling, joining the upper ends of the two walls.
            shape.m_vertex1.Set(0.000000000000000e+00f, 1.669565200805664e+01f);
            shape.m_vertex2.Set(4.452173995971680e+01f, 1.669565200805664e+01f);
            shape.m_vertex3.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            shape.m_hasVertex0 = bool(0);
            shape.m_hasVertex3 = bool(0);

            fd.shape = &shape;

            bodies[2]->CreateFixture(&fd);
        }
        {
            peFixtureDef fd;
            fd.friction = 1.000000000000000e+01f;
            fd.restitution = 0.000000000000000e+00f;
            fd.density = 0.000000000000000e+00f;
            fd.isSensor = bool(0);
            fd.filter.categoryBits = uint16(1);
            fd.filter.maskBits = uint16(65535);
            fd.filter.groupIndex = int16(0);
            peEdgeShape shape;
            shape.m_radius = 9.999999776482582e-03f;
            shape.m_vertex0.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            // The floor, which closes the rectangle at y = 0.
            shape.m_vertex1.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            shape.m_vertex2.Set(4.452173995971680e+01f, 0.000000000000000e+00f);
            shape.m_vertex3.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            shape.m_hasVertex0 = bool(0);
            shape.m_hasVertex3 = bool(0);

            fd.shape = &shape;

            bodies[2]->CreateFixture(&fd);
        }
    }
    {
        pePrismaticJointDef jd;
        jd.bodyA = bodies[1];
        jd.bodyB = bodies[0];
        // Contacts between the two bars are switched off, which lets them overlap while one slides
        // along the other.
        jd.collideConnected = bool(0);
        jd.localAnchorA.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
        // The bodies start 13.0435 - 0.8478 = 12.1957 apart in x at equal height. This anchor
        // therefore falls on the origin of bodies[1], and the translation starts at zero.
        jd.localAnchorB.Set(-1.219565200805664e+01f, 0.000000000000000e+00f);
        // The axis points towards negative x, so bodies[0] moving away to the right counts as
        // negative translation.
        jd.localAxisA.Set(-1.219565200805664e+01f, 0.000000000000000e+00f);
        jd.referenceAngle = 0.000000000000000e+00f;
        jd.enableLimit = bool(1);
        // The bar starts at the upper limit of 0. It can slide outwards into the negative range
        // but not closer in than its starting place.
        jd.lowerTranslation = -2.000000000000000e+01f;
        jd.upperTranslation = 0.000000000000000e+00f;
        jd.enableMotor = bool(1);
        // A motor with target speed zero acts as a brake: it resists sliding with a force of at
        // most 10.
        jd.motorSpeed = 0.000000000000000e+00f;
        jd.maxMotorForce = 1.000000000000000e+01f;
        joints[0] = m_world->CreateJoint(&jd);
    }
    {
        peRevoluteJointDef jd;
        jd.bodyA = bodies[1];
        jd.bodyB = bodies[2];
        // bodies[2] carries the walls, so this also stops the pinned bar from colliding with them.
        // Its pivot is less than one unit from the left wall, and the bar could not turn fully
        // otherwise. The sliding bar has no joint to the walls and still meets them.
        jd.collideConnected = bool(0);
        jd.localAnchorA.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
        // This equals the starting position of bodies[1], so the two anchors coincide and the pin
        // begins without error. With limit and motor both off, the bar turns freely about it.
        jd.localAnchorB.Set(8.478260636329651e-01f, 2.500000000000000e+00f);
        jd.referenceAngle = 0.000000000000000e+00f;
        jd.enableLimit = bool(0);
        jd.lowerAngle = 0.000000000000000e+00f;
        jd.upperAngle = 0.000000000000000e+00f;
        jd.enableMotor = bool(0);
        jd.motorSpeed = 0.000000000000000e+00f;
        jd.maxMotorTorque = 0.000000000000000e+00f;
        joints[1] = m_world->CreateJoint(&jd);
    }
    // Only the pointer tables are released. The joints and bodies were created through the world
    // and stay in it.
    peFree(joints);
    peFree(bodies);
    joints = NULL;
    bodies = NULL;
}
