/*
 * Joins one engine world to a JavaScript dispatcher object. The engine calls the overrides here,
 * and each passes on addresses as arguments and loose numbers through one scratch array. That
 * array is shared by every world and by the other bindings, so the dispatcher has to read it
 * before anything else writes to it. Attach ties the hooks to the current world and must run again
 * whenever the world or the callback mask changes.
 */
#include "bindings/js/src/peJsWorld.h"
#include "bindings/js/src/peJsDefinition.h"

#include "engine/pendra.h"
#include "serialization/peJson.h"

namespace
{

// Static storage, so the address stays the same for the module's life. The largest write in this
// file is a polygon's 3 + 2 * pe_polygonVertexLimit floats, which must fit.
float g_scratch[peJsScratchFloats];

} // namespace

float* peJsScratch()
{
    return g_scratch;
}

// The mask starts at 0, so a new world runs with the engine's default filter and contact listener
// until SetCallbacks is called.
peJsWorld::peJsWorld(float32 gravityX, float32 gravityY, emscripten::val dispatcher)
    : m_world(new peWorld(peVec2(gravityX, gravityY))), m_dispatcher(std::move(dispatcher)),
      m_callbacks(0)
{
    Attach();
}

peJsWorld::~peJsWorld()
{
    // Members are destroyed after this body, so m_dispatcher is still usable while the engine
    // world is torn down.
    delete m_world;
}

void peJsWorld::Attach()
{
    m_world->SetDestructionListener(this);
    m_world->SetContactFilter((m_callbacks & e_filter) != 0 ? this : &pe_defaultFilter);
    // One listener serves all four contact bits, so each override tests its own bit again. Mask 18
    // (16 + 2) installs both the filter and the listener, yet of the contact events only
    // EndContact reaches JavaScript.
    bool listens = (m_callbacks & (e_begin | e_end | e_preSolve | e_postSolve)) != 0;
    m_world->SetContactListener(listens ? this : &pe_defaultListener);
    m_world->SetDebugDraw(this);
}

void peJsWorld::SetCallbacks(uint32 mask)
{
    // Stored first, because Attach reads the mask from the member.
    m_callbacks = mask;
    Attach();
}

bool peJsWorld::Load(const std::string& text)
{
    peJson json(false);
    peWorld* loaded = json.readFromString(text);
    if (loaded == nullptr)
    {
        return false;
    }
    // The old world goes only once the new one exists, so a failed read loses nothing. After this,
    // every address JavaScript holds from the old world is dead, and Address() gives a new value.
    delete m_world;
    m_world = loaded;
    // The loaded world has none of this object's hooks yet; the mask and dispatcher carry over
    // from before.
    Attach();
    return true;
}

std::string peJsWorld::Save(bool decimalFloats, bool strict)
{
    peJson json(decimalFloats);
    json.setStrictJson(strict);
    return json.writeToString(m_world);
}

peJsAddress peJsWorld::Address() const
{
    return peJsAddressOf(m_world);
}

void peJsWorld::SayGoodbye(peJoint* joint)
{
    m_dispatcher.call<void>("goodbyeJoint", peJsAddressOf(joint));
}

void peJsWorld::SayGoodbye(peFixture* fixture)
{
    m_dispatcher.call<void>("goodbyeFixture", peJsAddressOf(fixture));
}

bool peJsWorld::ShouldCollide(peFixture* fixtureA, peFixture* fixtureB)
{
    if ((m_callbacks & e_filter) == 0)
    {
        // The qualified name picks the engine's own rule; an unqualified call would come back to
        // this override without end. With the bit set, the dispatcher's answer replaces that rule
        // entirely.
        return peContactFilter::ShouldCollide(fixtureA, fixtureB);
    }
    return m_dispatcher.call<bool>("shouldCollide", peJsAddressOf(fixtureA), peJsAddressOf(fixtureB));
}

void peJsWorld::BeginContact(peContact* contact)
{
    if ((m_callbacks & e_begin) != 0)
    {
        m_dispatcher.call<void>("beginContact", peJsAddressOf(contact));
    }
}

void peJsWorld::EndContact(peContact* contact)
{
    if ((m_callbacks & e_end) != 0)
    {
        m_dispatcher.call<void>("endContact", peJsAddressOf(contact));
    }
}

