/*
 * Tests the text that a world's Dump prints, which is source code meant to rebuild that world. The
 * small tests make one body, fixture or joint, capture the printed text and compare a cut of it
 * with an exact literal. The round-trip tests go further: dumps stored beside this source are
 * compiled in as functions, each is first checked against the text its world prints now, and then
 * it is run on a second world that is compared with the first. Exact equality is used throughout,
 * so a change to the dump format has to be made both in the literals here and in the stored dumps.
 */
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/dynamics/peWorldCallbacks.h"
#include "tests/support/peSampleWorld.h"

namespace
{

// Dump prints to standard output, so the text is caught by redirecting that stream around the
// call. GoogleTest allows one stdout capture at a time, so this must not be called while another
// capture is open.
std::string DumpOf(peWorld& world)
{
    testing::internal::CaptureStdout();
    world.Dump();
    return testing::internal::GetCapturedStdout();
}

// The text between the first line that starts with from and the next line that
// starts with to, both included.
std::string Block(const std::string& text, const std::string& from, const std::string& to)
{
    // The markers are found as plain substrings, so callers include the indentation in them, as in
    // "  bd.type", to pin them to the line they mean.
    const size_t begin = text.find(from);
    if (begin == std::string::npos)
    {
        // A missing marker comes back as readable text instead of an exception or an empty string,
        // so the failed comparison in the test says which marker was not found.
        return "<no line " + from + ">";
    }
    // The search starts behind the opening marker, so a closing marker that also occurs inside the
    // opening one cannot match there.
    const size_t end = text.find(to, begin + from.size());
    if (end == std::string::npos)
    {
        return "<no line " + to + " after " + from + ">";
    }
    // The cut runs through the newline that ends the closing line, even when the marker covers
    // just the start of that line. With the marker "}\n" the newline is the marker's own second
    // character, so the block ends right after it.
    return text.substr(begin, text.find('\n', end) + 1 - begin);
}

// The dumped text of the sample world, compiled: it rebuilds the world in m_world.
void RebuildFromDump(peWorld* m_world)
{
#include "tests/dynamics/peDumpSample.inc"
}

// The dumped text of the spinning world below, compiled.
void RebuildSpinningFromDump(peWorld* m_world){
#include "tests/dynamics/peDumpSpinningSample.inc"
}

// The dumped text of the soft-step world below, compiled.
void RebuildSoftStepFromDump(peWorld* m_world){
#include "tests/dynamics/peDumpSoftStepSample.inc"
}

std::string SourceDirectory()
{
    // The path is the one the compiler was given, cut behind its last slash. For
    // "tests/dynamics/x.cpp" that leaves "tests/dynamics/". With no slash, npos + 1 wraps to 0 and
    // the result is empty, so a name added to it is looked up in the working directory.
    const std::string file = __FILE__;
    return file.substr(0, file.find_last_of('/') + 1);
}

// Fails unless text is what the named file beside this source holds (the text the
// test compiled); the current text is then written to the working directory.
void ExpectCompiledDumpIs(const std::string& text, const std::string& name)
{
    // The file is read at run time, while the rebuild functions hold the text that was included at
    // compile time. After a stored dump is replaced, the test program has to be built again before
    // the two agree.
    const std::string path = SourceDirectory() + name;
    std::ifstream file(path);
    std::stringstream compiled;
    compiled << file.rdbuf();
    // A file that cannot be opened leaves the stream empty, so it counts as a difference like any
    // other and the current text is still written out.
    if (compiled.str() != text)
    {
        std::ofstream actual(name);
        actual << text;
    }
    // ASSERT_EQ leaves only this helper. The calling test goes on to rebuild and compare its
    // worlds, so one stale dump can show up as several failures.
    ASSERT_EQ(compiled.str(), text)
        << "the compiled dump " << path << " is not the world's dump; the current text is in "
        << name << " in the working directory";
}

// A body of the spinning world, dynamic unless told.
peBody* AddSpinner(peWorld* world, const peVec2& position, float32 angle,
                   peBodyType type = pe_dynamicBody)
{
    peBodyDef def;
    def.type = type;
    def.position = position;
    def.angle = angle;
    return world->CreateBody(&def);
}

// Sets the velocities once the fixtures are in place, so the body holds exactly these.
void Spin(peBody* body, const peVec2& v, float32 w)
{
    // This has to come after the last fixture. Mass added off the centre moves the centre of mass,
    // and on a spinning body that move changes the linear velocity, so a fixture attached later
    // would leave other values than the ones given here.
    body->SetLinearVelocity(v);
    body->SetAngularVelocity(w);
}

// The centre is given in the body's own frame. With a density above 0 the circle pulls a dynamic
// body's centre of mass towards it, which is what separates that centre from the body's origin in
// the spinning world.
void AddOffCentreCircle(peBody* body, const peVec2& centre, float32 radius, float32 density)
{
    peCircleShape circle;
    circle.m_radius = radius;
    circle.m_p = centre;
    body->CreateFixture(&circle, density);
}

// Made from its corners, as the dumped text makes it again, so that the rebuilt box
// has the same centroid and normals.
void AddOffCentreBox(peBody* body, const peVec2& centre, float32 density)
{
    // The corners run counter-clockwise from the lower left. A centre of (0.375, 0.125) gives
    // (0.125, 0), (0.625, 0), (0.625, 0.25) and (0.125, 0.25). The half extents and all the
    // centres passed in are multiples of 1/8, so these sums are exact in floating point.
    const peVec2 half(0.25f, 0.125f);
    const peVec2 corners[4] = {centre - half, centre + peVec2(half.x, -half.y), centre + half,
                               centre + peVec2(-half.x, half.y)};
    pePolygonShape box;
    box.Set(corners, 4);
    body->CreateFixture(&box, density);
}

// Spinning bodies whose centres of mass lie off their origins (two dense fixtures at
// most each, so the rebuilt mass sums the same terms), joined by every joint kind the
// dump writes as source text, the weld soft.
void BuildSpinningWorld(peWorld* world)
{
    // Gravity is set here and not by the caller, whose worlds start with zero gravity. The rebuilt
    // world can therefore get the -10 only from the dumped text.
    world->SetGravity(peVec2(0.0f, -10.0f));
    peBodyDef groundDef;
    peBody* ground = world->CreateBody(&groundDef);
    {
        peEdgeShape edge;
        edge.Set(peVec2(-20.0f, 0.0f), peVec2(20.0f, 0.0f));
        ground->CreateFixture(&edge, 0.0f);
    }

    // The case that was reported: a circle at (1, 0), spin 2, velocity (1, 0.5).
    peBody* reported = AddSpinner(world, peVec2(4.0f, 2.0f), 0.0f);
    // With an arm of (1, 0) from the origin to the centre of mass and a spin of 2, the velocities
    // of the two points differ by (0, 2): (1, 0.5) at the centre goes with (1, -1.5) at the
    // origin. A rebuild that confuses the two points is off by that much.
    AddOffCentreCircle(reported, peVec2(1.0f, 0.0f), 0.5f, 1.0f);
    Spin(reported, peVec2(1.0f, 0.5f), 2.0f);

    // The dump writes the newest fixture first, so the rebuilt body gets its two fixtures in the
    // opposite order. Adding two masses gives the same float either way round, but with three the
    // rounding could depend on the order and the bit-for-bit comparison could fail.
    peBody* crank = AddSpinner(world, peVec2(0.3f, 1.7f), 0.7f);
    AddOffCentreCircle(crank, peVec2(1.0f, 0.1f), 0.4f, 1.0f);
    AddOffCentreBox(crank, peVec2(-0.5f, 0.25f), 2.0f);
    Spin(crank, peVec2(1.1f, -0.37f), 2.3f);

    peBody* rotor = AddSpinner(world, peVec2(-3.1f, 2.9f), -1.3f);
    AddOffCentreBox(rotor, peVec2(0.75f, -0.625f), 1.5f);
    AddOffCentreCircle(rotor, peVec2(-0.2f, 0.3f), 0.3f, 0.0f); // adds no mass
    Spin(rotor, peVec2(0.2f, 0.9f), -3.7f);

    peBody* car = AddSpinner(world, peVec2(6.7f, 0.9f), 0.1f);
    AddOffCentreBox(car, peVec2(0.375f, 0.125f), 0.8f);
    Spin(car, peVec2(2.5f, -0.1f), 0.45f);

    peBody* wheel = AddSpinner(world, peVec2(7.3f, 0.4f), 2.9f);
    AddOffCentreCircle(wheel, peVec2(0.05f, -0.03f), 0.35f, 3.0f);
    Spin(wheel, peVec2(2.4f, 0.3f), -12.5f);

    // A fixed rotation keeps its spin, so moving its centre changes its velocity too.
    peBody* fixed = AddSpinner(world, peVec2(-5.5f, 1.1f), 0.4f);
    fixed->SetFixedRotation(true);
    AddOffCentreBox(fixed, peVec2(0.5f, 0.25f), 1.0f);
    AddOffCentreCircle(fixed, peVec2(-0.25f, -0.1f), 0.2f, 2.5f);
    Spin(fixed, peVec2(-0.6f, 0.15f), 1.25f);

    // A kinematic body keeps its centre at its origin.
    peBody* platform = AddSpinner(world, peVec2(1.9f, 4.3f), -0.6f, pe_kinematicBody);
    AddOffCentreBox(platform, peVec2(0.75f, 0.0f), 1.0f);
    Spin(platform, peVec2(0.7f, -0.2f), 0.9f);

    peRevoluteJointDef hinge;
    hinge.Initialize(ground, crank, peVec2(0.3f, 1.7f));
    hinge.enableLimit = true;
    hinge.lowerAngle = -0.4f;
    hinge.upperAngle = 0.9f;
    // This joint and the slider below are kept in variables because the gear needs pointers to
    // both, so they have to be created before it.
    peJoint* hingeJoint = world->CreateJoint(&hinge);

    pePrismaticJointDef slider;
    slider.Initialize(ground, car, peVec2(6.7f, 0.9f), peVec2(0.8f, 0.6f));
    slider.enableMotor = true;
    slider.motorSpeed = 0.3f;
    slider.maxMotorForce = 25.0f;
    peJoint* sliderJoint = world->CreateJoint(&slider);

    // The gear's bodies are the moving ones of the joints it couples: the crank of the hinge and
    // the car of the slider. Six more joints are made after it, which leaves it in the middle of
    // the joint list, so the dump cannot simply write the joints in list order.
    peGearJointDef gear;
    gear.bodyA = crank;
    gear.bodyB = car;
    gear.joint1 = hingeJoint;
    gear.joint2 = sliderJoint;
    gear.ratio = 1.7f;
    world->CreateJoint(&gear);

    peDistanceJointDef distance;
    distance.Initialize(crank, rotor, peVec2(0.9f, 1.9f), peVec2(-2.8f, 3.1f));
    distance.frequencyHz = 3.5f;
    distance.dampingRatio = 0.4f;
    world->CreateJoint(&distance);

    pePulleyJointDef pulley;
    pulley.Initialize(reported, rotor, peVec2(4.0f, 6.0f), peVec2(-3.1f, 6.0f), peVec2(4.1f, 2.2f),
                      peVec2(-3.0f, 2.8f), 1.3f);
    world->CreateJoint(&pulley);

    peWheelJointDef axle;
    // The axis (0.1, 1.0) is about 1.005 long, not a unit vector, so the rebuilt joint matches
    // only if the text carries the axis without normalising it.
    axle.Initialize(car, wheel, peVec2(7.3f, 0.4f), peVec2(0.1f, 1.0f));
    axle.enableMotor = true;
    axle.motorSpeed = -9.0f;
    axle.maxMotorTorque = 14.0f;
    world->CreateJoint(&axle);

    peWeldJointDef weld;
    weld.Initialize(rotor, fixed, peVec2(-4.3f, 2.0f));
    weld.frequencyHz = 4.0f;
    weld.dampingRatio = 0.3f;
    world->CreateJoint(&weld);

    peFrictionJointDef friction;
    friction.Initialize(ground, fixed, peVec2(-5.5f, 1.1f));
    friction.maxForce = 6.0f;
    friction.maxTorque = 1.5f;
    world->CreateJoint(&friction);

    // The anchors are set directly in each body's own frame here, where most of the other joints
    // derive theirs from world points through Initialize.
    peRopeJointDef rope;
    rope.bodyA = wheel;
    rope.bodyB = reported;
    rope.localAnchorA.Set(0.1f, 0.2f);
    rope.localAnchorB.Set(-0.3f, 0.05f);
    rope.maxLength = 3.3f;
    world->CreateJoint(&rope);
}

// Fixes the frame that surrounds every dump: gravity first, then the two arrays, released in
// reverse order at the end. Empty arrays are still allocated, with size 0. No solver line appears,
// so a world left on its default solver is dumped without one.
TEST(WorldDump, EmptyWorldPrintsGravityAllocationAndReleaseLines)
{
    peWorld world(peVec2(0.0f, -10.0f));
    // Each float is printed with 16 significant digits. Nine are enough to identify a float, so
    // compiling the text gives back the same bits, which the round-trip tests rely on.
    EXPECT_EQ("peVec2 g(0.000000000000000e+00f, -1.000000000000000e+01f);\n"
              "m_world->SetGravity(g);\n"
              "peBody** bodies = (peBody**)peAlloc(0 * sizeof(peBody*));\n"
              "peJoint** joints = (peJoint**)peAlloc(0 * sizeof(peJoint*));\n"
              "peFree(joints);\n"
              "peFree(bodies);\n"
              "joints = NULL;\n"
              "bodies = NULL;\n",
              DumpOf(world));
}

// The flags are printed as the masked bit of the body's flag word and not as 0 or 1, hence
// bool(4), bool(2) and bool(32). The conversion to bool makes any non-zero value true, so the text
// still compiles to the right setting.
TEST(WorldDump, StaticBodyPrintsItsFieldsAndTheMaskedFlagBits)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBodyDef def;
    def.position.Set(0.5f, -2.0f);
    def.angle = 0.25f;
    def.linearDamping = 0.125f;
    world.CreateBody(&def);

