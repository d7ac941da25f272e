// The strip and split passes: which geometry each accepts, the strip
// modes (defaults, index, stitch, both) with the picture kept, derived
// geometry classes passed over, cancellation keeping the geometries done,
// and splitting of drawables above 65,534 vertices.
#include "drawn_scene.h"
#include "opt_fixture.h"

#include <zuopt/zuSplitGeometries.h>
#include <zuopt/zuStripTriangles.h>

#include <string>
#include <vector>

namespace optest {

// A geometry class of its own, which the passes do not visit.
class zuTestDerivedGeometry : public Qel::Sg::zuGeometry {
    ZU_DECLARE_CLASS(zuTestDerivedGeometry)
};
ZU_CLASS(zuTestDerivedGeometry, zuGeometry, ZU_CONCRETE)

namespace {

using Qel::Attrs::zuGeometryAttr;
using Qel::Math::zuVec3f;
using Qel::Sg::zuGeometry;
constexpr int kTriangles = Qel::Gfx::ZU_GFX_DRAW_TRIANGLES;
constexpr int kStrip = Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_STRIP;

// Corners of a w x h grid of unit quads at `at`, two triangles each,
// counter-clockwise.
std::vector<zuVec3f> gridCorners(int w, int h, zuVec3f at)
{
    // Each quad adds six corners and shares none: triangles p00 p10 p01 and p10 p11 p01, which
    // meet along the p10-p01 diagonal. A 6 x 3 grid gives 18 quads, 36 triangles and 108 corners.
    std::vector<zuVec3f> c;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const zuVec3f p00(at.x + float(i), at.y + float(j), at.z), p10(p00.x + 1, p00.y, at.z),
                p01(p00.x, p00.y + 1, at.z), p11(p00.x + 1, p00.y + 1, at.z);
            c.insert(c.end(), {p00, p10, p01, p10, p11, p01});
        }
    return c;
}

// The cast gives null for an entry of another attribute class, so the loops over a pass's output
// assert the result before using it.
zuGeometryAttr* drawable(zuGeometry* g, int i) { return zuGeometryAttr::dynamicCast(g->getGeometryAttr(i)); }

// The strip lengths of a strip attribute in triangles.
std::vector<int> stripTriangles(const zuGeometryAttr* g)
{
    // A strip of n vertices draws n - 2 triangles, so a length of 8 is reported as 6. Without a
    // length array the result is empty, and a caller that loops over it then checks nothing.
    std::vector<int> out;
    if (const auto* lengths = g->getPrimitiveLengths())
        for (int i = 0; i < g->getPrimitiveCount() && i < lengths->getCount(); ++i)
            out.push_back(lengths->get(i) - 2);
    return out;
}

// Shared by the strip and acceptance tests. The pass is made through the manager's interface by
// class name, as a script would name it, and each test gets a new one with default fields.
struct Strip : ::testing::Test {
    zuSmartPointer<zuDefaultManager> manager = newManager();
    zuSmartPointer<zuStripTriangles> pass;
    SceneKit kit;

    void SetUp() override
    {
        zuTestNamedLock::zezRegister();
        zuTestDerivedGeometry::zezRegister();
        // The set of locked nodes is static and outlives a test, so it is emptied both before and
        // after each one.
        zuTestNamedLock::locked.clear();
        zuSmartPointer<zuOptBase> created = manager->getOptInterface()->createOptBase("zuStripTriangles");
        // The member takes its own reference, because created is released when SetUp returns.
        pass = zuStripTriangles::dynamicCast(created.get());
        ASSERT_TRUE(pass);
    }
    void TearDown() override { zuTestNamedLock::locked.clear(); }
    // A 6 x 3 grid and four loose triangles in one triangle list, under a
    // textured, coloured attribute set.
    zuSmartPointer<zuGeometry> gridAndLoose()
    {
        // 36 grid triangles plus 4 loose ones make 40 triangles, or 120 corners. Loose triangle i
        // spans x from 10 + 2i to 11 + 2i, so the first ends at 11 and the next starts at 12; with
        // no corner in common they cannot be joined into a longer strip.
        std::vector<zuVec3f> c = gridCorners(6, 3, zuVec3f(0, 0, 0));
        for (int i = 0; i < 4; ++i)
            c.insert(c.end(),
                     {zuVec3f(10 + 2 * i, 0, 0), zuVec3f(11 + 2 * i, 0, 0), zuVec3f(10 + 2 * i, 1, 1)});
        return kit.mesh("mesh", c);
    }
};

TEST_F(Strip, DefaultsGiveLongStripsAndListsWithoutIndexArrays)
{
    EXPECT_EQ(pass->getMinNumberOfTriangle(), 5u);
    EXPECT_FALSE(pass->getStitch());
    EXPECT_FALSE(pass->getIndex());
    auto g = gridAndLoose();
    auto root = kit.attrSet("look", {kit.material(1, 0, 0)}, {g});
    // The pass rewrites g in place, so the reference picture has to be taken before apply runs.
    const Drawing before = drawScene(root);
    zuSmartPointer<zuNode> r = root;
    EXPECT_TRUE(pass->apply(r));
    int strips = 0, lists = 0;
    for (int i = 0; i < g->getGeometryAttrCount(); ++i) {
        zuGeometryAttr* d = drawable(g, i);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->getIndexArray(), nullptr);
        if (d->getPrimitiveType() == kStrip) {
            ++strips;
            // The bound is the default minimum asserted above: a run of fewer than 5 triangles has
            // to end up in a list instead.
            for (int n : stripTriangles(d)) EXPECT_GE(n, 5);
        } else {
            EXPECT_EQ(d->getPrimitiveType(), kTriangles);
            lists += d->getPrimitiveCount();
        }
    }
    EXPECT_EQ(strips, 1);
    EXPECT_GE(lists, 4); // the loose triangles at least
    // The stripper's swaps draw degenerate triangles, which show nothing.
    EXPECT_TRUE(drawsTheSame(before, withoutDegenerate(drawScene(root))));
}

