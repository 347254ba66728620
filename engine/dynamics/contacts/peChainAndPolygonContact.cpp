/*
 * Collides one edge of a chain with a polygon by treating the edge as a shape of its own and
 * calling the edge-polygon routine. The static casts in Evaluate hold because the constructor
 * asserts a chain as fixture A and a polygon as fixture B.
 */
#include "engine/dynamics/contacts/peChainAndPolygonContact.h"

#include "engine/collision/peChainShape.h"
#include "engine/collision/peCollideEdge.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/dynamics/peFixture.h"

peChainAndPolygonContact::peChainAndPolygonContact(peFixture* fixtureA, int32 indexA,
                                                   peFixture* fixtureB, int32 indexB)
    : peContact(fixtureA, indexA, fixtureB, indexB)
{
    peAssert(m_fixtureA->GetType() == peShape::e_chain, "fixture A must be a chain");
    peAssert(m_fixtureB->GetType() == peShape::e_polygon, "fixture B must be a polygon");
}

void peChainAndPolygonContact::Evaluate(peManifold* manifold, const peTransform& xfA,
                                        const peTransform& xfB)
{
    const peChainShape* chain = static_cast<const peChainShape*>(m_fixtureA->GetShape());
    peEdgeShape edge;
    // m_indexA picks the edge, so one contact covers a single edge of the chain.
    chain->GetChildEdge(&edge, m_indexA);
    peCollideEdgeAndPolygon(manifold, &edge, xfA,
                            static_cast<const pePolygonShape*>(m_fixtureB->GetShape()), xfB);
}
