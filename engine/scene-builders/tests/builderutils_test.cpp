// The builders' shared routines: sorts carrying an index array, reordering
// by an index list, the integer comparison, unique names, removal of named
// objects and the node reset below a root.
#include "exp_fixture.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <ostream>
#include <random>

namespace exptest {

// A group that counts its resets.
class zuExpResetCounter : public zuGroup {
    ZU_DECLARE_CLASS(zuExpResetCounter)
public:
    void reset() override
    {
        // Counts the call and then hands on to zuGroup, so the node still resets as an ordinary
        // group.
        ++_resets;
        zuGroup::reset();
    }
    int _resets;
};
ZU_CLASS(zuExpResetCounter, zuGroup, Qel::Core::ZU_CONCRETE)

namespace {

using Qel::Core::zuFloatList;
using Qel::Core::zuIntList;
using Qel::Core::zuObjectList;

// Key orders that used to sink a first-element pivot, made when the case runs.
struct SortCase {
    // Also becomes the last part of the test's name, so it must hold only letters, digits or
    // underscores and differ between cases.
    const char* name;
    // A function instead of a finished vector, so the long key lists exist only while their case
    // runs; the captureless lambdas below convert to this pointer.
    std::vector<int> (*keys)();
};
// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const SortCase& c) { return os << c.name; }

// Gives n values from start in equal steps: sequence(200000, 200000, -1) runs from 200000 down to
// 1.
std::vector<int> sequence(int n, int start, int step)
{
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = start + i * step;
    return v;
}

std::vector<int> shuffled(int n)
{
    std::vector<int> v = sequence(n, 0, 1);
    // The fixed seed gives the same order on each run with a given standard library, so a failure
    // can be repeated.
    std::shuffle(v.begin(), v.end(), std::mt19937(7));
    return v;
}

class SortKeys : public ::testing::TestWithParam<SortCase> {};

// Keys end up ascending and every value still sits beside its key.
TEST_P(SortKeys, IntAndFloatKeysCarryTheirValues)
{
    std::vector<int> keys = GetParam().keys();
    const int n = int(keys.size());
    std::vector<int> values(static_cast<size_t>(n));
    // The value follows from the key alone (key 5 gives 16), so the pairing can be checked after
    // sorting without remembering the old order. Equal keys get equal values, so the sort need not
    // be stable.
    for (int i = 0; i < n; ++i) values[size_t(i)] = keys[size_t(i)] * 3 + 1;
    // The largest key, 200000, is well inside the range where float holds whole numbers exactly,
    // so the cast back to int below loses nothing.
    std::vector<float> floatKeys(keys.begin(), keys.end());
    // Must be copied before sortIntKeys runs, because that call reorders values.
    std::vector<int> floatValues = values;
    // The last argument is the index of the last key, not the count: a single key is sorted with
    // the range 0 to 0.
    sortIntKeys(keys.data(), values.data(), 0, n - 1);
    sortFloatKeys(floatKeys.data(), floatValues.data(), 0, n - 1);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_TRUE(std::is_sorted(floatKeys.begin(), floatKeys.end()));
    for (int i = 0; i < n; ++i) {
        // ASSERT leaves the test at the first broken pair, where EXPECT could report up to 200000
        // of them.
        ASSERT_EQ(values[size_t(i)], keys[size_t(i)] * 3 + 1) << i;
        ASSERT_EQ(floatValues[size_t(i)], int(floatKeys[size_t(i)]) * 3 + 1) << i;
    }
}

// The sizes matter as much as the orders. On the 200000 reversed keys a first-element pivot splits
// off one key at a time, which means quadratic work and recursion about as deep as the list is
// long. The equal and few-valued lists do the same to a partition that puts ties on one side.
INSTANTIATE_TEST_SUITE_P(Orders, SortKeys,
                         ::testing::Values(SortCase{"single", [] { return std::vector<int>{5}; }},
                                           SortCase{"pair",
                                                    [] {
                                                        return std::vector<int>{2, 1};
                                                    }},
                                           SortCase{"sorted", [] { return sequence(5000, 0, 1); }},
                                           SortCase{"reversed", [] { return sequence(200000, 200000, -1); }},
                                           SortCase{"shuffled", [] { return shuffled(5000); }},
                                           SortCase{"allEqual", [] { return std::vector<int>(5000, 4); }},
                                           SortCase{"fewDistinct",
                                                    [] {
                                                        std::vector<int> v(20000);
                                                        // Yields only the keys 0, 1 and 2, each more than
                                                        // 6600 times.
                                                        for (size_t i = 0; i < v.size(); ++i)
                                                            v[i] = int(i % 3);
                                                        return v;
                                                    }}),
                         [](const ::testing::TestParamInfo<SortCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(SortKeys, OnlyTheGivenRangeMoves)
{
    std::vector<int> keys{9, 8, 3, 1, 2, 0};
    std::vector<int> values{0, 1, 2, 3, 4, 5};
    // Both bounds are inclusive, so positions 2 to 4 are sorted: keys 3, 1, 2 become 1, 2, 3 and
    // their values 2, 3, 4 become 3, 4, 2. The outer keys 9, 8 and 0 are out of order on purpose,
    // so a sort that strayed past either bound would move them.
    sortIntKeys(keys.data(), values.data(), 2, 4);
    EXPECT_EQ(keys, (std::vector<int>{9, 8, 1, 2, 3, 0}));
    EXPECT_EQ(values, (std::vector<int>{0, 1, 3, 4, 2, 5}));
}

TEST(SortListIndex, GivesTheFormerPositionOfEachSortedKey)
{
    auto keys = make<zuIntList>();
    keys->append({3, 1, 2});
    // With a null index list the routine supplies one itself. The keys are sorted in place, and
    // the result tells where each came from: 1 stood at position 1, 2 at position 2 and 3 at
    // position 0, hence 1, 2, 0.
    zuSmartPointer<zuIntList> index = sortIntListIndex(keys, nullptr);
    ASSERT_TRUE(index);
    EXPECT_EQ(std::vector<int>(keys->getData(), keys->getData() + 3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(std::vector<int>(index->getData(), index->getData() + 3), (std::vector<int>{1, 2, 0}));

    // A given index list is reused and resized.
    auto floats = make<zuFloatList>();
    floats->append({0.5f, -1.f, 0.25f, 2.f});
    auto given = make<zuIntList>();
    given->append(42);
    // Compares the pointers, so a new list with the right contents would fail. The old entry 42
    // must be gone and the count must grow from one to four.
    EXPECT_EQ(sortFloatListIndex(floats, given).get(), given.get());
    EXPECT_EQ(std::vector<int>(given->getData(), given->getData() + 4), (std::vector<int>{1, 2, 0, 3}));

    // With no keys, whether the list is empty or null, the result is a null pointer and not an
    // empty list, so callers have to test it before use.
    EXPECT_FALSE(sortIntListIndex(make<zuIntList>(), nullptr));
    EXPECT_FALSE(sortIntListIndex(nullptr, nullptr));
}

TEST(Permute, ReordersByTheIndexList)
{
    auto list = make<zuIntList>();
    list->append({10, 20, 30});
    auto index = make<zuIntList>();
    // Entry i names the old position that slot i takes its element from: slot 0 gets old element
    // 2, which is 30, then come 10 and 20. This is the same direction as the result of
    // sortIntListIndex.
    index->append({2, 0, 1});
    EXPECT_EQ(permuteIntList(list, index), Qel::Core::kSuccess);
    EXPECT_EQ(std::vector<int>(list->getData(), list->getData() + 3), (std::vector<int>{30, 10, 20}));

    auto points = make<Qel::Math::zuVec3fList>();
    points->append({zuVec3f(1, 0, 0), zuVec3f(2, 0, 0), zuVec3f(3, 0, 0)});
    // The same index list serves again, as permuting only reads it: the last slot takes old
    // element 1, whose x is 2.
    EXPECT_EQ(permuteVec3fList(points, index), Qel::Core::kSuccess);
    EXPECT_EQ(points->get(0).x, 3.f);
    EXPECT_EQ(points->get(2).x, 2.f);
}

TEST(Permute, RefusesWithoutChangingTheList)
{
    auto list = make<zuIntList>();
    list->append({10, 20, 30});
    auto shorter = make<zuIntList>();
    // Every entry is a valid position, so only the count, two against three, can be the reason for
    // refusal.
    shorter->append({1, 0});
    auto outside = make<zuIntList>();
    // Here the count fits, but 3 is one past the last position and -1 lies before the first.
    outside->append({0, 3, -1});
    // The cast gives the null entry the same type as the others; the braced list could not be
    // deduced from a mix of pointer types.
    for (zuIntList* index : {shorter.get(), outside.get(), static_cast<zuIntList*>(nullptr)})
        EXPECT_EQ(permuteIntList(list, index), Qel::Core::kFailure);
    EXPECT_EQ(permuteIntList(nullptr, shorter), Qel::Core::kFailure);
    EXPECT_EQ(std::vector<int>(list->getData(), list->getData() + 3), (std::vector<int>{10, 20, 30}));
}

TEST(CompareInts, DifferenceWithItsSignKeptAtTheLimits)
{
    struct Row {
        int a, b, sign;
    };
    // The last three rows are those where a plain a - b overflows: INT_MIN - 1 would typically
    // wrap to INT_MAX and turn the sign around.
    for (const Row& r : {Row{5, 3, 1}, Row{3, 5, -1}, Row{4, 4, 0}, Row{INT_MIN, 1, -1}, Row{INT_MAX, -1, 1},
                         Row{INT_MIN, INT_MAX, -1}}) {
        const int d = compareInts(&r.a, &r.b);
        // Reduces the result to -1, 0 or 1, because at the limits only the sign is laid down, not
        // the size.
        EXPECT_EQ((d > 0) - (d < 0), r.sign) << r.a << " " << r.b;
    }
    const int a = 7, b = 2;
    // Away from the limits the exact difference is expected, so returning just 1 would not do.
    EXPECT_EQ(compareInts(&a, &b), 5);
}

// Names that begin with the new name count as duplicates.
struct NameCase {
    const char* name;
    const char* newName;
    std::vector<const char*> existing;
    const char* expected;
};
std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << c.name; }

class UniqueName : public ::testing::TestWithParam<NameCase> {};

TEST_P(UniqueName, CountsEntriesBeginningWithTheName)
{
    const NameCase& c = GetParam();
    auto list = make<zuObjectList>();
    for (const char* n : c.existing) list->append(make<zuImpGroupBuilder>(n));
    list->append(make<zuImpStringId>()); // not a named object: never counts
    auto self = make<zuImpGroupBuilder>(c.newName);
    list->append(self); // the object itself does not count
    // The number of matching entries becomes a two-digit suffix, and with no match the name comes
    // back unchanged. In equalAndLonger both "arm" and "armature" begin with "arm", giving
    // arm_dup_02. A null name is treated as "noname", so the one entry of that name gives
    // noname_dup_01. If self were counted, fresh would end in _dup_01.
    EXPECT_STREQ(makeUniqueName(c.newName, self, list).c_str(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, UniqueName,
    ::testing::Values(NameCase{"fresh", "arm", {"leg", "foot"}, "arm"},
                      NameCase{"equalAndLonger", "arm", {"arm", "armature"}, "arm_dup_02"},
                      NameCase{"shorterDoesNotCount", "arms", {"arm"}, "arms"},
                      NameCase{"nullName", nullptr, {"noname"}, "noname_dup_01"},
                      NameCase{"unnamedEntries", "arm", {""}, "arm"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(RemoveNamedObjects, RemovesEveryObjectOfThatName)
{
    auto list = make<zuObjectList>();
    auto a = make<zuImpGroupBuilder>("a");
    list->append(a);
    list->append(make<zuImpGroupBuilder>("b"));
    // The same object is listed twice and a different object shares its name, so matching has to
    // go by name and cover repeated entries. The last two matches are neighbours, which a loop
    // that steps on after each removal could skip.
    list->append(a);
    list->append(make<zuImpGroupBuilder>("a"));
    removeNamedObjects(list, "a");
    ASSERT_EQ(list->getCount(), 1);
    EXPECT_STREQ(Qel::Core::zuNamedObject::dynamicCast(list->get(0))->getName(), "b");
    removeNamedObjects(list, "missing");
    removeNamedObjects(nullptr, "b");
    EXPECT_EQ(list->getCount(), 1);
}

TEST(ResetNodes, ResetsEveryNodeBelowTheRootOnce)
{
    // A node reached twice is one directory entry: one reset.
    auto top = make<zuExpResetCounter>("top");
    auto middle = make<zuExpResetCounter>("middle");
    auto shared = make<zuExpResetCounter>("shared");
    top->appendChild(middle);
    middle->appendChild(shared);
    // Gives shared a second parent, so it can be reached from top directly and through middle.
    top->appendChild(shared);
    // The root is reset along with the nodes below it, and the null root on the next line is
    // simply accepted.
    resetNodes(top);
    resetNodes(nullptr);
    EXPECT_EQ(top->_resets, 1);
    EXPECT_EQ(middle->_resets, 1);
    EXPECT_EQ(shared->_resets, 1);
    // Resetting leaves the links alone: middle and shared are still children of top.
    EXPECT_EQ(top->getChildCount(), 2);
}

} // namespace
} // namespace exptest
