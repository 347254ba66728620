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
inline void peSinCos(float32 angle, float32* sine, float32* cosine);

/// peSinCos for angles the inline path does not take: |angle| ≥ 0.78, infinities and NaN.
void peSinCosWide(float32 angle, float32* sine, float32* cosine);

/// The angle of the point (x, y) in radians, in [−π, π], with the C library's conventions for
/// zeros and infinities.
float32 peAtan2(float32 y, float32 x);

// Most angles of a step are small, and a body's rotation is taken many times per step: the
// small-angle path is inline, so that solvers keep the sine and cosine in registers.
namespace peTrigDetail
{
// Below this sin(x) rounds to x in single precision (returning x keeps the sign of zero), and
// cos(x) to 1: 1 − x²/2 stays above 1 − 2⁻²⁵, the midpoint below 1. The polynomial gives 1
// there too, for every float (checked exhaustively), so the shortcut changes no result.
constexpr double tinyAngle = 1.0 / 4096.0;

// Below this the argument reduction would give quadrant 0 and return x itself
// (0.78·2/π < 0.4966).
constexpr double quarterPiInside = 0.78;

// The Taylor series to r¹³ and r¹², grouped in pairs of terms (r⁴ carries the pairs), so that
// the dependent chain is half as long as nested evaluation: in the position pass the sine and
// cosine lie on the path from one correction of a body to the next. For every float argument
// the two groupings round to the same float (checked exhaustively, reduction included).
inline double SinPolynomial(double r)
{
    double r2 = r * r;
    double r4 = r2 * r2;
    double low = -1.0 / 6.0 + r2 * (1.0 / 120.0);
    double middle = -1.0 / 5040.0 + r2 * (1.0 / 362880.0);
    double high = -1.0 / 39916800.0 + r2 * (1.0 / 6227020800.0);
    return r + r * r2 * (low + r4 * (middle + r4 * high));
}

inline double CosPolynomial(double r)
{
    double r2 = r * r;
    double r4 = r2 * r2;
    double low = -1.0 / 2.0 + r2 * (1.0 / 24.0);
    double middle = -1.0 / 720.0 + r2 * (1.0 / 40320.0);
    double high = -1.0 / 3628800.0 + r2 * (1.0 / 479001600.0);
    return 1.0 + r2 * (low + r4 * (middle + r4 * high));
}
} // namespace peTrigDetail

inline void peSinCos(float32 angle, float32* sine, float32* cosine)
{
    double x = static_cast<double>(angle);
    // NaN fails both comparisons and takes the wide path.
    if (x > -peTrigDetail::quarterPiInside && x < peTrigDetail::quarterPiInside)
    {
        if (x > -peTrigDetail::tinyAngle && x < peTrigDetail::tinyAngle)
        {
            // Resting bodies mostly turn this little.
            *sine = angle;
            *cosine = 1.0f;
            return;
        }
        *sine = float32(peTrigDetail::SinPolynomial(x));
        *cosine = float32(peTrigDetail::CosPolynomial(x));
        return;
    }
    peSinCosWide(angle, sine, cosine);
}

#endif
