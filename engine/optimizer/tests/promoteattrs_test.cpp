// The promote-attributes pass: equal attributes rise to the level above,
// disagreeing children get "PromotedAttr" sets (one shared set, or one per
// child where the order of the children matters), how each node class
// holds an attribute, nodes under several parents inside and outside the
// graph, configuration, and the picture staying the same.
#include "drawn_scene.h"
#include "opt_fixture.h"

#include <zuopt/zuPromoteAttrs.h>

#include <zucore/zuLightAttrs.h>
#include <zucore/zuReport.h>

namespace optest {
namespace {

using namespace Qel::Attrs;
using Qel::Math::zuVec3f;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuShader;

struct Promote : ::testing::Test {
    zuSmartPointer<zuDefaultManager> manager;
    // The pass under test. SetUp makes it for materials; a test that needs another attribute class
    // changes it with setAttrMeta or replaces it with newPass.
    zuSmartPointer<zuPromoteAttrs> pass;
    SceneKit kit;
    // What the pass printed during the last run(). Each run() overwrites it, so a test that runs
    // twice has to check it in between.
    std::string lastOutput;

    void SetUp() override
    {
        // The manager has to exist first, because newPass creates the pass through the manager's
        // interface.
        manager = newManager();
        pass = newPass(zuMaterialAttr::getClassMeta());
    }
    // Makes a pass by its class name and sets the one attribute class it promotes. `type` may be
    // null: the configuration and null-class tests depend on a pass without a class.
    zuSmartPointer<zuPromoteAttrs> newPass(zuMetaObject* type)
    {
        zuSmartPointer<zuOptBase> created = manager->getOptInterface()->createOptBase("zuPromoteAttrs");
        zuSmartPointer<zuPromoteAttrs> p(zuPromoteAttrs::dynamicCast(created.get()));
        EXPECT_TRUE(p);
        p->setAttrMeta(type);
        p->setVerbose();
        return p;
    }
    // Applies the pass; `root` gets the resulting root.
    bool run(zuSmartPointer<zuNode>& root)
    {
        bool ok = false;
        // captured returns only the text, so the lambda hands the pass's own result out through
        // `ok`.
        lastOutput = captured([&] { ok = pass->apply(root); });
        return ok;
    }
    // Returns a plain pointer that stays valid for the whole test, because keep() stores a
    // reference in the kit. Without it the geometry could be gone before a parent takes it.
    zuGeometry* leaf(const char* name, float x = 0) { return keep(kit.triangles(name, zuVec3f(x, 0, 0))); }
    template <class T> T* keep(zuSmartPointer<T> p)
    {
        kit.kept.push_back(p);
        return p.get();
    }
    // Null for a node that is not an attribute set. children() uses that to decide whether to
    // print a count, and the tests use it to see whether a wrapping set was made.
    static zuAttrSet* set(zuNode* n) { return zuAttrSet::dynamicCast(n); }
    // "name[attribute count]" of each child.
    static std::string children(zuGroup* g)
    {
        // Two wrapping sets with one attribute each give "PromotedAttr[1] PromotedAttr[1]", while
        // a plain group shows only its name, as in "first". A group without children gives an
        // empty string.
        std::string out;
        for (int i = 0; i < g->getChildCount(); ++i) {
            zuNode* c = g->getChild(i);
            out += (i ? " " : "") + std::string(c->getName());
            if (zuAttrSet* s = set(c)) out += "[" + std::to_string(s->getAttrCount()) + "]";
        }
        return out;
    }
};

// The materials in a and b are two objects with equal values, so they count as the same attribute,
// and the object that survives is the one from the first child. The root is a plain group, which
// is no attribute set, so a new set becomes the root and the old root its only child.
TEST_F(Promote, EqualAttributesRiseToANewSetAboveTheRoot)
{
    zuMaterialAttr* red = kit.material(1, 0, 0);
    auto a = kit.attrSet("a", {red}, {leaf("x")});
    auto b = kit.attrSet("b", {kit.material(1, 0, 0), kit.textureFunction(0, 3)}, {leaf("y", 2)});
    zuSmartPointer<zuNode> root = kit.group("r", {a, b});
    zuGroup* oldRoot = zuGroup::dynamicCast(root.get());
    // The pass changes the graph in place, so the picture to compare with has to be taken before
    // the run.
    const Drawing before = drawScene(root.get());
    EXPECT_TRUE(run(root));
    EXPECT_EQ(lastOutput, "");
    zuAttrSet* top = set(root.get());
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->getName(), "PromotedAttr");
    ASSERT_EQ(top->getAttrCount(), 1);
    // Compares pointers, not values: the promoted attribute is the object from a, not a copy and
    // not the equal one from b.
    EXPECT_EQ(top->getAttr(0), red);
    ASSERT_EQ(top->getChildCount(), 1);
    EXPECT_EQ(top->getChild(0), oldRoot);
    EXPECT_EQ(a->getAttrCount(), 0);
    ASSERT_EQ(b->getAttrCount(), 1) << "other classes stay";
    EXPECT_TRUE(b->getAttr(0)->isOfType(zuTextureFunctionAttr::getClassMeta()));
    EXPECT_TRUE(drawsTheSame(before, drawScene(root.get())));
}

// Here the root is an attribute set already, so no set is put above it and the root pointer stays
// the same. The red material is appended behind the texture function, which gives two attributes
// with red at index 1.
TEST_F(Promote, AnAttributeSetRootTakesTheAttributeItself)
{
    zuMaterialAttr* red = kit.material(1, 0, 0);
    auto a = kit.attrSet("a", {red}, {leaf("x")});
    zuSmartPointer<zuNode> root = kit.attrSet("r", {kit.textureFunction(0, 1)}, {a});
    zuNode* oldRoot = root.get();
    EXPECT_TRUE(run(root));
    EXPECT_EQ(root.get(), oldRoot);
    ASSERT_EQ(set(root.get())->getAttrCount(), 2);
    EXPECT_EQ(set(root.get())->getAttr(1), red);
    EXPECT_EQ(a->getAttrCount(), 0);
}

// Within first both sets agree on red and within second both agree on green, so each attribute
// rises to its group. At r the two groups disagree, so each is wrapped in a set of its own and
// nothing goes higher. The attribute objects kept are those of r1 and g1, the first of each pair.
TEST_F(Promote, DisagreeingSubtreesGetOnePromotedSetPerAttribute)
{
    zuMaterialAttr* red = kit.material(1, 0, 0);
    zuMaterialAttr* green = kit.material(0, 1, 0);
    auto r1 = kit.attrSet("r1", {red}, {leaf("x")});
    auto r2 = kit.attrSet("r2", {kit.material(1, 0, 0)}, {leaf("y", 2)});
    auto g1 = kit.attrSet("g1", {green}, {leaf("z", 4)});
    auto g2 = kit.attrSet("g2", {kit.material(0, 1, 0)}, {leaf("w", 6)});
    auto first = kit.group("first", {r1, r2});
    auto second = kit.group("second", {g1, g2});
    zuSmartPointer<zuNode> root = kit.group("r", {first, second});
    const Drawing before = drawScene(root.get());
    EXPECT_TRUE(run(root));
    EXPECT_STREQ(root->getName(), "r") << "nothing left to put above the root";
    zuGroup* r = zuGroup::dynamicCast(root.get());
    EXPECT_EQ(children(r), "PromotedAttr[1] PromotedAttr[1]");
    zuAttrSet* withRed = set(r->getChild(0));
    zuAttrSet* withGreen = set(r->getChild(1));
    EXPECT_EQ(withRed->getAttr(0), red);
    EXPECT_EQ(children(withRed), "first");
    EXPECT_EQ(withGreen->getAttr(0), green);
    EXPECT_EQ(children(withGreen), "second");
    for (zuAttrSet* leafSet : {r1.get(), r2.get(), g1.get(), g2.get()})
        EXPECT_EQ(leafSet->getAttrCount(), 0) << leafSet->getName();
    EXPECT_TRUE(drawsTheSame(before, drawScene(root.get())));
}

// The children disagree, but each is itself a set that already holds its attribute. A wrapper
// would only move the attribute from one set to another, so the expected children are still a[1]
// and b[1], without a PromotedAttr between.
TEST_F(Promote, LoneAttributeSetChildrenKeepTheirAttributes)
{
    zuMaterialAttr* red = kit.material(1, 0, 0);
    zuMaterialAttr* green = kit.material(0, 1, 0);
    auto a = kit.attrSet("a", {red}, {});
    auto b = kit.attrSet("b", {green}, {});
    zuSmartPointer<zuNode> root = kit.group("r", {a, b});
    EXPECT_TRUE(run(root));
    EXPECT_STREQ(root->getName(), "r");
    EXPECT_EQ(children(zuGroup::dynamicCast(root.get())), "a[1] b[1]");
    EXPECT_EQ(a->getAttr(0), red);
    EXPECT_EQ(b->getAttr(0), green);
}

// A group class whose children are told apart by their index. The parameter holds a function
// instead of a node, so that the group is made inside the running test and each run gets a fresh
// one.
struct OrderedGroup {
    const char* name;
    std::function<zuSmartPointer<zuGroup>()> make;
};
void PrintTo(const OrderedGroup& c, std::ostream* os) { *os << c.name; }

// Adds a parameter to the Promote fixture, so that TEST_P cases can use its pass, kit and helpers
// next to the plain TEST_F tests.
struct PromoteOrdered : Promote, ::testing::WithParamInterface<OrderedGroup> {};

// Children 0 and 2 are both red and child 1 is green. One shared set for the red ones would leave
// two children and shift their indices, which a switch or a level of detail chooses by. So three
// wrappers are expected, each at the index of the child it holds.
TEST_P(PromoteOrdered, EachChildIsWrappedInItsOwnPlace)
{
    zuSmartPointer<zuGroup> ordered = GetParam().make();
    zuMaterialAttr* red = kit.material(1, 0, 0);
    zuMaterialAttr* green = kit.material(0, 1, 0);
    auto first = kit.group("first", {kit.attrSet("r1", {red}, {leaf("x")})});
    auto second = kit.group("second", {kit.attrSet("g1", {green}, {leaf("y", 2)})});
    auto third = kit.group("third", {kit.attrSet("r2", {kit.material(1, 0, 0)}, {leaf("z", 4)})});
    for (zuNode* c : {first.get(), second.get(), third.get()}) ordered->appendChild(c);
    // `ordered` keeps pointing at the group itself, so the checks below look at its children even
    // if the run were to replace `root`.
    zuSmartPointer<zuNode> root = ordered;
    EXPECT_TRUE(run(root));
    ASSERT_EQ(ordered->getChildCount(), 3);
    const char* expected[] = {"first", "second", "third"};
    // The third entry is `red` again although r2 has a material object of its own: equal
    // attributes end up as one shared object, also across separate wrappers.
    zuAttr* attrs[] = {red, green, red};
    for (int i = 0; i < 3; ++i) {
        zuAttrSet* wrap = set(ordered->getChild(i));
        ASSERT_NE(wrap, nullptr) << i;
        EXPECT_STREQ(wrap->getName(), "PromotedAttr");
        ASSERT_EQ(wrap->getAttrCount(), 1);
        EXPECT_EQ(wrap->getAttr(0), attrs[i]) << i;
        EXPECT_EQ(children(wrap), expected[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PromoteOrdered,
    ::testing::Values(OrderedGroup{"Switch",
                                   [] { return zuSmartPointer<zuGroup>(make<Qel::Sg::zuSwitch>("w")); }},
                      OrderedGroup{"Lod", [] { return zuSmartPointer<zuGroup>(make<Qel::Sg::zuLod>("l")); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The group plain has no material, so what counts for it is the red in effect from outer. That
// equals the red of inner, so the children agree, inner's own copy is redundant and is removed,
// and outer keeps its red without a new set above.
TEST_F(Promote, AChildWithoutTheAttributeHasTheOneInEffectAbove)
{
    zuMaterialAttr* red = kit.material(1, 0, 0);
    auto inner = kit.attrSet("inner", {kit.material(1, 0, 0)}, {leaf("x")});
    auto plain = kit.group("plain", {leaf("y", 2)});
    zuSmartPointer<zuNode> root = kit.attrSet("outer", {red}, {inner, plain});
    const Drawing before = drawScene(root.get());
    EXPECT_TRUE(run(root));
    EXPECT_STREQ(root->getName(), "outer");
    EXPECT_EQ(inner->getAttrCount(), 0) << "the plain group agrees with it";
    ASSERT_EQ(set(root.get())->getAttrCount(), 1);
    EXPECT_EQ(set(root.get())->getAttr(0), red);
    EXPECT_TRUE(drawsTheSame(before, drawScene(root.get())));
}

// The red of outer never reaches the geometry, because inner sets green below it. Green is
// therefore what the subtree hands up, and it rises past outer and r to a new root.
TEST_F(Promote, AnAttributeOverriddenBelowEverywhereLeavesItsSet)
{
    zuMaterialAttr* green = kit.material(0, 1, 0);
    auto inner = kit.attrSet("inner", {green}, {leaf("x")});
    zuSmartPointer<zuNode> root = kit.group("r", {kit.attrSet("outer", {kit.material(1, 0, 0)}, {inner})});
    const Drawing before = drawScene(root.get());
    EXPECT_TRUE(run(root));
    EXPECT_STREQ(root->getName(), "PromotedAttr");
    EXPECT_EQ(set(root.get())->getAttr(0), green);
    EXPECT_EQ(inner->getAttrCount(), 0);
    // This also covers the red in outer: had it stayed there with green gone from inner, it would
    // override the green above and the geometry would draw red.
    EXPECT_TRUE(drawsTheSame(before, drawScene(root.get())));
}

// The set s is reached once through left and once through right. Its red may go only when both
// parents have taken it over; stripped after the first visit, the second would find no material
// and the two sides would seem to disagree.
TEST_F(Promote, ANodeOfTwoParentsInsideTheGraphIsStrippedOnceBothAreSeen)
{
    zuMaterialAttr* red = kit.material(1, 0, 0);
    auto shared = kit.attrSet("s", {red}, {leaf("x")});
    auto left = kit.translate("left", zuVec3f(-5, 0, 0), {shared});
    auto right = kit.translate("right", zuVec3f(5, 0, 0), {shared});
    zuSmartPointer<zuNode> root = kit.group("r", {left, right});
    const Drawing before = drawScene(root.get());
    EXPECT_TRUE(run(root));
    EXPECT_EQ(lastOutput, "");
    EXPECT_EQ(shared->getAttrCount(), 0);
    EXPECT_STREQ(root->getName(), "PromotedAttr");
    EXPECT_EQ(set(root.get())->getAttr(0), red);
    // Both parents lie inside the graph, so no node is left waiting for a parent that the run does
    // not reach.
    EXPECT_EQ(pass->getInstantiatedNodes()->getCount(), 0);
    EXPECT_TRUE(drawsTheSame(before, drawScene(root.get())));
}

// One case of a node shared with a parent the pass cannot reach. In "r(a(s) b) o(s)" the graph run
// is r, and s is a child of a inside it and of o outside it. The message is only the part of the
// report that varies, with singular or plural: "1 node" or "2 nodes".
struct Outside {
    const char* name;
    const char* graph; // words after the first group are outside the graph
    const char* message;
};
void PrintTo(const Outside& c, std::ostream* os) { *os << c.name; }

struct PromoteOutside : Promote, ::testing::WithParamInterface<Outside> {};

// The run still reports failure when such nodes exist, because an attribute moved above r would
// not reach s through o. The whole printed text is compared, so the wording and the final line
// break count too.
TEST_P(PromoteOutside, NodesWithParentsOutsideAreCountedAndTheRunFails)
{
    Graph g(GetParam().graph);
    zuSmartPointer<zuNode> root = g.root;
    EXPECT_FALSE(run(root));
    EXPECT_EQ(lastOutput, std::string("zuPromoteAttrs: The graph optimized has ") + GetParam().message +
                              " instanced with parents outside of the graph. Some attributes may not have "
                              "been set or removed.\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, PromoteOutside,
                         ::testing::Values(Outside{"OneNode", "r(a(s) b) o(s)", "1 node"},
                                           Outside{"TwoNodes", "r(a(s t) b) o(s) p(t)", "2 nodes"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first run leaves s in the list of instanced nodes. If the list were carried over, the second
// run would still count s and print the message for a graph that has no such node.
TEST_F(Promote, EveryApplyStartsWithEmptyInstancedNodeLists)
{
    Graph outside("r(a(s) b) o(s)");
    zuSmartPointer<zuNode> first = outside.root;
    EXPECT_FALSE(run(first));
    EXPECT_EQ(pass->getInstantiatedNodes()->getCount(), 1);
    // The same pass object on a graph of its own: nothing left over.
    zuSmartPointer<zuNode> second = kit.group("r2", {kit.attrSet("a", {kit.material(1, 0, 0)}, {leaf("x")})});
    EXPECT_TRUE(run(second));
    EXPECT_EQ(lastOutput, "");
    EXPECT_EQ(pass->getInstantiatedNodes()->getCount(), 0);
}

// Two attributes of one class in one set would normally be a conflict, but these are on units 0
// and 1 and so can be in effect together. getAttribute is asked directly, without a run, so the
// set is not changed by other steps.
TEST_F(Promote, AttributesOnOtherUnitsOfOneSetAreNoConflict)
{
    pass->setAttrMeta(zuTextureFunctionAttr::getClassMeta());
    zuTextureFunctionAttr* unit0 = kit.textureFunction(0, 3);
    zuTextureFunctionAttr* unit1 = kit.textureFunction(1, 2);
    auto a = kit.attrSet("a", {unit0, unit1}, {});
    zuSmartPointer<zuAttr> found;
    EXPECT_EQ(pass->getAttribute(a, found), zuPromoteAttrs::STRONG_SHARING);
    EXPECT_EQ(found.get(), unit0) << "only the first unit met counts";
}

// How each kind of node holds an attribute of the class.
struct Holding {
    const char* name;
    // Receives both materials from the test, so that the attribute found can be compared by
    // pointer. Makers that need only one of them, or none, leave the others unnamed.
    std::function<zuSmartPointer<zuNode>(SceneKit&, zuAttr* red, zuAttr* green)> make;
    zuPromoteAttrs::ATTRIBUTE_SHARING_TYPE sharing;
    // False means that no attribute may be handed back at all: `found` has to stay null, also for
    // a conflict, where the node does hold red.
    bool holdsRed;
};
void PrintTo(const Holding& c, std::ostream* os) { *os << c.name; }

// Builds a shader from one inner list per pass. {{}, {r}} gives two passes of which only the
// second has an attribute, and {} gives a shader without passes.
zuSmartPointer<zuNode> shaderWith(std::initializer_list<std::initializer_list<zuAttr*>> passes)
{
    auto shader = make<zuShader>("shader");
    // The count comes first, so that the indices 0 to size - 1 that appendAttr uses below refer to
    // existing passes.
    shader->setPassCount(int(passes.size()));
    int i = 0;
    for (auto attrs : passes) {
        for (zuAttr* a : attrs) shader->appendAttr(i, a);
        ++i;
    }
    return shader;
}

struct PromoteHolding : Promote, ::testing::WithParamInterface<Holding> {};

TEST_P(PromoteHolding, EachNodeClassAnswersItsSharing)
{
    zuMaterialAttr* red = kit.material(1, 0, 0);
    zuMaterialAttr* green = kit.material(0, 1, 0);
    zuSmartPointer<zuNode> node = GetParam().make(kit, red, green);
    zuSmartPointer<zuAttr> found;
    // The cases in conflict may report it, so a handler that drops the text is set for this
    // thread. The check until it is put back is an EXPECT, since a failing ASSERT would return
    // early and leave later tests silenced.
    Qel::Core::zuReportHandler previous =
        Qel::Core::zuSetThreadReportHandler([](int, const char*) { return 0; });
    EXPECT_EQ(pass->getAttribute(node, found), GetParam().sharing);
    Qel::Core::zuSetThreadReportHandler(previous);
    EXPECT_EQ(found.get(), GetParam().holdsRed ? red : nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PromoteHolding,
    ::testing::Values(
        Holding{
            "AttrSet",
            [](SceneKit& k, zuAttr* r, zuAttr*) { return zuSmartPointer<zuNode>(k.attrSet("s", {r}, {})); },
            zuPromoteAttrs::STRONG_SHARING, true},
        Holding{"AttrSetWithoutIt",
                [](SceneKit& k, zuAttr*, zuAttr*) {
                    // An attribute of another class does not count: the pass asks for materials
                    // and this set has only a texture function.
                    return zuSmartPointer<zuNode>(k.attrSet("s", {k.textureFunction(0, 1)}, {}));
                },
                zuPromoteAttrs::NO_SHARING, false},
        Holding{"AttrSetInConflict",
                [](SceneKit& k, zuAttr* r, zuAttr* g) {
                    // Two different materials in one set leave open which one to promote, so
                    // neither is returned.
                    return zuSmartPointer<zuNode>(k.attrSet("s", {r, g}, {}));
                },
                zuPromoteAttrs::CONFLICT_SHARING, false},
        Holding{"AttrSetWithTwoAlike",
                [](SceneKit& k, zuAttr* r, zuAttr*) {
                    // The second material is another object with the same values, so this is no
                    // conflict and the first one is returned.
                    return zuSmartPointer<zuNode>(k.attrSet("s", {r, k.material(1, 0, 0)}, {}));
                },
                zuPromoteAttrs::STRONG_SHARING, true},
        Holding{"BlendMatrixSelect",
                [](SceneKit&, zuAttr* r, zuAttr*) {
                    // This class is treated like a plain attribute set, in contrast to the
                    // override set in the next case.
                    auto s = make<Qel::Sg::zuBlendMatrixSelect>("b");
                    s->appendAttr(r);
                    return zuSmartPointer<zuNode>(s);
                },
                zuPromoteAttrs::STRONG_SHARING, true},
        Holding{"OverrideSetIsNotExactlyASet",
                [](SceneKit&, zuAttr* r, zuAttr*) {
                    // The set does hold red, yet answers as if it had none, so its attribute is
                    // not promoted out of it.
                    auto s = make<Qel::Sg::zuOverrideAttrSet>("o");
                    s->appendAttr(r);
                    return zuSmartPointer<zuNode>(s);
                },
                zuPromoteAttrs::NO_SHARING, false},
        Holding{"Geometry",
                [](SceneKit& k, zuAttr* r, zuAttr*) {
                    // A geometry's own attribute stays with it and is not offered to the level
                    // above.
                    auto g = k.triangles("g", zuVec3f(0, 0, 0));
                    g->appendAttr(r);
                    return zuSmartPointer<zuNode>(g);
                },
                zuPromoteAttrs::NO_SHARING, false},
        Holding{"ShaderEveryPass",
                [](SceneKit&, zuAttr* r, zuAttr*) {
                    return shaderWith({{r}, {r}});
                },
                zuPromoteAttrs::STRONG_SHARING, true},
        Holding{"ShaderSomePasses",
                [](SceneKit&, zuAttr* r, zuAttr*) {
                    // One pass without the attribute is enough to weaken the answer, but red is
                    // still returned, although the first pass is the empty one.
                    return shaderWith({{}, {r}});
                },
                zuPromoteAttrs::WEAK_SHARING, true},
        Holding{"ShaderInConflict",
                [](SceneKit&, zuAttr* r, zuAttr* g) {
                    // Each pass agrees with itself; the conflict is between the passes.
                    return shaderWith({{r}, {g}});
                },
                zuPromoteAttrs::CONFLICT_SHARING, false},
        Holding{"ShaderWithoutPasses", [](SceneKit&, zuAttr*, zuAttr*) { return shaderWith({}); },
                zuPromoteAttrs::NO_SHARING, false},
        Holding{"PlainGroup",
                [](SceneKit& k, zuAttr*, zuAttr*) { return zuSmartPointer<zuNode>(k.group("g", {})); },
                zuPromoteAttrs::NO_SHARING, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Promote, AConflictingSetIsReportedAndLeftAsItIsWithItsSubtree)
{
    // Static because the handler lambda captures nothing and so cannot reach a local variable. It
    // outlives the test, so it is cleared for the case that the test is repeated in one process.
    static std::vector<std::string> reports;
    reports.clear();
    Qel::Core::zuReportHandler previous = Qel::Core::zuSetThreadReportHandler([](int, const char* text) {
        reports.push_back(text);
        return 0;
    });
    zuMaterialAttr* red = kit.material(1, 0, 0);
    zuMaterialAttr* green = kit.material(0, 1, 0);
    zuMaterialAttr* blue = kit.material(0, 0, 1);
    auto child = kit.attrSet("child", {blue}, {leaf("x")});
    // Red and green in one set conflict, so the pass neither strips this set nor goes on to
    // promote the blue below it.
    auto conflicting = kit.attrSet("both", {red, green}, {child});
    zuMaterialAttr* green2 = kit.material(0, 1, 0);
    auto sibling = kit.attrSet("sibling", {green2}, {leaf("y", 2)});
    zuSmartPointer<zuNode> root = kit.group("r", {conflicting, sibling});
    const Drawing before = drawScene(root.get());
    EXPECT_TRUE(run(root));
    Qel::Core::zuSetThreadReportHandler(previous);
    // An ASSERT, because the next line reads the first report and must not do so on an empty list.
    ASSERT_GE(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Attribute set both contains conflicting attributes"), std::string::npos);
    EXPECT_EQ(conflicting->getAttrCount(), 2) << "its own attributes stay";
    EXPECT_EQ(child->getAttr(0), blue) << "its subtree is left alone";
    // It hands up what is in effect above it (nothing here).
    EXPECT_EQ(sibling->getAttr(0), green2);
    // The conflicting set offers no material and its sibling offers green, so the children of r do
    // not agree and no set is made above it.
    EXPECT_STREQ(root->getName(), "r");
    EXPECT_TRUE(drawsTheSame(before, drawScene(root.get())));
}

// Geometry has no material and draws with the red of top, while its sibling other is green. The
// children of plain therefore disagree, and as geometry can hold attributes itself, red is
// appended to it directly instead of a wrapping set being made.
TEST_F(Promote, ALoneGeometryChildReceivesTheAttributeInEffect)
{
    zuMaterialAttr* red = kit.material(1, 0, 0);
    zuMaterialAttr* green = kit.material(0, 1, 0);
    zuGeometry* geometry = leaf("geometry");
    auto other = kit.attrSet("other", {green}, {leaf("y", 2)});
    auto plain = kit.group("plain", {geometry, other});
    zuSmartPointer<zuNode> root = kit.attrSet("top", {red}, {plain});
    const Drawing before = drawScene(root.get());
    EXPECT_TRUE(run(root));
    ASSERT_EQ(geometry->getAttrCount(), 2);
    // Index 1, because the leaf comes with one attribute of its own before red is added.
    EXPECT_EQ(geometry->getAttr(1), red);
    EXPECT_EQ(other->getAttr(0), green);
    EXPECT_TRUE(drawsTheSame(before, drawScene(root.get())));
}

// Both passes have an equal red, so the shader counts as holding it throughout, and it agrees with
// set a. Red leaves both passes and rises above r, while the texture function stays in the second
// pass.
TEST_F(Promote, ShadersGiveUpTheAttributeOfEveryPass)
{
    zuMaterialAttr* red = kit.material(1, 0, 0);
    zuSmartPointer<zuNode> shader = shaderWith({{red}, {kit.material(1, 0, 0), kit.textureFunction(0, 2)}});
    // shaderWith returns a plain node pointer, so it is cast to a group before a child can be
    // appended.
    zuGroup::dynamicCast(shader.get())->appendChild(leaf("x"));
    zuSmartPointer<zuNode> root =
        kit.group("r", {shader, kit.attrSet("a", {kit.material(1, 0, 0)}, {leaf("y", 2)})});
    EXPECT_TRUE(run(root));
    auto* s = zuShader::dynamicCast(shader.get());
    EXPECT_EQ(s->getPassAttrs(0)->getCount(), 0);
    ASSERT_EQ(s->getPassAttrs(1)->getCount(), 1);
    EXPECT_TRUE(s->getAttr(1, 0)->isOfType(zuTextureFunctionAttr::getClassMeta()));
    EXPECT_EQ(set(root.get())->getAttr(0), red);
}

// Both failures have to come before the graph is touched: after the run without a class, the set
// still has its one material.
TEST_F(Promote, NullRootOrClassFails)
{
    zuSmartPointer<zuNode> none;
    EXPECT_FALSE(pass->apply(none));
    pass->setAttrMeta(nullptr);
    zuSmartPointer<zuNode> root = kit.attrSet("a", {kit.material(1, 0, 0)}, {});
    EXPECT_FALSE(run(root));
    EXPECT_EQ(set(root.get())->getAttrCount(), 1);
}

struct PromoteConfiguration {
    const char* name;
    // A function rather than the class object itself, so that the class is looked up when the test
    // runs and not when the table of cases is built. Null stands for a pass without a class.
    zuMetaObject* (*type)();
    bool accepted;
};
void PrintTo(const PromoteConfiguration& c, std::ostream* os) { *os << c.name; }

struct PromoteConfigure : Promote, ::testing::WithParamInterface<PromoteConfiguration> {};

TEST_P(PromoteConfigure, RefusesMissingAndUnheldClassesSilently)
{
    zuSmartPointer<zuPromoteAttrs> p = newPass(GetParam().type ? GetParam().type() : nullptr);
    // Starts as the opposite of the expected answer, so the test also fails if the lambda never
    // ran: for Material, where true is expected, it starts as false.
    bool accepted = !GetParam().accepted;
    // Refused or accepted, the pass may print nothing here, even though newPass made it verbose.
    EXPECT_EQ(captured([&] { accepted = p->configure(0); }), "");
    EXPECT_EQ(accepted, GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PromoteConfigure,
    ::testing::Values(PromoteConfiguration{"NoClass", nullptr, false},
                      PromoteConfiguration{"TextureBind", &zuTextureBindAttr::getClassMeta, true},
                      PromoteConfiguration{"Material", &zuMaterialAttr::getClassMeta, true},
                      PromoteConfiguration{"Light", &zuLightAttr::getClassMeta, false},
                      PromoteConfiguration{"DerivedGeometry", &zuMorphedGeometryAttr::getClassMeta, false},
                      PromoteConfiguration{"Particle", &zuParticleAttr::getClassMeta, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The script gives the attribute class by name and sets the name of the new set, which replaces
// the usual "PromotedAttr". It makes a pass of its own, so the fixture's `pass` plays no part, and
// the new root comes back through `root`.
TEST_F(Promote, AScriptPromotesByClassNameAndReplacesTheRoot)
{
    zuMaterialAttr* red = kit.material(1, 0, 0);
    zuSmartPointer<zuNode> root = kit.group("r", {kit.attrSet("a", {red}, {leaf("x")})});
    bool ok = false;
    runScript(manager,
              "[OPTIMIZE]\noptimizationCount=1\nverbose=false\n"
              "[OPTIMIZATION1]\nname=zuPromoteAttrs\nattributeType=zuMaterialAttr\n"
              "newAttrSetName=Raised\n",
              &root, &ok);
    EXPECT_TRUE(ok);
    EXPECT_STREQ(root->getName(), "Raised");
    EXPECT_EQ(set(root.get())->getAttr(0), red);
}

TEST_F(Promote, TheSampleSceneDrawsTheSameAfterPromoting)
{
    zuSmartPointer<zuNode> root = kit.sampleScene();
    const Drawing before = drawScene(root.get());
    EXPECT_TRUE(run(root));
    // The second run uses another attribute class on the graph the first one already changed. The
    // picture is compared with the one from before both runs, so it covers them together.
    pass = newPass(zuTextureFunctionAttr::getClassMeta());
    EXPECT_TRUE(run(root));
    EXPECT_TRUE(drawsTheSame(before, drawScene(root.get())));
}

TEST_F(Promote, ADeepChainIsPromoted)
{
    zuMaterialAttr* red = kit.material(1, 0, 0);
    zuSmartPointer<zuNode> bottom = kit.attrSet("bottom", {red}, {leaf("x")});
    zuSmartPointer<zuNode> top = bottom;
    // Each round puts a new group above the last, so red has to rise through 2000 levels with one
    // child each. `bottom` still points at the lowest set, which must end up empty, while `top`
    // becomes the new set above the last link.
    for (int i = 0; i < 2000; ++i) top = kit.group("link", {top.get()});
    EXPECT_TRUE(run(top));
    EXPECT_EQ(set(bottom.get())->getAttrCount(), 0);
    EXPECT_EQ(set(top.get())->getAttr(0), red);
}

} // namespace
} // namespace optest
