// libFuzzer target for the engine's own API: the input is read as a sequence of calls on
// one world (create and destroy bodies, fixtures of every shape kind and joints of every
// kind, change types, activity, sleep, transforms, filters and mass data, step with varied
// lengths and iteration counts, query and ray-cast, shift the origin), with listeners that
// try to create, destroy, move and step from inside every callback. After every call the
// world's invariants must hold (peWorld::FindBrokenInvariant); inside every callback the
// world must be locked and every refused call must change nothing. Values stay within what
// a program may pass (finite, bounded), so a non-finite state is a finding, not the input's
// fault.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fenv.h>

#include "engine/pendra.h"

namespace
{

// The world of the current input, set at the start of each run. Fail takes just a message and is
// reached from helpers that hold no world, so PrintWorld finds it through this pointer.
const peWorld* g_world = nullptr;

// Prints bodies, their fixtures and the joints when PENDRA_FUZZ_TRACE is set. It walks the world's
// own lists and changes nothing, so Call can use it before each call and Fail can use it on a
// world already found broken.
void PrintWorld()
{
    if (std::getenv("PENDRA_FUZZ_TRACE") != nullptr && g_world != nullptr)
    {
        for (const peBody* b = g_world->GetBodyList(); b != nullptr; b = b->GetNext())
        {
            std::fprintf(stderr, "  body type %d at (%g, %g) angle %g v (%g, %g) w %g mass %g I %g centre (%g, %g)\n",
                         int(b->GetType()), b->GetPosition().x, b->GetPosition().y, b->GetAngle(),
                         b->GetLinearVelocity().x, b->GetLinearVelocity().y, b->GetAngularVelocity(),
                         b->GetMass(), b->GetInertia(), b->GetLocalCenter().x, b->GetLocalCenter().y);
            for (const peFixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext())
            {
                std::fprintf(stderr, "    fixture shape %d density %g\n", int(f->GetType()), f->GetDensity());
            }
        }
        for (const peJoint* j = g_world->GetJointList(); j != nullptr; j = j->GetNext())
        {
            std::fprintf(stderr, "  joint kind %d\n", int(j->GetType()));
        }
    }
}

// Reports a finding. The abort is what makes libFuzzer stop and save the input as a crash, so this
// must not return or throw; callers rely on that and have no recovery path after it.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "world API fuzz: %s\n", what);
    PrintWorld();
    std::abort();
}

