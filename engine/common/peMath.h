#ifndef PE_MATH_H
#define PE_MATH_H

#include "engine/common/peSettings.h"
#include "engine/common/peTrig.h"

#include <cmath>

/// Exact comparison, for the places that mean it (a zero determinant, a value that stands for
/// "stop"). In one place so that code built with -Wfloat-equal stays quiet; the comparison
/// itself is the plain == it always was.
inline bool peIsExactly(float32 value, float32 expected)
{
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
#endif
    return value == expected;
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic pop
#endif
}

/// True for a finite float (neither NaN nor infinite).
inline bool peIsValid(float32 x)
{
    return std::isfinite(x);
}

inline float32 peSqrt(float32 x)
{
    return sqrtf(x);
}

/// A point or vector in the plane.
struct peVec2
{
    /// Leaves the components uninitialised, like a plain record.
    peVec2() = default;
    constexpr peVec2(float32 xIn, float32 yIn) : x(xIn), y(yIn) {}

    void SetZero()
    {
        x = 0.0f;
        y = 0.0f;
    }

    void Set(float32 xIn, float32 yIn)
    {
        x = xIn;
        y = yIn;
    }

    peVec2 operator-() const { return peVec2(-x, -y); }

    float32 operator()(int32 i) const { return (&x)[i]; }
    float32& operator()(int32 i) { return (&x)[i]; }

    void operator+=(const peVec2& v)
    {
        x += v.x;
        y += v.y;
    }

    void operator-=(const peVec2& v)
    {
        x -= v.x;
        y -= v.y;
    }

    void operator*=(float32 a)
    {
        x *= a;
        y *= a;
    }

    float32 Length() const { return peSqrt(x * x + y * y); }

    float32 LengthSquared() const { return x * x + y * y; }

    /// Scales to unit length and returns the old length; a vector shorter than
    /// epsilon is left unchanged and 0 is returned.
    float32 Normalize()
    {
        float32 length = Length();
        if (length < pe_floatEpsilon)
        {
            return 0.0f;
        }
        float32 invLength = 1.0f / length;
        x *= invLength;
        y *= invLength;
        return length;
    }

    bool IsValid() const { return peIsValid(x) && peIsValid(y); }

    /// The perpendicular (−y, x).
    peVec2 Skew() const { return peVec2(-y, x); }

    float32 x, y;
};

/// A three-component vector, used by the three-row joint solvers.
struct peVec3
{
    peVec3() = default;
    constexpr peVec3(float32 xIn, float32 yIn, float32 zIn) : x(xIn), y(yIn), z(zIn) {}

    void SetZero()
    {
        x = 0.0f;
        y = 0.0f;
        z = 0.0f;
    }

    void Set(float32 xIn, float32 yIn, float32 zIn)
    {
        x = xIn;
        y = yIn;
        z = zIn;
    }

    peVec3 operator-() const { return peVec3(-x, -y, -z); }

    void operator+=(const peVec3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
    }

    void operator-=(const peVec3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
    }

    void operator*=(float32 s)
    {
        x *= s;
        y *= s;
        z *= s;
    }

    float32 x, y, z;
};

/// A 2×2 matrix stored by columns.
struct peMatrix22
{
    peMatrix22() = default;
    constexpr peMatrix22(const peVec2& c1, const peVec2& c2) : ex(c1), ey(c2) {}
    constexpr peMatrix22(float32 a11, float32 a12, float32 a21, float32 a22)
        : ex(a11, a21), ey(a12, a22)
    {
    }

    void Set(const peVec2& c1, const peVec2& c2)
    {
        ex = c1;
        ey = c2;
    }

    void SetIdentity()
    {
        ex.Set(1.0f, 0.0f);
        ey.Set(0.0f, 1.0f);
    }

    void SetZero()
    {
        ex.SetZero();
        ey.SetZero();
    }

    /// The inverse; a singular matrix gives the zero matrix.
    peMatrix22 GetInverse() const
    {
        float32 a = ex.x, b = ey.x, c = ex.y, d = ey.y;
        float32 det = a * d - b * c;
        if (!peIsExactly(det, 0.0f))
        {
            det = 1.0f / det;
        }
        return peMatrix22(peVec2(det * d, -det * c), peVec2(-det * b, det * a));
    }

    /// Solves A·x = b without forming the inverse; a singular matrix gives zero.
    peVec2 Solve(const peVec2& b) const
    {
        float32 a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
        float32 det = a11 * a22 - a12 * a21;
        if (!peIsExactly(det, 0.0f))
        {
            det = 1.0f / det;
        }
        return peVec2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
    }

    peVec2 ex, ey;
};

/// A 3×3 matrix stored by columns.
struct peMat33
{
    peMat33() = default;
    constexpr peMat33(const peVec3& c1, const peVec3& c2, const peVec3& c3) : ex(c1), ey(c2), ez(c3)
    {
    }

