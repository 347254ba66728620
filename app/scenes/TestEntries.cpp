#include "app/framework/Test.h"
#include "app/scenes/AddPair.h"
#include "app/scenes/Confined.h"
#include "app/scenes/DumpShell.h"
#include "app/scenes/Pyramid.h"
#include "app/scenes/SphereStack.h"
#include "app/scenes/Tiles.h"
#include "app/scenes/VerticalStack.h"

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
