/*
 * Walks small graphs of named nodes and compares the names visited with the expected order, to pin
 * down what continue, prune, stop and the node selection do to a walk. The recording functions
 * read their orders from a Script and append names to it through the global gScript, which a test
 * sets before walking and clears before the script goes out of scope. The remaining tests cover
 * the function table shared by the class, the choice between user time and timer, a new
 * traversal's defaults, and the walk through switches and time switches.
 */
#include "sg_test.h"

namespace sgtest {
namespace {

// What the recording functions do at each node, by name.
struct Script {
    // A name missing from codes answers CONTINUE, and one missing from select is traversed, so a
    // case lists just its exceptions.
    std::map<std::string, ZU_TRAVERSAL_RETURN> codes;
    std::map<std::string, ZU_TRAVERSAL_SELECT_NODE_RETURN> select;
    std::string visited;
};
// Traversal functions are plain function pointers with no argument for test data, so the script
// reaches them through this global. They use it unchecked: walking with a recording function while
// it is null would crash.
Script* gScript = nullptr;

// The name is recorded before the code is looked up, so a node that prunes or stops still appears
// in the visited string.
ZU_TRAVERSAL_RETURN codeOf(zuObject* o)
{
    std::string name = static_cast<zuNode*>(o)->getName();
    if (!gScript->visited.empty()) gScript->visited += ' ';
    gScript->visited += name;
    auto it = gScript->codes.find(name);
    return it == gScript->codes.end() ? ZU_TRAVERSAL_CONTINUE : it->second;
}

ZU_TRAVERSAL_RETURN recordNode(zuTraversal*, zuObject* o) { return codeOf(o); }

// Any code but CONTINUE returns before the children are walked, which is how a group's own PRUNE
// or STOP keeps its subtree out of the record.
ZU_TRAVERSAL_RETURN recordGroup(zuTraversal* t, zuObject* o)
{
    ZU_TRAVERSAL_RETURN r = codeOf(o);
    return r != ZU_TRAVERSAL_CONTINUE ? r : zuTraverseGroup(t, o);
}

ZU_TRAVERSAL_SELECT_NODE_RETURN selectByName(zuTraversal*, zuNode* n)
{
    auto it = gScript->select.find(n->getName());
    return it == gScript->select.end() ? ZU_SELECT_NODE_TRAVERSE : it->second;
}

// A traversal with a table of its own, so the class table stays untouched.
zuSmartPointer<zuTraversal> recordingTraversal()
{
    zuSmartPointer<zuTraversal> t = make<zuTraversal>();
    zuSmartPointer<zuTraversalFunctionList> table = make<zuTraversalFunctionList>();
    zuTraversal::_setFunction(table, zuNode::getClassMetaSafe(), &recordNode);
    zuTraversal::_setFunction(table, zuGroup::getClassMetaSafe(), &recordGroup);
    t->setTraversalFunctions(table);
    t->setNodeSelectFunction(&selectByName);
    // Setting the function is not enough: a new traversal starts with selection switched off.
    t->setNodeSelectFunctionState(true);
    return t;
}

// In graph a name's children follow it in parentheses, and expected lists the visited names
// separated by single spaces.
struct WalkCase {
    const char* what;
    const char* graph;
    std::map<std::string, ZU_TRAVERSAL_RETURN> codes;
    std::map<std::string, ZU_TRAVERSAL_SELECT_NODE_RETURN> select;
    const char* expected;
};

constexpr auto C = ZU_TRAVERSAL_CONTINUE;
constexpr auto P = ZU_TRAVERSAL_PRUNE;
constexpr auto S = ZU_TRAVERSAL_STOP;
constexpr auto IGNORE = ZU_SELECT_NODE_IGNORE;
constexpr auto PASS = ZU_SELECT_NODE_PASS_THROUGH;

TEST(TraversalProtocol, VisitOrderOfSmallGraphs)
{
    // A PRUNE ends the sibling list it occurs in. When b prunes in r(g(a b c) d), c is skipped,
    // but the walk of g answers CONTINUE, so d is still visited. When the group function of g
    // itself prunes, the code reaches the list of r, and c after g is lost too. STOP passes
    // through every level. For pass-through, g is given a STOP that would end the walk if its
    // function ran, so reaching a, b and c shows that it did not.
    const WalkCase cases[] = {
        {"depth first, children in order", "r(a b(c d) e)", {}, {}, "r a b c d e"},
        {"prune on the 2nd of 3 skips the 3rd, not the parent's siblings",
         "r(g(a b c) d)",
         {{"b", P}},
         {},
         "r g a b d"},
        {"prune by a group skips its children and its later siblings",
         "r(a g(b) c)",
         {{"g", P}},
         {},
         "r a g"},
        {"stop deep in the graph ends the walk", "r(g(a h(b c) d) e)", {{"b", S}}, {}, "r g a h b"},
        {"continue is the default", "r(a(b) c)", {{"a", C}}, {}, "r a b c"},
        {"ignore skips the subgraph and goes on with the next sibling",
         "r(a g(b c) d)",
         {},
         {{"g", IGNORE}},
         "r a d"},
        {"pass-through visits the children without the group's function",
         "r(g(a b) c)",
         {{"g", S}},
         {{"g", PASS}},
         "r a b c"},
        {"stop under a pass-through group passes up", "r(g(a b) c)", {{"a", S}}, {{"g", PASS}}, "r a"},
        {"prune under a pass-through group stays inside it",
         "r(g(a b) c)",
         {{"a", P}},
         {{"g", PASS}},
         "r a c"},
        {"pass-through on a plain node runs its function", "r(a b)", {}, {{"a", PASS}}, "r a b"},
        {"ignoring the root visits nothing", "r(a)", {}, {{"r", IGNORE}}, ""},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        GraphText g(c.graph);
        Script script{c.codes, c.select, {}};
        gScript = &script;
        zuSmartPointer<zuTraversal> t = recordingTraversal();
        t->apply(g.root);
        EXPECT_EQ(script.visited, c.expected);
        // The script dies at the end of this iteration, so the pointer must not outlive it.
        gScript = nullptr;
    }
}

TEST(TraversalProtocol, DispatchAnswersTheNodeFunctionsCode)
{
    GraphText g("r(a(b) c)");
    Script script{{{"b", S}}, {}, {}};
    gScript = &script;
    zuSmartPointer<zuTraversal> t = recordingTraversal();
    EXPECT_EQ(t->dispatch(g.root), ZU_TRAVERSAL_STOP);
    // The visited string grows across walks unless it is cleared.
    script.visited.clear();
    script.codes = {{"c", P}};
    EXPECT_EQ(t->dispatch(g.root), ZU_TRAVERSAL_CONTINUE); // a group walk turns PRUNE into CONTINUE
    EXPECT_EQ(t->dispatch(g.byName["c"]), ZU_TRAVERSAL_PRUNE);
    // With the select function switched off it is not asked.
    script.select = {{"r", IGNORE}};
    // With selection on, ignoring r would leave the record empty; the full walk shows the function
    // was not consulted.
    t->setNodeSelectFunctionState(false);
    script.visited.clear();
    t->dispatch(g.root);
    EXPECT_EQ(script.visited, "r a b c");
    gScript = nullptr;
}

// A node class that registers after the traversal classes.
class tsLateGroup : public zuGroup {
    ZU_DECLARE_CLASS(tsLateGroup)
};
class tsLateNode : public zuNode {
    ZU_DECLARE_CLASS(tsLateNode)
};
ZU_CLASS(tsLateGroup, zuGroup, Qel::Core::ZU_CONCRETE)
ZU_CLASS(tsLateNode, zuNode, Qel::Core::ZU_CONCRETE)

TEST(TraversalProtocol, ClassTableCoversEveryNodeClassEarlierOrLater)
{
    Qel::libZUSg_zezRegister();
    // Fetched before the two late classes register, so their rows also check that this same list
    // answers for classes added afterwards.
    zuTraversalFunctionList* table = zuTraversal::_getTraversalFunctions();
    ASSERT_NE(table, nullptr);
    struct Row {
        zuMetaObject* type;
        zuTraversalFunction fn;
    };
    tsLateGroup::zezRegister();
    tsLateNode::zezRegister();
    // The late classes set no function of their own and are expected to get their parent's: the
    // group function for tsLateGroup, the node function for tsLateNode.
    const Row rows[] = {
        {zuNode::getClassMeta(), &zuTraverseNode},     {zuGroup::getClassMeta(), &zuTraverseGroup},
        {zuSwitch::getClassMeta(), &zuTraverseGroup},  {zuLod::getClassMeta(), &zuTraverseGroup},
        {zuSegment::getClassMeta(), &zuTraverseGroup}, {tsLateGroup::getClassMeta(), &zuTraverseGroup},
        {tsLateNode::getClassMeta(), &zuTraverseNode},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type->getName());
        EXPECT_GE(zuTraversal::getNodeHandle(r.type), 0);
        EXPECT_EQ(zuTraversal::_getFunction(table, r.type), r.fn);
    }
    // Classes that are not nodes get no handle.
    zuSmartPointer<zuTraversalFunctionList> mine = make<zuTraversalFunctionList>();
    // The count has to stay the same, since a class without a handle has no place in the list; its
    // handle is negative, while node classes have 0 or more.
    int before = mine->getCount();
    zuTraversal::_setFunction(mine, zuBitMask::getClassMetaSafe(), &zuTraverseNode);
    EXPECT_EQ(mine->getCount(), before);
    EXPECT_LT(zuTraversal::getNodeHandle(zuBitMask::getClassMeta()), 0);
}

TEST(TraversalProtocol, SetFunctionChangesTheSharedClassTableUnlessGivenOwn)
{
    Qel::libZUSg_zezRegister();
    GraphText g("r(a b)");
    Script script;
    gScript = &script;
    zuSmartPointer<zuTraversal> t1 = make<zuTraversal>();
    zuSmartPointer<zuTraversal> t2 = make<zuTraversal>();
    EXPECT_EQ(t1->getTraversalFunctions(), zuTraversal::_getTraversalFunctions());
    // Both traversals use the class table, so the change made through t1 shows in the walk of t2.
    // The group r is missing from the record because zuGroup keeps its own entry when zuNode's is
    // changed.
    t1->setFunction(zuNode::getClassMeta(), &recordNode);
    t2->apply(g.root);
    EXPECT_EQ(script.visited, "a b");
    // The table outlives this test. Left in place, recordNode would run in later walks with
    // gScript null.
    t1->setFunction(zuNode::getClassMeta(), &zuTraverseNode);
    gScript = nullptr;
}

TEST(TraversalProtocol, TimeIsTheUserTimeOrTheGlobalTimer)
{
    zuSmartPointer<zuTraversal> t = make<zuTraversal>();
    EXPECT_FALSE(t->getUserTimeState());
    t->setTime(5);
    int64_t a = t->getTime();
    int64_t b = t->getTime();
    EXPECT_NE(a, 5);
    // Two readings of the timer may be equal, so the check allows that and only rules out going
    // backwards.
    EXPECT_GE(b, a);
    t->setUserTimeState(true);
    // The 5 set earlier was kept while the timer was in use.
    EXPECT_EQ(t->getTime(), 5);
    t->setUserTimeState(false);
    EXPECT_GE(t->getTime(), b);
}

TEST(TraversalProtocol, NewTraversalStartsWithItsDefaults)
{
    zuSmartPointer<zuTraversal> t = make<zuTraversal>();
    EXPECT_FALSE(t->getNodeSelectFunctionState());
    EXPECT_EQ(t->getNodeSelectFunction(), nullptr);
    // The default user time, -1, shows only once user time is switched on.
    t->setUserTimeState(true);
    EXPECT_EQ(t->getTime(), -1);
}

} // namespace
} // namespace sgtest

