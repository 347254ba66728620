/*
 * Changes the fixtures of a live body. The box stays for good, while m_fixture2 is both the handle
 * of the circle and the record of whether there is one.
 */
#include "app/scenes/ShapeEditing.h"

#include "app/framework/SceneKit.h"

ShapeEditing::ShapeEditing()
{
    AddEdge(MakeGround(m_world), peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));

    m_body = MakeBody(m_world, pe_dynamicBody, peVec2(0.0f, 10.0f));
    m_fixture1 = AddBox(m_body, 4.0f, 4.0f, peVec2(0.0f, 0.0f), 0.0f, 10.0f);
    m_fixture2 = nullptr;
    m_sensor = false;
}

void ShapeEditing::Keyboard(unsigned char key)
{
    switch (key)
    {
    case 'c':
        if (m_fixture2 == nullptr)
        {
            peCircleShape shape;
            shape.m_radius = 3.0f;
            // The circle reaches down to y = -7 in the body's frame, 3 below the box's bottom
            // edge.
            shape.m_p.Set(0.5f, -4.0f);
            m_fixture2 = m_body->CreateFixture(&shape, 10.0f);
            // A sleeping body would not react to its new shape until something else woke it.
            m_body->SetAwake(true);
        }
        break;
    case 'd':
        if (m_fixture2 != nullptr)
        {
            m_body->DestroyFixture(m_fixture2);
            m_fixture2 = nullptr;
            // The body may have been resting on the circle, so it must wake to fall.
            m_body->SetAwake(true);
        }
        break;
    case 's':
        if (m_fixture2 != nullptr)
        {
            m_sensor = !m_sensor;
            m_fixture2->SetSensor(m_sensor);
        }
        break;
    default:
        break;
    }
}

void ShapeEditing::Step(Settings* settings)
{
    Test::Step(settings);
    DrawTextLine("Press: (c) create a shape, (d) destroy a shape.");
    DrawTextLine("sensor = %d", m_sensor ? 1 : 0);
}
