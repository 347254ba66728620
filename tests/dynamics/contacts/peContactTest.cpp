/*
 * Checks a contact through its life: creation from two fixtures, updates of its manifold, the
 * wake-ups it causes and its destruction. Contacts are made and updated by hand, not by a world
 * step, so a test sees the effect of one call at a time. Real shapes serve where the pair of kinds
 * or the fixtures' settings matter; for updates, a contact with a manifold set by the test takes
 * the place of collision detection. A contact created from an allocator must be destroyed with
 * that same allocator while the fixtures' world still exists.
 */
#include "engine/dynamics/contacts/peContact.h"

#include "engine/collision/peChainShape.h"
#include "engine/common/peBlockAllocator.h"
#include "tests/dynamics/peSolverTestWorlds.h"

#include <gtest/gtest.h>

using namespace peSolverTest;

namespace
{

// Reaches the contact life-cycle operations that the contact manager uses.
struct ContactLifeCycle : peContact
{
    using peContact::Create;
    using peContact::Destroy;
    using peContact::Update;
};

// A contact whose next manifold the test decides.
class ScriptedContact : public peContact
{
public:
    ScriptedContact(peFixture* fixtureA, peFixture* fixtureB) : peContact(fixtureA, 0, fixtureB, 0)
    {
        next.pointCount = 0;
    }

    using peContact::Update;

    // Ignores the transforms and hands over the scripted manifold as it is, impulses included, so
    // the bodies' positions have no say in whether the contact touches.
    void Evaluate(peManifold* manifold, const peTransform&, const peTransform&) override
    {
        *manifold = next;
    }

    peManifold next;
};

// MakeId(0, 1, 1, 0), for example, names index 0 on A and index 1 on B, with type 1, a face, on A
// and type 0, a vertex, on B. Two points count as the same only if all four bytes agree.
peFeatureId MakeId(uint8 indexA, uint8 indexB, uint8 typeA, uint8 typeB)
{
    peFeatureId id;
    id.cf.indexA = indexA;
    id.cf.indexB = indexB;
    id.cf.typeA = typeA;
    id.cf.typeB = typeB;
    return id;
}

// One dynamic body per shape kind, far enough apart that nothing touches.
struct ShapeKindWorld
{
    ShapeKindWorld() : world(peVec2(0.0f, 0.0f))
    {
        peCircleShape circle;
        circle.m_radius = 0.5f;
        pePolygonShape polygon;
        polygon.SetAsBox(0.5f, 0.5f);
        peEdgeShape edge;
        edge.Set(peVec2(-1.0f, 0.0f), peVec2(1.0f, 0.0f));
        peChainShape chain;
        const peVec2 points[3] = {peVec2(-1.0f, 0.0f), peVec2(0.0f, 0.5f), peVec2(1.0f, 0.0f)};
        chain.CreateChain(points, 3);

        // Filled by enum value rather than listed in order, so that fixtures[kind] holds the right
        // shape whatever order the enum has.
        const peShape* shapes[peShape::e_typeCount];
        shapes[peShape::e_circle] = &circle;
        shapes[peShape::e_edge] = &edge;
        shapes[peShape::e_polygon] = &polygon;
        shapes[peShape::e_chain] = &chain;

        for (int32 kind = 0; kind < peShape::e_typeCount; ++kind)
        {
            peBodyDef bd;
            bd.type = pe_dynamicBody;
            bd.position.Set(10.0f * float32(kind), 0.0f);
            peBody* body = world.CreateBody(&bd);
            fixtures[kind] = body->CreateFixture(shapes[kind], 1.0f);
        }
    }

    peWorld world;
    peFixture* fixtures[peShape::e_typeCount];
    peBlockAllocator allocator;
};

} // namespace

struct RegistryCase
{
    peShape::Type first;
    peShape::Type second;
    // If false, creation should give null, and expectedTypeA is not looked at.
    bool expectContact;
    peShape::Type expectedTypeA; // shape kind of the contact's fixture A
};

