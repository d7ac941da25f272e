// Vectors, matrices, quaternions, interpolation and projections against
// values worked out by hand.
#include <zucore/zuMath.h>

#include <gtest/gtest.h>

using namespace Qel::Math;
using Qel::Core::kFailure;
using Qel::Core::kSuccess;

namespace {

constexpr float kEps = 1e-5f;

void expectVec(const zuVec3f& got, const zuVec3f& want, float eps = kEps)
{
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

void expectMat(const zuMatrix44f& got, const zuMatrix44f& want, float eps = kEps)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(got[i][j], want[i][j], eps) << "element " << i << "," << j;
}

const zuMatrix44f A(1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1);
const zuMatrix44f B(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
// A x B and B x A, multiplied out by hand.
const zuMatrix44f AB(-2, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, -4, 3, 10, 1);
const zuMatrix44f BA(0, 1, 0, 0, -1, -2, 0, 0, 0, 0, 2, 0, 3, 4, 5, 1);

TEST(Matrix, ProductsInBothOrders)
{
    zuMatrix44f r;
    r.multiply(A, B);
    expectMat(r, AB);
    r.multiply(B, A);
    expectMat(r, BA);

    // One-operand form: receiver = operand x receiver.
    r = B;
    r.multiply(A);
    expectMat(r, AB);
    r = B;
    r.preMultiply(A);
    expectMat(r, AB);
    r = A;
    r.postMultiply(B);
    expectMat(r, AB);

    // Aliased operands go through a temporary.
    r = A;
    r.multiply(r, B);
    expectMat(r, AB);
    r = B;
    r.multiply(A, r);
    expectMat(r, AB);
}

TEST(Matrix, RowVectorsAndTranslationRow)
{
    // The point goes through A then B: (1, 1, 1) x A = (4, 7, 6), then x B.
    zuVec3f p(1, 1, 1);
    expectVec(A.transformPoint(p), {4, 7, 6});
    expectVec(AB.transformPoint(p), B.transformPoint(A.transformPoint(p)));
    // A direction ignores the translation row.
    expectVec(A.transformVector(p), {1, 3, 1});
    zuVec4f h = A.transform(zuVec4f(1, 1, 1, 0));
    EXPECT_EQ(h, zuVec4f(1, 3, 1, 0));

    zuVec3f batch[2] = {{1, 1, 1}, {0, 0, 0}};
    A.transformPoints(batch, batch, 2);
    expectVec(batch[0], {4, 7, 6});
    expectVec(batch[1], {3, 4, 5});
}

TEST(Matrix, InverseTransposeDeterminant)
{
    struct Case {
        const char* name;
        zuMatrix44f m;
    };
    zuMatrix44f rot;
    rot.makeRotation(30, 40, 50);
    rot.setTranslation(1, -2, 3);
    zuMatrix44f proj;
    proj.makePerspectiveProjection(-1, 1, -1, 1, 1, 10);
    const Case cases[] = {
        {"A", A},
        {"B", B},
        {"rigid", rot},
        {"perspective", proj},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuMatrix44f inv;
        ASSERT_EQ(inv.invert(c.m), kSuccess);
        expectMat(inv * c.m, zuMatrix44f::identity(), 1e-4f);
        expectMat(c.m * inv, zuMatrix44f::identity(), 1e-4f);
        zuMatrix44f t;
        t.transpose(c.m);
        EXPECT_NEAR(t.determinant(), c.m.determinant(), 1e-4f);
        t.transpose();
        expectMat(t, c.m, 0);
    }
    EXPECT_NEAR(A.determinant(), 1, kEps);
    EXPECT_NEAR(B.determinant(), 2, kEps);
    EXPECT_NEAR(rot.determinant(), 1, 1e-5f);
    // Perspective: det = (2n/(r-l)) (2n/(t-b)) x det[[c, -1], [d, 0]] = 1 x 1 x d.
    EXPECT_NEAR(proj.determinant(), -2.0f * 10 * 1 / 9, 1e-5f);

    // Affine inverse agrees with the general one.
    zuMatrix44f aff, gen;
    ASSERT_EQ(aff.affineInvert(rot), kSuccess);
    ASSERT_EQ(gen.invert(rot), kSuccess);
    expectMat(aff, gen, 1e-5f);
    EXPECT_EQ(aff.affineInvert(proj), kFailure); // not affine

    // A singular matrix is refused and left as it was.
    zuMatrix44f singular = A;
    singular[1][0] = 2;
    singular[1][1] = 4; // row 1 = 2 x row 0
    zuMatrix44f keep = singular;
    EXPECT_EQ(singular.invert(), kFailure);
    expectMat(singular, keep, 0);
}

TEST(Matrix, SubtractAndLargestElementByMagnitude)
{
    zuMatrix44f mirror = zuMatrix44f::identity();
    mirror[0][0] = -1;
    zuMatrix44f d;
    d.subtract(mirror, zuMatrix44f::identity());
    // Only a negative entry differs: it still counts.
    EXPECT_FLOAT_EQ(d.getMaxElement(), 2);
    d.subtract(A, A);
    EXPECT_FLOAT_EQ(d.getMaxElement(), 0);
}

TEST(Matrix, BuildingBlocks)
{
    zuMatrix44f t;
    t.makeTranslation(1, 2, 3);
    expectVec(t.transformPoint({0, 0, 0}), {1, 2, 3});
    EXPECT_EQ(t.getTranslation(), zuVec3f(1, 2, 3));

    // preScale puts the scale in front: points are scaled, then translated.
    t.preScale(2, 3, 4);
    expectVec(t.transformPoint({1, 1, 1}), {3, 5, 7});

    zuMatrix44f s;
    s.makeScale(2, 3, 4);
    expectMat(
        t, s * [] {
            zuMatrix44f m;
            m.makeTranslation(1, 2, 3);
            return m;
        }());

    zuMatrix44f pt = zuMatrix44f::identity();
    pt.preTranslate(1, 0, 0);
    pt.postTranslate(0, 2, 0);
    expectVec(pt.transformPoint({0, 0, 0}), {1, 2, 0});
}

TEST(Rotation, AxisAngleTable)
{
    struct Case {
        float degrees;
        zuVec3f axis, in, out;
    };
    const Case cases[] = {
        {90, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {90, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {90, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {180, {0, 0, 1}, {1, 2, 3}, {-1, -2, 3}},
        {120, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}}, // cycles the axes
        {-90, {0, 0, 2}, {0, 1, 0}, {1, 0, 0}}, // axis length does not matter
        {0, {0, 1, 0}, {4, 5, 6}, {4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        zuMatrix44f m;
        m.makeRotation(c.degrees, c.axis);
        expectVec(m.transformPoint(c.in), c.out);
        EXPECT_NEAR(m.determinant(), 1, kEps);
        zuQuaternionf q;
        q.makeRotationRadians(c.degrees * kDegToRad, c.axis);
        expectVec(q.rotate(c.in), c.out);
    }
}

TEST(Rotation, EulerOrderAndRoundTrip)
{
    // Euler (x, y, z) = rotate about X, then Y, then Z.
    zuMatrix44f rx, ry, rz, e;
    rx.makeRotation(20, {1, 0, 0});
    ry.makeRotation(-35, {0, 1, 0});
    rz.makeRotation(70, {0, 0, 1});
    e.makeRotation(20, -35, 70);
    expectMat(e, rx * ry * rz);

    const zuVec3f angles[] = {{0.1f, 0.2f, 0.3f}, {-1.0f, 0.5f, 2.5f}, {3.0f, -1.2f, -3.0f}, {0, 0, 0}};
    for (const zuVec3f& a : angles) {
        zuMatrix44f m = zuMatrix44f::identity();
        m.setTranslation(7, 8, 9);
        m.setRotationRadians(a);
        EXPECT_EQ(m.getTranslation(), zuVec3f(7, 8, 9)); // kept
        zuVec3f back;
        m.getRotationRadians(back);
        expectVec(back, a, 1e-4f);
        // Scale does not disturb the angles.
        m.preScale(2, 3, 4);
        m.getRotationRadians(back);
        expectVec(back, a, 1e-4f);
    }

    // Gimbal lock (y = 90 degrees): the matrix comes back the same.
    zuMatrix44f g = zuMatrix44f::identity(), g2 = zuMatrix44f::identity();
    g.setRotationRadians(0.3f, kPi / 2, 0.1f);
    zuVec3f back;
    g.getRotationRadians(back);
    g2.setRotationRadians(back);
    expectMat(g2, g, 1e-4f);
}

TEST(Rotation, QuaternionMatrixRoundTripAndProduct)
{
    const zuVec3f axes[] = {{1, 0, 0}, {0, 1, 0}, {1, 2, 3}, {-1, 0.5f, 0.2f}};
    const float angles[] = {0.3f, 1.5f, 3.0f, -2.0f, 3.14159f};
    for (const zuVec3f& axis : axes) {
        for (float a : angles) {
            zuQuaternionf q, back;
            q.makeRotationRadians(a, axis);
            zuMatrix44f m;
            q.getMatrix(m);
            back.setMatrix(m);
            // q and -q are one rotation.
            float s = back.dot(q) < 0 ? -1.0f : 1.0f;
            EXPECT_NEAR(back.x * s, q.x, 1e-4f);
            EXPECT_NEAR(back.y * s, q.y, 1e-4f);
            EXPECT_NEAR(back.z * s, q.z, 1e-4f);
            EXPECT_NEAR(back.w * s, q.w, 1e-4f);
        }
    }
    // matrix(a * b) = matrix(b) x matrix(a): b rotates first.
    zuQuaternionf a, b;
    a.makeRotationRadians(kPi / 2, {0, 0, 1});
    b.makeRotationRadians(kPi / 2, {1, 0, 0});
    zuMatrix44f ma, mb, mab;
    a.getMatrix(ma);
    b.getMatrix(mb);
    (a * b).getMatrix(mab);
    expectMat(mab, mb * ma);
    expectVec((a * b).rotate({0, 1, 0}), {-0.0f, 0.0f, 1.0f}); // x-rot: y -> z; z-rot keeps z

    float angle;
    zuVec3f axis;
    a.getRotationRadians(angle, axis);
    EXPECT_NEAR(angle, kPi / 2, 1e-5f);
    expectVec(axis, {0, 0, 1});
}

TEST(Interpolation, SlerpEndsAndMidpoint)
{
    zuQuaternionf a, b, r;
    a.makeIdentity();
    b.makeRotationRadians(kPi / 2, {0, 0, 1});
    r.slerp(0, a, b);
    EXPECT_NEAR(r.dot(a), 1, 1e-6f);
    r.slerp(1, a, b);
    EXPECT_NEAR(std::fabs(r.dot(b)), 1, 1e-6f);
    r.slerp(0.5f, a, b);
    float angle;
    zuVec3f axis;
    r.getRotationRadians(angle, axis);
    EXPECT_NEAR(angle, kPi / 4, 1e-5f);
    expectVec(axis, {0, 0, 1});

    // The shorter arc: -b is the same rotation; the midpoint does not swing
    // the long way round.
    zuQuaternionf nb(-b.x, -b.y, -b.z, -b.w);
    r.slerp(0.5f, a, nb);
    r.getRotationRadians(angle, axis);
    EXPECT_NEAR(angle, kPi / 4, 1e-5f);

    // Nearly equal rotations stay unit length.
    zuQuaternionf c;
    c.makeRotationRadians(1e-4f, {0, 1, 0});
    r.slerp(0.5f, a, c);
    EXPECT_NEAR(r.length(), 1, 1e-6f);

    // lerp is normalised and keeps the ends.
    r.lerp(0, a, b);
    EXPECT_NEAR(r.dot(a), 1, 1e-6f);
    r.lerp(0.5f, a, b);
    EXPECT_NEAR(r.length(), 1, 1e-6f);
    r.getRotationRadians(angle, axis);
    EXPECT_NEAR(angle, kPi / 4, 1e-5f); // symmetric case: same as slerp
}

TEST(Interpolation, VectorLerpAndBezier)
{
    zuVec3f v;
    v.lerp(0.25f, {0, 0, 0}, {4, 8, -4});
    expectVec(v, {1, 2, -1});
    zuVec3f p0(0, 0, 0), c1(0, 3, 0), c2(3, 3, 0), p3(3, 0, 0);
    expectVec(bezierInterpolate(0, p0, c1, c2, p3), p0);
    expectVec(bezierInterpolate(1, p0, c1, c2, p3), p3);
    // t = 1/2: (p0 + 3 c1 + 3 c2 + p3) / 8 = (12, 18, 0) / 8.
    expectVec(bezierInterpolate(0.5f, p0, c1, c2, p3), {1.5f, 2.25f, 0});
}

TEST(Vectors, AnglesNormaliseColours)
{
    EXPECT_NEAR(zuVec3f(1, 0, 0).angle({0, 1, 0}), kPi / 2, 1e-6f);
    EXPECT_NEAR(zuVec3f(1, 1, 0).angle({2, 2, 0}), 0, 1e-3f); // rounding beyond 1 is clamped
    EXPECT_FALSE(std::isnan(zuVec3f(1, 1e-3f, 0).angle({1, 1e-3f, 0})));
    EXPECT_EQ(zuVec3f(0, 0, 0).angle({1, 0, 0}), 0);
    EXPECT_EQ(zuVec3f(1, 0, 0).cross({0, 1, 0}), zuVec3f(0, 0, 1));

    zuVec3f z(0, 0, 0);
    EXPECT_EQ(z.normalize(), 0);
    EXPECT_EQ(z, zuVec3f(0, 0, 0));
    zuVec3f v(3, 0, 4);
    EXPECT_FLOAT_EQ(v.normalize(), 5);
    expectVec(v, {0.6f, 0, 0.8f});

    zuVec4f c;
    c.unpackColor(0x80FF4000u, zuVec4f::kColorARGB);
    EXPECT_NEAR(c.x, 1, 1e-6f);
    EXPECT_NEAR(c.y, 64 / 255.0f, 1e-6f);
    EXPECT_NEAR(c.z, 0, 1e-6f);
    EXPECT_NEAR(c.w, 128 / 255.0f, 1e-6f);
    EXPECT_EQ(c.packColor(zuVec4f::kColorARGB), 0x80FF4000u);
    c.unpackColor(0x80FF4000u, zuVec4f::kColorABGR);
    EXPECT_NEAR(c.z, 1, 1e-6f);
    EXPECT_EQ(c.packColor(zuVec4f::kColorABGR), 0x80FF4000u);
}

TEST(Projection, PerspectiveOrthographicLookAt)
{
    // Frustum l=-1 r=1 b=-1 t=1 n=1 f=10: a point on the near plane's corner
    // lands on the clip-space corner (x = w, y = w, z = -w).
    zuMatrix44f p;
    p.makePerspectiveProjection(-1, 1, -1, 1, 1, 10);
    zuVec4f c = p.transform(zuVec4f(1, 1, -1, 1));
    EXPECT_NEAR(c.x / c.w, 1, kEps);
    EXPECT_NEAR(c.y / c.w, 1, kEps);
    EXPECT_NEAR(c.z / c.w, -1, kEps);
    c = p.transform(zuVec4f(0, 0, -10, 1));
    EXPECT_NEAR(c.z / c.w, 1, kEps);
    EXPECT_NEAR(c.w, 10, kEps);

    // 90 degree fields of view are the same frustum.
    zuMatrix44f q;
    q.makePerspectiveProjectionRadians(kPi / 2, kPi / 2, 1, 1, 10);
    expectMat(q, p);
    // One field of view and the aspect give the other.
    q.makePerspectiveProjectionRadians(0, kPi / 2, 2, 1, 10);
    EXPECT_NEAR(q[0][0], 0.5f, kEps);
    EXPECT_NEAR(q[1][1], 1, kEps);

    zuMatrix44f o;
    o.makeOrthographicProjection(0, 1, 1, 0, -100, 100);
    c = o.transform(zuVec4f(0, 0, 0, 1));
    EXPECT_NEAR(c.x, -1, kEps);
    EXPECT_NEAR(c.y, 1, kEps); // bottom 1, top 0: y is flipped
    c = o.transform(zuVec4f(1, 1, -100, 1));
    EXPECT_NEAR(c.x, 1, kEps);
    EXPECT_NEAR(c.y, -1, kEps);
    EXPECT_NEAR(c.z, 1, kEps); // z = -f is the far plane

    // Eye at (0, 0, 5) looking at the origin with Y up: the target goes to
    // (0, 0, -5) in eye space, +X stays +X.
    zuMatrix44f v;
    ASSERT_EQ(v.makeLookAt({0, 0, 5}, {0, 0, 0}, {0, 1, 0}), kSuccess);
    expectVec(v.transformPoint({0, 0, 0}), {0, 0, -5});
    expectVec(v.transformPoint({1, 0, 5}), {1, 0, 0});
    // Eye at (3, 0, 0) looking down -X: right = up x back = (0,1,0) x (1,0,0) = -Z.
    ASSERT_EQ(v.makeLookAtDirection({3, 0, 0}, {-1, 0, 0}, {0, 1, 0}), kSuccess);
    expectVec(v.transformPoint({0, 0, 0}), {0, 0, -3});
    expectVec(v.transformPoint({3, 0, -1}), {1, 0, 0});
    // Direction along up, or zero: refused.
    EXPECT_EQ(v.makeLookAtDirection({0, 0, 0}, {0, 2, 0}, {0, 1, 0}), kFailure);
    EXPECT_EQ(v.makeLookAt({1, 1, 1}, {1, 1, 1}, {0, 1, 0}), kFailure);
}

TEST(Matrix, DoubleMatrixLoadsInOrderAndConverts)
{
    const double v[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    zuMatrix44d d(v);
    EXPECT_EQ(d[0][1], 2);
    EXPECT_EQ(d[3][0], 13);
    zuMatrix44f f = d.toFloat();
    f.transpose();
    EXPECT_EQ(f[0][1], 5); // translation of a column-major source ends in the last row
    zuMatrix44d r;
    r.makeIdentity();
    r[3][0] = 5;
    r[0][0] = 2;
    zuMatrix44d inv = r;
    ASSERT_EQ(inv.invert(), kSuccess);
    zuMatrix44d id;
    id.multiply(r, inv);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(id[i][j], i == j ? 1 : 0, 1e-12);
    EXPECT_NEAR(r.determinant(), 2, 1e-12);
}

TEST(MatrixStack, PushMultipliedAppliesTheOperandFirst)
{
    Qel::Core::zuSmartPointer<zuMatrixStack> s = Qel::Core::zuAdopt(zuMatrixStack::_instantiate());
    EXPECT_TRUE(s->getTopMatrix().isIdentity());
    EXPECT_FALSE(s->popMatrix());
    zuMatrix44f parent, local;
    parent.makeTranslation(10, 0, 0);
    local.makeRotation(90, {0, 0, 1});
    s->pushMatrix(parent);
    s->pushMultiplied(local);
    EXPECT_EQ(s->getDepth(), 2);
    // Local rotation first, then the parent's translation.
    expectVec(s->getTopMatrix().transformPoint({1, 0, 0}), {10, 1, 0});
    EXPECT_TRUE(s->popMatrix());
    expectMat(s->getTopMatrix(), parent);
}

} // namespace

namespace {

TEST(Rotation, QuaternionEulerRoundTrip)
{
    zuQuaternionf q;
    q.setRotationRadians(0.2f, -0.4f, 1.1f);
    zuVec3f e;
    q.getRotationRadians(e);
    EXPECT_NEAR(e.x, 0.2f, 1e-5f);
    EXPECT_NEAR(e.y, -0.4f, 1e-5f);
    EXPECT_NEAR(e.z, 1.1f, 1e-5f);
}

} // namespace
