#ifndef WEB_BENCH_H
#define WEB_BENCH_H

#include "engine/common/peSettings.h"

/// What BenchStepTime steps.
enum BenchWorld
{
    e_benchPyramidScene = 0,  ///< the "Pyramid" scene through the shell, drawing headless
    e_benchHundredRowPyramid = 1 ///< 100 rows of unit boxes (5,050) on a ground edge
};

/// Mean wall time of one of the first steps steps from rest, milliseconds. Built the same way
/// in the browser and natively so that the two figures compare.
double BenchStepTime(BenchWorld world, int32 steps);

/// Mean wall time of one frame of the scene titled title through the headless shell, over
/// frames frames after leadIn untimed ones, milliseconds (as bench/ times scenes); 0 when
/// there is no such scene.
double BenchSceneTime(const char* title, int32 leadIn, int32 frames);

#endif
