// The spatial-partition pass: the cut chosen from a box's proportions, the
// cells and their names, the loose share, the depth limit, wrapping and
// cutting big triangle geometry, the groups it refuses, cancellation, and
// the picture kept.
#include "drawn_scene.h"
#include "opt_fixture.h"

#include <zuopt/zuSpatialPartition.h>

#include <zucore/zuLoadContext.h>

#include <cstdint>
#include <string>
#include <vector>

namespace optest {

namespace {

using Qel::Math::zuAABox;
using Qel::Math::zuVec3f;
using Qel::Sg::zuGeometry;

// The graph as text: a node's name, and a group's children in parentheses.
std::string outline(const zuNode* node)
{
    // A null node prints as "-", so a lost child shows up in the expected text instead of crashing
    // the test.
    if (!node) return "-";
    std::string s = node->getName();
    const auto* g = zuGroup::dynamicCast(node);
    // A geometry also casts to zuGroup, so it is tested for separately and printed by name alone,
    // like a group without children. Its inner structure therefore stays out of the expected
    // strings.
    if (!g || zuGeometry::dynamicCast(node) || g->getChildCount() == 0) return s;
    s += "(";
    // Children are joined in index order with one space between them, so the strings compared
    // below also fix the order of children, not just who their parent is.
    for (int i = 0; i < g->getChildCount(); ++i) s += (i ? " " : "") + outline(g->getChild(i));
    return s + ")";
}

// The cell names without their common stem.
std::string shortOutline(const zuNode* node)
{
    std::string s = outline(node);
    const std::string stem = zuSpatialPartition::kCellName;
    // The search restarts at the beginning after each replacement. It ends because "SP" does not
    // contain the stem, so every round leaves one occurrence fewer. "SpatialPartition000" becomes
    // "SP000".
    for (size_t at; (at = s.find(stem)) != std::string::npos;) s.replace(at, stem.size(), "SP");
    return s;
}

// Triangles whose bounding box is [min, max]: one triangle through the
// corners min, (max.x, min.y, max.z), (min.x, max.y, mid z) and one more to
// give the box depth when min.z < max.z.
std::vector<zuVec3f> boxCorners(zuVec3f min, zuVec3f max)
{
    // The first three corners already touch min and max on all three axes, and so do the last
    // three. A caller may therefore take just one of the two triangles and still get the full box,
    // as the test with 49 spanning triangles does.
    return {min,
            zuVec3f(max.x, min.y, max.z),
            zuVec3f(min.x, max.y, min.z),
            zuVec3f(max.x, max.y, max.z),
            zuVec3f(min.x, max.y, max.z),
            zuVec3f(max.x, min.y, min.z)};
}

// Holds what the tests share: a manager, the pass made through it, and the kit that builds scenes.
// GoogleTest makes a new fixture for each test, so a depth, loose share or triangle minimum set on
// the pass in one test does not reach the next.
struct Partition : ::testing::Test {
    zuSmartPointer<zuDefaultManager> manager = newManager();
    zuSmartPointer<zuSpatialPartition> pass;
    SceneKit kit;

