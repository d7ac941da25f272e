// Walking passes, replacing passes, visiting passes and the graph, field
// and derived-class iterators.
#include "opt_fixture.h"

#include <zusg/zuAttrSet.h>
#include <zusg/zuTransform.h>
#include <zusg/zuTransformSource.h>

namespace optest {
namespace {

using Qel::Sg::zuAttrSet;

// A visiting pass over groups: records the names it visits.
class zuTestVisitGroups : public zuOptVisitObject {
    ZU_DECLARE_CLASS(zuTestVisitGroups)
public:
    // Static, so that a test can read the record without access to the pass instance. It survives
    // from one run to the next and has to be cleared before use.
    static std::vector<std::string> seen;
    // The cast relies on getVisitedObjectMeta naming a class derived from zuNode; change the two
    // together.
    void visitor(zuObject* o) override { seen.emplace_back(static_cast<zuNode*>(o)->getName()); }
    zuMetaObject* getVisitedObjectMeta() override { return zuGroup::getClassMetaSafe(); }
    // The "<" and ">" marks put the calls before and after the visit into the same record, so
    // their order relative to the visits can be checked.
    void preVisit() override { seen.emplace_back("<"); }
    void postVisit() override { seen.emplace_back(">"); }
    bool configure(int) override { return true; }
};
std::vector<std::string> zuTestVisitGroups::seen;

// Replaces every node named "x*" by a group named "new".
class zuTestReplaceX : public zuOptReplaceNode {
    ZU_DECLARE_CLASS(zuTestReplaceX)
public:
    zuMetaObject* getNodeMeta() override { return zuNode::getClassMetaSafe(); }
    void replaceNode(zuSmartPointer<zuNode> node, zuSmartPointer<zuNode>& replacement) override
    {
        // Leaving replacement untouched keeps the node. The new name starts with n, so a walk that
        // meets the replacement again under another parent does not replace it a second time.
        if (node->getName()[0] == 'x') replacement = make<zuGroup>("new");
    }
    bool configure(int) override { return true; }
};

ZU_CLASS(zuTestVisitGroups, zuOptVisitObject, ZU_CONCRETE)
ZU_CLASS(zuTestReplaceX, zuOptReplaceNode, ZU_CONCRETE)

struct WalkCase {
    // One walk: the graph, the settings of the pass, and the node names expected in visiting
    // order, separated by spaces.
    const char* name;
    const char* graph;
    const char* firstNodeName; // "" for none
    const char* nodeType;      // "" for zuNode
    bool exactType;
    // Keyed by node name: the decision the walk pass gives when it visits that node. The rows with
    // an empty map show a walk that is neither pruned nor stopped.
    std::map<std::string, zuOptTraverseGraph::GRAPH_TRAVERSAL> decisions;
    const char* visits;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class WalkTable : public testing::TestWithParam<WalkCase> {};

TEST_P(WalkTable, DispatchesInPreOrder)
{
    const WalkCase& c = GetParam();
    auto manager = newManager();
    zuSmartPointer<zuOptBase> base = manager->getOptInterface()->createOptBase(zuStringRef("zuTestWalkPass"));
    auto* pass = static_cast<zuOptTraverseGraph*>(base.get());
    // The records and decisions are static and shared by the cases, so they are reset before this
    // case's decisions are set.
    zuTestWalkPass::resetRecords();
    zuTestWalkPass::decisionFor = c.decisions;
    // An empty string leaves the setting untouched, so those rows also test the default of the
    // pass.
    if (*c.firstNodeName) pass->setFirstNodeName(c.firstNodeName);
    if (*c.nodeType) pass->setNodeType(zuMetaObject::findType(c.nodeType));
    pass->setExactType(c.exactType);
    Graph g(c.graph);
    zuSmartPointer<zuNode> root = g.root;
    EXPECT_TRUE(pass->apply(root));
    std::string visits;
    for (auto& v : zuTestWalkPass::visits) visits += (visits.empty() ? "" : " ") + v;
    EXPECT_EQ(visits, c.visits);
    // Both calls are expected once in each row, including those that prune or stop. A stop chosen
    // by the pass is a normal end, unlike a cancellation, which skips the post call.
    EXPECT_EQ(zuTestWalkPass::preCount, 1);
    EXPECT_EQ(zuTestWalkPass::postCount, 1);
}

using GT = zuOptTraverseGraph;
// Points to note in the rows: the first node name has to match in full, so f2 does not start a
// walk at f. In f#2 the suffix only tells two nodes apart in the graph text, and both are visited
// as f. Once a first node is found, only its subtree is walked, which leaves out h and i. Pruning
// at a still visits a and goes on to c, while stopping at a drops c too.
const WalkCase kWalks[] = {
    {"EveryNode", "r(a(b) c)", "", "", true, {}, "r a b c"},
    {"FirstNodeDeep", "r(a(f(g) h) f2 i)", "f", "", true, {}, "f g"},
    {"FirstNodeTwice", "r(f(g) h f#2(k))", "f", "", true, {}, "f g f k"},
    {"LaterSiblingsOfTheFirstNodeSkipped", "r(a(n(b) m) c)", "n", "", true, {}, "n b"},
    {"ExactTypeSkipsDerived", "r(a(Wsw(b)) c)", "", "zuGroup", true, {}, "r a"},
    {"DerivedTypesWhenNotExact", "r(a(Wsw(b)) c)", "", "zuGroup", false, {}, "r a Wsw"},
    {"PruneOnRoot", "r(a b)", "", "", true, {{"r", GT::PRUNE_TREE}}, "r"},
    {"PruneOnAGroup", "r(a(b) c)", "", "", true, {{"a", GT::PRUNE_TREE}}, "r a c"},
    {"StopOnFirstChild", "r(a(b) c)", "", "", true, {{"a", GT::STOP_TRAVERSAL}}, "r a"},
    {"SharedNodeOncePerPath", "r(a(s) b(s))", "", "", true, {}, "r a s b s"},
};

INSTANTIATE_TEST_SUITE_P(Walk, WalkTable, testing::ValuesIn(kWalks),
                         [](const testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.name); });

TEST(Walk, ReplacingANodeUnderTwoParents)
{
    auto manager = newManager();
    zuTestReplaceX::zezRegister();
    // The list of passes is refreshed after the class is registered, so that createOptBase can
    // find it by name.
    manager->getOptInterface()->updateOptList();
    zuSmartPointer<zuOptBase> pass = manager->getOptInterface()->createOptBase(zuStringRef("zuTestReplaceX"));
    ASSERT_TRUE(pass);
    Graph g("r(p(a x b) q(x c))");
    // Holds the old node, which loses both parents in the pass and is examined afterwards.
    zuSmartPointer<zuNode> x = g["x"];
    zuSmartPointer<zuNode> root = g.root;
    EXPECT_TRUE(pass->apply(root));
    // The replacement takes the old position: index 1 in p(a x b) and index 0 in q(x c). Both
    // parents share one new node, hence its parent count of 2.
    zuNode* replacement = g.group("p")->getChild(1);
    ASSERT_NE(replacement, nullptr);
    EXPECT_STREQ(replacement->getName(), "new");
    EXPECT_EQ(g.group("q")->getChild(0), replacement);
    EXPECT_EQ(replacement->getParentCount(), 2);
    EXPECT_EQ(x->getParentCount(), 0);
    // Still three children, so the new node was put in place of x and not appended.
    EXPECT_EQ(g.group("p")->getChildCount(), 3);

    // The same node: nothing changes.
    zuOptReplaceNode::doReplaceNode(replacement, replacement);
    EXPECT_EQ(g.group("p")->getChild(1), replacement);
}

TEST(Walk, AParentThatRefusesTheNewNodeKeepsTheOldOne)
{
    Graph g("r(a b)");
    // A group cannot become its own child: r refuses r in place of a.
    zuOptReplaceNode::doReplaceNode(g["a"], g.root);
    // The refusal must not leave a gap: r keeps both children in order, and a still has its one
    // parent.
    EXPECT_EQ(g.group("r")->getChildCount(), 2);
    EXPECT_EQ(g.group("r")->getChild(0), g["a"]);
    EXPECT_EQ(g["a"]->getParentCount(), 1);
}

TEST(Walk, VisitorSeesEveryObjectOfItsClassOnce)
{
    auto manager = newManager();
    zuTestVisitGroups::zezRegister();
    manager->getOptInterface()->updateOptList();
    zuSmartPointer<zuOptBase> pass =
        manager->getOptInterface()->createOptBase(zuStringRef("zuTestVisitGroups"));
    ASSERT_TRUE(pass);
    zuTestVisitGroups::seen.clear();
    // r, a, b and s are groups, while n and m are plain nodes and are not visited. s hangs under
    // both a and b but has to appear once, unlike in a walking pass, which visits it once per
    // path.
    Graph g("r(a(s(n)) b(s) m)");
    zuSmartPointer<zuNode> root = g.root;
    EXPECT_TRUE(pass->apply(root));
    std::vector<std::string> seen = zuTestVisitGroups::seen;
    // The calls to front and back and the sort range below need both marks to be present.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), "<");
    EXPECT_EQ(seen.back(), ">");
    // The order of the visits is not part of the contract tested here, so the names between the
    // two marks are sorted before the comparison.
    std::sort(seen.begin() + 1, seen.end() - 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"<", "a", "b", "r", "s", ">"}));
    zuSmartPointer<zuNode> none;
    EXPECT_FALSE(pass->apply(none));
}

