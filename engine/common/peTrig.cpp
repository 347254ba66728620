#include "engine/common/peTrig.h"

#include <cmath>

// Everything below is plain double arithmetic (no contraction, no library transcendental), so
// each step is an exactly specified IEEE operation.

namespace
{
const double pi = 3.14159265358979311600e+00;
const double halfPi = 1.57079632679489655800e+00;
const double quarterPi = 7.85398163397448278999e-01;
const double twoOverPi = 6.36619772367581382433e-01;
const double twoPi = 6.28318530717958623200e+00;

// π/2 split so that n × the first part is exact for the quadrant counts used here (n < 2^28).
const double halfPiHigh = 1.57079631090164184570e+00;
const double halfPiLow = 1.58932547735281966916e-08;

// Beyond this the quadrant count no longer fits the split above.
const double reductionLimit = 4.0e8;

// tan(π/8): above it the arc tangent is taken about π/4.
const double tanEighthPi = 4.14213562373095034470e-01;

// Reduces x to r in [−π/4, π/4] with x = r + quadrant × π/2 (quadrant taken mod 4).
double Reduce(double x, int* quadrant)
{
    if (std::fabs(x) >= reductionLimit)
    {
        // fmod is exact; only the rounding of 2π in double costs accuracy here.
        x = std::fmod(x, twoPi);
    }
    // Adding and removing 1.5 × 2^52 rounds to the nearest integer in the default rounding
    // mode, without a library call.
    const double roundingShift = 6755399441055744.0;
    double n = (x * twoOverPi + roundingShift) - roundingShift;
    *quadrant = int((long long)(n)&3);
    return (x - n * halfPiHigh) - n * halfPiLow;
}

// Arc tangent of t in [0, 1].
double AtanUnit(double t)
{
    double base = 0.0;
    if (t > tanEighthPi)
    {
        base = quarterPi;
        t = (t - 1.0) / (t + 1.0);
    }
    // The half-angle identity brings |v| under 0.2, where the series converges fast.
    double v = t / (1.0 + std::sqrt(1.0 + t * t));
    double v2 = v * v;
    double series =
        v +
        v * v2 *
            (-1.0 / 3.0 +
             v2 *
                 (1.0 / 5.0 +
                  v2 * (-1.0 / 7.0 +
                        v2 * (1.0 / 9.0 +
                              v2 * (-1.0 / 11.0 +
                                    v2 * (1.0 / 13.0 +
                                          v2 * (-1.0 / 15.0 +
                                                v2 * (1.0 / 17.0 + v2 * (-1.0 / 19.0 +
                                                                         v2 * (1.0 / 21.0))))))))));
    return base + 2.0 * series;
}
} // namespace

void peSinCosWide(float32 angle, float32* sine, float32* cosine)
{
    if (!std::isfinite(angle))
    {
        *sine = NAN;
        *cosine = NAN;
        return;
    }
    double x = angle;
    int quadrant;
    double r = Reduce(x, &quadrant);
    double s = peTrigDetail::SinPolynomial(r);
    double c = peTrigDetail::CosPolynomial(r);
    switch (quadrant)
    {
    case 0:
        *sine = float32(s);
        *cosine = float32(c);
        break;
    case 1:
        *sine = float32(c);
        *cosine = float32(-s);
        break;
    case 2:
        *sine = float32(-s);
        *cosine = float32(-c);
        break;
    default:
        *sine = float32(-c);
        *cosine = float32(s);
        break;
    }
}

float32 peSin(float32 angle)
{
    float32 s, c;
    peSinCos(angle, &s, &c);
    return s;
}

float32 peCos(float32 angle)
{
    float32 s, c;
    peSinCos(angle, &s, &c);
    return c;
}

float32 peAtan2(float32 y, float32 x)
{
    if (std::isnan(x) || std::isnan(y))
    {
        return x + y;
    }
    if (y == 0.0f)
    {
        // atan2(±0, +0) = ±0, atan2(±0, −0) = ±π, and likewise for any x of that sign.
        return std::signbit(x) ? std::copysign(float32(pi), y) : y;
    }
    if (std::isinf(x))
    {
        if (std::isinf(y))
        {
            return std::copysign(float32(x > 0.0f ? quarterPi : 3.0 * quarterPi), y);
        }
        return x > 0.0f ? std::copysign(0.0f, y) : std::copysign(float32(pi), y);
    }
    if (x == 0.0f || std::isinf(y))
    {
        return std::copysign(float32(halfPi), y);
    }

    double ax = std::fabs(double(x));
    double ay = std::fabs(double(y));
    double a = ay <= ax ? AtanUnit(ay / ax) : halfPi - AtanUnit(ax / ay);
    if (x < 0.0f)
    {
        a = pi - a;
    }
    return std::copysign(float32(a), y);
}