    void SetZero()
    {
        ex.SetZero();
        ey.SetZero();
        ez.SetZero();
    }

    /// Solves A·x = b; a singular matrix gives the zero vector.
    peVec3 Solve33(const peVec3& b) const;

    /// Solves the upper-left 2×2 block; a singular block gives zero.
    peVec2 Solve22(const peVec2& b) const;

    /// The inverse of the upper-left 2×2 block, with the third row and column zero.
    void GetInverse22(peMat33* out) const;

    /// The inverse of a symmetric matrix (only the upper triangle is read).
    void GetSymInverse33(peMat33* out) const;

    peVec3 ex, ey, ez;
};

/// A rotation by one angle, stored as its sine and cosine (never renormalised).
struct peRotation
{
    peRotation() = default;

    /// From an angle in radians.
    explicit peRotation(float32 angle) { Set(angle); }

    void Set(float32 angle)
    {
        peSinCos(angle, &s, &c);
    }

    void SetIdentity()
    {
        s = 0.0f;
        c = 1.0f;
    }

    /// The angle in radians, in [−π, π].
    float32 GetAngle() const { return peAtan2(s, c); }

    peVec2 GetXAxis() const { return peVec2(c, s); }

    peVec2 GetYAxis() const { return peVec2(-s, c); }

    float32 s, c;
};

/// A rigid placement: a frame's origin and orientation in world coordinates.
struct peTransform
{
    peTransform() = default;
    peTransform(const peVec2& position, const peRotation& rotation) : p(position), q(rotation) {}

    void SetIdentity()
    {
        p.SetZero();
        q.SetIdentity();
    }

    /// From a position (metres) and an angle (radians).
    void Set(const peVec2& position, float32 angle)
    {
        p = position;
        q.Set(angle);
    }

    peVec2 p;
    peRotation q;
};

/// The motion of a body's centre of mass over one step. The start values hold
/// at the start fraction alpha0 of the step, the end values at its end.
struct peMotionSweep
{
    /// The transform at fraction beta of the step, moved back to the body origin.
    void GetTransform(peTransform* xf, float32 beta) const;

    /// Moves the start to fraction alpha (alpha0 ≤ alpha, alpha0 < 1); the end is kept.
    void Advance(float32 alpha);

    /// Keeps the start angle in [0, 2π) without changing the angle difference.
    void Normalize();

    peVec2 localCenter; ///< centre of mass in body coordinates
    peVec2 c0, c;       ///< centre of mass in world coordinates at start and end
    float32 a0, a;      ///< angles at start and end (radians)
    float32 alpha0;     ///< fraction of the step at which c0 and a0 hold
};

/// The zero vector.
extern const peVec2 peVec2_zero;

inline float32 peDot(const peVec2& a, const peVec2& b)
{
    return a.x * b.x + a.y * b.y;
}

/// The scalar cross product a.x·b.y − a.y·b.x.
inline float32 peCross(const peVec2& a, const peVec2& b)
{
    return a.x * b.y - a.y * b.x;
}

/// Cross of a vector and a scalar: (s·v.y, −s·v.x).
inline peVec2 peCross(const peVec2& a, float32 s)
{
    return peVec2(s * a.y, -s * a.x);
}

/// Cross of a scalar and a vector: (−s·v.y, s·v.x).
inline peVec2 peCross(float32 s, const peVec2& a)
{
    return peVec2(-s * a.y, s * a.x);
}

inline peVec2 operator+(const peVec2& a, const peVec2& b)
{
    return peVec2(a.x + b.x, a.y + b.y);
}

inline peVec2 operator-(const peVec2& a, const peVec2& b)
{
    return peVec2(a.x - b.x, a.y - b.y);
}

inline peVec2 operator*(float32 s, const peVec2& a)
{
    return peVec2(s * a.x, s * a.y);
}

inline bool operator==(const peVec2& a, const peVec2& b)
{
    return peIsExactly(a.x, b.x) && peIsExactly(a.y, b.y);
}

inline bool operator!=(const peVec2& a, const peVec2& b)
{
    return !peIsExactly(a.x, b.x) || !peIsExactly(a.y, b.y);
}

inline float32 peDistanceBetween(const peVec2& a, const peVec2& b)
{
    return (a - b).Length();
}

inline float32 peDistanceSquared(const peVec2& a, const peVec2& b)
{
    peVec2 c = a - b;
    return peDot(c, c);
}

inline peVec3 operator*(float32 s, const peVec3& a)
{
    return peVec3(s * a.x, s * a.y, s * a.z);
}

inline peVec3 operator+(const peVec3& a, const peVec3& b)
{
    return peVec3(a.x + b.x, a.y + b.y, a.z + b.z);
}