    // The body has no fixtures, so the first closing brace is the body's own and the block is
    // complete. The blank line before it is where fixture blocks would follow.
    EXPECT_EQ("{\n"
              "  peBodyDef bd;\n"
              "  bd.type = peBodyType(0);\n"
              "  bd.position.Set(5.000000000000000e-01f, -2.000000000000000e+00f);\n"
              "  bd.angle = 2.500000000000000e-01f;\n"
              "  bd.linearVelocity.Set(0.000000000000000e+00f, 0.000000000000000e+00f);\n"
              "  bd.angularVelocity = 0.000000000000000e+00f;\n"
              "  bd.linearDamping = 1.250000000000000e-01f;\n"
              "  bd.angularDamping = 0.000000000000000e+00f;\n"
              "  bd.allowSleep = bool(4);\n"
              "  bd.awake = bool(2);\n"
              "  bd.fixedRotation = bool(0);\n"
              "  bd.bullet = bool(0);\n"
              "  bd.active = bool(32);\n"
              "  bd.gravityScale = 1.000000000000000e+00f;\n"
              "  bodies[0] = m_world->CreateBody(&bd);\n"
              "\n"
              "}\n",
              Block(DumpOf(world), "{\n", "}\n"));
}

// Each of the five flags is given the opposite of its value in the static body test, so between
// them the two tests see every flag line both set and clear. The bits not seen there are 16 for
// fixed rotation and 8 for bullet.
TEST(WorldDump, BodyFlagLinesFollowTheBody)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBodyDef def;
    def.type = pe_dynamicBody;
    def.allowSleep = false;
    def.awake = false;
    def.fixedRotation = true;
    def.bullet = true;
    def.active = false;
    world.CreateBody(&def);

    const std::string text = DumpOf(world);
    EXPECT_EQ("  bd.type = peBodyType(2);\n"
              "  bd.position.Set(0.000000000000000e+00f, 0.000000000000000e+00f);\n",
              Block(text, "  bd.type", "  bd.position"));
    EXPECT_EQ("  bd.allowSleep = bool(0);\n"
              "  bd.awake = bool(0);\n"
              "  bd.fixedRotation = bool(16);\n"
              "  bd.bullet = bool(8);\n"
              "  bd.active = bool(0);\n",
              Block(text, "  bd.allowSleep", "  bd.active"));
}

