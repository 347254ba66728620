/*
 * Solves and inverts small matrices through determinants, and interpolates a body's motion over a
 * step. The solvers invert the determinant only when it is nonzero; a zero one stays as a factor
 * and makes the finite results zero. The sweep methods blend linearly between start and end
 * values.
 */
#include "engine/common/peMath.h"

const peVec2 peVec2_zero(0.0f, 0.0f);

peVec3 peMat33::Solve33(const peVec3& b) const
{
    float32 det = peDot(ex, peCross(ey, ez));
    if (det != 0.0f)
    {
        det = 1.0f / det;
    }
    peVec3 x;
    // Cramer's rule: each component replaces one column with b and divides that determinant by the
    // matrix's own.
    x.x = det * peDot(b, peCross(ey, ez));
    x.y = det * peDot(ex, peCross(b, ez));
    x.z = det * peDot(ex, peCross(ey, b));
    return x;
}

peVec2 peMat33::Solve22(const peVec2& b) const
{
    float32 a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
    float32 det = a11 * a22 - a12 * a21;
    if (det != 0.0f)
    {
        det = 1.0f / det;
    }
    return peVec2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
}

void peMat33::GetInverse22(peMat33* out) const
{
    float32 a = ex.x, b = ey.x, c = ex.y, d = ey.y;
    float32 det = a * d - b * c;
    if (det != 0.0f)
    {
        det = 1.0f / det;
    }
    out->ex.Set(det * d, -det * c, 0.0f);
    out->ey.Set(-det * b, det * a, 0.0f);
    out->ez.Set(0.0f, 0.0f, 0.0f);
}

void peMat33::GetSymInverse33(peMat33* out) const
{
    float32 det = peDot(ex, peCross(ey, ez));
    if (det != 0.0f)
    {
        det = 1.0f / det;
    }

    float32 a11 = ex.x, a12 = ey.x, a13 = ez.x;
    float32 a22 = ey.y, a23 = ez.y;
    float32 a33 = ez.z;

    out->ex.x = det * (a22 * a33 - a23 * a23);
    out->ex.y = det * (a13 * a23 - a12 * a33);
    out->ex.z = det * (a12 * a23 - a13 * a22);

    out->ey.x = out->ex.y;
    out->ey.y = det * (a11 * a33 - a13 * a13);
    out->ey.z = det * (a13 * a12 - a11 * a23);

    out->ez.x = out->ex.z;
    out->ez.y = out->ey.z;
    out->ez.z = det * (a11 * a22 - a12 * a12);
}

void peMotionSweep::GetTransform(peTransform* xf, float32 beta) const
{
    xf->p = (1.0f - beta) * c0 + beta * c;
    float32 angle = (1.0f - beta) * a0 + beta * a;
    xf->q.Set(angle);
    // The blend gives the centre of mass; subtracting the rotated local centre yields the body
    // origin, so the rotation must be set first.
    xf->p -= peMul(xf->q, localCenter);
}

void peMotionSweep::Advance(float32 alpha)
{
    peAssert(alpha0 < 1.0f, "sweep already at its end");
    // Rescales alpha to the remaining interval: from alpha0 = 0.5 to alpha = 0.75, beta is 0.5.
    float32 beta = (alpha - alpha0) / (1.0f - alpha0);
    c0 = (1.0f - beta) * c0 + beta * c;
    a0 = (1.0f - beta) * a0 + beta * a;
    alpha0 = alpha;
}

void peMotionSweep::Normalize()
{
    const float32 twoPi = 2.0f * pe_piValue;
    // Rounding down also handles negative angles: a0 = -1 gives d = -2π and becomes about 5.28.
    float32 d = twoPi * floorf(a0 / twoPi);
    a0 -= d;
    a -= d;
}
