// The collapse-geometry pass: geometries of equal node flags reached
// through plain groups merge into the first one, names joined with "|"
// within 512 characters; other node classes, shared and locked nodes keep
// them apart; ordered groups with several children are left alone; the
// merged drawables are compacted and the picture stays the same.
#include "drawn_scene.h"
#include "opt_fixture.h"

#include <zuopt/zuCollapseGeometry.h>

#include <string>

namespace optest {
namespace {

using Qel::Attrs::zuGeometryAttr;
using Qel::Math::zuVec3f;
using Qel::Sg::zuGeometry;

// Each test gets its own manager, pass and node kit. The pass is made by its registered name and
// then cast, so a missing registration or a wrong class shows up as a null `pass`. The ASSERT in
// SetUp then keeps the test body from running on that null.
struct CollapseGeometry : ::testing::Test {
    zuSmartPointer<zuDefaultManager> manager = newManager();
    zuSmartPointer<zuCollapseGeometry> pass;
    SceneKit kit;

    void SetUp() override
    {
        zuTestNamedLock::zezRegister();
        // The set of locked nodes is static and outlives a test. It is emptied before and after
        // each one, so a node locked by one test cannot influence the next.
        zuTestNamedLock::locked.clear();
        zuSmartPointer<zuOptBase> created = manager->getOptInterface()->createOptBase("zuCollapseGeometry");
        pass = zuCollapseGeometry::dynamicCast(created.get());
        ASSERT_TRUE(pass);
    }
    void TearDown() override { zuTestNamedLock::locked.clear(); }
    // The root is taken by value, so a root put in its place by the pass would not reach the
    // caller. The tests therefore look at the nodes they made themselves.
    bool run(zuSmartPointer<zuNode> root) { return pass->apply(root); }
    // "name:drawables" of the geometries, in order.
    static std::string held(std::initializer_list<zuGeometry*> geometries)
    {
        std::string s;
        // A space goes before each entry but the first. Emptied geometries are listed too, with a
        // count of 0, as in "a|b:3 b:0 a:0".
        for (zuGeometry* g : geometries)
            s += (s.empty() ? "" : " ") + std::string(g->getName()) + ":" +
                 std::to_string(g->getGeometryAttrCount());
        return s;
    }
};

TEST_F(CollapseGeometry, SiblingsMergeIntoTheFirstWithTheirNamesJoined)
{
    // Without compaction the drawables are moved but not fused, so the count on the first geometry
    // tells how many arrived.
    pass->setCompactGeometry(zuCollapseGeometry::NO_COMPOUND);
    auto a = kit.triangles("a", zuVec3f(0, 0, 0));
    auto b = kit.triangles("b", zuVec3f(2, 0, 0));
    // A second geometry named "a" shows that a name already in the joined name is not added again:
    // three geometries give "a|b", not "a|b|a".
    auto a2 = kit.triangles("a", zuVec3f(4, 0, 0));
    auto root = kit.group("root", {a, b, a2});
    // The drawables are noted before the pass because it empties b and a2. Comparing pointers
    // afterwards proves that the same objects were moved, in child order, and not copied.
    zuGeometryAttr* drawables[] = {zuGeometryAttr::dynamicCast(a->getGeometryAttr(0)),
                                   zuGeometryAttr::dynamicCast(b->getGeometryAttr(0)),
                                   zuGeometryAttr::dynamicCast(a2->getGeometryAttr(0))};
    EXPECT_TRUE(run(root));
    EXPECT_EQ(held({a, b, a2}), "a|b:3 b:0 a:0");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a->getGeometryAttr(i), drawables[i]) << i;
    EXPECT_EQ(root->getChildCount(), 3); // the emptied geometries stay
}

// No compaction mode is set here, so this covers the default one.
TEST_F(CollapseGeometry, SortedFormatLeavesOneTriangleListPerFormat)
{
    auto a = kit.triangles("a", zuVec3f(0, 0, 0), 2);
    auto b = kit.strip("b", zuVec3f(0, 3, 0), 3);
    // `a` lies one plain group deeper than `b`, yet both end up in one geometry: the merge reaches
    // through plain groups and is not limited to siblings.
    auto root = kit.group("root", {kit.group("inner", {a}), b});
    // The pass edits the graph in place, so the reference drawing has to be taken first.
    const Drawing before = drawScene(root);
    EXPECT_TRUE(run(root));
    ASSERT_EQ(a->getGeometryAttrCount(), 1);
    auto* merged = zuGeometryAttr::dynamicCast(a->getGeometryAttr(0));
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->getPrimitiveType(), Qel::Gfx::ZU_GFX_DRAW_TRIANGLES);
    // The 2 triangles of the list and the 3 of the strip add up to 5. The strip is turned into
    // separate triangles, and the result is drawn without an index array.
    EXPECT_EQ(merged->getPrimitiveCount(), 5);
    EXPECT_EQ(merged->getIndexArray(), nullptr);
    EXPECT_TRUE(drawsTheSame(before, drawScene(root)));
}

