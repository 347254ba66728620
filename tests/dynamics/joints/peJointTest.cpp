// The joint framework: the factory, the solver contract every kind keeps, body links,
// activity, the wake rule and the dump text.

#include "tests/dynamics/joints/peJointTestWorld.h"

#include "engine/common/peBlockAllocator.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/joints/peDistanceJoint.h"
#include "engine/dynamics/joints/peFrictionJoint.h"
#include "engine/dynamics/joints/peGearJoint.h"
#include "engine/dynamics/joints/peMouseJoint.h"
#include "engine/dynamics/joints/pePrismaticJoint.h"
#include "engine/dynamics/joints/pePulleyJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/joints/peRopeJoint.h"
#include "engine/dynamics/joints/peWeldJoint.h"
#include "engine/dynamics/joints/peWheelJoint.h"

#include <functional>

using namespace peJointTest;

namespace
{

// Builds one joint of a kind between body A and body B of a hanging pair: A is above B
// and both may be static, kinematic or dynamic. Every maker loads its joint under
// gravity when B is dynamic.
struct KindCase
{
    const char* name;
    // Returns whatever CreateJoint gives, null included, so callers check it before use. The joint
    // belongs to the world passed in.
    std::function<peJoint*(peWorld*, peBody*, peBody*)> make;
};

// The kinds that need nothing beyond two bodies. The gear is absent because it couples two
// existing joints; AllKinds adds it for the tests that can supply a ground.
std::vector<KindCase> TwoBodyKinds()
{
    return {
        {"revolute",
         [](peWorld* w, peBody* a, peBody* b)
         {
             peRevoluteJointDef jd;
             jd.Initialize(a, b, a->GetPosition());
             return w->CreateJoint(&jd);
         }},
        {"prismatic",
         [](peWorld* w, peBody* a, peBody* b)
         {
             pePrismaticJointDef jd;
             // The axis is diagonal so that part of the weight falls across it. Along a vertical
             // axis the body would simply slide down and load the joint little.
             jd.Initialize(a, b, b->GetPosition(), peVec2(1.0f, 1.0f));
             return w->CreateJoint(&jd);
         }},
        {"distance",
         [](peWorld* w, peBody* a, peBody* b)
         {
             peDistanceJointDef jd;
             jd.Initialize(a, b, a->GetPosition(), b->GetPosition());
             return w->CreateJoint(&jd);
         }},
        {"rope",
         [](peWorld* w, peBody* a, peBody* b)
         {
             peRopeJointDef jd;
             jd.bodyA = a;
             jd.bodyB = b;
             jd.localAnchorA.SetZero();
             jd.localAnchorB.SetZero();
             // A rope acts only when taut, so it starts about a tenth too short: bodies 2 m apart
             // get a limit of 1.8 m and the joint pulls from the first step.
             jd.maxLength = 0.9f * peDistanceBetween(a->GetPosition(), b->GetPosition());
             return w->CreateJoint(&jd);
         }},
        {"pulley",
         [](peWorld* w, peBody* a, peBody* b)
         {
             pePulleyJointDef jd;
             peVec2 pa = a->GetPosition(), pb = b->GetPosition();
             // Each body hangs from a ground anchor 3 m above it. The ratio differs from 1, so the
             // two sides carry different forces.
             jd.Initialize(a, b, pa + peVec2(0.0f, 3.0f), pb + peVec2(0.0f, 3.0f), pa, pb, 1.5f);
             return w->CreateJoint(&jd);
         }},
        {"wheel",
         [](peWorld* w, peBody* a, peBody* b)
         {
             peWheelJointDef jd;
             // With a vertical axis the weight of B bears on the suspension spring, while the
             // motor adds a torque, so both kinds of reaction appear.
             jd.Initialize(a, b, b->GetPosition(), peVec2(0.0f, 1.0f));
             jd.enableMotor = true;
             jd.maxMotorTorque = 10.0f;
             jd.motorSpeed = 1.0f;
             return w->CreateJoint(&jd);
         }},
        {"weld",
         [](peWorld* w, peBody* a, peBody* b)
         {
             peWeldJointDef jd;
             jd.Initialize(a, b, a->GetPosition());
             return w->CreateJoint(&jd);
         }},
        {"mouse",
         [](peWorld* w, peBody* a, peBody* b)
         {
             peMouseJointDef jd;
             jd.bodyA = a;
             jd.bodyB = b;
             // The target lies 1 m beside the body; a target at the body itself would give the
             // joint nothing to pull towards at the start.
             jd.target = b->GetPosition() + peVec2(1.0f, 0.0f);
             jd.maxForce = 100.0f;
             return w->CreateJoint(&jd);
         }},
        {"friction",
         [](peWorld* w, peBody* a, peBody* b)
         {
             peFrictionJointDef jd;
             jd.Initialize(a, b, b->GetPosition());
             // Both limits are set explicitly because the joint can never apply more than they
             // allow, and a zero limit would leave it without any reaction to test.
             jd.maxForce = 3.0f;
             jd.maxTorque = 1.0f;
             return w->CreateJoint(&jd);
         }},
    };
}

// Gear over two revolute joints of the two bodies, both on a shared static ground.
peJoint* MakeGear(peWorld* w, peBody* ground, peBody* a, peBody* b)
{
    // The two revolute joints come first because the gear's definition points at them. Each has
    // the ground as body A and the geared body as body B, and the gear's own bodies are those two
    // B bodies.
    peRevoluteJointDef ra;
    ra.Initialize(ground, a, a->GetPosition());
    peJoint* joint1 = w->CreateJoint(&ra);
    peRevoluteJointDef rb;
    // Off-centre, so that gravity keeps turning b and the gear stays loaded.
    rb.Initialize(ground, b, b->GetPosition() + peVec2(0.4f, 0.0f));
    peJoint* joint2 = w->CreateJoint(&rb);
    peGearJointDef gd;
    gd.bodyA = a;
    gd.bodyB = b;
    gd.joint1 = joint1;
    gd.joint2 = joint2;
    gd.ratio = 2.0f;
    return w->CreateJoint(&gd);
}

// Folds force and torque into one number. The units are mixed, so its size means little alone, but
// it is zero only when both are zero, and it scales in proportion when all impulses are scaled by
// one factor. The warm starting test relies on that.
float32 ReactionSize(const peJoint* joint)
{
    return joint->GetReactionForce(60.0f).Length() + peAbs(joint->GetReactionTorque(60.0f));
}

} // namespace

