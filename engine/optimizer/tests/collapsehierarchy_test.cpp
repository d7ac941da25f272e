// The collapse-hierarchy and flatten passes on small graphs made in code:
// the walk, root replacement, derived classes, locks, refusals and their
// messages, cancellation, animation databases, and the flatten pass's item
// swap.
#include "drawn_scene.h"
#include "opt_fixture.h"

#include <zucore/zuLoadContext.h>
#include <zucore/zuRasterAttrs.h>

#include <atomic>

namespace optest {

using Qel::Core::zuMetaObject;
using Qel::Core::zuObject;
namespace Sg = Qel::Sg;

// A group class of the tests' own, with a collapse item that answers
// REPLACE_TREE without naming a replacement.
class zuTestUnreplacedGroup : public zuGroup {
    // The class adds nothing to its base. It only gives the tests a type of their own to which a
    // collapse item can be tied.
    ZU_DECLARE_CLASS(zuTestUnreplacedGroup)
};
ZU_CLASS(zuTestUnreplacedGroup, zuGroup, ZU_CONCRETE)

class zuTestReplaceWithNothing : public zuCollapseNode {
    ZU_DECLARE_CLASS(zuTestReplaceWithNothing)
public:
    // Ties this item to the test group class, so other groups keep their usual collapse item.
    zuMetaObject* getInterfacedType() override { return zuTestUnreplacedGroup::getClassMetaSafe(); }
    zuSmartPointer<zuParameterSet> collapse(zuParameterSet*) override
    {
        zuParameterSetWrapper out;
        // The call reports success while its answer lacks the replacement node, so the pass has to
        // notice the gap by itself.
        _collapse = REPLACE_TREE;
        out.succeed();
        return out.getValue();
    }
};
ZU_CLASS(zuTestReplaceWithNothing, zuCollapseNode, ZU_CONCRETE)

// Counts its runs; refuses to edit the child lists of nodes named "fixed"
// while letting the hierarchy check pass.
class zuTestCountingCollapse : public zuCollapseHierarchy {
    ZU_DECLARE_CLASS(zuTestCountingCollapse)
public:
    // Static because the tests create the pass by name and hold it through its base class. It
    // keeps counting across tests, so a test has to reset it before reading it.
    static int runs;
    bool apply(zuSmartPointer<zuNode>& root) override
    {
        ++runs;
        return zuCollapseHierarchy::apply(root);
    }
    // Allowing this for every object lets the walk reach a "fixed" node, so that the refusal comes
    // only when its child list is to be edited.
    bool canEditHierarchy(zuObject*) override { return true; }
    bool canEditChildList(zuObject* object) override
    {
        auto* node = zuNode::dynamicCast(object);
        // The name is tested first. Objects that are not nodes, and nodes with other names, are
        // left to the base class, so its own locks still hold.
        return !(node && std::string(node->getName()) == "fixed") &&
               zuCollapseHierarchy::canEditChildList(object);
    }
};
int zuTestCountingCollapse::runs = 0;
ZU_CLASS(zuTestCountingCollapse, zuCollapseHierarchy, ZU_CONCRETE)

namespace {

// Registers the test classes first and updates the pass list afterwards, so that the counting pass
// can be created by name like the built-in ones.
zuSmartPointer<zuDefaultManager> collapseManager()
{
    auto m = newManager();
    zuTestUnreplacedGroup::zezRegister();
    zuTestReplaceWithNothing::zezRegister();
    zuTestCountingCollapse::zezRegister();
    m->getOptInterface()->updateOptList();
    return m;
}

// Creates a collapse pass by class name and sets the node type it collapses. `type` may be null,
// which one test uses on purpose. A failed creation is recorded as a test failure and a null
// pointer is returned.
zuSmartPointer<zuCollapseHierarchy> collapsePass(zuDefaultManager* m, zuMetaObject* type,
                                                 const char* className = "zuCollapseHierarchy")
{
    zuSmartPointer<zuOptBase> made = m->getOptInterface()->createOptBase(zuStringRef(className));
    zuSmartPointer<zuCollapseHierarchy> pass(zuCollapseHierarchy::dynamicCast(made.get()));
    EXPECT_TRUE(pass);
    if (pass) pass->setNodeMeta(type);
    return pass;
}

// "name(children)" of a graph, by node names only.
std::string shape(const zuNode* node)
{
    // A null node gives "-", which cannot be mistaken for a graph that has merely lost its
    // children.
    if (!node) return "-";
    std::string out = node->getName();
    // The cast wants a non-const node; the graph is only read here.
    auto* group = zuGroup::dynamicCast(const_cast<zuNode*>(node));
    // A group without children prints like a leaf, by its name alone. An expected "g" for a
    // detached group thus means that it no longer holds any child.
    if (group && group->getChildCount() > 0) {
        out += "(";
        for (int i = 0; i < group->getChildCount(); ++i) out += (i ? " " : "") + shape(group->getChild(i));
        out += ")";
    }
    return out;
}

// ---- the walk over groups -------------------------------------------------------------------

struct WalkCase {
    const char* name;
    const char* graph;
    const char* result;   // shape of the root after the pass
    const char* leftOver; // shape of a node named in `check`, after
    const char* check;    // that node's name, or null
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

// An only child takes the group's position, so r(a g(x) b) gives r(a x b), but several children
// are appended at the end, so r(a g(x y) b) gives r(a b x y). Cutting h empties g, which is then
// cut as well. In the shared case the second `e` is the same node: once it is gone, p(x) and q(y)
// have one child each and collapse to x and y.
const WalkCase kGroupWalks[] = {
    {"RootWithOneChildIsReplacedByIt", "r(c(x y))", "c(x y)", "r", "r"},
    {"SingleChildChainEndsAtTheLeaf", "r(a(b(c(x))))", "x", "a", "a"},
    {"RootWithSeveralChildrenStays", "r(x y)", "r(x y)", nullptr, nullptr},
    {"OnlyChildTakesTheGroupsPlace", "r(a g(x) b)", "r(a x b)", "g", "g"},
    {"SeveralChildrenGoToTheParentInOrder", "r(a g(x y) b)", "r(a b x y)", "g", "g"},
    {"EmptyGroupsAreCutWalkGoesBackUp", "r(a g(h()) b)", "r(a b)", nullptr, nullptr},
    {"SharedEmptyGroupLeavesBothParents", "r(p(e() x) q(e y))", "r(x y)", "e", "e"},
    {"DerivedClassIsUntouched", "r(a W(x) Wy(z))", "r(a W(x) Wy(z))", nullptr, nullptr},
};

class GroupWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(GroupWalk, CollapsesPlainGroups)
{
    auto m = collapseManager();
    Graph g(GetParam().graph);
    auto pass = collapsePass(m, zuGroup::getClassMetaSafe());
    // The pass may put another node into `root`. Working on a copy of the pointer leaves the graph
    // object's own root alone, so a replaced root such as `r` can still be looked up by name and
    // checked.
    zuSmartPointer<zuNode> root = g.root;
    EXPECT_TRUE(pass->apply(root));
    EXPECT_EQ(shape(root), GetParam().result);
    if (GetParam().check) {
        EXPECT_EQ(shape(g[GetParam().check]), GetParam().leftOver);
    }
    // Every link is recorded on both sides.
    auto repair = zuAdopt(zuRepairHierarchy::_instantiate());
    // With repairs off this pass only reports, so empty output means that parents and children
    // agree about every link. With repairs on it could change the graph under test.
    repair->setDisableRepair(true);
    EXPECT_EQ(captured([&] { repair->apply(root); }), "");
}

INSTANTIATE_TEST_SUITE_P(Passes, GroupWalk, testing::ValuesIn(kGroupWalks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- refusals, locks and messages ---------------------------------------------------------------

TEST(CollapseHierarchy, WithoutNodeTypeNothingHappens)
{
    auto m = collapseManager();
    Graph g("r(c(x))");
    // A null node type makes the pass return false before it touches the graph, although r(c(x))
    // would otherwise collapse to x.
    auto pass = collapsePass(m, nullptr);
    zuSmartPointer<zuNode> root = g.root;
    EXPECT_FALSE(pass->apply(root));
    EXPECT_EQ(shape(root), "r(c(x))");
}

TEST(CollapseHierarchy, LockedGroupAndGroupUnderAnLodStay)
{
    auto m = collapseManager();
    Graph g("r(a g(x) b)");
    // Being dynamic locks `g`. Without the flag its only child would take its place, as in the
    // walk cases.
    g["g"]->setFlags(zuNode::IS_DYNAMIC, true);
    auto lod = make<Sg::zuLod>("L");
    auto inner = make<zuGroup>("i");
    inner->appendChild(make<zuNode>("y"));
    // `i` has a single child too and stays only because of its parent: the children of a
    // level-of-detail node are told apart by their position.
    lod->appendChild(inner);
    g.group("r")->appendChild(lod);
    auto pass = collapsePass(m, zuGroup::getClassMetaSafe());
    zuSmartPointer<zuNode> root = g.root;
    EXPECT_TRUE(pass->apply(root));
    EXPECT_EQ(shape(root), "r(a g(x) b L(i(y)))");
}

TEST(CollapseHierarchy, ReplaceWithoutAReplacementIsReportedAndChangesNothing)
{
    auto m = collapseManager();
    auto root = make<zuGroup>("r");
    auto odd = make<zuTestUnreplacedGroup>("u");
    odd->appendChild(make<zuNode>("x"));
    root->appendChild(odd);
    auto pass = collapsePass(m, zuTestUnreplacedGroup::getClassMetaSafe());
    // The message is expected only from a verbose pass.
    pass->setVerbose();
    zuSmartPointer<zuNode> top = root;
    std::string out = captured([&] { EXPECT_TRUE(pass->apply(top)); });
    EXPECT_EQ(out,
              "The interface zuCollapseNode should have provided a replace node for zuTestUnreplacedGroup\n");
    EXPECT_EQ(shape(top), "r(u(x))");
    // The same object as root: looked at once, then the walk goes on.
    zuSmartPointer<zuNode> alone = odd;
    // The odd group is now the root handed in. The output is dropped, since this part checks that
    // the run ends and that `alone` still points to the same node.
    captured([&] { EXPECT_TRUE(pass->apply(alone)); });
    EXPECT_EQ(alone.get(), odd.get());
}

TEST(CollapseHierarchy, MissingItemsArePrintedWithTheirMessages)
{
    auto m = collapseManager();
    auto pass = collapsePass(m, zuGroup::getClassMetaSafe());
    pass->setVerbose();
    // An attribute is not a node, so it lacks the items and the traversal that the calls below ask
    // for.
    auto attr = make<Qel::Attrs::zuMaterialAttr>();
    auto group = make<zuGroup>("g");
    // The rows hold calls and run none of them yet. The loop at the end makes them in order,
    // capturing the output of each separately.
    struct Row {
        std::function<void()> call;
        const char* printed;
    } rows[] = {
        {[&] { EXPECT_FALSE(pass->addChild(attr, group)); },
         "the interface zuChildEdit does not exist for this object (zuMaterialAttr)\n"},
        {[&] { EXPECT_FALSE(pass->replaceChild(attr, group, group)); },
         "the interface zuReplaceChild does not exist for this object (zuMaterialAttr)\n"},
        {[&] { EXPECT_FALSE(pass->canReplaceChild(attr)); },
         "the interface zuObjectProperty does not exist for this object (zuMaterialAttr)\n"},
        {[&] {
             // The unknown name is set for one call and then put back, because the next row
             // expects the default traversal in its message.
             pass->setTraversalName("zuNoSuchTraversal");
             EXPECT_FALSE(pass->getParentList(group));
             pass->setTraversalName("zuNodeTraversal");
         },
         "the traversal zuNoSuchTraversal does not exist for this object (zuGroup)\n"},
        {[&] { EXPECT_FALSE(pass->getParentList(attr)); },
         "the traversal zuNodeTraversal does not exist for this object (zuMaterialAttr)\n"},
        {[&] { EXPECT_TRUE(pass->canEditHierarchy(group)); }, ""},
    };
    for (const Row& r : rows) EXPECT_EQ(captured(r.call), r.printed);
}

// `geo` hangs under two parents. `free` lets go of it and ends up empty, while `fixed` refuses.
// Because one link remains, `x` is not moved up to either parent; otherwise it would be lost from
// below `geo`.
TEST(CollapseHierarchy, ChildrenStayWhenAParentDoesNotLetGo)
{
    auto m = collapseManager();
    // A geometry without attributes is pruned; the parent "fixed" keeps it,
    // so its child stays under it.
    auto root = make<zuGroup>("r");
    // This name is what the counting pass looks for when it refuses to edit a child list.
    auto fixed = make<zuGroup>("fixed");
    auto free = make<zuGroup>("free");
    auto geometry = make<Sg::zuGeometry>("geo");
    geometry->appendChild(make<zuNode>("x"));
    free->appendChild(geometry);
    fixed->appendChild(geometry);
    root->appendChild(free);
    root->appendChild(fixed);
    auto pass = collapsePass(m, Sg::zuGeometry::getClassMetaSafe(), "zuTestCountingCollapse");
    zuSmartPointer<zuNode> top = root;
    EXPECT_TRUE(pass->apply(top));
    EXPECT_EQ(shape(top), "r(free fixed(geo(x)))");
}

TEST(CollapseHierarchy, CancelledRunEndsFalse)
{
    auto m = collapseManager();
    auto cancelling = make<zuTestCancellingInterface>();
    // The interface has to be exchanged before the pass is made, because the pass is created
    // through the manager's current interface. The new one also needs its own list of passes
    // before it can create any.
    m->setOptInterface(cancelling);
    m->setupAllInterfaced();
    cancelling->updateOptList();
    auto pass = collapsePass(m, zuGroup::getClassMetaSafe());
    // Cancelling is switched on only after the pass exists, so the test covers a cancelled run and
    // not a cancelled creation.
    cancelling->setOptCancelState(true);
    Graph g("r(c(x))");
    zuSmartPointer<zuNode> root = g.root;
    EXPECT_FALSE(pass->apply(root));
    EXPECT_EQ(shape(root), "r(c(x))");
}

TEST(CollapseHierarchy, DatabaseSkinsGetThePassOnce)
{
    auto m = collapseManager();
    auto database = make<Sg::zuAnimationDatabase>("db");
    Graph one("a(b(x))");
    Graph two("c(d y)");
    for (zuNode* graph : {one.root.get(), two.root.get()}) {
        auto skin = make<Sg::zuSkin>();
        skin->setSkinnedGraph(graph);
        database->getSkinList()->append(skin);
    }
    auto pass = collapsePass(m, zuGroup::getClassMetaSafe(), "zuTestCountingCollapse");
    // The counter may still hold runs from another test.
    zuTestCountingCollapse::runs = 0;
    EXPECT_TRUE(pass->canOptimize(database.get()));
    EXPECT_TRUE(pass->applyInfo(database));
    // Two skins give two runs, one for each skinned graph.
    EXPECT_EQ(zuTestCountingCollapse::runs, 2);
    // The chain a(b(x)) shrinks to x, so the replaced root must have been written back into the
    // skin. In c(d y) the root has two children and `d` is a leaf, so nothing changes.
    EXPECT_EQ(shape(database->getSkinList()->get(0)->getSkinnedGraph()), "x");
    EXPECT_EQ(shape(database->getSkinList()->get(1)->getSkinnedGraph()), "c(d y)");
}

// ---- configuration from scripts ----------------------------------------------------------------

struct ConfigureCase {
    const char* name;
    const char* section; // keys of the pass's section
    bool configured;
    const char* printed; // part of the output
};
void PrintTo(const ConfigureCase& c, std::ostream* os) { *os << c.name; }

// A traversal must name an existing class that is also an item: zuGroup exists but is refused. The
// node type "zuGrop" is misspelt on purpose so that it matches no class.
const ConfigureCase kConfigureCases[] = {
    {"GroupsWithTheNodeTraversal", "nodeType = zuGroup\n", true, "(nodeType:zuGroup) "},
    {"TraversalNamingNoClass", "nodeType = zuGroup\ntraversalName = zuNoTraversal\n", false,
     "zuNoTraversal is not a traversal inheriting from zuItemBase\n"},
    {"TraversalNamingAClassThatIsNoItem", "nodeType = zuGroup\ntraversalName = zuGroup\n", false,
     "zuGroup is not a traversal inheriting from zuItemBase\n"},
    {"NodeTypeNamingNoClass", "nodeType = zuGrop\n", false, "(nodeType:zuGrop not found) "},
};

class CollapseConfigure : public testing::TestWithParam<ConfigureCase> {};

TEST_P(CollapseConfigure, FromTheScript)
{
    auto m = collapseManager();
    // The row's keys are appended to the text and so land in the last section, the one of the
    // pass.
    auto registry = script(std::string("[OPTIMIZE]\noptimizationCount = 1\nhierarchyCheck = false\n"
                                       "[OPTIMIZATION1]\nname = zuCollapseHierarchy\n") +
                           GetParam().section);
    m->getOptManager()->setRegistry(registry.get());
    Graph g("r(c(x))");
    zuSmartPointer<zuNode> root = g.root;
    std::string out = captured([&] { m->getOptManager()->apply(root, Qel::Core::zuOutsideLoads); });
    EXPECT_NE(out.find(GetParam().printed), std::string::npos) << out;
    // A pass that could not be configured is counted and not run, which is why the graph stays
    // r(c(x)) in those rows. When configured, `r` gives way to `c` and `c` to `x`.
    auto counts = m->getOptManager()->getLastRunCounts();
    EXPECT_EQ(counts.notConfigured, GetParam().configured ? 0 : 1);
    EXPECT_EQ(shape(root), GetParam().configured ? "x" : "r(c(x))");
}

INSTANTIATE_TEST_SUITE_P(Passes, CollapseConfigure, testing::ValuesIn(kConfigureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- flatten -----------------------------------------------------------------------------------

zuSmartPointer<Sg::zuAttrSet> attrSet(const char* name, int attrs)
{
    // Each attribute is a new material, so sets built here share no attribute objects.
    auto set = make<Sg::zuAttrSet>(name);
    for (int i = 0; i < attrs; ++i) set->appendAttr(zuAdopt(Qel::Attrs::zuMaterialAttr::_instantiate()));
    return set;
}

zuSmartPointer<zuFlattenHierarchy> flattenPass(zuDefaultManager* m)
{
    zuSmartPointer<zuOptBase> made = m->getOptInterface()->createOptBase("zuFlattenHierarchy");
    return zuSmartPointer<zuFlattenHierarchy>(zuFlattenHierarchy::dynamicCast(made.get()));
}

TEST(FlattenHierarchy, SplicesGroupsPushesSetsDownAndRestoresTheItems)
{
    auto m = collapseManager();
    zuItemInterface* items = m->getItemInterface();
    zuMetaObject* group = zuGroup::getClassMetaSafe();
    zuMetaObject* set = Sg::zuAttrSet::getClassMetaSafe();
    // The collapse items in use are noted first, because the flatten pass swaps in its own while
    // it runs. They belong to the manager, so any left behind would change how later collapse
    // passes behave.
    zuMetaObject* groupItem = items->getRegisteredItemBase("zuCollapseNode", group);
    zuMetaObject* setItem = items->getRegisteredItemBase("zuCollapseNode", set);

    Graph g("r(a g(h(x) y) s)");
    auto textured = attrSet("A", 2);
    for (const char* n : {"p", "q", "t"}) textured->appendChild(make<zuNode>(n));
    g.group("r")->appendChild(textured);
    auto flatten = flattenPass(m);
    ASSERT_TRUE(flatten);
    zuSmartPointer<zuNode> root = g.root;
    EXPECT_TRUE(flatten->apply(root));
    EXPECT_EQ(root.get(), g["r"]);
    // `g` and `h` vanish, and their leaves x and y go to the end of the root's list. The set with
    // three children becomes a node named A holding one set for each child, so every child keeps
    // its own set above it.
    EXPECT_EQ(shape(root), "r(a s A(A(p) A(q) A(t)) x y)");
    EXPECT_EQ(items->getRegisteredItemBase("zuCollapseNode", group), groupItem);
    EXPECT_EQ(items->getRegisteredItemBase("zuCollapseNode", set), setItem);
    // The root is kept in static state during the run. It has to be cleared afterwards so that no
    // later run sees it.
    EXPECT_EQ(zuFlattenNode::getFlattenRoot(), nullptr);
}

// The collapse the flatten pass runs is run for the flatten pass's load: a
// canceled load leaves the graph as it was.
TEST(FlattenHierarchy, TheCollapseItRunsStopsAtTheCancelOfItsLoad)
{
    auto m = collapseManager();
    auto flatten = flattenPass(m);
    ASSERT_TRUE(flatten);
    // The load is given the address of this flag, so the flag is declared first and outlives the
    // load.
    std::atomic<bool> cancel{true};
    Qel::Core::zuLoadContext load(Qel::Core::zuLoadContext::kUnbounded);
    load.setCancelFlag(&cancel);
    Graph g("r(a g(h(x) y))");
    zuSmartPointer<zuNode> root = g.root;
    EXPECT_FALSE(flatten->run(root, &load));
    EXPECT_EQ(shape(root), "r(a g(h(x) y))");
    // The same pass, load and graph are used again. Success now shows that the cancelled run left
    // nothing behind that blocks the next one.
    cancel = false;
    EXPECT_TRUE(flatten->run(root, &load));
    EXPECT_EQ(shape(root), "r(a x y)");
}

TEST(FlattenHierarchy, RootIsNeverCollapsedAndPhasesCanBeOff)
{
    auto m = collapseManager();
    auto flatten = flattenPass(m);
    ASSERT_TRUE(flatten);
    // A root with a parent outside the graph stays.
    Graph g("outer(r(g(x)))");
    // The pass is given the inner node `r`. It has one child, which would replace it in a plain
    // collapse pass, but here only `g` below it goes and `outer` keeps its link to `r`.
    zuSmartPointer<zuNode> root = g["r"];
    EXPECT_TRUE(flatten->apply(root));
    EXPECT_EQ(shape(g.root), "outer(r(x))");
    // A root attribute set with several children stays as well.
    auto top = attrSet("A", 1);
    top->appendChild(make<zuNode>("p"));
    top->appendChild(make<zuNode>("q"));
    zuSmartPointer<zuNode> setRoot = top;
    EXPECT_TRUE(flatten->apply(setRoot));
    // Below a root, a set with two children would be pushed down to each of them. As the root it
    // keeps both children directly.
    EXPECT_EQ(shape(setRoot), "A(p q)");
    // Both phases off: nothing changes.
    flatten->setFlattenGroup(false);
    flatten->setFlattenAttrSet(false);
    Graph h("r(g(x))");
    zuSmartPointer<zuNode> other = h.root;
    EXPECT_TRUE(flatten->apply(other));
    EXPECT_EQ(shape(other), "r(g(x))");
}

TEST(FlattenHierarchy, DeepChainIsFlattenedWithoutRecursion)
{
    auto m = collapseManager();
    auto root = make<zuGroup>("r");
    // A raw pointer is enough to walk down: each new group is held by its parent as soon as it is
    // appended, and the top is held by `root`.
    zuGroup* at = root;
    for (int i = 0; i < 2000; ++i) {
        auto next = make<zuGroup>("g");
        at->appendChild(next);
        at = next;
    }
    at->appendChild(make<zuNode>("x"));
    auto flatten = flattenPass(m);
    zuSmartPointer<zuNode> top = root;
    EXPECT_TRUE(flatten->apply(top));
    // Compared inside EXPECT_TRUE, so a failure does not print a string with up to 2000 nested
    // groups. The root stays even though one child is left.
    EXPECT_TRUE(shape(top) == "r(x)");
}

// ---- the picture stays ---------------------------------------------------------------------------

struct DrawCase {
    const char* name;
    std::vector<const char*> passes; // node classes to collapse in turn; "flatten" runs the flatten pass
    const char* counted;             // the class of which fewer nodes remain (null: any node)
};
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

// Counts with an open list instead of recursion. A null name counts every node. The type must
// match exactly, so objects of derived classes are left out, and a node with several parents is
// counted once for each path to it.
int countNodes(zuNode* root, const char* className)
{
    zuMetaObject* type = className ? zuMetaObject::findType(className) : nullptr;
    int n = 0;
    std::vector<zuNode*> open{root};
    while (!open.empty()) {
        zuNode* node = open.back();
        open.pop_back();
        n += !type || node->getType() == type ? 1 : 0;
        if (auto* g = zuGroup::dynamicCast(node))
            for (int i = 0; i < g->getChildCount(); ++i) open.push_back(g->getChild(i));
    }
    return n;
}

// The combined row runs the group step twice, so that the graph is searched for plain groups again
// after the transforms and sets have been treated.
const DrawCase kDrawCases[] = {
    {"Groups", {"zuGroup"}, "zuGroup"},
    {"Transforms", {"zuTransform"}, "zuTransform"},
    {"AttributeSets", {"zuAttrSet"}, "zuAttrSet"},
    {"GroupsTransformsAndAttrSets", {"zuGroup", "zuTransform", "zuAttrSet", "zuGroup"}, nullptr},
    {"Flatten", {"flatten"}, "zuGroup"},
};

class CollapseDraws : public testing::TestWithParam<DrawCase> {};

TEST_P(CollapseDraws, TheSameTrianglesWithTheSameState)
{
    auto m = collapseManager();
    SceneKit kit;
    zuSmartPointer<zuNode> root = kit.sampleScene();
    // Both the drawing and the count are taken first, because the passes change this same graph.
    const Drawing before = drawScene(root);
    const int nodesBefore = countNodes(root, GetParam().counted);
    for (const char* step : GetParam().passes) {
        if (std::string(step) == "flatten") {
            EXPECT_TRUE(flattenPass(m)->apply(root));
        } else {
            // A new pass is made for each step, while `root` carries the result, or a replaced
            // root, on to the next.
            auto pass = collapsePass(m, zuMetaObject::findType(step));
            EXPECT_TRUE(pass->apply(root)) << step;
        }
    }
    EXPECT_TRUE(drawsTheSame(before, drawScene(root)));
    // The picture would also stay the same if a pass did nothing. Requiring strictly fewer nodes
    // rules that out.
    EXPECT_LT(countNodes(root, GetParam().counted), nodesBefore);
}

INSTANTIATE_TEST_SUITE_P(Passes, CollapseDraws, testing::ValuesIn(kDrawCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace optest