// One kind of shape: attach puts a single fixture on a new body, and expected is the exact text
// that body's fixture must produce. The name appears only in failure messages.
struct ShapeCase
{
    const char* name;
    void (*attach)(peBody* body);
    const char* expected; // from "fd.friction" to the creation line
};

// The numbers after the shape are density, friction and restitution, followed by the sensor flag,
// while the dump writes friction and restitution before density. The three values differ, so a
// mix-up shows. This is the one case with the sensor flag set.
void AttachCircle(peBody* body)
{
    peCircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.Set(1.0f, -0.25f);
    peSample::AddFixture(body, circle, 2.0f, 0.375f, 0.5f, true);
}

// Only the third vertex is set, so the expected text shows that the unused vertex 0 is still
// written, with its flag at 0. The filter values probe the number types: 0x8000 must print as
// 32768, not as a negative number, and the group index must keep its sign.
void AttachEdge(peBody* body)
{
    peEdgeShape edge;
    edge.Set(peVec2(-1.0f, 0.0f), peVec2(1.0f, 0.0f));
    edge.m_vertex3.Set(2.0f, 0.5f);
    edge.m_hasVertex3 = true;
    peFilter filter;
    filter.categoryBits = 0x8000;
    filter.maskBits = 0xFFFE;
    filter.groupIndex = -2;
    peSample::AddFixture(body, edge, 0.0f, 0.0f, 0.0f, false, filter);
}

// Also used by the fixture order test. The friction of 0.2 has no exact float, so the dump shows
// the nearest one, 2.000000029802322e-01, and not the literal.
void AttachBox(peBody* body)
{
    pePolygonShape box;
    box.SetAsBox(0.5f, 0.25f);
    peSample::AddFixture(body, box, 1.0f, 0.2f, 0.0f, false);
}