TEST(JointFactory, ReturnsNullAndAllocatesNothingForKindsOutsideTheTable)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBody* a = AddBareBody(&world, peVec2(0.0f, 0.0f));
    peBody* b = AddBareBody(&world, peVec2(1.0f, 0.0f), pe_dynamicBody);
    // A separate allocator lets the factory be called directly, without the world in between; the
    // world's own path is checked afterwards with the same definition.
    peBlockAllocator allocator;

    // 0 and 11 sit just outside the two ends of the valid kinds, where an off-by-one range check
    // would fail; -1 and 1000 lie further out, and -1 also covers a check that forgets the lower
    // bound.
    for (int32 kind : {0, 11, -1, 1000})
    {
        peJointDef def;
        def.type = static_cast<peJointKind>(kind);
        def.bodyA = a;
        def.bodyB = b;
        // Read anew for each kind, so one that allocates is reported by itself and does not spoil
        // the comparison for the kinds after it.
        int32 before = peGetAllocationCount();
        EXPECT_EQ(peJoint::Create(&def, &allocator), nullptr) << "kind " << kind;
        EXPECT_EQ(peGetAllocationCount(), before) << "kind " << kind << " allocated memory";
        EXPECT_EQ(world.CreateJoint(&def), nullptr) << "kind " << kind;
    }
    EXPECT_EQ(world.GetJointCount(), 0);
}

