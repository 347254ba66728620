#ifndef PE_COLLISION_LANES_H
#define PE_COLLISION_LANES_H

// Four single-precision lanes for the narrow phase's searches over faces and vertices. Every
// operation is an exact IEEE one (add, subtract, multiply, compare, select; Min written as the
// scalar a < b ? a : b), so each lane computes what the scalar code computes, bit for bit, with
// whichever set of instructions the build chose.

#include "engine/common/peSettings.h"

#if defined(PENDRA_COLLISION_LANES_SSE2)
#include <emmintrin.h>
#elif defined(PENDRA_COLLISION_LANES_WASM)
#include <wasm_simd128.h>
#endif

/// Lanes as plain arrays: the reference every other kind must match.
struct peCollisionScalarLanes
{
    struct Float
    {
        float32 v[4];
    };
    typedef Float Mask; // 1 where the comparison holds, 0 elsewhere

    static Float Splat(float32 x) { return Float{{x, x, x, x}}; }
    static Float Load(const float32* p) { return Float{{p[0], p[1], p[2], p[3]}}; }
    /// Four (x, y) pairs from p: their x in xs, their y in ys.
    static void LoadPairs(const float32* p, Float& xs, Float& ys)
    {
        for (int32 i = 0; i < 4; ++i)
        {
            xs.v[i] = p[2 * i];
            ys.v[i] = p[2 * i + 1];
        }
    }
    /// Lane k of a in every lane.
    template <int32 k>
    static Float SplatLane(const Float& a)
    {
        return Splat(a.v[k]);
    }
    static void Store(float32* p, const Float& a)
    {
        for (int32 i = 0; i < 4; ++i)
        {
            p[i] = a.v[i];
        }
    }

#define PE_COLLISION_LANES_BINARY(name, expression)                                                \
    static Float name(const Float& a, const Float& b)                                              \
    {                                                                                              \
        Float r;                                                                                   \
        for (int32 i = 0; i < 4; ++i)                                                              \
        {                                                                                          \
            float32 x = a.v[i];                                                                    \
            float32 y = b.v[i];                                                                    \
            r.v[i] = expression;                                                                   \
        }                                                                                          \
        return r;                                                                                  \
    }
    PE_COLLISION_LANES_BINARY(Add, x + y)
    PE_COLLISION_LANES_BINARY(Sub, x - y)
    PE_COLLISION_LANES_BINARY(Mul, x* y)
    PE_COLLISION_LANES_BINARY(Min, x < y ? x : y)
    PE_COLLISION_LANES_BINARY(Less, x < y ? 1.0f : 0.0f)
#undef PE_COLLISION_LANES_BINARY

    /// m ? a : b per lane.
    static Float Select(const Mask& m, const Float& a, const Float& b)
    {
        Float r;
        for (int32 i = 0; i < 4; ++i)
        {
            r.v[i] = m.v[i] != 0.0f ? a.v[i] : b.v[i];
        }
        return r;
    }
};

#if defined(PENDRA_COLLISION_LANES_SSE2)
/// SSE2 (every x86-64 processor has it).
struct peCollisionSse2Lanes
{
    typedef __m128 Float;
    typedef __m128 Mask;

    static Float Splat(float32 x) { return _mm_set1_ps(x); }
    static Float Load(const float32* p) { return _mm_loadu_ps(p); }
    static void LoadPairs(const float32* p, Float& xs, Float& ys)
    {
        __m128 a = _mm_loadu_ps(p);
        __m128 b = _mm_loadu_ps(p + 4);
        xs = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        ys = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    }
    template <int32 k>
    static Float SplatLane(Float a)
    {
        return _mm_shuffle_ps(a, a, _MM_SHUFFLE(k, k, k, k));
    }
    static void Store(float32* p, Float a) { _mm_storeu_ps(p, a); }
    static Float Add(Float a, Float b) { return _mm_add_ps(a, b); }
    static Float Sub(Float a, Float b) { return _mm_sub_ps(a, b); }
    static Float Mul(Float a, Float b) { return _mm_mul_ps(a, b); }
    // minps returns the second operand unless a < b holds: the scalar form.
    static Float Min(Float a, Float b) { return _mm_min_ps(a, b); }
    static Mask Less(Float a, Float b) { return _mm_cmplt_ps(a, b); }
    static Float Select(Mask m, Float a, Float b)
    {
        return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b));
    }
};
typedef peCollisionSse2Lanes peCollisionLanes;

#elif defined(PENDRA_COLLISION_LANES_WASM)
/// 128-bit WebAssembly SIMD.
struct peCollisionWasmLanes
{
    typedef v128_t Float;
    typedef v128_t Mask;

    static Float Splat(float32 x) { return wasm_f32x4_splat(x); }
    static Float Load(const float32* p) { return wasm_v128_load(p); }
    static void LoadPairs(const float32* p, Float& xs, Float& ys)
    {
        v128_t a = wasm_v128_load(p);
        v128_t b = wasm_v128_load(p + 4);
        xs = wasm_i32x4_shuffle(a, b, 0, 2, 4, 6);
        ys = wasm_i32x4_shuffle(a, b, 1, 3, 5, 7);
    }
    template <int32 k>
    static Float SplatLane(Float a)
    {
        return wasm_i32x4_shuffle(a, a, k, k, k, k);
    }
    static void Store(float32* p, Float a) { wasm_v128_store(p, a); }
    static Float Add(Float a, Float b) { return wasm_f32x4_add(a, b); }
    static Float Sub(Float a, Float b) { return wasm_f32x4_sub(a, b); }
    static Float Mul(Float a, Float b) { return wasm_f32x4_mul(a, b); }
    // f32x4.pmin is b < a ? b : a; with the operands swapped it is the scalar a < b ? a : b
    // (f32x4.min treats zeros and NaNs differently).
    static Float Min(Float a, Float b) { return wasm_f32x4_pmin(b, a); }
    static Mask Less(Float a, Float b) { return wasm_f32x4_lt(a, b); }
    static Float Select(Mask m, Float a, Float b) { return wasm_v128_bitselect(a, b, m); }
};
typedef peCollisionWasmLanes peCollisionLanes;

#else
typedef peCollisionScalarLanes peCollisionLanes;
#endif

#endif