class ContactRegistry : public ::testing::TestWithParam<RegistryCase>
{
};

TEST_P(ContactRegistry, Contact_RegistryPicksTheClassAndOrdersFixturesByShapeKind)
{
    const RegistryCase& c = GetParam();
    ShapeKindWorld scene;

    peContact* contact = ContactLifeCycle::Create(scene.fixtures[c.first], 0,
                                                  scene.fixtures[c.second], 0, &scene.allocator);
    if (c.expectContact == false)
    {
        EXPECT_EQ(contact, nullptr)
            << "kinds " << c.first << " and " << c.second << " should never get a contact";
        return;
    }

    ASSERT_NE(contact, nullptr) << "kinds " << c.first << " and " << c.second;
    EXPECT_EQ(contact->GetFixtureA()->GetType(), c.expectedTypeA)
        << "fixture A should have the class's first shape kind";
    // B has to be the kind that A did not take. For circle and polygon with the polygon as A, A is
    // not the first kind, so B is the first, the circle; for two equal kinds both come out the
    // same.
    peShape::Type expectedTypeB = c.expectedTypeA == c.first ? c.second : c.first;
    EXPECT_EQ(contact->GetFixtureB()->GetType(), expectedTypeB);
    EXPECT_TRUE(contact->IsEnabled()) << "a new contact is enabled";
    EXPECT_FALSE(contact->IsTouching()) << "a new contact is not touching";
    EXPECT_EQ(contact->GetManifold()->pointCount, 0);
    ContactLifeCycle::Destroy(contact, &scene.allocator);
}

// These are all 16 ordered pairs of the four kinds. Each mixed pair appears both ways round with
// the same expected A, so the order of the arguments must not matter. Edges and chains get no
// contact with each other or with their own kind.
INSTANTIATE_TEST_SUITE_P(
    Contact, ContactRegistry,
    ::testing::Values(RegistryCase{peShape::e_circle, peShape::e_circle, true, peShape::e_circle},
                      RegistryCase{peShape::e_polygon, peShape::e_circle, true, peShape::e_polygon},
                      RegistryCase{peShape::e_circle, peShape::e_polygon, true, peShape::e_polygon},
                      RegistryCase{peShape::e_polygon, peShape::e_polygon, true,
                                   peShape::e_polygon},
                      RegistryCase{peShape::e_edge, peShape::e_circle, true, peShape::e_edge},
                      RegistryCase{peShape::e_circle, peShape::e_edge, true, peShape::e_edge},
                      RegistryCase{peShape::e_edge, peShape::e_polygon, true, peShape::e_edge},
                      RegistryCase{peShape::e_polygon, peShape::e_edge, true, peShape::e_edge},
                      RegistryCase{peShape::e_chain, peShape::e_circle, true, peShape::e_chain},
                      RegistryCase{peShape::e_circle, peShape::e_chain, true, peShape::e_chain},
                      RegistryCase{peShape::e_chain, peShape::e_polygon, true, peShape::e_chain},
                      RegistryCase{peShape::e_polygon, peShape::e_chain, true, peShape::e_chain},
                      RegistryCase{peShape::e_edge, peShape::e_edge, false, peShape::e_edge},
                      RegistryCase{peShape::e_edge, peShape::e_chain, false, peShape::e_edge},
                      RegistryCase{peShape::e_chain, peShape::e_edge, false, peShape::e_edge},
                      RegistryCase{peShape::e_chain, peShape::e_chain, false, peShape::e_edge}));

// The polygon is passed first and the chain second, so the fixtures are swapped. The child indices
// must swap with them; otherwise index 1 would be applied to the polygon, which was given child 0.
// The chain's three points make two edges, and 1 is the second.
TEST(Contact, Contact_ChainContactKeepsTheChildIndexOfTheChain)
{
    ShapeKindWorld scene;
    peContact* contact =
        ContactLifeCycle::Create(scene.fixtures[peShape::e_polygon], 0,
                                 scene.fixtures[peShape::e_chain], 1, &scene.allocator);
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->GetChildIndexA(), 1) << "the chain's edge index moves with the chain";
    EXPECT_EQ(contact->GetChildIndexB(), 0);
    ContactLifeCycle::Destroy(contact, &scene.allocator);
}