// The input as a stream of small choices; once it runs out every choice is 0.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_size == 0; }

    // Takes one byte off the front. The other readers all draw through here, so this one test of
    // m_size keeps every read within the input.
    uint8_t Byte()
    {
        if (m_size == 0)
        {
            return 0;
        }
        --m_size;
        return *m_data++;
    }

    uint16_t Word() { return uint16_t(Byte() | (Byte() << 8)); }

    // Uses the lowest bit but spends a whole byte, so an exhausted input answers false.
    bool Flag() { return (Byte() & 1) != 0; }

    // A value in [0, count), or 0 without reading a byte when count is zero or negative. The
    // remainder favours low values slightly: with count 20, 256 is 12 * 20 + 16, so 0 to 15 each
    // come from 13 byte values and 16 to 19 from 12. A count above 256 would leave its upper
    // values out of reach.
    int32 Below(int32 count) { return count <= 0 ? 0 : int32(Byte() % count); }

    // A value in [lo, hi] in 65,536 steps.
    float32 Range(float32 lo, float32 hi) { return lo + (hi - lo) * (float32(Word()) / 65535.0f); }

    // A coordinate near the origin or, one time in eight, hundreds to thousands of
    // metres out, where single precision is coarse.
    float32 Coordinate()
    {
        static const float32 scales[] = {2.0f, 10.0f, 30.0f, 100.0f, 300.0f, 1000.0f, 3000.0f};
        // The low three bits choose near or far and the upper five choose the scale. A byte of 15
        // has low bits 7 and upper part 1, giving scales[4], 300 m; a byte of 8 has low bits 0 and
        // upper part 1, giving scales[1], 10 m. An exhausted input gives scale 2 and the low end
        // of the range, so -2.
        uint8_t choice = Byte();
        float32 scale = (choice & 7) == 7 ? scales[3 + (choice >> 3) % 4] : scales[(choice >> 3) % 3];
        return Range(-scale, scale);
    }

    peVec2 Point() { return peVec2(Coordinate(), Coordinate()); }

    // A length from 5 cm to a few metres, now and then a small or a long one. Smaller
    // shapes of the lightest density would make bodies so light that single precision
    // overflows in the joints' effective masses: that is the input's limit, not a fault.
    float32 Size()
    {
        static const float32 special[] = {0.02f, 0.03f, 0.04f, 20.0f, 50.0f};
        // Twenty of the 256 byte values, about one in thirteen, take a special length, four values
        // for each of the five. An exhausted input therefore yields 0.02, not the 0.05 at which
        // the ordinary range starts.
        uint8_t choice = Byte();
        return choice < 20 ? special[choice % 5] : Range(0.05f, 3.0f);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// Counts by walking the list, so the result is what the body really holds at this moment. Try
// compares two such counts to see whether a refused call added or removed a fixture.
int32 FixtureCount(const peBody* body)
{
    int32 count = 0;
    for (const peFixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        ++count;
    }
    return count;
}

// Stands in for the engine's assertion handler while Try provokes one on purpose. The context must
// point to an int32 that outlives the installation, since each assertion increments it.
bool CountAssert(const char* condition, const char* message, const char* file, int line, void* context)
{
    (void)condition;
    (void)message;
    (void)file;
    (void)line;
    ++*static_cast<int32*>(context);
    return false;
}

// What the listeners try from inside a callback. Every attempt must be refused.
enum Mischief : uint8_t
{
    // The values are single bits so that one input byte can switch on any combination: 0x41, for
    // example, tries to create a body and to step. Giving a bit another meaning changes what saved
    // inputs do.
    e_createBody = 1 << 0,
    e_destroyBodies = 1 << 1,
    e_destroyFixture = 1 << 2,
    e_destroyJoint = 1 << 3,
    e_createJoint = 1 << 4,
    e_retype = 1 << 5,
    e_step = 1 << 6,
    // The exception among the attempts: PreSolve may lawfully do this, so it is handled there and
    // Try has no branch for it.
    e_disableContact = 1 << 7
};

// One object serves as contact listener, filter, destruction listener and query and ray-cast
// callback. Each callback passes the bodies it concerns to Try, which demands a locked world,
// makes the attempts chosen by mischief and then verifies that nothing changed. What a callback
// answers the engine is decided separately, after Try.
class Mischievous final : public peContactListener,
                          public peContactFilter,
                          public peDestructionListener,
                          public peQueryCallback,
                          public peRayCastCallback
{
public:
    explicit Mischievous(peWorld* world) : m_world(world) {}

    // A set of Mischief bits, taken from the input at the start and replaced whenever a later call
    // chooses to. With 0 the callbacks still check the lock but attempt nothing.
    uint8_t mischief = 0;
    // Selects the answer to a ray-cast hit: 0 gives -1, 1 gives 0, 2 gives 1, and 3 gives the
    // hit's own fraction. Query sets it before each ray.
    int32 rayMode = 0;

    void BeginContact(peContact* contact) override { Try(contact->GetFixtureA()->GetBody(), contact->GetFixtureB()->GetBody()); }
    void EndContact(peContact* contact) override { Try(contact->GetFixtureA()->GetBody(), contact->GetFixtureB()->GetBody()); }
    void PreSolve(peContact* contact, const peManifold* oldManifold) override
    {
        (void)oldManifold;
        Try(contact->GetFixtureA()->GetBody(), contact->GetFixtureB()->GetBody());
        // Allowed inside the step: disabling a contact for this step.
        if ((mischief & e_disableContact) != 0 && (++m_calls & 3) == 0)
        {
            contact->SetEnabled(false);
        }
    }
    void PostSolve(peContact* contact, const peContactImpulse* impulse) override
    {
        for (int32 i = 0; i < impulse->count; ++i)
        {
            // Checked here as well as in Check because these impulses are handed to the listener,
            // where a bad value can be caught at the contact that produced it. Just the first
            // count entries are read.
            if (!peIsValid(impulse->normalImpulses[i]) || !peIsValid(impulse->tangentImpulses[i]))
            {
                Fail("a solved impulse is not finite");
            }
        }
        Try(contact->GetFixtureA()->GetBody(), contact->GetFixtureB()->GetBody());
    }
    bool ShouldCollide(peFixture* fixtureA, peFixture* fixtureB) override
    {
        Try(fixtureA->GetBody(), fixtureB->GetBody());
        // The engine's default rule still decides, so the mischief does not alter which pairs
        // collide. The qualified name is needed: an unqualified call would dispatch back to this
        // override and recurse without end.
        return peContactFilter::ShouldCollide(fixtureA, fixtureB);
    }
    void SayGoodbye(peJoint* joint) override { Try(joint->GetBodyA(), joint->GetBodyB()); }
    void SayGoodbye(peFixture* fixture) override { Try(fixture->GetBody(), nullptr); }
    bool ReportFixture(peFixture* fixture) override
    {
        Try(fixture->GetBody(), nullptr);
        // Returns false each time the shared counter reaches a multiple of eight, so queries are
        // exercised both with a continuing and with a stopping answer.
        return (++m_calls & 7) != 0;
    }
    float32 ReportFixture(peFixture* fixture, const peVec2& point, const peVec2& normal,
                          float32 fraction) override
    {
        // The fraction test is written as a negated range because comparisons with NaN are false:
        // a NaN fraction thus fails it, whereas testing for below 0 or above 1 would let it
        // through.
        if (!point.IsValid() || !normal.IsValid() || !(fraction >= 0.0f && fraction <= 1.0f))
        {
            Fail("a ray-cast hit is not finite or its fraction lies outside [0, 1]");
        }
        Try(fixture->GetBody(), nullptr);
        static const float32 answers[] = {-1.0f, 0.0f, 1.0f};
        // The comparison also guards the index, as the table has three entries and mode 3 must
        // take the other branch.
        return rayMode < 3 ? answers[rayMode] : fraction;
    }

private:
    // Makes the selected attempts from inside a callback. Body a must not be null, for its state
    // is the reference; b is null when the callback concerns a single fixture. The counts and the
    // type are taken before the first attempt and compared after the last, so a new attempt
    // belongs between the two.
    void Try(peBody* a, peBody* b)
    {
        if (!m_world->IsLocked())
        {
            Fail("a listener runs with the world unlocked");
        }
        if (mischief == 0)
        {
            return;
        }
        const int32 bodies = m_world->GetBodyCount();
        const int32 joints = m_world->GetJointCount();
        const int32 fixtures = FixtureCount(a);
        const peBodyType type = a->GetType();
        if ((mischief & e_createBody) != 0)
        {
            peBodyDef def;
            if (m_world->CreateBody(&def) != nullptr)
            {
                Fail("CreateBody inside a callback was not refused");
            }
            peCircleShape circle;
            circle.m_radius = 0.5f;
            // The circle is a valid shape with positive density, so a null result can be put down
            // to the lock and not to bad arguments.
            if (a->CreateFixture(&circle, 1.0f) != nullptr)
            {
                Fail("CreateFixture inside a callback was not refused");
            }
        }
        if ((mischief & e_destroyBodies) != 0)
        {
            m_world->DestroyBody(a);
            if (b != nullptr)
            {
                m_world->DestroyBody(b);
            }
            // The head of the list may be a body that has nothing to do with this callback, which
            // covers refusal for bodies other than the pair in hand. The list cannot be empty
            // here, since a is in it.
            m_world->DestroyBody(m_world->GetBodyList());
        }
        if ((mischief & e_destroyFixture) != 0 && a->GetFixtureList() != nullptr)
        {
            a->DestroyFixture(a->GetFixtureList());
        }
        if ((mischief & e_destroyJoint) != 0 && m_world->GetJointList() != nullptr)
        {
            m_world->DestroyJoint(m_world->GetJointList());
        }
        // A joint needs two different bodies, so the attempt is skipped for single-fixture
        // callbacks and when both sides are the same body. Otherwise a refusal would not show that
        // the lock caused it.
        if ((mischief & e_createJoint) != 0 && b != nullptr && a != b)
        {
            peWeldJointDef def;
            def.Initialize(a, b, a->GetPosition());
            if (m_world->CreateJoint(&def) != nullptr)
            {
                Fail("CreateJoint inside a callback was not refused");
            }
        }
        if ((mischief & e_retype) != 0)
        {
            // The requested type always differs from the current one: dynamic asks for static, and
            // static or kinematic asks for dynamic. Asking for the type already held would make a
            // call that went through look like a refusal in the final comparison.
            a->SetType(type == pe_dynamicBody ? pe_staticBody : pe_dynamicBody);
            a->SetActive(!a->IsActive());
            a->SetTransform(a->GetPosition() + peVec2(1.0f, 0.0f), a->GetAngle());
            peMassData massData = {3.0f, peVec2(0.0f, 0.0f), 1.0f};
            a->SetMassData(&massData);
            // The shift asserts as well as refusing: count the assertion instead of dying.
            const peVec2 position = a->GetPosition();
            int32 asserts = 0;
            peSetAssertFunction(CountAssert, &asserts);
            m_world->ShiftOrigin(peVec2(7.0f, -3.0f));
            // The handler must be removed before this block ends, because its context is the
            // address of the local counter. It also keeps the tolerance narrow: an assertion
            // anywhere else is not swallowed.
            peSetAssertFunction(nullptr);
            if (!(a->GetPosition() == position))
            {
                Fail("ShiftOrigin inside a callback was not refused");
            }
#if !defined(NDEBUG)
            // The assertion is demanded just in builds without NDEBUG; the check that the position
            // stayed put applies to both kinds of build.
            if (asserts == 0)
            {
                Fail("ShiftOrigin inside a callback did not assert");
            }
#endif
        }
        if ((mischief & e_step) != 0)
        {
            // A step nested in a running step or query. If it were carried out it could call these
            // listeners again and alter contacts the outer call is still walking.
            m_world->Step(1.0f / 60.0f, 8, 3);
        }
        if (m_world->GetBodyCount() != bodies || m_world->GetJointCount() != joints ||
            FixtureCount(a) != fixtures || a->GetType() != type)
        {
            Fail("a call refused inside a callback changed the world");
        }
    }

    peWorld* m_world;
    int32 m_calls = 0;
};

// Every broken invariant is a finding, a state that is not finite included. Joint systems
// that cannot hold (two joints fighting a moving kinematic body, an anchor teleported
// thousands of metres away, a very light body on a long lever) drive the joints' impulses
// past single precision's range; the joints then leave the bodies at their last finite
// state, and tests/fuzz/world-regression keeps two such inputs.
void Check(const peWorld& world)
{
    // The returned text names the broken rule and becomes the crash message; null means that all
    // the tested rules hold.
    if (const char* broken = world.FindBrokenInvariant())
    {
        Fail(broken);
    }
}

// The world's objects by position in its lists; the lists are the truth, so nothing
// destroyed behind the fuzzer's back can be picked.
template <typename Object> Object* Nth(Object* head, int32 n)
{
    // Counts n down while walking, so 0 gives the head. An n that is negative or past the end
    // gives null instead of reading beyond the list.
    for (Object* o = head; o != nullptr; o = o->GetNext(), --n)
    {
        if (n == 0)
        {
            return o;
        }
    }
    return nullptr;
}

peBody* PickBody(Input& in, peWorld& world)
{
    // An empty world gives null and spends no input byte. Callers must test the result before
    // using it.
    return world.GetBodyCount() == 0 ? nullptr : Nth(world.GetBodyList(), in.Below(world.GetBodyCount()));
}

peJoint* PickJoint(Input& in, peWorld& world)
{
    return world.GetJointCount() == 0 ? nullptr : Nth(world.GetJointList(), in.Below(world.GetJointCount()));
}

peFixture* PickFixture(Input& in, peBody* body)
{
    // Accepts a null body, so the result of PickBody can be passed straight in. A fixture that is
    // not null therefore implies that its body is not null either.
    return body == nullptr || FixtureCount(body) == 0
               ? nullptr
               : Nth(body->GetFixtureList(), in.Below(FixtureCount(body)));
}

// The limits bound the work one input can cause, at most 48 * 6 = 288 fixtures and 24 joints. They
// also stay well below 256, so the single byte drawn by Below can reach each object.
constexpr int32 k_bodyLimit = 48;
constexpr int32 k_fixtureLimit = 6;
constexpr int32 k_jointLimit = 24;

// Adds a body with varied settings unless the limit is reached, in which case no byte is read. The
// new body is not returned: later calls find it again through the world's list.
void CreateBody(Input& in, peWorld& world)
{
    if (world.GetBodyCount() >= k_bodyLimit)
    {
        return;
    }
    peBodyDef def;
    // Relies on the body types having the values 0 to 2. SetType in Call makes the same
    // conversion.
    def.type = peBodyType(in.Below(3));
    def.position = in.Point();
    def.angle = in.Range(-7.0f, 7.0f);
    def.linearVelocity = peVec2(in.Range(-30.0f, 30.0f), in.Range(-30.0f, 30.0f));
    def.angularVelocity = in.Range(-20.0f, 20.0f);
    def.linearDamping = in.Below(4) == 0 ? in.Range(0.0f, 5.0f) : 0.0f;
    def.angularDamping = in.Below(4) == 0 ? in.Range(0.0f, 5.0f) : 0.0f;
    def.gravityScale = in.Below(4) == 0 ? in.Range(-2.0f, 2.0f) : 1.0f;
    // The last three flags are inverted, so a byte of 0 gives the ordinary body: awake, active and
    // allowed to sleep. A byte of 18, bits 2 and 16, gives fixed rotation and an inactive body.
    uint8_t flags = in.Byte();
    def.bullet = (flags & 1) != 0;
    def.fixedRotation = (flags & 2) != 0;
    def.allowSleep = (flags & 4) == 0;
    def.awake = (flags & 8) == 0;
    def.active = (flags & 16) == 0;
    world.CreateBody(&def);
}

void MakePolygon(Input& in, pePolygonShape* polygon)
{
    peVec2 center = in.Below(3) == 0 ? in.Point() : peVec2(in.Range(-2.0f, 2.0f), in.Range(-2.0f, 2.0f));
    if (in.Flag())
    {
        polygon->SetAsBox(in.Size(), in.Size(), center, in.Range(-4.0f, 4.0f));
        return;
    }
    // Points around the centre, of any count the engine takes (and more, which it drops).
    int32 count = 3 + in.Below(pe_polygonVertexLimit + 2);
    // Sized for the largest count: Below returns at most the limit plus 1, and 3 more makes the
    // limit plus 4. Were the limit 8, counts would run from 3 to 12 and the array would hold 12.
    // Change the two expressions together.
    peVec2 points[pe_polygonVertexLimit + 4];
    float32 size = in.Size();
    for (int32 i = 0; i < count; ++i)
    {
        // Nothing orders these points or keeps them apart or convex, so Set receives nearly
        // coincident points and points inside the hull as well as good outlines.
        points[i] = center + peVec2(in.Range(-size, size), in.Range(-size, size));
    }
    polygon->Set(points, count);
}

void MakeChain(Input& in, peChainShape* chain)
{
    peVec2 start = in.Below(3) == 0 ? in.Point() : peVec2(in.Range(-5.0f, 5.0f), in.Range(-5.0f, 5.0f));
    const bool loop = in.Flag();
    // A loop gets 3 to 8 vertices and an open chain 2 to 7, so the smallest count still forms a
    // shape of that kind.
    int32 count = (loop ? 3 : 2) + in.Below(6);
    std::vector<peVec2> points(static_cast<size_t>(count));
    // Segments must be longer than the linear slop: each step is at least a few centimetres.
    float32 angle = in.Range(0.0f, 6.2f);
    // A loop's turns add up to one full circle, for instance 90 degrees at each of 4 vertices,
    // which makes it bend steadily round instead of wandering. The step lengths vary, so the
    // outline is seldom regular.
    float32 turn = loop ? 6.2831853f / float32(count) : in.Range(-1.5f, 1.5f);
    peVec2 p = start;
    for (int32 i = 0; i < count; ++i)
    {
        points[size_t(i)] = p;
        float32 step = in.Range(0.05f, 3.0f);
        p += step * peVec2(peCos(angle), peSin(angle));
        angle += turn;
    }
    if (loop)
    {
        chain->CreateLoop(points.data(), count);
    }
    else
    {
        chain->CreateChain(points.data(), count);
        if (in.Flag())
        {
            chain->SetPrevVertex(start - peVec2(1.0f, 0.0f));
        }
        if (in.Flag())
        {
            // After the loop above, p lies one step beyond the last stored vertex, so it serves as
            // the neighbour that continues the chain's last bend.
            chain->SetNextVertex(p);
        }
    }
}

void CreateFixture(Input& in, peWorld& world)
{
    peBody* body = PickBody(in, world);
    if (body == nullptr || FixtureCount(body) >= k_fixtureLimit)
    {
        return;
    }
    // All four shapes live outside the switch because def.shape points at one of them until
    // CreateFixture is called at the end; a shape declared inside a case would be gone by then.
    peCircleShape circle;
    peEdgeShape edge;
    pePolygonShape polygon;
    peChainShape chain;
    peFixtureDef def;
    switch (in.Below(4))
    {
    case 0:
        circle.m_radius = in.Size();
        circle.m_p = in.Below(3) == 0 ? in.Point() : peVec2(in.Range(-2.0f, 2.0f), in.Range(-2.0f, 2.0f));
        def.shape = &circle;
        break;
    case 1:
    {
        peVec2 a = in.Below(3) == 0 ? in.Point() : peVec2(in.Range(-5.0f, 5.0f), in.Range(-5.0f, 5.0f));
        float32 angle = in.Range(0.0f, 6.2f);
        // The second end is placed by length and direction, not drawn on its own, which keeps the
        // edge at least 5 cm long.
        peVec2 b = a + in.Range(0.05f, 10.0f) * peVec2(peCos(angle), peSin(angle));
        edge.Set(a, b);
        if (in.Flag())
        {
            edge.m_hasVertex0 = true;
            edge.m_vertex0 = a - peVec2(1.0f, in.Range(-1.0f, 1.0f));
        }
        if (in.Flag())
        {
            edge.m_hasVertex3 = true;
            edge.m_vertex3 = b + peVec2(1.0f, in.Range(-1.0f, 1.0f));
        }
        def.shape = &edge;
        break;
    }
    case 2:
        MakePolygon(in, &polygon);
        def.shape = &polygon;
        break;
    default:
        MakeChain(in, &chain);
        // A chain left with fewer than two vertices has no segment to collide with, so no fixture
        // is made from it.
        if (chain.m_count < 2)
        {
            return;
        }
        def.shape = &chain;
        break;
    }
    def.density = in.Below(5) == 0 ? 0.0f : in.Range(0.1f, 20.0f);
    def.friction = in.Range(0.0f, 1.5f);
    def.restitution = in.Below(3) == 0 ? in.Range(0.0f, 1.2f) : 0.0f;
    def.isSensor = in.Below(6) == 0;
    // Categories are 1, 2, 4 or 8, few enough that filters often meet. Three times in four the
    // mask accepts them all, so most pairs stay able to touch, and the group index runs from -2 to
    // 2.
    def.filter.categoryBits = uint16(1u << in.Below(4));
    def.filter.maskBits = in.Below(4) == 0 ? uint16(in.Word()) : uint16(0xFFFF);
    def.filter.groupIndex = int16(in.Below(5) - 2);
    body->CreateFixture(&def);
}

// A gear joint is built on revolute or prismatic joints, so CreateJoint tests both of its picks
// here. Null is tested first, because an empty joint list yields null.
bool Coupleable(const peJoint* joint)
{
    return joint != nullptr &&
           (joint->GetType() == peJointKind::revolute || joint->GetType() == peJointKind::prismatic);
}

void CreateJoint(Input& in, peWorld& world)
{
    if (world.GetJointCount() >= k_jointLimit)
    {
        return;
    }
    peBody* a = PickBody(in, world);
    // Drawn independently of a, so both may be the same body; the pair goes to the engine as it
    // is.
    peBody* b = PickBody(in, world);
    if (a == nullptr || b == nullptr)
    {
        return;
    }
    // Near body B, so that lever arms stay those of the bodies' own placement.
    peVec2 anchor = b->GetWorldCenter() + peVec2(in.Range(-1.0f, 1.0f), in.Range(-1.0f, 1.0f));
    float32 axisAngle = in.Range(0.0f, 6.2f);
    peVec2 axis(peCos(axisAngle), peSin(axisAngle));
    const bool collide = in.Flag();
    peJoint* made = nullptr;
    switch (in.Below(10))
    {
    case 0:
    {
        peRevoluteJointDef def;
        def.Initialize(a, b, anchor);
        def.enableLimit = in.Flag();
        def.lowerAngle = in.Range(-3.0f, 0.0f);
        // The upper limit is built from the lower one, so the pair is never reversed. The range
        // need not contain 0: a lower limit of -2 with a span of 1 ends at -1, and the joint then
        // starts outside its limits. The prismatic case works the same way.
        def.upperAngle = def.lowerAngle + in.Range(0.0f, 3.0f);
        def.enableMotor = in.Flag();
        def.motorSpeed = in.Range(-10.0f, 10.0f);
        def.maxMotorTorque = in.Range(0.0f, 1000.0f);
        def.collideConnected = collide;
        made = world.CreateJoint(&def);
        break;
    }
    case 1:
    {
        pePrismaticJointDef def;
        def.Initialize(a, b, anchor, axis);
        def.enableLimit = in.Flag();
        def.lowerTranslation = in.Range(-5.0f, 0.0f);
        def.upperTranslation = def.lowerTranslation + in.Range(0.0f, 5.0f);
        def.enableMotor = in.Flag();
        def.motorSpeed = in.Range(-10.0f, 10.0f);
        def.maxMotorForce = in.Range(0.0f, 1000.0f);
        def.collideConnected = collide;
        made = world.CreateJoint(&def);
        break;
    }
    case 2:
    {
        peDistanceJointDef def;
        def.Initialize(a, b, a->GetPosition(), b->GetPosition() + peVec2(in.Range(-1.0f, 1.0f), 0.0f));
        def.frequencyHz = in.Flag() ? in.Range(0.0f, 10.0f) : 0.0f;
        def.dampingRatio = in.Range(0.0f, 2.0f);
        def.collideConnected = collide;
        made = world.CreateJoint(&def);
        break;
    }
    case 3:
    {
        pePulleyJointDef def;
        // The ground anchors sit 1 to 10 m above the bodies, so neither side of the pulley starts
        // with zero length, which would have no direction.
        peVec2 groundA = a->GetPosition() + peVec2(0.0f, in.Range(1.0f, 10.0f));
        peVec2 groundB = b->GetPosition() + peVec2(0.0f, in.Range(1.0f, 10.0f));
        def.Initialize(a, b, groundA, groundB, a->GetPosition(), b->GetPosition(), in.Range(0.2f, 5.0f));
        def.collideConnected = collide;
        made = world.CreateJoint(&def);
        break;
    }
    case 4:
    {
        peMouseJointDef def;
        def.bodyA = a;
        def.bodyB = b;
        def.target = b->GetPosition() + peVec2(in.Range(-3.0f, 3.0f), in.Range(-3.0f, 3.0f));
        // Scaled by mass so that light and heavy bodies see comparable accelerations: a 2 kg body
        // gets at most 2000. A body of zero mass gets a maximum force of 0.
        def.maxForce = in.Range(0.0f, 1000.0f) * b->GetMass();
        def.frequencyHz = in.Range(0.5f, 10.0f);
        def.dampingRatio = in.Range(0.0f, 1.5f);
        made = world.CreateJoint(&def);
        break;
    }
    case 5:
    {
        peGearJointDef def;
        // Picks among the joints already in the world, and both picks may be the same joint.
        // Unsuitable picks end the call without a joint.
        def.joint1 = PickJoint(in, world);
        def.joint2 = PickJoint(in, world);
        if (!Coupleable(def.joint1) || !Coupleable(def.joint2))
        {
            return;
        }
        def.bodyA = def.joint1->GetBodyB();
        def.bodyB = def.joint2->GetBodyB();
        // The sign and the size are drawn separately, so the ratio covers both directions but is
        // never 0.
        def.ratio = in.Flag() ? in.Range(0.2f, 5.0f) : -in.Range(0.2f, 5.0f);
        made = world.CreateJoint(&def);
        break;
    }
    case 6:
    {
        peWheelJointDef def;
        def.Initialize(a, b, anchor, axis);
        def.enableMotor = in.Flag();
        def.motorSpeed = in.Range(-20.0f, 20.0f);
        def.maxMotorTorque = in.Range(0.0f, 100.0f);
        def.frequencyHz = in.Range(0.0f, 10.0f);
        def.dampingRatio = in.Range(0.0f, 2.0f);
        def.collideConnected = collide;
        made = world.CreateJoint(&def);
        break;
    }
    case 7:
    {
        peWeldJointDef def;
        def.Initialize(a, b, anchor);
        def.frequencyHz = in.Flag() ? in.Range(0.0f, 10.0f) : 0.0f;
        def.dampingRatio = in.Range(0.0f, 2.0f);
        def.collideConnected = collide;
        made = world.CreateJoint(&def);
        break;
    }
    case 8:
    {
        peFrictionJointDef def;
        def.Initialize(a, b, anchor);
        def.maxForce = in.Range(0.0f, 100.0f);
        def.maxTorque = in.Range(0.0f, 100.0f);
        def.collideConnected = collide;
        made = world.CreateJoint(&def);
        break;
    }
    default:
    {
        peRopeJointDef def;
        def.bodyA = a;
        def.bodyB = b;
        def.localAnchorA = peVec2(in.Range(-1.0f, 1.0f), in.Range(-1.0f, 1.0f));
        def.localAnchorB = peVec2(in.Range(-1.0f, 1.0f), in.Range(-1.0f, 1.0f));
        // Chosen without regard to how far apart the anchors are, so the rope may start
        // overstretched and the solver has to pull it in.
        def.maxLength = in.Range(0.1f, 10.0f);
        def.collideConnected = collide;
        made = world.CreateJoint(&def);
        break;
    }
    }
    (void)made;
}

void SetMass(Input& in, peBody* body)
{
    switch (in.Below(3))
    {
    case 0:
    {
        // A body's own mass data handed back, the round trip a serializer makes.
        peMassData massData;
        body->GetMassData(&massData);
        body->SetMassData(&massData);
        break;
    }
    case 1:
    {
        // Consistent made-up mass data: the inertia about the origin holds the centre's share.
        peMassData massData;
        massData.mass = in.Range(0.0f, 50.0f);
        massData.center = peVec2(in.Range(-3.0f, 3.0f), in.Range(-3.0f, 3.0f));
        float32 mass = massData.mass > 0.0f ? massData.mass : 1.0f;
        massData.I = in.Flag() ? 0.0f
                               : in.Range(0.01f, 50.0f) + mass * peDot(massData.center, massData.center);
        body->SetMassData(&massData);
        break;
    }
    default:
        body->ResetMassData();
        break;
    }
}

// A contact in the list need not be touching, so this is counted apart from GetContactCount.
// ShiftOrigin compares both numbers before and after.
int32 TouchingCount(const peWorld& world)
{
    int32 touching = 0;
    for (const peContact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
    {
        touching += c->IsTouching() ? 1 : 0;
    }
    return touching;
}

// Recentres the world on a point, or on a body; contacts and their touching state must
// survive the shift untouched.
void ShiftOrigin(Input& in, peWorld& world)
{
    // The point is read even when a body's position then replaces it, so the flag does not alter
    // how many bytes the call uses.
    peVec2 newOrigin = in.Point();
    if (in.Flag() && world.GetBodyList() != nullptr)
    {
        newOrigin = world.GetBodyList()->GetPosition();
    }
    const int32 contacts = world.GetContactCount();
    const int32 touching = TouchingCount(world);
    if (std::getenv("PENDRA_FUZZ_TRACE") != nullptr)
    {
        std::fprintf(stderr, "  shift the origin to (%g, %g) with %d contacts touching\n", double(newOrigin.x),
                     double(newOrigin.y), touching);
    }
    world.ShiftOrigin(newOrigin);
    // A shift moves everything alike, so neither number may differ afterwards.
    if (world.GetContactCount() != contacts || TouchingCount(world) != touching)
    {
        Fail("ShiftOrigin changed the contacts");
    }
}

void StepWorld(Input& in, peWorld& world)
{
    // One sixtieth of a second fills three of the eight places to make it the commonest length.
    // The zero length and the long 0.1 are there for their edge cases.
    static const float32 lengths[] = {1.0f / 60.0f, 1.0f / 30.0f, 1.0f / 120.0f, 0.0f, 1.0f / 240.0f,
                                      0.1f, 1.0f / 60.0f, 1.0f / 60.0f};
    float32 dt = lengths[in.Below(8)];
    // Both iteration counts can be 0, up to 11 for velocity and 5 for position, so a step that
    // hardly solves or does not solve at all must still leave a sound world.
    int32 velocityIterations = in.Below(12);
    int32 positionIterations = in.Below(6);
    int32 count = 1 + in.Below(4);
    for (int32 i = 0; i < count; ++i)
    {
        world.Step(dt, velocityIterations, positionIterations);
        // Checked after each of the one to four steps, so a finding names the first step that
        // broke something and not the end of the run.
        Check(world);
    }
}

void Query(Input& in, peWorld& world, Mischievous& listener)
{
    peVec2 a = in.Point();
    if (in.Flag())
    {
        peAABB box;
        // Half the box's size on each axis. It is never negative, so the lower bound cannot exceed
        // the upper one, but it can be 0, which makes the box a line or a point.
        peVec2 extent(in.Range(0.0f, 20.0f), in.Range(0.0f, 20.0f));
        box.lowerBound = a - extent;
        box.upperBound = a + extent;
        world.QueryAABB(&listener, box);
    }
    else
    {
        peVec2 b = a + peVec2(in.Range(-50.0f, 50.0f), in.Range(-50.0f, 50.0f));
        listener.rayMode = in.Below(4);
        world.RayCast(&listener, a, b);
    }
}

// One engine call chosen by the next input byte.
void Call(Input& in, peWorld& world, Mischievous& listener)
{
    // The case numbers are in effect the input format: changing the count, the order of the cases
    // or the bytes a case reads gives saved inputs another meaning. Bodies and fixtures have two
    // numbers each and stepping has three, so that worlds fill up and run more often than they are
    // torn down.
    const int32 call = in.Below(20);
    // PENDRA_FUZZ_TRACE=1 prints the calls of a reproducer, to see what led to a finding.
    static const bool trace = std::getenv("PENDRA_FUZZ_TRACE") != nullptr;
    if (trace)
    {
        std::fprintf(stderr, "call %d: bodies %d, joints %d, contacts %d\n", call,
                     world.GetBodyCount(), world.GetJointCount(), world.GetContactCount());
        PrintWorld();
    }
    switch (call)
    {
    case 0:
    case 1:
        CreateBody(in, world);
        break;
    case 2:
        if (peBody* body = PickBody(in, world))
        {
            world.DestroyBody(body);
        }
        break;
    case 3:
    case 4:
        CreateFixture(in, world);
        break;
    case 5:
    {
        peBody* body = PickBody(in, world);
        if (peFixture* fixture = PickFixture(in, body))
        {
            body->DestroyFixture(fixture);
        }
        break;
    }
    case 6:
        CreateJoint(in, world);
        break;
    case 7:
        if (peJoint* joint = PickJoint(in, world))
        {
            world.DestroyJoint(joint);
        }
        break;
    case 8:
        if (peBody* body = PickBody(in, world))
        {
            body->SetType(peBodyType(in.Below(3)));
        }
        break;
    case 9:
        if (peBody* body = PickBody(in, world))
        {
            body->SetActive(in.Flag());
        }
        break;
    case 10:
        if (peBody* body = PickBody(in, world))
        {
            switch (in.Below(4))
            {
            case 0: body->SetAwake(in.Flag()); break;
            case 1: body->SetSleepingAllowed(in.Flag()); break;
            case 2: body->SetBullet(in.Flag()); break;
            default: body->SetFixedRotation(in.Flag()); break;
            }
        }
        break;
    case 11:
        if (peBody* body = PickBody(in, world))
        {
            // Moves the body without regard to its joints or contacts, so a jointed body can land
            // far from its partner and the next step has to cope.
            body->SetTransform(in.Point(), in.Range(-7.0f, 7.0f));
        }
        break;
    case 12:
    {
        peBody* body = PickBody(in, world);
        if (peFixture* fixture = PickFixture(in, body))
        {
            if (in.Flag())
            {
                peFilter filter;
                filter.categoryBits = uint16(1u << in.Below(4));
                filter.maskBits = uint16(in.Word());
                filter.groupIndex = int16(in.Below(5) - 2);
                fixture->SetFilterData(filter);
            }
            else
            {
                fixture->SetSensor(in.Flag());
            }
        }
        break;
    }
    case 13:
        if (peBody* body = PickBody(in, world))
        {
            SetMass(in, body);
        }
        break;
    case 14:
        if (peBody* body = PickBody(in, world))
        {
            peVec2 v(in.Range(-50.0f, 50.0f), in.Range(-50.0f, 50.0f));
            switch (in.Below(4))
            {
            case 0: body->SetLinearVelocity(v); break;
            case 1: body->SetAngularVelocity(in.Range(-30.0f, 30.0f)); break;
            // The force acts up to 1 m to the side of the centre of mass, so it usually turns the
            // body as well as pushing it.
            case 2: body->ApplyForce(100.0f * v, body->GetWorldCenter() + peVec2(in.Range(-1.0f, 1.0f), 0.0f)); break;
            // Multiplying by the mass makes the change of velocity v whatever the body weighs: for
            // 2 kg and v = (3, 0) the impulse is 6 and the change is 3. Applied at the body's
            // position, it also adds spin when the centre of mass lies elsewhere.
            default: body->ApplyLinearImpulse(body->GetMass() * v, body->GetPosition()); break;
            }
        }
        break;
    case 15:
    case 16:
    case 17:
        StepWorld(in, world);
        break;
    case 18:
        Query(in, world, listener);
        break;
    default:
    {
        // The shift takes the top sixteenth of the choice byte, so older inputs, whose
        // choices fall there seldom, mostly keep their meaning.
        const uint8_t choice = in.Byte();
        if (choice >= 240)
        {
            ShiftOrigin(in, world);
            break;
        }
        // The values left, 0 to 239, divide evenly, so each of the six settings has 40 of them. A
        // setting stays in force until a later call changes it.
        switch (choice % 6)
        {
        case 0: listener.mischief = in.Byte(); break;
        case 1: world.SetWarmStarting(in.Flag()); break;
        case 2: world.SetContinuousPhysics(in.Flag()); break;
        case 3: world.SetSubStepping(in.Flag()); break;
        case 4: world.SetAllowSleeping(in.Flag()); break;
        default: world.SetGravity(peVec2(in.Range(-20.0f, 20.0f), in.Range(-20.0f, 20.0f))); break;
        }
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // PENDRA_FUZZ_TRAP=1 stops at the first invalid operation, to find where a NaN is born.
    static const bool trap = std::getenv("PENDRA_FUZZ_TRAP") != nullptr;
    if (trap)
    {
        // An invalid operation now raises a signal at the instruction that performs it, instead of
        // quietly producing a NaN that Check would notice much later.
        feenableexcept(FE_INVALID);
    }
    Input in(data, size);
    peWorld world(peVec2(0.0f, -10.0f));
    Mischievous listener(&world);
    // Must be set before the first call, so that a failure in this run prints this world.
    g_world = &world;
    world.SetContactListener(&listener);
    world.SetContactFilter(&listener);
    world.SetDestructionListener(&listener);
    // The first byte of the input is always the mischief set. An empty input gives 0 and goes
    // straight to the final step on an empty world.
    listener.mischief = in.Byte();

    // Enough calls for long sequences, few enough that one input stays quick.
    for (int32 calls = 0; calls < 200 && !in.Empty(); ++calls)
    {
        // Input is tested before a call, not during it, so a call begun on the last byte finishes
        // with zeros. A final byte of 0, for example, creates a body of type 0 at (-2, -2) with
        // angle -7.
        Call(in, world, listener);
        Check(world);
    }
    // A last step over whatever the sequence built.
    world.Step(1.0f / 60.0f, 8, 3);
    Check(world);
    // By libFuzzer's convention 0 means the input was run normally and may be kept in the corpus;
    // findings leave through abort and never through this value.
    return 0;
}
