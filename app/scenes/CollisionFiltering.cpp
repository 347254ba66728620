/*
 * Builds three columns, one each for triangles, boxes and circles, with a small shape below a
 * large one. A shared group decides first: the positive one makes small shapes collide, the
 * negative one keeps large shapes apart. Where groups differ, category and mask decide. For a
 * small box and a large triangle, 0xFFFD & 0x0002 is 0, so they pass through each other.
 */
#include "app/scenes/CollisionFiltering.h"

#include "app/framework/SceneKit.h"
#include "engine/dynamics/joints/pePrismaticJoint.h"

namespace
{
// A dynamic body at position with one fixture of the shape, density 1 and the given filter.
peBody* MakeFiltered(peWorld* world, const peVec2& position, const peShape& shape, int16 group,
                     uint16 category, uint16 mask, float32 restitution = 0.0f)
{
    peFixtureDef fd;
    fd.shape = &shape;
    fd.density = 1.0f;
    fd.restitution = restitution;
    fd.filter.groupIndex = group;
    fd.filter.categoryBits = category;
    fd.filter.maskBits = mask;
    peBody* body = MakeBody(world, pe_dynamicBody, position);
    body->CreateFixture(&fd);
    return body;
}

} // namespace

CollisionFiltering::CollisionFiltering()
{
    {
        peEdgeShape edge;
        edge.Set(peVec2(-40.0f, 0.0f), peVec2(40.0f, 0.0f));
        peFixtureDef fd;
        fd.shape = &edge;
        fd.friction = 0.3f;
        MakeGround(m_world)->CreateFixture(&fd);
    }

    peVec2 vertices[3] = {peVec2(-1.0f, 0.0f), peVec2(1.0f, 0.0f), peVec2(0.0f, 2.0f)};
    pePolygonShape triangle;
    triangle.Set(vertices, 3);
    MakeFiltered(m_world, peVec2(-5.0f, 2.0f), triangle, smallGroup, triangleCategory,
                 triangleMask);

    // Doubled in place, the triangle spans x from -2 to 2 with its apex at y = 4. The shape has to
    // be set again to take the new points.
    for (peVec2& vertex : vertices)
    {
        vertex *= 2.0f;
    }
    triangle.Set(vertices, 3);
    peBody* largeTriangle = MakeFiltered(m_world, peVec2(-5.0f, 6.0f), triangle, largeGroup,
                                         triangleCategory, triangleMask);
    // The slider's axis is fixed in this body, so keeping the body from turning also keeps the
    // axis upright.
    largeTriangle->SetFixedRotation(true);

    // A box on a slider above the large triangle.
    peBody* topBox = MakeBody(m_world, pe_dynamicBody, peVec2(-5.0f, 10.0f));
    AddBox(topBox, 0.5f, 1.0f, 1.0f);

    pePrismaticJointDef slider;
    slider.bodyA = largeTriangle;
    slider.bodyB = topBox;
    // Anchor (0, 4) on a body at (-5, 6) is the world point (-5, 10), the centre of the top box.
    // The slider therefore starts at translation 0 and can move 1 m up or down.
    slider.localAnchorA.Set(0.0f, 4.0f);
    slider.localAnchorB.SetZero();
    slider.localAxisA.Set(0.0f, 1.0f);
    slider.enableLimit = true;
    slider.lowerTranslation = -1.0f;
    slider.upperTranslation = 1.0f;
    m_world->CreateJoint(&slider);

    pePolygonShape box;
    box.SetAsBox(1.0f, 0.5f);
    MakeFiltered(m_world, peVec2(0.0f, 2.0f), box, smallGroup, boxCategory, boxMask, 0.1f);
    box.SetAsBox(2.0f, 1.0f);
    // The groups of the two boxes differ, so the masks decide, and a box's mask includes its own
    // category: this one can land on the small box below.
    MakeFiltered(m_world, peVec2(0.0f, 6.0f), box, largeGroup, boxCategory, boxMask, 0.1f);

    peCircleShape circle;
    circle.m_radius = 1.0f;
    MakeFiltered(m_world, peVec2(5.0f, 2.0f), circle, smallGroup, circleCategory, circleMask);
    circle.m_radius = 2.0f;
    MakeFiltered(m_world, peVec2(5.0f, 6.0f), circle, largeGroup, circleCategory, circleMask);
}
