/*
 * Checks the engine's replaceable log, assert and allocation hooks, and that the version macros
 * agree with the version record. Each hook test installs a callback together with a pointer to a
 * local object, calls the engine, then reads what the callback left in that object. The hooks
 * outlive a single test, so the fixture puts the defaults back after each one. The assert tests
 * depend on the build: with NDEBUG defined a failed check must report nothing.
 */
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/common/peHooks.h"
#include "engine/common/peSettings.h"

namespace
{

void Append(const char* text, void* context)
{
    static_cast<std::string*>(context)->append(text);
}

// Restores every default whatever a test leaves behind.
class Hooks : public testing::Test
{
protected:
    // Runs after the test body has returned, even when an ASSERT ended it early. By then the
    // captured strings and counters are gone, so a hook left installed would write through a
    // dangling context pointer.
    void TearDown() override
    {
        peSetLogFunction(nullptr);
        peSetAssertFunction(nullptr);
        peSetAllocFunctions(nullptr, nullptr);
    }
};

TEST_F(Hooks, LogFunctionReceivesTheFormattedTextAndNothingReachesStandardOutput)
{
    std::string captured;
    peSetLogFunction(Append, &captured);
    testing::internal::CaptureStdout();
    peLog("body %d at %.1f", 3, 2.5);
    peLog("\n");
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("body 3 at 2.5\n", captured);
}

TEST_F(Hooks, NullLogFunctionRestoresStandardOutput)
{
    std::string captured;
    peSetLogFunction(Append, &captured);
    peSetLogFunction(nullptr);
    testing::internal::CaptureStdout();
    peLog("%s=%d\n", "count", 7);
    EXPECT_EQ("count=7\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ("", captured);
}

TEST_F(Hooks, LongLogTextArrivesWhole)
{
    const std::string line(5000, 'x');
    std::string captured;
    peSetLogFunction(Append, &captured);
    peLog("[%s]", line.c_str());
    EXPECT_EQ("[" + line + "]", captured);
}

TEST_F(Hooks, RedirectTakesPrecedenceAndNestedRedirectsUnwind)
{
    std::string global, outer, inner;
    peSetLogFunction(Append, &global);
    {
        peLogRedirect first(Append, &outer);
        peLog("a");
        {
            peLogRedirect second(Append, &inner);
            peLog("b");
        }
        // The inner redirect ended with its block, so this text goes to outer again, making "ac".
        peLog("c");
    }
    peLog("d");
    EXPECT_EQ("ac", outer);
    EXPECT_EQ("b", inner);
    EXPECT_EQ("d", global);
}

struct CountingHeap
{
    int allocations = 0;
    int frees = 0;
    // Sum of the sizes requested; frees do not lower it, so it still reads 48 after the block is
    // released.
    size_t bytes = 0;
};

void* CountingAlloc(size_t size, void* context)
{
    CountingHeap* heap = static_cast<CountingHeap*>(context);
    ++heap->allocations;
    heap->bytes += size;
    return malloc(size);
}

void CountingFree(void* memory, void* context)
{
    ++static_cast<CountingHeap*>(context)->frees;
    free(memory);
}

TEST_F(Hooks, AllocFunctionsServePeAllocAndPeFree)
{
    CountingHeap heap;
    peSetAllocFunctions(CountingAlloc, CountingFree, &heap);
    void* memory = peAlloc(48);
    ASSERT_NE(nullptr, memory);
    peFree(memory);
    EXPECT_EQ(1, heap.allocations);
    EXPECT_EQ(1, heap.frees);
    EXPECT_EQ(48u, heap.bytes);

    // Switched only after the first block was freed, so that CountingFree received what
    // CountingAlloc handed out.
    peSetAllocFunctions(nullptr, nullptr);
    peFree(peAlloc(16));
    EXPECT_EQ(1, heap.allocations) << "the default heap is back after null";
}

struct FailedCheck
{
    int calls = 0;
    std::string condition;
    std::string message;
    int line = 0;
};

bool KeepGoing(const char* condition, const char* message, const char*, int line, void* context)
{
    FailedCheck* check = static_cast<FailedCheck*>(context);
    ++check->calls;
    check->condition = condition;
    check->message = message;
    check->line = line;
    // False lets execution continue past the failed check, so the test can go on to inspect the
    // record.
    return false;
}

TEST_F(Hooks, AssertFunctionGetsTheFailedCheckAndMayCarryOn)
{
    FailedCheck check;
    peSetAssertFunction(KeepGoing, &check);
    const int count = 2;
    peAssert(count >= 3, "polygon needs three points");
    // Must stay directly below the failing peAssert, because the subtraction of 1 yields that
    // line's number.
    const int line = __LINE__ - 1;
    peAssert(count >= 1, "never reported");
#if defined(NDEBUG)
    peNotUsed(line);
    peNotUsed(count);
    EXPECT_EQ(0, check.calls) << "release builds check nothing";
#else
    ASSERT_EQ(1, check.calls);
    EXPECT_EQ("polygon needs three points", check.message);
    EXPECT_NE(std::string::npos, check.condition.find("count >= 3")) << check.condition;
    EXPECT_EQ(line, check.line);
#endif
}

#if !defined(NDEBUG)
TEST_F(Hooks, DefaultAssertStopsWithTheMessage)
{
    const int count = 2;
    // The statement runs in a child process whose error output is matched against the message, so
    // the test program itself survives.
    EXPECT_DEATH(peAssert(count >= 3, "polygon needs three points"), "polygon needs three points");
}
#endif

TEST(Version, MacrosMatchTheLibraryAndTheRecordIsReadOnly)
{
    static_assert(std::is_const<decltype(pe_version)>::value, "pe_version cannot be assigned");
    // A version change stops compilation here until these numbers are updated too.
    static_assert(PENDRA_VERSION_MAJOR == 2 && PENDRA_VERSION_MINOR == 2 && PENDRA_VERSION_PATCH == 2,
                  "the version the engine carries");
    EXPECT_EQ(PENDRA_VERSION_MAJOR, pe_version.major);
    EXPECT_EQ(PENDRA_VERSION_MINOR, pe_version.minor);
    EXPECT_EQ(PENDRA_VERSION_PATCH, pe_version.revision);
}

} // namespace