    void SetUp() override
    {
        zuTestNamedLock::zezRegister();
        // The set of locked nodes is static and outlives the fixture. It holds node addresses, and
        // a stale one could match a node of a later test, so it is emptied here and again in
        // TearDown.
        zuTestNamedLock::locked.clear();
        zuSmartPointer<zuOptBase> created = manager->getOptInterface()->createOptBase("zuSpatialPartition");
        // The manager creates passes by class name and hands back the base type. `created` keeps
        // the object alive until `pass` has taken its own reference.
        pass = zuSpatialPartition::dynamicCast(created.get());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // `pass` without checking it.
        ASSERT_TRUE(pass);
    }
    void TearDown() override { zuTestNamedLock::locked.clear(); }
    zuSmartPointer<zuGeometry> box(const std::string& name, zuVec3f min, zuVec3f max)
    {
        return kit.mesh(name.c_str(), boxCorners(min, max));
    }
    // Children of size 0.2 around the given centres, named c0, c1, ...
    zuSmartPointer<zuGroup> around(const std::vector<zuVec3f>& centres)
    {
        auto g = kit.group("root", {});
        for (size_t i = 0; i < centres.size(); ++i) {
            // `h` is half the child's size: a centre at 0.5 gives a box from 0.4 to 0.6.
            const zuVec3f c = centres[i], h(0.1f, 0.1f, 0.1f);
            g->appendChild(box("c" + std::to_string(i), c - h, c + h));
        }
        return g;
    }
    // The root goes in by reference because the pass may put another node in its place, as it does
    // when it wraps a big geometry. Callers must look at `root` after the call, not at the pointer
    // they built it from.
    bool run(zuSmartPointer<zuNode>& root, Qel::Core::zuLoadContext* load = Qel::Core::zuOutsideLoads)
    {
        return pass->run(root, load);
    }
};

TEST_F(Partition, SixteenChildrenOfACubeFillEightNamedCells)
{
    std::vector<zuVec3f> centres;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                // Cell centres lie at 0.5 and 1.5 on each axis, and two children sit 0.2 to either
                // side in x. With their half size of 0.1 the group's box runs from 0.2 to 1.8 in x
                // and from 0.4 to 1.6 in y and z, so the cut falls at 1 on each axis and no child
                // straddles it.
                const zuVec3f c(0.5f + float(i), 0.5f + float(j), 0.5f + float(k));
                centres.push_back(c + zuVec3f(-0.2f, 0, 0));
                centres.push_back(c + zuVec3f(0.2f, 0, 0));
            }
    zuSmartPointer<zuNode> root = around(centres);
    // Taken before the run, because the pass rearranges this same graph in place.
    const Drawing before = drawScene(root);
    EXPECT_TRUE(run(root));
    // The digits of a cell name stand for x, y and z in that order, 0 for the lower half and 1 for
    // the upper. The x loop is the innermost, so c2 and c3 are the pair at x = 1.5 and land in
    // SP100.
    EXPECT_EQ(shortOutline(root), "root(SP000(c0 c1) SP100(c2 c3) SP010(c4 c5) SP110(c6 c7) "
                                  "SP001(c8 c9) SP101(c10 c11) SP011(c12 c13) SP111(c14 c15))");
    EXPECT_TRUE(drawsTheSame(before, drawScene(root)));
}

TEST_F(Partition, OneChildPerCellLeavesTheChildrenWithTheGroup)
{
    std::vector<zuVec3f> centres;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                centres.push_back(zuVec3f(0.5f + float(i), 0.5f + float(j), 0.5f + float(k)));
    zuSmartPointer<zuNode> root = around(centres);
    EXPECT_TRUE(run(root));
    // Cells with a single child would add a level without grouping anything, so the children stay
    // directly under the root in their old order. The run still succeeds: its result does not tell
    // whether the graph changed.
    EXPECT_EQ(outline(root), "root(c0 c1 c2 c3 c4 c5 c6 c7)");
}

struct CutCase {
    const char* name;
    zuVec3f extent;
    zuSpatialPartition::zuPartitionType type;
    int cells;
};
// GoogleTest finds this by overload and prints the case's name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
struct PartitionCuts : Partition, ::testing::WithParamInterface<CutCase> {};

TEST_P(PartitionCuts, ProportionsChooseTheCut)
{
    const CutCase& c = GetParam();
    // Filled by chooseType and then handed to getSubSpaceNum. The two calls belong together, since
    // the number of parts along an axis depends on the axes chosen for this extent.
    short axes[3];
    const auto type = pass->chooseType(c.extent, axes);
    EXPECT_EQ(type, c.type);
    int cells = 1;
    // Multiplies the parts along x, y and z. A quadtree cut splits two axes and leaves the third
    // whole: 2 x 2 x 1 = 4 cells.
    for (short a = 0; a < 3; ++a) cells *= pass->getSubSpaceNum(a, type, axes);
    EXPECT_EQ(cells, c.cells);
}

// Axes that are short beside the longest are left whole: 100 x 1 x 1 is cut once, 100 x 10 x 1
// along two axes, 2 x 2 x 1 along all three. The 1 x 10 x 100 box shows that the proportions count
// and not which axis is long. Extents of zero must not be cut, which leaves two axes for the plane
// and one for the line.
INSTANTIATE_TEST_SUITE_P(
    Boxes, PartitionCuts,
    ::testing::Values(CutCase{"Long100x10x1", zuVec3f(100, 10, 1), zuSpatialPartition::zuQuadTree, 4},
                      CutCase{"Thin100x1x1", zuVec3f(100, 1, 1), zuSpatialPartition::zuBiTree, 2},
                      CutCase{"Flat2x2x1", zuVec3f(2, 2, 1), zuSpatialPartition::zuOctTree, 8},
                      CutCase{"Tall1x10x100", zuVec3f(1, 10, 100), zuSpatialPartition::zuQuadTree, 4},
                      CutCase{"Plane10x10x0", zuVec3f(10, 10, 0), zuSpatialPartition::zuQuadTree, 4},
                      CutCase{"Line0x0x5", zuVec3f(0, 0, 5), zuSpatialPartition::zuBiTree, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Partition, AQuadtreeCutOfALongBoxNamesFourCells)
{
    // Pairs near the four quarter centres of a 100 x 10 x 1 box.
    std::vector<zuVec3f> centres;
    // The centres have x = 25 and 35 or 75 and 85, and y = 2.5 or 7.5. The cuts at x = 50 and y =
    // 5 therefore pass between the pairs, and each of the four cells gets two children.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            for (int d = 0; d < 2; ++d) centres.push_back(zuVec3f(25 + 50 * i + 10 * d, 2.5f + 5 * j, 0.5f));
    zuSmartPointer<zuNode> root = around(centres);
    // The corners of the box, each straddling the cells it touches.
    zuGroup::dynamicCast(root.get())->appendChild(box("all", zuVec3f(0, 0, 0), zuVec3f(100, 10, 1)));
    EXPECT_TRUE(run(root));
    // "all" has a quarter of its volume in each cell, too little for any of them, so it stays with
    // the group. It was appended last but now comes first: kept children stand before the new
    // cells.
    EXPECT_EQ(shortOutline(root), "root(all SP000(c0 c1) SP100(c2 c3) SP010(c4 c5) SP110(c6 c7))");
}

TEST_F(Partition, IdenticalChildrenAcrossTheCentreStay)
{
    zuSmartPointer<zuNode> root = kit.group(
        "root", {box("a", zuVec3f(0, 0, 0), zuVec3f(2, 2, 2)), box("b", zuVec3f(0, 0, 0), zuVec3f(2, 2, 2))});
    EXPECT_TRUE(run(root));
    // Both boxes are cut at their own centre, so each of the eight cells holds one eighth of
    // either child and none may take it.
    EXPECT_EQ(outline(root), "root(a b)");
}

TEST_F(Partition, ALooseShareOfSixtyPercentMovesAndFiftyStays)
{
    // "frame" makes the group's box [0, 2] on every axis; cell 000 is
    // [0, 1]. Children lying 60 % and 50 % inside it along x.
    zuSmartPointer<zuNode> root =
        kit.group("root", {box("frame", zuVec3f(0, 0, 0), zuVec3f(2, 2, 2)),
                           box("half", zuVec3f(0.5f, 0.2f, 0.2f), zuVec3f(1.5f, 0.8f, 0.8f)),
                           box("sixtyA", zuVec3f(0.4f, 0.2f, 0.2f), zuVec3f(1.4f, 0.8f, 0.8f)),
                           box("sixtyB", zuVec3f(0.4f, 0.1f, 0.1f), zuVec3f(1.4f, 0.9f, 0.9f))});
    // The figures fit a loose share that says how much of a child may lie outside its cell. With
    // 0.49, a child with 0.4 outside moves, while one with 0.5 outside stays.
    EXPECT_FLOAT_EQ(pass->getLoose(), 0.49f);
    EXPECT_TRUE(run(root));
    // Two children of sixty percent are needed here, because a cell with a single child would not
    // appear as a node. "sixtyA" reaches from 0.4 to 1.4 in x, so 0.6 of its length of 1 lies
    // below the cut.
    EXPECT_EQ(shortOutline(root), "root(frame half SP000(sixtyA sixtyB))");
}

TEST_F(Partition, OverlapMeasuresVolumeAreaOrLengthAndNotTouching)
{
    // Wraps two corners in a heap-allocated box, the form in which `overlap` is given its
    // arguments here.
    auto b = [](zuVec3f min, zuVec3f max) {
        auto a = make<zuAABox>();
        a->set(min, max);
        return a;
    };
    auto cell = b(zuVec3f(0, 0, 0), zuVec3f(1, 1, 1));
    // Measured by volume: 0.5 x 1 x 1 of the first box, whose volume is 1, lies in the cell.
    EXPECT_FLOAT_EQ(zuSpatialPartition::overlap(b(zuVec3f(0.5f, 0, 0), zuVec3f(1.5f, 1, 1)), cell), 0.5f);
    // A box without depth is measured by area. Its volume would be zero and could not serve as a
    // divisor; 0.5 x 0.5 of an area of 1 is inside.
    EXPECT_FLOAT_EQ(zuSpatialPartition::overlap(b(zuVec3f(0.5f, 0.5f, 0), zuVec3f(1.5f, 1.5f, 0)), cell),
                    0.25f);
    // With two axes empty, length is what remains: 0.2 of 0.4 lies inside the cell.
    EXPECT_FLOAT_EQ(zuSpatialPartition::overlap(b(zuVec3f(0.8f, 0, 0), zuVec3f(1.2f, 0, 0)), cell), 0.5f);
    // The boxes share the face at x = 1 and no volume, which counts as no overlap.
    EXPECT_FLOAT_EQ(zuSpatialPartition::overlap(b(zuVec3f(1, 0, 0), zuVec3f(2, 1, 1)), cell), 0.0f);
    // The result is a share of the first box, not of the cell: a small box wholly inside gives 1
    // although it fills little of the cell. The order of the arguments matters.
    EXPECT_FLOAT_EQ(
        zuSpatialPartition::overlap(b(zuVec3f(0.2f, 0.2f, 0.2f), zuVec3f(0.4f, 0.4f, 0.4f)), cell), 1.0f);
    EXPECT_FLOAT_EQ(zuSpatialPartition::overlap(b(zuVec3f(3, 3, 3), zuVec3f(4, 4, 4)), cell), 0.0f);
}

struct DepthCase {
    const char* name;
    int depth;
    // Hangs the row below a "top" group with this one child, to see whether such a level uses up
    // depth.
    bool singleChildRoot;
    const char* outline;
};
void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }
struct PartitionDepth : Partition, ::testing::WithParamInterface<DepthCase> {};

TEST_P(PartitionDepth, DepthCountsBranchingLevels)
{
    const DepthCase& c = GetParam();
    pass->setDepth(c.depth);
    // Eight children in a row along x: binary cuts, twice down to pairs.
    auto row = kit.group("row", {});
    // The row spans 0 to 7.5 in x, so the first cut at 3.75 separates c3, which ends at 3.5, from
    // c4, which starts at 4. The halves are cut again into pairs. A third cut would put one child
    // in each cell, so the pairs stay as they are even without a limit.
    for (int i = 0; i < 8; ++i)
        row->appendChild(
            box("c" + std::to_string(i), zuVec3f(float(i), 0, 0), zuVec3f(float(i) + 0.5f, 0.1f, 0.1f)));
    zuSmartPointer<zuNode> root = row;
    if (c.singleChildRoot) root = kit.group("top", {row});
    EXPECT_TRUE(run(root));
    EXPECT_EQ(shortOutline(root), c.outline);
}

const char* const kFull = "row(SP000(SP000(c0 c1) SP100(c2 c3)) SP100(SP000(c4 c5) SP100(c6 c7)))";
// A root with one child uses up no level: limit 1 gives the same two cells with "top" above the
// row or without it. Limit 0 leaves the row uncut when it hangs below "top", yet gives the full
// outline, the same as -1, when the row itself is the root.
INSTANTIATE_TEST_SUITE_P(
    Limits, PartitionDepth,
    ::testing::Values(DepthCase{"NoLimit", -1, false, kFull}, DepthCase{"ZeroBranchingRoot", 0, false, kFull},
                      DepthCase{"ZeroSingleChildRoot", 0, true, "top(row(c0 c1 c2 c3 c4 c5 c6 c7))"},
                      DepthCase{"One", 1, false, "row(SP000(c0 c1 c2 c3) SP100(c4 c5 c6 c7))"},
                      DepthCase{"OneBelowASingleChildRoot", 1, true,
                                "top(row(SP000(c0 c1 c2 c3) SP100(c4 c5 c6 c7)))"},
                      DepthCase{"Two", 2, false, kFull}),
    [](const auto& info) { return std::string(info.param.name); });

// A triangle list of `count` thin triangles in two clusters along x, near
// 0 and near 10 (a box long in x: cut in two).
std::vector<zuVec3f> twoClusters(int count)
{
    std::vector<zuVec3f> c;
    for (int t = 0; t < count; ++t) {
        // Even triangles lie near 0 and odd ones near 10, shifted by 0.01 per index so that no two
        // coincide. An odd count gives the first cluster one more: 49 makes 25 and 24.
        const float x = (t % 2 ? 10.0f : 0.0f) + 0.01f * float(t);
        c.insert(c.end(), {zuVec3f(x, 0, 0), zuVec3f(x + 0.5f, 0, 0.1f), zuVec3f(x, 0.1f, 0.05f)});
    }
    return c;
}

TEST_F(Partition, BigGeometryIsWrappedAndCutAlongTheCells)
{
    pass->setSplitGeometry(true);
    auto g = kit.mesh("big", twoClusters(49));
    zuSmartPointer<zuNode> root = g;
    const Drawing before = drawScene(root);
    EXPECT_TRUE(run(root));
    // A geometry that is the root has no group to hold its pieces, so a wrapper with the bare stem
    // as its name becomes the new root. The piece takes over the name of its source, and its cell,
    // having one child, does not show up as a node.
    EXPECT_EQ(outline(root), "SpatialPartition(big big)");
    auto* wrapper = zuGroup::dynamicCast(root.get());
    ASSERT_TRUE(wrapper);
    // The first cell takes 25 triangles; the 24 left are no more than
    // `_minTriangles`, so the source then counts as one child straddling
    // both cells and stays.
    auto* source = zuGeometry::dynamicCast(wrapper->getChild(0));
    auto* piece = zuGeometry::dynamicCast(wrapper->getChild(1));
    ASSERT_TRUE(source && piece);
    // The source object itself stays in the graph with the triangles that were not taken; it is
    // not replaced by a copy. Its 24 and the piece's 25 add up to the original 49.
    EXPECT_EQ(source, g.get());
    EXPECT_EQ(source->getTotalTriangles(), 24u);
    EXPECT_EQ(piece->getTotalTriangles(), 25u);
    EXPECT_TRUE(drawsTheSame(before, drawScene(root)));
}

TEST_F(Partition, FortyEightTrianglesStayWholeAndAGeometryCutNowhereIsUnwrapped)
{
    pass->setSplitGeometry(true);
    auto small = kit.mesh("small", twoClusters(48));
    zuSmartPointer<zuNode> root = small;
    EXPECT_TRUE(run(root));
    // Compares addresses, so a wrapper around the geometry would fail even if it drew the same.
    // The count must exceed the minimum: 48 stays whole, while 49 was cut in the test above.
    EXPECT_EQ(root.get(), small.get());
    EXPECT_EQ(small->getTotalTriangles(), 48u);

    // 49 triangles each spanning the whole box: no cell takes one.
    std::vector<zuVec3f> spanning;
    for (int t = 0; t < 49; ++t) {
        const std::vector<zuVec3f> c = boxCorners(zuVec3f(0, 0, 0), zuVec3f(4, 4, 4));
        // Three corners are one triangle, and it already spans the full box from 0 to 4, so it
        // straddles every cell.
        spanning.insert(spanning.end(), c.begin(), c.begin() + 3);
    }
    auto whole = kit.mesh("whole", spanning);
    root = whole;
    EXPECT_TRUE(run(root));
    EXPECT_EQ(root.get(), whole.get());
    // The wrapper has to let go of the geometry as well. A parent left behind would show as a
    // count of 1.
    EXPECT_EQ(whole->getParentCount(), 0);
    EXPECT_EQ(whole->getTotalTriangles(), 49u);
}

TEST_F(Partition, GeometryWithOtherDrawablesIsNeitherCutNorNormalised)
{
    pass->setSplitGeometry(true);
    // Lowers the minimum so that a small triangle count is not what makes the pass refuse.
    pass->setMinTriangles(1);
    auto g = kit.strip("mixed", zuVec3f(0, 0, 0), 6);
    auto lines = make<Qel::Attrs::zuGeometryAttr>();
    lines->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_LINES, 0);
    g->appendAttr(lines);
    auto cell = make<zuAABox>();
    cell->set(zuVec3f(-1, -1, -1), zuVec3f(10, 10, 10));
    EXPECT_EQ(pass->splitGeometry(g, cell), nullptr);
    ASSERT_EQ(g->getGeometryAttrCount(), 2);
    // The refusal has to come before the strip is rewritten as a triangle list. A geometry that is
    // not cut keeps its attributes and their primitive types.
    EXPECT_EQ(Qel::Attrs::zuGeometryAttr::dynamicCast(g->getGeometryAttr(0))->getPrimitiveType(),
              Qel::Gfx::ZU_GFX_DRAW_TRIANGLE_STRIP);
    zuTestNamedLock::locked.insert(g.get());
    EXPECT_EQ(pass->splitGeometry(g, cell), nullptr);
}

TEST_F(Partition, SkinnedGeometryOrderedGroupsAndBoxlessGroupsAreRefused)
{
    pass->setSplitGeometry(true);
    // Skinned: blend weights in the vertex format.
    auto skinned = kit.mesh("skinned", twoClusters(60));
    auto* drawn = Qel::Attrs::zuGeometryAttr::dynamicCast(skinned->getGeometryAttr(0));
    auto va = make<Qel::Gfx::zuVertexArray>();
    // The new array gets the same vertex count as the old one, so the existing draw range still
    // fits after the swap.
    EXPECT_TRUE(
        va->configure(Qel::Gfx::zuVertexFormat::make(true, false, false, 1, 2), drawn->getVertexCount()));
    drawn->setVertexArray(va);
    zuSmartPointer<zuGroup> group = skinned.get();
    EXPECT_FALSE(pass->partition(group));
    // `partition` takes the pointer by reference and could put a wrapper there. After a refusal it
    // must still name the same geometry.
    EXPECT_EQ(group.get(), skinned.get());

    std::vector<zuVec3f> centres;
    for (int i = 0; i < 8; ++i)
        centres.push_back(zuVec3f(0.5f + float(i % 2), 0.5f + float(i / 2 % 2), 0.5f + float(i / 4)));
    auto inner = around(centres);
    inner->setName("inner");
    // A second, smaller box at each of the eight centres gives every cell two children, enough for
    // the cells to be kept as nodes.
    for (int i = 0; i < 8; ++i)
        inner->appendChild(box("d" + std::to_string(i), centres[size_t(i)],
                               centres[size_t(i)] + zuVec3f(0.05f, 0.05f, 0.05f)));
    // A switch picks its children by index, so regrouping them would change what it shows. The
    // pass must leave its child list alone but still go down and cut the group below it.
    auto s = make<Qel::Sg::zuSwitch>("switch");
    s->appendChild(inner);
    s->appendChild(box("other", zuVec3f(5, 5, 5), zuVec3f(6, 6, 6)));
    zuSmartPointer<zuNode> root = s;
    EXPECT_TRUE(run(root));
    EXPECT_EQ(s->getChildCount(), 2);
    EXPECT_EQ(s->getChild(0), inner.get());
    EXPECT_EQ(inner->getChildCount(), 8); // eight cells below the switch
    EXPECT_EQ(std::string(inner->getChild(0)->getName()), "SpatialPartition000");

    // Children without bounds; a box that is one point.
    zuSmartPointer<zuGroup> plain = kit.group("plain", {make<zuNode>("a"), make<zuNode>("b")});
    group = plain;
    EXPECT_FALSE(pass->partition(group));
    // All three vertices coincide, so the box has no extent on any axis and there is nothing to
    // cut along.
    auto point = kit.mesh("p", {zuVec3f(1, 1, 1), zuVec3f(1, 1, 1), zuVec3f(1, 1, 1)});
    auto point2 = kit.mesh("q", {zuVec3f(1, 1, 1), zuVec3f(1, 1, 1), zuVec3f(1, 1, 1)});
    group = kit.group("points", {point, point2});
    EXPECT_FALSE(pass->partition(group));
    EXPECT_EQ(outline(group), "points(p q)");
}

TEST_F(Partition, ALooseShareOfHalfOrMoreEndsWithoutNestingForever)
{
    // Each cell holds an eighth of both children, leaving 0.875 outside, which 0.9 permits. The
    // first cell could then take both, its box would equal the group's, and the same cut would
    // repeat at the next level. The pass has to notice that a cell would gain nothing.
    pass->setLoose(0.9f);
    zuSmartPointer<zuNode> root = kit.group(
        "root", {box("a", zuVec3f(0, 0, 0), zuVec3f(2, 2, 2)), box("b", zuVec3f(0, 0, 0), zuVec3f(2, 2, 2))});
    EXPECT_TRUE(run(root));
    EXPECT_EQ(outline(root), "root(a b)");
}

TEST_F(Partition, LockedNodesAndCancellation)
{
    std::vector<zuVec3f> centres;
    for (int i = 0; i < 8; ++i) {
        const zuVec3f c(0.5f + float(i % 2), 0.5f + float(i / 2 % 2), 0.5f + float(i / 4));
        centres.push_back(c);
        centres.push_back(c + zuVec3f(0.2f, 0, 0));
    }
    auto locked = around(centres);
    zuTestNamedLock::locked.insert(locked.get());
    zuSmartPointer<zuNode> root = locked;
    EXPECT_TRUE(run(root));
    // A locked group keeps its 16 children, although they would fill eight cells in pairs.
    // Skipping it is not a failure, so the run returns true.
    EXPECT_EQ(locked->getChildCount(), 16);
    zuTestNamedLock::locked.clear();

    // Cancelled after the root: its cells stay, the walk ends there. The
    // pass looks at the cancel before the root and before each of its 16
    // children.
    auto cancel = make<zuTestCancelAfterInterface>();
    cancel->_answers = 1 + 16;
    pass->setOptInterface(cancel);
    auto top = around(centres);
    root = top;
    // Cancelling makes the run return false, but the work already done is not undone.
    EXPECT_FALSE(run(root));
    ASSERT_EQ(top->getChildCount(), 8);
    EXPECT_EQ(std::string(top->getChild(0)->getName()), "SpatialPartition000");

    // Takes the cancelling interface away, so that the false below comes from the null root alone.
    pass->setOptInterface(nullptr);
    zuSmartPointer<zuNode> none;
    EXPECT_FALSE(run(none));
}

// Small triangles scattered through a cube of side 10.
std::vector<zuVec3f> scattered(int count)
{
    std::vector<zuVec3f> c;
    // A fixed seed makes each call return the same cloud. The budget test relies on it: it
    // measures one cloud and then limits the cut of a second, equal one.
    uint32_t state = 7;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly. Dividing by 2^24 gives a
        // value from 0 up to but not including 1, scaled here to the side of the cube.
        return float(state >> 8) / float(1u << 24) * 10.0f;
    };
    for (int t = 0; t < count; ++t) {
        const zuVec3f p(next(), next(), next());
        c.insert(c.end(), {p, p + zuVec3f(0.05f, 0, 0), p + zuVec3f(0, 0.05f, 0.02f)});
    }
    return c;
}

