/*
 * Ties an edge fixture and a circle fixture into one contact: the constructor asserts the two
 * shape types, and Evaluate relies on them when it hands both shapes to the edge-circle collision
 * routine.
 */
#include "engine/dynamics/contacts/peEdgeAndCircleContact.h"

#include "engine/collision/peCircleShape.h"
#include "engine/collision/peCollideEdge.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/dynamics/peFixture.h"

peEdgeAndCircleContact::peEdgeAndCircleContact(peFixture* fixtureA, int32 indexA,
                                               peFixture* fixtureB, int32 indexB)
    : peContact(fixtureA, 0, fixtureB, 0)
{
    peNotUsed(indexA);
    peNotUsed(indexB);
    peAssert(m_fixtureA->GetType() == peShape::e_edge, "fixture A must be a edge");
    peAssert(m_fixtureB->GetType() == peShape::e_circle, "fixture B must be a circle");
}

void peEdgeAndCircleContact::Evaluate(peManifold* manifold, const peTransform& xfA,
                                      const peTransform& xfB)
{
    // static_cast makes no run-time check, so both casts depend on the shape types asserted at
    // construction.
    peCollideEdgeAndCircle(manifold, static_cast<const peEdgeShape*>(m_fixtureA->GetShape()), xfA,
                           static_cast<const peCircleShape*>(m_fixtureB->GetShape()), xfB);
}