TEST(Walk, CancellationStopsTheWalkAndTheVisit)
{
    auto manager = newManager();
    zuSmartPointer<zuTestCancellingInterface> cancelling = make<zuTestCancellingInterface>();
    // The interface is replaced and the interfaced objects are set up again before the pass is
    // created, so that the pass works with the cancelling interface.
    manager->setOptInterface(cancelling);
    manager->setupAllInterfaced();
    cancelling->updateOptList();
    cancelling->setOptCancelState(true);
    zuTestWalkPass::resetRecords();
    zuSmartPointer<zuOptBase> walk = cancelling->createOptBase(zuStringRef("zuTestWalkPass"));
    Graph g("r(a b)");
    zuSmartPointer<zuNode> root = g.root;
    EXPECT_FALSE(walk->apply(root));
    // The cancel state is set before the walk starts, yet r and a are still visited; the walk ends
    // before it reaches b.
    EXPECT_EQ(zuTestWalkPass::visits, std::vector<std::string>({"r", "a"}));
    EXPECT_EQ(zuTestWalkPass::postCount, 0);
}

// ---- graph iterator ------------------------------------------------------------

TEST(GraphIterator, NextAndPreviousInPreOrder)
{
    Graph g("r(A(A1) B)");
    zuSmartPointer<zuIterateGraph> it = make<zuIterateGraph>();
    // begin returns the start node itself, so it goes in first and getNext supplies the rest.
    std::vector<zuNode*> forward{it->begin(g.root)};
    while (zuNode* n = it->getNext()) forward.push_back(n);
    EXPECT_EQ(names(forward), "r A A1 B");
    EXPECT_FALSE(it->isNotLast());

    it->begin(g.root);
    // Three steps from r: A, A1, B.
    it->getNext(), it->getNext(), it->getNext(); // at B
    // The depth counts the nodes on the path including the start, here r and B.
    EXPECT_EQ(it->getCurrentDepth(), 2u);
    std::vector<zuNode*> back;
    while (zuNode* n = it->getPrevious()) back.push_back(n);
    // B is missing because getPrevious moves before it returns, and r is present because a plain
    // backward walk does reach the start node.
    EXPECT_EQ(names(back), "A1 A r");

    Graph leaf("x");
    it->begin(leaf.root);
    EXPECT_EQ(it->getNext(), nullptr);
    EXPECT_FALSE(it->isNotLast());
}