struct MixingCase
{
    float32 frictionA, frictionB, expectedFriction;
    float32 restitutionA, restitutionB, expectedRestitution;
};

class ContactMixing : public ::testing::TestWithParam<MixingCase>
{
};

TEST_P(ContactMixing, Contact_MixesFrictionGeometricallyAndTakesTheLargerRestitution)
{
    const MixingCase& c = GetParam();
    ShapeKindWorld scene;
    peFixture* a = scene.fixtures[peShape::e_circle];
    peFixture* b = scene.fixtures[peShape::e_polygon];
    // Set before the contact is created, since it works out its mix from the fixtures at that
    // point.
    a->SetFriction(c.frictionA);
    b->SetFriction(c.frictionB);
    a->SetRestitution(c.restitutionA);
    b->SetRestitution(c.restitutionB);

    peContact* contact = ContactLifeCycle::Create(a, 0, b, 0, &scene.allocator);
    ASSERT_NE(contact, nullptr);
    EXPECT_FLOAT_EQ(contact->GetFriction(), c.expectedFriction);
    EXPECT_FLOAT_EQ(contact->GetRestitution(), c.expectedRestitution);

    contact->SetFriction(5.0f);
    contact->SetRestitution(5.0f);
    contact->ResetFriction();
    contact->ResetRestitution();
    EXPECT_FLOAT_EQ(contact->GetFriction(), c.expectedFriction) << "reset restores the mix";
    EXPECT_FLOAT_EQ(contact->GetRestitution(), c.expectedRestitution) << "reset restores the mix";
    ContactLifeCycle::Destroy(contact, &scene.allocator);
}

