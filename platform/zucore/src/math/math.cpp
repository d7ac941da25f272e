// Vectors, quaternions, matrices, interpolation and projections.
#include <zucore/zuMath.h>

#include <algorithm>
#include <cstring>

namespace Qel::Math {

namespace {
// Lengths up to this count as zero, so that nothing is divided by them.
constexpr float kTiny = 1e-30f;

// Divides the four components by the length when the length is above
// kTiny (vectors and quaternions alike); answers the length.
template <class Four> float divideByLength(Four& v)
{
    float l = v.length();
    if (l > kTiny) v.set(v.x / l, v.y / l, v.z / l, v.w / l);
    // The length before the division is returned even when nothing was divided, so callers can
    // detect a zero input by comparing it with kTiny.
    return l;
}
} // namespace

// Rounding can push the cosine of two unit vectors slightly past 1, where acos would give NaN; the
// clamp turns that into an angle of 0 or pi.
float zuArcCos(float c) { return std::acos(std::clamp(c, -1.0f, 1.0f)); }

// ---- vectors ---------------------------------------------------------------------------------

float zuVec2f::normalize()
{
    // A vector of about zero length stays as it is. Callers such as makeLookAtDirection test the
    // returned length to reject it.
    float l = length();
    if (l > kTiny) {
        x /= l;
        y /= l;
    }
    return l;
}

float zuVec3f::normalize()
{
    float l = length();
    if (l > kTiny) {
        x /= l;
        y /= l;
        z /= l;
    }
    return l;
}

float zuVec3f::angle(const zuVec3f& o) const
{
    // Dividing by both lengths at once means neither vector has to be normalized. If either is
    // zero the angle is reported as 0.
    float l = length() * o.length();
    return l > kTiny ? zuArcCos(dot(o) / l) : 0.0f;
}

// t is not clamped, so values outside 0 to 1 extrapolate. The sum is complete before the
// assignment, so a or b may be this vector.
void zuVec3f::lerp(float t, const zuVec3f& a, const zuVec3f& b) { *this = a + (b - a) * t; }

bool zuVec3f::equals(const zuVec3f& o, float tol) const
{
    // The tolerance holds for each component separately, and a NaN component makes the result
    // false.
    return std::fabs(x - o.x) <= tol && std::fabs(y - o.y) <= tol && std::fabs(z - o.z) <= tol;
}

zuVec3f zuVec3f::transformPoint(const zuMatrix44f& m) const { return m.transformPoint(*this); }
zuVec3f zuVec3f::transformVector(const zuMatrix44f& m) const { return m.transformVector(*this); }

float zuVec4f::normalize() { return divideByLength(*this); }

void zuVec4f::lerp(float t, const zuVec4f& a, const zuVec4f& b) { *this = a + (b - a) * t; }
zuVec4f zuVec4f::transform(const zuMatrix44f& m) const { return m.transform(*this); }

void zuVec4f::unpackColor(uint32_t p, int space)
{
    // Alpha is the top byte in both layouts; only the places of red and blue differ.
    float a = float((p >> 24) & 0xFF) / 255.0f;
    float hi = float((p >> 16) & 0xFF) / 255.0f;
    float mid = float((p >> 8) & 0xFF) / 255.0f;
    float lo = float(p & 0xFF) / 255.0f;
    // For 0xFF800000 the second byte, 128 / 255 = 0.502, becomes x in the ARGB layout and z in the
    // other one.
    if (space == kColorARGB)
        set(hi, mid, lo, a);
    else
        set(lo, mid, hi, a);
}

uint32_t zuVec4f::packColor(int space) const
{
    // Values outside 0 to 1 saturate, and the product is rounded, not cut: 0.5 gives 127.5 and is
    // stored as 128. Rounding lets an unpacked colour pack to the same bytes again.
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    uint32_t r = byte(x), g = byte(y), b = byte(z), a = byte(w);
    return space == kColorARGB ? (a << 24 | r << 16 | g << 8 | b) : (a << 24 | b << 16 | g << 8 | r);
}

// ---- quaternions -------------------------------------------------------------------------------

float zuQuaternionf::normalize()
{
    float l = divideByLength(*this);
    // Unlike a vector, a quaternion of zero length becomes the identity, so that it can still be
    // used as a rotation. The old length is returned all the same.
    if (l <= kTiny) makeIdentity();
    return l;
}

void zuQuaternionf::makeRotationRadians(float radians, const zuVec3f& axis)
{
    zuVec3f a = axis;
    // Without a usable axis there is no rotation to build, so the result is the identity.
    if (a.normalize() <= kTiny) {
        makeIdentity();
        return;
    }
    // A quaternion holds half the angle: 90 degrees about z gives sin 45 = cos 45 = 0.7071, hence
    // (0, 0, 0.7071, 0.7071).
    float s = std::sin(radians * 0.5f);
    set(a.x * s, a.y * s, a.z * s, std::cos(radians * 0.5f));
}

void zuQuaternionf::getRotationRadians(float& radians, zuVec3f& axis) const
{
    zuQuaternionf q = *this;
    q.normalize();
    // q and -q are the same rotation. Taking the one with w not negative keeps the angle between 0
    // and pi.
    if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
    radians = 2.0f * zuArcCos(q.w);
    axis.set(q.x, q.y, q.z);
    // With no rotation the vector part vanishes and any axis would do; x is chosen so that the
    // caller gets a unit vector.
    if (axis.normalize() <= 1e-12f) axis.set(1, 0, 0);
}

void zuQuaternionf::getRotationRadians(zuVec3f& euler) const
{
    // Goes through the matrix so that the Euler angles follow the same order and gimbal lock
    // handling as zuMatrix44f.
    zuMatrix44f m;
    getMatrix(m);
    m.getRotationRadians(euler);
}

void zuQuaternionf::setRotationRadians(float x, float y, float z)
{
    zuMatrix44f m = zuMatrix44f::identity();
    m.setRotationRadians(x, y, z);
    setMatrix(m);
}

// The product a x b turns by b first and then by a. This is the reverse of zuMatrix44f::multiply,
// which applies its first argument first. The result is built in r because a or b may be this
// quaternion.
void zuQuaternionf::multiply(const zuQuaternionf& a, const zuQuaternionf& b)
{
    zuQuaternionf r(
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    *this = r;
}

zuVec3f zuQuaternionf::rotate(const zuVec3f& v) const
{
    zuMatrix44f m;
    getMatrix(m);
    return m.transformVector(v);
}

void zuQuaternionf::getMatrix(zuMatrix44f& r) const
{
    zuQuaternionf q = *this;
    // The formulas below hold for unit length only. Normalizing a copy keeps scale out of the
    // matrix and leaves this quaternion unchanged.
    q.normalize();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    // For 90 degrees about z, zz and wz are both 0.5, so the first row becomes (0, 1, 0): the x
    // axis turns to y.
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // The transpose of the column-vector rotation matrix: rows are the
    // images of the axes.
    r = zuMatrix44f(1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy), 0, 2 * (xy - wz), 1 - 2 * (xx + zz),
                    2 * (yz + wx), 0, 2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy), 0, 0, 0, 0, 1);
}

