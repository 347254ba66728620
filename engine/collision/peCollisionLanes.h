#ifndef PE_COLLISION_LANES_H
#define PE_COLLISION_LANES_H

// Four single-precision lanes for the narrow phase's searches over faces and vertices. Every
// operation is an exact IEEE one (add, subtract, multiply, compare, select; Min written as the
// scalar a < b ? a : b), so each lane computes what the scalar code computes, bit for bit, with
// whichever set of instructions the build chose.

#include "engine/collision/peAABB.h"
#include "engine/common/peSettings.h"

#if defined(PENDRA_COLLISION_LANES_SSE2)
#include <emmintrin.h>
#elif defined(PENDRA_COLLISION_LANES_WASM)
#include <wasm_simd128.h>
#endif

// Private to each source that includes them, as the solver's lanes are (they take their basic
// operations from these): a source built for AVX2 must not lend its copy of an operation to the
// others.
namespace
{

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

    /// The first of lanes 0 .. count - 1 (count 1 to 4) whose value is above every earlier
    /// one and above -pe_largeFloat, as a running search from -pe_largeFloat finds it: the
    /// first of equal maxima wins, a NaN never does, and lane 0 when none is above.
    static int32 FirstMaximum(const Float& a, int32 count)
    {
        int32 index = 0;
        float32 best = -pe_largeFloat;
        for (int32 i = 0; i < count; ++i)
        {
            if (a.v[i] > best)
            {
                best = a.v[i];
                index = i;
            }
        }
        return index;
    }
};

/// A box tested against many: peTestOverlap's four subtractions and comparisons, as 1 for
/// an overlap and 0 otherwise, so that a caller can act on it without a branch.
struct peScalarBoxTest
{
    explicit peScalarBoxTest(const peAABB& box) : m_box(box) {}
    int32 Overlaps(const peAABB& other) const { return peTestOverlap(other, m_box) ? 1 : 0; }
    peAABB m_box;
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

    // The running search's answer without its chain of dependent steps: with unused and NaN
    // lanes set to the start value, it is the first lane equal to the maximum (signed zeros
    // compare equal, as they do in the search), if that maximum is above the start value.
    static int32 FirstMaximum(Float a, int32 count)
    {
        __m128 start = _mm_set1_ps(-pe_largeFloat);
        __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
        __m128 keep = _mm_and_ps(_mm_castsi128_ps(_mm_cmplt_epi32(lane, _mm_set1_epi32(count))),
                                 _mm_cmpord_ps(a, a));
        __m128 d = Select(keep, a, start);
        __m128 m = _mm_max_ps(d, _mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 3, 0, 1)));
        m = _mm_max_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
        int32 bits = _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(d, m), _mm_cmpgt_ps(m, start)));
        // No bit set gives lane 0 without a branch.
        return int32(__builtin_ctz(uint32(bits) | 16u) & 3);
    }
};
typedef peCollisionSse2Lanes peCollisionLanes;

struct peSse2BoxTest
{
    explicit peSse2BoxTest(const peAABB& box) : m_box(_mm_loadu_ps(&box.lowerBound.x)) {}
    // (b.lower - a.upper, a.lower - b.upper) in one subtraction, a = other, b = the box.
    int32 Overlaps(const peAABB& other) const
    {
        __m128 a = _mm_loadu_ps(&other.lowerBound.x);
        __m128 lower = _mm_shuffle_ps(m_box, a, _MM_SHUFFLE(1, 0, 1, 0));
        __m128 upper = _mm_shuffle_ps(a, m_box, _MM_SHUFFLE(3, 2, 3, 2));
        __m128 apart = _mm_cmpgt_ps(_mm_sub_ps(lower, upper), _mm_setzero_ps());
        return _mm_movemask_ps(apart) == 0 ? 1 : 0;
    }
    __m128 m_box;
};
typedef peSse2BoxTest peBoxTest;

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

    // As the SSE2 form: unused and NaN lanes set to the start value, then the first lane
    // equal to the maximum, if that maximum is above the start value.
    static int32 FirstMaximum(Float a, int32 count)
    {
        v128_t start = wasm_f32x4_splat(-pe_largeFloat);
        v128_t lane = wasm_i32x4_make(0, 1, 2, 3);
        v128_t keep = wasm_v128_and(wasm_i32x4_lt(lane, wasm_i32x4_splat(count)), wasm_f32x4_eq(a, a));
        v128_t d = Select(keep, a, start);
        v128_t swapped = wasm_i32x4_shuffle(d, d, 1, 0, 3, 2);
        v128_t m = Select(wasm_f32x4_gt(d, swapped), d, swapped);
        swapped = wasm_i32x4_shuffle(m, m, 2, 3, 0, 1);
        m = Select(wasm_f32x4_gt(m, swapped), m, swapped);
        uint32 bits = wasm_i32x4_bitmask(wasm_v128_and(wasm_f32x4_eq(d, m), wasm_f32x4_gt(m, start)));
        // No bit set gives lane 0 without a branch.
        return int32(__builtin_ctz(bits | 16u) & 3);
    }
};
typedef peCollisionWasmLanes peCollisionLanes;

struct peWasmBoxTest
{
    explicit peWasmBoxTest(const peAABB& box) : m_box(wasm_v128_load(&box.lowerBound.x)) {}
    // (b.lower - a.upper, a.lower - b.upper) in one subtraction, a = other, b = the box.
    int32 Overlaps(const peAABB& other) const
    {
        v128_t a = wasm_v128_load(&other.lowerBound.x);
        v128_t lower = wasm_i32x4_shuffle(m_box, a, 0, 1, 4, 5);
        v128_t upper = wasm_i32x4_shuffle(a, m_box, 2, 3, 6, 7);
        v128_t apart = wasm_f32x4_gt(wasm_f32x4_sub(lower, upper), wasm_f32x4_splat(0.0f));
        return wasm_v128_any_true(apart) ? 0 : 1;
    }
    v128_t m_box;
};
typedef peWasmBoxTest peBoxTest;

#else
typedef peCollisionScalarLanes peCollisionLanes;
typedef peScalarBoxTest peBoxTest;
#endif

} // namespace

/// A polygon's vertices moved into the world as peMul(xf, v) moves each one, x and y apart.
/// Whole groups of four are moved, so slots past the count hold the unused vertices' images.
struct peWorldPolygon
{
    alignas(16) float32 x[pe_polygonVertexLimit];
    alignas(16) float32 y[pe_polygonVertexLimit];
};

static_assert(pe_polygonVertexLimit % 4 == 0, "vertices and faces go four at a time");

/// Moves count vertices (at least one group of four is read: vertices holds
/// pe_polygonVertexLimit initialised entries, as a polygon's array does).
template <class Lanes>
PE_FORCE_INLINE void peMoveToWorld(peWorldPolygon* world, const peVec2* vertices, int32 count,
                                   const peTransform& xf)
{
    typedef typename Lanes::Float Float;
    Float c = Lanes::Splat(xf.q.c);
    Float s = Lanes::Splat(xf.q.s);
    Float px = Lanes::Splat(xf.p.x);
    Float py = Lanes::Splat(xf.p.y);
    int32 group = 0;
    do
    {
        Float x, y;
        Lanes::LoadPairs(&vertices[group].x, x, y);
        Lanes::Store(world->x + group, Lanes::Add(Lanes::Sub(Lanes::Mul(c, x), Lanes::Mul(s, y)), px));
        Lanes::Store(world->y + group, Lanes::Add(Lanes::Add(Lanes::Mul(s, x), Lanes::Mul(c, y)), py));
        group += 4;
    } while (group < count);
}

#endif
