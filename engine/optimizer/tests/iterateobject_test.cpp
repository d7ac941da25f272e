// The object iterator over graphs built in code, and the pass base's road
// through animation databases.
#include "opt_fixture.h"

namespace optest {

using Qel::Core::zuObject;
using Qel::Sg::zuNodeList;

namespace {

struct Walk {
    zuSmartPointer<zuDefaultManager> manager = newManager();
    zuSmartPointer<zuIterateObject> it = make<zuIterateObject>();
    explicit Walk(bool visitOnce = true, const char* traversal = "zuNodeTraversal")
    {
        it->setItemInterface(manager->getItemInterface());
        it->setTraversalName(traversal);
        it->setVisitOnce(visitOnce);
    }
    static std::string nameOf(zuObject* o)
    {
        auto* n = zuNode::dynamicCast(o);
        return n ? n->getName() : (o ? o->getType()->getName() : "-");
    }
    // Names of the objects from `first` to the end of the walk.
    std::string rest(zuObject* first)
    {
        std::string out = first ? nameOf(first) : "";
        while (zuObject* o = it->getNext()) out += " " + nameOf(o);
        return out;
    }
    std::string all(zuObject* root) { return rest(it->begin(root)); }
};

// A node traversal listing a group's children last first; never scanned,
// swapped in by the test in place of the library's own.
class zuTestReversedTraversal : public zuNodeTraversal {
    ZU_DECLARE_CLASS(zuTestReversedTraversal)
public:
    bool getRegisterInterface() override { return false; }
    zuSmartPointer<zuParameterSet> getChildList(zuParameterSet* input) override
    {
        zuSmartPointer<zuParameterSet> out = zuNodeTraversal::getChildList(input);
        std::vector<zuSmartPointer<zuNode>> children;
        for (int i = _childList->getCount() - 1; i >= 0; --i) children.emplace_back(_childList->get(i));
        _childList->removeAll();
        for (const auto& child : children) _childList->append(child);
        return out;
    }
};
ZU_CLASS(zuTestReversedTraversal, zuNodeTraversal, ZU_CONCRETE)

} // namespace

struct WalkCase {
    const char* label;
    const char* graph;
    bool visitOnce;
    const char* expected;
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.label; }

class ObjectIteratorWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(ObjectIteratorWalk, GivesObjectsInPreOrder)
{
    Walk w(GetParam().visitOnce);
    Graph g(GetParam().graph);
    EXPECT_EQ(w.all(g.root), GetParam().expected);
    EXPECT_FALSE(w.it->isNotLast());
    EXPECT_EQ(w.it->getCurrent(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Items, ObjectIteratorWalk,
    testing::Values(WalkCase{"Tree", "r(a b(c d) e)", true, "r a b c d e"},
                    WalkCase{"LeafRoot", "r", true, "r"},
                    WalkCase{"SharedVisitedOnce", "r(a(s(x)) b(s) c)", true, "r a s x b c"},
                    WalkCase{"SharedVisitedTwice", "r(a(s(x)) b(s) c)", false, "r a s x b s x c"},
                    WalkCase{"SharedUnderOneParentTwice", "r(s(x) s)", true, "r s x"}),
    [](const testing::TestParamInfo<WalkCase>& info) { return info.param.label; });

TEST(ObjectIterator, ReplacingALeafWalksTheNewObjectsChildren)
{
    Walk w;
    Graph g("r(a b)");
    Graph other("n(c d)");
    ASSERT_EQ(w.it->begin(g.root), g.root.get());
    ASSERT_EQ(w.it->getNext(), g["a"]);
    EXPECT_TRUE(w.it->isNotFirst());
    EXPECT_TRUE(w.it->replaceCurrent(other.root));
    EXPECT_EQ(w.it->getCurrent(), other.root.get());
    EXPECT_EQ(w.it->getFirst(), g.root.get());
    EXPECT_EQ(w.rest(w.it->getNext()), "c d b");
    // Only the iterator's lists changed: the graph still holds a.
    EXPECT_EQ(g.group("r")->getChild(0), g["a"]);
}

struct RemoveCase {
    const char* label;
    bool visitOnce;
    const char* expected;
};
void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.label; }

class ObjectIteratorRemove : public testing::TestWithParam<RemoveCase> {};

// Removing the middle sibling: with visit-once the walk goes on with the
// next sibling, without it starts again at the parent's first child.
TEST_P(ObjectIteratorRemove, MiddleSiblingContinuesAsTheFlagSays)
{
    Walk w(GetParam().visitOnce);
    Graph g("r(a b(x) c)");
    w.it->begin(g.root);
    w.it->getNext();
    ASSERT_EQ(w.it->getNext(), g["b"]);
    EXPECT_TRUE(w.it->replaceCurrent(nullptr));
    EXPECT_EQ(w.it->getCurrent(), g.root.get());
    EXPECT_EQ(w.rest(w.it->getNext()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Items, ObjectIteratorRemove,
                         testing::Values(RemoveCase{"VisitOnce", true, "c"},
                                         RemoveCase{"VisitAgain", false, "a c"}),
                         [](const testing::TestParamInfo<RemoveCase>& info) { return info.param.label; });

TEST(ObjectIterator, AnItemSwappedInForTheOwnTraversalIsAsked)
{
    zuTestReversedTraversal::zezRegister();
    Walk w;
    Graph g("r(a b(c d) e)");
    zuItemInterface* items = w.manager->getItemInterface();
    ASSERT_NE(items->getRegisteredItemBase("zuNodeTraversal", zuGroup::getClassMetaSafe()), nullptr);
    items->setRegisteredItemBase("zuNodeTraversal", zuGroup::getClassMetaSafe(),
                                 zuTestReversedTraversal::getClassMetaSafe());
    EXPECT_EQ(w.all(g.root), "r e b d c a");
}

// A registration changed in the middle of a walk holds for the objects
// entered after it.
TEST(ObjectIterator, AnItemSwappedInDuringTheWalkListsTheNextObjects)
{
    zuTestReversedTraversal::zezRegister();
    Walk w;
    Graph g("r(a b(c d) e)");
    zuItemInterface* items = w.manager->getItemInterface();
    w.it->begin(g.root);
    zuObject* a = w.it->getNext();
    items->setRegisteredItemBase("zuNodeTraversal", zuGroup::getClassMetaSafe(),
                                 zuTestReversedTraversal::getClassMetaSafe());
    EXPECT_EQ(w.rest(a), "a b d c e");
}

// A comb 3,000 deep: every group holds the next group, then a leaf. The
// walk goes down the whole spine before the leaves; removing a group half
// way down drops its subtree and the walk climbs back over the leaves.
TEST(ObjectIterator, DeepCombWalksInPreOrderAndAfterARemoval)
{
    constexpr int kDepth = 3000;
    std::vector<zuSmartPointer<zuGroup>> spine;
    std::vector<zuSmartPointer<zuNode>> leaves;
    for (int i = 0; i < kDepth; ++i) spine.push_back(make<zuGroup>());
    for (int i = 0; i + 1 < kDepth; ++i) {
        leaves.push_back(make<zuNode>());
        spine[size_t(i)]->appendChild(spine[size_t(i) + 1]);
        spine[size_t(i)]->appendChild(leaves.back());
    }
    for (int removedAt : {-1, kDepth / 2}) {
        SCOPED_TRACE(removedAt);
        Walk w;
        std::vector<zuObject*> expected;
        const int reached = removedAt < 0 ? kDepth : removedAt + 1;
        for (int i = 0; i < reached; ++i) expected.push_back(spine[size_t(i)].get());
        for (int i = reached - 1; i-- > 0;) expected.push_back(leaves[size_t(i)].get());
        std::vector<zuObject*> seen;
        for (zuObject* o = w.it->begin(spine[0]); o; o = w.it->getNext()) {
            seen.push_back(o);
            if (removedAt > 0 && o == spine[size_t(removedAt)].get()) {
                ASSERT_TRUE(w.it->replaceCurrent(nullptr));
            }
        }
        EXPECT_EQ(seen, expected);
        // The graph itself is untouched.
        EXPECT_EQ(spine[size_t(kDepth / 2)]->getChildCount(), 2);
    }
}

// The parent took the current object's children at its end and let the
// object go (as a collapse does): the walk goes on with the parent's next
// child, then the children; a parent that changed otherwise is listed again.
TEST(ObjectIterator, LeavingAParentThatTookTheChildrenWalksThemLast)
{
    for (bool extra : {false, true}) {
        SCOPED_TRACE(extra ? "parent listed again" : "parent list edited");
        Walk w;
        Graph g("r(a b(c d) e) x");
        w.it->begin(g.root);
        w.it->getNext();
        ASSERT_EQ(w.it->getNext(), g["b"]);
        zuSmartPointer<zuNodeList> moved = make<zuNodeList>();
        moved->append(g["c"]);
        moved->append(g["d"]);
        zuGroup* r = g.group("r");
        r->appendChild(g["c"]);
        r->appendChild(g["d"]);
        if (extra) r->appendChild(g["x"]);
        r->removeChild(g["b"]);
        w.it->leaveCurrentMovingChildren(moved);
        EXPECT_EQ(w.it->getCurrent(), g.root.get());
        EXPECT_EQ(w.rest(w.it->getNext()), extra ? "e c d x" : "e c d");
    }
}

TEST(ObjectIterator, RemovingOrReplacingTheRoot)
{
    Walk w;
    Graph g("r(a)");
    w.it->begin(g.root);
    EXPECT_TRUE(w.it->replaceCurrent(nullptr));
    EXPECT_FALSE(w.it->isNotLast());
    EXPECT_EQ(w.it->getNext(), nullptr);
    EXPECT_FALSE(w.it->replaceCurrent(nullptr));

    Graph other("n(c)");
    w.it->begin(g.root);
    EXPECT_TRUE(w.it->replaceCurrent(other.root));
    EXPECT_EQ(w.it->getFirst(), other.root.get());
    EXPECT_EQ(w.rest(w.it->getNext()), "c");
}

TEST(ObjectIterator, TypedSearchesAndMissingTraversals)
{
    Walk w;
    Graph g("r(a W(b) c)");
    zuObject* sw = w.it->beginOfType(g.root, Qel::Sg::zuSwitch::getClassMetaSafe());
    EXPECT_EQ(sw, g["W"]);
    EXPECT_EQ(w.it->beginOfType(g.root, zuGroup::getClassMetaSafe()), g.root.get());
    EXPECT_EQ(w.it->beginOfExactType(g.root, zuNode::getClassMetaSafe()), g["a"]);
    EXPECT_EQ(w.it->getNextOfExactType(zuNode::getClassMetaSafe()), g["b"]);
    EXPECT_EQ(w.it->getNextOfType(Qel::Sg::zuSegment::getClassMetaSafe()), nullptr);
    EXPECT_FALSE(w.it->isNotLast());

    // No item of that name: the walk does not start.
    Walk missing(true, "zuNoSuchTraversal");
    EXPECT_EQ(missing.it->begin(g.root), nullptr);
    EXPECT_EQ(missing.it->getNext(), nullptr);
    EXPECT_EQ(missing.it->begin(nullptr), nullptr);
}

// The default object traversal follows every reference of every field;
// visit-once keeps it from going round the interfaces' references to each
// other, and every object comes once.
TEST(ObjectIterator, ObjectTraversalEndsOnObjectsThatReferToEachOther)
{
    Walk w(true, "zuObjectTraversal");
    EXPECT_STREQ(w.it->getTraversalName(), "zuObjectTraversal");
    std::vector<zuObject*> seen;
    for (zuObject* o = w.it->begin(w.manager); o; o = w.it->getNext()) {
        seen.push_back(o);
        ASSERT_LT(seen.size(), 10000u);
    }
    for (zuObject* expected : std::initializer_list<zuObject*>{
             w.manager->getItemInterface(), w.manager->getLogInterface(), w.manager->getLockInterface()})
        EXPECT_EQ(std::count(seen.begin(), seen.end(), expected), 1) << expected->getType()->getName();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    auto fresh = make<zuIterateObject>();
    EXPECT_STREQ(fresh->getTraversalName(), "zuObjectTraversal");
    EXPECT_TRUE(fresh->getVisitOnce());
}

// ---- animation databases -----------------------------------------------------------------------

TEST(AnimationDatabasePass, AppliesToEverySkinItAccepts)
{
    auto m = newManager();
    auto database = make<Qel::Sg::zuAnimationDatabase>("db");
    Graph refused("a(Sseg)");
    Graph accepted("b(c)");
    for (zuNode* graph : {refused.root.get(), accepted.root.get(), static_cast<zuNode*>(nullptr)}) {
        auto skin = make<Qel::Sg::zuSkin>();
        skin->setSkinnedGraph(graph);
        database->getSkinList()->append(skin);
    }
    zuSmartPointer<zuOptBase> pass = m->getOptInterface()->createOptBase("zuTestNewRootPass");
    ASSERT_TRUE(pass);
    EXPECT_TRUE(pass->canOptimize(database.get()));
    std::string printed;
    bool applied = false;
    pass->setVerbose();
    printed = captured([&] { applied = pass->applyInfo(database); });
    EXPECT_TRUE(applied);
    EXPECT_EQ(printed, "The optimization doesn't support zuSegment\n");
    auto* skins = database->getSkinList();
    EXPECT_EQ(skins->get(0)->getSkinnedGraph(), refused.root.get());
    zuNode* stored = skins->get(1)->getSkinnedGraph();
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored->getName(), "newRoot");
    EXPECT_EQ(zuGroup::dynamicCast(stored)->getChild(0), accepted.root.get());
    EXPECT_EQ(skins->get(2)->getSkinnedGraph(), nullptr);

    // A database without skins is done at once; a failing pass fails it.
    EXPECT_TRUE(pass->applyInfo(make<Qel::Sg::zuAnimationDatabase>("empty")));
    zuSmartPointer<zuOptBase> failing = m->getOptInterface()->createOptBase("zuTestFailingPass");
    EXPECT_FALSE(failing->applyInfo(database));
    EXPECT_FALSE(pass->canOptimize(static_cast<Qel::Core::zuInfo*>(make<Qel::Core::zuInfo>("other").get())));
}

} // namespace optest
