#ifndef PENDRA_H
#define PENDRA_H

/// @file
/// The engine's interface for a program that uses it: worlds and bodies, shapes, joints,
/// queries and callbacks, the host hooks and the version. The allocators, the broad-phase,
/// the contact bookkeeping and the narrow-phase routines are the engine's own business; the
/// few users of the low-level geometry queries include engine/collision/peDistance.h or
/// peTimeOfImpact.h themselves.

#include "engine/common/peHooks.h"
#include "engine/common/peMath.h"
#include "engine/common/peSettings.h"
#include "engine/common/peTaskSystem.h"
#include "engine/common/peThreadPool.h"
#include "engine/common/peTimer.h"

#include "engine/collision/peAABB.h"
#include "engine/collision/peChainShape.h"
#include "engine/collision/peCircleShape.h"
#include "engine/collision/peEdgeShape.h"
#include "engine/collision/peManifold.h"
#include "engine/collision/pePolygonShape.h"
#include "engine/collision/peRayCast.h"
#include "engine/collision/peShape.h"

#include "engine/dynamics/peBody.h"
#include "engine/dynamics/peDraw.h"
#include "engine/dynamics/peFixture.h"
#include "engine/dynamics/peWorld.h"
#include "engine/dynamics/peWorldCallbacks.h"

#include "engine/dynamics/contacts/peContact.h"

#include "engine/dynamics/snapshot/peSnapshot.h"

#include "engine/dynamics/joints/peDistanceJoint.h"
#include "engine/dynamics/joints/peFrictionJoint.h"
#include "engine/dynamics/joints/peGearJoint.h"
#include "engine/dynamics/joints/peJoint.h"
#include "engine/dynamics/joints/peMouseJoint.h"
#include "engine/dynamics/joints/pePrismaticJoint.h"
#include "engine/dynamics/joints/pePulleyJoint.h"
#include "engine/dynamics/joints/peRevoluteJoint.h"
#include "engine/dynamics/joints/peRopeJoint.h"
#include "engine/dynamics/joints/peWeldJoint.h"
#include "engine/dynamics/joints/peWheelJoint.h"

#endif
