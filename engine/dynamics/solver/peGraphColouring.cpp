/*
 * Assigns each constraint the lowest colour its moving bodies leave open, tracked as one bit mask
 * per body, then counting-sorts the constraint indices by colour. The masks and the colour per
 * constraint are scratch, released before returning. The order array outlives them until
 * peFreeColouring, so it is allocated first, beneath both.
 */
#include "engine/dynamics/solver/peGraphColouring.h"

#include "engine/common/peStackAllocator.h"

namespace
{

bool peMoves(float32 invMass, float32 invI)
{
    // Either one suffices: a body that can only turn or only shift is still written by the solver.
    return invMass > 0.0f || invI > 0.0f;
}

// The lowest colour free in neither mask; pe_colourLimit when all are taken.
int32 peFirstFreeColour(uint32 used)
{
    static_assert(pe_colourLimit < 32, "the colours and one bit more fit one word");
    // Bits from the limit up are cleared, so zero means full; __builtin_ctz is undefined for zero.
    // Used 0b1011 gives colour 2.
    uint32 free = ~used & ((uint32(1) << pe_colourLimit) - 1);
    return free == 0 ? pe_colourLimit : int32(__builtin_ctz(free));
}

} // namespace

void peColourContacts(const peColourPair* contacts, int32 count, int32 bodyCount,
                      peStackAllocator* allocator, peColouring* colouring)
{
    static_assert(pe_colourLimit <= 32, "a body's colours are the bits of one word");

    colouring->order = static_cast<int32*>(allocator->Allocate(count * int32(sizeof(int32))));
    uint32* masks = static_cast<uint32*>(allocator->Allocate(bodyCount * int32(sizeof(uint32))));
    int32* colours = static_cast<int32*>(allocator->Allocate(count * int32(sizeof(int32))));
    for (int32 i = 0; i < bodyCount; ++i)
    {
        masks[i] = 0;
    }

    int32 sizes[pe_colourLimit + 1] = {};
    for (int32 i = 0; i < count; ++i)
    {
        const peColourPair& sc = contacts[i];
        bool movesA = peMoves(sc.invMassA, sc.invIA);
        bool movesB = peMoves(sc.invMassB, sc.invIB);
        uint32 used = (movesA ? masks[sc.indexA] : 0u) | (movesB ? masks[sc.indexB] : 0u);
        int32 colour = peFirstFreeColour(used);
        // Overflow constraints mark no mask, so they may share moving bodies with one another.
        if (colour < pe_colourLimit)
        {
            uint32 bit = uint32(1) << colour;
            if (movesA)
            {
                masks[sc.indexA] |= bit;
            }
            if (movesB)
            {
                masks[sc.indexB] |= bit;
            }
        }
        colours[i] = colour;
        ++sizes[colour];
    }

    colouring->colourStarts[0] = 0;
    // The inclusive bound covers the overflow set. Sizes 2, 0, 3 give starts 0, 2, 2, 5.
    for (int32 colour = 0; colour <= pe_colourLimit; ++colour)
    {
        colouring->colourStarts[colour + 1] = colouring->colourStarts[colour] + sizes[colour];
    }
    int32 next[pe_colourLimit + 1];
    for (int32 colour = 0; colour <= pe_colourLimit; ++colour)
    {
        next[colour] = colouring->colourStarts[colour];
    }
    // Within a colour the constraints keep their order.
    for (int32 i = 0; i < count; ++i)
    {
        colouring->order[next[colours[i]]++] = i;
    }

    // Reverse order of allocation, as the stack allocator needs.
    allocator->Free(colours);
    allocator->Free(masks);
}

void peFreeColouring(peColouring* colouring, peStackAllocator* allocator)
{
    allocator->Free(colouring->order);
    colouring->order = nullptr;
}
