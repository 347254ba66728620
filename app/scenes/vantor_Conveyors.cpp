/*
 * A room with two wavy belts, a load of boxes and two driven bodies, all moved by contact tangent
 * speeds instead of by motors. The constructor hangs the address of a record on each belt and
 * driven fixture as user data. Keys write a new speed into a record, and PreSolve reads the
 * records back for each contact it is called for and hands their sum to the solver. The fixtures
 * point into the scene object, so the records have to stay in place as long as the world can step.
 */
#include "app/scenes/vantor_Conveyors.h"

#include "app/framework/SceneKit.h"
#include "engine/collision/peChainShape.h"
#include "engine/dynamics/contacts/peContact.h"

#include <cmath>

namespace
{
const int32 beltVertexCount = 30;

// The underside of a body: -135° to -45°.
const ConveyorRecord undersideRecord = {-2.3561945f, -0.7853982f, 0.0f};

void AddBelt(peBody* body, const peVec2& offset, ConveyorRecord* record)
{
    peVec2 vertices[beltVertexCount];
    for (int32 i = 0; i < beltVertexCount; ++i)
    {
        // x runs from -19 to 10 in steps of 1 m, so the wave stays between y 29.5 and 30.5 before
        // the offset. The lower belt, offset by (10, -10), spans x -9 to 20 around y 20.
        float32 x = float32(i - 19);
        vertices[i] = peVec2(x, 30.0f + 0.5f * sinf(x)) + offset;
    }
    peChainShape chain;
    chain.CreateChain(vertices, beltVertexCount);

    peFixtureDef fd;
    fd.shape = &chain;
    fd.density = 0.0f;
    fd.friction = 0.9f;
    fd.userData = record;
    body->CreateFixture(&fd);
}

// Every fixture of this scene that has user data carries a record in it.
const ConveyorRecord* RecordOf(const peFixture* fixture)
{
    return static_cast<const ConveyorRecord*>(fixture->GetUserData());
}
} // namespace

float32 ConveyorRecord::SpeedFor(const peBody* body, const peVec2& outwardNormal) const
{
    peVec2 local = body->GetLocalVector(outwardNormal);
    float32 angle = atan2f(local.y, local.x);
    return minAngle < angle && angle < maxAngle ? speed : 0.0f;
}

vantor_Conveyors::vantor_Conveyors()
{
    m_circleRecord = undersideRecord;
    m_trapezoidRecord = undersideRecord;
    m_upperBeltRecord = {-pe_piValue, pe_piValue, 6.0f};
    m_lowerBeltRecord = {-pe_piValue, pe_piValue, -4.0f};

    peFixtureDef fd;
    fd.density = 1.0f;
    fd.friction = 0.8f;

    m_circle = MakeBody(m_world, pe_dynamicBody, peVec2(-5.0f, 10.0f));
    peCircleShape circle;
    circle.m_radius = 2.0f;
    fd.shape = &circle;
    // The fixture holds a pointer to the member, so a key press takes effect without touching the
    // fixture.
    fd.userData = &m_circleRecord;
    m_circle->CreateFixture(&fd);

    peBody* trapezoid = MakeBody(m_world, pe_dynamicBody, peVec2(5.0f, 10.0f));
    peVec2 corners[4] = {peVec2(-2.4f, -2.0f), peVec2(2.4f, -2.0f), peVec2(2.0f, 2.0f),
                         peVec2(-2.0f, 2.0f)};
    pePolygonShape polygon;
    polygon.Set(corners, 4);
    fd.shape = &polygon;
    fd.userData = &m_trapezoidRecord;
    trapezoid->CreateFixture(&fd);

    peBody* room = MakeGround(m_world);
    AddRoomWalls(room, 0.8f);

    // A key only changes a record, which wakes nothing: a body asleep on the floor would not react
    // to it.
    m_circle->SetSleepingAllowed(false);
    trapezoid->SetSleepingAllowed(false);
    // Without this the circle would roll and carry its driven arc away from the floor.
    m_circle->SetFixedRotation(true);

    AddBelt(room, peVec2(0.0f, 0.0f), &m_upperBeltRecord);
    AddBelt(room, peVec2(10.0f, -10.0f), &m_lowerBeltRecord);

    pePolygonShape box;
    box.SetAsBox(0.4f, 0.5f);
    peFixtureDef bd;
    bd.shape = &box;
    bd.density = 3.0f;
    bd.friction = 0.9f;
    for (int32 j = 0; j < 25; ++j)
    {
        // Five columns 1 m apart, each box 1/6 m higher than the one before: j = 7 gives (-16.5,
        // 33.67). All start above the upper belt's left end.
        peVec2 position(float32(j % 5) - 18.5f, float32(j) / 6.0f + 32.5f);
        MakeBody(m_world, pe_dynamicBody, position)->CreateFixture(&bd);
    }
}

void vantor_Conveyors::PreSolve(peContact* contact, const peManifold* oldManifold)
{
    // Takes the place of the contact point recording: this scene shows no contact points.
    peNotUsed(oldManifold);

    peWorldManifold worldManifold;
    contact->GetWorldManifold(&worldManifold);
    peVec2 normal = worldManifold.normal;

    // The normal points from A to B: outward for A, inward for B.
    float32 speed = 0.0f;
    const peFixture* fixtureA = contact->GetFixtureA();
    const peFixture* fixtureB = contact->GetFixtureB();
    if (const ConveyorRecord* record = RecordOf(fixtureA))
    {
        speed += record->SpeedFor(fixtureA->GetBody(), normal);
    }
    if (const ConveyorRecord* record = RecordOf(fixtureB))
    {
        speed += record->SpeedFor(fixtureB->GetBody(), -normal);
    }
    // Set even when the sum is 0, so that a released key also stops contacts that already exist.
    // The trapezoid driven at 5 on the upper belt at 6 gets 11.
    contact->SetTangentSpeed(speed);
}

void vantor_Conveyors::Keyboard(unsigned char key)
{
    switch (key)
    {
    case 'q':
        m_circleRecord.speed = -5.0f;
        break;
    case 'e':
        m_circleRecord.speed = 5.0f;
        break;
    case 'a':
        m_trapezoidRecord.speed = -5.0f;
        break;
    case 'd':
        m_trapezoidRecord.speed = 5.0f;
        break;
    case 'w':
        // A single push through the centre of mass, which adds no spin. The circle's mass is 4π,
        // about 12.6, so 150 adds about 12 m/s upwards.
        m_circle->ApplyLinearImpulse(peVec2(0.0f, 150.0f), m_circle->GetWorldCenter());
        break;
    default:
        break;
    }
}

// The speeds set by Keyboard last until this clears them. Either key of a pair clears the shared
// speed, even while the other is still down.
void vantor_Conveyors::KeyboardUp(unsigned char key)
{
    switch (key)
    {
    case 'q':
    case 'e':
        m_circleRecord.speed = 0.0f;
        break;
    case 'a':
    case 'd':
        m_trapezoidRecord.speed = 0.0f;
        break;
    default:
        break;
    }
}

void vantor_Conveyors::Step(Settings* settings)
{
    DrawTextLine("Use q/w/e to control circle, a/d to control polygon");
    Test::Step(settings);
}
