// The progressive-mesh builder's vertex lists: the first six numbers kept in
// the list, the rest in storage from a memory resource; every operation
// agrees with a plain vector across that boundary.
#include "mrmlist.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using Qel::Sg::mrm::zuMrmList;

// Counts what the lists take from it.
struct CountingResource : std::pmr::memory_resource {
    // Goes up with each allocation and never comes down, so a test reads it as a running total of
    // blocks requested, not of blocks in use.
    int blocks = 0;
    // Monotonic, so its memory is released only when the resource is destroyed; that is why
    // do_deallocate can do nothing. The tests declare the resource before the lists, so it
    // outlives them.
    std::pmr::monotonic_buffer_resource below;
    void* do_allocate(size_t bytes, size_t alignment) override
    {
        ++blocks;
        return below.allocate(bytes, alignment);
    }
    void do_deallocate(void*, size_t, size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override
    {
        return this == &other;
    }
};

// Copies the numbers out so that one EXPECT_EQ compares size, order and values together.
std::vector<int> contents(const zuMrmList& list) { return {list.begin(), list.end()}; }

TEST(MrmList, KeepsSixInPlaceAndTakesStorageForMore)
{
    CountingResource storage;
    zuMrmList list;
    std::vector<int> expected;
    for (int i = 0; i < 6; ++i) {
        list.push_back(10 * i, storage);
        expected.push_back(10 * i);
    }
    EXPECT_EQ(storage.blocks, 0);
    EXPECT_EQ(contents(list), expected);
    for (int i = 6; i < 40; ++i) {
        list.push_back(10 * i, storage);
        expected.push_back(10 * i);
    }
    EXPECT_EQ(contents(list), expected);
    EXPECT_GT(storage.blocks, 0);
    // Doubling from six gives 12, 24, 48, three blocks for forty numbers; a new block for each
    // number past six would take 34.
    EXPECT_LT(storage.blocks, 6) << "the list grows by doubling";
    list.clear();
    EXPECT_TRUE(list.empty());
    list.push_back(7, storage);
    EXPECT_EQ(contents(list), std::vector<int>{7});
}

// A list that was reserved (or resized) past six moves its contents out once.
TEST(MrmList, ReserveAndResizeKeepTheNumbers)
{
    CountingResource storage;
    zuMrmList list;
    for (int i = 0; i < 4; ++i) list.push_back(i, storage);
    // Five still fits the six places in the list, so no block may be taken; the nine below does
    // not fit.
    list.reserve(5, storage);
    EXPECT_EQ(storage.blocks, 0);
    list.reserve(9, storage);
    EXPECT_EQ(storage.blocks, 1);
    EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 2, 3}));
    // Fills the list to exactly the nine reserved, so the block count must stay at one.
    for (int i = 4; i < 9; ++i) list.push_back(i, storage);
    EXPECT_EQ(storage.blocks, 1);
    list.resize(3, storage);
    EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 2}));
    // Grows again from three numbers. Only the size and the last surviving number are checked, not
    // the values of the nine added places.
    list.resize(12, storage);
    EXPECT_EQ(list.size(), 12u);
    EXPECT_EQ(list.begin()[2], 2);
}

struct SwapCase {
    std::string name;
    int first, second; // sizes
};
// GoogleTest finds this by argument-dependent lookup and prints the case by its name.
void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class MrmListSwap : public testing::TestWithParam<SwapCase> {};

TEST_P(MrmListSwap, ExchangesContentsInPlaceOrOutside)
{
    CountingResource storage;
    zuMrmList a, b;
    std::vector<int> aExpected, bExpected;
    for (int i = 0; i < GetParam().first; ++i) {
        a.push_back(i, storage);
        aExpected.push_back(i);
    }
    for (int i = 0; i < GetParam().second; ++i) {
        // The offset of 100 keeps the two lists' numbers apart, so a number left in the wrong list
        // shows up.
        b.push_back(100 + i, storage);
        bExpected.push_back(100 + i);
    }
    a.swap(b);
    EXPECT_EQ(contents(a), bExpected);
    EXPECT_EQ(contents(b), aExpected);
    // Both still grow after the exchange.
    a.push_back(-1, storage);
    b.push_back(-2, storage);
    // The expectations cross over here: a now holds what b had, so its -1 goes into bExpected. In
    // FullInPlaceWithEmpty, b receives six numbers and the -2 is its seventh.
    bExpected.push_back(-1);
    aExpected.push_back(-2);
    EXPECT_EQ(contents(a), bExpected);
    EXPECT_EQ(contents(b), aExpected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MrmListSwap,
                         testing::Values(SwapCase{"BothInPlace", 2, 5}, SwapCase{"InPlaceWithOutside", 3, 11},
                                         SwapCase{"OutsideWithInPlace", 20, 0},
                                         SwapCase{"BothOutside", 9, 30},
                                         SwapCase{"FullInPlaceWithEmpty", 6, 0}),
                         [](const auto& info) { return info.param.name; });

// Inserts and erases anywhere, as the builder's ordered edge lists do,
// through the boundary of six both ways.
TEST(MrmList, InsertAndEraseAgreeWithAVector)
{
    CountingResource storage;
    // The fixed seed repeats the same sequence of steps on every run.
    std::mt19937 random(7);
    zuMrmList list;
    std::vector<int> expected;
    for (int step = 0; step < 2000; ++step) {
        // Below three numbers it always inserts, at sixteen it always erases, and between them it
        // inserts about two times in three. The size therefore keeps within sixteen, and an erase
        // never meets an empty list.
        const bool grow = expected.size() < 3 || (expected.size() < 16 && random() % 3 != 0);
        if (grow) {
            // The extra one lets the position equal the size, which inserts at the end, and keeps
            // the divisor above zero when the list is empty.
            const size_t at = random() % (expected.size() + 1);
            list.insert(list.begin() + at, step, storage);
            expected.insert(expected.begin() + std::ptrdiff_t(at), step);
        } else {
            const size_t at = random() % expected.size();
            list.erase(list.begin() + at);
            expected.erase(expected.begin() + std::ptrdiff_t(at));
        }
        // ASSERT stops at the first mismatch, since every later step would build on the wrong
        // contents.
        ASSERT_EQ(contents(list), expected) << "after step " << step;
    }
}

} // namespace
