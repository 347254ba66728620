#ifndef PE_EDGE_AND_CIRCLE_CONTACT_H
#define PE_EDGE_AND_CIRCLE_CONTACT_H

#include "engine/dynamics/contacts/peContact.h"

/// Contact of a edge (fixture A) with a circle (fixture B): the manifold of the edge against the
/// circle.
class PE_INTERNAL peEdgeAndCircleContact : public peContact
{
public:
    /// The child indices are ignored: both shapes have a single child.
    peEdgeAndCircleContact(peFixture* fixtureA, int32 indexA, peFixture* fixtureB, int32 indexB);
    ~peEdgeAndCircleContact() override {}

    void Evaluate(peManifold* manifold, const peTransform& xfA, const peTransform& xfB) override;
};

#endif
