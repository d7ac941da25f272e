// Compound lists: growth of the record block, edits that keep record order,
// sorted runs, the two sorts, trimming, and the references records hold.
#include "opt_fixture.h"

#include <random>

namespace optest {
namespace {

using Qel::Core::zuMetaObject;
using Qel::Core::zuMetaObjectList;

// Distinct classes, as many as asked (registered classes of the engine).
std::vector<zuMetaObject*> classes(int n)
{
    // Registration has to come first, as the loop below can only pick from classes already
    // registered.
    Qel::libZUSg_zezRegister();
    std::vector<zuMetaObject*> out;
    for (int i = 0; i < zuMetaObject::getRegisteredTypeCount() && int(out.size()) < n; ++i)
        out.push_back(zuMetaObject::getRegisteredType(i));
    EXPECT_EQ(int(out.size()), n);
    return out;
}

// Reduces the records to their raw class pointers in list order, so that a whole list can be
// compared with a plain vector.
std::vector<zuMetaObject*> keys(const zuItemDataBaseList& l)
{
    std::vector<zuMetaObject*> out;
    for (int i = 0; i < l.getCount(); ++i) out.push_back(l.get(i)._interfacedMeta.get());
    return out;
}

// std::less gives a total order even for pointers to unrelated objects, where the built-in
// comparison does not promise one. The vector is taken by value, so the caller's order stays as it
// was.
std::vector<zuMetaObject*> sortedByAddress(std::vector<zuMetaObject*> v)
{
    std::sort(v.begin(), v.end(), std::less<zuMetaObject*>());
    return v;
}

// held is the count before growth, wanted the count asked for, and capacity the block size
// expected afterwards.
struct GrowthCase {
    const char* name;
    int held;
    int wanted;
    int capacity;
};
void PrintTo(const GrowthCase& c, std::ostream* os) { *os << c.name; }

class CompoundGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(CompoundGrowth, BlockHoldsTheRuleOrTheCountAsked)
{
    const GrowthCase& c = GetParam();
    auto list = make<zuItemDataBaseList>();
    // A count set on a new list can leave spare room (3 records get a block of 1024), and then
    // nothing would have to grow. Trimming first makes the capacity equal to held, so the next
    // setCount starts from a known block.
    list->setCount(c.held);
    list->clean(); // room for exactly the records held
    ASSERT_EQ(list->getCapacity(), c.held);
    list->setCount(c.wanted);
    EXPECT_EQ(list->getCount(), c.wanted);
    EXPECT_EQ(list->getCapacity(), c.capacity);
    // The free function must name the same size that the list really allocates.
    EXPECT_EQ(zuComputeCompoundGrowth(c.held, c.wanted), c.capacity);
}

// Capacity is not always the count asked for: from 1024, asking for 5000 gives 5120, five times
// the old block. From 10, asking for 30 gives exactly 30, and an empty list goes to 1024 for one
// record but to 3000 for 3000.
INSTANTIATE_TEST_SUITE_P(Rule, CompoundGrowth,
                         ::testing::Values(GrowthCase{"FirstRecord", 0, 1, 1024},
                                           GrowthCase{"Record1025Doubles", 1024, 1025, 2048},
                                           GrowthCase{"JumpTo5000", 1024, 5000, 5120},
                                           GrowthCase{"EmptyAskedForMore", 0, 3000, 3000},
                                           GrowthCase{"SmallJumpPastDouble", 10, 30, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompoundList, InsertPrependAndUniqueKeepOrder)
{
    auto c = classes(5);
    auto list = make<zuItemDataBaseList>();
    for (int i = 1; i <= 3; ++i) list->append(zuItemDataBase(c[i]));
    list->insert(0, zuItemDataBase(c[0]));
    EXPECT_EQ(keys(*list), (std::vector<zuMetaObject*>{c[0], c[1], c[2], c[3]}));

    // A record already present is not added again and its index comes back, here 2. A new one goes
    // to the front and returns 0.
    EXPECT_EQ(list->prependUnique(zuItemDataBase(c[2])), 2);
    EXPECT_EQ(list->getCount(), 4);
    EXPECT_EQ(list->prependUnique(zuItemDataBase(c[4])), 0);
    // c[4] already stands at the front, so even the append form answers 0 and leaves the count at
    // 5.
    EXPECT_EQ(list->appendUnique(zuItemDataBase(c[4])), 0);
    EXPECT_EQ(list->getCount(), 5);

    // Inserting the list's own records moves copies, not dangling slots.
    list->insert(1, 2, &list->get(3));
    // The list was c4 c0 c1 c2 c3. The two records from index 3, c2 and c3, are copied in at index
    // 1, and the originals slide on to indices 5 and 6.
    EXPECT_EQ(keys(*list), (std::vector<zuMetaObject*>{c[4], c[2], c[3], c[0], c[1], c[2], c[3]}));
    // Takes out both copies of c[3], leaving c4 c2 c0 c1 c2; dropping the first and last then
    // gives c2 c0 c1.
    EXPECT_EQ(list->removeAllByValue(zuItemDataBase(c[3])), 2u);
    EXPECT_EQ(list->removeByValue(zuItemDataBase(c[3])), Qel::Core::kFailure);
    list->removeFirst();
    list->removeLast();
    EXPECT_EQ(keys(*list), (std::vector<zuMetaObject*>{c[2], c[0], c[1]}));
    // The second argument is where the search starts. c[2] stands at index 0, before the start, so
    // it is not found; the index returned for c[1] still counts from the head of the list.
    EXPECT_EQ(list->find(zuItemDataBase(c[2]), 1), -1);
    EXPECT_EQ(list->find(zuItemDataBase(c[1]), 1), 2);
}

TEST(CompoundList, SortedAddFindAndRemoveRuns)
{
    auto c = classes(40);
    std::vector<zuMetaObject*> shuffled = c;
    // The fixed seed repeats the same order from run to run, so a failure can be reproduced.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    auto list = make<zuItemDataBaseList>();
    // Each sortedAdd relies on the list being in order already, which holds from the empty list
    // on. The searches below depend on that order too.
    for (zuMetaObject* m : shuffled) list->sortedAdd(zuItemDataBase(m));
    EXPECT_EQ(keys(*list), sortedByAddress(c));
    EXPECT_EQ(list->findFirstUnsorted(), -1);
    for (zuMetaObject* m : c)
        EXPECT_EQ(list->get(list->sortedFind(zuItemDataBase(m)))._interfacedMeta.get(), m);

    // c[5] is already in the list, so both calls return its place and the count stays at 40.
    int at = list->sortedAddUnique(zuItemDataBase(c[5]));
    EXPECT_EQ(list->sortedAddUnique(zuItemDataBase(c[5])), at);
    EXPECT_EQ(list->getCount(), 40);

    // Three equal records among the others: removed as one run.
    list->sortedAdd(zuItemDataBase(c[9]));
    list->sortedAdd(zuItemDataBase(c[9]));
    // Three is the original record plus the two just added.
    EXPECT_EQ(list->sortedRemoveAllByValue(zuItemDataBase(c[9])), 3u);
    std::vector<zuMetaObject*> rest = c;
    rest.erase(std::find(rest.begin(), rest.end(), c[9]));
    EXPECT_EQ(keys(*list), sortedByAddress(rest));
    EXPECT_EQ(list->sortedFind(zuItemDataBase(c[9])), -1);
    EXPECT_EQ(list->sortedRemoveByValue(zuItemDataBase(c[9])), Qel::Core::kFailure);
    EXPECT_EQ(list->sortedRemoveByValue(zuItemDataBase(c[3])), Qel::Core::kSuccess);
    // 40 classes less the run of c[9] leaves 39, and the one successful removal of c[3] leaves 38;
    // the failed removal took nothing.
    EXPECT_EQ(list->getCount(), 38);

    // An empty list has no record to compare with, so the searches must end at once with "not
    // found" and zero removed.
    auto empty = make<zuItemDataBaseList>();
    EXPECT_EQ(empty->sortedFind(zuItemDataBase(c[0])), -1);
    EXPECT_EQ(empty->sortedRemoveAllByValue(zuItemDataBase(c[0])), 0u);
}

TEST(CompoundList, ComparatorFormsOrderByPooledName)
{
    auto c = classes(30);
    auto list = make<zuItemDataBaseList>();
    for (zuMetaObject* m : c) list->append(zuItemDataBase(m));
    // A default record has no class and therefore no name; it checks that the comparator copes
    // with null.
    list->append(zuItemDataBase());
    list->quickSort(&zuItemDataBase::compareByName);
    EXPECT_EQ(list->findFirstUnsorted(&zuItemDataBase::compareByName), -1);
    EXPECT_EQ(list->get(0)._interfacedMeta.get(), nullptr); // a null name sorts first
    for (zuMetaObject* m : c) {
        // The comparator must be the one the list was sorted with, because the default order goes
        // by address and would lead the search astray.
        int i = list->sortedFind(zuItemDataBase(m), &zuItemDataBase::compareByName);
        ASSERT_GE(i, 0);
        EXPECT_EQ(list->get(i)._interfacedMeta.get(), m);
    }
    int count = list->getCount();
    // The class is already present, so its index is returned and the count stays at 31: thirty
    // classes and the null record.
    int at = list->sortedAddUnique(zuItemDataBase(c[4]), &zuItemDataBase::compareByName);
    EXPECT_EQ(list->get(at)._interfacedMeta.get(), c[4]);
    EXPECT_EQ(list->getCount(), count);
}

// count records are drawn from distinct classes, so a small second number forces many equal keys.
struct SortCase {
    const char* name;
    int count;
    int distinct;
};
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class CompoundQuickSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(CompoundQuickSort, SortsByKey)
{
    const SortCase& s = GetParam();
    auto c = classes(s.distinct);
    // Seeding with the count gives each case its own input, the same on every run.
    std::mt19937 rng(s.count);
    std::vector<zuMetaObject*> input;
    for (int i = 0; i < s.count; ++i) input.push_back(c[rng() % c.size()]);
    // Two random draws could be equal or already in order, so the pair is sorted and then swapped.
    // The comma keeps both steps under the one if.
    if (s.count == 2) input = sortedByAddress({c[0], c[1]}), std::swap(input[0], input[1]);
    auto list = make<zuItemDataBaseList>();
    for (zuMetaObject* m : input) list->append(zuItemDataBase(m));
    list->quickSort();
    // Records of equal key look the same here, so the test does not tell whether the sort is
    // stable.
    EXPECT_EQ(keys(*list), sortedByAddress(input));
}

// The cases cover the smallest swap, three records, a long varied input, and long runs of equal
// keys up to a list with one key throughout.
INSTANTIATE_TEST_SUITE_P(Sizes, CompoundQuickSort,
                         ::testing::Values(SortCase{"TwoOutOfOrder", 2, 2}, SortCase{"Three", 3, 3},
                                           SortCase{"ManyDistinct", 500, 60}, SortCase{"ManyEqual", 300, 3},
                                           SortCase{"AllEqual", 100, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompoundList, OneRecordIsInOrder)
{
    auto list = make<zuItemDataBaseList>();
    list->append(zuItemDataBase(classes(1)[0]));
    EXPECT_EQ(list->findFirstUnsorted(), -1);
}

TEST(CompoundList, CleanTrimsOrFreesTheBlock)
{
    auto list = make<zuItemDataBaseList>();
    list->setCount(3);
    // The first growth from empty gives a block of 1024 even for three records.
    EXPECT_EQ(list->getCapacity(), 1024);
    list->clean();
    EXPECT_EQ(list->getCapacity(), 3);
    EXPECT_EQ(list->getCount(), 3);
    list->removeAll();
    EXPECT_EQ(list->getCapacity(), 3); // removeAll keeps the block
    // With no record left, clean gives the whole block back, hence the null data pointer.
    list->clean();
    EXPECT_EQ(list->getCapacity(), 0);
    EXPECT_EQ(list->getData(), nullptr);
    EXPECT_FALSE(list->setCapacity(-1));
}

TEST(CompoundList, RecordsReleaseWhatTheyHold)
{
    auto items = make<zuMetaObjectList>();
    // The count is measured rather than assumed, so the checks below speak only of references
    // added by records.
    int base = items->getRefCount();
    zuItemDataBase record(classes(1)[0]);
    record._itemList = items;
    {
        auto list = make<zuItemDataBaseList>();
        list->append(record);
        list->append(record);
        // One reference is held by record itself and two by its copies in the list.
        EXPECT_EQ(items->getRefCount(), base + 3);
        // The copy has to be released at the end of this scope; were it leaked, its two records
        // would keep their references and the last check would read base + 3.
        zuSmartPointer<zuItemDataBaseList> copy =
            zuAdopt(static_cast<zuItemDataBaseList*>(list->createCopy()));
        EXPECT_EQ(copy->getCount(), 2);
        EXPECT_EQ(items->getRefCount(), base + 5);
        list->removeAll();
        // The block may stay, but the removed records must let go at once: what is left is
        // record's one reference and the copy's two.
        EXPECT_EQ(items->getRefCount(), base + 3);
        list->setAll(record);
        list->append(record);
        list->clearAll();
        // Whatever setAll and append took, clearAll must return, which leaves the same three
        // references as before.
        EXPECT_EQ(items->getRefCount(), base + 3);
    }
    // The list and its copy are gone with the scope, and only record still holds items.
    EXPECT_EQ(items->getRefCount(), base + 1);
}

} // namespace
} // namespace optest
