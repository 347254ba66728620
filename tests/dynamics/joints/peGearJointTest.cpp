// The gear joint: the coupled coordinates keep their relation, and a gear whose joints
// are missing, of the wrong kind or gone never touches freed or foreign memory.

#include "tests/dynamics/joints/peJointTestWorld.h"

#include "engine/dynamics/joints/peDistanceJoint.h"
#include "engine/dynamics/joints/peGearJoint.h"
#include "engine/dynamics/joints/pePrismaticJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"

using namespace peJointTest;

namespace
{

// Two discs pinned at their centres and a box on a horizontal slider, all on a
// static ground, without gravity.
struct GearTrain
{
    GearTrain() : world(peVec2(0.0f, 0.0f))
    {
        ground = AddBareBody(&world, peVec2(0.0f, 0.0f));
        disc1 = AddBall(&world, peVec2(0.0f, 0.0f), 1.0f, 1.0f);
        disc2 = AddBall(&world, peVec2(3.5f, 0.0f), 2.0f, 1.0f); // clear of disc 1
        box = AddBox(&world, peVec2(0.0f, -3.0f), 1.0f, 0.5f);

        peRevoluteJointDef r1;
        r1.Initialize(ground, disc1, disc1->GetPosition());
        revolute1 = static_cast<peRevoluteJoint*>(world.CreateJoint(&r1));
        peRevoluteJointDef r2;
        r2.Initialize(ground, disc2, disc2->GetPosition());
        revolute2 = static_cast<peRevoluteJoint*>(world.CreateJoint(&r2));
        pePrismaticJointDef p;
        p.Initialize(ground, box, box->GetPosition(), peVec2(1.0f, 0.0f));
        slider = static_cast<pePrismaticJoint*>(world.CreateJoint(&p));
    }

    peGearJoint* Couple(peJoint* joint1, peJoint* joint2, float32 ratio)
    {
        peGearJointDef gd;
        gd.bodyA = joint1->GetBodyB();
        gd.bodyB = joint2->GetBodyB();
        gd.joint1 = joint1;
        gd.joint2 = joint2;
        gd.ratio = ratio;
        return static_cast<peGearJoint*>(world.CreateJoint(&gd));
    }

    peWorld world;
    peBody* ground;
    peBody* disc1;
    peBody* disc2;
    peBody* box;
    peRevoluteJoint* revolute1;
    peRevoluteJoint* revolute2;
    pePrismaticJoint* slider;
};

class GearJoint : public ::testing::Test, protected GearTrain
{
};

} // namespace

TEST_F(GearJoint, TwoRotationsKeepTheirRelation)
{
    for (float32 ratio : {1.0f, 2.0f, -0.5f})
    {
        GearTrain train;
        peGearJoint* gear = train.Couple(train.revolute1, train.revolute2, ratio);
        ASSERT_NE(gear, nullptr);
        train.disc1->SetAngularVelocity(2.0f);

        float32 worst = 0.0f;
        for (int32 i = 0; i < 300; ++i)
        {
            StepWorld(&train.world, 1);
            float32 relation =
                train.revolute1->GetJointAngle() + ratio * train.revolute2->GetJointAngle();
            worst = peMax(worst, peAbs(relation));
        }
        EXPECT_LE(worst, 1e-3f) << "ratio " << ratio;
        EXPECT_GT(peAbs(train.revolute2->GetJointAngle()), 0.1f)
            << "ratio " << ratio << ": the second disc should have been turned";
    }
}

TEST_F(GearJoint, RackAndPinionKeepsItsRelation)
{
    peGearJoint* gear = Couple(slider, revolute1, 1.0f);
    ASSERT_NE(gear, nullptr);
    box->SetLinearVelocity(peVec2(1.5f, 0.0f));

    StepWorld(&world, 1);
    EXPECT_NE(gear->GetReactionForce(60.0f), peVec2(0.0f, 0.0f))
        << "setting the pinion turning pushes the rack along its axis";

    float32 worst = 0.0f;
    for (int32 i = 0; i < 300; ++i)
    {
        StepWorld(&world, 1);
        float32 relation = slider->GetJointTranslation() + revolute1->GetJointAngle();
        worst = peMax(worst, peAbs(relation));
    }
    EXPECT_LE(worst, 1e-3f);
    EXPECT_GT(peAbs(slider->GetJointTranslation()), 0.5f) << "the rack should have moved";
}