uint64_t trianglesBelow(const zuNode* node)
{
    // Geometry is tested first because it would also pass the cast to zuGroup below. A geometry
    // reached through two parents counts twice.
    if (const auto* g = zuGeometry::dynamicCast(node)) return g->getTotalTriangles();
    uint64_t n = 0;
    if (const auto* group = zuGroup::dynamicCast(node))
        for (int i = 0; i < group->getChildCount(); ++i) n += trianglesBelow(group->getChild(i));
    return n;
}

// A refusal of the load's budget stops the cut where it was counted: the
// walk ends, the pass fails, and every triangle is still drawn where it
// was (none is taken from its geometry unless its copy was made).
TEST_F(Partition, ARefusalOfTheLoadsBudgetStopsTheCutAndLosesNoTriangle)
{
    constexpr int kTriangles = 3000;
    pass->setSplitGeometry(true);
    // With no minimum and a generous depth, the cut goes on down to small cells and makes many
    // pieces. That leaves plenty of counted memory for the halved budget to refuse partway.
    pass->setMinTriangles(0);
    pass->setDepth(40);
    // What the whole cut counts, then a bound of half of it.
    uint64_t whole = 0;
    {
        zuSmartPointer<zuNode> root = kit.mesh("cloud", scattered(kTriangles));
        // A bound of 2^40 bytes, far above what 3000 triangles need, so this first run measures
        // without being refused.
        Qel::Core::zuLoadContext load(uint64_t(1) << 40);
        const Qel::Core::zuLoadContext::Use building(&load);
        ASSERT_TRUE(run(root, &load));
        whole = load.budget().takenBytes();
    }
    zuSmartPointer<zuNode> root = kit.mesh("cloud", scattered(kTriangles));
    const Drawing before = drawScene(root);
    // Half of what the complete cut counted, so the refusal must come after some pieces have been
    // made and before the cut is complete.
    Qel::Core::zuLoadContext load(whole / 2);
    {
        const Qel::Core::zuLoadContext::Use building(&load);
        EXPECT_FALSE(run(root, &load));
    }
    EXPECT_TRUE(load.budget().refused());
    // Pieces already cut and triangles still in their source must add up to 3000: a triangle lost
    // or held twice would change the sum.
    EXPECT_EQ(trianglesBelow(root), uint64_t(kTriangles));
    EXPECT_TRUE(drawsTheSame(before, drawScene(root)));
}

