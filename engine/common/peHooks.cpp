/*
 * Keeps the host's log, assertion and memory hooks in process-wide atomics and sends each engine
 * request to the hook or, where none is set, to the C library. Log text looks first at the calling
 * thread's redirect, then at the global log hook, then goes to standard output. Hook calls load
 * the function first and its context second, the reverse of the order in which the setters store
 * them. Memory hooks share one context, and memory has to be freed under the same pair that
 * allocated it.
 */
#include "engine/common/peHooks.h"

#include "engine/common/peSettings.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#if defined(__GLIBC__)
#include <errno.h>
#endif

namespace
{

// Each hook is a function and its context. The context is stored before the function, and
// read after it, so a thread that sees a new function also sees its context.
template <typename Function>
struct peHook
{
    std::atomic<Function> function{nullptr};
    std::atomic<void*> context{nullptr};

    void Set(Function f, void* c)
    {
        context.store(c, std::memory_order_relaxed);
        function.store(f, std::memory_order_release);
    }
};

peHook<peLogFunction> s_log;
peHook<peAssertFunction> s_assert;
std::atomic<peAllocFunction> s_alloc{nullptr};
std::atomic<peFreeFunction> s_free{nullptr};
std::atomic<void*> s_allocContext{nullptr};

std::atomic<int32> s_allocationCount{0};

// Per thread, so capturing a dump on one thread leaves the log text of the others alone.
thread_local peLogFunction t_redirectFunction = nullptr;
thread_local void* t_redirectContext = nullptr;

// Formats into a buffer on the stack, or on the C heap for long text, and hands it on. The
// C heap, not peAlloc: a host allocator that logs must not recurse into itself.
void FormatAndSend(peLogFunction function, void* context, const char* format, va_list args)
{
    char local[1024];
    va_list copy;
    // The first vsnprintf uses up the list it is given, so it measures on a copy and args stays
    // fresh for the second pass.
    va_copy(copy, args);
    int length = vsnprintf(local, sizeof(local), format, copy);
    va_end(copy);
    if (length < 0)
    {
        return;
    }
    // length leaves out the terminator: 1023 characters still fit in local, while 1024 need a heap
    // block of 1025 bytes.
    if (size_t(length) < sizeof(local))
    {
        function(local, context);
        return;
    }
    char* text = static_cast<char*>(malloc(size_t(length) + 1));
    // Without memory for the long text the whole message is dropped, not cut short.
    if (text == nullptr)
    {
        return;
    }
    vsnprintf(text, size_t(length) + 1, format, args);
    function(text, context);
    free(text);
}

} // namespace

void peSetLogFunction(peLogFunction function, void* context)
{
    s_log.Set(function, context);
}

void peSetAssertFunction(peAssertFunction function, void* context)
{
    s_assert.Set(function, context);
}

void peSetAllocFunctions(peAllocFunction alloc, peFreeFunction free, void* context)
{
    peAssert((alloc == nullptr) == (free == nullptr),
             "allocation and free functions are set together");
    s_allocContext.store(context, std::memory_order_relaxed);
    s_free.store(free, std::memory_order_relaxed);
    s_alloc.store(alloc, std::memory_order_release);
}

// Saves the redirect in force so that the destructor can put it back; nested objects must
// therefore end in reverse order, on the thread that made them.
peLogRedirect::peLogRedirect(peLogFunction function, void* context)
    : m_previousFunction(t_redirectFunction), m_previousContext(t_redirectContext)
{
    t_redirectFunction = function;
    t_redirectContext = context;
}

peLogRedirect::~peLogRedirect()
{
    t_redirectFunction = m_previousFunction;
    t_redirectContext = m_previousContext;
}

void* peAlloc(int32 size)
{
    // Counts requests, whether the host or malloc serves them; peFree never lowers the number, so
    // it is not a count of live blocks.
    s_allocationCount.fetch_add(1, std::memory_order_relaxed);
    peAllocFunction hostAlloc = s_alloc.load(std::memory_order_acquire);
    if (hostAlloc != nullptr)
    {
        return hostAlloc(size_t(size), s_allocContext.load(std::memory_order_relaxed));
    }
    return malloc(size_t(size));
}

void peFree(void* memory)
{
    peFreeFunction hostFree = s_free.load(std::memory_order_acquire);
    if (hostFree != nullptr)
    {
        hostFree(memory, s_allocContext.load(std::memory_order_relaxed));
        return;
    }
    free(memory);
}

int32 peGetAllocationCount()
{
    return s_allocationCount.load(std::memory_order_relaxed);
}

void peLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (t_redirectFunction != nullptr)
    {
        FormatAndSend(t_redirectFunction, t_redirectContext, format, args);
    }
    else if (peLogFunction function = s_log.function.load(std::memory_order_acquire))
    {
        FormatAndSend(function, s_log.context.load(std::memory_order_relaxed), format, args);
    }
    else
    {
        vprintf(format, args);
    }
    va_end(args);
}

void peReportAssert(const char* condition, const char* message, const char* file, int line,
                    const char* function)
{
    if (peAssertFunction hook = s_assert.function.load(std::memory_order_acquire))
    {
        // A false return resumes after the failed check; true aborts without printing anything
        // here, so reporting is then up to the hook.
        if (!hook(condition, message, file, line, s_assert.context.load(std::memory_order_relaxed)))
        {
            return;
        }
        abort();
    }
    // The message the C library's assert() prints.
#if defined(__GLIBC__)
    fprintf(stderr, "%s: ", program_invocation_short_name);
#endif
    fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, condition);
    // abort need not flush open streams.
    fflush(stderr);
    abort();
}
