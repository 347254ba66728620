/*
 * Predicts and draws the flight of a projectile from a launcher the user can turn, and fires a
 * second projectile at a movable target. The Trajectory functions use closed forms of the world's
 * step-by-step integration, so prediction and flight agree without simulating ahead. Step holds
 * each projectile that is not firing at its start, draws the predictions and then runs the base
 * step. Keyboard launches with the same launch point and velocity functions that the drawing uses,
 * and the two firing flags tell Step which bodies to leave alone.
 */
#include "app/scenes/vantor_Trajectories.h"

#include "app/framework/SceneKit.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"

#include <cmath>

namespace
{
// The step length of a 60 Hz world and its square, as the prediction takes them; the
// prediction holds only while the world steps at 60 Hz.
const float32 stepFactor = 0.016666668f;
const float32 stepSquared = 0.00027777781f;

// Where the computer's projectile waits and starts from.
const peVec2 computerStart(15.0f, 5.0f);

peVec2 StepGravity(const peVec2& gravity)
{
    return stepSquared * gravity;
}

// The definition keeps only a pointer to the shape, so the caller's shape must live until
// CreateFixture has run.
peFixtureDef ProjectileFixture(const peShape* shape)
{
    peFixtureDef fd;
    fd.shape = shape;
    fd.density = 1.0f;
    fd.friction = 0.95f;
    return fd;
}

// A parked projectile floats without turning; Step moves it to its launch point. Its
// velocity is kept until then.
void ParkProjectile(peBody* projectile)
{
    projectile->SetGravityScale(0.0f);
    projectile->SetAngularVelocity(0.0f);
}

// Undoes ParkProjectile: gravity goes back to full scale, which the prediction assumes, and the
// new velocity replaces whatever the parked body still carried.
void LaunchProjectile(peBody* projectile, const peVec2& position, float32 angle,
                      const peVec2& velocity)
{
    projectile->SetAwake(true);
    projectile->SetGravityScale(1.0f);
    projectile->SetAngularVelocity(0.0f);
    projectile->SetTransform(position, angle);
    projectile->SetLinearVelocity(velocity);
}
} // namespace

float32 TrajectoryRayCastClosestCallback::ReportFixture(peFixture* fixture, const peVec2& point,
                                                        const peVec2& normal, float32 fraction)
{
    if (fixture->GetBody() == m_ignoredBody)
    {
        // -1 makes the ray go on as if this fixture were not there.
        return -1.0f;
    }
    m_hit = true;
    m_point = point;
    m_normal = normal;
    // Returning the fraction cuts the ray off at this hit. Later reports can then only be nearer,
    // so the last one stored is the closest.
    return fraction;
}

peVec2 Trajectory::PointAfter(const peVec2& point, const peVec2& velocity, const peVec2& gravity,
                              float32 n)
{
    peVec2 stepVelocity = stepFactor * velocity;
    // Gravity acts before each move, so step k covers v + k·g in per-step units, and the sum over
    // n steps is n·v + (n² + n)/2 · g. With 10 m/s upwards, gravity -10 and n = 2 this is 0.3333 -
    // 0.0083 = 0.325 m.
    return point + n * stepVelocity + 0.5f * (n * n + n) * StepGravity(gravity);
}

float32 Trajectory::ApexHeight(const peVec2& point, const peVec2& velocity, const peVec2& gravity)
{
    if (velocity.y < 0.0f)
    {
        return point.y;
    }
    float32 stepVelocity = stepFactor * velocity.y;
    float32 stepGravity = StepGravity(gravity).y;
    // The step after which the next one would add no height. For 10 m/s and gravity -10, n = 60 -
    // 1 = 59 and the rise is 9.833 - 4.917 = 4.917 m, a little under the 5 m of continuous motion.
    // Gravity has to point down, since it is the divisor.
    float32 n = -stepVelocity / stepGravity - 1.0f;
    return point.y + n * stepVelocity + 0.5f * (n * n + n) * stepGravity;
}

float32 Trajectory::VerticalSpeedForHeight(float32 height, const peVec2& gravity)
{
    if (height <= 0.0f)
    {
        return 0.0f;
    }

    // The apex step count solves h = -(n² + n)/2 · sg.y in the step velocity.
    float32 a = 0.5f / StepGravity(gravity).y;
    float32 b = 0.5f;
    float32 c = height;
    // With gravity pointing down a is negative and the height positive, so d is positive and the
    // roots have opposite signs.
    float32 d = b * b - 4.0f * a * c;
    float32 s1 = (-b - sqrtf(d)) / (2.0f * a);
    float32 s2 = (-b + sqrtf(d)) / (2.0f * a);
    // Takes the upward root. A height of 4.917 m under gravity -10 gives a = -180, d = 3540.25 and
    // s1 = 60/360 = 0.1667 per step, which is 10 m/s again: the inverse of ApexHeight.
    float32 stepVelocity = s1 < 0.0f ? s2 : s1;
    return stepVelocity * 60.0f;
}

