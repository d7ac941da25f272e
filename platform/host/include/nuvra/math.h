#pragma once
// 4 x 4 double matrices in the engine's row-vector convention: a point p
// is transformed as p × M, so the translation sits in the fourth row.

namespace nuvra {

class Mat4d {
public:
    Mat4d() { identity(); }

    Mat4d& identity();
    // The 16 values row by row.
    Mat4d& inline_set(double m00, double m01, double m02, double m03, double m10, double m11, double m12,
                      double m13, double m20, double m21, double m22, double m23, double m30, double m31,
                      double m32, double m33);
    // Rotation by angle (radians) about the axis (x, y, z), which need not be
    // of unit length; counter-clockwise looking down the axis. A zero axis
    // gives the identity.
    Mat4d& buildRotation(double x, double y, double z, double angle);
    // this := a × b (a applied first to a row vector). a or b may be this.
    Mat4d& mul(const Mat4d& a, const Mat4d& b);
    Mat4d& operator-=(const Mat4d& other);

    double& operator()(int row, int column) { return m[row][column]; }
    double operator()(int row, int column) const { return m[row][column]; }
    bool operator==(const Mat4d& other) const;

    double m[4][4];
};

} // namespace nuvra
