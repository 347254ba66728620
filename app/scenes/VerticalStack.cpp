/*
 * Builds columns of loose boxes on static ground and lets a key shoot a body at them from the
 * left. The constructor makes all but the bullet, Keyboard replaces it on each launch, and
 * WorldRestored drops the pointer once the world no longer has that body.
 */
#include "app/scenes/VerticalStack.h"

#include "app/framework/SceneKit.h"

VerticalStack::VerticalStack()
{
    peBody* ground = MakeGround(m_world);
    AddEdge(ground, peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));
    AddEdge(ground, peVec2(20.0f, 0.0f), peVec2(20.0f, 20.0f));

    const float32 columnX[e_columnCount] = {0.0f, -10.0f, -5.0f, 5.0f, 10.0f};

    pePolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    peFixtureDef fd;
    fd.shape = &box;
    fd.density = 1.0f;
    fd.friction = 0.3f;

    for (int32 j = 0; j < e_columnCount; ++j)
    {
        for (int32 i = 0; i < e_rowCount; ++i)
        {
            // Numbers run up one column before the next: row 3 of column 2 gets 2 * 16 + 3 = 35.
            int32 n = j * e_rowCount + i;
            m_indices[n] = n;

            peBodyDef bd;
            bd.type = pe_dynamicBody;
            // The lowest box starts 0.752 - 0.5 = 0.252 above the ground, with gaps of 1.54 - 1 =
            // 0.54 between boxes.
            bd.position.Set(columnX[j], 0.752f + 1.54f * i);
            bd.userData = m_indices + n;
            m_bodies[n] = m_world->CreateBody(&bd);
            m_bodies[n]->CreateFixture(&fd);
        }
    }

    m_bullet = nullptr;
}

void VerticalStack::Keyboard(unsigned char key)
{
    if (key != ',')
    {
        return;
    }

    // Destroying the previous bullet first keeps repeated launches from piling up bodies.
    if (m_bullet != nullptr)
    {
        m_world->DestroyBody(m_bullet);
        m_bullet = nullptr;
    }

    m_bullet = MakeBullet(m_world, peVec2(-31.0f, 5.0f), peVec2(400.0f, 0.0f));
    AddCircle(m_bullet, 0.25f, 20.0f, 0.2f, 0.05f);
}

void VerticalStack::Step(Settings* settings)
{
    Test::Step(settings);
    DrawTextLine("Press: (,) to launch a bullet.");
}

void VerticalStack::WorldRestored()
{
    // A bullet fired after the snapshot is gone.
    if (!HasBody(m_bullet))
    {
        m_bullet = nullptr;
    }
}