// Three points are given but four are stored, because the loop repeats its first point to close.
// The open chain in the text keeps the joins smooth through its neighbours: the previous vertex is
// the last distinct point, (0, 1), and the next vertex is the second point, (1, 0).
void AttachLoop(peBody* body)
{
    const peVec2 square[3] = {peVec2(0.0f, 0.0f), peVec2(1.0f, 0.0f), peVec2(0.0f, 1.0f)};
    peChainShape chain;
    chain.CreateLoop(square, 3);
    peSample::AddFixture(body, chain, 0.0f, 0.2f, 0.0f, false);
}

const ShapeCase shapeCases[] = {
    {"circle", AttachCircle,
     "    fd.friction = 3.750000000000000e-01f;\n"
     "    fd.restitution = 5.000000000000000e-01f;\n"
     "    fd.density = 2.000000000000000e+00f;\n"
     "    fd.isSensor = bool(1);\n"
     "    fd.filter.categoryBits = uint16(1);\n"
     "    fd.filter.maskBits = uint16(65535);\n"
     "    fd.filter.groupIndex = int16(0);\n"
     "    peCircleShape shape;\n"
     "    shape.m_radius = 5.000000000000000e-01f;\n"
     "    shape.m_p.Set(1.000000000000000e+00f, -2.500000000000000e-01f);\n"
     "\n"
     "    fd.shape = &shape;\n"
     "\n"
     "    bodies[0]->CreateFixture(&fd);\n"},
    {"edge with filter", AttachEdge,
     "    fd.friction = 0.000000000000000e+00f;\n"
     "    fd.restitution = 0.000000000000000e+00f;\n"
     "    fd.density = 0.000000000000000e+00f;\n"
     "    fd.isSensor = bool(0);\n"
     "    fd.filter.categoryBits = uint16(32768);\n"
     "    fd.filter.maskBits = uint16(65534);\n"
     "    fd.filter.groupIndex = int16(-2);\n"
     "    peEdgeShape shape;\n"
     "    shape.m_radius = 9.999999776482582e-03f;\n"
     "    shape.m_vertex0.Set(0.000000000000000e+00f, 0.000000000000000e+00f);\n"
     "    shape.m_vertex1.Set(-1.000000000000000e+00f, 0.000000000000000e+00f);\n"
     "    shape.m_vertex2.Set(1.000000000000000e+00f, 0.000000000000000e+00f);\n"
     "    shape.m_vertex3.Set(2.000000000000000e+00f, 5.000000000000000e-01f);\n"
     "    shape.m_hasVertex0 = bool(0);\n"
     "    shape.m_hasVertex3 = bool(1);\n"
     "\n"
     "    fd.shape = &shape;\n"
     "\n"
     "    bodies[0]->CreateFixture(&fd);\n"},
    // Four vertices still declare all eight slots.
    {"box", AttachBox,
     "    fd.friction = 2.000000029802322e-01f;\n"
     "    fd.restitution = 0.000000000000000e+00f;\n"
     "    fd.density = 1.000000000000000e+00f;\n"
     "    fd.isSensor = bool(0);\n"
     "    fd.filter.categoryBits = uint16(1);\n"
     "    fd.filter.maskBits = uint16(65535);\n"
     "    fd.filter.groupIndex = int16(0);\n"
     "    pePolygonShape shape;\n"
     "    peVec2 vs[8];\n"
     "    vs[0].Set(-5.000000000000000e-01f, -2.500000000000000e-01f);\n"
     "    vs[1].Set(5.000000000000000e-01f, -2.500000000000000e-01f);\n"
     "    vs[2].Set(5.000000000000000e-01f, 2.500000000000000e-01f);\n"
     "    vs[3].Set(-5.000000000000000e-01f, 2.500000000000000e-01f);\n"
     "    shape.Set(vs, 4);\n"
     "\n"
     "    fd.shape = &shape;\n"
     "\n"
     "    bodies[0]->CreateFixture(&fd);\n"},
    // A loop is written as the open chain of its stored vertices.
    {"loop", AttachLoop,
     "    fd.friction = 2.000000029802322e-01f;\n"
     "    fd.restitution = 0.000000000000000e+00f;\n"
     "    fd.density = 0.000000000000000e+00f;\n"
     "    fd.isSensor = bool(0);\n"
     "    fd.filter.categoryBits = uint16(1);\n"
     "    fd.filter.maskBits = uint16(65535);\n"
     "    fd.filter.groupIndex = int16(0);\n"
     "    peChainShape shape;\n"
     "    peVec2 vs[4];\n"
     "    vs[0].Set(0.000000000000000e+00f, 0.000000000000000e+00f);\n"
     "    vs[1].Set(1.000000000000000e+00f, 0.000000000000000e+00f);\n"
     "    vs[2].Set(0.000000000000000e+00f, 1.000000000000000e+00f);\n"
     "    vs[3].Set(0.000000000000000e+00f, 0.000000000000000e+00f);\n"
     "    shape.CreateChain(vs, 4);\n"
     "    shape.m_prevVertex.Set(0.000000000000000e+00f, 1.000000000000000e+00f);\n"
     "    shape.m_nextVertex.Set(1.000000000000000e+00f, 0.000000000000000e+00f);\n"
     "    shape.m_hasPrevVertex = bool(1);\n"
     "    shape.m_hasNextVertex = bool(1);\n"
     "\n"
     "    fd.shape = &shape;\n"
     "\n"
     "    bodies[0]->CreateFixture(&fd);\n"},
};

TEST(WorldDump, FixtureTextFollowsTheShapeKind)
{
    // Each case gets its own world with one body, so the index in the expected text is always
    // bodies[0] and the first fixture found is the one under test.
    for (const ShapeCase& shapeCase : shapeCases)
    {
        peWorld world(peVec2(0.0f, 0.0f));
        peBodyDef def;
        shapeCase.attach(world.CreateBody(&def));
        const std::string text = DumpOf(world);
        EXPECT_EQ(shapeCase.expected,
                  Block(text, "    fd.friction", "    bodies[0]->CreateFixture"))
            << "shape: " << shapeCase.name;
        // The compared block starts at the friction line, so the two lines that open the fixture's
        // scope are checked separately here.
        EXPECT_NE(std::string::npos, text.find("  {\n    peFixtureDef fd;\n")) << shapeCase.name;
    }
}

