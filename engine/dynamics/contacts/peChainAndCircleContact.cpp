/*
 * Collides one edge of a chain with a circle by taking that edge out of the chain and handing it
 * to the edge-circle routine. The constructor asserts the order of the shape kinds, on which the
 * static casts in Evaluate rely.
 */
#include "engine/dynamics/contacts/peChainAndCircleContact.h"

#include "engine/collision/peChainShape.h"
#include "engine/collision/peCircleShape.h"
#include "engine/collision/peCollideEdge.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/dynamics/peFixture.h"

peChainAndCircleContact::peChainAndCircleContact(peFixture* fixtureA, int32 indexA,
                                                 peFixture* fixtureB, int32 indexB)
    : peContact(fixtureA, indexA, fixtureB, indexB)
{
    peAssert(m_fixtureA->GetType() == peShape::e_chain, "fixture A must be a chain");
    peAssert(m_fixtureB->GetType() == peShape::e_circle, "fixture B must be a circle");
}

void peChainAndCircleContact::Evaluate(peManifold* manifold, const peTransform& xfA,
                                       const peTransform& xfB)
{
    const peChainShape* chain = static_cast<const peChainShape*>(m_fixtureA->GetShape());
    peEdgeShape edge;
    // The edge is a local filled again on each call, so nothing of it outlives the evaluation.
    chain->GetChildEdge(&edge, m_indexA);
    peCollideEdgeAndCircle(manifold, &edge, xfA,
                           static_cast<const peCircleShape*>(m_fixtureB->GetShape()), xfB);
}
