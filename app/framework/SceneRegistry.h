#ifndef SCENE_REGISTRY_H
#define SCENE_REGISTRY_H

#include "engine/common/peSettings.h"

class Test;

// The scenes define the registry; the framework, the shell and the tools only read it.

/// Makes a new scene; the caller owns it.
typedef Test* SceneFactory();

/// One row of the scene registry.
struct SceneEntry
{
    const char* title;     ///< shown in the list box and above the view
    SceneFactory* factory; ///< null in the row that ends the registry
};

/// The scene registry, defined by the scenes, ended by a row whose
/// factory is null.
extern SceneEntry g_testEntries[];

/// The number of registry rows before the terminating row.
int32 CountTestEntries();

/// The index of the row with this title, or -1.
int32 FindTestEntry(const char* title);

#endif