TEST(WorldDump, FixturesAreWrittenInListOrderUnderTheirBodyIndex)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBodyDef def;
    peBody* first = world.CreateBody(&def);
    // The second body stays without fixtures. It is there to push the first one to index 1, so
    // that a dump that always wrote index 0 would fail.
    world.CreateBody(&def);
    AttachBox(first);
    AttachCircle(first);

    const std::string text = DumpOf(world);
    // The first body made is last in the list: index 1. Its newest fixture, the
    // circle, is dumped first.
    const size_t circle = text.find("peCircleShape shape;");
    const size_t box = text.find("pePolygonShape shape;");
    // Both positions must be known before they are compared. A missing box would give npos, the
    // largest size_t, and the order check below would then pass.
    ASSERT_NE(std::string::npos, circle);
    ASSERT_NE(std::string::npos, box);
    EXPECT_LT(circle, box) << "fixtures should follow the body's fixture list (newest first)";
    EXPECT_EQ(2u,
              [&]
              {
                  size_t count = 0;
                  // Each search resumes one character past the last match. Starting at the match
                  // itself would find it again and the loop would not end.
                  for (size_t at = text.find("bodies[1]->CreateFixture(&fd);");
                       at != std::string::npos;
                       at = text.find("bodies[1]->CreateFixture(&fd);", at + 1))
                  {
                      ++count;
                  }
                  return count;
              }())
        << "both fixtures belong to body index 1:\n"
        << text;
}

// One kind of joint: create is called with the static body as a and the dynamic one as b, and
// expected is the joint's whole block with its braces. That argument order is why the texts have
// bodies[1] as bodyA.
struct JointCase
{
    const char* name;
    peJoint* (*create)(peWorld& world, peBody* a, peBody* b);
    const char* expected; // the whole joint block
};

// These makers fill the definition by hand instead of calling Initialize, and use values that are
// exact in binary, so the expected digits are simply the literals given here. This one also turns
// collideConnected on, which most kinds leave off.
peJoint* MakeDistance(peWorld& world, peBody* a, peBody* b)
{
    peDistanceJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA.Set(0.5f, 0.0f);
    def.localAnchorB.Set(0.0f, -0.5f);
    def.length = 2.0f;
    def.frequencyHz = 4.0f;
    def.dampingRatio = 0.5f;
    def.collideConnected = true;
    return world.CreateJoint(&def);
}

peJoint* MakeFriction(peWorld& world, peBody* a, peBody* b)
{
    peFrictionJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA.Set(0.75f, -0.5f);
    def.localAnchorB.Set(-0.25f, 1.5f);
    def.maxForce = 10.0f;
    def.maxTorque = 2.5f;
    return world.CreateJoint(&def);
}

// Limit and motor are both enabled, and the bounds, speed and force all differ, so a text that
// swapped two of them would not match.
peJoint* MakePrismatic(peWorld& world, peBody* a, peBody* b)
{
    pePrismaticJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA.Set(1.25f, 0.0f);
    def.localAnchorB.Set(0.0f, -0.75f);
    def.localAxisA.Set(0.0f, 1.0f);
    def.referenceAngle = 0.5f;
    def.enableLimit = true;
    def.lowerTranslation = -1.0f;
    def.upperTranslation = 2.0f;
    def.enableMotor = true;
    def.motorSpeed = 0.25f;
    def.maxMotorForce = 8.0f;
    return world.CreateJoint(&def);
}

// collideConnected is not set here, yet the expected text has it as 1: the pulley definition
// starts with it on, unlike the other kinds in the table that leave it alone.
peJoint* MakePulley(peWorld& world, peBody* a, peBody* b)
{
    pePulleyJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.groundAnchorA.Set(-1.0f, 4.0f);
    def.groundAnchorB.Set(1.0f, 4.0f);
    def.localAnchorA.Set(0.0f, 0.5f);
    def.localAnchorB.Set(0.0f, 0.5f);
    def.lengthA = 3.0f;
    def.lengthB = 2.5f;
    def.ratio = 1.5f;
    return world.CreateJoint(&def);
}

// The motor is off but its speed and torque are set, which shows that the dump writes them
// regardless of the switch. The gear test also uses this maker for both of the joints it couples.
peJoint* MakeRevolute(peWorld& world, peBody* a, peBody* b)
{
    peRevoluteJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA.Set(1.0f, 2.0f);
    def.localAnchorB.Set(-0.5f, 0.25f);
    def.referenceAngle = -0.25f;
    def.enableLimit = true;
    def.lowerAngle = -0.5f;
    def.upperAngle = 0.5f;
    def.enableMotor = false;
    def.motorSpeed = 3.0f;
    def.maxMotorTorque = 40.0f;
    return world.CreateJoint(&def);
}

// The local anchors are left at the definition's own defaults, which the expected text shows to be
// (-1, 0) and (1, 0).
peJoint* MakeRope(peWorld& world, peBody* a, peBody* b)
{
    peRopeJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.maxLength = 6.0f;
    return world.CreateJoint(&def);
}

peJoint* MakeWeld(peWorld& world, peBody* a, peBody* b)
{
    peWeldJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA.Set(0.5f, 1.0f);
    def.localAnchorB.Set(-1.0f, 0.0f);
    def.referenceAngle = 0.125f;
    def.frequencyHz = 5.0f;
    def.dampingRatio = 0.75f;
    return world.CreateJoint(&def);
}

peJoint* MakeWheel(peWorld& world, peBody* a, peBody* b)
{
    peWheelJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA.Set(-1.0f, 0.5f);
    def.localAnchorB.Set(0.25f, 0.0f);
    def.localAxisA.Set(0.0f, 2.0f); // a longer axis is dumped as given
    def.enableMotor = true;
    def.motorSpeed = -2.0f;
    def.maxMotorTorque = 12.0f;
    def.frequencyHz = 3.0f;
    def.dampingRatio = 0.5f;
    return world.CreateJoint(&def);
}

