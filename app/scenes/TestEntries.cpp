#include "app/framework/Test.h"
#include "app/scenes/AddPair.h"
#include "app/scenes/Confined.h"
#include "app/scenes/DumpShell.h"
#include "app/scenes/Pyramid.h"
#include "app/scenes/SphereStack.h"
#include "app/scenes/Tiles.h"
#include "app/scenes/VerticalStack.h"

#include <cstring>

// The scenes in the order the list box shows them.
SceneEntry g_testEntries[] = {
    {"Tiles", Tiles::Create},
    {"Dump Shell", DumpShell::Create},
    {"Vertical Stack", VerticalStack::Create},
    {"SphereStack", SphereStack::Create},
    {"Confined", Confined::Create},
    {"Pyramid", Pyramid::Create},
    {"Add Pair Stress Test", AddPair::Create},
    {nullptr, nullptr},
};

int32 CountTestEntries()
{
    int32 count = 0;
    while (g_testEntries[count].factory != nullptr)
    {
        ++count;
    }
    return count;
}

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
