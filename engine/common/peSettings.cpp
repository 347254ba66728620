#include "engine/common/peSettings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

peVersionRecord pe_version = {2, 2, 2};

void* peAlloc(int32 size)
{
    return malloc(size_t(size));
}

void peFree(void* memory)
{
    free(memory);
}

void peLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}