// The dump writes a notice for this kind and no source text, so a world that holds such a joint
// cannot be rebuilt by compiling its dump.
peJoint* MakeMouse(peWorld& world, peBody* a, peBody* b)
{
    peMouseJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.target.Set(0.0f, 1.0f);
    def.maxForce = 100.0f;
    return world.CreateJoint(&def);
}

// Bodies: index 0 is the dynamic body (made last), index 1 the static one.
const JointCase jointCases[] = {
    {"distance", MakeDistance,
     "{\n"
     "  peDistanceJointDef jd;\n"
     "  jd.bodyA = bodies[1];\n"
     "  jd.bodyB = bodies[0];\n"
     "  jd.collideConnected = bool(1);\n"
     "  jd.localAnchorA.Set(5.000000000000000e-01f, 0.000000000000000e+00f);\n"
     "  jd.localAnchorB.Set(0.000000000000000e+00f, -5.000000000000000e-01f);\n"
     "  jd.length = 2.000000000000000e+00f;\n"
     "  jd.frequencyHz = 4.000000000000000e+00f;\n"
     "  jd.dampingRatio = 5.000000000000000e-01f;\n"
     "  joints[0] = m_world->CreateJoint(&jd);\n"
     "}\n"},
    {"friction", MakeFriction,
     "{\n"
     "  peFrictionJointDef jd;\n"
     "  jd.bodyA = bodies[1];\n"
     "  jd.bodyB = bodies[0];\n"
     "  jd.collideConnected = bool(0);\n"
     "  jd.localAnchorA.Set(7.500000000000000e-01f, -5.000000000000000e-01f);\n"
     "  jd.localAnchorB.Set(-2.500000000000000e-01f, 1.500000000000000e+00f);\n"
     "  jd.maxForce = 1.000000000000000e+01f;\n"
     "  jd.maxTorque = 2.500000000000000e+00f;\n"
     "  joints[0] = m_world->CreateJoint(&jd);\n"
     "}\n"},
    {"prismatic", MakePrismatic,
     "{\n"
     "  pePrismaticJointDef jd;\n"
     "  jd.bodyA = bodies[1];\n"
     "  jd.bodyB = bodies[0];\n"
     "  jd.collideConnected = bool(0);\n"
     "  jd.localAnchorA.Set(1.250000000000000e+00f, 0.000000000000000e+00f);\n"
     "  jd.localAnchorB.Set(0.000000000000000e+00f, -7.500000000000000e-01f);\n"
     "  jd.localAxisA.Set(0.000000000000000e+00f, 1.000000000000000e+00f);\n"
     "  jd.referenceAngle = 5.000000000000000e-01f;\n"
     "  jd.enableLimit = bool(1);\n"
     "  jd.lowerTranslation = -1.000000000000000e+00f;\n"
     "  jd.upperTranslation = 2.000000000000000e+00f;\n"
     "  jd.enableMotor = bool(1);\n"
     "  jd.motorSpeed = 2.500000000000000e-01f;\n"
     "  jd.maxMotorForce = 8.000000000000000e+00f;\n"
     "  joints[0] = m_world->CreateJoint(&jd);\n"
     "}\n"},
    {"pulley", MakePulley,
     "{\n"
     "  pePulleyJointDef jd;\n"
     "  jd.bodyA = bodies[1];\n"
     "  jd.bodyB = bodies[0];\n"
     "  jd.collideConnected = bool(1);\n"
     "  jd.groundAnchorA.Set(-1.000000000000000e+00f, 4.000000000000000e+00f);\n"
     "  jd.groundAnchorB.Set(1.000000000000000e+00f, 4.000000000000000e+00f);\n"
     "  jd.localAnchorA.Set(0.000000000000000e+00f, 5.000000000000000e-01f);\n"
     "  jd.localAnchorB.Set(0.000000000000000e+00f, 5.000000000000000e-01f);\n"
     "  jd.lengthA = 3.000000000000000e+00f;\n"
     "  jd.lengthB = 2.500000000000000e+00f;\n"
     "  jd.ratio = 1.500000000000000e+00f;\n"
     "  joints[0] = m_world->CreateJoint(&jd);\n"
     "}\n"},
    {"revolute", MakeRevolute,
     "{\n"
     "  peRevoluteJointDef jd;\n"
     "  jd.bodyA = bodies[1];\n"
     "  jd.bodyB = bodies[0];\n"
     "  jd.collideConnected = bool(0);\n"
     "  jd.localAnchorA.Set(1.000000000000000e+00f, 2.000000000000000e+00f);\n"
     "  jd.localAnchorB.Set(-5.000000000000000e-01f, 2.500000000000000e-01f);\n"
     "  jd.referenceAngle = -2.500000000000000e-01f;\n"
     "  jd.enableLimit = bool(1);\n"
     "  jd.lowerAngle = -5.000000000000000e-01f;\n"
     "  jd.upperAngle = 5.000000000000000e-01f;\n"
     "  jd.enableMotor = bool(0);\n"
     "  jd.motorSpeed = 3.000000000000000e+00f;\n"
     "  jd.maxMotorTorque = 4.000000000000000e+01f;\n"
     "  joints[0] = m_world->CreateJoint(&jd);\n"
     "}\n"},
    {"rope", MakeRope,
     "{\n"
     "  peRopeJointDef jd;\n"
     "  jd.bodyA = bodies[1];\n"
     "  jd.bodyB = bodies[0];\n"
     "  jd.collideConnected = bool(0);\n"
     "  jd.localAnchorA.Set(-1.000000000000000e+00f, 0.000000000000000e+00f);\n"
     "  jd.localAnchorB.Set(1.000000000000000e+00f, 0.000000000000000e+00f);\n"
     "  jd.maxLength = 6.000000000000000e+00f;\n"
     "  joints[0] = m_world->CreateJoint(&jd);\n"
     "}\n"},
    {"weld", MakeWeld,
     "{\n"
     "  peWeldJointDef jd;\n"
     "  jd.bodyA = bodies[1];\n"
     "  jd.bodyB = bodies[0];\n"
     "  jd.collideConnected = bool(0);\n"
     "  jd.localAnchorA.Set(5.000000000000000e-01f, 1.000000000000000e+00f);\n"
     "  jd.localAnchorB.Set(-1.000000000000000e+00f, 0.000000000000000e+00f);\n"
     "  jd.referenceAngle = 1.250000000000000e-01f;\n"
     "  jd.frequencyHz = 5.000000000000000e+00f;\n"
     "  jd.dampingRatio = 7.500000000000000e-01f;\n"
     "  joints[0] = m_world->CreateJoint(&jd);\n"
     "}\n"},
    {"wheel", MakeWheel,
     "{\n"
     "  peWheelJointDef jd;\n"
     "  jd.bodyA = bodies[1];\n"
     "  jd.bodyB = bodies[0];\n"
     "  jd.collideConnected = bool(0);\n"
     "  jd.localAnchorA.Set(-1.000000000000000e+00f, 5.000000000000000e-01f);\n"
     "  jd.localAnchorB.Set(2.500000000000000e-01f, 0.000000000000000e+00f);\n"
     "  jd.localAxisA.Set(0.000000000000000e+00f, 2.000000000000000e+00f);\n"
     "  jd.enableMotor = bool(1);\n"
     "  jd.motorSpeed = -2.000000000000000e+00f;\n"
     "  jd.maxMotorTorque = 1.200000000000000e+01f;\n"
     "  jd.frequencyHz = 3.000000000000000e+00f;\n"
     "  jd.dampingRatio = 5.000000000000000e-01f;\n"
     "  joints[0] = m_world->CreateJoint(&jd);\n"
     "}\n"},
    // Unsupported: only the notice, still wrapped in braces by the world.
    {"mouse", MakeMouse,
     "{\n"
     "Mouse joint dumping is not supported.\n"
     "}\n"},
};

