#ifndef VANTOR_TRAJECTORIES_H
#define VANTOR_TRAJECTORIES_H

#include "app/framework/Test.h"
#include "engine/dynamics/peWorldCallbacks.h"

/// The closest fixture a ray meets, passing through one body.
class TrajectoryRayCastClosestCallback : public peRayCastCallback
{
public:
    explicit TrajectoryRayCastClosestCallback(const peBody* ignoredBody)
        : m_ignoredBody(ignoredBody), m_hit(false)
    {
    }

    float32 ReportFixture(peFixture* fixture, const peVec2& point, const peVec2& normal,
                          float32 fraction) override;

    const peBody* m_ignoredBody;
    bool m_hit;
    peVec2 m_point;  ///< world, metres
    peVec2 m_normal; ///< world, unit
};

/// Flight paths predicted step for step as the world integrates them at 60 Hz: each step's
/// velocity is v + h·g and its position x + h·v.
namespace Trajectory
{
/// The position after n steps from point with launch velocity (m/s) under gravity (m/s²).
peVec2 PointAfter(const peVec2& point, const peVec2& velocity, const peVec2& gravity, float32 n);

/// The highest point's height reached from point with velocity; the launch height when the
/// launch goes downwards.
float32 ApexHeight(const peVec2& point, const peVec2& velocity, const peVec2& gravity);

/// The upward launch speed (m/s) whose apex lies height metres above the launch point; 0 for
/// a height of 0 or less.
float32 VerticalSpeedForHeight(float32 height, const peVec2& gravity);
} // namespace Trajectory

/// A launcher whose predicted path is drawn until it meets a fixture, with its apex, and a
/// computer-controlled projectile that solves for the launch velocity that reaches a target.
class vantor_Trajectories : public Test
{
public:
    enum
    {
        e_pathSteps = 300
    };

    /// The predicted path's vertices: the launch point, one point per step, and the hit
    /// point last when the path meets a fixture.
    struct Path
    {
        peVec2 points[e_pathSteps];
        int32 count;
        bool hit;
    };

    vantor_Trajectories();

    void Step(Settings* settings) override;
    void Keyboard(unsigned char key) override;
    void KeyboardUp(unsigned char key) override { peNotUsed(key); }

    /// Where and how fast the player projectile leaves the launcher.
    peVec2 GetLaunchPoint() const;
    peVec2 GetLaunchVelocity() const;

    /// The player projectile's path from the launcher as it stands now, up to the first
    /// fixture other than the projectile's own.
    void PredictPath(Path* path) const;

    /// The launch velocity (m/s) with which the computer's projectile reaches the target.
    peVec2 GetComputerLaunchVelocity() const;

    peBody* GetLauncher() const { return m_launcher; }
    peBody* GetPlayerProjectile() const { return m_playerProjectile; }
    peBody* GetComputerProjectile() const { return m_computerProjectile; }
    peBody* GetTarget() const { return m_target; }
    bool IsPlayerFiring() const { return m_playerFiring; }
    bool IsComputerFiring() const { return m_computerFiring; }
    float32 GetLaunchSpeed() const { return m_launchSpeed; }

    static Test* Create() { return new vantor_Trajectories; }

private:
    peBody* m_launcher;
    peBody* m_playerProjectile;
    peBody* m_computerProjectile;
    peBody* m_target;
    bool m_playerFiring;
    bool m_computerFiring;
    float32 m_launchSpeed; ///< m/s
};

#endif
