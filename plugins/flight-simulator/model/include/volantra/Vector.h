#pragma once
// 3-vectors and 3x3 row-major matrices of the flight model.

#include <array>
#include <limits>

namespace nuvra::volantra {

using Vector3 = std::array<double, 3>;
using Matrix3 = std::array<double, 9>;  // row by row

// Machine epsilon of double: below it a value counts as zero.
constexpr double EPSILON = std::numeric_limits<double>::epsilon();
constexpr double DEG_TO_RAD = 0.017453292519943295;

}  // namespace nuvra::volantra