TEST(WorldDump, JointTextFollowsTheJointKind)
{
    for (const JointCase& jointCase : jointCases)
    {
        peWorld world(peVec2(0.0f, 0.0f));
        peBodyDef def;
        peBody* ground = world.CreateBody(&def);
        def.type = pe_dynamicBody;
        peBody* body = world.CreateBody(&def);
        ASSERT_NE(nullptr, jointCase.create(world, ground, body)) << jointCase.name;

        const std::string text = DumpOf(world);
        // Joint blocks follow the body blocks, so with a single joint the last closing brace
        // directly followed by an opening one is the border between the last body and the joint.
        const size_t begin = text.rfind("}\n{\n");
        ASSERT_NE(std::string::npos, begin) << jointCase.name << ":\n" << text;
        const size_t end = text.find("peFree(joints);\n");
        // Adding 2 skips the body's closing brace and its newline. With begin at 300 and end at
        // 500, the 198 characters from 302 to 499 are compared, which is everything up to the line
        // that frees the joints.
        EXPECT_EQ(jointCase.expected, text.substr(begin + 2, end - begin - 2))
            << "joint: " << jointCase.name;
    }
}

// The dumped text fills the joints array as it runs, so a gear can only refer to entries that
// earlier blocks have created. The gear is therefore written last but keeps its index from the
// list: its block assigns joints[1] after joints[2] and joints[3] exist.
TEST(WorldDump, GearComesAfterTheJointsItCouplesAndNamesTheirIndices)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBodyDef def;
    peBody* ground = world.CreateBody(&def);
    def.type = pe_dynamicBody;
    peBody* left = world.CreateBody(&def);
    peBody* right = world.CreateBody(&def);
    peJoint* first = MakeRevolute(world, ground, left);
    peJoint* second = MakeRevolute(world, ground, right);
    peGearJointDef gearDef;
    gearDef.bodyA = left;
    gearDef.bodyB = right;
    gearDef.joint1 = first;
    gearDef.joint2 = second;
    gearDef.ratio = 2.0f;
    ASSERT_NE(nullptr, world.CreateJoint(&gearDef));
    // A joint made after the gear puts the gear in the middle of the list.
    MakeRope(world, left, right);

    const std::string text = DumpOf(world);
    const size_t gear = text.find("  peGearJointDef jd;\n");
    ASSERT_NE(std::string::npos, gear) << text;
    EXPECT_EQ(std::string::npos, text.find("peRevoluteJointDef", gear))
        << "the gear should come after both revolute joints:\n"
        << text;
    EXPECT_EQ(std::string::npos, text.find("peRopeJointDef", gear))
        << "the gear should come after every other joint:\n"
        << text;
    // List order: rope 0, gear 1, second revolute 2, first revolute 3.
    EXPECT_EQ("  peGearJointDef jd;\n"
              "  jd.bodyA = bodies[1];\n"
              "  jd.bodyB = bodies[0];\n"
              "  jd.collideConnected = bool(0);\n"
              "  jd.joint1 = joints[3];\n"
              "  jd.joint2 = joints[2];\n"
              "  jd.ratio = 2.000000000000000e+00f;\n"
              "  joints[1] = m_world->CreateJoint(&jd);\n",
              Block(text, "  peGearJointDef jd;\n", "  joints[1]"));
}

// Calls Dump from inside a contact callback, which runs during Step while the world is locked. The
// counter lets the test tell a dump that printed nothing from a callback that never ran. The world
// is only pointed to, so it has to outlive the listener's use.
class DumpingListener : public peContactListener
{
public:
    explicit DumpingListener(peWorld* world) : m_world(world) {}
    void BeginContact(peContact* contact) override
    {
        peNotUsed(contact);
        m_world->Dump();
        ++begins;
    }
    int begins = 0;

private:
    peWorld* m_world;
};

