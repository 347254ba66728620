#ifndef PE_CIRCLE_CONTACT_H
#define PE_CIRCLE_CONTACT_H

#include "engine/dynamics/contacts/peContact.h"

/// Contact of a circle (fixture A) with a circle (fixture B): the manifold of the circle against
/// the circle.
class PE_INTERNAL peCircleContact : public peContact
{
public:
    /// The child indices are ignored: both shapes have a single child.
    peCircleContact(peFixture* fixtureA, int32 indexA, peFixture* fixtureB, int32 indexB);
    ~peCircleContact() override {}

    void Evaluate(peManifold* manifold, const peTransform& xfA, const peTransform& xfB) override;
};

#endif
