/*
 * Gives JavaScript access to bodies, fixtures, shapes and contacts through plain addresses and
 * numbers. State getters write their values to fixed slots of one shared scratch buffer, so a
 * caller must read them before the next call that writes there. Setters take a number that selects
 * the engine call, and numbers outside their tables do nothing. Creation first clears a refusal
 * code in scratch slot 0, then checks for a locked world and reads the definition; a null or zero
 * result leaves the reason in that slot. Shapes are built from script objects for new fixtures and
 * turned back into objects when queried.
 */
#include "bindings/js/src/peJsObjects.h"
#include "bindings/js/src/peJsDefinition.h"
#include "bindings/js/src/peJsWorld.h"

#include "engine/pendra.h"
#include "serialization/peJsonValidation.h"

#include <emscripten/bind.h>

#include <vector>

using emscripten::val;

namespace
{

// The reason shares slot 0 with ordinary results, so it means something only straight after a call
// that can refuse.
void Refuse(peJsRefusal reason)
{
    peJsScratch()[0] = float(reason);
}

// Copies a script array of x and y objects into native memory, because the shape classes take a
// pointer to consecutive peVec2 values. The named member must exist and have a length.
std::vector<peVec2> Points(const val& def, const char* name)
{
    std::vector<peVec2> points;
    val list = def[name];
    const int32 count = list["length"].as<int32>();
    points.reserve(size_t(count));
    for (int32 i = 0; i < count; ++i)
    {
        val p = list[i];
        points.emplace_back(p["x"].as<float>(), p["y"].as<float>());
    }
    return points;
}

// Bodies.

void WriteVec(float* out, const peVec2& v)
{
    out[0] = v.x;
    out[1] = v.y;
}

void BodyState(peJsAddress address)
{
    // Fills slots 0 to 22. A vector takes two slots, so the position is in 0 and 1 and the angle
    // follows in 2. The reader relies on this order; new values belong at the end.
    const peBody* b = peJsFrom<peBody>(address);
    float* out = peJsScratch();
    WriteVec(out + 0, b->GetPosition());
    out[2] = b->GetAngle();
    WriteVec(out + 3, b->GetWorldCenter());
    WriteVec(out + 5, b->GetLocalCenter());
    WriteVec(out + 7, b->GetLinearVelocity());
    out[9] = b->GetAngularVelocity();
    out[10] = b->GetMass();
    out[11] = b->GetInertia();
    out[12] = b->GetLinearDamping();
    out[13] = b->GetAngularDamping();
    out[14] = b->GetGravityScale();
    // The same numbers that setter 11 of BodySet and "type" in a body definition accept.
    out[15] = float(b->GetType());
    out[16] = b->IsAwake() ? 1.0f : 0.0f;
    out[17] = b->IsSleepingAllowed() ? 1.0f : 0.0f;
    out[18] = b->IsBullet() ? 1.0f : 0.0f;
    out[19] = b->IsActive() ? 1.0f : 0.0f;
    out[20] = b->IsFixedRotation() ? 1.0f : 0.0f;
    // The rotation as cosine and sine, straight from the transform, so the script can place points
    // without computing them from the angle.
    out[21] = b->GetTransform().q.c;
    out[22] = b->GetTransform().q.s;
}

/// The body setters that take up to four floats, by number (the package's table).
void BodySet(peJsAddress address, int32 setter, float32 a, float32 b, float32 c, float32 d)
{
    // The meaning of a to d depends on the setter. Number 0 reads a and b as position and c as
    // angle, while number 3 reads a and b as a force and c and d as the point it acts on. Floats a
    // setter does not use are ignored.
    peBody* body = peJsFrom<peBody>(address);
    switch (setter)
    {
    case 0: body->SetTransform(peVec2(a, b), c); break;
    case 1: body->SetLinearVelocity(peVec2(a, b)); break;
    case 2: body->SetAngularVelocity(a); break;
    case 3: body->ApplyForce(peVec2(a, b), peVec2(c, d)); break;
    case 4: body->ApplyForceToCenter(peVec2(a, b)); break;
    case 5: body->ApplyTorque(a); break;
    case 6: body->ApplyLinearImpulse(peVec2(a, b), peVec2(c, d)); break;
    case 7: body->ApplyAngularImpulse(a); break;
    case 8: body->SetLinearDamping(a); break;
    case 9: body->SetAngularDamping(a); break;
    case 10: body->SetGravityScale(a); break;
    case 11: body->SetType(peBodyType(int32(a))); break;
    case 12: body->SetBullet(a != 0.0f); break;
    case 13: body->SetSleepingAllowed(a != 0.0f); break;
    case 14: body->SetAwake(a != 0.0f); break;
    case 15: body->SetActive(a != 0.0f); break;
    case 16: body->SetFixedRotation(a != 0.0f); break;
    // The four floats are mass, centre x, centre y and inertia, in the order FixtureMassData
    // writes them.
    case 17:
    {
        peMassData data;
        data.mass = a;
        data.center.Set(b, c);
        data.I = d;
        body->SetMassData(&data);
        break;
    }
    case 18: body->ResetMassData(); break;
    default: break;
    }
}

/// Point and vector conversions by number, into the scratch floats.
void BodyMap(peJsAddress address, int32 kind, float32 x, float32 y)
{
    // Unlike BodySet, this has no number without effect: 5 and everything outside 0 to 4 take the
    // default, so some vector is always written.
    const peBody* body = peJsFrom<peBody>(address);
    peVec2 v(x, y);
    peVec2 out;
    switch (kind)
    {
    case 0: out = body->GetWorldPoint(v); break;
    case 1: out = body->GetWorldVector(v); break;
    case 2: out = body->GetLocalPoint(v); break;
    case 3: out = body->GetLocalVector(v); break;
    case 4: out = body->GetLinearVelocityFromWorldPoint(v); break;
    default: out = body->GetLinearVelocityFromLocalPoint(v); break;
    }
    WriteVec(peJsScratch(), out);
}

// The array is a snapshot of addresses in list order. Fixtures added or destroyed later do not
// change it, so a kept array can hold addresses that are no longer valid.
val BodyFixtures(peJsAddress address)
{
    val list = val::array();
    int32 i = 0;
    for (peFixture* f = peJsFrom<peBody>(address)->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        list.set(i++, peJsAddressOf(f));
    }
    return list;
}

val BodyJoints(peJsAddress address)
{
    val list = val::array();
    int32 i = 0;
    for (peJointLink* link = peJsFrom<peBody>(address)->GetJointList(); link != nullptr;
         link = link->next)
    {
        // The list is made of link nodes, one per joint on this body. The joint's own address goes
        // out, not that of the link.
        list.set(i++, peJsAddressOf(link->joint));
    }
    return list;
}

val BodyContacts(peJsAddress address)
{
    val list = val::array();
    int32 i = 0;
    for (peContactLink* link = peJsFrom<peBody>(address)->GetContactList(); link != nullptr;
         link = link->next)
    {
        // Being listed says nothing here about touching; slot 0 of ContactState tells that.
        list.set(i++, peJsAddressOf(link->contact));
    }
    return list;
}

// Fixtures.

// The shape of the kind the object names, in the room given for it.
bool MakeShapeOf(const val& shape, peCircleShape* circle, peEdgeShape* edge,
                 pePolygonShape* polygon, peChainShape* chain, const peShape** made)
{
    const int32 kind = shape["kind"].as<int32>();
    // Squared, because it is compared with squared distances, which avoids a square root. Two
    // vertices three tolerances apart compare as 9 to 1 and pass.
    const float32 tolerance = pe_linearTolerance * pe_linearTolerance;
    switch (kind)
    {
    case 0:
        peJsRead(shape, "radius", &circle->m_radius);
        peJsRead(shape, "center", &circle->m_p);
        *made = circle;
        return true;
    case 1:
        edge->Set(peJsVec(shape, "vertex1"), peJsVec(shape, "vertex2"));
        // Measured on the vertices the shape has stored. The comparison includes equality, so a
        // length of exactly the tolerance is refused, as are two identical vertices.
        if (peDistanceSquared(edge->m_vertex1, edge->m_vertex2) <= tolerance)
        {
            Refuse(pe_jsRefusedShort);
            return false;
        }
        // The flags record whether a neighbour vertex was given at all; without them a neighbour
        // at the origin could not be told from a missing one.
        edge->m_hasVertex0 = peJsHas(shape, "vertex0");
        edge->m_hasVertex3 = peJsHas(shape, "vertex3");
        peJsRead(shape, "vertex0", &edge->m_vertex0);
        peJsRead(shape, "vertex3", &edge->m_vertex3);
        *made = edge;
        return true;
    case 2:
    {
        std::vector<peVec2> points = Points(shape, "vertices");
        // Set runs before the check because the check compares the finished polygon with the
        // points it came from.
        polygon->Set(points.data(), int32(points.size()));
        // Points whose hull encloses no area make the polygon a fallback box.
        if (!peJsonIsHullOf(*polygon, points))
        {
            Refuse(pe_jsRefusedNoArea);
            return false;
        }
        *made = polygon;
        return true;
    }
    case 3:
    {
        std::vector<peVec2> points = Points(shape, "vertices");
        const bool loop = shape["loop"].as<bool>();
        // The closing segment from last to first exists in a loop only, so it is tested apart from
        // the others. It also means that a loop must be given without repeating its first vertex:
        // (0,0), (1,0), (1,1), (0,0) has a closing distance of 0 and is refused.
        if (peJsonHasShortSegment(points, points.size()) ||
            (loop && peDistanceSquared(points.back(), points.front()) <= tolerance))
        {
            Refuse(pe_jsRefusedShort);
            return false;
        }
        if (loop)
        {
            chain->CreateLoop(points.data(), int32(points.size()));
        }
        else
        {
            chain->CreateChain(points.data(), int32(points.size()));
            // Neighbour vertices are read for open chains only, since a loop has no free ends.
            if (peJsHas(shape, "prevVertex"))
            {
                chain->SetPrevVertex(peJsVec(shape, "prevVertex"));
            }
            if (peJsHas(shape, "nextVertex"))
            {
                chain->SetNextVertex(peJsVec(shape, "nextVertex"));
            }
        }
        *made = chain;
        return true;
    }
    default:
    {
        // Any other number makes a box from "hx", "hy" and "center", turned by an angle that is 0
        // unless given. It is stored as a polygon, so FixtureShape later reports its vertices and
        // not the box measures.
        float32 angle = 0.0f;
        peJsRead(shape, "angle", &angle);
        polygon->SetAsBox(shape["hx"].as<float>(), shape["hy"].as<float>(), peJsVec(shape, "center"),
                          angle);
        *made = polygon;
        return true;
    }
    }
}

// Returns the new fixture's address, or 0 with the reason in scratch slot 0. All checks come
// before CreateFixture, so a refused definition leaves the body as it was.
peJsAddress BodyCreateFixture(peJsAddress address, val def)
{
    peBody* body = peJsFrom<peBody>(address);
    Refuse(pe_jsRefusedNone);
    if (body->GetWorld()->IsLocked())
    {
        Refuse(pe_jsRefusedLocked);
        return 0;
    }
    // Holds the room for whichever shape is made. The fixture definition points into it, so it has
    // to stay in scope until CreateFixture has returned.
    peJsShape shape;
    peFixtureDef fd;
    // No Refuse here: the shape code has already stored its own reason, and another one would
    // overwrite it.
    if (!peJsMakeShape(def["shape"], &shape))
    {
        return 0;
    }
    fd.shape = shape.made;
    peJsRead(def, "friction", &fd.friction);
    peJsRead(def, "restitution", &fd.restitution);
    peJsRead(def, "density", &fd.density);
    peJsRead(def, "isSensor", &fd.isSensor);
    if (peJsHas(def, "filter"))
    {
        val filter = def["filter"];
        // Going through int32 lets a script write all bits as 65535 or as -1, for both become
        // 65535 in a uint16. When a filter is given, all three members are read without a test, so
        // it must be complete.
        fd.filter.categoryBits = uint16(filter["categoryBits"].as<int32>());
        fd.filter.maskBits = uint16(filter["maskBits"].as<int32>());
        fd.filter.groupIndex = int16(filter["groupIndex"].as<int32>());
    }
    // Tested with the new shape at its density added to the body's totals, since a fixture can be
    // acceptable alone and still push the sum out of range.
    peJsonMassTotals totals(body);
    if (!totals.Add(*fd.shape, fd.density))
    {
        Refuse(pe_jsRefusedMass);
        return 0;
    }
    return peJsAddressOf(body->CreateFixture(&fd));
}

void BodyDestroyFixture(peJsAddress body, peJsAddress fixture)
{
    // The fixture has to belong to this body, and its address must not be used after the call.
    peJsFrom<peBody>(body)->DestroyFixture(peJsFrom<peFixture>(fixture));
}

void FixtureState(peJsAddress address)
{
    const peFixture* f = peJsFrom<peFixture>(address);
    // Fills slots 0 to 10. The 16-bit filter values pass through a float without loss, because a
    // float holds whole numbers exactly up to 16777216.
    float* out = peJsScratch();
    out[0] = float(f->GetType());
    out[1] = f->GetDensity();
    out[2] = f->GetFriction();
    out[3] = f->GetRestitution();
    out[4] = f->IsSensor() ? 1.0f : 0.0f;
    out[5] = float(f->GetFilterData().categoryBits);
    out[6] = float(f->GetFilterData().maskBits);
    out[7] = float(f->GetFilterData().groupIndex);
    // Child indices for FixtureRayCast and FixtureAABB start at 0 and stay below this count.
    out[8] = float(f->GetShape()->GetChildCount());
    out[9] = f->GetShape()->m_radius;
    out[10] = float(f->m_proxyCount);
}

// Builds a separate script object, so unlike a vector in the scratch slots it keeps its values
// after later calls.
val VecObject(const peVec2& v)
{
    val o = val::object();
    o.set("x", v.x);
    o.set("y", v.y);
    return o;
}

val PointList(const peVec2* points, int32 count)
{
    val list = val::array();
    for (int32 i = 0; i < count; ++i)
    {
        list.set(i, VecObject(points[i]));
    }
    return list;
}

/// The fixture's shape as the package's shape object.
val FixtureShape(peJsAddress address)
{
    // The result names the shape by a string in "type", while MakeShapeOf reads a number in
    // "kind", so it cannot be passed back for creation without a translation.
    const peShape* shape = peJsFrom<peFixture>(address)->GetShape();
    val o = val::object();
    o.set("radius", shape->m_radius);
    switch (shape->GetType())
    {
    case peShape::e_circle:
        o.set("type", val("circle"));
        o.set("center", VecObject(static_cast<const peCircleShape*>(shape)->m_p));
        break;
    case peShape::e_edge:
    {
        const peEdgeShape* edge = static_cast<const peEdgeShape*>(shape);
        o.set("type", val("edge"));
        o.set("vertex1", VecObject(edge->m_vertex1));
        o.set("vertex2", VecObject(edge->m_vertex2));
        // Left out when absent, which matches the way MakeShapeOf tests for presence.
        if (edge->m_hasVertex0)
        {
            o.set("vertex0", VecObject(edge->m_vertex0));
        }
        if (edge->m_hasVertex3)
        {
            o.set("vertex3", VecObject(edge->m_vertex3));
        }
        break;
    }
    case peShape::e_polygon:
    {
        const pePolygonShape* polygon = static_cast<const pePolygonShape*>(shape);
        o.set("type", val("polygon"));
        o.set("vertices", PointList(polygon->m_vertices, polygon->m_count));
        // Extra information for the reader; MakeShapeOf does not take a centroid from the
        // definition.
        o.set("centroid", VecObject(polygon->m_centroid));
        break;
    }
    default:
    {
        const peChainShape* chain = static_cast<const peChainShape*>(shape);
        // A loop stores its first vertex again at the end.
        const bool loop = chain->m_count > 2 && chain->m_vertices[0].x == chain->m_vertices[chain->m_count - 1].x &&
                          chain->m_vertices[0].y == chain->m_vertices[chain->m_count - 1].y;
        o.set("type", val("chain"));
        o.set("loop", loop);
        // The stored copy of the first vertex is dropped, so a loop made from 4 vertices is kept
        // as 5 and listed as 4 again. That is the form MakeShapeOf accepts, as it refuses a
        // repeated end.
        o.set("vertices", PointList(chain->m_vertices, loop ? chain->m_count - 1 : chain->m_count));
        if (!loop && chain->m_hasPrevVertex)
        {
            o.set("prevVertex", VecObject(chain->m_prevVertex));
        }
        if (!loop && chain->m_hasNextVertex)
        {
            o.set("nextVertex", VecObject(chain->m_nextVertex));
        }
        break;
    }
    }
    return o;
}

// No case here recomputes the body's mass after a density change; ResetMassData is number 18 of
// BodySet.
void FixtureSet(peJsAddress address, int32 setter, float32 a, float32 b, float32 c)
{
    peFixture* f = peJsFrom<peFixture>(address);
    switch (setter)
    {
    case 0: f->SetDensity(a); break;
    case 1: f->SetFriction(a); break;
    case 2: f->SetRestitution(a); break;
    case 3: f->SetSensor(a != 0.0f); break;
    case 4:
    {
        peFilter filter;
        // The step through int32 matters: converting a negative float straight to an unsigned type
        // is undefined, whereas -1 taken through int32 becomes 65535.
        filter.categoryBits = uint16(int32(a));
        filter.maskBits = uint16(int32(b));
        filter.groupIndex = int16(int32(c));
        f->SetFilterData(filter);
        break;
    }
    case 5: f->Refilter(); break;
    default: break;
    }
}

bool FixtureTestPoint(peJsAddress address, float32 x, float32 y)
{
    return peJsFrom<peFixture>(address)->TestPoint(peVec2(x, y));
}

bool FixtureRayCast(peJsAddress address, float32 x1, float32 y1, float32 x2, float32 y2,
                    float32 maxFraction, int32 child)
{
    peRayCastInput input;
    input.p1.Set(x1, y1);
    input.p2.Set(x2, y2);
    input.maxFraction = maxFraction;
    peRayCastOutput output;
    // On a miss the scratch floats keep their old contents, so the caller must look at the
    // returned flag before reading the normal from slots 0 and 1 and the fraction from slot 2.
    if (!peJsFrom<peFixture>(address)->RayCast(&output, input, child))
    {
        return false;
    }
    float* out = peJsScratch();
    WriteVec(out, output.normal);
    out[2] = output.fraction;
    return true;
}

void FixtureAABB(peJsAddress address, int32 child)
{
    // The box is copied to the scratch floats at once, lower corner in slots 0 and 1 and upper
    // corner in 2 and 3, so the reference into the engine is not kept.
    const peAABB& box = peJsFrom<peFixture>(address)->GetAABB(child);
    WriteVec(peJsScratch(), box.lowerBound);
    WriteVec(peJsScratch() + 2, box.upperBound);
}

void FixtureMassData(peJsAddress address)
{
    peMassData data;
    peJsFrom<peFixture>(address)->GetMassData(&data);
    float* out = peJsScratch();
    out[0] = data.mass;
    WriteVec(out + 1, data.center);
    out[3] = data.I;
}

peJsAddress FixtureBody(peJsAddress address)
{
    return peJsAddressOf(peJsFrom<peFixture>(address)->GetBody());
}

// Contacts.

void ContactState(peJsAddress address)
{
    // Fills slots 0 to 17: the contact's own settings first, then the manifold in world
    // coordinates, then the impulses.
    peContact* c = peJsFrom<peContact>(address);
    float* out = peJsScratch();
    out[0] = c->IsTouching() ? 1.0f : 0.0f;
    out[1] = c->IsEnabled() ? 1.0f : 0.0f;
    out[2] = c->GetFriction();
    out[3] = c->GetRestitution();
    out[4] = c->GetTangentSpeed();
    out[5] = float(c->GetChildIndexA());
    out[6] = float(c->GetChildIndexB());
    const peManifold* m = c->GetManifold();
    out[7] = float(m->pointCount);
    peWorldManifold world;
    // Cleared because Initialize may leave points unwritten. Without this a manifold of one point
    // could send indeterminate floats to the script in the slots of the second.
    world.normal.SetZero();
    world.points[0].SetZero();
    world.points[1].SetZero();
    world.Initialize(m, c->GetFixtureA()->GetBody()->GetTransform(),
                     c->GetFixtureA()->GetShape()->m_radius,
                     c->GetFixtureB()->GetBody()->GetTransform(),
                     c->GetFixtureB()->GetShape()->m_radius);
    WriteVec(out + 8, world.normal);
    WriteVec(out + 10, world.points[0]);
    WriteVec(out + 12, world.points[1]);
    // Both points are copied whatever the count. The reader uses slot 7 to decide: with a count of
    // 1, slots 10, 11, 14 and 16 belong to the contact point and those of the second are to be
    // ignored.
    out[14] = m->points[0].normalImpulse;
    out[15] = m->points[1].normalImpulse;
    out[16] = m->points[0].tangentImpulse;
    out[17] = m->points[1].tangentImpulse;
}

/// A manifold the listener was given (the one before this update, in PreSolve).
int32 ManifoldPointCount(peJsAddress address)
{
    // The address is that of a manifold, not of a contact; passing a contact's address would read
    // unrelated memory as the count.
    return peJsFrom<peManifold>(address)->pointCount;
}

// Numbers 4 to 6 are plain actions and ignore the value.
void ContactSet(peJsAddress address, int32 setter, float32 value)
{
    peContact* c = peJsFrom<peContact>(address);
    switch (setter)
    {
    case 0: c->SetEnabled(value != 0.0f); break;
    case 1: c->SetFriction(value); break;
    case 2: c->SetRestitution(value); break;
    case 3: c->SetTangentSpeed(value); break;
    case 4: c->ResetFriction(); break;
    case 5: c->ResetRestitution(); break;
    case 6: c->FlagForFiltering(); break;
    default: break;
    }
}

peJsAddress ContactFixture(peJsAddress address, bool second)
{
    peContact* c = peJsFrom<peContact>(address);
    // The same A and B that the child indices in ContactState refer to.
    return peJsAddressOf(second ? c->GetFixtureB() : c->GetFixtureA());
}

bool DefaultShouldCollide(peJsAddress fixtureA, peJsAddress fixtureB)
{
    // Asks the engine's default filter directly, so a script with its own filter can still get the
    // standard answer for a pair.
    return pe_defaultFilter.ShouldCollide(peJsFrom<peFixture>(fixtureA), peJsFrom<peFixture>(fixtureB));
}

} // namespace

