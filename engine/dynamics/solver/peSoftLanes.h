#ifndef PE_SOFT_LANES_H
#define PE_SOFT_LANES_H

// Four single-precision lanes, one contact per lane. Every operation is an exact IEEE one
// (add, subtract, multiply, compare, select; min and max written as the scalar a < b ? a : b
// and a > b ? a : b), so each lane computes what the scalar code computes, bit for bit, with
// whichever set of instructions the build chose.

#include "engine/common/peSettings.h"

#if defined(PENDRA_SOFT_LANES_SSE2)
#include <emmintrin.h>
#elif defined(PENDRA_SOFT_LANES_WASM)
#include <wasm_simd128.h>
#endif

/// Contacts solved at once; the same for every build, so that the grouping never changes.
constexpr int32 pe_laneCount = 4;

/// Lanes as plain arrays: the reference every other kind must match.
struct peScalarLanes
{
    struct Float
    {
        float32 v[pe_laneCount];
    };
    struct Mask
    {
        bool v[pe_laneCount];
    };

    static Float Load(const float32* p)
    {
        Float r;
        for (int32 i = 0; i < pe_laneCount; ++i)
        {
            r.v[i] = p[i];
        }
        return r;
    }
    static void Store(float32* p, const Float& a)
    {
        for (int32 i = 0; i < pe_laneCount; ++i)
        {
            p[i] = a.v[i];
        }
    }
    static Float Splat(float32 x)
    {
        Float r;
        for (int32 i = 0; i < pe_laneCount; ++i)
        {
            r.v[i] = x;
        }
        return r;
    }
    /// Lanes whose word is not zero.
    static Mask LoadMask(const int32* p)
    {
        Mask r;
        for (int32 i = 0; i < pe_laneCount; ++i)
        {
            r.v[i] = p[i] != 0;
        }
        return r;
    }

#define PE_SCALAR_LANES_BINARY(name, expression)                                                   \
    static Float name(const Float& a, const Float& b)                                              \
    {                                                                                              \
        Float r;                                                                                   \
        for (int32 i = 0; i < pe_laneCount; ++i)                                                   \
        {                                                                                          \
            float32 x = a.v[i];                                                                    \
            float32 y = b.v[i];                                                                    \
            r.v[i] = expression;                                                                   \
        }                                                                                          \
        return r;                                                                                  \
    }
    PE_SCALAR_LANES_BINARY(Add, x + y)
    PE_SCALAR_LANES_BINARY(Sub, x - y)
    PE_SCALAR_LANES_BINARY(Mul, x* y)
    PE_SCALAR_LANES_BINARY(Min, x < y ? x : y)
    PE_SCALAR_LANES_BINARY(Max, x > y ? x : y)
#undef PE_SCALAR_LANES_BINARY

    static Float Neg(const Float& a)
    {
        Float r;
        for (int32 i = 0; i < pe_laneCount; ++i)
        {
            r.v[i] = -a.v[i];
        }
        return r;
    }
    static Mask Greater(const Float& a, const Float& b)
    {
        Mask r;
        for (int32 i = 0; i < pe_laneCount; ++i)
        {
            r.v[i] = a.v[i] > b.v[i];
        }
        return r;
    }
    static Mask Equal(const Float& a, const Float& b)
    {
        Mask r;
        for (int32 i = 0; i < pe_laneCount; ++i)
        {
            r.v[i] = a.v[i] == b.v[i];
        }
        return r;
    }
    static Mask And(const Mask& a, const Mask& b)
    {
        Mask r;
        for (int32 i = 0; i < pe_laneCount; ++i)
        {
            r.v[i] = a.v[i] && b.v[i];
        }
        return r;
    }
    /// a and not b.
    static Mask AndNot(const Mask& a, const Mask& b)
    {
        Mask r;
        for (int32 i = 0; i < pe_laneCount; ++i)
        {
            r.v[i] = a.v[i] && !b.v[i];
        }
        return r;
    }
    /// Whether any lane's word is not zero: whether a bundle has the point at all.
    static bool AnySet(const int32* p)
    {
        return (p[0] | p[1] | p[2] | p[3]) != 0;
    }
    /// Whether every lane's word is not zero: every contact of the bundle has the point.
    static bool AllSet(const int32* p)
    {
        return p[0] != 0 && p[1] != 0 && p[2] != 0 && p[3] != 0;
    }
    /// m ? a : b per lane.
    static Float Select(const Mask& m, const Float& a, const Float& b)
    {
        Float r;
        for (int32 i = 0; i < pe_laneCount; ++i)
        {
            r.v[i] = m.v[i] ? a.v[i] : b.v[i];
        }
        return r;
    }
};

