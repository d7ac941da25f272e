// Spherical interpolation of rotations for key-frame evaluation and
// blending, without acos and sin: the weights sin(t θ) / sin θ are the first
// eight terms of their series in (cos θ - 1), which for cos θ >= 0.7 (unit
// quaternions up to 45 degrees apart, rotations up to 91 degrees) are within
// 5e-9 of the exact weights. A wider arc is first halved at its normalised
// midpoint. For unit quaternions the result is within 5e-7 per component of
// the exact slerp along the shorter arc (float rounding included); t = 0
// gives a and t = 1 gives b (or -b, the same rotation).
#pragma once

#include <zucore/zuMath.h>

#include <cmath>
#include <cstring>
#include <cstddef>
#include <cstdint>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Qel::Sg {

namespace quaternionblend {

// sin(t θ) / sin θ for cos θ = c: t (1 + c1 (1 + c2 (... (1 + c8)))) with
// c_i = (u_i t^2 - v_i) (c - 1), u_i = 1 / (i (2i + 1)), v_i = i / (2i + 1),
// taken two terms a step: 1 + c_i (1 + c_j (r)) = (1 + c_i) + c_i c_j r.
// Close rotations (c >= 0.95) need the first four terms only (within 2e-9).
inline float sineRatio(float t, float c)
{
    static constexpr float u[8] = {1.0f / 3,  1.0f / 10, 1.0f / 21,  1.0f / 36,
                                   1.0f / 55, 1.0f / 78, 1.0f / 105, 1.0f / 136};
    static constexpr float v[8] = {1.0f / 3,  2.0f / 5,  3.0f / 7,  4.0f / 9,
                                   5.0f / 11, 6.0f / 13, 7.0f / 15, 8.0f / 17};
    const float d = c - 1.0f;
    const float t2 = t * t;
    const int terms = c >= 0.95f ? 4 : 8;
    float r = 1.0f;
    for (int i = terms - 2; i >= 0; i -= 2) {
        const float ci = (u[i] * t2 - v[i]) * d;
        const float cj = (u[i + 1] * t2 - v[i + 1]) * d;
        r = (1.0f + ci) + ci * cj * r;
    }
    return t * r;
}

// sineRatio(1 - t, c) and sineRatio(t, c) side by side in two lanes of one
// vector register: every lane takes the steps of sineRatio in its order, so
// each weight has the same bits as sineRatio's.
inline void sineRatioPair(float t, float c, float& ka, float& kb)
{
#if defined(__SSE__)
    static constexpr float u[8] = {1.0f / 3,  1.0f / 10, 1.0f / 21,  1.0f / 36,
                                   1.0f / 55, 1.0f / 78, 1.0f / 105, 1.0f / 136};
    static constexpr float v[8] = {1.0f / 3,  2.0f / 5,  3.0f / 7,  4.0f / 9,
                                   5.0f / 11, 6.0f / 13, 7.0f / 15, 8.0f / 17};
    const __m128 d = _mm_set1_ps(c - 1.0f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 tt = _mm_setr_ps(1.0f - t, t, 0.0f, 0.0f);
    const __m128 t2 = _mm_mul_ps(tt, tt);
    const int terms = c >= 0.95f ? 4 : 8;
    __m128 r = one;
    for (int i = terms - 2; i >= 0; i -= 2) {
        const __m128 ci = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(u[i]), t2), _mm_set1_ps(v[i])), d);
        const __m128 cj =
            _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(u[i + 1]), t2), _mm_set1_ps(v[i + 1])), d);
        r = _mm_add_ps(_mm_add_ps(one, ci), _mm_mul_ps(_mm_mul_ps(ci, cj), r));
    }
    alignas(16) float out[4];
    _mm_store_ps(out, _mm_mul_ps(tt, r));
    ka = out[0];
    kb = out[1];
#else
    ka = sineRatio(1.0f - t, c);
    kb = sineRatio(t, c);
#endif
}