bool peJsMakeShape(const val& shape, peJsShape* out)
{
    // Callers tell a refusal from a plain false result by this.
    Refuse(pe_jsRefusedNone);
    // The pointer in made refers to a shape inside out itself, so out must stay in place while it
    // is used; a copy would still point into the original.
    return MakeShapeOf(shape, &out->circle, &out->edge, &out->polygon, &out->chain, &out->made);
}

peBody* peJsCreateBody(peWorld* world, val def)
{
    Refuse(pe_jsRefusedNone);
    if (world->IsLocked())
    {
        Refuse(pe_jsRefusedLocked);
        return nullptr;
    }
    peBodyDef bd;
    // The enum needs a cast from a number, so it is read by hand; without "type" the default of
    // peBodyDef stands.
    if (peJsHas(def, "type"))
    {
        bd.type = peBodyType(def["type"].as<int32>());
    }
    peJsRead(def, "position", &bd.position);
    peJsRead(def, "angle", &bd.angle);
    peJsRead(def, "linearVelocity", &bd.linearVelocity);
    peJsRead(def, "angularVelocity", &bd.angularVelocity);
    peJsRead(def, "linearDamping", &bd.linearDamping);
    peJsRead(def, "angularDamping", &bd.angularDamping);
    peJsRead(def, "allowSleep", &bd.allowSleep);
    peJsRead(def, "awake", &bd.awake);
    peJsRead(def, "fixedRotation", &bd.fixedRotation);
    peJsRead(def, "bullet", &bd.bullet);
    peJsRead(def, "active", &bd.active);
    peJsRead(def, "gravityScale", &bd.gravityScale);
    return world->CreateBody(&bd);
}

// Binds the functions that take addresses. peJsCreateBody and peJsMakeShape are not among them,
// since they work with native pointers and are called from C++.
void peJsBindObjects()
{
    using namespace emscripten;
    function("bodyState", &BodyState);
    function("bodySet", &BodySet);
    function("bodyMap", &BodyMap);
    function("bodyFixtures", &BodyFixtures);
    function("bodyJoints", &BodyJoints);
    function("bodyContacts", &BodyContacts);
    function("bodyCreateFixture", &BodyCreateFixture);
    function("bodyDestroyFixture", &BodyDestroyFixture);
    function("fixtureState", &FixtureState);
    function("fixtureShape", &FixtureShape);
    function("fixtureSet", &FixtureSet);
    function("fixtureTestPoint", &FixtureTestPoint);
    function("fixtureRayCast", &FixtureRayCast);
    function("fixtureAABB", &FixtureAABB);
    function("fixtureMassData", &FixtureMassData);
    function("fixtureBody", &FixtureBody);
    function("contactState", &ContactState);
    function("contactSet", &ContactSet);
    function("contactFixture", &ContactFixture);
    function("manifoldPointCount", &ManifoldPointCount);
    function("defaultShouldCollide", &DefaultShouldCollide);
}