TEST_F(GearJoint, RatioZeroHoldsTheFirstJointOnly)
{
    Couple(revolute1, revolute2, 0.0f);
    disc1->SetAngularVelocity(2.0f);
    disc2->SetAngularVelocity(2.0f);

    StepWorld(&world, 60);

    EXPECT_NEAR(revolute1->GetJointAngle(), 0.0f, 1e-3f);
    EXPECT_NEAR(revolute2->GetJointSpeed(), 2.0f, 1e-4f);
}

TEST_F(GearJoint, WarmStartingIgnoresTheStepRatio)
{
    peGearJoint* gear = Couple(revolute1, revolute2, 2.0f);
    disc1->ApplyTorque(50.0f);
    StepWorld(&world, 1);
    ASSERT_NE(gear->GetReactionTorque(60.0f), 0.0f);

    HandSolver same({ground, disc1, disc2});
    gear->InitVelocityConstraints(same.Data(true, 1.0f));
    HandSolver halved({ground, disc1, disc2});
    gear->InitVelocityConstraints(halved.Data(true, 0.5f));
    HandSolver cold({ground, disc1, disc2});
    gear->InitVelocityConstraints(cold.Data(false));

    EXPECT_NE(same.velocities[1].w, cold.velocities[1].w) << "warm starting applied nothing";
    EXPECT_EQ(halved.velocities[1].w, same.velocities[1].w)
        << "the gear's impulse should not follow the step ratio";
    EXPECT_EQ(halved.velocities[2].w, same.velocities[2].w);
}

TEST_F(GearJoint, RefusesJointsItCannotCouple)
{
    peDistanceJointDef dd;
    dd.Initialize(disc1, disc2, disc1->GetPosition(), disc2->GetPosition());
    peJoint* distance = world.CreateJoint(&dd);

    peRevoluteJointDef rd;
    rd.Initialize(ground, box, box->GetPosition());
    peJoint* boxHinge = world.CreateJoint(&rd);
    peJoint* destroyed = world.CreateJoint(&rd);
    world.DestroyJoint(destroyed);

    struct Case
    {
        const char* name;
        peJoint* joint1;
        peJoint* joint2;
    };
    for (Case c :
         {Case{"wrong kind", distance, revolute2}, Case{"missing joint", revolute1, nullptr},
          Case{"destroyed joint", revolute1, destroyed},
          Case{"both joints move one body", slider, boxHinge}})
    {
        peGearJointDef gd;
        gd.bodyA = disc1;
        gd.bodyB = disc2;
        gd.joint1 = c.joint1;
        gd.joint2 = c.joint2;
        int32 before = world.GetJointCount();
        EXPECT_EQ(world.CreateJoint(&gd), nullptr) << c.name;
        EXPECT_EQ(world.GetJointCount(), before) << c.name;
    }
}

TEST_F(GearJoint, DestroyingACoupledJointLeavesTheGearIdle)
{
    peGearJoint* gear = Couple(revolute1, revolute2, 2.0f);
    disc1->SetAngularVelocity(1.0f);
    StepWorld(&world, 10);

    world.DestroyJoint(revolute1);
    // The freed block is reused by the next joint; the gear must not notice.
    peDistanceJointDef dd;
    dd.Initialize(box, disc2, box->GetPosition(), disc2->GetPosition());
    world.CreateJoint(&dd);
    disc2->SetAngularVelocity(1.0f);
    StepWorld(&world, 30);

    EXPECT_EQ(gear->GetJoint1(), nullptr);
    EXPECT_EQ(gear->GetJoint2(), revolute2);
    EXPECT_EQ(gear->GetReactionTorque(60.0f), 0.0f);
    EXPECT_TRUE(IsFinite(disc1->GetPosition()) && IsFinite(disc2->GetPosition()));
    EXPECT_EQ(CaptureLog([gear] { gear->Dump(); }),
              "// Gear joint whose coupled joint was destroyed is not dumped.\n");
}

