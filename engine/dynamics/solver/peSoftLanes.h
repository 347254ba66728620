#ifndef PE_SOFT_LANES_H
#define PE_SOFT_LANES_H

// Four single-precision lanes, one contact per lane. Every operation is an exact IEEE one
// (add, subtract, multiply, divide, compare, select; min and max written as the scalar a < b ? a : b
// and a > b ? a : b), so each lane computes what the scalar code computes, bit for bit, with
// whichever set of instructions the build chose.

#include "engine/collision/peCollisionLanes.h"
#include "engine/common/peSettings.h"

#if defined(PENDRA_SOFT_LANES_SSE2)
#include <emmintrin.h>
#if defined(__AVX2__)
#include <immintrin.h>
#endif
#elif defined(PENDRA_SOFT_LANES_WASM)
#include <wasm_simd128.h>
#endif

/// Contacts solved at once; the same for every build, so that the grouping never changes.
constexpr int32 pe_laneCount = 4;
static_assert(pe_laneCount == 4, "the basic operations are the narrow phase's four lanes");

// The lanes are private to each source that includes them: a source built for AVX2 (the paired
// bundles) must not lend its copy of an operation to the others.
namespace
{

/// Lanes as plain arrays: the reference every other kind must match. The loads, stores and
/// arithmetic are the narrow phase's; masks are kept as flags.
struct peScalarLanes : private peCollisionScalarLanes
{
    /// The same lanes for records of another size: four lanes read one record only.
    template <int32 words> using Apart = peScalarLanes;

    using peCollisionScalarLanes::Float;
    struct Mask
    {
        bool v[pe_laneCount];
    };

    using peCollisionScalarLanes::Load;
    using peCollisionScalarLanes::Store;
    using peCollisionScalarLanes::Splat;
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

    using peCollisionScalarLanes::Add;
    using peCollisionScalarLanes::Sub;
    using peCollisionScalarLanes::Mul;
    using peCollisionScalarLanes::Min;
    static Float Div(const Float& a, const Float& b)
    {
        Float r;
        for (int32 i = 0; i < pe_laneCount; ++i)
        {
            r.v[i] = a.v[i] / b.v[i];
        }
        return r;
    }
    static Float Max(const Float& a, const Float& b)
    {
        Float r;
        for (int32 i = 0; i < pe_laneCount; ++i)
        {
            r.v[i] = a.v[i] > b.v[i] ? a.v[i] : b.v[i];
        }
        return r;
    }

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
    /// Lane i of x, y and z from the three consecutive floats at base + 3 * index[i].
    static void Gather3(const float32* base, const int32* index, Float* x, Float* y, Float* z)
    {
        for (int32 i = 0; i < pe_laneCount; ++i)
        {
            const float32* p = base + 3 * index[i];
            x->v[i] = p[0];
            y->v[i] = p[1];
            z->v[i] = p[2];
        }
    }
    /// Lane i of x, y and z into the three consecutive floats at base + 3 * index[i], where
    /// write[i] is set.
    static void Scatter3(float32* base, const int32* index, const int32* write, const Float& x,
                         const Float& y, const Float& z)
    {
        for (int32 i = 0; i < pe_laneCount; ++i)
        {
            if (write[i] != 0)
            {
                float32* p = base + 3 * index[i];
                p[0] = x.v[i];
                p[1] = y.v[i];
                p[2] = z.v[i];
            }
        }
    }
};

#if defined(PENDRA_SOFT_LANES_SSE2)
/// SSE2 (every x86-64 processor has it).
/// The loads, stores, arithmetic, Min and Select are the narrow phase's.
struct peSse2Lanes : private peCollisionSse2Lanes
{
    template <int32 words> using Apart = peSse2Lanes;

    using peCollisionSse2Lanes::Float;
    using peCollisionSse2Lanes::Mask;