// The first two rows are the same pair swapped: sqrt(0.4 × 0.9) = 0.6 and max(0.1, 0.5) = 0.5 both
// ways. A friction of 0 on one side is enough to make the contact frictionless, as sqrt(0 × 1) =
// 0. The last row tells the larger restitution, 1, from a mean, which would be 0.6.
INSTANTIATE_TEST_SUITE_P(Contact, ContactMixing,
                         ::testing::Values(MixingCase{0.4f, 0.9f, 0.6f, 0.1f, 0.5f, 0.5f},
                                           MixingCase{0.9f, 0.4f, 0.6f, 0.5f, 0.1f, 0.5f},
                                           MixingCase{0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                                           MixingCase{0.25f, 0.25f, 0.25f, 1.0f, 0.2f, 1.0f}));

namespace
{

// Two sleeping-capable bodies with a scripted contact between them.
struct ScriptedContactWorld
{
    // Members are built in the order they are declared, so the world and the boxes must come
    // before the contact, which needs their fixtures. The boxes are 5 m apart, and only the script
    // makes them touch.
    ScriptedContactWorld()
        : world(peVec2(0.0f, 0.0f)), boxA(AddBox(&world, peVec2(0.0f, 0.0f), 0.5f, 0.5f)),
          boxB(AddBox(&world, peVec2(5.0f, 0.0f), 0.5f, 0.5f)),
          contact(boxA->GetFixtureList(), boxB->GetFixtureList())
    {
    }

    // Sets the manifold the next update will find.
    void Script(int32 count, const peFeatureId* ids)
    {
        contact.next.kind = peManifold::e_faceA;
        contact.next.localNormal.Set(0.0f, 1.0f);
        contact.next.localPoint.Set(0.0f, 0.5f);
        contact.next.pointCount = count;
        for (int32 i = 0; i < count; ++i)
        {
            contact.next.points[i].localPoint.Set(float32(i), -0.5f);
            contact.next.points[i].id = ids[i];
            // The collide routines never write impulses; the update must not trust them.
            contact.next.points[i].normalImpulse = 99.0f;
            contact.next.points[i].tangentImpulse = 99.0f;
        }
    }

    peWorld world;
    peBody* boxA;
    peBody* boxB;
    ScriptedContact contact;
};

} // namespace

struct CarryOverCase
{
    const char* name;
    // Entries of the arrays below at or past this count are fillers and are not compared.
    int32 newCount;
    peFeatureId newIds[2];
    float32 expectedNormal[2];
    float32 expectedTangent[2];
};

class ContactCarryOver : public ::testing::TestWithParam<CarryOverCase>
{
};

// Plays two updates with the solver's part in between: the first takes in the old points, the test
// writes impulses on them, and the second has to match new points with old ones by id.
TEST_P(ContactCarryOver, Contact_UpdateCarriesImpulsesOverByFeatureId)
{
    const CarryOverCase& c = GetParam();
    ScriptedContactWorld scene;

    // The old manifold: points (0,1,face,vertex) and (1,2,face,vertex) with impulses.
    const peFeatureId oldIds[2] = {MakeId(0, 1, 1, 0), MakeId(1, 2, 1, 0)};
    scene.Script(2, oldIds);
    scene.contact.Update(nullptr);
    // Points at the manifold inside the contact, which the next update overwrites, so the same
    // pointer shows the old points here and the new ones afterwards.
    peManifold* manifold = scene.contact.GetManifold();
    manifold->points[0].normalImpulse = 1.0f;
    manifold->points[0].tangentImpulse = -2.0f;
    manifold->points[1].normalImpulse = 3.0f;
    manifold->points[1].tangentImpulse = -4.0f;

    scene.Script(c.newCount, c.newIds);
    scene.contact.Update(nullptr);

    ASSERT_EQ(manifold->pointCount, c.newCount) << c.name;
    for (int32 i = 0; i < c.newCount; ++i)
    {
        // Exact, since a carried impulse is copied and not calculated; the scripted 99 must be
        // gone either way.
        EXPECT_EQ(manifold->points[i].normalImpulse, c.expectedNormal[i])
            << c.name << ": normal impulse of new point " << i;
        EXPECT_EQ(manifold->points[i].tangentImpulse, c.expectedTangent[i])
            << c.name << ": tangent impulse of new point " << i;
    }
}

// In the reordered case, new point 0 has the id of old point 1 and so takes 3 and −4: the id
// counts, not the position. An id with no match starts from 0, as (3,1,1,0) does. In the last-byte
// case, (0,1,1,1) differs from (0,1,1,0) by typeB alone and must not match.
INSTANTIATE_TEST_SUITE_P(Contact, ContactCarryOver,
                         ::testing::Values(CarryOverCase{"both persist",
                                                         2,
                                                         {MakeId(0, 1, 1, 0), MakeId(1, 2, 1, 0)},
                                                         {1.0f, 3.0f},
                                                         {-2.0f, -4.0f}},
                                           CarryOverCase{"both persist, reordered",
                                                         2,
                                                         {MakeId(1, 2, 1, 0), MakeId(0, 1, 1, 0)},
                                                         {3.0f, 1.0f},
                                                         {-4.0f, -2.0f}},
                                           CarryOverCase{"one new point",
                                                         2,
                                                         {MakeId(1, 2, 1, 0), MakeId(3, 1, 1, 0)},
                                                         {3.0f, 0.0f},
                                                         {-4.0f, 0.0f}},
                                           CarryOverCase{"differs only in the last byte",
                                                         1,
                                                         {MakeId(0, 1, 1, 1), MakeId(0, 0, 0, 0)},
                                                         {0.0f, 0.0f},
                                                         {0.0f, 0.0f}},
                                           CarryOverCase{"one point left",
                                                         1,
                                                         {MakeId(1, 2, 1, 0), MakeId(0, 0, 0, 0)},
                                                         {3.0f, 0.0f},
                                                         {-4.0f, 0.0f}}),
                         CaseName());

// Goes from apart to touching, still touching and apart again. Both boxes are asleep before each
// update, so a wake-up can only come from that update.
TEST(Contact, Contact_UpdateWakesBodiesOnlyWhenTouchingChanges)
{
    ScriptedContactWorld scene;
    const peFeatureId ids[1] = {MakeId(0, 0, 1, 0)};

    auto sleepBoth = [&scene]()
    {
        scene.boxA->SetAwake(false);
        scene.boxB->SetAwake(false);
    };

    sleepBoth();
    scene.Script(1, ids);
    scene.contact.Update(nullptr);
    EXPECT_TRUE(scene.contact.IsTouching());
    EXPECT_TRUE(scene.boxA->IsAwake() && scene.boxB->IsAwake()) << "starting to touch wakes both";

    sleepBoth();
    scene.contact.Update(nullptr);
    EXPECT_FALSE(scene.boxA->IsAwake() || scene.boxB->IsAwake())
        << "touching on does not wake anyone";

    scene.Script(0, ids);
    scene.contact.Update(nullptr);
    EXPECT_FALSE(scene.contact.IsTouching());
    EXPECT_TRUE(scene.boxA->IsAwake() && scene.boxB->IsAwake()) << "stopping touching wakes both";
}

// The test makes the changes itself between two updates instead of through a listener. They must
// be gone after the next update, or a contact disabled once would stay off until someone enabled
// it again.
TEST(Contact, Contact_UpdateRestoresWhatPreSolveChangedForOneStep)
{
    ScriptedContactWorld scene;
    const peFeatureId ids[1] = {MakeId(0, 0, 1, 0)};
    scene.Script(1, ids);
    scene.contact.Update(nullptr);

    scene.contact.SetEnabled(false);
    scene.contact.SetTangentSpeed(3.0f);
    scene.contact.Update(nullptr);

    EXPECT_TRUE(scene.contact.IsEnabled()) << "every update enables the contact again";
    EXPECT_EQ(scene.contact.GetTangentSpeed(), 0.0f) << "every update clears the tangent speed";
}

struct DestroyWakeCase
{
    const char* name;
    float32 separation; // between the two circles' surfaces (metres)
    bool expectAwake;
};

class ContactDestroyWake : public ::testing::TestWithParam<DestroyWakeCase>
{
};

// Destroying a contact with points can take away a support, so bodies resting on it have to wake;
// without points nothing was held up.
TEST_P(ContactDestroyWake, Contact_DestroyWakesBothBodiesOnlyWhenTheManifoldHadPoints)
{
    const DestroyWakeCase& c = GetParam();
    peWorld world(peVec2(0.0f, 0.0f));
    peBody* a = AddBall(&world, peVec2(0.0f, 0.0f), 0.5f);
    // The radii add up to 1, so a separation of −0.1 puts the centres 0.9 apart, an overlap of
    // 0.1, and 0.5 puts them 1.5 apart.
    peBody* b = AddBall(&world, peVec2(1.0f + c.separation, 0.0f), 0.5f);
    peBlockAllocator allocator;

    peContact* contact =
        ContactLifeCycle::Create(a->GetFixtureList(), 0, b->GetFixtureList(), 0, &allocator);
    ASSERT_NE(contact, nullptr);
    // The update fills the manifold; a contact fresh from Create has no points, and the
    // overlapping case would then look like the other. The pointer type names peContact because
    // Update is its member, merely made accessible by ContactLifeCycle.
    void (peContact::*update)(peContactListener*) = &ContactLifeCycle::Update;
    (contact->*update)(nullptr);

    // Sleep comes after the update because starting to touch wakes both bodies; put to sleep
    // earlier, they would already be awake before the destruction under test.
    a->SetAwake(false);
    b->SetAwake(false);
    ContactLifeCycle::Destroy(contact, &allocator);

    EXPECT_EQ(a->IsAwake(), c.expectAwake) << c.name;
    EXPECT_EQ(b->IsAwake(), c.expectAwake) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Contact, ContactDestroyWake,
                         ::testing::Values(DestroyWakeCase{"overlapping", -0.1f, true},
                                           DestroyWakeCase{"apart", 0.5f, false}),
                         CaseName());
