/*
 * Forwards contact evaluation for a polygon and a circle to the collision routine, handing it each
 * fixture's shape, downcast to its concrete type, along with the matching transform.
 */
#include "engine/dynamics/contacts/pePolygonAndCircleContact.h"

#include "engine/collision/peCircleShape.h"
#include "engine/collision/peCollideCircle.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/dynamics/peFixture.h"

pePolygonAndCircleContact::pePolygonAndCircleContact(peFixture* fixtureA, int32 indexA,
                                                     peFixture* fixtureB, int32 indexB)
    : peContact(fixtureA, 0, fixtureB, 0)
{
    peNotUsed(indexA);
    peNotUsed(indexB);
    // Evaluate downcasts with static_cast and no check of its own, so it relies on this order:
    // polygon as A, circle as B.
    peAssert(m_fixtureA->GetType() == peShape::e_polygon, "fixture A must be a polygon");
    peAssert(m_fixtureB->GetType() == peShape::e_circle, "fixture B must be a circle");
}

void pePolygonAndCircleContact::Evaluate(peManifold* manifold, const peTransform& xfA,
                                         const peTransform& xfB)
{
    peCollidePolygonAndCircle(manifold, static_cast<const pePolygonShape*>(m_fixtureA->GetShape()),
                              xfA, static_cast<const peCircleShape*>(m_fixtureB->GetShape()), xfB);
}
