/*
 * Fills, multiplies, subtracts and compares 4 x 4 matrices for row vectors. The operations that
 * change a matrix write into the object itself and return it, so calls can be chained.
 */
#include "nuvra/math.h"

#include <cmath>

namespace nuvra {

Mat4d& Mat4d::identity()
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0 : 0.0;
    return *this;
}

Mat4d& Mat4d::inline_set(double m00, double m01, double m02, double m03, double m10, double m11, double m12,
                         double m13, double m20, double m21, double m22, double m23, double m30, double m31,
                         double m32, double m33)
{
    const double v[16] = {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33};
    // Row by row: v[6], which is m12, goes to m[1][2].
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = v[i];
    return *this;
}

// The angle is in radians and the axis may have any length; a zero axis gives the identity.
Mat4d& Mat4d::buildRotation(double x, double y, double z, double angle)
{
    identity();
    double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0) return *this;
    x /= length;
    y /= length;
    z /= length;
    double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    // The transpose of the column-vector rotation, for row vectors.
    m[0][0] = t * x * x + c;
    // A quarter turn about z gives m[0][1] = 1 and m[1][0] = -1, so the row vector (1, 0, 0)
    // becomes (0, 1, 0).
    m[0][1] = t * x * y + s * z;
    m[0][2] = t * x * z - s * y;
    m[1][0] = t * x * y - s * z;
    m[1][1] = t * y * y + c;
    m[1][2] = t * y * z + s * x;
    m[2][0] = t * x * z + s * y;
    m[2][1] = t * y * z - s * x;
    m[2][2] = t * z * z + c;
    return *this;
}

Mat4d& Mat4d::mul(const Mat4d& a, const Mat4d& b)
{
    // The product is gathered in r because a or b may be this very matrix. For row vectors it
    // applies a first, then b.
    double r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r[i][j] = sum;
        }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = r[i][j];
    return *this;
}

Mat4d& Mat4d::operator-=(const Mat4d& other)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] -= other.m[i][j];
    return *this;
}

// Exact comparison without tolerance: rounding differences count, and a matrix holding NaN is not
// equal even to itself.
bool Mat4d::operator==(const Mat4d& other) const
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != other.m[i][j]) return false;
    return true;
}

} // namespace nuvra