TEST(GearJointCarriers, DestroyingTheBodyUnderACoupledJointLeavesTheGearIdle)
{
    // Body C is linked to the gear only through joint 1: destroying it destroys joint 1,
    // and the gear must stop reaching for the freed body.
    peWorld world(peVec2(0.0f, -10.0f));
    peBody* ground = AddBareBody(&world, peVec2(0.0f, 0.0f));
    peBody* carrier = AddBox(&world, peVec2(0.0f, 0.0f), 1.0f, 1.0f);
    peBody* disc1 = AddBall(&world, peVec2(0.0f, 2.0f), 0.5f, 1.0f);
    peBody* disc2 = AddBall(&world, peVec2(4.0f, 2.0f), 0.5f, 1.0f);
    peRevoluteJointDef r1;
    r1.Initialize(carrier, disc1, disc1->GetPosition());
    peJoint* joint1 = world.CreateJoint(&r1);
    peRevoluteJointDef r2;
    r2.Initialize(ground, disc2, disc2->GetPosition());
    peJoint* joint2 = world.CreateJoint(&r2);
    peGearJointDef gd;
    gd.bodyA = disc1;
    gd.bodyB = disc2;
    gd.joint1 = joint1;
    gd.joint2 = joint2;
    auto* gear = static_cast<peGearJoint*>(world.CreateJoint(&gd));
    StepWorld(&world, 10);

    world.DestroyBody(carrier);
    for (int32 i = 0; i < 3; ++i)
    {
        AddBox(&world, peVec2(10.0f + 3.0f * i, 0.0f), 1.0f, 1.0f); // reuses the freed blocks
    }
    disc2->SetAngularVelocity(2.0f);
    StepWorld(&world, 30);

    EXPECT_EQ(world.GetJointCount(), 2) << "joint 2 and the gear remain";
    EXPECT_EQ(gear->GetJoint1(), nullptr);
    EXPECT_NEAR(disc2->GetAngularVelocity(), 2.0f, 1e-5f) << "an idle gear holds nothing";
}

TEST(GearJointCarriers, RelationHoldsWhenTheCoupledJointsMoveToo)
{
    // Both revolute joints sit on free, spinning carriers: the relation is between
    // relative angles, (aA − aC) + r · (aB − aD).
    peWorld world(peVec2(0.0f, 0.0f));
    peBody* carrier1 = AddBox(&world, peVec2(0.0f, 0.0f), 1.0f, 1.0f);
    peBody* carrier2 = AddBox(&world, peVec2(4.0f, 0.0f), 1.0f, 1.0f);
    peBody* disc1 = AddBall(&world, peVec2(0.0f, 2.0f), 0.5f, 1.0f);
    peBody* disc2 = AddBall(&world, peVec2(4.0f, 2.0f), 0.5f, 1.0f);
    peRevoluteJointDef r1;
    r1.Initialize(carrier1, disc1, disc1->GetPosition());
    auto* joint1 = static_cast<peRevoluteJoint*>(world.CreateJoint(&r1));
    peRevoluteJointDef r2;
    r2.Initialize(carrier2, disc2, disc2->GetPosition());
    auto* joint2 = static_cast<peRevoluteJoint*>(world.CreateJoint(&r2));
    peGearJointDef gd;
    gd.bodyA = disc1;
    gd.bodyB = disc2;
    gd.joint1 = joint1;
    gd.joint2 = joint2;
    gd.ratio = 3.0f;
    ASSERT_NE(world.CreateJoint(&gd), nullptr);
    carrier1->SetAngularVelocity(1.0f);
    carrier2->SetAngularVelocity(-0.5f);
    disc1->SetAngularVelocity(2.0f);

    float32 worstAngle = 0.0f, worstSpeed = 0.0f;
    for (int32 i = 0; i < 300; ++i)
    {
        StepWorld(&world, 1);
        worstAngle =
            peMax(worstAngle, peAbs(joint1->GetJointAngle() + 3.0f * joint2->GetJointAngle()));
        worstSpeed =
            peMax(worstSpeed, peAbs(joint1->GetJointSpeed() + 3.0f * joint2->GetJointSpeed()));
    }
    EXPECT_LE(worstAngle, 1e-3f);
    EXPECT_LE(worstSpeed, 1e-3f) << "the velocity pass should keep the relation by itself";
}

