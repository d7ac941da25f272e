/*
 * Checks that editing a scene graph keeps its redundant records in agreement: child lists, parent
 * lists, reference counts, propagated flags and the child masks of switches. Small node classes
 * with overridden hooks provoke refusals and flag propagation, and helpers turn parents, children
 * and mask bits into values that compare directly. The removal tests apply the same edit in two
 * ways to twin graphs and compare the resulting states. Later tests cover named search, repair
 * after a file read, transforms and the bit mask on its own.
 */
#include "sg_test.h"

namespace sgtest {
namespace {

// A node class that refuses every parent, and one that carries a flag of
// its own (as lights and transforms do).
class tsRefusing : public zuNode {
    ZU_DECLARE_CLASS(tsRefusing)
public:
    // Refusing the parent makes the group's append and insert fail, which lets a test check that
    // the group backs out without keeping the child.
    bool addParent(zuNode*) override { return false; }
};
class tsInherent : public zuNode {
    ZU_DECLARE_CLASS(tsInherent)
public:
    // The flag belongs to the class, so a new node carries it without any setFlags call and passes
    // it to the groups it is added to.
    unsigned int getInherantFlags() override { return zuNode::HAS_TRANSFORM; }
};
class tsInherentGroup : public zuGroup {
    ZU_DECLARE_CLASS(tsInherentGroup)
public:
    // Lets a test tell a flag a group owns from one it merely received from a child: removing the
    // child may withdraw only the latter.
    unsigned int getInherantFlags() override { return zuNode::HAS_TRANSFORM; }
};
ZU_CLASS(tsRefusing, zuNode, Qel::Core::ZU_CONCRETE)
ZU_CLASS(tsInherent, zuNode, Qel::Core::ZU_CONCRETE)
ZU_CLASS(tsInherentGroup, zuGroup, Qel::Core::ZU_CONCRETE)

std::vector<zuNode*> parentsOf(zuNode* n)
{
    std::vector<zuNode*> v;
    // Entries come out in list order with duplicates kept, so a group that holds the node twice
    // appears twice.
    for (int i = 0; i < n->getParentCount(); ++i) v.push_back(n->getParent(i));
    return v;
}

std::vector<std::string> childNames(zuGroup* g)
{
    std::vector<std::string> v;
    for (int i = 0; i < g->getChildCount(); ++i) v.push_back(g->getChild(i)->getName());
    return v;
}

TEST(ChildManagement, AppendInsertRemoveKeepParentListsInStep)
{
    auto g = make<zuGroup>("g");
    auto a = make<zuNode>("a"), b = make<zuNode>("b"), c = make<zuNode>("c");
    // appendChild returns the new child count, while insertChild reports just success or failure.
    // The lookup and removal by pointer below return the place instead: c is found at 2, and is
    // removed from 1 once b is gone.
    EXPECT_EQ(g->appendChild(a), 1);
    EXPECT_EQ(g->appendChild(c), 2);
    EXPECT_TRUE(g->insertChild(1, b));
    EXPECT_EQ(childNames(g), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(parentsOf(b), (std::vector<zuNode*>{g.get()}));
    // One reference is the local variable's, the other the group's.
    EXPECT_EQ(b->getRefCount(), 2);
    EXPECT_EQ(g->getChild(c.get()), 2);
    EXPECT_TRUE(g->hasChildren());

    // Removal by index hands the node back, and holding it in a smart pointer keeps it alive
    // whatever other references remain.
    zuSmartPointer<zuNode> removed = g->removeChild(1);
    EXPECT_EQ(removed.get(), b.get());
    EXPECT_EQ(b->getParentCount(), 0);
    EXPECT_EQ(g->removeChild(c.get()), 1);
    EXPECT_EQ(c->getParentCount(), 0);
    EXPECT_EQ(childNames(g), (std::vector<std::string>{"a"}));
}

TEST(ChildManagement, RefusedNullAndOutOfRangeLeaveTheGroupUnchanged)
{
    auto g = make<zuGroup>("g");
    auto a = make<zuNode>("a");
    auto refusing = make<tsRefusing>("r");
    g->appendChild(a);
    EXPECT_EQ(g->appendChild(nullptr), -1);
    EXPECT_EQ(g->appendChild(refusing), -1);
    // A group cannot become its own child, which would make a cycle in the graph.
    EXPECT_EQ(g->appendChild(g.get()), -1);
    EXPECT_FALSE(g->insertChild(0, nullptr));
    EXPECT_FALSE(g->insertChild(0, refusing));
    // The group has one child, so place 2 lies beyond the end.
    EXPECT_FALSE(g->insertChild(2, make<zuNode>("far")));
    EXPECT_FALSE(g->insertChild(-1, make<zuNode>("neg")));
    EXPECT_FALSE(g->removeChild(1));
    EXPECT_FALSE(g->removeChild(-1));
    EXPECT_EQ(g->removeChild(refusing.get()), -1);
    EXPECT_EQ(g->getChild(5), nullptr);
    EXPECT_EQ(childNames(g), (std::vector<std::string>{"a"}));
    // The count is back to the local reference alone: a refused child must not stay referenced by
    // the group.
    EXPECT_EQ(refusing->getRefCount(), 1);
}

TEST(ChildManagement, SharedChildHasOneParentEntryPerPlace)
{
    auto g = make<zuGroup>("g"), h = make<zuGroup>("h");
    auto a = make<zuNode>("a");
    EXPECT_EQ(g->appendChild(a), 1);
    EXPECT_EQ(g->appendChild(a), 2);
    h->appendChild(a);
    EXPECT_EQ(a->getParentCount(), 3);
    EXPECT_FALSE(a->isTransformable());
    EXPECT_FALSE(g->isTransformable()); // a child is not transformable
    // Removal by pointer takes the first place and returns its index, 0. Just one of the two
    // entries for g leaves the parent list, so g and h remain.
    EXPECT_EQ(g->removeChild(a.get()), 0);
    EXPECT_EQ(g->getChildCount(), 1);
    EXPECT_EQ(parentsOf(a), (std::vector<zuNode*>{g.get(), h.get()}));
    h->removeChild(a.get());
    // With a single parent left, the node may be transformed again, and so may the group that
    // holds it. While it was shared, a transform through one parent would also have moved it for
    // the other.
    EXPECT_TRUE(a->isTransformable());
    EXPECT_TRUE(g->isTransformable());
}

// Removing marked children at once leaves what removing them one by one
// leaves: the same children in order, parent lists, references and flags.
struct RemoveMarkedCase {
    const char* name;
    // One mark per place, not per child. The vector may be shorter than the child list, which
    // leaves the rest unmarked, or longer, where the surplus is ignored.
    std::vector<bool> marked;
    // Counts places, so removing both places of the shared child gives 2.
    int removed;
};
void PrintTo(const RemoveMarkedCase& c, std::ostream* os) { *os << c.name; }

class RemoveMarked : public ::testing::TestWithParam<RemoveMarkedCase> {
protected:
    // root(g(a t a b u)), with a held twice, b also held by `other`, and t
    // and u carrying a propagated flag.
    struct Scene {
        zuSmartPointer<zuGroup> root = make<zuGroup>("root"), g = make<zuGroup>("g"),
                                other = make<zuGroup>("o");
        zuSmartPointer<zuNode> a = make<zuNode>("a"), b = make<zuNode>("b");
        zuSmartPointer<zuNode> t = make<tsInherent>("t"), u = make<tsInherent>("u");
        Scene()
        {
            // Linking g to root first means the flags of t and u have to travel through g to reach
            // root as the children are added.
            root->appendChild(g);
            for (zuNode* n : {a.get(), t.get(), a.get(), b.get(), u.get()}) g->appendChild(n);
            other->appendChild(b);
        }
        // Puts everything a removal can disturb into one string: child order, reference counts,
        // the order of each parent list, and the flags of both g and root. Two scenes hold
        // different objects, so they are compared by names and counts rather than by pointers.
        std::string state() const
        {
            std::string s;
            for (const std::string& n : childNames(g)) s += n + " ";
            for (zuNode* n : {a.get(), b.get(), t.get(), u.get()}) {
                s += std::string("| ") + n->getName() + " refs " + std::to_string(n->getRefCount()) +
                     " parents";
                for (zuNode* p : parentsOf(n)) s += std::string(" ") + p->getName();
            }
            s += " | flags " + std::to_string(g->getFlags()) + " " + std::to_string(root->getFlags());
            return s;
        }
    };
};

TEST_P(RemoveMarked, MatchesRemovingOneByOne)
{
    const RemoveMarkedCase& c = GetParam();
    Scene together, apart;
    EXPECT_EQ(together.g->removeChildren(c.marked), c.removed);
    // Going from the highest place down keeps the lower indices valid. With places 0 and 2 of (a t
    // a b u) marked, removing 0 first would shift the list to (t a b u), and place 2 would then be
    // b instead of the second a. The limit of 5 is the scene's child count and drops the surplus
    // marks.
    for (int i = int(std::min(c.marked.size(), size_t(5))) - 1; i >= 0; --i)
        if (c.marked[size_t(i)]) apart.g->removeChild(i);
    EXPECT_EQ(together.state(), apart.state());
}

// The marks refer to the places of (a t a b u). In the last case places 1 and 3 take out t and b,
// while marks 5 and 6 lie past the end, so 2 is expected.
INSTANTIATE_TEST_SUITE_P(
    ChildManagement, RemoveMarked,
    ::testing::Values(RemoveMarkedCase{"none", {false, false, false, false, false}, 0},
                      RemoveMarkedCase{"all", {true, true, true, true, true}, 5},
                      RemoveMarkedCase{"first_place_of_a_shared_child", {true}, 1},
                      RemoveMarkedCase{"both_places_of_a_shared_child", {true, false, true}, 2},
                      RemoveMarkedCase{"one_flag_carrier_of_two", {false, true}, 1},
                      RemoveMarkedCase{"both_flag_carriers", {false, true, false, false, true}, 2},
                      RemoveMarkedCase{"child_with_another_parent", {false, false, false, true}, 1},
                      RemoveMarkedCase{
                          "marks_past_the_children", {false, true, false, true, false, true, true}, 2}),
    [](const ::testing::TestParamInfo<RemoveMarkedCase>& i) { return std::string(i.param.name); });

// The inner scope drops the last reference to the group. The child's parent entry therefore does
// not keep the group alive, and it has to be removed with the group or it would point to a
// destroyed object.
TEST(ChildManagement, ReleasingAGroupUnlinksItsChildren)
{
    auto a = make<zuNode>("a");
    {
        auto g = make<zuGroup>("g");
        g->appendChild(a);
        ASSERT_EQ(a->getParentCount(), 1);
    }
    EXPECT_EQ(a->getParentCount(), 0);
    EXPECT_EQ(a->getRefCount(), 1);
}

TEST(NodeFlags, PropagatedFlagsTravelUpAndAreWithdrawn)
{
    auto root = make<zuGroup>("root"), mid = make<zuGroup>("mid"), low = make<zuGroup>("low");
    root->appendChild(mid);
    mid->appendChild(low);
    auto t = make<tsInherent>("t");
    EXPECT_EQ(t->getFlags(), zuNode::HAS_TRANSFORM); // inherent flags at creation
    low->appendChild(t);
    for (zuGroup* g : {root.get(), mid.get(), low.get()})
        EXPECT_EQ(g->getFlags() & zuNode::HAS_TRANSFORM, zuNode::HAS_TRANSFORM);

    // A sibling still carrying the flag keeps it on the way up.
    auto side = make<tsInherent>("side");
    mid->appendChild(side);
    // Withdrawal looks again at the remaining children on each level. low has none left and loses
    // the flag; mid still has side and keeps it until side is removed, and then root loses it too.
    low->removeChild(t.get());
    EXPECT_EQ(low->getFlags() & zuNode::HAS_TRANSFORM, 0);
    EXPECT_NE(mid->getFlags() & zuNode::HAS_TRANSFORM, 0);
    mid->removeChild(side.get());
    EXPECT_EQ(mid->getFlags() & zuNode::HAS_TRANSFORM, 0);
    EXPECT_EQ(root->getFlags() & zuNode::HAS_TRANSFORM, 0);

    // A group whose own class carries the flag keeps it.
    auto own = make<tsInherentGroup>("own");
    auto t2 = make<tsInherent>("t2");
    own->appendChild(t2);
    own->removeChild(t2.get());
    EXPECT_NE(own->getFlags() & zuNode::HAS_TRANSFORM, 0);
}

TEST(NodeFlags, OnlyMaskedFlagsTravel)
{
    auto root = make<zuGroup>("root");
    auto leaf = make<zuNode>("leaf");
    leaf->setFlags(zuNode::IS_COLLIDABLE, true);
    root->appendChild(leaf);
    // IS_COLLIDABLE is not in the propagation mask at this point, so the leaf keeps the flag to
    // itself.
    EXPECT_EQ(root->getFlags(), 0);
    unsigned old = zuNode::getPropagationMask();
    // The mask is shared by all nodes, so it has to be put back at the end for the tests that
    // follow. The check in between is an EXPECT, which lets the test reach that line even when it
    // fails.
    zuNode::setPropagationMask(old | zuNode::IS_COLLIDABLE);
    auto leaf2 = make<zuNode>("leaf2");
    leaf2->setFlags(zuNode::IS_COLLIDABLE | zuNode::IS_INVISIBLE);
    root->appendChild(leaf2);
    // The exact comparison also shows that IS_INVISIBLE, set on the same leaf but not in the mask,
    // stayed behind.
    EXPECT_EQ(root->getFlags(), zuNode::IS_COLLIDABLE);
    zuNode::setPropagationMask(old);
}

TEST(NodeFlags, PropagationStopsAtAnAncestorThatCarriesTheFlags)
{
    // Two parents: the walk reaches both; a parent already carrying the
    // flags does not pass them on (its own parent stays clear).
    auto top = make<zuGroup>("top"), p1 = make<zuGroup>("p1"), p2 = make<zuGroup>("p2");
    top->appendChild(p1);
    auto n = make<zuNode>("n");
    p1->appendChild(n);
    p2->appendChild(n);
    p1->setFlags(zuNode::HAS_LIGHT, true); // set directly, not propagated
    n->propagateFlagsUp(zuNode::HAS_LIGHT);
    EXPECT_EQ(n->getFlags(), zuNode::HAS_LIGHT);
    EXPECT_EQ(p2->getFlags(), zuNode::HAS_LIGHT);
    // top would carry the flag if the walk had gone on through p1. A flag set directly on a group
    // can thus leave its ancestors without it.
    EXPECT_EQ(top->getFlags(), 0);
}

TEST(NodeOperations, InsertGroupAboveANodeWithTwoParents)
{
    auto p1 = make<zuGroup>("p1"), p2 = make<zuGroup>("p2");
    auto x = make<zuNode>("x"), y = make<zuNode>("y");
    auto n = make<tsInherent>("n");
    p1->appendChild(x);
    p1->appendChild(n);
    p2->appendChild(n);
    p2->appendChild(y);
    auto g = make<zuGroup>("g");
    // The new group takes the node's place in each parent at the same index: (x n) becomes (x g)
    // and (n y) becomes (g y). The node ends up with g as its one parent, and g inherits both
    // former parents in their order along with the node's flag.
    n->insertGroupAbove(g);
    EXPECT_EQ(childNames(p1), (std::vector<std::string>{"x", "g"}));
    EXPECT_EQ(childNames(p2), (std::vector<std::string>{"g", "y"}));
    EXPECT_EQ(parentsOf(n), (std::vector<zuNode*>{g.get()}));
    EXPECT_EQ(parentsOf(g), (std::vector<zuNode*>{p1.get(), p2.get()}));
    EXPECT_NE(g->getFlags() & zuNode::HAS_TRANSFORM, 0);
    EXPECT_NE(p1->getFlags() & zuNode::HAS_TRANSFORM, 0);
    EXPECT_EQ(n->getRefCount(), 2); // ours and g's
}

TEST(NodeOperations, FindNamedNodeOfTypeSearchesDepthFirst)
{
    GraphText g("r(a(x) b(x c) x)");
    auto sw = make<zuSwitch>("x");
    // Three leaves share the name "x", so the switch is placed through c, whose name is unique; it
    // becomes the last child of b.
    static_cast<zuGroup*>(g.byName["c"]->getParent(0))->appendChild(sw);
    zuMetaObject* node = zuNode::getClassMeta();
    zuMetaObject* group = zuGroup::getClassMeta();
    EXPECT_EQ(zuNode::findNamedNodeOfType(g.root, "r", group), g.root.get()); // the root first
    zuNode* firstX = zuNode::findNamedNodeOfType(g.root, "x", node);
    ASSERT_NE(firstX, nullptr);
    // A search level by level would have returned the x directly under the root. The one under a
    // comes first only when each subtree is finished before the next.
    EXPECT_EQ(firstX->getParent(0)->getName(), std::string("a"));
    // The plain leaves named "x" come earlier in the walk but are not groups, so the search must
    // pass over them and go on to the switch.
    EXPECT_EQ(zuNode::findNamedNodeOfType(g.root, "x", group), sw.get()); // derived classes match
    EXPECT_EQ(zuNode::findNamedNodeOfType(g.root, "x", zuSwitch::getClassMeta()), sw.get());
    EXPECT_EQ(zuNode::findNamedNodeOfType(g.root, "X", node), nullptr); // exact bytes
    EXPECT_EQ(zuNode::findNamedNodeOfType(g.root, "", node), nullptr);  // unnamed never matches
}

TEST(NodeOperations, PostFileReadRepairsParentLists)
{
    auto g = make<zuGroup>("g");
    auto a = make<zuNode>("a"), b = make<zuNode>("b");
    g->appendChild(a);
    g->appendChild(a);
    g->appendChild(b);
    // As read from a file: parent lists empty, or holding an extra entry.
    a->getParentList()->removeAll();
    b->getParentList()->append(g.get());
    g->postFileRead();
    EXPECT_EQ(parentsOf(a), (std::vector<zuNode*>{g.get(), g.get()}));
    EXPECT_EQ(parentsOf(b), (std::vector<zuNode*>{g.get()}));
}

TEST(NodeOperations, GroupTransformReachesEveryChild)
{
    auto g = make<zuGroup>("g");
    // The center gives the child a value that shows whether the transform arrived: x goes from 1
    // to 11, while y and z stay.
    auto lod = make<zuLod>("lod");
    lod->setCenter(zuVec3f(1, 2, 3));
    g->appendChild(lod);
    zuMatrix44f m = zuMatrix44f::identity();
    m.setTranslation(10, 0, 0);
    g->transform(m);
    EXPECT_EQ(lod->getCenter(), zuVec3f(11, 2, 3));
}

// ---- switches and bit masks -------------------------------------------------------

std::string bits(const zuBitMask* m)
{
    // Bit 0 is the leftmost character, so the string reads in child order and not as a binary
    // number.
    std::string s;
    for (unsigned i = 0; i < m->getBitCount(); ++i) s += m->isOn(i) ? '1' : '0';
    return s;
}

TEST(SwitchMask, FollowsTheChildCountWithoutShifting)
{
    auto sw = make<zuSwitch>("s");
    for (const char* n : {"a", "b", "c"}) sw->appendChild(make<zuNode>(n));
    EXPECT_EQ(bits(sw->getChildMask()), "000"); // new children start inactive
    sw->activateChild(1);
    EXPECT_EQ(bits(sw->getChildMask()), "010");
    zuSmartPointer<zuNode> removed = sw->removeChild(0);
    EXPECT_EQ(removed->getName(), std::string("a"));
    EXPECT_EQ(bits(sw->getChildMask()), "01"); // former b hidden, former c shown
    EXPECT_TRUE(sw->insertChild(0, make<zuNode>("z")));
    // The set bit stays at place 1, which now holds b again, so b is shown and c is hidden.
    EXPECT_EQ(bits(sw->getChildMask()), "010");
    sw->appendChild(make<zuNode>("d"));
    EXPECT_EQ(bits(sw->getChildMask()), "0100");
    sw->activateAllChildren();
    EXPECT_EQ(bits(sw->getChildMask()), "1111");
    sw->deactivateChild(2);
    EXPECT_FALSE(sw->isChildActive(2));
    // Through the group interface the mask still follows.
    zuGroup* asGroup = sw;
    asGroup->appendChild(make<zuNode>("e"));
    EXPECT_EQ(bits(sw->getChildMask()), "11010");
    EXPECT_EQ(sw->removeChild(sw->getChild(0)), 0);
    EXPECT_EQ(sw->getChildMask()->getBitCount(), 4u);
    // A mask from a file sized for other children is fitted.
    sw->getChildMask()->setBitCountUnsafe(100);
    sw->postFileRead();
    EXPECT_EQ(sw->getChildMask()->getBitCount(), 4u);
}

TEST(SwitchMask, RemovingMarkedChildrenFitsTheMaskWithoutShifting)
{
    auto sw = make<zuSwitch>("s");
    for (const char* n : {"a", "b", "c", "d"}) sw->appendChild(make<zuNode>(n));
    sw->activateChild(1);
    sw->activateChild(3);
    // Before the call b and d are active, mask 0101. Places 0 and 2 go and the mask is cut to its
    // first two bits, 01, so b moves to place 0 and becomes hidden, while d at place 1 is shown.
    EXPECT_EQ(sw->removeChildren({true, false, true}), 2);
    EXPECT_EQ(childNames(sw), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(bits(sw->getChildMask()), "01"); // bits stay with the places
}

TEST(SwitchMask, BitMaskOperations)
{
    auto m = make<zuBitMask>();
    m->setBitCount(40);
    // Each word holds 32 bits, so 40 bits need two.
    EXPECT_EQ(m->getCount(), 2);
    m->setBit(0);
    m->setBit(33);
    m->toggleBit(34);
    m->setBit(35, true);
    m->setBit(35, false);
    EXPECT_EQ(m->get(0), 1u);
    // Bits 33 and 34 are bits 1 and 2 of the second word, 2 + 4 = 6; bit 35 was set and cleared
    // again.
    EXPECT_EQ(m->get(1), 6u);
    EXPECT_TRUE(m->getBit(34));

    // Growing clears the bits above the old count, also inside the last word.
    m->setAll();
    m->setBitCount(36);
    m->setBitCount(70);
    EXPECT_EQ(m->get(1), 0xFu);
    EXPECT_EQ(m->get(2), 0u);
    // setBitCountUnsafe keeps them.
    m->setAll();
    m->setBitCount(36);
    m->setBitCountUnsafe(40);
    // Shrinking to 36 leaves bit 39 stored in the word, and raising the count without clearing
    // makes it visible again. Callers of the unsafe form have to expect such old bits.
    EXPECT_TRUE(m->isOn(39));

    auto r = make<zuBitMask>();
    for (bool b : {true, false, true, true, false}) r->addBit(b);
    EXPECT_EQ(bits(r), "10110");
    // Unlike the mask of a switch, removeBit closes the gap: the bits above place 1 move down, so
    // 10110 becomes 1110.
    r->removeBit(1);
    EXPECT_EQ(bits(r), "1110");
    r->clearAll();
    EXPECT_EQ(bits(r), "0000");
    // Outside the words in use nothing happens.
    r->setBit(1000);
    EXPECT_FALSE(r->isOn(1000));
    // Setting a bit far outside must not grow the mask either; it still has its one word.
    EXPECT_EQ(r->getCount(), 1);
}

TEST(SwitchMask, CountsReadFromAFileAreHeldToTheWords)
{
    auto m = make<zuBitMask>();
    m->setBitCount(40); // 2 words
    // The text gives a count that fits an unsigned 32-bit number but not a signed one, and is far
    // beyond the two words present. postFileRead limits it to what they hold, 2 * 32 = 64.
    ASSERT_TRUE(zuBitMask::k_bitCount->setFromText(m, "4000000000"));
    m->postFileRead();
    EXPECT_EQ(m->getBitCount(), 64u);
    EXPECT_EQ(m->getCount(), 2);
    ASSERT_TRUE(zuBitMask::k_bitCount->setFromText(m, "3"));
    m->postFileRead();
    EXPECT_EQ(m->getBitCount(), 3u);
    // In the other direction the words follow the count: 3 bits need one word, so the second is
    // dropped.
    EXPECT_EQ(m->getCount(), 1);
}

TEST(Segment, IsNeverTransformable)
{
    auto s = make<zuSegment>("seg");
    EXPECT_FALSE(s->isTransformable());
    // The group is parentless like the segment and still transformable, so the refusal above comes
    // from the segment's class and not from its place in a graph.
    EXPECT_TRUE(make<zuGroup>()->isTransformable());
}

} // namespace
} // namespace sgtest
