#ifndef PE_JS_WORLD_H
#define PE_JS_WORLD_H

#include "engine/dynamics/peDraw.h"
#include "engine/dynamics/peWorldCallbacks.h"

#include <emscripten/val.h>

#include <cstdint>
#include <string>

class peWorld;

/// Engine objects cross into JavaScript as their addresses; the package's own JavaScript keeps
/// the map from address to handle and never passes an address it has seen destroyed.
using peJsAddress = uint32_t;

/// The floats a call hands back beyond its return value (vectors, whole body states). The
/// JavaScript side reads them through a view of the module's memory right after the call.
float* peJsScratch();
constexpr int32 peJsScratchFloats = 64;

/// One world as JavaScript sees it: the engine world and the listeners that carry its callbacks
/// to a JavaScript object. Every callback goes to one method of that object (the package's
/// dispatcher), which finds the user's handles and catches what the user's functions throw, so
/// no JavaScript exception ever unwinds through the engine.
class peJsWorld : public peDestructionListener,
                  public peContactFilter,
                  public peContactListener,
                  public peDraw
{
public:
    /// An empty world with gravity (m/s²); dispatcher receives the callbacks.
    peJsWorld(float32 gravityX, float32 gravityY, emscripten::val dispatcher);
    ~peJsWorld() override;

    peJsWorld(const peJsWorld&) = delete;
    peJsWorld& operator=(const peJsWorld&) = delete;

    /// Replaces the world with the one the document describes; false (the world unchanged)
    /// when the reader makes none. The reader's notes go to standard output.
    bool Load(const std::string& text);
    /// The whole world as a document; decimal numbers or exact hexadecimal bit patterns; strict
    /// leaves out the comments JSON.parse refuses.
    std::string Save(bool decimalFloats, bool strict);

    peWorld* World() { return m_world; }
    peJsAddress Address() const;

    /// Which callbacks reach the dispatcher (bits of the Callback enum). Without any contact
    /// callback the world gets no listener and without a filter no filter of ours, so it steps
    /// as a world without them does natively (no virtual call per contact, no impulse reports).
    void SetCallbacks(uint32 mask);

    enum Callback : uint32
    {
        e_begin = 1,
        e_end = 2,
        e_preSolve = 4,
        e_postSolve = 8,
        e_filter = 16
    };

    // peDestructionListener: always on, so that the handles of implicitly destroyed joints and
    // fixtures are retired before their memory goes.
    void SayGoodbye(peJoint* joint) override;
    void SayGoodbye(peFixture* fixture) override;

    // peContactFilter.
    bool ShouldCollide(peFixture* fixtureA, peFixture* fixtureB) override;

    // peContactListener.
    void BeginContact(peContact* contact) override;
    void EndContact(peContact* contact) override;
    void PreSolve(peContact* contact, const peManifold* oldManifold) override;
    void PostSolve(peContact* contact, const peContactImpulse* impulse) override;

    // peDraw: every primitive goes to the dispatcher with its floats in the scratch floats.
    void DrawPolygon(const peVec2* vertices, int32 count, const peColor& color) override;
    void DrawSolidPolygon(const peVec2* vertices, int32 count, const peColor& color) override;
    void DrawCircle(const peVec2& center, float32 radius, const peColor& color) override;
    void DrawSolidCircle(const peVec2& center, float32 radius, const peVec2& axis,
                         const peColor& color) override;
    void DrawSegment(const peVec2& p1, const peVec2& p2, const peColor& color) override;
    void DrawTransform(const peTransform& xf) override;

    /// Draws the world through the dispatcher with the given peDraw flags.
    void Draw(uint32 flags);

private:
    /// Sets the engine's hooks on m_world for the callbacks asked for.
    void Attach();
    void SendPolygon(const char* method, const peVec2* vertices, int32 count, const peColor& color);

    peWorld* m_world;
    emscripten::val m_dispatcher;
    uint32 m_callbacks;
};

#endif
