// Spherical interpolation of rotations for key-frame evaluation and
// blending, without acos and sin: the weights sin(t θ) / sin θ are the first
// eight terms of their series in (cos θ - 1), which for cos θ >= 0.7 (unit
// quaternions up to 45 degrees apart, rotations up to 91 degrees) are within
// 5e-9 of the exact weights. A wider arc is first halved at its normalised
// midpoint. For unit quaternions the result is within 5e-7 per component of
// the exact slerp along the shorter arc (float rounding included); t = 0
// gives a and t = 1 gives b (or -b, the same rotation).
#pragma once

#include <zusg/zuQuaternionBlend.h>

#include <cmath>
#include <cstddef>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Qel::Sg {

namespace quaternionblend {

// sineRatio's series: eight terms, or the first four for close rotations
// (cosine at least kCloseCosine); its coefficients u_i = 1 / (i (2i + 1))
// and v_i = i / (2i + 1).
inline constexpr int kSeriesTerms = 8;
inline constexpr int kCloseSeriesTerms = 4;
inline constexpr float kCloseCosine = 0.95f;
inline constexpr float kSeriesU[kSeriesTerms] = {1.0f / 3,  1.0f / 10, 1.0f / 21,  1.0f / 36,
                                                 1.0f / 55, 1.0f / 78, 1.0f / 105, 1.0f / 136};
inline constexpr float kSeriesV[kSeriesTerms] = {1.0f / 3,  2.0f / 5,  3.0f / 7,  4.0f / 9,
                                                 5.0f / 11, 6.0f / 13, 7.0f / 15, 8.0f / 17};
// Arcs with a cosine below kHalvedBelowCosine are halved first, unless the
// midpoint of the two ends is no longer than kShortestMidpoint (opposite
// ends).
inline constexpr float kHalvedBelowCosine = 0.7f;
inline constexpr float kShortestMidpoint = 1e-30f;

// sin(t θ) / sin θ for cos θ = c: t (1 + c1 (1 + c2 (... (1 + c8)))) with
// c_i = (u_i t^2 - v_i) (c - 1), taken two terms a step:
// 1 + c_i (1 + c_j (r)) = (1 + c_i) + c_i c_j r.
// Close rotations (c >= 0.95) need the first four terms only (within 2e-9).
inline float sineRatio(float t, float c)
{
    const float d = c - 1.0f;
    const float t2 = t * t;
    const int terms = c >= kCloseCosine ? kCloseSeriesTerms : kSeriesTerms;
    float r = 1.0f;
    for (int i = terms - 2; i >= 0; i -= 2) {
        const float ci = (kSeriesU[i] * t2 - kSeriesV[i]) * d;
        const float cj = (kSeriesU[i + 1] * t2 - kSeriesV[i + 1]) * d;
        r = (1.0f + ci) + ci * cj * r;
    }
    return t * r;
}

inline float dot(const Qel::Math::zuQuaternionf& a, const Qel::Math::zuQuaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

#if defined(__SSE2__)
// The operations the lane steps below take, on the four lanes of SSE
// registers. Comparisons answer all ones in the lanes where they hold.
struct FourLanes {
    using Vector = __m128;
    // Four quaternions as vectors of their x, y, z and w.
    struct Quads {
        Vector x, y, z, w;
    };
    static constexpr size_t kCount = 4;

    static Vector all(float x) { return _mm_set1_ps(x); }
    static Vector add(Vector a, Vector b) { return _mm_add_ps(a, b); }
    static Vector sub(Vector a, Vector b) { return _mm_sub_ps(a, b); }
    static Vector mul(Vector a, Vector b) { return _mm_mul_ps(a, b); }
    static Vector div(Vector a, Vector b) { return _mm_div_ps(a, b); }
    static Vector sqrt(Vector a) { return _mm_sqrt_ps(a); }
    static Vector bitAnd(Vector a, Vector b) { return _mm_and_ps(a, b); }
    // ~a & b.
    static Vector bitAndNot(Vector a, Vector b) { return _mm_andnot_ps(a, b); }
    static Vector bitOr(Vector a, Vector b) { return _mm_or_ps(a, b); }
    static Vector bitXor(Vector a, Vector b) { return _mm_xor_ps(a, b); }
    static Vector less(Vector a, Vector b) { return _mm_cmplt_ps(a, b); }
    static Vector greater(Vector a, Vector b) { return _mm_cmpgt_ps(a, b); }
    static Vector notLess(Vector a, Vector b) { return _mm_cmpge_ps(a, b); }
    static bool any(Vector mask) { return _mm_movemask_ps(mask) != 0; }
    static Vector gather(const float (&v)[kCount]) { return _mm_setr_ps(v[0], v[1], v[2], v[3]); }

    // The quaternions into lanes, and back.
    static Quads load(const Qel::Math::zuQuaternionf* const (&q)[kCount])
    {
        Vector r0 = _mm_loadu_ps(&q[0]->x), r1 = _mm_loadu_ps(&q[1]->x), r2 = _mm_loadu_ps(&q[2]->x),
               r3 = _mm_loadu_ps(&q[3]->x);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        return {r0, r1, r2, r3};
    }
    static void store(Quads q, Qel::Math::zuQuaternionf* const (&out)[kCount])
    {
        _MM_TRANSPOSE4_PS(q.x, q.y, q.z, q.w);
        _mm_storeu_ps(&out[0]->x, q.x);
        _mm_storeu_ps(&out[1]->x, q.y);
        _mm_storeu_ps(&out[2]->x, q.z);
        _mm_storeu_ps(&out[3]->x, q.w);
    }
};

namespace four {
using Lane = FourLanes;
#include "slerplanesteps.h"
} // namespace four

// The same operations on the eight lanes of AVX registers, built for AVX
// whatever the rest of the program is built for; they run only where
// eightSlerpLanes() says the processor has it. GCC takes the target from its
// pragma; clang ignores that pragma and takes it as an attribute that it
// puts on every function of the region.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif
struct EightLanes {
    using Vector = __m256;
    struct Quads {
        Vector x, y, z, w;
    };
    static constexpr size_t kCount = 8;
    static constexpr size_t kHalf = kCount / 2;

    static Vector all(float x) { return _mm256_set1_ps(x); }
    static Vector add(Vector a, Vector b) { return _mm256_add_ps(a, b); }
    static Vector sub(Vector a, Vector b) { return _mm256_sub_ps(a, b); }
    static Vector mul(Vector a, Vector b) { return _mm256_mul_ps(a, b); }
    static Vector div(Vector a, Vector b) { return _mm256_div_ps(a, b); }
    static Vector sqrt(Vector a) { return _mm256_sqrt_ps(a); }
    static Vector bitAnd(Vector a, Vector b) { return _mm256_and_ps(a, b); }
    static Vector bitAndNot(Vector a, Vector b) { return _mm256_andnot_ps(a, b); }
    static Vector bitOr(Vector a, Vector b) { return _mm256_or_ps(a, b); }
    static Vector bitXor(Vector a, Vector b) { return _mm256_xor_ps(a, b); }
    static Vector less(Vector a, Vector b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
    static Vector greater(Vector a, Vector b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
    static Vector notLess(Vector a, Vector b) { return _mm256_cmp_ps(a, b, _CMP_GE_OS); }
    static bool any(Vector mask) { return _mm256_movemask_ps(mask) != 0; }
    static Vector gather(const float (&v)[kCount])
    {
        return _mm256_setr_ps(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    }

    // The first four quaternions go to the low halves of the registers and
    // the next four to the high ones; each half is transposed as four lanes
    // are.
    static Quads load(const Qel::Math::zuQuaternionf* const (&q)[kCount])
    {
        Vector r0 = pair(*q[0], *q[4]), r1 = pair(*q[1], *q[5]), r2 = pair(*q[2], *q[6]),
               r3 = pair(*q[3], *q[7]);
        transpose(r0, r1, r2, r3);
        return {r0, r1, r2, r3};
    }
    static void store(Quads q, Qel::Math::zuQuaternionf* const (&out)[kCount])
    {
        transpose(q.x, q.y, q.z, q.w);
        const Vector* rows[kHalf] = {&q.x, &q.y, &q.z, &q.w};
        for (size_t k = 0; k < kHalf; ++k) {
            _mm_storeu_ps(&out[k]->x, _mm256_castps256_ps128(*rows[k]));
            _mm_storeu_ps(&out[k + kHalf]->x, _mm256_extractf128_ps(*rows[k], 1));
        }
    }
    static Vector pair(const Qel::Math::zuQuaternionf& low, const Qel::Math::zuQuaternionf& high)
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(&low.x)), _mm_loadu_ps(&high.x), 1);
    }
    // The 4x4 transposition in each 128-bit half.
    static void transpose(Vector& r0, Vector& r1, Vector& r2, Vector& r3)
    {
        const Vector t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
        const Vector t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
        r0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        r1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        r2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        r3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
    }
};

namespace eight {
using Lane = EightLanes;
#include "slerplanesteps.h"
} // namespace eight
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif

// sineRatio(1 - t, c) and sineRatio(t, c) side by side in two lanes of one
// vector register: every lane takes the steps of sineRatio in its order, so
// each weight has the same bits as sineRatio's.
inline void sineRatioPair(float t, float c, float& ka, float& kb)
{
#if defined(__SSE2__)
    const __m128 d = _mm_set1_ps(c - 1.0f);
    const __m128 tt = _mm_setr_ps(1.0f - t, t, 0.0f, 0.0f);
    const __m128 t2 = _mm_mul_ps(tt, tt);
    const int terms = c >= kCloseCosine ? kCloseSeriesTerms : kSeriesTerms;
    __m128 r = _mm_set1_ps(1.0f);
    for (int i = terms - 2; i >= 0; i -= 2) r = four::seriesStep(i, t2, d, r);
    alignas(16) float out[4];
    _mm_store_ps(out, _mm_mul_ps(tt, r));
    ka = out[0];
    kb = out[1];
#else
    ka = sineRatio(1.0f - t, c);
    kb = sineRatio(t, c);
#endif
}

} // namespace quaternionblend

inline Qel::Math::zuQuaternionf zuSlerpEstimate(float t, const Qel::Math::zuQuaternionf& a,
                                                const Qel::Math::zuQuaternionf& b0)
{
    using Qel::Math::zuQuaternionf;
    zuQuaternionf from = a;
    zuQuaternionf to = b0;
    float c = quaternionblend::dot(from, to);
    if (c < 0.0f) {
        to = zuQuaternionf(-to.x, -to.y, -to.z, -to.w);
        c = -c;
    }
    if (c < quaternionblend::kHalvedBelowCosine) {
        // A wide arc: interpolate on the half of it that holds t.
        zuQuaternionf m(from.x + to.x, from.y + to.y, from.z + to.z, from.w + to.w);
        const float length = std::sqrt(quaternionblend::dot(m, m));
        if (length > quaternionblend::kShortestMidpoint) {
            const float inverse = 1.0f / length;
            m = zuQuaternionf(m.x * inverse, m.y * inverse, m.z * inverse, m.w * inverse);
            if (t < 0.5f) {
                to = m;
                t = 2.0f * t;
            } else {
                from = m;
                t = 2.0f * t - 1.0f;
            }
            c = quaternionblend::dot(from, to);
        }
    }
    float ka, kb;
    quaternionblend::sineRatioPair(t, c, ka, kb);
    return zuQuaternionf(ka * from.x + kb * to.x, ka * from.y + kb * to.y, ka * from.z + kb * to.z,
                         ka * from.w + kb * to.w);
}

#if defined(__SSE2__)
namespace quaternionblend {

// Whether the processor runs eight lanes at a time (AVX).
inline bool eightSlerpLanes()
{
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}

} // namespace quaternionblend
#endif

// Runs `count` tasks, eight or four at a time in the lanes of vector
// registers where the processor has them; every result has the bits of
// zuSlerpEstimate. With `wide` false the eight-lane form is not used.
inline void zuSlerpEstimateBatch(const zuSlerpTask* tasks, size_t count, bool wide = true)
{
#if defined(__SSE2__)
    size_t done = 0;
    if (wide && quaternionblend::eightSlerpLanes())
        done = quaternionblend::eight::runWholeGroups(tasks, count);
    quaternionblend::four::runLanes(tasks + done, count - done);
#else
    (void)wide;
    for (size_t i = 0; i < count; ++i)
        *tasks[i].out = zuSlerpEstimate(tasks[i].t, tasks[i].from, tasks[i].to);
#endif
}

// The memo's result for these inputs: kept, or estimated and kept.
inline Qel::Math::zuQuaternionf zuSlerpMemoBlend(zuSlerpMemo& memo, float t0,
                                                 const Qel::Math::zuQuaternionf& a,
                                                 const Qel::Math::zuQuaternionf& b)
{
    if (!memo.holds(t0, a, b)) memo.keep(t0, a, b, zuSlerpEstimate(t0, a, b));
    return memo.result;
}

} // namespace Qel::Sg
