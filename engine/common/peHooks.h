#ifndef PE_HOOKS_H
#define PE_HOOKS_H

#include <cstddef>

/// @file
/// Functions a host program sets to receive the engine's log text, its failed assertions and
/// its memory requests. Set them once at start-up, before any world exists and before other
/// threads use the engine; passing null restores the default. The setters may be called from
/// any thread, but a world must not be in use while a hook changes.
/// @ingroup hooks

/// Receives one piece of log text, already formatted: a line, part of a line or several lines,
/// exactly the bytes the default would print (it adds no newline). context is the pointer given
/// with the function.
typedef void (*peLogFunction)(const char* text, void* context);

/// Receives a failed assertion: the condition and message as written, and where. Return true to
/// stop the program (the default prints the C library's assertion message and aborts); return
/// false to carry on past the failed check, at the host's own risk.
typedef bool (*peAssertFunction)(const char* condition, const char* message, const char* file,
                                 int line, void* context);

/// Obtains size bytes for the engine, aligned as malloc aligns; never returns null for a size
/// greater than 0 (the engine does not test the result).
typedef void* (*peAllocFunction)(size_t size, void* context);
/// Returns memory obtained from the matching allocation function; null is allowed and does
/// nothing.
typedef void (*peFreeFunction)(void* memory, void* context);

/// Routes peLog (the world dump, the JSON serializer's notes) to function; null restores
/// standard output.
void peSetLogFunction(peLogFunction function, void* context = nullptr);

/// Routes failed peAssert checks of debug builds to function; null restores the C library's
/// assertion message and abort. Release builds (NDEBUG) check nothing.
void peSetAssertFunction(peAssertFunction function, void* context = nullptr);

/// Routes peAlloc and peFree, through which the engine obtains all of its memory, to the two
/// functions; null for both restores malloc and free. Both or neither: memory must go back to
/// the allocator it came from, so change them only while the engine holds no memory.
void peSetAllocFunctions(peAllocFunction alloc, peFreeFunction free, void* context = nullptr);

/// Sends the peLog text of the calling thread to function for the life of this object, whatever
/// the global log function is; used to capture one dump. Nests: the innermost one wins.
class peLogRedirect
{
public:
    peLogRedirect(peLogFunction function, void* context);
    ~peLogRedirect();
    peLogRedirect(const peLogRedirect&) = delete;
    peLogRedirect& operator=(const peLogRedirect&) = delete;

private:
    peLogFunction m_previousFunction;
    void* m_previousContext;
};

/// Called by peAssert when its condition fails; reports through the assert function.
void peReportAssert(const char* condition, const char* message, const char* file, int line,
                    const char* function);

#endif