TEST(GraphIterator, TypedSearches)
{
    Graph g("r(a(Wsw(b)) Sseg(c) d)");
    zuSmartPointer<zuIterateGraph> it = make<zuIterateGraph>();
    std::vector<zuNode*> groups;
    for (zuNode* n = it->beginOfType(g.root, zuGroup::getClassMetaSafe()); n;
         n = it->getNextOfType(zuGroup::getClassMetaSafe()))
        groups.push_back(n);
    // The start node counts when it matches, and derived group classes match too. The exact search
    // below drops Wsw and Sseg.
    EXPECT_EQ(names(groups), "r a Wsw Sseg");
    std::vector<zuNode*> exact;
    for (zuNode* n = it->beginOfExactType(g.root, zuGroup::getClassMetaSafe()); n;
         n = it->getNextOfExactType(zuGroup::getClassMetaSafe()))
        exact.push_back(n);
    EXPECT_EQ(names(exact), "r a");
    // Backward to exactly a group; the start node is never returned.
    it->begin(g.root);
    // getNext moves first and the comparison then looks at the new position, so the loop stops on
    // d, or at the end if d is not found.
    while (it->getNext() && it->getCurrent() != g["d"]) {}
    // Going back from d passes c, Sseg, b and Wsw before a. The derived groups are skipped, so the
    // backward typed search matches the exact class.
    EXPECT_EQ(it->getPreviousOfType(zuGroup::getClassMetaSafe()), g["a"]);
    EXPECT_EQ(it->getPreviousOfType(zuGroup::getClassMetaSafe()), nullptr);
}

