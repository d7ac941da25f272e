// Local bone matrices from rotations and translations, four at a time in
// the lanes of vector registers where the processor has them: each matrix
// has the bits of zuQuaternionf::getMatrix with the translation row set.
#pragma once

#include <zucore/zuMath.h>

#include <cstddef>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace Qel::Sg {

// m = the rotation matrix of q (q normalised first, the identity for a
// length of 1e-30 or less), its translation row t.
inline void zuWriteLocalMatrix(Qel::Math::zuMatrix44f& m, const Qel::Math::zuQuaternionf& q,
                               const Qel::Math::zuVec3f& t)
{
    q.getRotationMatrix(m);
    m.m[3][0] = t.x;
    m.m[3][1] = t.y;
    m.m[3][2] = t.z;
}

// zuWriteLocalMatrix(out[i], q[i], t[i]) for each index i of `which`.
inline void zuWriteLocalMatrices(Qel::Math::zuMatrix44f* out, const Qel::Math::zuQuaternionf* q,
                                 const Qel::Math::zuVec3f* t, const int* which, size_t count)
{
    size_t i = 0;
#if defined(__SSE2__)
    constexpr size_t kLanes = 4;
    for (; i + kLanes <= count; i += kLanes) {
        const int* k = which + i;
        __m128 x = _mm_loadu_ps(&q[k[0]].x), y = _mm_loadu_ps(&q[k[1]].x), z = _mm_loadu_ps(&q[k[2]].x),
               w = _mm_loadu_ps(&q[k[3]].x);
        _MM_TRANSPOSE4_PS(x, y, z, w);
        // normalize(): divided by the length (dot()'s order of additions)
        // above 1e-30, the identity at or below it, as it was for a NaN
        // length.
        const __m128 length = _mm_sqrt_ps(_mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)), _mm_mul_ps(w, w)));
        const __m128 tiny = _mm_set1_ps(1e-30f);
        const __m128 divided = _mm_cmpgt_ps(length, tiny), identity = _mm_cmple_ps(length, tiny);
        const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f);
        auto normalised = [&](__m128 c, __m128 identityValue) {
            const __m128 kept = _mm_or_ps(_mm_and_ps(identity, identityValue), _mm_andnot_ps(identity, c));
            return _mm_or_ps(_mm_and_ps(divided, _mm_div_ps(c, length)), _mm_andnot_ps(divided, kept));
        };
        x = normalised(x, _mm_setzero_ps());
        y = normalised(y, _mm_setzero_ps());
        z = normalised(z, _mm_setzero_ps());
        w = normalised(w, one);
        const __m128 xx = _mm_mul_ps(x, x), yy = _mm_mul_ps(y, y), zz = _mm_mul_ps(z, z);
        const __m128 xy = _mm_mul_ps(x, y), xz = _mm_mul_ps(x, z), yz = _mm_mul_ps(y, z);
        const __m128 wx = _mm_mul_ps(w, x), wy = _mm_mul_ps(w, y), wz = _mm_mul_ps(w, z);
        const __m128 zero = _mm_setzero_ps();
        __m128 r0[4] = {_mm_sub_ps(one, _mm_mul_ps(two, _mm_add_ps(yy, zz))),
                        _mm_mul_ps(two, _mm_add_ps(xy, wz)), _mm_mul_ps(two, _mm_sub_ps(xz, wy)), zero};
        __m128 r1[4] = {_mm_mul_ps(two, _mm_sub_ps(xy, wz)),
                        _mm_sub_ps(one, _mm_mul_ps(two, _mm_add_ps(xx, zz))),
                        _mm_mul_ps(two, _mm_add_ps(yz, wx)), zero};
        __m128 r2[4] = {_mm_mul_ps(two, _mm_add_ps(xz, wy)), _mm_mul_ps(two, _mm_sub_ps(yz, wx)),
                        _mm_sub_ps(one, _mm_mul_ps(two, _mm_add_ps(xx, yy))), zero};
        __m128 r3[4] = {_mm_setr_ps(t[k[0]].x, t[k[1]].x, t[k[2]].x, t[k[3]].x),
                        _mm_setr_ps(t[k[0]].y, t[k[1]].y, t[k[2]].y, t[k[3]].y),
                        _mm_setr_ps(t[k[0]].z, t[k[1]].z, t[k[2]].z, t[k[3]].z), one};
        for (__m128* row : {r0, r1, r2, r3}) _MM_TRANSPOSE4_PS(row[0], row[1], row[2], row[3]);
        for (size_t lane = 0; lane < kLanes; ++lane) {
            float* m = &out[k[lane]].m[0][0];
            _mm_storeu_ps(m, r0[lane]);
            _mm_storeu_ps(m + 4, r1[lane]);
            _mm_storeu_ps(m + 8, r2[lane]);
            _mm_storeu_ps(m + 12, r3[lane]);
        }
    }
#endif
    for (; i < count; ++i) zuWriteLocalMatrix(out[which[i]], q[which[i]], t[which[i]]);
}

} // namespace Qel::Sg
