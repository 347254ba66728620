/*
 * Checks that a stack with built-in room for a fixed number of elements keeps their order and
 * values when it outgrows that room and moves to a heap buffer of twice the size.
 */
#include "engine/common/peGrowableStack.h"

#include <gtest/gtest.h>

TEST(GrowableStack, PopsInReverseOrderAcrossGrowth)
{
    peGrowableStack<int32, 256> stack;
    for (int32 i = 0; i < 600; ++i)
    {
        stack.Push(i * 3);
    }
    EXPECT_EQ(stack.GetCount(), 600);
    // The 257th push grows the room to 512 and the 513th to 1024, so the elements are moved twice.
    EXPECT_EQ(stack.GetCapacity(), 1024) << "capacity must double 256 -> 512 -> 1024";
    for (int32 i = 599; i >= 0; --i)
    {
        ASSERT_EQ(stack.Pop(), i * 3) << "element " << i << " lost in growth";
    }
    EXPECT_EQ(stack.GetCount(), 0);
}

TEST(GrowableStack, TouchesTheHeapOnlyPastItsInnerRoom)
{
    int32 before = peGetAllocationCount();
    {
        peGrowableStack<int32, 256> stack;
        for (int32 i = 0; i < 256; ++i)
        {
            stack.Push(i);
        }
        EXPECT_EQ(peGetAllocationCount(), before) << "256 elements must fit the inner room";
        stack.Push(256);
        EXPECT_EQ(peGetAllocationCount(), before + 1) << "the 257th element needs one heap buffer";
        EXPECT_EQ(stack.GetCapacity(), 512);
    }
}

TEST(GrowableStack, InterleavedPushAndPopKeepLastInFirstOut)
{
    peGrowableStack<int32, 4> stack;
    stack.Push(1);
    stack.Push(2);
    EXPECT_EQ(stack.Pop(), 2);
    for (int32 i = 10; i < 20; ++i)
    {
        stack.Push(i);
    }
    EXPECT_EQ(stack.Pop(), 19);
    EXPECT_EQ(stack.Pop(), 18);
    stack.Push(7);
    EXPECT_EQ(stack.Pop(), 7);
    // One element left after the first pop, plus 10 pushed, less 2 popped, gives 9.
    EXPECT_EQ(stack.GetCount(), 9);
}
