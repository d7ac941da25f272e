// The geometric rules the progressive-mesh builder shares between its
// single-edge steps on working records and the collapse run on plain
// arrays: quadric evaluation, the flip test, the optimal point and the
// substitution survivor.
#pragma once

#include <zusg/zuMultiResolutionMesh.h>

#include <cmath>

namespace Qel::Sg::mrm {

// The ten quadric entries: aa, ab, ac, ad, bb, bc, bd, cc, cd, dd.
inline constexpr int kQuadricSize = 10;

// out = qa + qb, entry by entry in single floats, four at a time.
inline void addQuadrics(const float* qa, const float* qb, float* out)
{
    typedef float Four __attribute__((vector_size(16)));
    for (int i = 0; i < 8; i += 4) {
        Four a, b;
        __builtin_memcpy(&a, qa + i, sizeof a);
        __builtin_memcpy(&b, qb + i, sizeof b);
        const Four sum = a + b;
        __builtin_memcpy(out + i, &sum, sizeof sum);
    }
    out[8] = qa[8] + qb[8];
    out[9] = qa[9] + qb[9];
}

// qa + qb in double.
inline void sumQuadrics(const float* qa, const float* qb, double (&q)[kQuadricSize])
{
    for (int i = 0; i < kQuadricSize; ++i) q[i] = double(qa[i]) + double(qb[i]);
}

// p^T q p with p = (x, y, z, 1).
inline float evaluateQuadric(const double (&q)[kQuadricSize], const zuVec3f& p)
{
    const double x = p.x, y = p.y, z = p.z;
    return float(q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y +
                 2 * q[5] * y * z + 2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9]);
}

// p^T (qa + qb) p.
inline float evaluateQuadric(const float* qa, const float* qb, const zuVec3f& p)
{
    double q[kQuadricSize];
    sumQuadrics(qa, qb, q);
    return evaluateQuadric(q, p);
}

inline zuVec3f cross(const zuVec3f& a, const zuVec3f& b)
{
    return zuVec3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float dot(const zuVec3f& a, const zuVec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The normal of the triangle with these corners (not of unit length).
inline zuVec3f faceNormal(const zuVec3f (&corner)[3])
{
    return cross(corner[1] - corner[0], corner[2] - corner[0]);
}

// True when the triangle's corner `moved` (0 to 2) going to `to` turns the
// triangle, whose normal is `normal`, over.
inline bool flips(const zuVec3f (&before)[3], const zuVec3f& normal, int moved, const zuVec3f& to)
{
    // faceNormal of the corners after the move, in single floats picked
    // without branches: the operations of dot(normal, cross(b - a, c - a)).
    const bool m0 = moved == 0, m1 = moved == 1, m2 = moved == 2;
    const float ax = m0 ? to.x : before[0].x, ay = m0 ? to.y : before[0].y, az = m0 ? to.z : before[0].z;
    const float bx = m1 ? to.x : before[1].x, by = m1 ? to.y : before[1].y, bz = m1 ? to.z : before[1].z;
    const float cx = m2 ? to.x : before[2].x, cy = m2 ? to.y : before[2].y, cz = m2 ? to.z : before[2].z;
    const float e1x = bx - ax, e1y = by - ay, e1z = bz - az;
    const float e2x = cx - ax, e2y = cy - ay, e2z = cz - az;
    const float nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
    return normal.x * nx + normal.y * ny + normal.z * nz <= 0.0f;
}

// The point that minimises the summed quadric q: rows of q with (0, 0, 0, 1)
// below, the point is the inverse's last column. False when q is singular
// or the point is not finite. Only that column is worked out, by the same
// cofactors, in the same order and precision, as zuMatrix44f::invert. The
// cofactors of the constant last row are 1 or 0: the determinant's terms
// that they zero are left out (adding a zero changes no result but the
// sign of a zero, which is refused either way), and the cofactors that
// only the point needs are worked out once the determinant passes. When q
// holds an infinity or a product overflows, a term left out would have
// made the determinant not finite; the point then is not finite either.
inline bool optimalPoint(const float* q, zuVec3f& point)
{
    const double a0 = q[0], a1 = q[1], a2 = q[2], a3 = q[3], a4 = q[1], a5 = q[4], a6 = q[5], a7 = q[6];
    const double a8 = q[2], a9 = q[5], a10 = q[7], a11 = q[8];
    const double s0 = a0 * a5 - a4 * a1, s1 = a0 * a6 - a4 * a2, s3 = a1 * a6 - a5 * a2;
    const double det = s0 * a10 - s1 * a9 + s3 * a8;
    if (!std::isfinite(det) || std::fabs(det) < 1e-30) return false;
    const double s2 = a0 * a7 - a4 * a3, s4 = a1 * a7 - a5 * a3, s5 = a2 * a7 - a6 * a3;
    const double k = 1.0 / det;
    point = zuVec3f(float((-a9 * s5 + a10 * s4 - a11 * s3) * k), float((a8 * s5 - a10 * s2 + a11 * s1) * k),
                    float((-a8 * s4 + a9 * s2 - a11 * s0) * k));
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

// Substitution keeps end a when moving b onto it is refused (a flip) or
// cheaper, else end b.
inline void chooseSurvivor(float costA, float costB, float& key, uint8_t& which)
{
    const bool keepA = costA == zuMultiResolutionMeshCore::kRefused || costA < costB;
    key = keepA ? costA : costB;
    which = keepA ? 0 : 1;
}

} // namespace Qel::Sg::mrm
