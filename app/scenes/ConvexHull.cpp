/*
 * Shows the hull of a set of random points and rebuilds it from m_points on every Step. Because no
 * hull is stored, Generate only has to replace the points, whether a key or the automatic mode
 * calls it.
 */
#include "app/scenes/ConvexHull.h"

#include "app/framework/SceneKit.h"

ConvexHull::ConvexHull()
{
    Generate();
    m_auto = false;
}

void ConvexHull::Generate()
{
    // Clamping puts some points on the border, several of them often on one line.
    const peVec2 lower(-8.0f, -8.0f);
    const peVec2 upper(8.0f, 8.0f);
    for (peVec2& point : m_points)
    {
        // Values run from -10 to 10 but the limit is 8, so an x of 9.3 becomes 8.
        float32 x = 10.0f * RandomFloat(-1.0f, 1.0f);
        float32 y = 10.0f * RandomFloat(-1.0f, 1.0f);
        point = peClamp(peVec2(x, y), lower, upper);
    }
}

void ConvexHull::Keyboard(unsigned char key)
{
    switch (key)
    {
    case 'a':
        m_auto = !m_auto;
        break;

    case 'g':
        Generate();
        break;

    default:
        break;
    }
}

void ConvexHull::Step(Settings* settings)
{
    Test::Step(settings);

    pePolygonShape hull;
    hull.Set(m_points, e_count);

    DrawTextLine("Press g to generate a new random convex hull");

    peTransform identity;
    identity.SetIdentity();
    DrawPolygonOutline(m_renderer, hull, identity, peColor(0.9f, 0.9f, 0.9f));

    for (int32 i = 0; i < e_count; ++i)
    {
        m_renderer->DrawPoint(m_points[i], 2.0f, peColor(0.9f, 0.5f, 0.5f));
        m_renderer->DrawString(m_points[i] + peVec2(0.05f, 0.05f), "%d", i);
    }

    // Done after drawing, so the hull and the numbered points on screen belong to the same set;
    // the new points appear in the next frame.
    if (m_auto)
    {
        Generate();
    }
}
