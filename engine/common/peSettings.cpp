#include "engine/common/peSettings.h"

const peVersionRecord pe_version = {PENDRA_VERSION_MAJOR, PENDRA_VERSION_MINOR,
                                   PENDRA_VERSION_PATCH};

// peAlloc, peFree and peLog live with the host's hooks, in peHooks.cpp.