TEST(JointFactory, RefusesADefinitionWithoutTwoBodies)
{
    peWorld world(peVec2(0.0f, 0.0f));
    peBody* body = AddBareBody(&world, peVec2(0.0f, 0.0f), pe_dynamicBody);

    std::vector<peJointDef*> defs;
    peRevoluteJointDef revolute;
    peMouseJointDef mouse;
    peDistanceJointDef distance;
    peGearJointDef gear;
    // Each definition keeps the kind set by its own constructor and is handled through the base
    // type, so one loop covers joints with quite different constructors.
    defs = {&revolute, &mouse, &distance, &gear};
    for (peJointDef* def : defs)
    {
        def->bodyA = nullptr;
        def->bodyB = body;
        EXPECT_EQ(world.CreateJoint(def), nullptr) << "kind " << int32(def->type);
        def->bodyA = body;
        def->bodyB = nullptr;
        EXPECT_EQ(world.CreateJoint(def), nullptr) << "kind " << int32(def->type);
        // bodyA still holds the same body from the previous case, so this makes a joint from the
        // body to itself.
        def->bodyB = body;
        EXPECT_EQ(world.CreateJoint(def), nullptr)
            << "kind " << int32(def->type) << " from a body to itself";
    }
    EXPECT_EQ(world.GetJointCount(), 0);
    // Destroying the body comes last, after every refusal: no refused joint may have left a link
    // on it.
    world.DestroyBody(body);
}

TEST(JointFactory, CreatesEveryKindWithItsOwnTypeAndLinksBothBodies)
{
    for (const KindCase& kind : TwoBodyKinds())
    {
        peWorld world(peVec2(0.0f, -10.0f));
        peBody* a = AddBareBody(&world, peVec2(0.0f, 2.0f));
        peBody* b = AddBox(&world, peVec2(0.0f, 0.0f), 0.5f, 0.5f);
        peJoint* joint = kind.make(&world, a, b);
        ASSERT_NE(joint, nullptr) << kind.name;
        EXPECT_EQ(joint->GetBodyA(), a) << kind.name;
        EXPECT_EQ(joint->GetBodyB(), b) << kind.name;
        // The joint is the only one in this fresh world, so it must head the world's list and both
        // bodies' lists, with each link naming the opposite body.
        EXPECT_EQ(a->GetJointList()->joint, joint) << kind.name;
        EXPECT_EQ(a->GetJointList()->other, b) << kind.name;
        EXPECT_EQ(b->GetJointList()->other, a) << kind.name;
        EXPECT_EQ(world.GetJointList(), joint) << kind.name;
        // Wrapping the literal in a std::string makes this compare text; two plain character
        // pointers would compare addresses.
        EXPECT_EQ(joint->GetCollideConnected(), kind.name == std::string("pulley"))
            << kind.name << ": only the pulley collides its bodies by default";
    }
}

TEST(JointSolver, BetweenAStaticAndAKinematicBodyAppliesNoImpulse)
{
    for (const KindCase& kind : TwoBodyKinds())
    {
        peWorld world(peVec2(0.0f, -10.0f));
        peBody* a = AddBareBody(&world, peVec2(0.0f, 2.0f));
        peBody* b = AddBareBody(&world, peVec2(0.0f, 0.0f), pe_kinematicBody);
        // The motion pulls against the constraints, so a solver that ignored the missing mass
        // would show it. Both bodies have zero inverse mass and inertia, which leaves no effective
        // mass to invert, and dividing by it would give values that fail the exact comparisons
        // below.
        b->SetLinearVelocity(peVec2(1.0f, -0.5f));
        b->SetAngularVelocity(0.75f);
        peJoint* joint = kind.make(&world, a, b);
        ASSERT_NE(joint, nullptr) << kind.name;

        StepWorld(&world, 30);

        EXPECT_EQ(b->GetLinearVelocity(), peVec2(1.0f, -0.5f)) << kind.name;
        if (kind.name != std::string("mouse"))
        {
            // The mouse joint damps its body's spin by design, mass or not.
            EXPECT_EQ(b->GetAngularVelocity(), 0.75f) << kind.name;
        }
        EXPECT_EQ(ReactionSize(joint), 0.0f) << kind.name << " reported a reaction";
    }
}

