#ifndef PE_TRIG_H
#define PE_TRIG_H

#include "engine/common/peSettings.h"

// The engine's own sine, cosine and arc tangent. C libraries round these differently in their
// last bit, and one differing bit in a body's rotation changes every later step, so a world
// would give other results under another C library (a browser build, say). These are computed
// in double precision from IEEE operations only and rounded once to single precision: the
// same bits on every conforming build. Over |angle| < 4e8 they are within 1 ulp of the exact
// value (almost always the correctly rounded float); beyond that the argument reduction
// loses accuracy, though the result stays within [−1, 1] and deterministic.

/// Sine of angle (radians).
float32 peSin(float32 angle);

/// Cosine of angle (radians).
float32 peCos(float32 angle);

/// Sine and cosine of angle (radians) with one argument reduction; the same values as peSin
/// and peCos.
void peSinCos(float32 angle, float32* sine, float32* cosine);

/// The angle of the point (x, y) in radians, in [−π, π], with the C library's conventions for
/// zeros and infinities.
float32 peAtan2(float32 y, float32 x);

#endif
