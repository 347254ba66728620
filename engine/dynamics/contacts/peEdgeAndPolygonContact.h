#ifndef PE_EDGE_AND_POLYGON_CONTACT_H
#define PE_EDGE_AND_POLYGON_CONTACT_H

#include "engine/dynamics/contacts/peContact.h"

/// Contact of a edge (fixture A) with a polygon (fixture B): the manifold of the edge against the
/// polygon.
class PE_INTERNAL peEdgeAndPolygonContact : public peContact
{
public:
    /// The child indices are ignored: both shapes have a single child.
    peEdgeAndPolygonContact(peFixture* fixtureA, int32 indexA, peFixture* fixtureB, int32 indexB);
    ~peEdgeAndPolygonContact() override {}

    void Evaluate(peManifold* manifold, const peTransform& xfA, const peTransform& xfB) override;
};

#endif
