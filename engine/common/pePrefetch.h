#ifndef PE_PREFETCH_H
#define PE_PREFETCH_H

#include "engine/common/peSettings.h"

// The step walks objects scattered over the heap: an island's bodies and contacts through
// arrays of pointers, the world's contacts through their list. Asking for the objects a few
// entries ahead hides most of the cache misses on large worlds; it changes no result.

/// How many entries ahead the solver's loops over pointer arrays ask for an object.
constexpr int32 pe_prefetchDistance = 8;

/// Asks for the line holding address.
inline void pePrefetch(const void* address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    peNotUsed(address);
#endif
}

/// Asks for the whole of *objects[index], if index < count.
template <typename T> inline void pePrefetchAhead(T* const* objects, int32 index, int32 count)
{
    if (index >= count)
    {
        return;
    }
    const char* bytes = reinterpret_cast<const char*>(objects[index]);
    for (int32 offset = 0; offset < int32(sizeof(T)); offset += 64)
    {
        pePrefetch(bytes + offset);
    }
}

#endif