namespace sgtest {
namespace {

TEST(SelectingTraversal, SwitchAndTimeSwitchVisitTheirSelectedChildren)
{
    Script script;
    gScript = &script;
    zuSmartPointer<zuTraversal> t = recordingTraversal();
    t->setNodeSelectFunctionState(false);
    // These functions replace recordGroup for the two classes and record nothing, so s and ts
    // never appear in the expected strings; only their selected children do.
    zuTraversal::_setFunction(t->getTraversalFunctions(), zuSwitch::getClassMetaSafe(),
                              &zuCommonTraverseSwitch);
    zuTraversal::_setFunction(t->getTraversalFunctions(), zuTimeSwitch::getClassMetaSafe(),
                              &zuCommonTraverseTimeSwitch);

    auto sw = make<zuSwitch>("s");
    for (const char* n : {"a", "b", "c", "d"}) sw->appendChild(make<zuNode>(n));
    auto ts = make<zuTimeSwitch>("ts");
    // The numbers are end times, not durations: t0 runs to 1 s and t1 to 2 s. A time of 2.5 s lies
    // past the last one and shows t0 again.
    ts->appendChild(make<zuNode>("t0"), 1.0);
    ts->appendChild(make<zuNode>("t1"), 2.0);
    auto root = make<zuGroup>("r");
    root->appendChild(sw);
    root->appendChild(ts);
    root->appendChild(make<zuNode>("z"));
    t->setUserTimeState(true);

    struct Case {
        const char* what;
        const char* mask;
        int64_t ns;
        std::map<std::string, ZU_TRAVERSAL_RETURN> codes;
        const char* expected;
    };
    // PRUNE from b skips c and d but lets the walk go on to ts and z. STOP from b or t1 ends the
    // whole walk, so z is missing.
    const Case cases[] = {
        {"nothing active, time switch started", "0000", 0, {}, "r t0 z"},
        {"active children in order", "1011", 1500000000, {}, "r a c d t1 z"},
        {"prune inside the switch", "1111", 2500000000, {{"b", ZU_TRAVERSAL_PRUNE}}, "r a b t0 z"},
        {"stop inside the switch", "1111", 0, {{"b", ZU_TRAVERSAL_STOP}}, "r a b"},
        {"stop from the time switch's child", "0000", 1200000000, {{"t1", ZU_TRAVERSAL_STOP}}, "r t1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The leftmost character belongs to child 0, so "1011" turns on a, c and d.
        for (unsigned i = 0; i < 4; ++i) sw->getChildMask()->setBit(i, c.mask[i] == '1');
        t->setTime(c.ns);
        script.visited.clear();
        script.codes = c.codes;
        t->apply(root);
        EXPECT_EQ(script.visited, c.expected);
    }
    gScript = nullptr;
}

} // namespace
} // namespace sgtest