TEST(WorldDump, PrintsNothingWhileTheWorldIsLocked)
{
    peWorld world(peVec2(0.0f, 0.0f));
    DumpingListener listener(&world);
    world.SetContactListener(&listener);
    peBodyDef def;
    def.type = pe_dynamicBody;
    peCircleShape circle;
    circle.m_radius = 1.0f;
    world.CreateBody(&def)->CreateFixture(&circle, 1.0f);
    // The centres are 0.5 apart and the radii add up to 2, so the circles overlap from the start
    // and begin touching in the first step.
    def.position.Set(0.5f, 0.0f);
    world.CreateBody(&def)->CreateFixture(&circle, 1.0f);

    // The capture surrounds the step instead of going through DumpOf, because the dump under test
    // is the one the listener makes while the step is running.
    testing::internal::CaptureStdout();
    world.Step(1.0f / 60.0f, 8, 3);
    const std::string text = testing::internal::GetCapturedStdout();
    ASSERT_EQ(1, listener.begins) << "the overlapping circles should begin touching";
    EXPECT_EQ("", text) << "a dump from inside the step should print nothing";
}

TEST(WorldDump, IsSourceTextThatRebuildsTheWorld)
{
    peWorld original(peVec2(0.0f, 0.0f));
    peSample::BuildSample(&original, false);
    const std::string text = DumpOf(original);
    // Ties the compiled function to the present dump. Without this check the rebuild below could
    // pass with an old stored text while Dump already prints something else.
    ExpectCompiledDumpIs(text, "peDumpSample.inc");

    peWorld rebuilt(peVec2(0.0f, 0.0f));
    RebuildFromDump(&rebuilt);
    peSample::ExpectSameWorld(original, rebuilt, peSample::Carrier::dump);
}

TEST(WorldDump, RebuildsSpinningOffCentreBodiesBitForBit)
{
    peWorld original(peVec2(0.0f, 0.0f));
    BuildSpinningWorld(&original);
    ExpectCompiledDumpIs(DumpOf(original), "peDumpSpinningSample.inc");

    peWorld rebuilt(peVec2(0.0f, 0.0f));
    RebuildSpinningFromDump(&rebuilt);
    // Positions, angles, both velocities, mass data and every joint's definition.
    peSample::ExpectSameWorld(original, rebuilt, peSample::Carrier::dump);
}

// A box resting on the ground, stepped on the soft-step solver with tuning of its own.
void BuildSoftStepWorld(peWorld* world)
{
    world->SetGravity(peVec2(0.0f, -10.0f));
    // The three whole numbers differ from one another, and so do the six floats, so a dump that
    // swapped two settings of the same type would fail the field-by-field comparison.
    peSolverSettings settings;
    settings.kind = peSolverKind::softStep;
    settings.subSteps = 6;
    settings.contactHertz = 42.5f;
    settings.contactDampingRatio = 3.0f;
    settings.pushoutSpeed = 1.75f;
    settings.jointHertz = 20.0f;
    settings.jointDampingRatio = 0.5f;
    settings.jointIterations = 3;
    settings.relaxIterations = 2;
    settings.restitutionThreshold = 0.25f;
    world->SetSolverSettings(settings);

    peBodyDef groundDef;
    peBody* ground = world->CreateBody(&groundDef);
    peEdgeShape edge;
    edge.Set(peVec2(-10.0f, 0.0f), peVec2(10.0f, 0.0f));
    ground->CreateFixture(&edge, 0.0f);

    peBodyDef boxDef;
    boxDef.type = pe_dynamicBody;
    // Tilted by 0.125, the box reaches about 0.56 below its centre, so its lowest corner starts
    // about 0.19 above the edge. The steps the test runs thus cover a short fall and a landing on
    // one corner, where the contact tuning matters.
    boxDef.position.Set(0.25f, 0.75f);
    boxDef.angle = 0.125f;
    pePolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    world->CreateBody(&boxDef)->CreateFixture(&box, 2.0f);
}

// Without the solver in the text, the rebuilt world stepped on the default solver.
TEST(WorldDump, CarriesTheSoftStepSolverAndItsTuning)
{
    peWorld original(peVec2(0.0f, 0.0f));
    BuildSoftStepWorld(&original);
    ExpectCompiledDumpIs(DumpOf(original), "peDumpSoftStepSample.inc");

    peWorld rebuilt(peVec2(0.0f, 0.0f));
    RebuildSoftStepFromDump(&rebuilt);
    const peSolverSettings& a = original.GetSolverSettings();
    const peSolverSettings& b = rebuilt.GetSolverSettings();
    // The settings are compared before any step, so a lost or swapped field is named directly
    // instead of appearing later as a difference in motion.
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.subSteps, b.subSteps);
    EXPECT_EQ(a.contactHertz, b.contactHertz);
    EXPECT_EQ(a.contactDampingRatio, b.contactDampingRatio);
    EXPECT_EQ(a.pushoutSpeed, b.pushoutSpeed);
    EXPECT_EQ(a.jointHertz, b.jointHertz);
    EXPECT_EQ(a.jointDampingRatio, b.jointDampingRatio);
    EXPECT_EQ(a.jointIterations, b.jointIterations);
    EXPECT_EQ(a.relaxIterations, b.relaxIterations);
    EXPECT_EQ(a.restitutionThreshold, b.restitutionThreshold);

    // Equal settings alone would not show that the rebuilt world behaves the same. Both worlds
    // take the same 90 steps, 1.5 seconds, and must end in the same place.
    for (int32 i = 0; i < 90; ++i)
    {
        original.Step(1.0f / 60.0f, 8, 3);
        rebuilt.Step(1.0f / 60.0f, 8, 3);
    }
    // The dump creates bodies in list order, so the rebuilt list runs the other way.
    const auto box = [](const peWorld& world) {
        // The box is the only dynamic body, so searching by type finds it whichever way the list
        // runs. With no such body the result is null, which the assertions below catch before it
        // is used.
        const peBody* body = world.GetBodyList();
        while (body != nullptr && body->GetType() != pe_dynamicBody)
        {
            body = body->GetNext();
        }
        return body;
    };
    const peBody* first = box(original);
    const peBody* second = box(rebuilt);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Exact equality is intended: the same start and the same operations give the same bits, so a
    // tolerance here would hide a value that the dump did not carry exactly.
    EXPECT_EQ(first->GetPosition().x, second->GetPosition().x);
    EXPECT_EQ(first->GetPosition().y, second->GetPosition().y);
    EXPECT_EQ(first->GetAngle(), second->GetAngle());
}

} // namespace
