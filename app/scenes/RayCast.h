#ifndef RAY_CAST_H
#define RAY_CAST_H

#include "app/framework/SceneKit.h"
#include "app/framework/Test.h"
#include "engine/dynamics/peWorldCallbacks.h"

// Every callback ignores the fixtures of the first triangle (shape index 0): their bodies'
// user data points at a 0.

/// The one hit that the closest and any modes keep.
class RayCastHitCallback : public peRayCastCallback
{
public:
    /// Stores the hit unless the fixture is ignored; false when it is.
    bool Keep(peFixture* fixture, const peVec2& point, const peVec2& normal);

    bool m_hit = false;
    peVec2 m_point = peVec2(0.0f, 0.0f);
    peVec2 m_normal = peVec2(0.0f, 0.0f);
    peFixture* m_fixture = nullptr;
};

/// Keeps the nearest hit: each hit clips the ray to its fraction.
class RayCastClosestCallback : public RayCastHitCallback
{
public:
    float32 ReportFixture(peFixture* fixture, const peVec2& point, const peVec2& normal,
                          float32 fraction) override;
};

/// Stops at the first hit the world finds, which need not be the nearest.
class RayCastAnyCallback : public RayCastHitCallback
{
public:
    float32 ReportFixture(peFixture* fixture, const peVec2& point, const peVec2& normal,
                          float32 fraction) override;
};

/// Keeps the first e_maxCount hits in the order the world finds them, without clipping.
class RayCastMultipleCallback : public peRayCastCallback
{
public:
    enum
    {
        e_maxCount = 3
    };

    float32 ReportFixture(peFixture* fixture, const peVec2& point, const peVec2& normal,
                          float32 fraction) override;

    peVec2 m_points[e_maxCount];
    peVec2 m_normals[e_maxCount];
    peFixture* m_fixtures[e_maxCount];
    int32 m_count = 0;
};

/// A ray turning about (0, 10) over static shapes dropped with the keys 1 to 5, cast through
/// the world in one of three modes.
class RayCast : public Test
{
public:
    enum Mode
    {
        e_closest = 0,
        e_any = 1,
        e_multiple = 2
    };

    /// The hits of the last frame, as drawn.
    struct Hits
    {
        int32 count;
        peVec2 points[RayCastMultipleCallback::e_maxCount];
        peVec2 normals[RayCastMultipleCallback::e_maxCount];
        peFixture* fixtures[RayCastMultipleCallback::e_maxCount];
        peVec2 p1, p2; ///< the ray of the last frame
    };

    RayCast();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;

    Mode GetMode() const { return m_mode; }
    float32 GetAngle() const { return m_angle; }
    const ShapeDropper& GetDropper() const { return m_dropper; }
    const Hits& GetHits() const { return m_hits; }

    static Test* Create() { return new RayCast; }

private:
    int32 m_userData[ShapeDropper::e_maxBodies];
    ShapeDropper m_dropper;
    float32 m_angle;
    Mode m_mode;
    Hits m_hits;
};

#endif
