#pragma once
// 3-vectors and 3x3 row-major matrices of the flight model, and the small
// operations on them. Everything is a fixed-size array of doubles so that a
// step of the model allocates nothing.

#include <array>
#include <cmath>
#include <limits>

namespace nuvra::volantra {

using Vector3 = std::array<double, 3>;
using Matrix3 = std::array<double, 9>;    // row by row
using Quaternion = std::array<double, 4>; // scalar first

// Machine epsilon of double: below it a value counts as zero.
constexpr double EPSILON = std::numeric_limits<double>::epsilon();
constexpr double DEG_TO_RAD = 0.017453292519943295;
constexpr double RAD_TO_DEG = 57.29577951308232;

constexpr Matrix3 IDENTITY3{1, 0, 0, 0, 1, 0, 0, 0, 1};

inline Vector3 add(const Vector3& a, const Vector3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vector3 sub(const Vector3& a, const Vector3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vector3 scale(const Vector3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
// a*s + b*t
inline Vector3 combine(const Vector3& a, double s, const Vector3& b, double t)
{
    return {a[0] * s + b[0] * t, a[1] * s + b[1] * t, a[2] * s + b[2] * t};
}
inline double dot(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vector3 cross(const Vector3& a, const Vector3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double norm2(const Vector3& a) { return dot(a, a); }
inline double norm(const Vector3& a) { return std::sqrt(norm2(a)); }
// The length without overflow or underflow of the squares, for positions
// that may lie far out.
inline double farNorm(const Vector3& a) { return std::hypot(a[0], a[1], a[2]); }

inline Matrix3 transpose(const Matrix3& m) { return {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}; }
inline Vector3 mul(const Matrix3& m, const Vector3& v)
{
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}
// m*v + w
inline Vector3 mulAdd(const Matrix3& m, const Vector3& v, const Vector3& w) { return add(mul(m, v), w); }
inline Matrix3 mul(const Matrix3& a, const Matrix3& b)
{
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    return r;
}
inline double determinant(const Matrix3& m)
{
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}
// Adjugate over determinant; the caller makes sure the matrix is regular.
inline Matrix3 inverse(const Matrix3& m)
{
    const double k = 1 / determinant(m);
    return {
        (m[4] * m[8] - m[5] * m[7]) * k, (m[2] * m[7] - m[1] * m[8]) * k, (m[1] * m[5] - m[2] * m[4]) * k,
        (m[5] * m[6] - m[3] * m[8]) * k, (m[0] * m[8] - m[2] * m[6]) * k, (m[2] * m[3] - m[0] * m[5]) * k,
        (m[3] * m[7] - m[4] * m[6]) * k, (m[1] * m[6] - m[0] * m[7]) * k, (m[0] * m[4] - m[1] * m[3]) * k};
}

// Hamilton product (a0 b0 - a.b, a0 b + b0 a + a x b).
inline Quaternion mul(const Quaternion& a, const Quaternion& b)
{
    return {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
            a[0] * b[1] + b[0] * a[1] + a[2] * b[3] - a[3] * b[2],
            a[0] * b[2] + b[0] * a[2] + a[3] * b[1] - a[1] * b[3],
            a[0] * b[3] + b[0] * a[3] + a[1] * b[2] - a[2] * b[1]};
}

// Planet-to-body rotation matrix of a unit quaternion.
Matrix3 quaternionToMatrix(const Quaternion& q);

struct EulerAngles {
    double yaw;
    double pitch;
    double roll;
};

// Quaternion of the rotation yaw, then pitch, then roll.
Quaternion eulerToQuaternion(const EulerAngles& e);
// Angles of a rotation matrix; a NaN yaw or roll becomes 0.
EulerAngles eulerAngles(const Matrix3& m);

} // namespace nuvra::volantra