    using peCollisionSse2Lanes::Load;
    using peCollisionSse2Lanes::Store;
    using peCollisionSse2Lanes::Splat;
    static Mask LoadMask(const int32* p)
    {
        __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return _mm_castsi128_ps(
            _mm_xor_si128(_mm_cmpeq_epi32(words, _mm_setzero_si128()), _mm_set1_epi32(-1)));
    }
    using peCollisionSse2Lanes::Add;
    using peCollisionSse2Lanes::Sub;
    using peCollisionSse2Lanes::Mul;
    using peCollisionSse2Lanes::Min;
    static Float Div(Float a, Float b) { return _mm_div_ps(a, b); }
    // maxps, as minps, returns the second operand unless the comparison holds: the scalar form.
    static Float Max(Float a, Float b) { return _mm_max_ps(a, b); }
    static Float Neg(Float a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }
    static Mask Greater(Float a, Float b) { return _mm_cmpgt_ps(a, b); }
    static Mask Equal(Float a, Float b) { return _mm_cmpeq_ps(a, b); }
    static Mask And(Mask a, Mask b) { return _mm_and_ps(a, b); }
    static Mask AndNot(Mask a, Mask b) { return _mm_andnot_ps(b, a); }
    static bool AnySet(const int32* p) { return peScalarLanes::AnySet(p); }
    static bool AllSet(const int32* p) { return peScalarLanes::AllSet(p); }
    using peCollisionSse2Lanes::Select;
    // Two floats and one per body, then a transpose in registers: storing the floats to
    // memory and loading them as one vector would stall on the store forwarding.
    static PE_FORCE_INLINE void Gather3(const float32* base, const int32* index, Float* x, Float* y,
                                        Float* z)
    {
        const float32* p[pe_laneCount] = {base + 3 * index[0], base + 3 * index[1],
                                          base + 3 * index[2], base + 3 * index[3]};
        __m128 xy0 = LoadPair(p[0]), xy1 = LoadPair(p[1]);
        __m128 xy2 = LoadPair(p[2]), xy3 = LoadPair(p[3]);
        __m128 low = _mm_unpacklo_ps(xy0, xy1);  // x0 x1 y0 y1
        __m128 high = _mm_unpacklo_ps(xy2, xy3); // x2 x3 y2 y3
        *x = _mm_movelh_ps(low, high);
        *y = _mm_movehl_ps(high, low);
        __m128 z01 = _mm_unpacklo_ps(_mm_load_ss(p[0] + 2), _mm_load_ss(p[1] + 2));
        __m128 z23 = _mm_unpacklo_ps(_mm_load_ss(p[2] + 2), _mm_load_ss(p[3] + 2));
        *z = _mm_movelh_ps(z01, z23);
    }
    static PE_FORCE_INLINE void Scatter3(float32* base, const int32* index, const int32* write,
                                         Float x, Float y, Float z)
    {
        float32* p[pe_laneCount] = {base + 3 * index[0], base + 3 * index[1], base + 3 * index[2],
                                    base + 3 * index[3]};
        __m128 low = _mm_unpacklo_ps(x, y);  // x0 y0 x1 y1
        __m128 high = _mm_unpackhi_ps(x, y); // x2 y2 x3 y3
        if (write[0] != 0)
        {
            _mm_storel_pi(reinterpret_cast<__m64*>(p[0]), low);
            _mm_store_ss(p[0] + 2, z);
        }
        if (write[1] != 0)
        {
            _mm_storeh_pi(reinterpret_cast<__m64*>(p[1]), low);
            _mm_store_ss(p[1] + 2, _mm_shuffle_ps(z, z, _MM_SHUFFLE(1, 1, 1, 1)));
        }
        if (write[2] != 0)
        {
            _mm_storel_pi(reinterpret_cast<__m64*>(p[2]), high);
            _mm_store_ss(p[2] + 2, _mm_movehl_ps(z, z));
        }
        if (write[3] != 0)
        {
            _mm_storeh_pi(reinterpret_cast<__m64*>(p[3]), high);
            _mm_store_ss(p[3] + 2, _mm_shuffle_ps(z, z, _MM_SHUFFLE(3, 3, 3, 3)));
        }
    }

private:
    static __m128 LoadPair(const float32* p)
    {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
};
typedef peSse2Lanes peBuildLanes;
#define PE_SOFT_LANES_NAME "sse2"

#if defined(__AVX2__)
/// Eight AVX2 lanes over two records of four lanes each, the second `words` floats after the
/// first: two bundles of one colour at once. Each operation is the SSE2 one on both halves.
template <int32 words> struct peAvx2PairLanes
{
    template <int32 otherWords> using Apart = peAvx2PairLanes<otherWords>;

    typedef __m256 Float;
    typedef __m256 Mask;

    static Float Load(const float32* p)
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)),
                                    _mm_loadu_ps(p + words), 1);
    }
    static void Store(float32* p, Float a)
    {
        _mm_storeu_ps(p, _mm256_castps256_ps128(a));
        _mm_storeu_ps(p + words, _mm256_extractf128_ps(a, 1));
    }
    static Float Splat(float32 x) { return _mm256_set1_ps(x); }
    static Mask LoadMask(const int32* p)
    {
        __m256i w = _mm256_insertf128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + words)), 1);
        return _mm256_castsi256_ps(
            _mm256_xor_si256(_mm256_cmpeq_epi32(w, _mm256_setzero_si256()), _mm256_set1_epi32(-1)));
    }
    static Float Add(Float a, Float b) { return _mm256_add_ps(a, b); }
    static Float Sub(Float a, Float b) { return _mm256_sub_ps(a, b); }
    static Float Mul(Float a, Float b) { return _mm256_mul_ps(a, b); }
    static Float Div(Float a, Float b) { return _mm256_div_ps(a, b); }
    // As minps and maxps: the second operand unless the comparison holds.
    static Float Min(Float a, Float b) { return _mm256_min_ps(a, b); }
    static Float Max(Float a, Float b) { return _mm256_max_ps(a, b); }
    static Float Neg(Float a) { return _mm256_xor_ps(a, _mm256_set1_ps(-0.0f)); }
    static Mask Greater(Float a, Float b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
    static Mask Equal(Float a, Float b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
    static Mask And(Mask a, Mask b) { return _mm256_and_ps(a, b); }
    static Mask AndNot(Mask a, Mask b) { return _mm256_andnot_ps(b, a); }
    static bool AnySet(const int32* p)
    {
        return peScalarLanes::AnySet(p) || peScalarLanes::AnySet(p + words);
    }
    static bool AllSet(const int32* p)
    {
        return peScalarLanes::AllSet(p) && peScalarLanes::AllSet(p + words);
    }
    static Float Select(Mask m, Float a, Float b) { return _mm256_blendv_ps(b, a, m); }
    static PE_FORCE_INLINE void Gather3(const float32* base, const int32* index, Float* x, Float* y,
                                        Float* z)
    {
        __m128 x0, y0, z0, x1, y1, z1;
        peSse2Lanes::Gather3(base, index, &x0, &y0, &z0);
        peSse2Lanes::Gather3(base, index + words, &x1, &y1, &z1);
        *x = _mm256_insertf128_ps(_mm256_castps128_ps256(x0), x1, 1);
        *y = _mm256_insertf128_ps(_mm256_castps128_ps256(y0), y1, 1);
        *z = _mm256_insertf128_ps(_mm256_castps128_ps256(z0), z1, 1);
    }
    static PE_FORCE_INLINE void Scatter3(float32* base, const int32* index, const int32* write,
                                         Float x, Float y, Float z)
    {
        peSse2Lanes::Scatter3(base, index, write, _mm256_castps256_ps128(x),
                              _mm256_castps256_ps128(y), _mm256_castps256_ps128(z));
        peSse2Lanes::Scatter3(base, index + words, write + words, _mm256_extractf128_ps(x, 1),
                              _mm256_extractf128_ps(y, 1), _mm256_extractf128_ps(z, 1));
    }
};
#endif

#elif defined(PENDRA_SOFT_LANES_WASM)
/// 128-bit WebAssembly SIMD.
/// The loads, stores, arithmetic and Select are the narrow phase's.
struct peWasmLanes : private peCollisionWasmLanes
{
    template <int32 words> using Apart = peWasmLanes;

    using peCollisionWasmLanes::Float;
    using peCollisionWasmLanes::Mask;

    using peCollisionWasmLanes::Load;
    using peCollisionWasmLanes::Store;
    using peCollisionWasmLanes::Splat;
    static Mask LoadMask(const int32* p)
    {
        return wasm_v128_not(wasm_i32x4_eq(wasm_v128_load(p), wasm_i32x4_splat(0)));
    }
    using peCollisionWasmLanes::Add;
    using peCollisionWasmLanes::Sub;
    using peCollisionWasmLanes::Mul;
    static Float Div(Float a, Float b) { return wasm_f32x4_div(a, b); }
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
    using peCollisionWasmLanes::Select;
    static void Gather3(const float32* base, const int32* index, Float* x, Float* y, Float* z)
    {
        const float32* p[pe_laneCount] = {base + 3 * index[0], base + 3 * index[1],
                                          base + 3 * index[2], base + 3 * index[3]};
        *x = wasm_f32x4_make(p[0][0], p[1][0], p[2][0], p[3][0]);
        *y = wasm_f32x4_make(p[0][1], p[1][1], p[2][1], p[3][1]);
        *z = wasm_f32x4_make(p[0][2], p[1][2], p[2][2], p[3][2]);
    }
    static void Scatter3(float32* base, const int32* index, const int32* write, Float x, Float y,
                         Float z)
    {
        float32* p[pe_laneCount] = {base + 3 * index[0], base + 3 * index[1], base + 3 * index[2],
                                    base + 3 * index[3]};
        float32 lanes[3][pe_laneCount];
        wasm_v128_store(lanes[0], x);
        wasm_v128_store(lanes[1], y);
        wasm_v128_store(lanes[2], z);
        for (int32 i = 0; i < pe_laneCount; ++i)
        {
            if (write[i] != 0)
            {
                p[i][0] = lanes[0][i];
                p[i][1] = lanes[1][i];
                p[i][2] = lanes[2][i];
            }
        }
    }
};
typedef peWasmLanes peBuildLanes;
#define PE_SOFT_LANES_NAME "wasm-simd128"

#else
typedef peScalarLanes peBuildLanes;
#define PE_SOFT_LANES_NAME "scalar"
#endif

} // namespace

#endif
