/*
 * Walks the global scene table row by row until a null factory ends it, to count scenes or find a
 * title's index.
 */
#include "app/framework/SceneRegistry.h"

#include <cstring>

int32 CountTestEntries()
{
    int32 count = 0;
    while (g_testEntries[count].factory != nullptr)
    {
        ++count;
    }
    return count;
}

// Titles must match exactly, case included; with duplicates the first row wins.
int32 FindTestEntry(const char* title)
{
    for (int32 i = 0; g_testEntries[i].factory != nullptr; ++i)
    {
        if (strcmp(g_testEntries[i].title, title) == 0)
        {
            return i;
        }
    }
    return -1;
}
