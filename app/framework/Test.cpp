/*
 * Runs a scene's frame: it hands the panel settings to the physics world, steps it, then draws the
 * world, the text lines and the overlays. While the world steps it calls back into PreSolve, which
 * fills the contact buffer that DrawContactOverlays reads later in the same Step. Text passes from
 * DrawTextLine through WrapTextLine to DrawBackedText, with m_textRow as the shared cursor, so
 * BeginTextFrame belongs before a frame's first line. Mouse calls create and release the drag
 * joint or aim a bomb, and the destruction listener clears those pointers when the world removes
 * the objects behind them.
 */
#include "app/framework/Test.h"

#include "app/framework/SceneKit.h"
#include "app/framework/Settings.h"
#include "engine/dynamics/contacts/peContact.h"
#include "engine/dynamics/joints/peMouseJoint.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
RendererFactory* s_rendererFactory = nullptr;

} // namespace

const ProfileField g_profileFields[8] = {
    {&peProfile::step, "step"},
    {&peProfile::collide, "collide"},
    {&peProfile::solve, "solve"},
    {&peProfile::solveInit, "solve init"},
    {&peProfile::solveVelocity, "solve velocity"},
    {&peProfile::solvePosition, "solve position"},
    {&peProfile::solveTOI, "solveTOI"},
    {&peProfile::broadphase, "broad-phase"},
};

void AccumulateProfile(const peProfile& profile, peProfile* peak, peProfile* sum)
{
    for (const ProfileField& field : g_profileFields)
    {
        peak->*field.value = peMax(peak->*field.value, profile.*field.value);
        sum->*field.value += profile.*field.value;
    }
}

void ApplySolverChoice(const Settings& settings, peWorld* world)
{
    peSolverSettings solver = world->GetSolverSettings();
    // Any value other than 0 picks the soft-step solver. The sub-step count is stored for both
    // kinds, and a 0 from the panel becomes 1.
    solver.kind = settings.solver != 0 ? peSolverKind::softStep : peSolverKind::sequentialImpulse;
    solver.subSteps = peClamp(settings.subSteps, 1, pe_solverIterationLimit);
    world->SetSolverSettings(solver);
}

void Test::ApplyWorldSettings(const Settings& settings)
{
    m_world->SetWarmStarting(settings.warmStarting > 0);
    m_world->SetContinuousPhysics(settings.timeOfImpact > 0);
    m_world->SetSubStepping(settings.subStepping > 0);
    ApplySolverChoice(settings, m_world);
    m_world->SetWorkerCount(settings.workerCount);
}

void DestructionListener::SayGoodbye(peJoint* joint)
{
    // The world destroys this joint together with one of its bodies. Without the reset, MouseMove
    // and Step would use a dead pointer and MouseUp would destroy the joint a second time.
    if (test->m_dragJoint == joint)
    {
        test->m_dragJoint = nullptr;
    }
    else
    {
        test->JointDestroyed(joint);
    }
}

void DestructionListener::SayGoodbye(peFixture* fixture)
{
    if (fixture->GetBody() == test->m_bombBody)
    {
        test->m_bombBody = nullptr;
    }
}

bool QueryCallback::ReportFixture(peFixture* fixture)
{
    peBody* body = fixture->GetBody();
    // Overlapping the query box is not enough, so TestPoint checks the shape itself. Returning
    // false ends the query: among overlapping bodies the first one reported is taken.
    if (body->GetType() == pe_dynamicBody && fixture->TestPoint(m_point))
    {
        m_fixture = fixture;
        return false;
    }
    return true;
}

void Test::SetRendererFactory(RendererFactory* factory)
{
    s_rendererFactory = factory;
}

// Runs before the constructor of a derived scene, so the world, its listeners and the ground body
// exist when the scene starts to build. The renderer is made first because SetDebugDraw needs it.
Test::Test()
{
    m_renderer = s_rendererFactory != nullptr ? s_rendererFactory() : new HeadlessDebugDraw;
    m_world = new peWorld(peVec2(0.0f, -10.0f));
    m_bombBody = nullptr;
    m_textRow = 30;
    m_dragJoint = nullptr;
    m_contactCount = 0;
    m_goodbyeListener.test = this;
    m_world->SetDestructionListener(&m_goodbyeListener);
    m_world->SetContactListener(this);
    m_world->SetDebugDraw(m_renderer);
    m_bombAnchor.SetZero();
    m_bombAiming = false;
    m_cursorWorld.SetZero();
    m_stepsTaken = 0;
    m_frameMilliseconds = 0.0f;

    peBodyDef bd;
    m_ground = m_world->CreateBody(&bd);

    memset(&m_peakProfile, 0, sizeof(peProfile));
    memset(&m_sumProfile, 0, sizeof(peProfile));
    memset(&m_lastProfile, 0, sizeof(peProfile));
}