inline float dot(const Qel::Math::zuQuaternionf& a, const Qel::Math::zuQuaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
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
    if (c < 0.7f) {
        // A wide arc: interpolate on the half of it that holds t.
        zuQuaternionf m(from.x + to.x, from.y + to.y, from.z + to.z, from.w + to.w);
        const float length = std::sqrt(quaternionblend::dot(m, m));
        if (length > 1e-30f) {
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

// One spherical interpolation of a batch: zuSlerpEstimate(t, from, to)
// goes to *out.
struct zuSlerpTask {
    Qel::Math::zuQuaternionf from, to;
    float t;
    Qel::Math::zuQuaternionf* out;
};

#if defined(__SSE2__)
namespace quaternionblend {

// Four quaternions as four vectors of x, y, z and w.
struct Lanes {
    __m128 x, y, z, w;
};

inline __m128 select(__m128 mask, __m128 yes, __m128 no)
{
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

inline Lanes select(__m128 mask, const Lanes& yes, const Lanes& no)
{
    return {select(mask, yes.x, no.x), select(mask, yes.y, no.y), select(mask, yes.z, no.z),
            select(mask, yes.w, no.w)};
}

// dot() in every lane, with its order of additions.
inline __m128 dot(const Lanes& a, const Lanes& b)
{
    return _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z)),
        _mm_mul_ps(a.w, b.w));
}

// One two-term step of sineRatio's series: (1 + c_i) + c_i c_j r.
inline __m128 seriesStep(int i, __m128 t2, __m128 d, __m128 r)
{
    static constexpr float u[8] = {1.0f / 3,  1.0f / 10, 1.0f / 21,  1.0f / 36,
                                   1.0f / 55, 1.0f / 78, 1.0f / 105, 1.0f / 136};
    static constexpr float v[8] = {1.0f / 3,  2.0f / 5,  3.0f / 7,  4.0f / 9,
                                   5.0f / 11, 6.0f / 13, 7.0f / 15, 8.0f / 17};
    const __m128 ci = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(u[i]), t2), _mm_set1_ps(v[i])), d);
    const __m128 cj = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(u[i + 1]), t2), _mm_set1_ps(v[i + 1])), d);
    return _mm_add_ps(_mm_add_ps(_mm_set1_ps(1.0f), ci), _mm_mul_ps(_mm_mul_ps(ci, cj), r));
}

// sineRatio(t, c) in every lane: the eight-term series, whose last four
// terms start again from 1 in the lanes that take four terms only.
inline __m128 sineRatio(__m128 t, __m128 c)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 d = _mm_sub_ps(c, one);
    const __m128 t2 = _mm_mul_ps(t, t);
    __m128 r = seriesStep(6, t2, d, one);
    r = seriesStep(4, t2, d, r);
    r = select(_mm_cmpge_ps(c, _mm_set1_ps(0.95f)), one, r);
    r = seriesStep(2, t2, d, r);
    r = seriesStep(0, t2, d, r);
    return _mm_mul_ps(t, r);
}

// zuSlerpEstimate in four lanes, taking in every lane the steps of the
// one-at-a-time form in its order.
inline Lanes slerpEstimate(__m128 t, Lanes from, Lanes to)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 c = dot(from, to);
    const __m128 flip = _mm_and_ps(_mm_cmplt_ps(c, zero), sign);
    to = {_mm_xor_ps(to.x, flip), _mm_xor_ps(to.y, flip), _mm_xor_ps(to.z, flip), _mm_xor_ps(to.w, flip)};
    c = _mm_xor_ps(c, flip);
    // Wide arcs: the half that holds t.
    Lanes m{_mm_add_ps(from.x, to.x), _mm_add_ps(from.y, to.y), _mm_add_ps(from.z, to.z),
            _mm_add_ps(from.w, to.w)};
    const __m128 length = _mm_sqrt_ps(dot(m, m));
    const __m128 halved =
        _mm_and_ps(_mm_cmplt_ps(c, _mm_set1_ps(0.7f)), _mm_cmpgt_ps(length, _mm_set1_ps(1e-30f)));
    if (_mm_movemask_ps(halved)) {
        const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), length);
        m = {_mm_mul_ps(m.x, inverse), _mm_mul_ps(m.y, inverse), _mm_mul_ps(m.z, inverse),
             _mm_mul_ps(m.w, inverse)};
        const __m128 low = _mm_cmplt_ps(t, _mm_set1_ps(0.5f));
        const __m128 twice = _mm_mul_ps(_mm_set1_ps(2.0f), t);
        from = select(_mm_andnot_ps(low, halved), m, from);
        to = select(_mm_and_ps(low, halved), m, to);
        t = select(halved, select(low, twice, _mm_sub_ps(twice, _mm_set1_ps(1.0f))), t);
        c = select(halved, dot(from, to), c);
    }
    const __m128 ka = sineRatio(_mm_sub_ps(_mm_set1_ps(1.0f), t), c);
    const __m128 kb = sineRatio(t, c);
    return {_mm_add_ps(_mm_mul_ps(ka, from.x), _mm_mul_ps(kb, to.x)),
            _mm_add_ps(_mm_mul_ps(ka, from.y), _mm_mul_ps(kb, to.y)),
            _mm_add_ps(_mm_mul_ps(ka, from.z), _mm_mul_ps(kb, to.z)),
            _mm_add_ps(_mm_mul_ps(ka, from.w), _mm_mul_ps(kb, to.w))};
}

