// Engine math: vectors, quaternions, 4x4 matrices, interpolation and
// projections, plus the value lists of these types.
//
// Conventions (the engine's, relied on by every caller):
// - Matrices hold row vectors: a point is transformed as p x M, the
//   translation is the first three elements of row 3 (m[3][0..2]).
//   A x B applies A first, then B.
// - Two-operand product multiply(a, b): receiver = a x b.
//   One-operand product multiply(m) and preMultiply(m): receiver = m x receiver.
//   postMultiply(m): receiver = receiver x m. preScale(s): receiver = S x receiver.
// - Angles are radians unless a name says degrees (makeRotation(angleDeg,
//   axis) and makeRotation(xDeg, yDeg, zDeg) take degrees).
// - Euler angles (x, y, z) mean: rotate about X, then Y, then Z
//   (R = Rx x Ry x Rz); getRotationRadians gives that triple back.
// - A rotation by a positive angle about an axis turns counter-clockwise
//   when looking down the axis towards the origin (about Z: X goes to Y).
// - Quaternions are (x, y, z, w). The quaternion product a * b is the
//   Hamilton product; it rotates by b first, then a, so that
//   matrix(a * b) = matrix(b) x matrix(a) in the row-vector convention.
// - Projections map eye space (camera looking down -Z) to clip space with
//   -w <= x, y, z <= w.
//
// Every type here is trivially copyable and all-zero is a valid value, so
// they can be fields of engine objects (kinds Vec2f ... Matrix44d).
#pragma once

#include <zucore/zuLists.h>

#include <cmath>
#include <cstdint>

