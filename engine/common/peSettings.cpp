/*
 * Wraps the C heap and standard output for the engine, counting allocation calls.
 */
#include "engine/common/peSettings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

peVersionRecord pe_version = {2, 2, 2};

static int32 s_allocationCount = 0;

void* peAlloc(int32 size)
{
    // Counts calls, not live blocks: peFree never lowers it.
    ++s_allocationCount;
    return malloc(size_t(size));
}

void peFree(void* memory)
{
    free(memory);
}

int32 peGetAllocationCount()
{
    return s_allocationCount;
}

void peLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}
