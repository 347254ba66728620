#ifndef PE_GRAPH_COLOURING_H
#define PE_GRAPH_COLOURING_H

#include "engine/common/peMath.h"

class peStackAllocator;

/// Colours a constraint may take; constraints that find none of them free go to the overflow
/// set, solved one after another after the colours.
constexpr int32 pe_colourLimit = 24;

/// An order of the constraints, colour by colour, in which no two constraints of a colour
/// share a body that moves: those of one colour may be solved at the same time. Static and
/// kinematic bodies never block, as the solver only reads them. The order depends only on
/// the constraints and their order, never on the worker count.
struct PE_INTERNAL peColouring
{
    int32* order = nullptr; ///< constraint indices, colour by colour, the overflow set last
    /// order[colourStarts[c] .. colourStarts[c + 1]) holds colour c; colour pe_colourLimit is
    /// the overflow set.
    int32 colourStarts[pe_colourLimit + 2] = {};
};

/// The two bodies of a constraint, as the colouring sees them.
struct PE_INTERNAL peColourPair
{
    int32 indexA, indexB;
    float32 invMassA, invIA, invMassB, invIB; ///< zero for a body that does not move
};

/// Colours count constraints over bodyCount bodies, greedily in their order (each takes the
/// lowest colour neither of its moving bodies has yet). order comes from the allocator: free
/// it with peFreeColouring, in stack order.
PE_INTERNAL void peColourContacts(const peColourPair* contacts, int32 count, int32 bodyCount,
                                  peStackAllocator* allocator, peColouring* colouring);

PE_INTERNAL void peFreeColouring(peColouring* colouring, peStackAllocator* allocator);

#endif