// Four quaternions loaded into lanes (and back).
inline Lanes load(const Qel::Math::zuQuaternionf& a, const Qel::Math::zuQuaternionf& b,
                  const Qel::Math::zuQuaternionf& c, const Qel::Math::zuQuaternionf& d)
{
    __m128 r0 = _mm_loadu_ps(&a.x), r1 = _mm_loadu_ps(&b.x), r2 = _mm_loadu_ps(&c.x), r3 = _mm_loadu_ps(&d.x);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    return {r0, r1, r2, r3};
}

inline void store(Lanes q, Qel::Math::zuQuaternionf* const out[4])
{
    _MM_TRANSPOSE4_PS(q.x, q.y, q.z, q.w);
    _mm_storeu_ps(&out[0]->x, q.x);
    _mm_storeu_ps(&out[1]->x, q.y);
    _mm_storeu_ps(&out[2]->x, q.z);
    _mm_storeu_ps(&out[3]->x, q.w);
}

// The steps of slerpEstimate in the eight lanes of AVX registers, each lane
// taking the one-at-a-time form's steps in its order (separate
// multiplications and additions, so the same bits).
namespace wide {

struct Lanes {
    __m256 x, y, z, w;
};

#define ZU_SLERP_WIDE [[gnu::target("avx"), gnu::always_inline]] inline

ZU_SLERP_WIDE __m256 select(__m256 mask, __m256 yes, __m256 no)
{
    return _mm256_or_ps(_mm256_and_ps(mask, yes), _mm256_andnot_ps(mask, no));
}

ZU_SLERP_WIDE Lanes select(__m256 mask, const Lanes& yes, const Lanes& no)
{
    return {select(mask, yes.x, no.x), select(mask, yes.y, no.y), select(mask, yes.z, no.z),
            select(mask, yes.w, no.w)};
}

ZU_SLERP_WIDE __m256 dot(const Lanes& a, const Lanes& b)
{
    return _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a.x, b.x), _mm256_mul_ps(a.y, b.y)),
                                       _mm256_mul_ps(a.z, b.z)),
                         _mm256_mul_ps(a.w, b.w));
}

ZU_SLERP_WIDE __m256 seriesStep(int i, __m256 t2, __m256 d, __m256 r)
{
    static constexpr float u[8] = {1.0f / 3,  1.0f / 10, 1.0f / 21,  1.0f / 36,
                                   1.0f / 55, 1.0f / 78, 1.0f / 105, 1.0f / 136};
    static constexpr float v[8] = {1.0f / 3,  2.0f / 5,  3.0f / 7,  4.0f / 9,
                                   5.0f / 11, 6.0f / 13, 7.0f / 15, 8.0f / 17};
    const __m256 ci =
        _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(u[i]), t2), _mm256_set1_ps(v[i])), d);
    const __m256 cj = _mm256_mul_ps(
        _mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(u[i + 1]), t2), _mm256_set1_ps(v[i + 1])), d);
    return _mm256_add_ps(_mm256_add_ps(_mm256_set1_ps(1.0f), ci), _mm256_mul_ps(_mm256_mul_ps(ci, cj), r));
}

ZU_SLERP_WIDE __m256 sineRatio(__m256 t, __m256 c)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 d = _mm256_sub_ps(c, one);
    const __m256 t2 = _mm256_mul_ps(t, t);
    __m256 r = seriesStep(6, t2, d, one);
    r = seriesStep(4, t2, d, r);
    r = select(_mm256_cmp_ps(c, _mm256_set1_ps(0.95f), _CMP_GE_OS), one, r);
    r = seriesStep(2, t2, d, r);
    r = seriesStep(0, t2, d, r);
    return _mm256_mul_ps(t, r);
}

