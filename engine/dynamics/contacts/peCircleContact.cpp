/*
 * Passes two circles to the circle-circle routine under their bodies' transforms. The base class
 * gets 0 for both child indices whatever the caller gave.
 */
#include "engine/dynamics/contacts/peCircleContact.h"

#include "engine/collision/peCircleShape.h"
#include "engine/collision/peCollideCircle.h"
#include "engine/dynamics/peFixture.h"

peCircleContact::peCircleContact(peFixture* fixtureA, int32 indexA, peFixture* fixtureB,
                                 int32 indexB)
    : peContact(fixtureA, 0, fixtureB, 0)
{
    peNotUsed(indexA);
    peNotUsed(indexB);
    // Evaluate casts both shapes without a check of its own, so these kinds must hold.
    peAssert(m_fixtureA->GetType() == peShape::e_circle, "fixture A must be a circle");
    peAssert(m_fixtureB->GetType() == peShape::e_circle, "fixture B must be a circle");
}

void peCircleContact::Evaluate(peManifold* manifold, const peTransform& xfA, const peTransform& xfB)
{
    peCollideCircles(manifold, static_cast<const peCircleShape*>(m_fixtureA->GetShape()), xfA,
                     static_cast<const peCircleShape*>(m_fixtureB->GetShape()), xfB);
}