void zuQuaternionf::setMatrix(const zuMatrix44f& mat)
{
    // Column-vector element (i, j) is mat[j][i].
    auto e = [&](int i, int j) { return mat.m[j][i]; };
    // For a rotation the trace is 4ww - 1. Each branch derives one component from a square root
    // and divides by s, four times that component, so the branch is chosen to keep s well away
    // from 0. The matrix should have no scale, since none is divided out here.
    float trace = e(0, 0) + e(1, 1) + e(2, 2);
    if (trace > 0) {
        // For the identity the trace is 3, s is 4 and w becomes 1.
        float s = std::sqrt(trace + 1.0f) * 2;
        set((e(2, 1) - e(1, 2)) / s, (e(0, 2) - e(2, 0)) / s, (e(1, 0) - e(0, 1)) / s, 0.25f * s);
    } else if (e(0, 0) > e(1, 1) && e(0, 0) > e(2, 2)) {
        // Half a turn about x has the diagonal 1, -1, -1. The trace is -1, s is 4 and x becomes 1,
        // while w is 0 and could not serve as divisor.
        float s = std::sqrt(1.0f + e(0, 0) - e(1, 1) - e(2, 2)) * 2;
        set(0.25f * s, (e(0, 1) + e(1, 0)) / s, (e(0, 2) + e(2, 0)) / s, (e(2, 1) - e(1, 2)) / s);
    } else if (e(1, 1) > e(2, 2)) {
        float s = std::sqrt(1.0f + e(1, 1) - e(0, 0) - e(2, 2)) * 2;
        set((e(0, 1) + e(1, 0)) / s, 0.25f * s, (e(1, 2) + e(2, 1)) / s, (e(0, 2) - e(2, 0)) / s);
    } else {
        float s = std::sqrt(1.0f + e(2, 2) - e(0, 0) - e(1, 1)) * 2;
        set((e(0, 2) + e(2, 0)) / s, (e(1, 2) + e(2, 1)) / s, 0.25f * s, (e(1, 0) - e(0, 1)) / s);
    }
    // Removes the rounding error left by the divisions.
    normalize();
}