TEST(GraphIterator, ReplaceCurrentNodeInBothParentsAndWalkIntoIt)
{
    Graph g("r(p(s) q(s))");
    Graph other("n(k)");
    zuSmartPointer<zuIterateGraph> it = make<zuIterateGraph>();
    it->begin(g.root);
    // The first arrival at s is through p, so the current path is r p s.
    while (it->getNext() && it->getCurrent() != g["s"]) {}
    EXPECT_TRUE(it->replaceCurrentNode(other.root));
    EXPECT_EQ(g.group("p")->getChild(0), other.root.get());
    EXPECT_EQ(g.group("q")->getChild(0), other.root.get());
    // The node now on the path has two parents, p and q.
    EXPECT_TRUE(it->hasInstanciatedNode());
    std::vector<zuNode*> rest;
    while (zuNode* n = it->getNext()) rest.push_back(n);
    // The walk continues into the new subtree: k below n under p, then q, and then n and k again
    // through the second parent.
    EXPECT_EQ(names(rest), "k q n k");
    EXPECT_FALSE(it->replaceCurrentNode(other.root)); // the walk is finished
}

TEST(GraphIterator, PathChecksAndModelView)
{
    Graph g("r(a(b(c)))");
    zuSmartPointer<zuIterateGraph> it = make<zuIterateGraph>();
    it->begin(g.root);
    while (it->getNext() && it->getCurrent() != g["c"]) {}
    EXPECT_TRUE(zuIterateGraph::validateHierarchy(it->getCurrentPath()));
    // Each node on the path r a b c has a single parent, so nothing on it is shared.
    EXPECT_FALSE(it->hasInstanciatedNode());
    EXPECT_FALSE(it->hasAnimatedTransform());
    zuMatrix44f identity;
    identity.makeIdentity();
    // Compared byte by byte: without a transform on the path the result has to be exactly the
    // identity, not merely close to it.
    EXPECT_EQ(std::memcmp(&identity, &static_cast<const zuMatrix44f&>(it->evaluateModelViewMatrix()),
                          sizeof(zuMatrix44f)),
              0);
    // An ancestor taken out of its parent breaks the path.
    g.group("a")->removeChild(g["b"]);
    // The iterator has not moved, so its path still lists b below a although the graph no longer
    // does.
    EXPECT_FALSE(zuIterateGraph::validateHierarchy(it->getCurrentPath()));
}

TEST(GraphIterator, TransformsAlongThePath)
{
    registerTestClasses();
    auto outer = make<Qel::Sg::zuTransform>("outer");
    auto inner = make<Qel::Sg::zuTransform>("inner");
    auto leaf = make<zuNode>("leaf");
    zuMatrix44f a, b;
    a.makeIdentity();
    b.makeIdentity();
    float* pa = reinterpret_cast<float*>(&a);
    float* pb = reinterpret_cast<float*>(&b);
    // The translation and the scale do not commute: element 12 of the product is 1 in one order
    // and 2 in the other, so a swapped multiplication fails the comparison.
    pa[12] = 1.f; // one translation
    pb[0] = 2.f;  // one scale
    outer->setMatrix(&a);
    inner->setMatrix(&b);
    outer->appendChild(inner);
    inner->appendChild(leaf);
    zuSmartPointer<zuIterateGraph> it = make<zuIterateGraph>();
    it->begin(outer);
    it->getNext(), it->getNext();
    // Each transform's matrix multiplies the result so far from the left.
    zuMatrix44f expected;
    expected.multiply(b, a);
    zuMatrix44f got = it->evaluateModelViewMatrix();
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
    EXPECT_FALSE(it->hasAnimatedTransform());
    inner->setTransformSource(make<Qel::Sg::zuTransformSequence1_5>());
    EXPECT_TRUE(it->hasAnimatedTransform());
    // The animation source stays attached. A transform aimed at a texture matrix does not move the
    // geometry, so it no longer counts as animated.
    inner->setTarget(Qel::Sg::zuTransform::TEXTURE_MATRIX_0);
    EXPECT_FALSE(it->hasAnimatedTransform());
}