// One combination of the two switches. The name becomes the suffix of the test name, so it has to
// be unique in the suite and made of letters, digits or underscores.
struct Mode {
    const char* name;
    bool stitch, index;
};
// GoogleTest finds this by argument lookup and prints the name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const Mode& m, std::ostream* os) { *os << m.name; }
struct StripModes : Strip, ::testing::WithParamInterface<Mode> {};

TEST_P(StripModes, IndexAndStitchShapeTheResultAndKeepThePicture)
{
    const Mode& m = GetParam();
    pass->setStitch(m.stitch);
    pass->setIndex(m.index);
    auto g = gridAndLoose();
    auto root = kit.group("root", {g});
    const Drawing before = drawScene(root);
    zuSmartPointer<zuNode> r = root;
    EXPECT_TRUE(pass->apply(r));
    bool sawStrip = false;
    for (int i = 0; i < g->getGeometryAttrCount(); ++i) {
        zuGeometryAttr* d = drawable(g, i);
        ASSERT_TRUE(d);
        // This holds for the leftover triangle lists as well as for the strips: the index switch
        // applies to each drawable of the result.
        EXPECT_EQ(d->getIndexArray() != nullptr, m.index) << i;
        if (d->getPrimitiveType() != kStrip) continue;
        sawStrip = true;
        // Only stitching promises a single primitive. Without it an attribute may hold several
        // strips, so the count is left unchecked.
        if (m.stitch) {
            EXPECT_EQ(d->getPrimitiveCount(), 1);
        }
    }
    // Without this the stitch check above could pass merely because no strip was produced.
    EXPECT_TRUE(sawStrip);
    EXPECT_TRUE(drawsTheSame(withoutDegenerate(before), withoutDegenerate(drawScene(root))));
}