namespace
{

// A box A held by a pin to the ground and a box B below it, both spinning, joined by
// one joint of a kind and stepped until the joint carries load.
class LoadedJoint
{
public:
    explicit LoadedJoint(const KindCase& kind) : world(peVec2(0.0f, -10.0f))
    {
        // The creation order ground, a, b matters: the gear maker in AllKinds finds the ground by
        // its place in the world's body list.
        ground = AddBareBody(&world, peVec2(0.0f, 0.0f));
        a = AddBox(&world, peVec2(0.0f, 2.0f), 0.5f, 0.5f);
        // Shifted 0.3 m sideways from A, so the line between the bodies is not vertical and
        // gravity loads the joint from more than one direction.
        b = AddBox(&world, peVec2(0.3f, -1.0f), 0.5f, 0.5f);
        peRevoluteJointDef holder;
        // The pin sits 1 m to the left of A's centre, so gravity swings A instead of leaving it
        // hanging at rest.
        holder.Initialize(ground, a, peVec2(-1.0f, 2.0f));
        world.CreateJoint(&holder);
        // Opening spins of different size give the joints that resist relative rotation something
        // to work against.
        a->ApplyAngularImpulse(2.0f);
        b->ApplyAngularImpulse(1.0f);
        joint = kind.make(&world, a, b);
        // A failed creation leaves joint null and the world unstepped, so the tests must assert on
        // joint before reading a reaction.
        if (joint != nullptr)
        {
            StepWorld(&world, 20);
        }
    }

    // Owns the bodies and joints behind the pointers below, which are therefore valid only as long
    // as this object lives.
    peWorld world;
    peBody* ground;
    peBody* a;
    peBody* b;
    peJoint* joint;
};

std::vector<KindCase> AllKinds()
{
    std::vector<KindCase> kinds = TwoBodyKinds();
    // A maker receives no ground, so this one takes the third entry of the body list. New bodies
    // go to the front, so LoadedJoint's list reads b, a, ground. A further body added there before
    // the joint is made would shift the entry and hand the gear the wrong body.
    kinds.push_back({"gear", [](peWorld* w, peBody* a, peBody* b)
                     { return MakeGear(w, w->GetBodyList()->GetNext()->GetNext(), a, b); }});
    return kinds;
}

} // namespace

TEST(JointSolver, WithWarmStartingOffEveryReactionIsZeroAfterInitialisation)
{
    for (const KindCase& kind : AllKinds())
    {
        LoadedJoint loaded(kind);
        peJoint* joint = loaded.joint;
        ASSERT_NE(joint, nullptr) << kind.name;
        // Without a load beforehand, the zero reactions expected below would prove nothing about
        // clearing.
        ASSERT_GT(ReactionSize(joint), 0.0f) << kind.name << " carries no impulse to clear";

        HandSolver solver({loaded.ground, loaded.a, loaded.b});
        // A copy, since initialisation writes into the solver's own velocities.
        std::vector<peSolverVelocity> before = solver.velocities;
        // With warm starting off the joint must drop the impulses stored from the last step, and
        // apply none of them to the bodies.
        joint->InitVelocityConstraints(solver.Data(false));

        EXPECT_EQ(joint->GetReactionForce(60.0f), peVec2(0.0f, 0.0f)) << kind.name;
        EXPECT_EQ(joint->GetReactionTorque(60.0f), 0.0f) << kind.name;
        for (size_t i = 0; i < before.size(); ++i)
        {
            // Only the linear part is compared, because the mouse joint damps its body's spin even
            // without an impulse.
            EXPECT_EQ(solver.velocities[i].v, before[i].v)
                << kind.name << " changed a linear velocity without warm starting";
        }
    }
}

