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
#if defined(__SSE__)
#include <xmmintrin.h>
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

// The last spherical interpolation and its inputs: asked again with the
// same inputs (bit for bit) it answers the same result without computing
// it, so that entries evaluating one rotation at one time in a row (many
// actors playing one animation in step) share the work. All zero is an
// empty memo.
struct zuSlerpMemo {
    Qel::Math::zuQuaternionf from, to, result;
    float t;
    bool filled;

    Qel::Math::zuQuaternionf blend(float t0, const Qel::Math::zuQuaternionf& a,
                                   const Qel::Math::zuQuaternionf& b)
    {
        if (!(filled && std::memcmp(&t, &t0, sizeof t) == 0 && std::memcmp(&from, &a, sizeof a) == 0 &&
              std::memcmp(&to, &b, sizeof b) == 0)) {
            from = a;
            to = b;
            t = t0;
            result = zuSlerpEstimate(t0, a, b);
            filled = true;
        }
        return result;
    }
};

} // namespace Qel::Sg