#if defined(PENDRA_SOFT_LANES_SSE2)
/// SSE2 (every x86-64 processor has it).
struct peSse2Lanes
{
    typedef __m128 Float;
    typedef __m128 Mask;

    static Float Load(const float32* p) { return _mm_loadu_ps(p); }
    static void Store(float32* p, Float a) { _mm_storeu_ps(p, a); }
    static Float Splat(float32 x) { return _mm_set1_ps(x); }
    static Mask LoadMask(const int32* p)
    {
        __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return _mm_castsi128_ps(
            _mm_xor_si128(_mm_cmpeq_epi32(words, _mm_setzero_si128()), _mm_set1_epi32(-1)));
    }
    static Float Add(Float a, Float b) { return _mm_add_ps(a, b); }
    static Float Sub(Float a, Float b) { return _mm_sub_ps(a, b); }
    static Float Mul(Float a, Float b) { return _mm_mul_ps(a, b); }
    // minps and maxps return the second operand unless the comparison holds: the scalar form.
    static Float Min(Float a, Float b) { return _mm_min_ps(a, b); }
    static Float Max(Float a, Float b) { return _mm_max_ps(a, b); }
    static Float Neg(Float a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }
    static Mask Greater(Float a, Float b) { return _mm_cmpgt_ps(a, b); }
    static Mask Equal(Float a, Float b) { return _mm_cmpeq_ps(a, b); }
    static Mask And(Mask a, Mask b) { return _mm_and_ps(a, b); }
    static Mask AndNot(Mask a, Mask b) { return _mm_andnot_ps(b, a); }
    static bool AnySet(const int32* p) { return peScalarLanes::AnySet(p); }
    static bool AllSet(const int32* p) { return peScalarLanes::AllSet(p); }
    static Float Select(Mask m, Float a, Float b)
    {
        return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b));
    }
};
typedef peSse2Lanes peBuildLanes;
#define PE_SOFT_LANES_NAME "sse2"

#elif defined(PENDRA_SOFT_LANES_WASM)
/// 128-bit WebAssembly SIMD.
struct peWasmLanes
{
    typedef v128_t Float;
    typedef v128_t Mask;

    static Float Load(const float32* p) { return wasm_v128_load(p); }
    static void Store(float32* p, Float a) { wasm_v128_store(p, a); }
    static Float Splat(float32 x) { return wasm_f32x4_splat(x); }
    static Mask LoadMask(const int32* p)
    {
        return wasm_v128_not(wasm_i32x4_eq(wasm_v128_load(p), wasm_i32x4_splat(0)));
    }
    static Float Add(Float a, Float b) { return wasm_f32x4_add(a, b); }
    static Float Sub(Float a, Float b) { return wasm_f32x4_sub(a, b); }
    static Float Mul(Float a, Float b) { return wasm_f32x4_mul(a, b); }
    // Compare and select, not f32x4.min/max: those treat zeros and NaNs differently.
    static Float Min(Float a, Float b) { return wasm_v128_bitselect(a, b, wasm_f32x4_lt(a, b)); }
    static Float Max(Float a, Float b) { return wasm_v128_bitselect(a, b, wasm_f32x4_gt(a, b)); }
    static Float Neg(Float a) { return wasm_f32x4_neg(a); }
    static Mask Greater(Float a, Float b) { return wasm_f32x4_gt(a, b); }
    static Mask Equal(Float a, Float b) { return wasm_f32x4_eq(a, b); }
    static Mask And(Mask a, Mask b) { return wasm_v128_and(a, b); }
    static Mask AndNot(Mask a, Mask b) { return wasm_v128_andnot(a, b); }
    static bool AnySet(const int32* p) { return peScalarLanes::AnySet(p); }
    static bool AllSet(const int32* p) { return peScalarLanes::AllSet(p); }
    static Float Select(Mask m, Float a, Float b) { return wasm_v128_bitselect(a, b, m); }
};
typedef peWasmLanes peBuildLanes;
#define PE_SOFT_LANES_NAME "wasm-simd128"

#else
typedef peScalarLanes peBuildLanes;
#define PE_SOFT_LANES_NAME "scalar"
#endif

#endif