TEST(JointSolver, WarmStartingScalesTheImpulsesByTheStepRatioExceptTheGears)
{
    for (const KindCase& kind : AllKinds())
    {
        LoadedJoint loaded(kind);
        peJoint* joint = loaded.joint;
        ASSERT_NE(joint, nullptr) << kind.name;
        float32 before = ReactionSize(joint);
        ASSERT_GT(before, 0.0f) << kind.name;

        HandSolver solver({loaded.ground, loaded.a, loaded.b});
        // The second argument is the ratio of the new step to the old one. An impulse is force
        // times time, so holding the same force over a quarter of the time takes a quarter of the
        // impulse. Both readings convert with the same factor of 60, so the change in impulse
        // shows directly.
        joint->InitVelocityConstraints(solver.Data(true, 0.25f));

        // The axes of the slider kinds follow body A, which turned a little since.
        float32 expected = kind.name == std::string("gear") ? before : 0.25f * before;
        // The margin is 2 percent of the earlier load: from 10, an ordinary joint must land within
        // 0.2 of 2.5, so an unscaled 10 cannot pass, nor can a gear that was scaled.
        EXPECT_NEAR(ReactionSize(joint), expected, 0.02f * before)
            << kind.name << ": the step became four times shorter";
    }
}

TEST(JointLinks, DestroyingAJointLetsItsBodiesCollideAgain)
{
    // The run without destruction is the control: it shows that the joint alone keeps the contact
    // away for the whole time, not just for the first steps.
    for (bool destroy : {false, true})
    {
        peWorld world(peVec2(0.0f, 0.0f));
        peBody* ground = AddBareBody(&world, peVec2(0.0f, 0.0f));
        pePolygonShape slab;
        slab.SetAsBox(4.0f, 0.5f);
        ground->CreateFixture(&slab, 0.0f);
        // The slab's top is at 0.5 and the box's bottom at 0.2, so the shapes overlap by 0.3 m
        // from the start and only the joint's collision rule prevents a contact.
        peBody* box = AddBox(&world, peVec2(-1.0f, 0.7f), 0.5f, 0.5f);

        pePrismaticJointDef jd;
        // The horizontal axis holds the box at its height, and so in the overlap, while it slides.
        // At 1 m/s it covers about 0.6 m in 35 steps and stays over the slab.
        jd.Initialize(ground, box, box->GetPosition(), peVec2(1.0f, 0.0f));
        peJoint* joint = world.CreateJoint(&jd);
        box->SetLinearVelocity(peVec2(1.0f, 0.0f));
        StepWorld(&world, 5);
        ASSERT_EQ(world.GetContactCount(), 0) << "the joint should keep its bodies apart";

        if (destroy)
        {
            world.DestroyJoint(joint);
        }
        StepWorld(&world, 30);

        int32 touching = 0;
        for (peContact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
        {
            // A contact in the list may join shapes that are merely near each other, so only
            // touching ones are counted.
            touching += c->IsTouching() ? 1 : 0;
        }
        EXPECT_EQ(touching, destroy ? 1 : 0)
            << (destroy ? "after destruction the boxes should touch" : "joint still there");
    }
}

TEST(JointLinks, IsActiveFollowsBothBodies)
{
    struct Case
    {
        bool activeA, activeB, expected;
    };
    for (Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false},
                   Case{false, false, false}})
    {
        peWorld world(peVec2(0.0f, 0.0f));
        peBody* a = AddBareBody(&world, peVec2(0.0f, 0.0f));
        peBody* b = AddBareBody(&world, peVec2(1.0f, 0.0f), pe_dynamicBody);
        peDistanceJointDef jd;
        jd.Initialize(a, b, a->GetPosition(), b->GetPosition());
        peJoint* joint = world.CreateJoint(&jd);
        // Activity changes after the joint was created, so the joint has to ask its bodies each
        // time and cannot rely on their state at creation.
        a->SetActive(c.activeA);
        b->SetActive(c.activeB);
        EXPECT_EQ(joint->IsActive(), c.expected) << "A " << c.activeA << ", B " << c.activeB;
    }
}

