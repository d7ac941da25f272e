// Object and data lists, the name map, stacks, pools and object lifetime.
#include "test_classes.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

using namespace Qel::Core;
using namespace tc;

namespace {
// The pointer returned holds the node's only reference, so the counts the tests expect start from
// 1 for each local node.
zuSmartPointer<tcNode> node(int flags)
{
    zuSmartPointer<tcNode> n = tcNode::_instantiateRef();
    n->_flags = flags;
    return n;
}
// Both arguments are cast and read unchecked, so a list ordered with this must hold only tcNode
// objects and no null entry. Comparing instead of subtracting cannot overflow.
int byFlags(const zuObject* a, const zuObject* b)
{
    int x = static_cast<const tcNode*>(a)->_flags, y = static_cast<const tcNode*>(b)->_flags;
    return x < y ? -1 : x > y ? 1 : 0;
}
// Turns a list into its flags so that order and content compare in one step. A null entry reads as
// -1, so test nodes need other flags.
std::vector<int> flagsOf(const zuObjectListBase* l)
{
    std::vector<int> v;
    for (int i = 0; i < l->getCount(); ++i)
        v.push_back(l->get(i) ? static_cast<tcNode*>(l->get(i))->_flags : -1);
    return v;
}
} // namespace

TEST(ObjectList, EditsKeepOneReferencePerElement)
{
    zuSmartPointer<tcNodeList> list = tcNodeList::_instantiateRef();
    auto a = node(1), b = node(2), c = node(3);
    EXPECT_EQ(list->append(a), 0);
    EXPECT_EQ(list->append(b), 1);
    EXPECT_TRUE(list->insert(0, c));
    // Index 5 lies past the three elements: the insertion is refused and must take no reference,
    // which the count of 2 below (local and slot 0) confirms.
    EXPECT_FALSE(list->insert(5, c));
    EXPECT_EQ(flagsOf(list), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(c->getRefCount(), 2);
    // Replacing slot 0 releases c and takes a second reference on a, now in slots 0 and 1: with
    // the local that makes 3.
    list->set(0, a);
    EXPECT_EQ(c->getRefCount(), 1);
    EXPECT_EQ(a->getRefCount(), 3);
    EXPECT_EQ(list->removeAllByValue(a), 2);
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(list->find(b), 0);
    EXPECT_EQ(list->find(c), -1);
    // Only b is left, so growing to 3 adds two null entries. An index past the end answers null as
    // well, so null alone does not tell an empty slot from a bad index.
    EXPECT_TRUE(list->setCount(3));
    EXPECT_EQ(list->get(2), nullptr);
    EXPECT_EQ(list->get(7), nullptr);
    // The list is both source and target: its three entries must be appended once, giving 6,
    // though the count changes meanwhile. b is then held by two slots and the local.
    EXPECT_TRUE(list->concatenate(list));
    EXPECT_EQ(list->getCount(), 6);
    EXPECT_EQ(b->getRefCount(), 3);
    list->removeAll();
    EXPECT_EQ(b->getRefCount(), 1);
    EXPECT_FALSE(list->remove(0));
}

TEST(ObjectList, NonCountingListHoldsNoReference)
{
    zuSmartPointer<zuNonRefCountedObjectList> list = zuNonRefCountedObjectList::_instantiateRef();
    auto a = node(1);
    list->append(a);
    list->append(a);
    // Two entries and still one reference: whoever fills such a list must keep the objects alive
    // for as long as it points to them.
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_TRUE(list->setCount(0));
    EXPECT_EQ(a->getRefCount(), 1);
    zuSmartPointer<Qel::Utils::zuNonRefCountedObjectStack> stack =
        Qel::Utils::zuNonRefCountedObjectStack::_instantiateRef();
    auto b = node(2);
    stack->push(a);
    stack->push(b);
    EXPECT_EQ(stack->getTop(), b.get());
    stack->setTop(a);
    EXPECT_EQ(stack->getTop(), a.get());
    stack->pop();
    stack->pop();
    // One pop more than was pushed: the count must stay at 0 and not go negative.
    stack->pop();
    EXPECT_EQ(stack->getCount(), 0);
    EXPECT_TRUE(stack->isOfType(zuNonRefCountedObjectList::getClassMeta()));
    EXPECT_FALSE(stack->isOfType(zuObjectList::getClassMetaSafe()));
}

TEST(ObjectList, SortedOperations)
{
    zuSmartPointer<tcNodeList> list = tcNodeList::_instantiateRef();
    // Holds every node tried, including the second 5 that the list turns down. The indices used
    // below follow the steps: keep[0] is the first 5, keep[1] the 1, keep[4] the 7.
    std::vector<zuSmartPointer<tcNode>> keep;
    struct Step {
        int flags;
        int expectIndex;
        std::vector<int> after;
    };
    const Step steps[] = {
        {5, 0, {5}},          {1, 0, {1, 5}},
        {9, 2, {1, 5, 9}},    {5, 1, {1, 5, 9}}, // equal entry: nothing added, its index answered
        {7, 2, {1, 5, 7, 9}},
    };
    for (const Step& s : steps) {
        keep.push_back(node(s.flags));
        EXPECT_EQ(list->sortedAdd(keep.back(), &byFlags), s.expectIndex) << s.flags;
        EXPECT_EQ(flagsOf(list), s.after) << s.flags;
    }
    auto probe = node(6);
    // A miss tells the insertion point as -(index) - 1: 6 belongs at 2 in {1, 5, 7, 9}, so the
    // answer is -2 - 1 = -3, which no found index can equal.
    EXPECT_EQ(list->sortedFind(probe, &byFlags), -3); // would go at 2
    EXPECT_EQ(list->sortedFind(keep[4], &byFlags), 2);
    auto twin = node(5);
    // Unlike sortedAdd, this adds an equal entry, and places it after the one already there:
    // keep[0] stays at 1 and twin lands at 2.
    list->sortedInsert(twin, &byFlags);
    EXPECT_EQ(flagsOf(list), (std::vector<int>{1, 5, 5, 7, 9}));
    EXPECT_EQ(list->sortedRemoveByValue(twin, &byFlags), 2); // the object itself among equals
    EXPECT_EQ(list->find(keep[0]), 1);
    EXPECT_EQ(list->sortedRemoveByValue(probe, &byFlags), -1);
    // Without a comparer the node already listed is found at 0. With byFlags, twin, which was just
    // removed, matches the other 5 at index 1. Neither call adds anything, so the count stays 4.
    EXPECT_EQ(list->appendUnique(keep[1], nullptr), 0);
    EXPECT_EQ(list->appendUnique(twin, &byFlags), 1);
    EXPECT_EQ(list->getCount(), 4);
    // Negating the comparer reverses the order; that works because byFlags answers only -1, 0 or
    // 1.
    list->sort([](const zuObject* a, const zuObject* b) { return -byFlags(a, b); });
    EXPECT_EQ(flagsOf(list), (std::vector<int>{9, 7, 5, 1}));
}

TEST(ObjectList, SearchByNameField)
{
    zuSmartPointer<tcNodeList> list = tcNodeList::_instantiateRef();
    auto a = node(1), b = node(2);
    a->setName("alpha");
    b->setName("beta");
    list->append(a);
    // The null entry sits before b, so the search has to step over it to find "beta".
    list->append(nullptr);
    list->append(b);
    EXPECT_EQ(list->searchByName("beta"), b.get());
    EXPECT_EQ(list->searchByName("gamma"), nullptr);
    EXPECT_EQ(list->getType()->getElementType(), tcNode::getClassMeta());
}

TEST(DataList, TypedValuesSortedFindAndStrings)
{
    zuSmartPointer<zuIntList> ints = zuIntList::_instantiateRef();
    for (int v : {9, 3, 7, 1}) ints->sortedInsert(v);
    EXPECT_EQ(ints->getCount(), 4);
    EXPECT_EQ((*ints)[0], 1);
    EXPECT_EQ(ints->get(3), 9);
    EXPECT_EQ(ints->sortedFind(7), 2);
    // A miss here is plain -1, not an encoded insertion point as in the object list: 4 would go at
    // index 2.
    EXPECT_EQ(ints->sortedFind(4), -1);
    // The two new elements are zero, which leaves 1, 3, 7, 9, 0, 0. The list is no longer sorted,
    // so the lookup after this uses find and not sortedFind.
    EXPECT_TRUE(ints->setCount(6));
    EXPECT_EQ(ints->get(5), 0);
    EXPECT_TRUE(ints->remove(0));
    EXPECT_EQ(ints->find(9), 2);
    EXPECT_EQ(ints->getElementSize(), 4u);

    zuSmartPointer<zuLongStack> stack = zuLongStack::_instantiateRef();
    // The value needs more than 32 bits, so a narrower element would lose it.
    stack->push(int64_t(1) << 40);
    stack->push(-1);
    EXPECT_EQ(stack->pop(), -1);
    EXPECT_EQ(stack->getTop(), int64_t(1) << 40);

    // Obtained before the baseline is read, so that strings pooled while the class is set up
    // cannot count as entries of the list.
    zuStringRefList::getClassMetaSafe();
    size_t entries = zuInternalStringPool::getEntryCount();
    {
        zuSmartPointer<zuStringRefList> strings = zuStringRefList::_instantiateRef();
        strings->append(zuStringRef("only-in-this-list"));
        strings->append(zuStringRef("only-in-this-list"));
        EXPECT_EQ(zuInternalStringPool::getEntryCount(), entries + 1);
        EXPECT_EQ(strings->get(0).getRefCount(), 3); // two elements and the copy returned
        zuSmartPointer<zuObject> copy = strings->createCopyRef();
        // Two elements in each list and the temporary returned by get make 5: copying shares the
        // pooled text.
        EXPECT_EQ(static_cast<zuStringRefList*>(copy.get())->get(1).getRefCount(), 5);
        strings->remove(0);
    }
    EXPECT_EQ(zuInternalStringPool::getEntryCount(), entries);
}

TEST(ObjectStringMap, AddLookupRemoveInOrder)
{
    zuSmartPointer<zuObjectStringMap> map = zuObjectStringMap::_instantiateRef();
    auto a = node(1), b = node(2), c = node(3);
    map->add("b", b);
    map->add("a", a);
    map->add("c", c);
    // The old value is released and c is now held under two names, which with the local explains
    // the count of 3 further down.
    map->add("a", c); // replaces
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(map->lookup("a"), c.get());
    EXPECT_EQ(map->lookup("zz"), nullptr);
    EXPECT_TRUE(map->remove("b"));
    EXPECT_FALSE(map->remove("b"));
    ASSERT_EQ(map->getCount(), 2);
    EXPECT_STREQ(map->getName(0), "a");
    EXPECT_STREQ(map->getName(1), "c");
    // Removing "b" moved the later entry down to index 1; looking up its name must still reach it.
    EXPECT_EQ(map->lookup("c"), c.get());
    EXPECT_EQ(c->getRefCount(), 3);
    map = nullptr;
    EXPECT_EQ(c->getRefCount(), 1);
}

TEST(Lifetime, PoolsCountWhatLivesAndChainsGoWithoutRecursion)
{
    zuMemoryPool pool("chain");
    {
        zuSmartPointer<tcNode> head = tcNode::_instantiateFromPool(&pool);
        // Building the smart pointer from the raw result added a reference to the creation's own.
        // Left at two, the head would outlive the block and the pool would not return to zero.
        head.adopt(head.get()); // keep the creation's reference only
        // A plain pointer is enough: each node is kept alive by its parent's child list once
        // `next` goes out of scope.
        tcNode* tail = head;
        // The depth is the point: if each node released its child from within its own destruction,
        // the calls would nest 200,000 levels deep and could exhaust the stack.
        for (int i = 0; i < 200000; ++i) {
            zuSmartPointer<tcNode> next = zuAdopt(tcNode::_instantiateFromPool(&pool));
            tail->_children->append(next);
            tail = next;
        }
        // The chain has 200,001 nodes; the bound adds 200,000 further blocks, about two per node.
        EXPECT_GE(pool.getAllocationCount(), 400001u);
    }
    EXPECT_EQ(pool.getAllocationCount(), 0u);
    EXPECT_EQ(pool.getAllocatedBytes(), 0u);
}

TEST(Lifetime, ClearedBlocksAreClearedEvenWhereTheHeapHandsBackUsedMemory)
{
    // Small blocks, and large ones that ask for huge pages; each size is
    // taken, written over and given back before it is taken cleared again.
    zuMemoryPool pool("cleared");
    for (size_t size : {size_t(24), size_t(100000), size_t(3) << 20, (size_t(9) << 20) + 5}) {
        SCOPED_TRACE(size);
        auto* dirty = static_cast<unsigned char*>(pool.allocate(size));
        ASSERT_NE(dirty, nullptr);
        // A non-zero fill makes memory that is handed back uncleared show up in the count of zeros
        // below.
        std::fill_n(dirty, size, 0xA5);
        pool.free(dirty);
        auto* clean = static_cast<unsigned char*>(pool.allocateZeroed(size));
        ASSERT_NE(clean, nullptr);
        EXPECT_EQ(std::count(clean, clean + size, 0), std::ptrdiff_t(size));
        // The pool counts the bytes asked for, without rounding or bookkeeping, even for the odd
        // size of 9 MiB + 5.
        EXPECT_EQ(pool.getAllocatedBytes(), size);
        pool.free(clean);
    }
    EXPECT_EQ(pool.getAllocationCount(), 0u);
}

TEST(Lifetime, LargeClearedBlocksGrowShrinkAndGoBackLikeOthers)
{
    // Cleared blocks of a huge page or more are laid out apart from the
    // others; resizing keeps what fits, and the pool counts and frees them.
    zuMemoryPool pool("large");
    for (size_t size : {size_t(2) << 20, (size_t(5) << 20) + 3}) {
        // One resize grows slightly and one drops below 2 MiB: 2,097,152 becomes 2,101,248 or
        // 699,050, and 5,242,883 / 3 gives 1,747,627.
        for (size_t resized : {size + 4096, size / 3}) {
            SCOPED_TRACE(testing::Message() << size << " to " << resized);
            auto* block = static_cast<unsigned char*>(pool.allocateZeroed(size));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
            EXPECT_EQ(zuMemoryPool::poolOf(block), &pool);
            EXPECT_EQ(pool.getAllocatedBytes(), size);
            for (size_t i = 0; i < size; ++i) block[i] = static_cast<unsigned char>(i * 7);
            auto* moved = static_cast<unsigned char*>(pool.reallocate(block, resized));
            ASSERT_NE(moved, nullptr);
            EXPECT_EQ(zuMemoryPool::poolOf(moved), &pool);
            EXPECT_EQ(pool.getAllocatedBytes(), resized);
            EXPECT_EQ(pool.getAllocationCount(), 1u);
            size_t kept = 0;
            // Stops at the first wrong byte, so a failure reports its offset once instead of once
            // per byte. The bound is tested first, which keeps the read inside the resized block.
            while (kept < std::min(size, resized) && moved[kept] == static_cast<unsigned char>(kept * 7))
                ++kept;
            EXPECT_EQ(kept, std::min(size, resized));
            pool.free(moved);
            // Freed without resizing too.
            pool.free(pool.allocateZeroed(size));
        }
    }
    EXPECT_EQ(pool.getAllocationCount(), 0u);
    EXPECT_EQ(pool.getAllocatedBytes(), 0u);
}

TEST(Lifetime, BreakingACycleMayDestroyTheListBeingEdited)
{
    // The node owns the list that holds the node: the edit that drops the
    // last reference destroys the list in the middle of its own edit.
    struct Way {
        const char* what;
        // Takes plain pointers, so that no reference held by the caller keeps the node or its list
        // alive during the edit.
        void (*breakIt)(tcNodeList*, tcNode*);
    };
    // Index 1 is the node's entry for itself and index 0 is `other`, so the last two ways drop
    // just the reference that closes the cycle.
    const Way ways[] = {
        {"removeAll", [](tcNodeList* l, tcNode*) { l->removeAll(); }},
        {"setCount", [](tcNodeList* l, tcNode*) { EXPECT_TRUE(l->setCount(0)); }},
        {"removeAllByValue", [](tcNodeList* l, tcNode* n) { l->removeAllByValue(n); }},
        {"remove", [](tcNodeList* l, tcNode*) { l->remove(1); }},
        {"set", [](tcNodeList* l, tcNode*) { l->set(1, nullptr); }},
    };
    ReportCatcher reports;
    for (const Way& w : ways) {
        zuSmartPointer<tcNode> n = tcNode::_instantiateRef();
        zuSmartPointer<tcNode> other = tcNode::_instantiateRef();
        n->_children->append(other);
        n->_children->append(n.get()); // a cycle through itself
        tcNode* raw = n;
        int live = tcNode::getClassMeta()->getInstanceCount();
        n = nullptr; // the cycle keeps it
        EXPECT_EQ(tcNode::getClassMeta()->getInstanceCount(), live) << w.what;
        // The node and its list are gone when this returns, so `raw` must not be used afterwards;
        // the checks go through the class's instance count and `other`.
        w.breakIt(raw->children(), raw);
        EXPECT_EQ(tcNode::getClassMeta()->getInstanceCount(), live - 1) << w.what;
        // Some ways never touch `other` themselves; its count falls to 1 only if the destroyed
        // list released its remaining entry.
        EXPECT_EQ(other->getRefCount(), 1) << w.what;
    }
    EXPECT_EQ(reports.count, 0);
}

namespace {
// Order depends on the key alone, so a search can pass a record with a null node. Copies of a
// record count as references to the node, which the test uses to track them.
struct Keyed {
    int key = -1;
    zuSmartPointer<tcNode> node;
    bool operator<(const Keyed& o) const { return key < o.key; }
};
class tcKeyedList : public zuTCompoundList<Keyed> {
    ZU_DECLARE_CLASS(tcKeyedList)
};
ZU_CLASS(tcKeyedList, zuCompoundList, ZU_CONCRETE)
} // namespace

TEST(CompoundList, RecordsKeepTheirCppSemantics)
{
    zuSmartPointer<tcKeyedList> list = tcKeyedList::_instantiateRef();
    auto n = node(1);
    // The records end up as 1, 5, 5, 9, each holding the node; with the local that makes 5.
    for (int k : {5, 1, 9, 5}) list->binaryInsert(Keyed{k, n});
    EXPECT_EQ(n->getRefCount(), 5);
    ASSERT_EQ(list->getCount(), 4);
    EXPECT_EQ((*list)[0].key, 1);
    EXPECT_EQ((*list)[3].key, 9);
    EXPECT_EQ(list->sortedFind(Keyed{9, nullptr}), 3);
    EXPECT_EQ(list->sortedFind(Keyed{4, nullptr}), -1);
    Keyed two[2] = {{20, n}, {21, nullptr}};
    // Index 4 equals the count, so this appends. The node's count goes from 5 to 7: one for two[0]
    // itself and one for its copy in the list.
    EXPECT_TRUE(list->insert(4, 2, two));
    EXPECT_FALSE(list->insert(9, 1, two));
    EXPECT_EQ(n->getRefCount(), 7);
    EXPECT_TRUE(list->setCount(8));
    EXPECT_EQ((*list)[7].key, -1); // default-constructed
    zuSmartPointer<zuObject> copy = list->createCopyRef();
    // Five of the eight records hold the node (1, 5, 5, 9, 20), so the copy takes 7 to 12.
    EXPECT_EQ(n->getRefCount(), 12);
    EXPECT_TRUE(list->remove(0));
    EXPECT_TRUE(list->setCount(2)); // drops the records 9 and 20, which hold the node
    EXPECT_EQ(n->getRefCount(), 9);
    copy = nullptr;
    list = nullptr;
    EXPECT_EQ(n->getRefCount(), 2); // the local and two[0]
}

// Short texts are kept inside their record: growing the block, opening a
// gap and closing one move the records by their own constructor.
TEST(CompoundList, TextRecordsStayWholeWhenTheBlockMoves)
{
    zuSmartPointer<zuStringObjList> list = zuStringObjList::_instantiateRef();
    std::vector<std::string> expected;
    for (int i = 1; i <= 9; ++i) {
        // Mixes lengths: 3, 6 and 9 give 40 letters (d, g, j), the others short texts such as
        // "lod1".
        const std::string text = i % 3 ? "lod" + std::to_string(i) : std::string(40, char('a' + i));
        list->append(zuStringObj(text));
        expected.push_back(text);
    }
    list->insert(0, zuStringObj("first"));
    expected.insert(expected.begin(), "first");
    // With "first" in front, index 4 is "lod4"; removing it from the middle makes the records
    // behind it move down.
    EXPECT_TRUE(list->remove(4));
    expected.erase(expected.begin() + 4);
    EXPECT_TRUE(list->setCapacity(64));
    ASSERT_EQ(list->getCount(), int(expected.size()));
    for (int i = 0; i < list->getCount(); ++i) EXPECT_EQ((*list)[i].str(), expected[size_t(i)]) << i;
    EXPECT_TRUE(list->setCount(0));
    list = nullptr;
}