ZU_SLERP_WIDE Lanes slerpEstimate(__m256 t, Lanes from, Lanes to)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 sign = _mm256_set1_ps(-0.0f);
    __m256 c = dot(from, to);
    const __m256 flip = _mm256_and_ps(_mm256_cmp_ps(c, zero, _CMP_LT_OS), sign);
    to = {_mm256_xor_ps(to.x, flip), _mm256_xor_ps(to.y, flip), _mm256_xor_ps(to.z, flip),
          _mm256_xor_ps(to.w, flip)};
    c = _mm256_xor_ps(c, flip);
    Lanes m{_mm256_add_ps(from.x, to.x), _mm256_add_ps(from.y, to.y), _mm256_add_ps(from.z, to.z),
            _mm256_add_ps(from.w, to.w)};
    const __m256 length = _mm256_sqrt_ps(dot(m, m));
    const __m256 halved = _mm256_and_ps(_mm256_cmp_ps(c, _mm256_set1_ps(0.7f), _CMP_LT_OS),
                                        _mm256_cmp_ps(length, _mm256_set1_ps(1e-30f), _CMP_GT_OS));
    if (_mm256_movemask_ps(halved)) {
        const __m256 inverse = _mm256_div_ps(_mm256_set1_ps(1.0f), length);
        m = {_mm256_mul_ps(m.x, inverse), _mm256_mul_ps(m.y, inverse), _mm256_mul_ps(m.z, inverse),
             _mm256_mul_ps(m.w, inverse)};
        const __m256 low = _mm256_cmp_ps(t, _mm256_set1_ps(0.5f), _CMP_LT_OS);
        const __m256 twice = _mm256_mul_ps(_mm256_set1_ps(2.0f), t);
        from = select(_mm256_andnot_ps(low, halved), m, from);
        to = select(_mm256_and_ps(low, halved), m, to);
        t = select(halved, select(low, twice, _mm256_sub_ps(twice, _mm256_set1_ps(1.0f))), t);
        c = select(halved, dot(from, to), c);
    }
    const __m256 ka = sineRatio(_mm256_sub_ps(_mm256_set1_ps(1.0f), t), c);
    const __m256 kb = sineRatio(t, c);
    return {_mm256_add_ps(_mm256_mul_ps(ka, from.x), _mm256_mul_ps(kb, to.x)),
            _mm256_add_ps(_mm256_mul_ps(ka, from.y), _mm256_mul_ps(kb, to.y)),
            _mm256_add_ps(_mm256_mul_ps(ka, from.z), _mm256_mul_ps(kb, to.z)),
            _mm256_add_ps(_mm256_mul_ps(ka, from.w), _mm256_mul_ps(kb, to.w))};
}

// The 4x4 transposition in each 128-bit half: rows of quaternions (the
// first four in the low halves, the next four in the high ones) to lanes
// of x, y, z and w, and back.
ZU_SLERP_WIDE void transpose(__m256& r0, __m256& r1, __m256& r2, __m256& r3)
{
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
    r0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    r1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    r2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

ZU_SLERP_WIDE __m256 pair(const Qel::Math::zuQuaternionf& low, const Qel::Math::zuQuaternionf& high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(&low.x)), _mm_loadu_ps(&high.x), 1);
}

// Eight tasks: their ends into lanes, the estimates to their outputs.
[[gnu::target("avx")]] inline void runEight(const zuSlerpTask* task)
{
    __m256 f0 = pair(task[0].from, task[4].from), f1 = pair(task[1].from, task[5].from),
           f2 = pair(task[2].from, task[6].from), f3 = pair(task[3].from, task[7].from);
    __m256 e0 = pair(task[0].to, task[4].to), e1 = pair(task[1].to, task[5].to),
           e2 = pair(task[2].to, task[6].to), e3 = pair(task[3].to, task[7].to);
    transpose(f0, f1, f2, f3);
    transpose(e0, e1, e2, e3);
    const __m256 t = _mm256_setr_ps(task[0].t, task[1].t, task[2].t, task[3].t, task[4].t, task[5].t,
                                    task[6].t, task[7].t);
    Lanes q = slerpEstimate(t, {f0, f1, f2, f3}, {e0, e1, e2, e3});
    transpose(q.x, q.y, q.z, q.w);
    const __m256* rows[4] = {&q.x, &q.y, &q.z, &q.w};
    for (int k = 0; k < 4; ++k) {
        _mm_storeu_ps(&task[k].out->x, _mm256_castps256_ps128(*rows[k]));
        _mm_storeu_ps(&task[k + 4].out->x, _mm256_extractf128_ps(*rows[k], 1));
    }
}