TEST(JointWakeRule, MotorAndLimitSettersWakeBothBodiesUnlessNothingChanges)
{
    struct Case
    {
        const char* name;
        // Receives all three joints so that every case shares one signature; each setter uses one
        // of them and leaves the other parameters unnamed.
        std::function<void(peRevoluteJoint*, pePrismaticJoint*, peWheelJoint*)> set;
        bool wakes;
    };
    // The cases marked same pass the values the joints already hold: limits off and both bounds
    // zero. The wheel's spring frequency is the one setter here that is given a new value yet is
    // expected to leave the bodies asleep.
    std::vector<Case> cases = {
        {"revolute EnableMotor",
         [](peRevoluteJoint* r, pePrismaticJoint*, peWheelJoint*) { r->EnableMotor(false); }, true},
        {"revolute SetMotorSpeed",
         [](peRevoluteJoint* r, pePrismaticJoint*, peWheelJoint*) { r->SetMotorSpeed(1.0f); },
         true},
        {"revolute SetMaxMotorTorque",
         [](peRevoluteJoint* r, pePrismaticJoint*, peWheelJoint*) { r->SetMaxMotorTorque(1.0f); },
         true},
        {"revolute EnableLimit changed",
         [](peRevoluteJoint* r, pePrismaticJoint*, peWheelJoint*) { r->EnableLimit(true); }, true},
        {"revolute EnableLimit same",
         [](peRevoluteJoint* r, pePrismaticJoint*, peWheelJoint*) { r->EnableLimit(false); },
         false},
        {"revolute SetLimits changed",
         [](peRevoluteJoint* r, pePrismaticJoint*, peWheelJoint*) { r->SetLimits(-1.0f, 1.0f); },
         true},
        {"revolute SetLimits same",
         [](peRevoluteJoint* r, pePrismaticJoint*, peWheelJoint*) { r->SetLimits(0.0f, 0.0f); },
         false},
        {"prismatic EnableMotor",
         [](peRevoluteJoint*, pePrismaticJoint* p, peWheelJoint*) { p->EnableMotor(true); }, true},
        {"prismatic SetMotorSpeed",
         [](peRevoluteJoint*, pePrismaticJoint* p, peWheelJoint*) { p->SetMotorSpeed(1.0f); },
         true},
        {"prismatic SetMaxMotorForce",
         [](peRevoluteJoint*, pePrismaticJoint* p, peWheelJoint*) { p->SetMaxMotorForce(1.0f); },
         true},
        {"prismatic EnableLimit same",
         [](peRevoluteJoint*, pePrismaticJoint* p, peWheelJoint*) { p->EnableLimit(false); },
         false},
        {"prismatic SetLimits changed",
         [](peRevoluteJoint*, pePrismaticJoint* p, peWheelJoint*) { p->SetLimits(0.0f, 1.0f); },
         true},
        {"prismatic SetLimits same",
         [](peRevoluteJoint*, pePrismaticJoint* p, peWheelJoint*) { p->SetLimits(0.0f, 0.0f); },
         false},
        {"wheel EnableMotor",
         [](peRevoluteJoint*, pePrismaticJoint*, peWheelJoint* w) { w->EnableMotor(true); }, true},
        {"wheel SetMotorSpeed",
         [](peRevoluteJoint*, pePrismaticJoint*, peWheelJoint* w) { w->SetMotorSpeed(1.0f); },
         true},
        {"wheel SetMaxMotorTorque",
         [](peRevoluteJoint*, pePrismaticJoint*, peWheelJoint* w) { w->SetMaxMotorTorque(1.0f); },
         true},
        {"wheel SetSpringFrequencyHz",
         [](peRevoluteJoint*, pePrismaticJoint*, peWheelJoint* w)
         { w->SetSpringFrequencyHz(3.0f); },
         false},
    };

    // Each case builds its own world, so a body woken by one setter cannot hide a missing wake in
    // the next, and every joint starts from its default settings.
    for (const Case& c : cases)
    {
        peWorld world(peVec2(0.0f, 0.0f));
        peBody* a = AddBareBody(&world, peVec2(0.0f, 0.0f), pe_dynamicBody);
        peBody* b = AddBareBody(&world, peVec2(1.0f, 0.0f), pe_dynamicBody);
        peRevoluteJointDef rd;
        // All three joints link the same two bodies, so whichever joint a case changes, the
        // expectation is the same for a and b.
        rd.Initialize(a, b, peVec2(0.5f, 0.0f));
        pePrismaticJointDef pd;
        pd.Initialize(a, b, peVec2(0.5f, 0.0f), peVec2(1.0f, 0.0f));
        peWheelJointDef wd;
        wd.Initialize(a, b, peVec2(0.5f, 0.0f), peVec2(0.0f, 1.0f));
        auto* revolute = static_cast<peRevoluteJoint*>(world.CreateJoint(&rd));
        auto* prismatic = static_cast<pePrismaticJoint*>(world.CreateJoint(&pd));
        auto* wheel = static_cast<peWheelJoint*>(world.CreateJoint(&wd));
        // Put to sleep only after the joints exist, and no step runs before the checks, so nothing
        // but the setter can account for a body being awake.
        a->SetAwake(false);
        b->SetAwake(false);

        c.set(revolute, prismatic, wheel);

        // Both bodies are checked, since a setter that woke only one of them would break the rule
        // just as much.
        EXPECT_EQ(a->IsAwake(), c.wakes) << c.name;
        EXPECT_EQ(b->IsAwake(), c.wakes) << c.name;
    }
}