inline peVec3 operator-(const peVec3& a, const peVec3& b)
{
    return peVec3(a.x - b.x, a.y - b.y, a.z - b.z);
}

inline float32 peDot(const peVec3& a, const peVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline peVec3 peCross(const peVec3& a, const peVec3& b)
{
    return peVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

/// Matrix times vector.
inline peVec2 peMul(const peMatrix22& A, const peVec2& v)
{
    return peVec2(A.ex.x * v.x + A.ey.x * v.y, A.ex.y * v.x + A.ey.y * v.y);
}

/// Transposed matrix times vector.
inline peVec2 peMulT(const peMatrix22& A, const peVec2& v)
{
    return peVec2(peDot(v, A.ex), peDot(v, A.ey));
}

inline peMatrix22 operator+(const peMatrix22& A, const peMatrix22& B)
{
    return peMatrix22(A.ex + B.ex, A.ey + B.ey);
}

inline peVec3 peMul(const peMat33& A, const peVec3& v)
{
    return v.x * A.ex + v.y * A.ey + v.z * A.ez;
}

/// The upper-left 2×2 block times a vector.
inline peVec2 peMul22(const peMat33& A, const peVec2& v)
{
    return peVec2(A.ex.x * v.x + A.ey.x * v.y, A.ex.y * v.x + A.ey.y * v.y);
}

/// Composition q·r of two rotations.
inline peRotation peMul(const peRotation& q, const peRotation& r)
{
    peRotation qr;
    qr.s = q.s * r.c + q.c * r.s;
    qr.c = q.c * r.c - q.s * r.s;
    return qr;
}

/// The inverse of q composed with r.
inline peRotation peMulT(const peRotation& q, const peRotation& r)
{
    peRotation qr;
    qr.s = q.c * r.s - q.s * r.c;
    qr.c = q.c * r.c + q.s * r.s;
    return qr;
}

/// Rotates a vector.
inline peVec2 peMul(const peRotation& q, const peVec2& v)
{
    return peVec2(q.c * v.x - q.s * v.y, q.s * v.x + q.c * v.y);
}

/// Rotates a vector by the inverse rotation.
inline peVec2 peMulT(const peRotation& q, const peVec2& v)
{
    return peVec2(q.c * v.x + q.s * v.y, -q.s * v.x + q.c * v.y);
}

/// Transforms a point.
inline peVec2 peMul(const peTransform& T, const peVec2& v)
{
    float32 x = (T.q.c * v.x - T.q.s * v.y) + T.p.x;
    float32 y = (T.q.s * v.x + T.q.c * v.y) + T.p.y;
    return peVec2(x, y);
}

/// Inverse-transforms a point.
inline peVec2 peMulT(const peTransform& T, const peVec2& v)
{
    float32 px = v.x - T.p.x;
    float32 py = v.y - T.p.y;
    float32 x = (T.q.c * px + T.q.s * py);
    float32 y = (-T.q.s * px + T.q.c * py);
    return peVec2(x, y);
}

/// Composition A·B.
inline peTransform peMul(const peTransform& A, const peTransform& B)
{
    peTransform C;
    C.q = peMul(A.q, B.q);
    C.p = peMul(A.q, B.p) + A.p;
    return C;
}

/// B relative to A: A inverted and composed with B.
inline peTransform peMulT(const peTransform& A, const peTransform& B)
{
    peTransform C;
    C.q = peMulT(A.q, B.q);
    C.p = peMulT(A.q, B.p - A.p);
    return C;
}

template <typename T> inline T peAbs(T a)
{
    return a > T(0) ? a : -a;
}

inline peVec2 peAbs(const peVec2& a)
{
    return peVec2(peAbs(a.x), peAbs(a.y));
}

inline peMatrix22 peAbs(const peMatrix22& A)
{
    return peMatrix22(peAbs(A.ex), peAbs(A.ey));
}

template <typename T> inline T peMin(T a, T b)
{
    return a < b ? a : b;
}

inline peVec2 peMin(const peVec2& a, const peVec2& b)
{
    return peVec2(peMin(a.x, b.x), peMin(a.y, b.y));
}

template <typename T> inline T peMax(T a, T b)
{
    return a > b ? a : b;
}

inline peVec2 peMax(const peVec2& a, const peVec2& b)
{
    return peVec2(peMax(a.x, b.x), peMax(a.y, b.y));
}

/// max(low, min(a, high)).
template <typename T> inline T peClamp(T a, T low, T high)
{
    return peMax(low, peMin(a, high));
}

inline peVec2 peClamp(const peVec2& a, const peVec2& low, const peVec2& high)
{
    return peMax(low, peMin(a, high));
}

template <typename T> inline void peSwap(T& a, T& b)
{
    T tmp = a;
    a = b;
    b = tmp;
}

#endif