INSTANTIATE_TEST_SUITE_P(Fields, StripModes,
                         ::testing::Values(Mode{"Plain", false, false}, Mode{"Index", false, true},
                                           Mode{"Stitch", true, false}, Mode{"StitchAndIndex", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Strip, StitchedStripsOfOneAttributeBecomeOneStrip)
{
    pass->setStitch(true);
    // With a minimum of 1 no run is too short to be a strip, so no triangle list is left over and
    // a single attribute can be expected below.
    pass->setMinNumberOfTriangle(1);
    // Two grids apart: two strips at least before joining.
    std::vector<zuVec3f> c = gridCorners(4, 2, zuVec3f(0, 0, 0)), d = gridCorners(4, 2, zuVec3f(0, 10, 0));
    // The first grid covers y from 0 to 2 and the second y from 10 to 12, so no edge links them.
    // Each has 16 triangles, and joining them needs degenerate triangles, which are removed before
    // the pictures are compared.
    c.insert(c.end(), d.begin(), d.end());
    auto g = kit.mesh("two", c);
    zuSmartPointer<zuNode> r = g;
    const Drawing before = drawScene(g);
    EXPECT_TRUE(pass->apply(r));
    ASSERT_EQ(g->getGeometryAttrCount(), 1);
    EXPECT_EQ(drawable(g, 0)->getPrimitiveType(), kStrip);
    EXPECT_EQ(drawable(g, 0)->getPrimitiveCount(), 1);
    EXPECT_TRUE(drawsTheSame(before, withoutDegenerate(drawScene(g))));
}

TEST_F(Strip, IndexMakesSharedVerticesForPlainStrips)
{
    auto g = kit.strip("s", zuVec3f(0, 0, 0), 6);
    const Drawing before = drawScene(g);
    // Calls the indexing step directly, without stripping. It adds no triangles, so the pictures
    // are compared below without dropping degenerate ones.
    pass->index(g);
    zuGeometryAttr* d = drawable(g, 0);
    ASSERT_TRUE(d->getIndexArray());
    // 6 triangles in one strip need 6 + 2 = 8 vertices.
    EXPECT_EQ(d->getVertexCount(), 8);
    EXPECT_EQ(d->getPrimitiveCount(), 1);
    EXPECT_EQ(d->getStartOffset(), 0);
    EXPECT_TRUE(drawsTheSame(before, drawScene(g)));
}

// What the tested geometry holds, in order of its entries. None is a geometry with no attributes,
// while Null stands for a null geometry pointer.
enum class Entries { None, NullFirst, MaterialFirst, LinesFirst, LinesOnly, StripOnly, Locked, Null };
// The strip and split fields are the answers expected from canStrip and canSplit for the same
// geometry.
struct AcceptCase {
    const char* name;
    Entries entries;
    bool strip, split;
};
void PrintTo(const AcceptCase& c, std::ostream* os) { *os << c.name; }
struct Accepts : Strip, ::testing::WithParamInterface<AcceptCase> {};

TEST_P(Accepts, WhichGeometryEachPassTakes)
{
    const AcceptCase& c = GetParam();
    auto lines = make<zuGeometryAttr>();
    lines->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_LINES, 0);
    auto g = make<zuGeometry>("g");
    zuSmartPointer<zuGeometry> triangles = kit.triangles("t", zuVec3f(0, 0, 0));
    zuSmartPointer<zuGeometry> strip = kit.strip("s", zuVec3f(0, 0, 0));
    switch (c.entries) {
    case Entries::None:
    case Entries::Null: break;
    case Entries::NullFirst:
        // A null entry, a material or a line list goes in front of a usable triangle list, to show
        // how the first entry affects the answer.
        g->appendAttr(nullptr);
        g->appendAttr(triangles->getGeometryAttr(0));
        break;
    case Entries::MaterialFirst:
        g->appendAttr(kit.material(1, 0, 0));
        g->appendAttr(triangles->getGeometryAttr(0));
        break;
    case Entries::LinesFirst:
        g->appendAttr(lines);
        g->appendAttr(triangles->getGeometryAttr(0));
        break;
    case Entries::LinesOnly: g->appendAttr(lines); break;
    case Entries::StripOnly:
        g->appendAttr(strip->getGeometryAttr(0));
        g->appendAttr(triangles->getGeometryAttr(0));
        break;
    case Entries::Locked:
        g->appendAttr(triangles->getGeometryAttr(0));
        // The set stores the raw address. Clearing it in TearDown keeps a later geometry at the
        // same address from counting as locked.
        zuTestNamedLock::locked.insert(g.get());
        break;
    }
    zuGeometry* asked = c.entries == Entries::Null ? nullptr : g.get();
    EXPECT_EQ(pass->canStrip(asked), c.strip);
    zuSmartPointer<zuOptBase> created = manager->getOptInterface()->createOptBase("zuSplitGeometries");
    auto* split = zuSplitGeometries::dynamicCast(created.get());
    ASSERT_TRUE(split);
    EXPECT_EQ(split->canSplit(asked), c.split);
}

// The two passes differ on three rows. A geometry without drawables can be split but not stripped,
// a line list ahead of a triangle list blocks only splitting, and a lock blocks only stripping. A
// leading null or material blocks both, even though a triangle list follows.
INSTANTIATE_TEST_SUITE_P(Entries, Accepts,
                         ::testing::Values(AcceptCase{"NoDrawables", Entries::None, false, true},
                                           AcceptCase{"NullEntryFirst", Entries::NullFirst, false, false},
                                           AcceptCase{"MaterialFirst", Entries::MaterialFirst, false, false},
                                           AcceptCase{"LineListFirst", Entries::LinesFirst, true, false},
                                           AcceptCase{"LineListOnly", Entries::LinesOnly, false, false},
                                           AcceptCase{"StripAndList", Entries::StripOnly, true, true},
                                           AcceptCase{"Locked", Entries::Locked, false, true},
                                           AcceptCase{"NullGeometry", Entries::Null, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Strip, LeavesDerivedGeometryAndStripsARootGeometry)
{
    auto derived = make<zuTestDerivedGeometry>("derived");
    // A 6 x 1 grid has 12 triangles, well above the minimum of 5. The same grid in a plain
    // geometry is stripped below, so here it is the class that makes the difference.
    auto source = kit.mesh("m", gridCorners(6, 1, zuVec3f(0, 0, 0)));
    derived->appendAttr(source->getGeometryAttr(0));
    zuSmartPointer<zuNode> r = kit.group("root", {derived});
    EXPECT_TRUE(pass->apply(r));
    EXPECT_EQ(drawable(derived, 0)->getPrimitiveType(), kTriangles);

    auto root = kit.mesh("root", gridCorners(6, 1, zuVec3f(0, 0, 0)));
    r = root;
    EXPECT_TRUE(pass->apply(r));
    // The root is stripped in place: apply leaves the caller's pointer on the same node.
    EXPECT_EQ(r.get(), root.get());
    EXPECT_EQ(drawable(root, 0)->getPrimitiveType(), kStrip);
}

TEST_F(Strip, AnEmptyTriangleListKeepsItsPlace)
{
    auto empty = make<zuGeometryAttr>();
    empty->setPrimitive(kTriangles, 0);
    auto g = make<zuGeometry>("g");
    g->appendAttr(empty);
    // Called directly, so canStrip does not get to turn the geometry away first.
    pass->strip(g);
    ASSERT_EQ(g->getGeometryAttrCount(), 1);
    EXPECT_TRUE(g->getGeometryAttr(0));
}

TEST_F(Strip, CancellingKeepsTheGeometriesDone)
{
    auto cancel = make<zuTestCancelAfterInterface>();
    // With two answers the first two geometries are finished and the third is still a triangle
    // list. Work already done is not rolled back, although apply returns false.
    cancel->_answers = 2;
    pass->setOptInterface(cancel);
    std::vector<zuSmartPointer<zuGeometry>> g;
    for (int i = 0; i < 3; ++i) g.push_back(kit.mesh("m", gridCorners(6, 1, zuVec3f(0, float(2 * i), 0))));
    zuSmartPointer<zuNode> r = kit.group("root", {g[0], g[1], g[2]});
    EXPECT_FALSE(pass->apply(r));
    EXPECT_EQ(drawable(g[0], 0)->getPrimitiveType(), kStrip);
    EXPECT_EQ(drawable(g[1], 0)->getPrimitiveType(), kStrip);
    EXPECT_EQ(drawable(g[2], 0)->getPrimitiveType(), kTriangles);
}

TEST(Split, CutsOnlyPlainGeometryAboveTheLimitAndKeepsThePicture)
{
    // This test does not use the Strip fixture, so it makes its own manager and registers the
    // derived class itself.
    zuSmartPointer<zuDefaultManager> manager = newManager();
    zuTestDerivedGeometry::zezRegister();
    zuSmartPointer<zuOptBase> created = manager->getOptInterface()->createOptBase("zuSplitGeometries");
    // A plain pointer into the object held by created, which has to stay in scope while the pass
    // is used.
    auto* pass = zuSplitGeometries::dynamicCast(created.get());
    ASSERT_TRUE(pass);
    SceneKit kit;
    // 70,002 vertices: more than one drawable may hold.
    auto big = kit.triangles("big", zuVec3f(0, 0, 0), 23334);
    // The dynamic and the derived geometry have the same 70,002 vertices as big, so size cannot be
    // the reason they keep a single drawable.
    auto dynamic = kit.triangles("dynamic", zuVec3f(0, 5, 0), 23334);
    dynamic->setFlags(zuNode::IS_DYNAMIC, true);
    auto derived = make<zuTestDerivedGeometry>("derived");
    derived->appendAttr(kit.triangles("d", zuVec3f(0, 9, 0), 23334)->getGeometryAttr(0));
    auto small = kit.triangles("small", zuVec3f(0, -3, 0), 10);
    zuSmartPointer<zuNode> root = kit.group("root", {big, small, kit.group("other", {dynamic, derived})});
    // Only big and small are drawn. The other two are checked by their attribute counts alone.
    const Drawing before = drawScene(kit.group("drawn", {big, small}));
    EXPECT_TRUE(pass->apply(root));
    // 70,002 vertices exceed the 65,534 allowed, so at least two drawables are needed.
    ASSERT_GT(big->getGeometryAttrCount(), 1);
    for (int i = 0; i < big->getGeometryAttrCount(); ++i)
        EXPECT_LE(drawable(big, i)->getVertexCount(), 65534);
    EXPECT_EQ(small->getGeometryAttrCount(), 1);
    EXPECT_EQ(dynamic->getGeometryAttrCount(), 1);
    EXPECT_EQ(derived->getGeometryAttrCount(), 1);
    EXPECT_TRUE(drawsTheSame(before, drawScene(kit.group("drawn", {big, small}))));
}

} // namespace
} // namespace optest
