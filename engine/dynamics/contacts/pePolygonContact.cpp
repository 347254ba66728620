/*
 * Forwards contact evaluation for two polygons to the collision routine, with each fixture's shape
 * downcast and paired with its own transform.
 */
#include "engine/dynamics/contacts/pePolygonContact.h"

#include "engine/collision/peCollidePolygon.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/dynamics/peFixture.h"

pePolygonContact::pePolygonContact(peFixture* fixtureA, int32 indexA, peFixture* fixtureB,
                                   int32 indexB)
    : peContact(fixtureA, 0, fixtureB, 0)
{
    peNotUsed(indexA);
    peNotUsed(indexB);
    // Both types are checked at construction because Evaluate casts the two shapes to
    // pePolygonShape without looking at them again.
    peAssert(m_fixtureA->GetType() == peShape::e_polygon, "fixture A must be a polygon");
    peAssert(m_fixtureB->GetType() == peShape::e_polygon, "fixture B must be a polygon");
}

void pePolygonContact::Evaluate(peManifold* manifold, const peTransform& xfA,
                                const peTransform& xfB)
{
    peCollidePolygons(manifold, static_cast<const pePolygonShape*>(m_fixtureA->GetShape()), xfA,
                      static_cast<const pePolygonShape*>(m_fixtureB->GetShape()), xfB);
}