vantor_Trajectories::vantor_Trajectories()
{
    {
        AddRoomWalls(m_ground, 0.2f);

        pePolygonShape box;
        peFixtureDef fd;
        fd.shape = &box;
        fd.density = 0.0f;
        fd.friction = 0.95f;
        box.SetAsBox(1.5f, 0.25f, peVec2(3.0f, 35.0f), 0.0f);
        m_ground->CreateFixture(&fd);
        box.SetAsBox(1.5f, 0.25f, peVec2(13.0f, 30.0f), 0.0f);
        m_ground->CreateFixture(&fd);
    }

    {
        // Kinematic, so neither gravity nor a hit moves the target; the m key places it.
        m_target = MakeBody(m_world, pe_kinematicBody, peVec2(11.0f, 22.0f));

        pePolygonShape triangle;
        peFixtureDef fd;
        fd.shape = &triangle;
        fd.density = 0.0f;
        fd.friction = 0.95f;

        peVec2 vertices[3];
        // The target is a V with its point down and its two upper ends level with the body's
        // origin. That outline is not convex, so it is made of two triangles mirrored about x = 0.
        vertices[0].Set(0.0f, -0.5f);
        vertices[1].Set(0.25f, 0.0f);
        vertices[2].Set(0.0f, -0.25f);
        triangle.Set(vertices, 3);
        m_target->CreateFixture(&fd);

        vertices[1].Set(-0.25f, 0.0f);
        triangle.Set(vertices, 3);
        m_target->CreateFixture(&fd);
    }

    {
        m_launcher = MakeBody(m_world, pe_dynamicBody, peVec2(-15.0f, 5.0f));
        AddCircle(m_launcher, 2.0f, 1.0f, 0.95f);

        // A motor at speed 0 holds the launcher against anything but a drag.
        peRevoluteJointDef jd;
        jd.bodyA = m_ground;
        jd.bodyB = m_launcher;
        jd.localAnchorA.Set(-15.0f, 5.0f);
        jd.localAnchorB.Set(0.0f, 0.0f);
        jd.enableMotor = true;
        jd.motorSpeed = 0.0f;
        jd.maxMotorTorque = 250.0f;
        m_world->CreateJoint(&jd);
    }

    {
        pePolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        peFixtureDef fd = ProjectileFixture(&box);
        // A provisional place: neither projectile is firing yet, so the first Step moves both to
        // their start points.
        m_playerProjectile = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, -5.0f));
        m_playerProjectile->CreateFixture(&fd);

        peCircleShape circle;
        circle.m_radius = 0.25f;
        fd = ProjectileFixture(&circle);
        m_computerProjectile = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, -5.0f));
        m_computerProjectile->CreateFixture(&fd);

        m_playerProjectile->SetGravityScale(0.0f);
        m_computerProjectile->SetGravityScale(0.0f);
    }

    m_playerFiring = false;
    m_computerFiring = false;
    m_launchSpeed = 10.0f;
    // The target's own position, so pressing m before the pointer has moved leaves the target
    // where it is.
    m_cursorWorld.Set(11.0f, 22.0f);
}

peVec2 vantor_Trajectories::GetLaunchPoint() const
{
    // 3 m from the centre of a launcher of radius 2, which leaves room for the 1 m box at any
    // angle.
    return m_launcher->GetWorldPoint(peVec2(3.0f, 0.0f));
}

peVec2 vantor_Trajectories::GetLaunchVelocity() const
{
    return m_launcher->GetWorldVector(peVec2(m_launchSpeed, 0.0f));
}

void vantor_Trajectories::PredictPath(Path* path) const
{
    peVec2 start = GetLaunchPoint();
    peVec2 velocity = GetLaunchVelocity();
    peVec2 gravity = m_world->GetGravity();

    path->points[0] = start;
    path->count = 1;
    path->hit = false;

    peVec2 previous = start;
    // The start and at most 299 steps fill the array exactly, just under 5 seconds of flight.
    for (int32 n = 1; n < e_pathSteps; ++n)
    {
        peVec2 point = Trajectory::PointAfter(start, velocity, gravity, float32(n));

        // A fresh callback for each segment, so its hit flag starts false. The projectile is
        // ignored because it usually sits right at the path's start.
        TrajectoryRayCastClosestCallback callback(m_playerProjectile);
        // Casting from the previous point to this one tests the whole stretch, so a thin fixture
        // between two step points is not missed.
        m_world->RayCast(&callback, previous, point);
        if (callback.m_hit)
        {
            path->points[path->count++] = callback.m_point;
            path->hit = true;
            return;
        }

        path->points[path->count++] = point;
        previous = point;
    }
}