TEST_F(Partition, ASceneWithTexturesAndCutGeometryDrawsTheSame)
{
    pass->setSplitGeometry(true);
    pass->setMinTriangles(10);
    zuSmartPointer<zuNode> root = kit.sampleScene();
    auto* group = zuGroup::dynamicCast(root.get());
    group->appendChild(kit.mesh("cut", twoClusters(40)));
    std::vector<zuVec3f> grid;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) {
            // Unit boxes spaced 3 apart leave gaps between them. The 36 boxes of two triangles
            // each make 72 triangles, well over the minimum of 10 set above.
            const std::vector<zuVec3f> c = boxCorners(zuVec3f(float(3 * i), float(3 * j), 0),
                                                      zuVec3f(float(3 * i) + 1, float(3 * j) + 1, 1));
            grid.insert(grid.end(), c.begin(), c.end());
        }
    // The grid gets its material from the attribute set above it, so its pieces must stay below
    // that set to be drawn with the same look.
    group->appendChild(kit.attrSet("lookOfGrid", {kit.material(0, 0, 1)}, {kit.mesh("grid", grid)}));
    const Drawing before = drawScene(root);
    EXPECT_TRUE(run(root));
    // Makes sure that something was cut; otherwise the equal drawings below would prove nothing.
    EXPECT_NE(outline(root).find("SpatialPartition"), std::string::npos);
    EXPECT_TRUE(drawsTheSame(before, drawScene(root)));
}

} // namespace
} // namespace optest
