#ifndef PE_POLYGON_CONTACT_H
#define PE_POLYGON_CONTACT_H

#include "engine/dynamics/contacts/peContact.h"

/// Contact of a polygon (fixture A) with a polygon (fixture B): the manifold of the polygon against
/// the polygon.
class PE_INTERNAL pePolygonContact : public peContact
{
public:
    /// The child indices are ignored: both shapes have a single child.
    pePolygonContact(peFixture* fixtureA, int32 indexA, peFixture* fixtureB, int32 indexB);
    ~pePolygonContact() override {}

    void Evaluate(peManifold* manifold, const peTransform& xfA, const peTransform& xfB) override;
};

#endif