#undef ZU_SLERP_WIDE

// The tasks in whole groups of eight; answers how many were run.
[[gnu::target("avx")]] inline size_t runEights(const zuSlerpTask* tasks, size_t count)
{
    constexpr size_t kWideLanes = 8;
    size_t i = 0;
    for (; i + kWideLanes <= count; i += kWideLanes) runEight(tasks + i);
    return i;
}

} // namespace wide

// Whether the processor runs eight lanes at a time (AVX).
inline bool eightSlerpLanes()
{
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}

// zuSlerpEstimateBatch four lanes at a time (a last group of fewer than
// four repeats its first task in the lanes left over and drops their
// results).
inline void runFours(const zuSlerpTask* tasks, size_t count)
{
    static_assert(sizeof(Qel::Math::zuQuaternionf) == 4 * sizeof(float));
    constexpr size_t kLanes = 4;
    Qel::Math::zuQuaternionf spare[kLanes];
    for (size_t i = 0; i < count; i += kLanes) {
        const zuSlerpTask* lane[kLanes];
        Qel::Math::zuQuaternionf* out[kLanes];
        for (size_t k = 0; k < kLanes; ++k) {
            lane[k] = i + k < count ? tasks + i + k : tasks + i;
            out[k] = i + k < count ? tasks[i + k].out : spare + k;
        }
        const __m128 t = _mm_setr_ps(lane[0]->t, lane[1]->t, lane[2]->t, lane[3]->t);
        store(slerpEstimate(t, load(lane[0]->from, lane[1]->from, lane[2]->from, lane[3]->from),
                            load(lane[0]->to, lane[1]->to, lane[2]->to, lane[3]->to)),
              out);
    }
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
    if (wide && quaternionblend::eightSlerpLanes()) done = quaternionblend::wide::runEights(tasks, count);
    quaternionblend::runFours(tasks + done, count - done);
#else
    (void)wide;
    for (size_t i = 0; i < count; ++i)
        *tasks[i].out = zuSlerpEstimate(tasks[i].t, tasks[i].from, tasks[i].to);
#endif
}

// The last spherical interpolation and its inputs: asked again with the
// same inputs (bit for bit) it answers the same result without computing
// it, so that entries evaluating one rotation at one time in a row (many
// actors playing one animation in step) share the work. All zero is an
// empty memo.
struct zuSlerpMemo {
    Qel::Math::zuQuaternionf from, to, result;
    float t;
    bool filled;

    // Whether the memo holds the result for these inputs.
    bool holds(float t0, const Qel::Math::zuQuaternionf& a, const Qel::Math::zuQuaternionf& b) const
    {
        uint32_t u, v;
        std::memcpy(&u, &t, sizeof u);
        std::memcpy(&v, &t0, sizeof v);
        return filled && u == v && sameBits(from, a) && sameBits(to, b);
    }
    static bool sameBits(const Qel::Math::zuQuaternionf& a, const Qel::Math::zuQuaternionf& b)
    {
        static_assert(sizeof a == 2 * sizeof(uint64_t));
        uint64_t x[2], y[2];
        std::memcpy(x, &a, sizeof x);
        std::memcpy(y, &b, sizeof y);
        return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
    }
    void keep(float t0, const Qel::Math::zuQuaternionf& a, const Qel::Math::zuQuaternionf& b,
              const Qel::Math::zuQuaternionf& r)
    {
        from = a;
        to = b;
        t = t0;
        result = r;
        filled = true;
    }
    void keep(const zuSlerpTask& task) { keep(task.t, task.from, task.to, *task.out); }

    Qel::Math::zuQuaternionf blend(float t0, const Qel::Math::zuQuaternionf& a,
                                   const Qel::Math::zuQuaternionf& b)
    {
        if (!holds(t0, a, b)) keep(t0, a, b, zuSlerpEstimate(t0, a, b));
        return result;
    }
};

} // namespace Qel::Sg
