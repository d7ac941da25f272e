// The heap reserve: when its watch asks for a step (from the addresses of a
// run's allocations alone), and that a run of small allocations after a step
// is carved from the step's memory.
#include <zucore/zuHeapReserve.h>
#include <zucore/zuProcessHeap.h>

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Qel::Core;

namespace {

constexpr uintptr_t kOutside = 0x1000;
constexpr uintptr_t kStepBegin = 0x100000;
constexpr uintptr_t kStepEnd = 0x200000;
constexpr uintptr_t kInStep = 0x180000;
constexpr uintptr_t kLaterBegin = 0x300000;
constexpr uintptr_t kLaterEnd = 0x400000;
constexpr uintptr_t kInLater = 0x380000;

// Notes `count` allocations at `address`; answers how many asked for a step.
int noteMany(zuHeapReserveWatch& watch, uintptr_t address, long count)
{
    int asked = 0;
    for (long i = 0; i < count; ++i) asked += watch.note(address) ? 1 : 0;
    return asked;
}

struct WatchCase {
    std::string name;
    bool withStep;               // a step over [kStepBegin, kStepEnd) was taken
    std::vector<uintptr_t> tail; // allocations noted after the quiet start
    int stepsAsked;
};

std::ostream& operator<<(std::ostream& out, const WatchCase& c) { return out << c.name; }

class HeapReserveWatch : public testing::TestWithParam<WatchCase> {};

std::vector<uintptr_t> repeated(uintptr_t address, int count)
{
    return std::vector<uintptr_t>(size_t(count), address);
}

std::vector<uintptr_t> joined(std::vector<uintptr_t> a, const std::vector<uintptr_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// A short run never asks; a long one asks once its allocations land outside
// every step for a while, but not while the latest step has not been reached
// yet (allocations then come from memory given back before it), and a hit in
// a step starts the count of misses again.
TEST_P(HeapReserveWatch, AsksForAStepWhenTheRunLeavesThePreparedMemory)
{
    const WatchCase& c = GetParam();
    zuHeapReserveWatch watch;
    if (c.withStep) watch.stepTaken(kStepBegin, kStepEnd);
    EXPECT_EQ(noteMany(watch, kOutside, zuHeapReserveWatch::kQuietAllocations - 1), 0);
    int asked = 0;
    for (uintptr_t address : c.tail) asked += watch.note(address) ? 1 : 0;
    EXPECT_EQ(asked, c.stepsAsked);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, HeapReserveWatch,
    testing::Values(WatchCase{"QuietRunAsksNothing", false, {}, 0},
                    WatchCase{"MissesBelowTheCountAskNothing", false,
                              repeated(kOutside, zuHeapReserveWatch::kMissesBeforeStep - 1), 0},
                    WatchCase{"MissesUpToTheCountAskOnce", false,
                              repeated(kOutside, zuHeapReserveWatch::kMissesBeforeStep), 1},
                    WatchCase{"AStepNotReachedYetIsWaitedFor", true, repeated(kOutside, 1000), 0},
                    WatchCase{"AStepUsedUpAsksForTheNext", true,
                              joined(repeated(kInStep, 10),
                                     repeated(kOutside, zuHeapReserveWatch::kMissesBeforeStep)),
                              1},
                    WatchCase{"AHitInTheStepCountsMissesAnew", true,
                              joined(joined(repeated(kInStep, 1),
                                            repeated(kOutside, zuHeapReserveWatch::kMissesBeforeStep - 1)),
                                     joined(repeated(kInStep, 1),
                                            repeated(kOutside, zuHeapReserveWatch::kMissesBeforeStep - 1))),
                              0}),
    [](const testing::TestParamInfo<WatchCase>& info) { return info.param.name; });

// After a step is taken, a step not reached yet keeps the watch quiet even
// when an older step still gets some allocations; once the latest is used
// and left, the next is asked for.
TEST(HeapReserveWatchSteps, OnlyTheLatestStepDecidesWhenTheNextIsDue)
{
    zuHeapReserveWatch watch;
    noteMany(watch, kOutside, zuHeapReserveWatch::kQuietAllocations);
    watch.stepTaken(kStepBegin, kStepEnd);
    noteMany(watch, kInStep, 5);
    watch.stepTaken(kLaterBegin, kLaterEnd);
    EXPECT_EQ(noteMany(watch, kInStep, 5) + noteMany(watch, kOutside, 100), 0);
    noteMany(watch, kInLater, 5);
    EXPECT_EQ(noteMany(watch, kOutside, zuHeapReserveWatch::kMissesBeforeStep), 1);
    EXPECT_EQ(watch.stepCount(), 2u);
}

// The reserve and the heap's free room are the program's to choose: until
// its main chooses them, a long run takes no step, the small blocks do not ask
// the heap's room, and freed memory stays with the heap.
TEST(HeapReserve, NothingTouchesTheHeapUntilTheProgramChooses)
{
    const zuProcessHeap::Choices before = zuProcessHeap::chosen();
    zuProcessHeap::choose({});
    EXPECT_FALSE(zuHeapReserve::enabled());
    EXPECT_FALSE(zuProcessHeap::hasFreeRoom(0));
    zuHeapReserve reserve;
    for (long i = 0; i < zuHeapReserveWatch::kQuietAllocations + 1000; ++i) reserve.note(this);
    EXPECT_EQ(reserve.stepCount(), 0u);
    zuProcessHeap::choose(before);
}

// A long run of small allocations takes a step, and most of what follows it
// is carved from the step's memory; every block stays usable and is given
// back.
TEST(HeapReserve, ARunOfSmallAllocationsIsCarvedFromTheStep)
{
    zuProcessHeap::chooseForLargeModels(); // as the programs that load large models do
    if (!zuHeapReserve::enabled()) GTEST_SKIP() << "the heap is the sanitizer's own";
    zuHeapReserve reserve;
    std::vector<char*> blocks;
    constexpr long kRun = zuHeapReserveWatch::kQuietAllocations + 40000;
    constexpr size_t kBlockBytes = 400;
    blocks.reserve(size_t(kRun));
    for (long i = 0; i < kRun; ++i) {
        char* block = static_cast<char*>(std::malloc(kBlockBytes));
        ASSERT_NE(block, nullptr);
        block[0] = char(i);
        block[kBlockBytes - 1] = char(i);
        blocks.push_back(block);
        reserve.note(block);
    }
    ASSERT_EQ(reserve.stepCount(), 1u);
    // The blocks after the step: 40,000 of 400 bytes fill most of it.
    long carved = 0;
    for (size_t i = size_t(zuHeapReserveWatch::kQuietAllocations) + 100; i < blocks.size(); ++i)
        carved += reserve.holds(blocks[i]) ? 1 : 0;
    EXPECT_GT(carved, (kRun - zuHeapReserveWatch::kQuietAllocations) * 9 / 10);
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i][0], char(long(i))) << i;
        std::free(blocks[i]);
    }
}
