#ifndef PENDRA_H
#define PENDRA_H

// The engine's whole public interface.

#include "engine/common/peMath.h"
#include "engine/common/peSettings.h"

#endif