Test::~Test()
{
    // The world keeps a pointer to the renderer, so it goes first.
    delete m_world;
    m_world = nullptr;
    delete m_renderer;
    m_renderer = nullptr;
}

int32 TextColumnsFrom(int32 x, int32 viewWidth)
{
    // From column 5 in a view 800 pixels wide this gives (800 - 5 - 4) / 8 = 98 characters. A view
    // 60 wide gives 6, which is raised to 8.
    return peMax(e_minTextColumns, (viewWidth - x - e_textRightMargin) / e_textCharWidth);
}

// The last space within take characters of text that follows mark and keeps at least half
// the row before it, or 0.
static int32 BreakAfter(const char* text, int32 take, char mark)
{
    // The scan starts one past the row, at text[take], because a space there lets the whole row
    // stand; the caller makes sure that more text follows. With take = 20 it tries 20 down to 11,
    // so a break never leaves less than half a row.
    for (int32 i = take; i > take / 2; --i)
    {
        if (text[i] == ' ' && text[i - 1] == mark)
        {
            return i;
        }
    }
    return 0;
}

// Rows are offsets into text; nothing is copied. With 10 columns, "a = 1, b = 2, c" breaks after
// the first comma: row 0 starts at 0 with length 6, the space at 6 is skipped, and row 1 starts at
// 7 with length 8, which just fills the 10 - 2 columns left for a continuation. The column count
// has to exceed e_textWrapIndent, or continuations would have no room.
int32 WrapTextLine(const char* text, int32 columns, int32 starts[], int32 lengths[],
                   int32 capacity)
{
    int32 length = int32(strlen(text));
    int32 count = 0;
    int32 at = 0;
    int32 room = columns;
    while (at < length && count < capacity)
    {
        int32 take = peMin(room, length - at);
        if (at + take < length)
        {
            // Break after the last comma that keeps at least half the row, so that key
            // lists ("hz up = e") stay whole, else after an equals sign ("label = value"),
            // else after the last space; a word longer than a row is cut.
            int32 space = take;
            while (space > 0 && text[at + space] != ' ')
            {
                --space;
            }
            int32 preferred = BreakAfter(text + at, take, ',');
            if (preferred == 0)
            {
                preferred = BreakAfter(text + at, take, '=');
            }
            if (preferred > 0)
            {
                take = preferred;
            }
            else if (space > 0)
            {
                take = space;
            }
        }
        // Trailing spaces are trimmed so that the backing band ends with the text. At least one
        // character stays, so the position moves forward with the row.
        while (take > 1 && text[at + take - 1] == ' ')
        {
            --take;
        }
        starts[count] = at;
        lengths[count] = take;
        ++count;
        at += take;
        while (at < length && text[at] == ' ')
        {
            ++at;
        }
        room = columns - e_textWrapIndent;
    }
    return count;
}