namespace
{

// The smallest joint: enough to reach the base class's dump.
class BareJoint : public peJoint
{
public:
    // Dump is deliberately not among the overrides, so the call reaches the base version. The
    // remaining methods are stubs that make the class concrete; no solver runs them here.
    explicit BareJoint(const peJointDef* def) : peJoint(def) {}
    peVec2 GetAnchorA() const override { return peVec2_zero; }
    peVec2 GetAnchorB() const override { return peVec2_zero; }
    peVec2 GetReactionForce(float32) const override { return peVec2_zero; }
    float32 GetReactionTorque(float32) const override { return 0.0f; }
    void InitVelocityConstraints(const peSolverData&) override {}
    void SolveVelocityConstraints(const peSolverData&) override {}
    bool SolvePositionConstraints(const peSolverData&) override { return true; }
};

} // namespace

TEST(JointDump, BaseAndMouseJointsPrintOnlyANotice)
{
    peJointDef def;
    // Built directly on the stack, outside any world, so the factory's check for two bodies does
    // not apply. No body was assigned in def, and the base notice must print without needing one.
    BareJoint bare(&def);
    // The whole captured log is compared, so any extra line, such as part of a definition, would
    // fail as well.
    EXPECT_EQ(CaptureLog([&] { bare.Dump(); }), "// Dump is not supported for this joint type.\n");

    peWorld world(peVec2(0.0f, 0.0f));
    peBody* a = AddBareBody(&world, peVec2(0.0f, 0.0f));
    peBody* b = AddBareBody(&world, peVec2(1.0f, 0.0f), pe_dynamicBody);
    peMouseJointDef md;
    md.bodyA = a;
    md.bodyB = b;
    peJoint* mouse = world.CreateJoint(&md);
    EXPECT_EQ(CaptureLog([&] { mouse->Dump(); }), "Mouse joint dumping is not supported.\n");
}