TEST(GearJointCarriers, ImpulsesOnFreeCarriersKeepTheTotalMomentum)
{
    // Every body floats free: the gear's impulse on the joints' carriers is the
    // reaction to its impulse on the coupled bodies, so no joint changes the total
    // momentum, linear or angular. A rack on a slider drives a pinned disc.
    peWorld world(peVec2(0.0f, 0.0f));
    peBody* carrier1 = AddBox(&world, peVec2(0.0f, 0.0f), 1.0f, 0.5f);
    peBody* rack = AddBox(&world, peVec2(0.5f, 1.0f), 1.0f, 0.25f);
    peBody* carrier2 = AddBox(&world, peVec2(5.0f, 0.0f), 0.5f, 0.5f);
    peBody* disc = AddBall(&world, peVec2(5.0f, 1.5f), 0.75f, 1.0f);
    pePrismaticJointDef p;
    p.Initialize(carrier1, rack, rack->GetPosition(), peVec2(1.0f, 0.0f));
    peJoint* slider = world.CreateJoint(&p);
    peRevoluteJointDef r;
    r.Initialize(carrier2, disc, disc->GetPosition());
    peJoint* pin = world.CreateJoint(&r);
    peGearJointDef gd;
    gd.bodyA = rack;
    gd.bodyB = disc;
    gd.joint1 = slider;
    gd.joint2 = pin;
    gd.ratio = 2.0f;
    ASSERT_NE(world.CreateJoint(&gd), nullptr);
    const std::vector<peBody*> bodies = {carrier1, rack, carrier2, disc};
    carrier1->SetAngularVelocity(0.5f);
    carrier2->SetLinearVelocity(peVec2(-1.0f, 0.5f));
    rack->SetLinearVelocity(peVec2(2.0f, 0.0f));
    disc->SetAngularVelocity(-3.0f);

    auto momentum = [&bodies]()
    {
        peVec3 total(0.0f, 0.0f, 0.0f);
        for (peBody* body : bodies)
        {
            peVec2 p = body->GetMass() * body->GetLinearVelocity();
            total.x += p.x;
            total.y += p.y;
            // The boxes and the disc have their centres at their origins.
            total.z += body->GetInertia() * body->GetAngularVelocity() +
                       peCross(body->GetWorldCenter(), p);
        }
        return total;
    };
    const peVec3 before = momentum();
    float32 worstLinear = 0.0f, worstAngular = 0.0f;
    for (int32 i = 0; i < 60; ++i)
    {
        StepWorld(&world, 1);
        const peVec3 now = momentum();
        worstLinear = peMax(worstLinear, peMax(peAbs(now.x - before.x), peAbs(now.y - before.y)));
        worstAngular = peMax(worstAngular, peAbs(now.z - before.z));
    }
    ASSERT_GT(peAbs(disc->GetAngularVelocity() + 3.0f), 0.1f) << "the gear should have acted";
    EXPECT_LE(worstLinear, 1e-4f) << "linear momentum (kg·m/s) changed";
    // The position passes move centres without touching velocities, which shifts the
    // angular momentum about the origin by a few thousandths; a one-sided impulse on a
    // carrier shifts it by a large fraction of the disc's spin.
    EXPECT_LE(worstAngular, 2e-2f) << "angular momentum (kg·m²/s) changed";
}

TEST(GearJointIsland, CoupledBodyOutsideTheIslandIsLeftAlone)
{
    // Body C reaches the gear's island only through joint 1. Switched off, or hung from
    // a static gear body A (which carries no island across), it sits outside the
    // island and its island index names another body's slot: the gear must leave the
    // step alone rather than push that body.
    struct Case
    {
        const char* name;
        bool staticA;
    };
    for (Case c : {Case{"inactive body C", false}, Case{"static body A", true}})
    {
        peWorld world(peVec2(0.0f, 0.0f));
        peBody* ground = AddBareBody(&world, peVec2(0.0f, 0.0f));
        peBody* disc = c.staticA ? AddBareBody(&world, peVec2(0.0f, 0.0f))
                                 : AddBall(&world, peVec2(0.0f, 0.0f), 0.5f, 1.0f);
        peBody* wheel = AddBall(&world, peVec2(3.0f, 0.0f), 0.5f, 1.0f);
        // Created last, so its island is built (and joint 1 marked) first.
        peBody* carrier = AddBox(&world, peVec2(0.0f, 5.0f), 1.0f, 1.0f);
        peRevoluteJointDef r1;
        r1.Initialize(carrier, disc, disc->GetPosition());
        peJoint* joint1 = world.CreateJoint(&r1);
        peRevoluteJointDef r2;
        r2.Initialize(ground, wheel, wheel->GetPosition());
        peJoint* joint2 = world.CreateJoint(&r2);
        peGearJointDef gd;
        gd.bodyA = disc;
        gd.bodyB = wheel;
        gd.joint1 = joint1;
        gd.joint2 = joint2;
        gd.ratio = 2.0f;
        peJoint* gear = world.CreateJoint(&gd);
        ASSERT_NE(gear, nullptr) << c.name;
        StepWorld(&world, 5);

        if (!c.staticA)
        {
            carrier->SetActive(false);
        }
        carrier->SetAngularVelocity(4.0f);
        wheel->SetAngularVelocity(1.0f);
        StepWorld(&world, 30);

        EXPECT_EQ(gear->GetReactionTorque(60.0f), 0.0f) << c.name;
        EXPECT_FLOAT_EQ(wheel->GetAngularVelocity(), 1.0f)
            << c.name << ": the wheel was coupled to a body outside its island";
        EXPECT_TRUE(IsFinite(disc->GetPosition()) && IsFinite(wheel->GetPosition())) << c.name;
    }
}