void peJsWorld::PreSolve(peContact* contact, const peManifold* oldManifold)
{
    if ((m_callbacks & e_preSolve) != 0)
    {
        m_dispatcher.call<void>("preSolve", peJsAddressOf(contact), peJsAddressOf(oldManifold));
    }
}

void peJsWorld::PostSolve(peContact* contact, const peContactImpulse* impulse)
{
    if ((m_callbacks & e_postSolve) == 0)
    {
        return;
    }
    float* out = peJsScratch();
    out[0] = float(impulse->count);
    // Unused points are written as zeros, so positions stay fixed and no stale floats show
    // through. If pe_manifoldPointCount is 2 and one point is active, the floats are 1, normal, 0,
    // tangent, 0.
    for (int32 i = 0; i < pe_manifoldPointCount; ++i)
    {
        out[1 + i] = i < impulse->count ? impulse->normalImpulses[i] : 0.0f;
        out[1 + pe_manifoldPointCount + i] = i < impulse->count ? impulse->tangentImpulses[i] : 0.0f;
    }
    m_dispatcher.call<void>("postSolve", peJsAddressOf(contact));
}

void peJsWorld::SendPolygon(const char* method, const peVec2* vertices, int32 count,
                            const peColor& color)
{
    float* out = peJsScratch();
    out[0] = color.r;
    out[1] = color.g;
    out[2] = color.b;
    // A chain is drawn as segments, so no polygon has more than the polygon limit.
    for (int32 i = 0; i < count && i < pe_polygonVertexLimit; ++i)
    {
        // Coordinates follow the three colour floats in pairs: vertex 2 lands in floats 7 and 8.
        out[3 + 2 * i] = vertices[i].x;
        out[4 + 2 * i] = vertices[i].y;
    }
    // Passes the clamped count, so JavaScript reads no further than the loop wrote.
    m_dispatcher.call<void>(method, count < pe_polygonVertexLimit ? count : pe_polygonVertexLimit);
}

void peJsWorld::DrawPolygon(const peVec2* vertices, int32 count, const peColor& color)
{
    SendPolygon("drawPolygon", vertices, count, color);
}

void peJsWorld::DrawSolidPolygon(const peVec2* vertices, int32 count, const peColor& color)
{
    SendPolygon("drawSolidPolygon", vertices, count, color);
}

void peJsWorld::DrawCircle(const peVec2& center, float32 radius, const peColor& color)
{
    float* out = peJsScratch();
    out[0] = color.r;
    out[1] = color.g;
    out[2] = color.b;
    out[3] = center.x;
    out[4] = center.y;
    out[5] = radius;
    m_dispatcher.call<void>("drawCircle");
}

// Floats 0 to 5 match DrawCircle's layout, with the axis added in 6 and 7.
void peJsWorld::DrawSolidCircle(const peVec2& center, float32 radius, const peVec2& axis,
                                const peColor& color)
{
    float* out = peJsScratch();
    out[0] = color.r;
    out[1] = color.g;
    out[2] = color.b;
    out[3] = center.x;
    out[4] = center.y;
    out[5] = radius;
    out[6] = axis.x;
    out[7] = axis.y;
    m_dispatcher.call<void>("drawSolidCircle");
}

void peJsWorld::DrawSegment(const peVec2& p1, const peVec2& p2, const peColor& color)
{
    float* out = peJsScratch();
    out[0] = color.r;
    out[1] = color.g;
    out[2] = color.b;
    out[3] = p1.x;
    out[4] = p1.y;
    out[5] = p2.x;
    out[6] = p2.y;
    m_dispatcher.call<void>("drawSegment");
}

// No colour comes with a transform, so the position starts at float 0 instead of 3.
void peJsWorld::DrawTransform(const peTransform& xf)
{
    float* out = peJsScratch();
    out[0] = xf.p.x;
    out[1] = xf.p.y;
    out[2] = xf.q.c;
    out[3] = xf.q.s;
    m_dispatcher.call<void>("drawTransform");
}

// Attach has made this object the world's drawer, so the Draw overrides above run, and the
// dispatcher is called, before this returns. The flags stay set until the next Draw.
void peJsWorld::Draw(uint32 flags)
{
    SetFlags(flags);
    m_world->DrawDebugData();
}
