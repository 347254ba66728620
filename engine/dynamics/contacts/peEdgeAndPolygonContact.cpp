/*
 * Ties an edge fixture and a polygon fixture into one contact: construction passes child index 0
 * for both to the base, and Evaluate forwards the shapes, their transforms and the manifold to the
 * edge-polygon collision routine.
 */
#include "engine/dynamics/contacts/peEdgeAndPolygonContact.h"

#include "engine/collision/peCollideEdge.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/dynamics/peFixture.h"

peEdgeAndPolygonContact::peEdgeAndPolygonContact(peFixture* fixtureA, int32 indexA,
                                                 peFixture* fixtureB, int32 indexB)
    : peContact(fixtureA, 0, fixtureB, 0)
{
    peNotUsed(indexA);
    peNotUsed(indexB);
    // The order of the fixtures matters: with the polygon as A, Evaluate would cast it to an edge
    // shape.
    peAssert(m_fixtureA->GetType() == peShape::e_edge, "fixture A must be a edge");
    peAssert(m_fixtureB->GetType() == peShape::e_polygon, "fixture B must be a polygon");
}

void peEdgeAndPolygonContact::Evaluate(peManifold* manifold, const peTransform& xfA,
                                       const peTransform& xfB)
{
    peCollideEdgeAndPolygon(manifold, static_cast<const peEdgeShape*>(m_fixtureA->GetShape()), xfA,
                            static_cast<const pePolygonShape*>(m_fixtureB->GetShape()), xfB);
}
