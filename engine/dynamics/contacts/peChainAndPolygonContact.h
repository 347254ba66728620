#ifndef PE_CHAIN_AND_POLYGON_CONTACT_H
#define PE_CHAIN_AND_POLYGON_CONTACT_H

#include "engine/dynamics/contacts/peContact.h"

/// Contact of a chain (fixture A) with a polygon (fixture B): the manifold of the chain's child
/// edge at index A against the polygon.
class PE_INTERNAL peChainAndPolygonContact : public peContact
{
public:
    /// indexA is the chain's edge; indexB must be 0.
    peChainAndPolygonContact(peFixture* fixtureA, int32 indexA, peFixture* fixtureB, int32 indexB);
    ~peChainAndPolygonContact() override {}

    void Evaluate(peManifold* manifold, const peTransform& xfA, const peTransform& xfB) override;
};

#endif