TEST(GraphIterator, AttributeStackOfThePath)
{
    registerTestClasses();
    zuSmartPointer<zuAttrSet> outer = make<zuAttrSet>("outer");
    zuSmartPointer<zuAttrSet> inner = make<zuAttrSet>("inner");
    zuSmartPointer<zuNode> leaf = make<zuNode>("leaf");
    auto t1 = zuAdopt(Qel::Attrs::zuDisplayListAttr::_instantiate());
    auto t2 = zuAdopt(Qel::Attrs::zuDisplayListAttr::_instantiate());
    auto other = make<Qel::Attrs::zuTextureAttr>();
    outer->appendAttr(t1);
    outer->appendAttr(other);
    inner->appendAttr(t2);
    outer->appendChild(inner);
    inner->appendChild(leaf);
    zuSmartPointer<zuIterateAttr> it = make<zuIterateAttr>();
    it->begin(outer);
    it->getNext(), it->getNext(); // at leaf
    EXPECT_TRUE(it->validateAttrStack());
    // Three attributes lie on the path but they have two types, display list and texture, and
    // there is one stack per type.
    EXPECT_EQ(it->getAttrTypeCount(), 2u);
    zuMetaObject* listType = Qel::Attrs::zuDisplayListAttr::getClassMetaSafe();
    // The innermost attribute of a type is on top: t2 from inner covers t1 from outer.
    EXPECT_EQ(it->getTopAttr(listType), t2.get());
    ASSERT_NE(it->getAttrs(listType), nullptr);
    EXPECT_EQ(it->getAttrs(listType)->getCount(), 2);
    EXPECT_EQ(it->getTopAttr(zuGroup::getClassMetaSafe()), nullptr);
    // A geometry is not an attribute set of exactly zuAttrSet: at inner, only
    // outer's attributes count.
    it->getPrevious();
    // The stacks are rebuilt for the current position by this call, so it comes after each move
    // and before the stacks are read.
    EXPECT_TRUE(it->validateAttrStack());
    EXPECT_EQ(it->getTopAttr(listType), t1.get());
    // A broken path: empty stacks and false.
    it->getNext();
    // The iterator is back at leaf, and its path still runs through the link between outer and
    // inner that is cut here.
    outer->removeChild(inner.get());
    EXPECT_FALSE(it->validateAttrStack());
    // The stacks found earlier are dropped, so no attribute of the old path can be read after a
    // failed check.
    EXPECT_EQ(it->getAttrTypeCount(), 0u);
}

// ---- field and derived-class iterators ----------------------------------------------

TEST(FieldIterator, WalksFieldsAndKinds)
{
    registerTestClasses();
    zuSmartPointer<zuIterateField> it = make<zuIterateField>();
    zuMetaObject* type = zuTestFieldsPass::getClassMetaSafe();
    int total = type->getMetaFieldCount();
    ASSERT_NE(it->begin(type), nullptr);
    // begin has already returned the first field, so the count starts at 1.
    int steps = 1;
    while (it->next()) ++steps;
    EXPECT_EQ(steps, total);
    EXPECT_EQ(it->getCurrent(), nullptr);
    EXPECT_FALSE(it->isNotLast());

    it->begin(type);
    // Stepping back from the first field gives null, and isNotFirst turns false.
    EXPECT_EQ(it->getPrevious(), nullptr);
    EXPECT_FALSE(it->isNotFirst());

    // The six interface references, then _configuration: the object references in order.
    std::vector<std::string> refs;
    for (zuMetaField* f = it->beginOfType(type, Qel::Core::zuFieldKind::ObjectRef); f;
         f = it->getNextOfType(Qel::Core::zuFieldKind::ObjectRef))
        refs.emplace_back(f->getName());
    EXPECT_EQ(refs, (std::vector<std::string>{"_optInterface", "_itemInterface", "_listenerInterface",
                                              "_messageInterface", "_lockInterface", "_logInterface",
                                              "_configuration"}));
    // Past the last field, backward: the last object reference, then the one before.
    EXPECT_STREQ(it->getPreviousOfType(Qel::Core::zuFieldKind::ObjectRef)->getName(), "_configuration");
    // Each backward search starts before the current field, so repeating the call moves on and
    // does not return _configuration twice.
    EXPECT_STREQ(it->getPreviousOfType(Qel::Core::zuFieldKind::ObjectRef)->getName(), "_logInterface");
}

TEST(DerivedIterator, WalksTheDerivedClasses)
{
    registerTestClasses();
    zuSmartPointer<zuIterateDerived> it = make<zuIterateDerived>();
    std::vector<std::string> derived;
    for (zuMetaObject* t = it->begin(zuOptTraverseGraph::getClassMetaSafe()); t; t = it->getNext())
        derived.emplace_back(t->getName());
    // Only membership is checked, neither order nor number, so registering further derived classes
    // does not break the test. Indirectly derived classes count as well, if a listed class has a
    // base in between.
    for (const char* n : {"zuOptReplaceNode", "zuTestWalkPass", "zuTestFailingPass"})
        EXPECT_NE(std::find(derived.begin(), derived.end(), n), derived.end()) << n;
    // The class itself is not part of its own walk, so one without derived classes gives null at
    // once.
    EXPECT_EQ(it->begin(zuTestFailingPass::getClassMetaSafe()), nullptr);
}

} // namespace
} // namespace optest
