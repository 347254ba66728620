// The colouring that lets contacts of one colour run side by side.

#include "engine/dynamics/solver/peGraphColouring.h"
#include "engine/common/peStackAllocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A contact between bodies a and b; a body that does not move has index < 0 here and is
// placed at body 0, which moves for no contact.
peColourPair Pair(int32 a, int32 b)
{
    peColourPair contact = peColourPair();
    contact.indexA = a < 0 ? 0 : a;
    contact.indexB = b < 0 ? 0 : b;
    contact.invMassA = a < 0 ? 0.0f : 1.0f;
    contact.invMassB = b < 0 ? 0.0f : 1.0f;
    return contact;
}

struct Colours
{
    std::vector<int32> colourOf; ///< per contact
    std::vector<int32> order;
};

Colours ColourAll(const std::vector<peColourPair>& contacts, int32 bodyCount)
{
    peStackAllocator allocator;
    peColouring colouring;
    peColourContacts(contacts.data(), int32(contacts.size()), bodyCount, &allocator, &colouring);
    Colours result;
    result.colourOf.assign(contacts.size(), -1);
    for (int32 colour = 0; colour <= pe_colourLimit; ++colour)
    {
        for (int32 k = colouring.colourStarts[colour]; k < colouring.colourStarts[colour + 1]; ++k)
        {
            result.colourOf[colouring.order[k]] = colour;
            result.order.push_back(colouring.order[k]);
        }
    }
    peFreeColouring(&colouring, &allocator);
    return result;
}

} // namespace

TEST(GraphColouring, NoColourHoldsTwoContactsOfOneMovingBody)
{
    // A row of boxes, each touching the next, all on one static ground.
    std::vector<peColourPair> contacts;
    const int32 boxes = 50;
    for (int32 i = 1; i <= boxes; ++i)
    {
        contacts.push_back(Pair(-1, i));
        if (i < boxes)
        {
            contacts.push_back(Pair(i, i + 1));
        }
    }
    Colours colours = ColourAll(contacts, boxes + 1);
    ASSERT_EQ(colours.order.size(), contacts.size()) << "every contact is ordered once";
    for (size_t i = 0; i < contacts.size(); ++i)
    {
        ASSERT_GE(colours.colourOf[i], 0);
        ASSERT_LT(colours.colourOf[i], pe_colourLimit) << "a row needs few colours";
        for (size_t j = i + 1; j < contacts.size(); ++j)
        {
            if (colours.colourOf[i] != colours.colourOf[j])
            {
                continue;
            }
            for (const peColourPair* x : {&contacts[i], &contacts[j]})
            {
                for (const peColourPair* y : {&contacts[i], &contacts[j]})
                {
                    if (x == y)
                    {
                        continue;
                    }
                    bool shared =
                        (x->invMassA > 0.0f && (x->indexA == y->indexA && y->invMassA > 0.0f)) ||
                        (x->invMassA > 0.0f && (x->indexA == y->indexB && y->invMassB > 0.0f)) ||
                        (x->invMassB > 0.0f && (x->indexB == y->indexB && y->invMassB > 0.0f));
                    EXPECT_FALSE(shared) << "contacts " << i << " and " << j << " share colour "
                                         << colours.colourOf[i] << " and a moving body";
                }
            }
        }
    }
}

TEST(GraphColouring, StaticBodiesNeverBlock)
{
    // Ten boxes each resting on the same ground: one colour holds them all.
    std::vector<peColourPair> contacts;
    for (int32 i = 1; i <= 10; ++i)
    {
        contacts.push_back(Pair(-1, i));
    }
    Colours colours = ColourAll(contacts, 11);
    for (size_t i = 0; i < contacts.size(); ++i)
    {
        EXPECT_EQ(colours.colourOf[i], 0) << "contact " << i;
    }
}

TEST(GraphColouring, ContactsBeyondTheColoursOfOneBodyOverflow)
{
    // One body touched by more bodies than there are colours.
    std::vector<peColourPair> contacts;
    const int32 neighbours = pe_colourLimit + 5;
    for (int32 i = 1; i <= neighbours; ++i)
    {
        contacts.push_back(Pair(0, i));
    }
    Colours colours = ColourAll(contacts, neighbours + 1);
    int32 overflow = 0;
    for (int32 colour : colours.colourOf)
    {
        overflow += colour == pe_colourLimit ? 1 : 0;
    }
    EXPECT_EQ(overflow, 5) << "the contacts past the last colour go to the overflow set";
    // Within the order, a colour keeps its contacts' order and the overflow set comes last.
    EXPECT_EQ(colours.order.front(), 0);
    EXPECT_EQ(colours.order.back(), neighbours - 1);
}
