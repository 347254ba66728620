#ifndef SETTINGS_H
#define SETTINGS_H

#include "engine/common/peMath.h"

/// The switches of the control panel and the camera centre. One instance lives in the shell;
/// the scene framework and the scenes read it, and a few scenes change it. The int32 fields
/// are 0/1 switches unless stated.
struct Settings
{
    peVec2 cameraCentre = peVec2(0.0f, 20.0f); ///< world point at the view's centre, metres
    float32 stepHertz = 60.0f;                 ///< steps per second; 0 or less stops the clock
    int32 velocityIters = 8;                   ///< velocity iterations per step
    int32 positionIters = 3;                   ///< position iterations per step
    int32 showShapes = 1;
    int32 showJoints = 1;
    int32 showBoxes = 0;
    int32 showPairs = 0;
    int32 showContactPoints = 0;
    int32 showContactNormals = 0;
    int32 showContactForces = 0;
    int32 showFrictionForces = 0;
    int32 showCentresOfMass = 0;
    int32 showStatistics = 0;
    int32 showProfile = 0;
    int32 warmStarting = 1;
    int32 timeOfImpact = 1;
    int32 subStepping = 0;
    int32 workerCount = 1; ///< threads that step the world, the caller's included (1..256)
    int32 paused = 0;   ///< while set, frames run zero-length steps
    int32 stepOnce = 0; ///< runs one real step while paused; cleared by that step
};

#endif
