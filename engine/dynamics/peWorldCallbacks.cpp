/*
 * Decides from filter data alone whether two fixtures collide, and defines the default callback
 * objects.
 */
#include "engine/dynamics/peWorldCallbacks.h"

#include "engine/dynamics/peFixture.h"

peContactFilter pe_defaultFilter;
peContactListener pe_defaultListener;

bool peContactFilter::ShouldCollide(peFixture* fixtureA, peFixture* fixtureB)
{
    const peFilter& filterA = fixtureA->GetFilterData();
    const peFilter& filterB = fixtureB->GetFilterData();

    // Groups -2 and 3 differ, so the masks decide; so do two zeros.
    if (filterA.groupIndex == filterB.groupIndex && filterA.groupIndex != 0)
    {
        return filterA.groupIndex > 0;
    }

    return (filterA.maskBits & filterB.categoryBits) != 0 &&
           (filterA.categoryBits & filterB.maskBits) != 0;
}
