#ifndef BREAKABLE_H
#define BREAKABLE_H

#include "app/framework/Test.h"
#include "engine/collision/pePolygonShape.h"

/// Two boxes joined as one body that splits in two on the first hard impact anywhere in the
/// world. Both halves keep the motion the body had before that impact.
class Breakable : public Test
{
public:
    /// A contact normal impulse above this (N·s) breaks the body.
    static constexpr float32 breakImpulse = 40.0f;

    Breakable();

    void PostSolve(peContact* contact, const peContactImpulse* impulse) override;
    void Step(Settings* settings) override;
    void WorldRestored() override;

    /// The body the two halves start on; it keeps the first half after the break.
    peBody* GetBreakableBody() const { return m_body1; }
    /// The fixture of the second half, on the breakable body until the break, then on the
    /// body made for it.
    peFixture* GetSecondPiece() const { return m_piece2; }
    bool IsBroken() const { return m_broken; }

    static Test* Create() { return new Breakable; }

private:
    void Break();

    peBody* m_body1;
    pePolygonShape m_shape1;
    pePolygonShape m_shape2;
    peFixture* m_piece1;
    peFixture* m_piece2;
    // The velocities of the last step before the impact, so that the impact does not slow
    // the halves.
    peVec2 m_velocity;
    float32 m_angularVelocity;
    bool m_break;
    bool m_broken;
};

#endif