void zuQuaternionf::slerp(float t, const zuQuaternionf& a, const zuQuaternionf& b0)
{
    zuQuaternionf b = b0;
    float c = a.dot(b);
    // A negative dot product means the two lie on opposite sides of the sphere. Negating b keeps
    // its rotation but makes the path the short way round.
    if (c < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        c = -c;
    }
    float ka, kb;
    if (c > 0.9995f) {
        // Nearly the same rotation: the straight line is exact enough.
        ka = 1 - t;
        kb = t;
    } else {
        // Here theta is at least about 1.8 degrees, so s is far enough from 0 to divide by. With
        // theta at 90 degrees and t at 0.5 both weights are 0.7071.
        float theta = zuArcCos(c);
        float s = std::sin(theta);
        ka = std::sin((1 - t) * theta) / s;
        kb = std::sin(t * theta) / s;
    }
    set(ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z, ka * a.w + kb * b.w);
    // The sine weights keep unit inputs at unit length; the straight line cuts inside the sphere
    // and has to be stretched back.
    if (c > 0.9995f) normalize();
}

void zuQuaternionf::lerp(float t, const zuQuaternionf& a, const zuQuaternionf& b0)
{
    zuQuaternionf b = b0;
    // Takes the short way round, as slerp does. The turn is not at even speed in t, because the
    // points lie on a chord that is then pushed out to the sphere.
    if (a.dot(b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    set(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
    normalize();
}

// ---- 4x4 float matrices ---------------------------------------------------------------------------

zuMatrix44f::zuMatrix44f(float a00, float a01, float a02, float a03, float a10, float a11, float a12,
                         float a13, float a20, float a21, float a22, float a23, float a30, float a31,
                         float a32, float a33)
{
    const float v[16] = {a00, a01, a02, a03, a10, a11, a12, a13, a20, a21, a22, a23, a30, a31, a32, a33};
    set(v);
}

void zuMatrix44f::set(const float* s) { std::memcpy(m, s, sizeof m); }

void zuMatrix44f::makeIdentity()
{
    std::memset(m, 0, sizeof m);
    m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1;
}

bool zuMatrix44f::isIdentity() const { return equals(identity()); }

bool zuMatrix44f::equals(const zuMatrix44f& o, float tol) const
{
    // The comparison is written in the negative so that a NaN element makes the matrices unequal.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::fabs(m[i][j] - o.m[i][j]) <= tol)) return false;
    return true;
}

namespace {
// out must not be a or b, because its rows are written while b is still being read.
inline void product(float out[4][4], const float a[4][4], const float b[4][4])
{
    for (int i = 0; i < 4; ++i) {
        const float a0 = a[i][0], a1 = a[i][1], a2 = a[i][2], a3 = a[i][3];
        for (int j = 0; j < 4; ++j) out[i][j] = a0 * b[0][j] + a1 * b[1][j] + a2 * b[2][j] + a3 * b[3][j];
    }
}
} // namespace

// Points are row vectors, so the product applies a first and then b. With a scale by 2 as a and a
// move by 1 along x as b, x = 3 goes to 7.
void zuMatrix44f::multiply(const zuMatrix44f& a, const zuMatrix44f& b)
{
    float t[4][4];
    product(t, a.m, b.m); // through a temporary: a or b may be this
    std::memcpy(m, t, sizeof m);
}

// Puts a in front, so it acts on points before the present matrix; postMultiply makes its argument
// act after it.
void zuMatrix44f::multiply(const zuMatrix44f& a) { multiply(a, *this); }
void zuMatrix44f::postMultiply(const zuMatrix44f& b) { multiply(*this, b); }

namespace {
// Determinant of 16 values in row order, by 2 x 2 minors of the top and
// bottom row pairs.
template <class T> T determinant16(const T* a)
{
    // The s values are minors of the first two rows and the c values of the last two; each s is
    // paired with the c of the other two columns. For the diagonal 2, 3, 4, 5 only s0 = 6 and c5 =
    // 20 remain, which gives 120.
    T s0 = a[0] * a[5] - a[4] * a[1], s1 = a[0] * a[6] - a[4] * a[2], s2 = a[0] * a[7] - a[4] * a[3];
    T s3 = a[1] * a[6] - a[5] * a[2], s4 = a[1] * a[7] - a[5] * a[3], s5 = a[2] * a[7] - a[6] * a[3];
    T c5 = a[10] * a[15] - a[14] * a[11], c4 = a[9] * a[15] - a[13] * a[11],
      c3 = a[9] * a[14] - a[13] * a[10];
    T c2 = a[8] * a[15] - a[12] * a[11], c1 = a[8] * a[14] - a[12] * a[10], c0 = a[8] * a[13] - a[12] * a[9];
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}
} // namespace

float zuMatrix44f::determinant() const { return determinant16(&m[0][0]); }

zuResult zuMatrix44f::invert(const zuMatrix44f& src)
{
    // Cofactors in double so that badly scaled matrices keep their digits.
    double a[16];
    // All of src is copied before anything is written, so src may be this matrix.
    for (int i = 0; i < 16; ++i) a[i] = (&src.m[0][0])[i];
    double s0 = a[0] * a[5] - a[4] * a[1], s1 = a[0] * a[6] - a[4] * a[2], s2 = a[0] * a[7] - a[4] * a[3];
    double s3 = a[1] * a[6] - a[5] * a[2], s4 = a[1] * a[7] - a[5] * a[3], s5 = a[2] * a[7] - a[6] * a[3];
    double c5 = a[10] * a[15] - a[14] * a[11], c4 = a[9] * a[15] - a[13] * a[11],
           c3 = a[9] * a[14] - a[13] * a[10];
    double c2 = a[8] * a[15] - a[12] * a[11], c1 = a[8] * a[14] - a[12] * a[10],
           c0 = a[8] * a[13] - a[12] * a[9];
    double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Rejects singular matrices as well as NaN and infinity. This matrix has not been touched at
    // this point, so it keeps its value on failure.
    if (!std::isfinite(det) || std::fabs(det) < 1e-30) return kFailure;
    double k = 1.0 / det;
    // The inverse is the transposed cofactor matrix over the determinant, using the same minors as
    // above, listed row by row.
    double r[16] = {(a[5] * c5 - a[6] * c4 + a[7] * c3) * k,     (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k,
                    (a[13] * s5 - a[14] * s4 + a[15] * s3) * k,  (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k,
                    (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k,    (a[0] * c5 - a[2] * c2 + a[3] * c1) * k,
                    (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k, (a[8] * s5 - a[10] * s2 + a[11] * s1) * k,
                    (a[4] * c4 - a[5] * c2 + a[7] * c0) * k,     (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k,
                    (a[12] * s4 - a[13] * s2 + a[15] * s0) * k,  (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k,
                    (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k,    (a[0] * c3 - a[1] * c1 + a[2] * c0) * k,
                    (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k, (a[8] * s3 - a[9] * s1 + a[10] * s0) * k};
    for (int i = 0; i < 16; ++i) (&m[0][0])[i] = float(r[i]);
    return kSuccess;
}

zuResult zuMatrix44f::invert() { return invert(zuMatrix44f(*this)); }

zuResult zuMatrix44f::affineInvert(const zuMatrix44f& s)
{
    // The shortcut holds only if the last column is exactly 0, 0, 0, 1. A perspective projection,
    // with -1 in it, is refused and needs invert.
    if (s.m[0][3] != 0 || s.m[1][3] != 0 || s.m[2][3] != 0 || s.m[3][3] != 1) return kFailure;
    // Determinant of the upper 3 x 3 block alone; with that last column it equals that of the
    // whole matrix.
    double det = double(s.m[0][0]) * (double(s.m[1][1]) * s.m[2][2] - double(s.m[1][2]) * s.m[2][1]) -
                 double(s.m[0][1]) * (double(s.m[1][0]) * s.m[2][2] - double(s.m[1][2]) * s.m[2][0]) +
                 double(s.m[0][2]) * (double(s.m[1][0]) * s.m[2][1] - double(s.m[1][1]) * s.m[2][0]);
    if (!std::isfinite(det) || std::fabs(det) < 1e-30) return kFailure;
    double k = 1.0 / det;
    // Built apart because s may be this matrix. The last column of the first three rows is not
    // assigned below, so it keeps what the default constructor puts there.
    zuMatrix44f r;
    r.m[0][0] = float((double(s.m[1][1]) * s.m[2][2] - double(s.m[1][2]) * s.m[2][1]) * k);
    r.m[0][1] = float((double(s.m[0][2]) * s.m[2][1] - double(s.m[0][1]) * s.m[2][2]) * k);
    r.m[0][2] = float((double(s.m[0][1]) * s.m[1][2] - double(s.m[0][2]) * s.m[1][1]) * k);
    r.m[1][0] = float((double(s.m[1][2]) * s.m[2][0] - double(s.m[1][0]) * s.m[2][2]) * k);
    r.m[1][1] = float((double(s.m[0][0]) * s.m[2][2] - double(s.m[0][2]) * s.m[2][0]) * k);
    r.m[1][2] = float((double(s.m[0][2]) * s.m[1][0] - double(s.m[0][0]) * s.m[1][2]) * k);
    r.m[2][0] = float((double(s.m[1][0]) * s.m[2][1] - double(s.m[1][1]) * s.m[2][0]) * k);
    r.m[2][1] = float((double(s.m[0][1]) * s.m[2][0] - double(s.m[0][0]) * s.m[2][1]) * k);
    r.m[2][2] = float((double(s.m[0][0]) * s.m[1][1] - double(s.m[0][1]) * s.m[1][0]) * k);
    // Translation: -t x R^-1.
    for (int j = 0; j < 3; ++j)
        r.m[3][j] = -(s.m[3][0] * r.m[0][j] + s.m[3][1] * r.m[1][j] + s.m[3][2] * r.m[2][j]);
    r.m[3][3] = 1;
    *this = r;
    return kSuccess;
}

void zuMatrix44f::transpose(const zuMatrix44f& s)
{
    // The temporary allows s to be this matrix, whose elements would otherwise be overwritten
    // before they are read.
    zuMatrix44f t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) t.m[i][j] = s.m[j][i];
    *this = t;
}

void zuMatrix44f::transpose() { transpose(zuMatrix44f(*this)); }

void zuMatrix44f::subtract(const zuMatrix44f& a, const zuMatrix44f& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = a.m[i][j] - b.m[i][j];
}

float zuMatrix44f::getMaxElement() const
{
    // Largest absolute value, so never negative. NaN elements are passed over, since a comparison
    // with them is false.
    float r = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r = std::max(r, std::fabs(m[i][j]));
    return r;
}

void zuMatrix44f::makeTranslation(float x, float y, float z)
{
    makeIdentity();
    setTranslation(x, y, z);
}

void zuMatrix44f::makeScale(float x, float y, float z)
{
    makeIdentity();
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
}

void zuMatrix44f::preScale(float x, float y, float z)
{
    // S x M scales the rows of M.
    for (int j = 0; j < 4; ++j) {
        // Row 3 is left alone, so the translation is not scaled.
        m[0][j] *= x;
        m[1][j] *= y;
        m[2][j] *= z;
    }
}

// The shift happens before the matrix acts and is therefore scaled and rotated by it: on a scale
// by 2, a shift of 1 along x adds 2 to m[3][0].
void zuMatrix44f::preTranslate(float x, float y, float z)
{
    // T x M: row 3 += x row0 + y row1 + z row2.
    for (int j = 0; j < 4; ++j) m[3][j] += x * m[0][j] + y * m[1][j] + z * m[2][j];
}

void zuMatrix44f::postTranslate(float x, float y, float z)
{
    // M x T adds the offset times the last column. In an affine matrix that column is 0 except in
    // row 3, so only the translation changes, by exactly the offset; a projection changes in other
    // rows too.
    for (int i = 0; i < 4; ++i) {
        m[i][0] += m[i][3] * x;
        m[i][1] += m[i][3] * y;
        m[i][2] += m[i][3] * z;
    }
}

void zuMatrix44f::makeRotationRadians(float radians, const zuVec3f& axis)
{
    // The quaternion supplies the normalizing of the axis and the identity for a zero axis. The
    // whole matrix is replaced, translation included.
    zuQuaternionf q;
    q.makeRotationRadians(radians, axis);
    q.getMatrix(*this);
}

void zuMatrix44f::makeRotation(float angleDegrees, const zuVec3f& axis)
{
    makeRotationRadians(angleDegrees * kDegToRad, axis);
}

void zuMatrix44f::makeRotation(float xDeg, float yDeg, float zDeg)
{
    // setRotationRadians leaves the translation in row 3 alone, so it has to be cleared here.
    makeIdentity();
    setRotationRadians(xDeg * kDegToRad, yDeg * kDegToRad, zDeg * kDegToRad);
}

void zuMatrix44f::setRotationRadians(float x, float y, float z)
{
    // The turn about x acts on a point first, then y, then z. The last column is reset as well,
    // but m[3][0] to m[3][2] keep their values, so an existing translation survives while scale is
    // lost.
    float cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y), cz = std::cos(z),
          sz = std::sin(z);
    // Rx x Ry x Rz with row vectors.
    m[0][0] = cy * cz;
    m[0][1] = cy * sz;
    m[0][2] = -sy;
    m[1][0] = sx * sy * cz - cx * sz;
    m[1][1] = sx * sy * sz + cx * cz;
    m[1][2] = sx * cy;
    m[2][0] = cx * sy * cz + sx * sz;
    m[2][1] = cx * sy * sz - sx * cz;
    m[2][2] = cx * cy;
    m[0][3] = m[1][3] = m[2][3] = 0;
    m[3][3] = 1;
}

zuVec3f zuMatrix44f::getScale() const
{
    // The lengths of the rows are the scales along the axes. A mirrored axis is not told apart: a
    // scale of -2 reads as 2.
    return {zuVec3f(m[0][0], m[0][1], m[0][2]).length(), zuVec3f(m[1][0], m[1][1], m[1][2]).length(),
            zuVec3f(m[2][0], m[2][1], m[2][2]).length()};
}

void zuMatrix44f::getRotationRadians(zuVec3f& r) const
{
    zuVec3f s = getScale();
    float e[3][3];
    // Divides the scale out of the rows, since the angles can be read only from a pure rotation. A
    // row of zero length becomes zeros and is not divided.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) e[i][j] = s[i] > kTiny ? m[i][j] / s[i] : 0;
    // setRotationRadians stores -sin y in this element. The clamp keeps rounding from making asin
    // return NaN.
    float sy = std::clamp(-e[0][2], -1.0f, 1.0f);
    r.y = std::asin(sy);
    // Beyond about 89.7 degrees of y, cos y is so small that the four elements used below are
    // mostly rounding error.
    if (std::fabs(sy) < 0.99999f) {
        r.x = std::atan2(e[1][2], e[2][2]);
        r.z = std::atan2(e[0][1], e[0][0]);
    } else {
        // Gimbal lock: only x - z (or x + z) is defined; put it all in x.
        r.z = 0;
        // At y = 90 degrees the two elements are sin(x - z) and cos(x - z); at -90 they are -sin(x
        // + z) and cos(x + z), hence the changed sign.
        r.x = sy > 0 ? std::atan2(e[1][0], e[1][1]) : std::atan2(-e[1][0], e[1][1]);
    }
}

void zuMatrix44f::setRotation(const zuQuaternionf& q)
{
    zuMatrix44f r;
    q.getMatrix(r);
    // Replaces rows 0 to 2 and with them any scale; row 3, the translation, stays.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = r.m[i][j];
}

zuVec3f zuMatrix44f::transformPoint(const zuVec3f& p) const
{
    // Takes w as 1 and does not divide by the resulting w, so points to be projected need
    // transform and a division by the caller.
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

zuVec3f zuMatrix44f::transformVector(const zuVec3f& p) const
{
    // Row 3 is left out, so a direction is turned and scaled but not moved.
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0], p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2]};
}

zuVec4f zuMatrix44f::transform(const zuVec4f& p) const
{
    zuVec4f r;
    for (int j = 0; j < 4; ++j) r[j] = p.x * m[0][j] + p.y * m[1][j] + p.z * m[2][j] + p.w * m[3][j];
    return r;
}

void zuMatrix44f::transformPoints(const zuVec3f* in, zuVec3f* out, int n) const
{
    const float a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2];
    const float g = m[2][0], h = m[2][1], k = m[2][2], tx = m[3][0], ty = m[3][1], tz = m[3][2];
    for (int i = 0; i < n; ++i) {
        // The input is read completely before the output is written, so in and out may be the same
        // array.
        const float x = in[i].x, y = in[i].y, z = in[i].z;
        out[i].x = x * a + y * d + z * g + tx;
        out[i].y = x * b + y * e + z * h + ty;
        out[i].z = x * c + y * f + z * k + tz;
    }
}

void zuMatrix44f::transformVectors(const zuVec3f* in, zuVec3f* out, int n) const
{
    const float a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2];
    const float g = m[2][0], h = m[2][1], k = m[2][2];
    for (int i = 0; i < n; ++i) {
        // Reading first lets the array be transformed in place here as well.
        const float x = in[i].x, y = in[i].y, z = in[i].z;
        out[i].x = x * a + y * d + z * g;
        out[i].y = x * b + y * e + z * h;
        out[i].z = x * c + y * f + z * k;
    }
}

void zuMatrix44f::makePerspectiveProjection(float l, float r, float b, float t, float n, float f)
{
    // The eye looks along -z, so w becomes -z. Depth runs from -1 at the near plane to 1 at the
    // far one: with n = 1 and f = 3, m[2][2] is -2 and m[3][2] is -3, and z = -3 gives 3 over w =
    // 3. Opposite planes must differ, because their differences are divisors.
    std::memset(m, 0, sizeof m);
    m[0][0] = 2 * n / (r - l);
    m[1][1] = 2 * n / (t - b);
    m[2][0] = (r + l) / (r - l);
    m[2][1] = (t + b) / (t - b);
    m[2][2] = -(f + n) / (f - n);
    m[2][3] = -1;
    m[3][2] = -2 * f * n / (f - n);
}

void zuMatrix44f::makePerspectiveProjectionRadians(float h, float v, float aspect, float n, float f)
{
    // An angle of 0 or less means "not given"; its scale is then derived from the other angle and
    // the aspect.
    float sx = h > 0 ? 1.0f / std::tan(h * 0.5f) : 0.0f;
    float sy = v > 0 ? 1.0f / std::tan(v * 0.5f) : 0.0f;
    // Aspect is width over height. With v at 90 degrees sy is 1, and an aspect of 2 gives sx =
    // 0.5.
    if (sx == 0 && sy != 0 && aspect > 0) sx = sy / aspect;
    if (sy == 0 && sx != 0) sy = sx * aspect;
    std::memset(m, 0, sizeof m);
    m[0][0] = sx;
    m[1][1] = sy;
    m[2][2] = -(f + n) / (f - n);
    m[2][3] = -1;
    m[3][2] = -2 * f * n / (f - n);
}

void zuMatrix44f::makeOrthographicProjection(float l, float r, float b, float t, float n, float f)
{
    // The last column stays 0, 0, 0, 1, so w remains 1 and no division is needed later. Depth maps
    // as in the perspective case: with n = 1 and f = 3, z = -1 goes to -1 and z = -3 to 1.
    makeIdentity();
    m[0][0] = 2 / (r - l);
    m[1][1] = 2 / (t - b);
    m[2][2] = -2 / (f - n);
    m[3][0] = -(r + l) / (r - l);
    m[3][1] = -(t + b) / (t - b);
    m[3][2] = -(f + n) / (f - n);
}

zuResult zuMatrix44f::makeLookAtDirection(const zuVec3f& position, const zuVec3f& direction,
                                          const zuVec3f& up)
{
    // The eye looks along its own -z, so the third axis points backwards.
    zuVec3f back = -direction;
    // Fails for a zero direction, which makeLookAt produces when target and position coincide.
    if (back.normalize() <= kTiny) return kFailure;
    zuVec3f right = up.cross(back);
    // Fails when up is parallel to the direction. The limit is wider than kTiny because rounding
    // leaves a small remainder in the cross product. Both checks come before the first write, so
    // the matrix keeps its value on failure.
    if (right.normalize() <= 1e-12f) return kFailure;
    // Already of unit length, since back and right are unit vectors at right angles. The given up
    // vector therefore need not be perpendicular to the direction.
    zuVec3f upv = back.cross(right);
    // Rows of the camera-to-world rotation are right, up, back; world to
    // eye is its inverse: the transpose, then the translation.
    makeIdentity();
    for (int i = 0; i < 3; ++i) {
        m[i][0] = right[i];
        m[i][1] = upv[i];
        m[i][2] = back[i];
    }
    // Chosen so that the camera position itself lands on the origin of eye space.
    m[3][0] = -position.dot(right);
    m[3][1] = -position.dot(upv);
    m[3][2] = -position.dot(back);
    return kSuccess;
}

zuResult zuMatrix44f::makeLookAt(const zuVec3f& position, const zuVec3f& target, const zuVec3f& up)
{
    return makeLookAtDirection(position, target - position, up);
}

void zuMatrix44f::convert(const zuMatrix44d& d)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = float(d.m[i][j]);
}

// ---- 4x4 double matrices ---------------------------------------------------------------------------

void zuMatrix44d::set(const double* s) { std::memcpy(m, s, sizeof m); }
void zuMatrix44d::makeIdentity()
{
    std::memset(m, 0, sizeof m);
    m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1;
}
void zuMatrix44d::multiply(const zuMatrix44d& a, const zuMatrix44d& b)
{
    // The temporary lets a or b be this matrix, which the two shorter forms below depend on.
    double t[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    std::memcpy(m, t, sizeof m);
}
void zuMatrix44d::multiply(const zuMatrix44d& a) { multiply(a, *this); }
void zuMatrix44d::postMultiply(const zuMatrix44d& b) { multiply(*this, b); }
void zuMatrix44d::transpose()
{
    // Visits only the elements above the diagonal; going over all of them would swap each pair
    // twice and change nothing.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) std::swap(m[i][j], m[j][i]);
}
double zuMatrix44d::determinant() const { return determinant16(&m[0][0]); }
zuResult zuMatrix44d::invert()
{
    // Gauss-Jordan with partial pivoting.
    double a[4][8];
    // Places the identity to the right of the matrix. The row steps that turn the left half into
    // the identity turn the right half into the inverse.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m[i][j];
            a[i][j + 4] = i == j ? 1 : 0;
        }
    for (int c = 0; c < 4; ++c) {
        int p = c;
        // Choosing the largest element of the column as pivot keeps the multipliers at 1 or below
        // for the rows not yet used, which limits rounding error.
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        // Written in the negative so that NaN fails too. The work is done in a, so this matrix is
        // unchanged on failure.
        if (!(std::fabs(a[p][c]) > 1e-300)) return kFailure;
        if (p != c)
            for (int j = 0; j < 8; ++j) std::swap(a[p][j], a[c][j]);
        double k = 1.0 / a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] *= k;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            // Saved first, because the loop sets a[r][c] to zero while the factor is still needed
            // for the later columns.
            double f = a[r][c];
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = a[i][j + 4];
    return kSuccess;
}
void zuMatrix44d::convert(const zuMatrix44f& f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = f.m[i][j];
}

// ---- interpolation ----------------------------------------------------------------------------------

zuVec3f bezierInterpolate(float t, const zuVec3f& p0, const zuVec3f& c1, const zuVec3f& c2, const zuVec3f& p3)
{
    // The weights sum to 1: at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125. The curve starts at
    // p0 and ends at p3, and usually does not touch c1 and c2.
    float u = 1 - t;
    return p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + p3 * (t * t * t);
}

void bezierInterpolate(zuVec3f& out, float t, const zuVec3f& p0, const zuVec3f& c1, const zuVec3f& c2,
                       const zuVec3f& p3)
{
    // The value is complete before it is assigned, so out may be one of the four points.
    out = bezierInterpolate(t, p0, c1, c2, p3);
}

// ---- matrix stack -------------------------------------------------------------------------------------

zuMatrix44f zuMatrixStack::getTopMatrix() const { return getCount() ? getLast() : zuMatrix44f::identity(); }

void zuMatrixStack::pushMultiplied(const zuMatrix44f& m)
{
    zuMatrix44f r;
    // m acts first and the former top after it, so m is given relative to the top. On an empty
    // stack the top is the identity and m is pushed as it is.
    r.multiply(m, getTopMatrix());
    append(r);
}

bool zuMatrixStack::popMatrix()
{
    // An empty stack is left as it is and reported by false.
    if (!getCount()) return false;
    truncate(getCount() - 1);
    return true;
}

using namespace Qel::Core;
ZU_CLASS(zuVec2fList, zuDataList, ZU_CONCRETE)
ZU_CLASS(zuVec3fList, zuDataList, ZU_CONCRETE)
ZU_CLASS(zuVec4fList, zuDataList, ZU_CONCRETE)
ZU_CLASS(zuQuaternionfList, zuDataList, ZU_CONCRETE)
ZU_CLASS(zuMatrix44fList, zuDataList, ZU_CONCRETE)
ZU_CLASS(zuMatrixStack, zuDataList, ZU_CONCRETE)
ZU_CLASS(zuVec3fListList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuVec4fListList, zuObjectList, ZU_CONCRETE)

} // namespace Qel::Math