void Test::DrawTextLine(const char* format, ...)
{
    char buffer[DebugDraw::e_textCapacity + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (int32(m_sceneText.size()) < e_maxSceneTextLines)
    {
        m_sceneText.emplace_back(buffer);
    }
    DrawWrappedText(m_textRow, buffer);
}

void Test::BeginTextFrame(int32 row)
{
    m_textRow = row;
    m_sceneText.clear();
}

void Test::DrawWrappedText(int32 row, const char* text)
{
    int32 viewWidth, viewHeight;
    m_renderer->GetViewSize(&viewWidth, &viewHeight);
    const int32 capacity = DebugDraw::e_textCapacity;
    int32 starts[capacity];
    int32 lengths[capacity];
    // A renderer that does not wrap gets room for the longest line DrawTextLine can build, so the
    // text stays in one row. The arrays hold e_textCapacity rows, which is enough because a row
    // takes at least one character.
    int32 columns = m_renderer->WrapsText() ? TextColumnsFrom(e_textColumn, viewWidth) : capacity;
    int32 count = WrapTextLine(text, columns, starts, lengths, capacity);
    for (int32 i = 0; i < count; ++i)
    {
        int32 x = e_textColumn + (i > 0 ? e_textWrapIndent * e_textCharWidth : 0);
        DrawBackedText(x, row + i * e_textRowHeight, text + starts[i], lengths[i]);
    }
    // Empty text still uses up a row. The maximum keeps the cursor from moving back: the paused
    // line, drawn late at row 30 with the cursor already at 75, leaves it at 75 instead of 45.
    m_textRow = peMax(m_textRow, row + peMax(count, 1) * e_textRowHeight);
}

// A dark translucent band under the text keeps it readable where it crosses bodies; over the
// black background it does not show.
void Test::DrawBackedText(int32 x, int32 baseline, const char* text, int32 length)
{
    if (length <= 0)
    {
        return;
    }
    // For 10 characters at x = 5, baseline 30, the band covers x from 3 to 87 and y from 19 to 34.
    // The next row's band starts at 34, so the bands of neighbouring rows meet without overlap.
    m_renderer->DrawViewRect(float32(x - 2), float32(baseline - 11),
                             float32(length * e_textCharWidth + 4), float32(e_textRowHeight),
                             peColor(0.0f, 0.0f, 0.0f), e_textBackingAlpha);
    // The row is a slice of a longer string and may have no zero at its end, so the length goes in
    // as the precision.
    m_renderer->DrawString(x, baseline, "%.*s", int(length), text);
}

void Test::DrawTitle(int32 x, int32 y, const char* text)
{
    DrawBackedText(x, y, text, int32(strlen(text)));
}

void Test::Step(Settings* settings)
{
    float32 timeStep = settings->stepHertz > 0.0f ? 1.0f / settings->stepHertz : 0.0f;

    // The paused line keeps the first row but is drawn after the world, so that bodies do
    // not cover it.
    int32 pausedRow = -1;
    if (settings->paused)
    {
        if (settings->stepOnce)
        {
            // Uses up the request while timeStep keeps its length, so the paused world moves by a
            // single step.
            settings->stepOnce = 0;
        }
        else
        {
            timeStep = 0.0f;
        }
        pausedRow = m_textRow;
        m_textRow += e_textRowHeight;
    }

    uint32 flags = 0;
    // The products are added, so these settings have to be 0 or 1; a 2 would set some other bit.
    flags += settings->showShapes * peDraw::e_shapeBit;
    flags += settings->showJoints * peDraw::e_jointBit;
    flags += settings->showBoxes * peDraw::e_aabbBit;
    flags += settings->showPairs * peDraw::e_pairBit;
    flags += settings->showCentresOfMass * peDraw::e_centerOfMassBit;
    m_renderer->SetFlags(flags);

    ApplyWorldSettings(*settings);

    m_contactCount = 0;

    m_world->Step(timeStep, settings->velocityIters, settings->positionIters);
    m_world->DrawDebugData();
    if (pausedRow >= 0)
    {
        DrawWrappedText(pausedRow, "****PAUSED****");
    }

    // Only steps that move the world count in the profile: a zero-length step leaves some
    // phase times of the last real step in place and would count them again.
    if (timeStep > 0.0f)
    {
        ++m_stepsTaken;
        m_lastProfile = m_world->GetProfile();
        AccumulateProfile(m_lastProfile, &m_peakProfile, &m_sumProfile);
        m_profileHistory.Push(m_lastProfile);
    }

    // The frame rate, smoothed over some frames so that it can be read.
    float32 frameTime = m_frameTimer.GetMilliseconds();
    m_frameTimer.Reset();
    // With an average of 16 ms, a frame of 26 ms gives 0.9 * 16 + 0.1 * 26 = 17 ms. An average of
    // 0 means no frame yet, so the first time is taken whole.
    m_frameMilliseconds =
        m_frameMilliseconds > 0.0f ? 0.9f * m_frameMilliseconds + 0.1f * frameTime : frameTime;

    // The statistics and profile lines are the framework's, not the scene's own text.
    size_t sceneTextCount = m_sceneText.size();
    if (settings->showStatistics)
    {
        DrawTextLine("bodies/contacts/joints = %d/%d/%d", m_world->GetBodyCount(),
                     m_world->GetContactCount(), m_world->GetJointCount());
        DrawTextLine("proxies/height/balance/quality = %d/%d/%d/%g", m_world->GetProxyCount(),
                     m_world->GetTreeHeight(), m_world->GetTreeBalance(),
                     double(m_world->GetTreeQuality()));
        // The default solver adds no line, so the overlay reads as it always has.
        const peSolverSettings& solver = m_world->GetSolverSettings();
        if (solver.kind == peSolverKind::softStep)
        {
            DrawTextLine("solver = %s, %d sub-steps", peSolverName(solver.kind), solver.subSteps);
        }
        DrawTextLine("workers = %d", m_world->GetWorkerCount());
        DrawTextLine("fps = %.1f, step time = %.2f ms", double(GetFramesPerSecond()),
                     double(m_lastProfile.step));
    }

    if (settings->showProfile)
    {
        float32 scale = m_stepsTaken > 0 ? 1.0f / m_stepsTaken : 0.0f;
        for (const ProfileField& field : g_profileFields)
        {
            float32 average = scale * m_sumProfile.*field.value;
            DrawTextLine("%s [ave] (max) = %5.2f [%6.2f] (%6.2f)", field.label,
                         double(m_lastProfile.*field.value), double(average),
                         double(m_peakProfile.*field.value));
        }
    }
    // Cuts off the lines the blocks above added, leaving what the scene wrote; they stay on
    // screen, since only the list shrinks.
    m_sceneText.resize(sceneTextCount);

    if (m_dragJoint != nullptr)
    {
        peVec2 p1 = m_dragJoint->GetAnchorB();
        peVec2 p2 = m_dragJoint->GetTarget();
        m_renderer->DrawPoint(p1, 4.0f, peColor(0.0f, 1.0f, 0.0f));
        m_renderer->DrawPoint(p2, 4.0f, peColor(0.0f, 1.0f, 0.0f));
        m_renderer->DrawSegment(p1, p2, peColor(0.8f, 0.8f, 0.8f));
    }

    if (m_bombAiming)
    {
        m_renderer->DrawPoint(m_bombAnchor, 4.0f, peColor(0.0f, 0.0f, 1.0f));
        m_renderer->DrawSegment(m_cursorWorld, m_bombAnchor, peColor(0.8f, 0.8f, 0.8f));
    }

    DrawContactOverlays(*settings);
    if (settings->showPairs)
    {
        DrawPairs();
    }
    if (settings->showProfile)
    {
        // Below the lines written so far: the next row's band starts 11 pixels above it.
        DrawProfileGraph(m_renderer, m_profileHistory, m_textRow - 11);
    }
}

void Test::DrawContactOverlays(const Settings& settings)
{
    if (!settings.showContactPoints && !settings.showContactForces && !settings.showFrictionForces)
    {
        return;
    }
    const float32 axisScale = 0.3f;
    for (int32 i = 0; i < m_contactCount; ++i)
    {
        const RecordedContact& point = m_contactBuffer[i];
        if (settings.showContactPoints)
        {
            if (point.state == pe_addState)
            {
                m_renderer->DrawPoint(point.position, 10.0f, peColor(0.3f, 0.95f, 0.3f));
            }
            else if (point.state == pe_persistState)
            {
                m_renderer->DrawPoint(point.position, 5.0f, peColor(0.3f, 0.3f, 0.95f));
            }

            if (settings.showContactNormals == 1)
            {
                peVec2 p1 = point.position;
                peVec2 p2 = p1 + axisScale * point.normal;
                m_renderer->DrawSegment(p1, p2, peColor(0.9f, 0.9f, 0.9f));
            }
        }

        // The force overlays stand on their own, with or without the points.
        if (settings.showContactForces)
        {
            // An impulse of 4 N·s draws a segment 1 m long.
            peVec2 p2 = point.position + e_contactForceScale * point.normalImpulse * point.normal;
            m_renderer->DrawSegment(point.position, p2, g_contactForceColor);
        }
        if (settings.showFrictionForces)
        {
            peVec2 tangent = peCross(point.normal, 1.0f);
            peVec2 p2 = point.position + e_frictionForceScale * point.tangentImpulse * tangent;
            m_renderer->DrawSegment(point.position, p2, g_frictionForceColor);
        }
    }
}

// Every contact stands for a pair the broad-phase holds: its two fat boxes overlap.
void Test::DrawPairs()
{
    for (peContact* c = m_world->GetContactList(); c != nullptr; c = c->GetNext())
    {
        peVec2 a = c->GetFixtureA()->GetAABB(c->GetChildIndexA()).GetCenter();
        peVec2 b = c->GetFixtureB()->GetAABB(c->GetChildIndexB()).GetCenter();
        m_renderer->DrawSegment(a, b, g_pairColor);
    }
}

// A scene that overrides this has to call it too, or its contacts are missing from the overlays.
void Test::PreSolve(peContact* contact, const peManifold* oldManifold)
{
    const peManifold* manifold = contact->GetManifold();
    if (manifold->pointCount == 0)
    {
        return;
    }

    pePointState state1[pe_manifoldPointCount];
    pePointState state2[pe_manifoldPointCount];
    peGetPointStates(state1, state2, oldManifold, manifold);

    peWorldManifold worldManifold;
    contact->GetWorldManifold(&worldManifold);

    for (int32 i = 0; i < manifold->pointCount && m_contactCount < e_maxContactPoints; ++i)
    {
        RecordedContact& point = m_contactBuffer[m_contactCount];
        point.fixtureA = contact->GetFixtureA();
        point.fixtureB = contact->GetFixtureB();
        point.position = worldManifold.points[i];
        point.normal = worldManifold.normal;
        // state2 describes the points of the new manifold, which i runs over; state1 belongs to
        // the old one and is not needed.
        point.state = state2[i];
        point.normalImpulse = manifold->points[i].normalImpulse;
        point.tangentImpulse = manifold->points[i].tangentImpulse;
        ++m_contactCount;
    }
}

void Test::MouseDown(const peVec2& p)
{
    m_cursorWorld = p;
    // A second press during a drag must not replace the joint, or the first one would stay in the
    // world with no pointer to it.
    if (m_dragJoint != nullptr)
    {
        return;
    }

    // A tiny box around the point finds the candidates; the point test decides.
    peAABB box;
    peVec2 d(0.001f, 0.001f);
    box.lowerBound = p - d;
    box.upperBound = p + d;

    QueryCallback callback(p);
    m_world->QueryAABB(&callback, box);

    if (callback.m_fixture != nullptr)
    {
        peBody* body = callback.m_fixture->GetBody();
        peMouseJointDef md;
        md.bodyA = m_ground;
        md.bodyB = body;
        md.target = p;
        // The limit grows with the mass: a 2 kg body gets 2000 N, so light and heavy bodies can
        // follow the cursor alike.
        md.maxForce = 1000.0f * body->GetMass();
        m_dragJoint = static_cast<peMouseJoint*>(m_world->CreateJoint(&md));
        body->SetAwake(true);
    }
}

void Test::SpawnBomb(const peVec2& p)
{
    m_bombAnchor = p;
    m_bombAiming = true;
}

void Test::CompleteBombSpawn(const peVec2& p)
{
    if (!m_bombAiming)
    {
        return;
    }

    const float32 multiplier = 30.0f;
    // Works like a slingshot: aimed at (0, 10) and released at (-1, 9), the bomb leaves (0, 10)
    // with velocity (30, 30), away from the cursor.
    peVec2 velocity = m_bombAnchor - p;
    velocity *= multiplier;
    LaunchBomb(m_bombAnchor, velocity);
    m_bombAiming = false;
}

void Test::ShiftMouseDown(const peVec2& p)
{
    m_cursorWorld = p;
    if (m_dragJoint != nullptr)
    {
        return;
    }
    SpawnBomb(p);
}

void Test::MouseUp(const peVec2& p)
{
    if (m_dragJoint != nullptr)
    {
        m_world->DestroyJoint(m_dragJoint);
        m_dragJoint = nullptr;
    }

    if (m_bombAiming)
    {
        CompleteBombSpawn(p);
    }
}

void Test::MouseMove(const peVec2& p)
{
    m_cursorWorld = p;
    if (m_dragJoint != nullptr)
    {
        m_dragJoint->SetTarget(p);
    }
}

void Test::LaunchBomb()
{
    // The shot is aimed at the origin, gravity aside: with s = 10 the bomb starts at (10, 30) with
    // velocity (-50, -150), and after 0.2 s it has moved by (-10, -30).
    float32 s = 30.0f * RandomUnit() - 15.0f;
    LaunchBomb(peVec2(s, 30.0f), peVec2(-5.0f * s, -150.0f));
}

void Test::LaunchBomb(const peVec2& position, const peVec2& velocity)
{
    if (m_bombBody != nullptr)
    {
        m_world->DestroyBody(m_bombBody);
        m_bombBody = nullptr;
    }

    m_bombBody = MakeBullet(m_world, position, velocity);
    AddCircle(m_bombBody, 0.3f, 20.0f);
}

void Test::OnWorldRestored(peBody* bomb, peMouseJoint* drag)
{
    // These are set before WorldRestored runs, so the scene's hook sees current pointers. The
    // contact count drops to 0 because the recorded contacts hold fixture pointers from before the
    // restore.
    m_bombBody = bomb;
    m_dragJoint = drag;
    m_bombAiming = false;
    m_contactCount = 0;
    WorldRestored();
}

// Compares addresses and never reads through the argument, so a pointer to a destroyed body may be
// passed. A new body at the same address would count as a match.
bool Test::HasBody(const peBody* body) const
{
    for (const peBody* b = m_world->GetBodyList(); b != nullptr; b = b->GetNext())
    {
        if (b == body)
        {
            return true;
        }
    }
    return false;
}

bool Test::HasJoint(const peJoint* joint) const
{
    for (const peJoint* j = m_world->GetJointList(); j != nullptr; j = j->GetNext())
    {
        if (j == joint)
        {
            return true;
        }
    }
    return false;
}
