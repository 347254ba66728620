#ifndef PE_POLYGON_AND_CIRCLE_CONTACT_H
#define PE_POLYGON_AND_CIRCLE_CONTACT_H

#include "engine/dynamics/contacts/peContact.h"

/// Contact of a polygon (fixture A) with a circle (fixture B): the manifold of the polygon against
/// the circle.
class PE_INTERNAL pePolygonAndCircleContact : public peContact
{
public:
    /// The child indices are ignored: both shapes have a single child.
    pePolygonAndCircleContact(peFixture* fixtureA, int32 indexA, peFixture* fixtureB, int32 indexB);
    ~pePolygonAndCircleContact() override {}

    void Evaluate(peManifold* manifold, const peTransform& xfA, const peTransform& xfB) override;
};

#endif
