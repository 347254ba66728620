#include "engine/common/peSettings.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

peVersionRecord pe_version = {2, 2, 2};

// Worlds may step on several threads at once.
static std::atomic<int32> s_allocationCount{0};

void* peAlloc(int32 size)
{
    s_allocationCount.fetch_add(1, std::memory_order_relaxed);
    return malloc(size_t(size));
}

void peFree(void* memory)
{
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
    vprintf(format, args);
    va_end(args);
}