namespace Qel::Math {

using Qel::Core::kFailure;
using Qel::Core::kSuccess;
using Qel::Core::zuResult;

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

struct zuVec2f {
    float x = 0, y = 0;
    zuVec2f() = default;
    constexpr zuVec2f(float x_, float y_) : x(x_), y(y_) {}
    void set(float x_, float y_)
    {
        x = x_;
        y = y_;
    }
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    float* getArray() { return &x; }
    const float* getArray() const { return &x; }
    float dot(const zuVec2f& o) const { return x * o.x + y * o.y; }
    float length() const { return std::sqrt(dot(*this)); }
    float normalize();
    zuVec2f operator+(const zuVec2f& o) const { return {x + o.x, y + o.y}; }
    zuVec2f operator-(const zuVec2f& o) const { return {x - o.x, y - o.y}; }
    zuVec2f operator*(float s) const { return {x * s, y * s}; }
    bool operator==(const zuVec2f& o) const { return x == o.x && y == o.y; }
    bool operator!=(const zuVec2f& o) const { return !(*this == o); }
};

struct zuVec4f;
class zuMatrix44f;

struct zuVec3f {
    float x = 0, y = 0, z = 0;
    zuVec3f() = default;
    constexpr zuVec3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    void set(float x_, float y_, float z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    float* getArray() { return &x; }
    const float* getArray() const { return &x; }

    float dot(const zuVec3f& o) const { return x * o.x + y * o.y + z * o.z; }
    zuVec3f cross(const zuVec3f& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    float length() const { return std::sqrt(dot(*this)); }
    float lengthSquared() const { return dot(*this); }
    float distance(const zuVec3f& o) const { return (*this - o).length(); }
    // Scales to length 1 and answers the old length; a zero vector stays zero.
    float normalize();
    zuVec3f normalized() const
    {
        zuVec3f v = *this;
        v.normalize();
        return v;
    }
    // Angle to `o` in radians, in [0, pi]; 0 when either is zero.
    float angle(const zuVec3f& o) const;
    // (1 - t) a + t b.
    void lerp(float t, const zuVec3f& a, const zuVec3f& b);
    // Row vector times matrix: as a point (with translation) and as a
    // direction (without).
    zuVec3f transformPoint(const zuMatrix44f& m) const;
    zuVec3f transformVector(const zuMatrix44f& m) const;

    zuVec3f operator+(const zuVec3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
    zuVec3f operator-(const zuVec3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
    zuVec3f operator-() const { return {-x, -y, -z}; }
    zuVec3f operator*(float s) const { return {x * s, y * s, z * s}; }
    zuVec3f operator/(float s) const { return {x / s, y / s, z / s}; }
    zuVec3f& operator+=(const zuVec3f& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    zuVec3f& operator-=(const zuVec3f& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    zuVec3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const zuVec3f& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const zuVec3f& o) const { return !(*this == o); }
    bool equals(const zuVec3f& o, float tolerance) const;
};

struct zuVec4f {
    float x = 0, y = 0, z = 0, w = 0;
    zuVec4f() = default;
    constexpr zuVec4f(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr zuVec4f(const zuVec3f& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    void set(float x_, float y_, float z_, float w_)
    {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    float* getArray() { return &x; }
    const float* getArray() const { return &x; }
    zuVec3f xyz() const { return {x, y, z}; }
    float dot(const zuVec4f& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    float length() const { return std::sqrt(dot(*this)); }
    float normalize();
    void lerp(float t, const zuVec4f& a, const zuVec4f& b);
    zuVec4f transform(const zuMatrix44f& m) const;

    // Colour spaces of unpackColor / packColor.
    enum ColorSpace { kColorABGR = 0, kColorARGB = 1 };
    // A packed 32-bit colour to (r, g, b, a) in [0, 1]: space 1 reads
    // 0xAARRGGBB, space 0 reads 0xAABBGGRR (the platform's order).
    void unpackColor(uint32_t packed, int colorSpace = kColorARGB);
    uint32_t packColor(int colorSpace = kColorARGB) const;

    zuVec4f operator+(const zuVec4f& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    zuVec4f operator-(const zuVec4f& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    zuVec4f operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    bool operator==(const zuVec4f& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const zuVec4f& o) const { return !(*this == o); }
};

struct zuQuaternionf {
    float x = 0, y = 0, z = 0, w = 0;
    zuQuaternionf() = default;
    constexpr zuQuaternionf(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    void set(float x_, float y_, float z_, float w_)
    {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    void makeIdentity() { set(0, 0, 0, 1); }
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    float dot(const zuQuaternionf& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    float length() const { return std::sqrt(dot(*this)); }
    float normalize();
    zuQuaternionf conjugate() const { return {-x, -y, -z, w}; }

    // Rotation by `radians` about `axis` (need not be unit length).
    void makeRotationRadians(float radians, const zuVec3f& axis);
    void getRotationRadians(float& radians, zuVec3f& axis) const;
    // Euler angles (x, y, z) of the rotation, as zuMatrix44f::getRotationRadians.
    void getRotationRadians(zuVec3f& euler) const;
    void setRotationRadians(float x, float y, float z);
    // From the rotation part of a matrix (scale-free rows expected).
    void setMatrix(const zuMatrix44f& m);
    // The rotation matrix (translation row 0 0 0 1).
    void getMatrix(zuMatrix44f& m) const;
    void getRotationMatrix(zuMatrix44f& m) const { getMatrix(m); }
    // this = a * b (Hamilton; b's rotation first).
    void multiply(const zuQuaternionf& a, const zuQuaternionf& b);
    zuQuaternionf operator*(const zuQuaternionf& b) const
    {
        zuQuaternionf r;
        r.multiply(*this, b);
        return r;
    }
    zuVec3f rotate(const zuVec3f& v) const;

    // Spherical interpolation along the shorter arc; t = 0 gives a,
    // t = 1 gives b (or -b, the same rotation).
    void slerp(float t, const zuQuaternionf& a, const zuQuaternionf& b);
    // Component-wise interpolation along the shorter arc, normalised.
    void lerp(float t, const zuQuaternionf& a, const zuQuaternionf& b);
    bool operator==(const zuQuaternionf& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

class zuMatrix44d;

class zuMatrix44f {
public:
    float m[4][4] = {};

    zuMatrix44f() = default;
    zuMatrix44f(float a00, float a01, float a02, float a03, float a10, float a11, float a12, float a13,
                float a20, float a21, float a22, float a23, float a30, float a31, float a32, float a33);
    explicit zuMatrix44f(const float* sixteen) { set(sixteen); }
    static zuMatrix44f identity()
    {
        zuMatrix44f r;
        r.makeIdentity();
        return r;
    }

    void set(const float* sixteen);
    float* operator[](int row) { return m[row]; }
    const float* operator[](int row) const { return m[row]; }
    float* getArray() { return &m[0][0]; }
    const float* getArray() const { return &m[0][0]; }
    void copy(const zuMatrix44f& o) { *this = o; }

    void makeIdentity();
    void setIdentity() { makeIdentity(); }
    bool isIdentity() const;
    bool equals(const zuMatrix44f& o, float tolerance = 0) const;
    bool operator==(const zuMatrix44f& o) const { return equals(o); }
    bool operator!=(const zuMatrix44f& o) const { return !equals(o); }

    // ---- products (see the conventions at the top) ----
    void multiply(const zuMatrix44f& a, const zuMatrix44f& b); // this = a x b
    void multiply(const zuMatrix44f& a);                       // this = a x this
    void preMultiply(const zuMatrix44f& a) { multiply(a); }    // this = a x this
    void postMultiply(const zuMatrix44f& b);                   // this = this x b
    // The same products; kept for callers that choose by alignment.
    void multiplyAligned(const zuMatrix44f& a, const zuMatrix44f& b) { multiply(a, b); }
    void multiplyUnaligned(const zuMatrix44f& a, const zuMatrix44f& b) { multiply(a, b); }
    zuMatrix44f operator*(const zuMatrix44f& b) const
    {
        zuMatrix44f r;
        r.multiply(*this, b);
        return r;
    }

    // ---- inverses and the like ----
    // General inverse; kFailure (and the matrix unchanged) when singular.
    zuResult invert();
    zuResult invert(const zuMatrix44f& source);
    // Inverse of a matrix whose last column is (0, 0, 0, 1); kFailure when
    // the 3x3 part is singular or the matrix is not affine.
    zuResult affineInvert(const zuMatrix44f& source);
    void transpose();
    void transpose(const zuMatrix44f& source);
    float determinant() const;
    void subtract(const zuMatrix44f& a, const zuMatrix44f& b); // this = a - b
    void subtract(const zuMatrix44f& b) { subtract(*this, b); }
    // The element of largest magnitude, as its absolute value (so that a
    // difference made only of negative entries still counts).
    float getMaxElement() const;

    // ---- building blocks ----
    void makeTranslation(float x, float y, float z);
    void makeTranslation(const zuVec3f& t) { makeTranslation(t.x, t.y, t.z); }
    void makeScale(float x, float y, float z);
    void makeScale(const zuVec3f& s) { makeScale(s.x, s.y, s.z); }
    void preScale(float x, float y, float z); // this = S x this
    void preScale(const zuVec3f& s) { preScale(s.x, s.y, s.z); }
    void preTranslate(float x, float y, float z);  // this = T x this
    void postTranslate(float x, float y, float z); // this = this x T
    void setTranslation(float x, float y, float z)
    {
        m[3][0] = x;
        m[3][1] = y;
        m[3][2] = z;
    }
    void setTranslation(const zuVec3f& t) { setTranslation(t.x, t.y, t.z); }
    zuVec3f getTranslation() const { return {m[3][0], m[3][1], m[3][2]}; }
    void getTranslation(zuVec3f& t) const { t = getTranslation(); }
    void removeTranslation() { m[3][0] = m[3][1] = m[3][2] = 0; }

    // Rotations: a pure rotation matrix (translation 0).
    void makeRotation(float angleDegrees, const zuVec3f& axis);
    void makeRotation(float xDegrees, float yDegrees, float zDegrees);
    void makeRotationRadians(float radians, const zuVec3f& axis);
    // Euler angles in radians: sets the rotation part (rows 0-2, columns
    // 0-2) and keeps the translation row.
    void setRotationRadians(float x, float y, float z);
    void setRotationRadians(const zuVec3f& r) { setRotationRadians(r.x, r.y, r.z); }
    // Euler angles of the rotation part (scale removed first).
    void getRotationRadians(zuVec3f& r) const;
    void getRotation(zuQuaternionf& q) const { q.setMatrix(*this); }
    void setRotation(const zuQuaternionf& q); // keeps the translation row
    // Per-axis scale (lengths of rows 0-2).
    zuVec3f getScale() const;

    // ---- transforms (row vectors) ----
    zuVec3f transformPoint(const zuVec3f& p) const;
    zuVec3f transformVector(const zuVec3f& v) const;
    void transformPoint(const zuVec3f& in, zuVec3f& out) const { out = transformPoint(in); }
    void transformVector(const zuVec3f& in, zuVec3f& out) const { out = transformVector(in); }
    zuVec4f transform(const zuVec4f& v) const;
    // Batches (in and out may be the same array).
    void transformPoints(const zuVec3f* in, zuVec3f* out, int count) const;
    void transformVectors(const zuVec3f* in, zuVec3f* out, int count) const;

    // ---- projections and views ----
    // Perspective frustum through (l, b, -n) and (r, t, -n), far plane at -f.
    void makePerspectiveProjection(float l, float r, float b, float t, float n, float f);
    // Horizontal and vertical fields of view (radians). When one of them is
    // 0 it follows from the other and aspect = width / height.
    void makePerspectiveProjectionRadians(float h, float v, float aspect, float n, float f);
    void makeOrthographicProjection(float l, float r, float b, float t, float n, float f);
    // World to eye: the eye at `position` looking at `target` (down its -Z),
    // `up` giving its +Y. kFailure when the direction is zero or parallel to up.
    zuResult makeLookAt(const zuVec3f& position, const zuVec3f& target, const zuVec3f& up);
    zuResult makeLookAtDirection(const zuVec3f& position, const zuVec3f& direction, const zuVec3f& up);

    void convert(const zuMatrix44d& d);
};

class zuMatrix44d {
public:
    double m[4][4] = {};
    zuMatrix44d() = default;
    explicit zuMatrix44d(const double* sixteen) { set(sixteen); }
    void set(const double* sixteen);
    double* operator[](int row) { return m[row]; }
    const double* operator[](int row) const { return m[row]; }
    void makeIdentity();
    void multiply(const zuMatrix44d& a, const zuMatrix44d& b); // this = a x b
    void multiply(const zuMatrix44d& a);                       // this = a x this
    void postMultiply(const zuMatrix44d& b);
    zuResult invert();
    void transpose();
    double determinant() const;
    void convert(const zuMatrix44f& f);
    zuMatrix44f toFloat() const
    {
        zuMatrix44f r;
        r.convert(*this);
        return r;
    }
};

// Cubic Bezier through p0 (t = 0) and p3 (t = 1) with control points c1, c2.
zuVec3f bezierInterpolate(float t, const zuVec3f& p0, const zuVec3f& c1, const zuVec3f& c2,
                          const zuVec3f& p3);
void bezierInterpolate(zuVec3f& out, float t, const zuVec3f& p0, const zuVec3f& c1, const zuVec3f& c2,
                       const zuVec3f& p3);
// acos clamped to [-1, 1] so rounding never gives NaN.
float zuArcCos(float c);

static_assert(sizeof(zuVec2f) == 8 && sizeof(zuVec3f) == 12 && sizeof(zuVec4f) == 16);
static_assert(sizeof(zuQuaternionf) == 16 && sizeof(zuMatrix44f) == 64 && sizeof(zuMatrix44d) == 128);
static_assert(std::is_trivially_copyable_v<zuMatrix44f> && std::is_trivially_copyable_v<zuVec3f>);

// ---- value lists ------------------------------------------------------------
using Qel::Core::zuTDataList;
ZU_DATA_LIST(zuVec2fList, zuVec2f)
ZU_DATA_LIST(zuVec3fList, zuVec3f)
ZU_DATA_LIST(zuVec4fList, zuVec4f)
ZU_DATA_LIST(zuQuaternionfList, zuQuaternionf)
ZU_DATA_LIST(zuMatrix44fList, zuMatrix44f)
class zuVec3fListList : public Qel::Core::zuTObjectList<zuVec3fList> {
    ZU_DECLARE_CLASS(zuVec3fListList)
};
class zuVec4fListList : public Qel::Core::zuTObjectList<zuVec4fList> {
    ZU_DECLARE_CLASS(zuVec4fListList)
};

// A stack of matrices (top = last); the stack itself is a data list.
class zuMatrixStack : public zuTDataList<zuMatrix44f> {
    ZU_DECLARE_CLASS(zuMatrixStack)
public:
    int getDepth() const { return getCount(); }
    // Top of the stack; the identity when it is empty.
    zuMatrix44f getTopMatrix() const;
    void pushMatrix(const zuMatrix44f& m) { append(m); }
    // Pushes m x top (m applied first; the identity stands for an empty stack).
    void pushMultiplied(const zuMatrix44f& m);
    // Answers false on an empty stack.
    bool popMatrix();
};

} // namespace Qel::Math

namespace Qel {
// Registers every class of the math library (value lists, volumes, rays,
// the matrix stack), so that files naming them can be read.
void libZUMath_zezRegister();
} // namespace Qel
