// Boxes, rays, and their intersection tests, including misses and edges.
#include <zucore/zuVolume.h>
#include <zucore/zuReport.h>
#include "../zub_roundtrip.h"

#include <gtest/gtest.h>

using namespace Qel::Core;
using namespace Qel::Math;

namespace {

zuSmartPointer<zuAABox> box(zuVec3f lo, zuVec3f hi)
{
    zuSmartPointer<zuAABox> b = zuAdopt(zuAABox::_instantiate());
    b->set(lo, hi);
    return b;
}

// The direction is handed on as given, not normalized here; the diagonal case below depends on
// that.
zuSmartPointer<zuRay> ray(zuVec3f o, zuVec3f d, float len)
{
    zuSmartPointer<zuRay> r = zuAdopt(zuRay::_instantiate());
    r->set(o, d, len);
    return r;
}

TEST(Box, StartsEmptyAndGrows)
{
    zuSmartPointer<zuAABox> b = zuAdopt(zuAABox::_instantiate());
    EXPECT_TRUE(b->isEmpty());
    // The minimum of an empty box is a huge value, so taking the smaller value on each axis lets
    // the first point replace it.
    EXPECT_EQ(b->getMin(), zuVec3f(1e20f, 1e20f, 1e20f));
    b->extendBy(zuVec3f(1, 2, 3));
    // A box around a single point has no extent but still does not count as empty.
    EXPECT_FALSE(b->isEmpty());
    EXPECT_EQ(b->getMin(), zuVec3f(1, 2, 3));
    EXPECT_EQ(b->getMax(), zuVec3f(1, 2, 3));
    // The union is taken per axis: x spans 1..1 and -1..0, giving -1..1, while y gives 2..6 and z
    // gives 0..3. The center is the midpoint, (0, 4, 1.5).
    b->extendBy(box({-1, 5, 0}, {0, 6, 1}));
    EXPECT_EQ(b->getMin(), zuVec3f(-1, 2, 0));
    EXPECT_EQ(b->getMax(), zuVec3f(1, 6, 3));
    EXPECT_EQ(b->getCenter(), zuVec3f(0, 4, 1.5f));

    zuSmartPointer<zuAABox> empty = zuAdopt(zuAABox::_instantiate());
    b->extendBy(empty.get()); // an empty volume changes nothing
    EXPECT_EQ(b->getMin(), zuVec3f(-1, 2, 0));
    b->makeEmpty();
    EXPECT_TRUE(b->isEmpty());
}

TEST(Box, TransformEnclosesTheMovedCorners)
{
    zuSmartPointer<zuAABox> b = box({0, 0, 0}, {2, 1, 1}), out = zuAdopt(zuAABox::_instantiate());
    zuMatrix44f m;
    m.makeRotation(90, {0, 0, 1}); // x -> y, y -> -x
    // The rotation applies first and the translation after it. Corner (2, 1, 1) turns to (-1, 2,
    // 1) and lands at (9, 2, 1), while (0, 0, 0) lands at (10, 0, 0). That yields the bounds (9,
    // 0, 0) to (10, 2, 1), compared with a tolerance because of the trigonometry.
    m.setTranslation(10, 0, 0);
    b->transform(m, out);
    EXPECT_TRUE(out->getMin().equals({9, 0, 0}, 1e-5f));
    EXPECT_TRUE(out->getMax().equals({10, 2, 1}, 1e-5f));
    // In place, and an empty box stays empty.
    b->transform(m, b);
    EXPECT_TRUE(b->getMax().equals({10, 2, 1}, 1e-5f));
    zuSmartPointer<zuAABox> e = zuAdopt(zuAABox::_instantiate());
    // out still holds the earlier result, so finding it empty shows that transforming an empty box
    // clears the destination.
    e->transform(m, out);
    EXPECT_TRUE(out->isEmpty());
}

TEST(Box, IntersectAndContainTable)
{
    struct Case {
        const char* name;
        zuVec3f lo, hi;
        bool intersects;
        int contains;
    };
    const zuSmartPointer<zuAABox> c = box({0, 0, 0}, {10, 10, 10});
    // Bounds are closed: an equal box is inside, and sharing only the face x = 10 already
    // intersects. The contains column asks how much of the listed box lies within the 10-unit
    // cube, so a larger box around the cube is partial. The last row overlaps on x and y and
    // misses on z by 0.001, which fails if an axis is skipped.
    const Case cases[] = {
        {"inside", {1, 1, 1}, {2, 2, 2}, true, zuVolume::kInside},
        {"same", {0, 0, 0}, {10, 10, 10}, true, zuVolume::kInside},
        {"crossing", {5, 5, 5}, {15, 6, 6}, true, zuVolume::kPartial},
        {"enclosing", {-1, -1, -1}, {11, 11, 11}, true, zuVolume::kPartial},
        {"touching face", {10, 0, 0}, {12, 1, 1}, true, zuVolume::kPartial},
        {"outside x", {11, 0, 0}, {12, 1, 1}, false, zuVolume::kOutside},
        {"outside only on z", {1, 1, -3}, {2, 2, -0.001f}, false, zuVolume::kOutside},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        zuSmartPointer<zuAABox> b = box(k.lo, k.hi);
        EXPECT_EQ(c->intersects(b), k.intersects);
        // Intersection must give the same answer both ways. Containment depends on the order, so
        // it is checked from the cube's side alone.
        EXPECT_EQ(b->intersects(c), k.intersects);
        EXPECT_EQ(c->contains(b), k.contains);
    }
    zuSmartPointer<zuAABox> empty = zuAdopt(zuAABox::_instantiate());
    EXPECT_FALSE(c->intersects(empty));
    EXPECT_EQ(c->contains(empty), zuVolume::kOutside);
    // A null volume is accepted and reported as no intersection.
    EXPECT_FALSE(c->intersects(nullptr));
}

TEST(Ray, AgainstBoxTable)
{
    const zuSmartPointer<zuAABox> b = box({0, 0, 0}, {1, 1, 1});
    struct Case {
        const char* name;
        zuVec3f o, d;
        float len;
        bool hit;
        float t;
    };
    // The hit parameter counts multiples of the direction vector, not distance: the diagonal ray
    // enters at (0, 0, 0) after t = 1, though it has covered about 1.73 units. The length limits
    // t, so an entry at 2 is missed with length 1.5. Starting inside gives 0 instead of the exit
    // point, and running exactly along an edge counts as a hit.
    const Case cases[] = {
        {"straight in", {0.5f, 0.5f, -2}, {0, 0, 1}, 10, true, 2},
        {"too short", {0.5f, 0.5f, -2}, {0, 0, 1}, 1.5f, false, 0},
        {"pointing away", {0.5f, 0.5f, -2}, {0, 0, -1}, 10, false, 0},
        {"from inside", {0.5f, 0.5f, 0.5f}, {1, 0, 0}, 10, true, 0},
        {"parallel outside", {2, 0.5f, -2}, {0, 0, 1}, 10, false, 0},
        {"grazing an edge", {1, 1, -2}, {0, 0, 1}, 10, true, 2},
        {"diagonal", {-1, -1, -1}, {1, 1, 1}, 10, true, 1},
        {"passes beside", {-1, 2, 0.5f}, {1, 0, 0}, 10, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // No row expects -1, so a hit that leaves t unwritten is noticed. For misses t is not
        // checked, and the 0 in those rows is a filler.
        float t = -1;
        EXPECT_EQ(b->intersectRay(ray(k.o, k.d, k.len), &t), k.hit);
        if (k.hit) {
            EXPECT_NEAR(t, k.t, 1e-5f);
        }
    }
}

TEST(Ray, AgainstTriangleWithSides)
{
    // Counter-clockwise seen from +Z: the front faces +Z.
    const zuVec3f v0(0, 0, 0), v1(1, 0, 0), v2(0, 1, 0);
    struct Case {
        const char* name;
        zuVec3f o, d;
        float len;
        int sides;
        bool hit;
    };
    // The edges belong to the triangle: (0.5, 0.5) has u + v = 1 and hits, while (0.6, 0.6)
    // reaches 1.2 and misses. The side is set by the direction of travel, so a ray going down -Z
    // meets the front. A ray lying in the triangle's plane is a miss even though it crosses the
    // area.
    const Case cases[] = {
        {"front, front wanted", {0.25f, 0.25f, 1}, {0, 0, -1}, 5, zuRay::ISET_FRONT, true},
        {"front, back wanted", {0.25f, 0.25f, 1}, {0, 0, -1}, 5, zuRay::ISET_BACK, false},
        {"back, back wanted", {0.25f, 0.25f, -1}, {0, 0, 1}, 5, zuRay::ISET_BACK, true},
        {"back, front wanted", {0.25f, 0.25f, -1}, {0, 0, 1}, 5, zuRay::ISET_FRONT, false},
        {"both sides", {0.25f, 0.25f, -1}, {0, 0, 1}, 5, zuRay::ISET_BOTH, true},
        {"outside the edge", {0.6f, 0.6f, 1}, {0, 0, -1}, 5, zuRay::ISET_BOTH, false},
        {"on the hypotenuse", {0.5f, 0.5f, 1}, {0, 0, -1}, 5, zuRay::ISET_BOTH, true},
        {"on a corner", {0, 0, 1}, {0, 0, -1}, 5, zuRay::ISET_BOTH, true},
        {"stops short", {0.25f, 0.25f, 1}, {0, 0, -1}, 0.5f, zuRay::ISET_BOTH, false},
        {"behind the origin", {0.25f, 0.25f, 1}, {0, 0, 1}, 5, zuRay::ISET_BOTH, false},
        {"parallel in plane", {-1, 0.25f, 0}, {1, 0, 0}, 5, zuRay::ISET_BOTH, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(ray(k.o, k.d, k.len)->intersectTriangle(v0, v1, v2, k.sides), k.hit);
    }
    float t, u, v;
    // u weighs the edge from v0 to v1 and v the edge from v0 to v2, so the hit point (0.25, 0.5,
    // 0) gives them directly. Their different values would expose a swap. ASSERT guards the reads
    // below, as the three outputs start uninitialized.
    ASSERT_TRUE(
        ray({0.25f, 0.5f, 2}, {0, 0, -1}, 5)->intersectTriangle(v0, v1, v2, zuRay::ISET_BOTH, &t, &u, &v));
    EXPECT_NEAR(t, 2, 1e-6f);
    EXPECT_NEAR(u, 0.25f, 1e-6f);
    EXPECT_NEAR(v, 0.5f, 1e-6f);
}

TEST(Ray, TransformKeepsHitParameters)
{
    zuSmartPointer<zuRay> r = ray({0.25f, 0.25f, 1}, {0, 0, -1}, 5), moved = zuAdopt(zuRay::_instantiate());
    zuMatrix44f m;
    m.makeTranslation(5, 0, 0);
    // Translation shifts the origin but leaves the direction alone. With the triangle shifted by
    // the same 5 units, the hit stays at t = 1, as it was before the move.
    r->transform(m, moved);
    EXPECT_EQ(moved->getOrigin(), zuVec3f(5.25f, 0.25f, 1));
    EXPECT_EQ(moved->getDirection(), zuVec3f(0, 0, -1));
    float t;
    EXPECT_TRUE(moved->intersectTriangle({5, 0, 0}, {6, 0, 0}, {5, 1, 0}, zuRay::ISET_BOTH, &t));
    EXPECT_NEAR(t, 1, 1e-6f);
}

TEST(Volume, ClassHandlesAndFilesRoundTrip)
{
    // Only a lower bound is checked, so registering further volume classes does not break the
    // test.
    EXPECT_GE(zuVolume::getVolumeClassCount(), 1);
    zuSmartPointer<zuAABox> b = box({1, 2, 3}, {4, 5, 6});
    int h = b->getVolumeClassHandle();
    ASSERT_GE(h, 0);
    EXPECT_EQ(zuVolume::getVolumeClass(h), zuAABox::getClassMeta());
    EXPECT_EQ(zuVolume::getVolumeClass(-1), nullptr);
    // Creating the abstract class is expected to report, so reports are dropped around this one
    // call and the previous handler is put back afterwards.
    zuReportHandler old = zuSetReportHandler([](int, const char*) { return 0; });
    EXPECT_EQ(zuVolume::getClassMetaSafe()->createInstance(), nullptr); // abstract, with a report
    zuSetReportHandler(old);

    // The expected class passed to the reader is the base zuVolume, and a root of the derived box
    // class has to satisfy it.
    zuSmartPointer<zuZUBFile> r = zutest::zubRead(zutest::zubBytes({b}), zuVolume::getClassMeta());
    ASSERT_EQ(r->getRootCount(), 1) << r->getLastError();
    auto* back = zuAABox::dynamicCast(r->getRoot(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getMin(), zuVec3f(1, 2, 3));
    EXPECT_EQ(back->getMax(), zuVec3f(4, 5, 6));
    EXPECT_TRUE(back->isAlikeShallow(b));
}

} // namespace