// Chooses the vertical speed whose apex lies just above the target, then the horizontal speed that
// covers the distance in the same number of steps. With the target at (11, 22) and gravity -10 the
// height is 17.26, vy about 18.7, the apex comes after about 111 steps, and vx is -3.75 / 111 ·
// 60, about -2.0.
peVec2 vantor_Trajectories::GetComputerLaunchVelocity() const
{
    peVec2 gravity = m_world->GetGravity();
    peVec2 target = m_target->GetPosition();

    // Just over the target's top, beside its tip on the side away from the wall.
    float32 height = target.y + 0.26f - computerStart.y;
    float32 vy = Trajectory::VerticalSpeedForHeight(height, gravity);
    float32 aimX = target.x > 15.0f ? target.x - 0.25f : target.x + 0.25f;
    // The same step count as in ApexHeight, so the projectile is above the aim point at the moment
    // it stops rising.
    float32 stepsToApex = -(vy / 60.0f) / StepGravity(gravity).y - 1.0f;
    float32 vx = (aimX - computerStart.x) / stepsToApex * 60.0f;
    return peVec2(vx, vy);
}

void vantor_Trajectories::Step(Settings* settings)
{
    peVec2 launchPoint = GetLaunchPoint();

    if (!m_playerFiring)
    {
        // Repeated each frame so that the waiting projectile follows the launcher while it is
        // dragged round.
        m_playerProjectile->SetTransform(launchPoint, m_launcher->GetAngle());
    }

    // Every other vertex closes a segment, so the path shows dashed.
    Path path;
    PredictPath(&path);
    const peColor yellow(1.0f, 1.0f, 0.0f);
    for (int32 i = 0; i + 1 < path.count; i += 2)
    {
        m_renderer->DrawSegment(path.points[i], path.points[i + 1], yellow);
    }

    if (path.hit)
    {
        m_renderer->DrawPoint(path.points[path.count - 1], 5.0f, peColor(0.0f, 1.0f, 1.0f));
    }
    m_renderer->DrawPoint(m_playerProjectile->GetPosition(), 5.0f, peColor(0.0f, 1.0f, 0.0f));

    // The height of free flight: the line does not drop when the path meets a fixture before its
    // apex.
    float32 apex = Trajectory::ApexHeight(launchPoint, GetLaunchVelocity(), m_world->GetGravity());
    const peColor white(1.0f, 1.0f, 1.0f);
    m_renderer->DrawShadedSegment(peVec2(-20.0f, apex), white, peVec2(20.0f, apex), white, 0.5f);

    peVec2 preview = GetComputerLaunchVelocity();
    m_renderer->DrawShadedSegment(computerStart, peColor(1.0f, 0.0f, 0.0f),
                                  computerStart + 0.1f * preview, peColor(0.0f, 1.0f, 0.0f), 1.0f);

    if (!m_computerFiring)
    {
        m_computerProjectile->SetTransform(computerStart, 0.0f);
    }

    Test::Step(settings);

    DrawTextLine("Rotate the circle on the left to change launch direction");
    DrawTextLine("Use a/s to change the launch speed");
    DrawTextLine("Use q/w to launch and reset the projectile");
    m_textRow += 15;
    DrawTextLine("Use d/f to launch and reset the computer controlled projectile");
    DrawTextLine("Hold down m and use the left mouse button to move the computer's target");
}

void vantor_Trajectories::Keyboard(unsigned char key)
{
    switch (key)
    {
    case 'a':
        // Scaling keeps the speed above 0 however often s is pressed. One press of a takes 10 m/s
        // to 10.2.
        m_launchSpeed *= 1.02f;
        break;
    case 's':
        m_launchSpeed *= 0.98f;
        break;
    case 'q':
        LaunchProjectile(m_playerProjectile, GetLaunchPoint(), m_launcher->GetAngle(),
                         GetLaunchVelocity());
        m_playerFiring = true;
        break;
    case 'w':
        ParkProjectile(m_playerProjectile);
        // With the flag cleared, the next Step puts the projectile back at the launcher.
        m_playerFiring = false;
        break;
    case 'd':
        // The velocity is solved once, at the key press; moving the target later does not steer a
        // projectile in flight.
        LaunchProjectile(m_computerProjectile, computerStart, 0.0f, GetComputerLaunchVelocity());
        m_computerFiring = true;
        break;
    case 'f':
        ParkProjectile(m_computerProjectile);
        m_computerFiring = false;
        break;
    case 'm':
        m_target->SetTransform(m_cursorWorld, 0.0f);
        break;
    default:
        break;
    }
}
