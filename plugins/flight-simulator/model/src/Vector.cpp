/*
 * Converts between quaternions, rotation matrices and yaw, pitch and roll, with matrices leading
 * from the reference frame to the body.
 */
#include "volantra/Vector.h"

#include <algorithm>

namespace nuvra::volantra {

// Needs a unit quaternion, as the entries scale with its squared norm. A yaw of 90 degrees gives
// m[0] = 0 and m[1] = 1, from which eulerAngles() recovers atan2(1, 0).
Matrix3 quaternionToMatrix(const Quaternion& q)
{
    const auto [q0, q1, q2, q3] = q;
    return {q0 * q0 + q1 * q1 - q2 * q2 - q3 * q3,
            2 * (q1 * q2 + q0 * q3),
            2 * (q1 * q3 - q0 * q2),
            2 * (q1 * q2 - q0 * q3),
            q0 * q0 - q1 * q1 + q2 * q2 - q3 * q3,
            2 * (q2 * q3 + q0 * q1),
            2 * (q1 * q3 + q0 * q2),
            2 * (q2 * q3 - q0 * q1),
            q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3};
}

Quaternion eulerToQuaternion(const EulerAngles& e)
{
    const double cy = std::cos(e.yaw / 2), sy = std::sin(e.yaw / 2);
    const double cp = std::cos(e.pitch / 2), sp = std::sin(e.pitch / 2);
    const double cr = std::cos(e.roll / 2), sr = std::sin(e.roll / 2);
    return {cr * cp * cy + sr * sp * sy, sr * cp * cy - cr * sp * sy, cr * sp * cy + sr * cp * sy,
            cr * cp * sy - sr * sp * cy};
}

EulerAngles eulerAngles(const Matrix3& m)
{
    // Rounding can push m[2] slightly past 1, where asin would return NaN.
    EulerAngles e{std::atan2(m[1], m[0]), -std::asin(std::clamp(m[2], -1.0, 1.0)), std::atan2(m[5], m[8])};
    if (std::isnan(e.yaw)) e.yaw = 0;
    if (std::isnan(e.roll)) e.roll = 0;
    return e;
}

} // namespace nuvra::volantra