// `first` and `second` are the lengths of the two names. The limit applies to their sum without
// the bar: 256 + 256 = 512 is joined, giving 513 characters with the bar, while 256 + 257 = 513 is
// not.
struct NameCase {
    const char* name;
    size_t first, second;
    bool joined;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
struct CollapseGeometryNames : CollapseGeometry, ::testing::WithParamInterface<NameCase> {};

TEST_P(CollapseGeometryNames, JoinedOnlyWithinTheLimit)
{
    const NameCase& c = GetParam();
    // Different letters keep the two names distinct, since an equal name would not be added
    // whatever its length.
    const std::string first(c.first, 'x'), second(c.second, 'y');
    auto a = kit.triangles(first.c_str(), zuVec3f(0, 0, 0));
    auto b = kit.triangles(second.c_str(), zuVec3f(2, 0, 0));
    EXPECT_TRUE(run(kit.group("root", {a, b})));
    // Over the limit the first name stays whole. It is neither cut short nor given a part of the
    // second.
    EXPECT_EQ(std::string(a->getName()), c.joined ? first + "|" + second : first);
    EXPECT_EQ(a->getGeometryAttrCount(), 1); // compacted: both triangles in one list
    EXPECT_EQ(b->getGeometryAttrCount(), 0); // the drawables move in any case
}

INSTANTIATE_TEST_SUITE_P(Limit, CollapseGeometryNames,
                         ::testing::Values(NameCase{"Short", 3, 4, true},
                                           NameCase{"Exactly512", 256, 256, true},
                                           NameCase{"Over512", 256, 257, false},
                                           NameCase{"BothLong", 300, 300, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Graphs whose geometries "a" and "b" must stay apart.
enum class Apart { Flags, AttrSet, Transform, Shared, Locked, SwitchOfTwo, LodOfTwo };
struct ApartCase {
    const char* name;
    Apart how;
};
void PrintTo(const ApartCase& c, std::ostream* os) { *os << c.name; }
struct CollapseGeometryApart : CollapseGeometry, ::testing::WithParamInterface<ApartCase> {};

// Each row builds a graph with one reason against merging, so a failing row points at the rule
// that was lost.
TEST_P(CollapseGeometryApart, GeometriesKeepTheirDrawables)
{
    pass->setCompactGeometry(zuCollapseGeometry::NO_COMPOUND);
    auto a = kit.triangles("a", zuVec3f(0, 0, 0));
    auto b = kit.triangles("b", zuVec3f(2, 0, 0));
    // `keep` is declared outside the switch so that the second parent in the shared case lives
    // through the pass. If it were local to its case, it would be released before the run and `b`
    // would have only one parent left.
    zuSmartPointer<zuNode> root, keep;
    switch (GetParam().how) {
    case Apart::Flags:
        // The two nodes differ in this one flag only, which is enough to keep them apart.
        b->setFlags(zuNode::IS_COLLIDABLE, true);
        root = kit.group("root", {a, b});
        break;
    case Apart::AttrSet:
        root = kit.group("root", {a, kit.attrSet("set", {kit.material(1, 0, 0)}, {b})});
        break;
    case Apart::Transform: root = kit.group("root", {a, kit.translate("move", zuVec3f(1, 0, 0), {b})}); break;
    case Apart::Shared:
        keep = kit.group("other", {b});
        root = kit.group("root", {a, b});
        break;
    case Apart::Locked:
        zuTestNamedLock::locked.insert(b.get());
        root = kit.group("root", {a, b});
        break;
    // The braces are needed because `s` is initialised here, and a jump to a later case label may
    // not skip an initialisation in the same scope.
    case Apart::SwitchOfTwo: {
        auto s = make<Qel::Sg::zuSwitch>("switch");
        s->appendChild(a);
        s->appendChild(b);
        root = kit.group("root", {s});
        break;
    }
    case Apart::LodOfTwo: {
        auto l = make<Qel::Sg::zuLod>("lod");
        l->appendChild(a);
        l->appendChild(b);
        root = kit.group("root", {l});
        break;
    }
    }
    // Finding nothing to merge is still a success.
    EXPECT_TRUE(run(root));
    EXPECT_EQ(held({a, b}), "a:1 b:1");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollapseGeometryApart,
    ::testing::Values(ApartCase{"OtherFlags", Apart::Flags}, ApartCase{"UnderAttrSet", Apart::AttrSet},
                      ApartCase{"UnderTransform", Apart::Transform}, ApartCase{"SharedNode", Apart::Shared},
                      ApartCase{"LockedNode", Apart::Locked}, ApartCase{"SwitchOfTwo", Apart::SwitchOfTwo},
                      ApartCase{"LodOfTwo", Apart::LodOfTwo}),
    [](const auto& info) { return std::string(info.param.name); });

// With a single child the switch does not stop the pass, so `a` and `b` in the group below it
// merge. `c` and `d` share the attribute set and merge with each other, but not with `a` and `b`
// outside it.
TEST_F(CollapseGeometry, GroupsBelowASwitchOfOneAndBelowAnAttrSetAreTreated)
{
    pass->setCompactGeometry(zuCollapseGeometry::NO_COMPOUND);
    auto a = kit.triangles("a", zuVec3f(0, 0, 0));
    auto b = kit.triangles("b", zuVec3f(2, 0, 0));
    auto c = kit.triangles("c", zuVec3f(0, 2, 0));
    auto d = kit.triangles("d", zuVec3f(2, 2, 0));
    auto s = make<Qel::Sg::zuSwitch>("switch");
    s->appendChild(kit.group("under", {a, b}));
    auto root = kit.group("root", {s, kit.attrSet("set", {kit.material(0, 1, 0)}, {c, d})});
    EXPECT_TRUE(run(root));
    EXPECT_EQ(held({a, b, c, d}), "a|b:2 b:0 c|d:2 d:0");
}

TEST_F(CollapseGeometry, ForcedFormatGivesEveryDrawableTheFormat)
{
    pass->setCompactGeometry(zuCollapseGeometry::COMPOUND_FORCE_FORMAT);
    // Keep every component the drawables have and add colours.
    const uint32_t color = Qel::Gfx::zuVertexFormat::make(false, false, true);
    pass->setFieldMaskMax(color);
    // All bits are set, so this mask takes no component away.
    pass->setFieldMaskMin(0xFFFFFFFFu);
    auto a = kit.triangles("a", zuVec3f(0, 0, 0));
    auto b = kit.triangles("b", zuVec3f(2, 0, 0));
    EXPECT_TRUE(run(kit.group("root", {a, b})));
    // The assertion guards the access to drawable 0 below. One triangle from each geometry gives
    // the primitive count of 2.
    ASSERT_EQ(a->getGeometryAttrCount(), 1);
    auto* merged = zuGeometryAttr::dynamicCast(a->getGeometryAttr(0));
    EXPECT_TRUE(Qel::Gfx::zuVertexFormat(merged->getVertexFormat()).hasColor());
    EXPECT_EQ(merged->getPrimitiveCount(), 2);
}

// Checks the picture instead of the structure, on a larger graph that mixes lists, strips and
// nested groups.
TEST_F(CollapseGeometry, SampleSceneDrawsTheSame)
{
    zuSmartPointer<zuNode> root = kit.sampleScene();
    // More siblings to merge: textured lists and a strip under plain groups.
    zuGroup::dynamicCast(root.get())
        ->appendChild(kit.group("extra", {kit.triangles("e1", zuVec3f(0, -5, 0), 3),
                                          kit.group("e", {kit.strip("e2", zuVec3f(4, -5, 0), 4)}),
                                          kit.triangles("e3", zuVec3f(0, -8, 1), 2)}));
    const Drawing before = drawScene(root);
    EXPECT_TRUE(run(root));
    EXPECT_TRUE(drawsTheSame(before, drawScene(root)));
}

// The pass is created and configured from the script's keys, not through the fixture's `pass`. The
// count of 2 also proves that the mode was read: the default mode would have left one drawable.
TEST_F(CollapseGeometry, RunsFromAScript)
{
    auto a = kit.triangles("a", zuVec3f(0, 0, 0));
    auto b = kit.triangles("b", zuVec3f(2, 0, 0));
    zuSmartPointer<zuNode> root = kit.group("root", {a, b});
    bool ok = false;
    runScript(manager,
              "[OPTIMIZE]\noptimizationCount = 1\nhierarchyCheck = false\n"
              "[OPTIMIZATION1]\nname = zuCollapseGeometry\ncompactGeometry = NO_COMPOUND\n",
              &root, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(held({a, b}), "a|b:2 b:0");
}

} // namespace
} // namespace optest
