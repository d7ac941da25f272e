// Pools' small blocks: sizes side by side, resizing across sizes, and
// blocks taken and given back on several threads at once.
#include <zucore/zuMemoryPool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace Qel::Core;

namespace {

unsigned char patternByte(size_t block, size_t at)
{
    return static_cast<unsigned char>(block * 31 + at * 7 + 1);
}

void fillPattern(void* p, size_t size, size_t block)
{
    auto* bytes = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < size; ++i) bytes[i] = patternByte(block, i);
}

// The bytes of `p` from the start that still hold block `block`'s pattern.
size_t patternKept(const void* p, size_t size, size_t block)
{
    auto* bytes = static_cast<const unsigned char*>(p);
    size_t kept = 0;
    while (kept < size && bytes[kept] == patternByte(block, kept)) ++kept;
    return kept;
}

} // namespace

// Blocks of every small size and a few larger ones live at once: each keeps
// its own bytes while the others are written, is aligned, and names its pool;
// given back in another order, the pool counts nothing left.
TEST(SmallBlocks, BlocksOfEverySizeLiveSideBySide)
{
    zuMemoryPool pool("sizes");
    std::vector<std::pair<void*, size_t>> blocks;
    for (int round = 0; round < 3; ++round)
        for (size_t size = 0; size <= 600; ++size) {
            void* p = pool.allocate(size);
            ASSERT_NE(p, nullptr) << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
            EXPECT_EQ(zuMemoryPool::poolOf(p), &pool);
            fillPattern(p, size, blocks.size());
            blocks.emplace_back(p, size);
        }
    size_t bytes = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        EXPECT_EQ(patternKept(blocks[b].first, blocks[b].second, b), blocks[b].second)
            << "block " << b << " of " << blocks[b].second << " bytes";
        bytes += blocks[b].second;
    }
    EXPECT_EQ(pool.getAllocatedBytes(), bytes);
    for (size_t b = 0; b < blocks.size(); b += 2) pool.free(blocks[b].first);
    for (size_t b = 1; b < blocks.size(); b += 2) pool.free(blocks[b].first);
    EXPECT_EQ(pool.getAllocationCount(), 0u);
    EXPECT_EQ(pool.getAllocatedBytes(), 0u);
}

struct ResizeCase {
    const char* name;
    size_t from;
    size_t to;
};

void PrintTo(const ResizeCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.from << " to " << c.to << " bytes)";
}

class SmallBlockResize : public testing::TestWithParam<ResizeCase> {};

// Resizing keeps the bytes that fit, whether the block stays in its size,
// moves to another small size or between small and heap blocks.
TEST_P(SmallBlockResize, KeepsTheBytesThatFit)
{
    const ResizeCase& c = GetParam();
    zuMemoryPool pool("resize");
    void* block = pool.allocate(c.from);
    ASSERT_NE(block, nullptr);
    fillPattern(block, c.from, 5);
    void* moved = pool.reallocate(block, c.to);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % 16, 0u);
    EXPECT_EQ(zuMemoryPool::poolOf(moved), &pool);
    EXPECT_EQ(patternKept(moved, std::min(c.from, c.to), 5), std::min(c.from, c.to));
    EXPECT_EQ(pool.getAllocatedBytes(), c.to);
    EXPECT_EQ(pool.getAllocationCount(), 1u);
    // The whole new size is usable, and a block of the old size taken now
    // is apart from it.
    fillPattern(moved, c.to, 6);
    void* other = pool.allocate(c.from);
    ASSERT_NE(other, nullptr);
    fillPattern(other, c.from, 7);
    EXPECT_EQ(patternKept(moved, c.to, 6), c.to);
    pool.free(other);
    pool.free(moved);
    EXPECT_EQ(pool.getAllocationCount(), 0u);
    EXPECT_EQ(pool.getAllocatedBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SmallBlockResize,
    testing::Values(ResizeCase{"WithinItsSize", 20, 28}, ResizeCase{"ToALargerSmallSize", 24, 200},
                    ResizeCase{"ToASmallerSmallSize", 300, 40}, ResizeCase{"FromNothing", 0, 100},
                    ResizeCase{"ToNothing", 100, 0}, ResizeCase{"FromSmallToHeap", 64, 5000},
                    ResizeCase{"FromHeapToSmall", 5000, 64}, ResizeCase{"AtTheLargestSmallSize", 480, 497}),
    [](const testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

// Threads take and give back small blocks at once, some of them given back
// on another thread than the one that took them: no block is handed out
// twice (each keeps its bytes) and every pool ends empty.
TEST(SmallBlocks, ThreadsTakeAndGiveBackAtOnce)
{
    constexpr int kThreads = 4, kRounds = 20, kBlocks = 2000;
    std::vector<zuMemoryPool*> pools;
    for (int t = 0; t < kThreads; ++t) pools.push_back(new zuMemoryPool("thread"));
    std::vector<std::vector<void*>> handedOver(kThreads);
    std::vector<int> damaged(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            zuMemoryPool& pool = *pools[size_t(t)];
            std::vector<void*> blocks(kBlocks);
            for (int round = 0; round < kRounds; ++round) {
                for (int b = 0; b < kBlocks; ++b) {
                    const size_t size = size_t(b % 490) + 8;
                    blocks[size_t(b)] = pool.allocate(size);
                    fillPattern(blocks[size_t(b)], size, size_t(t * kBlocks + b));
                }
                for (int b = 0; b < kBlocks; ++b) {
                    const size_t size = size_t(b % 490) + 8;
                    damaged[size_t(t)] +=
                        patternKept(blocks[size_t(b)], size, size_t(t * kBlocks + b)) != size;
                    if (round + 1 == kRounds && b % 2)
                        handedOver[size_t(t)].push_back(blocks[size_t(b)]); // given back by the next thread
                    else
                        pool.free(blocks[size_t(b)]);
                }
            }
        });
    for (std::thread& t : threads) t.join();
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (void* p : handedOver[size_t((t + 1) % kThreads)]) zuMemoryPool::poolOf(p)->free(p);
        });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(damaged[size_t(t)], 0) << "thread " << t;
        EXPECT_EQ(pools[size_t(t)]->getAllocationCount(), 0u) << "thread " << t;
        delete pools[size_t(t)];
    }
}

// Blocks a thread gave back are not lost with the thread: once it ends, a
// new thread taking blocks of the same size gets those very blocks again
// rather than fresh memory.
TEST(SmallBlocks, BlocksOfAnEndedThreadAreTakenAgain)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "blocks are heap blocks of their own under AddressSanitizer";
#endif
    constexpr int kBlocks = 300;
    constexpr size_t kSize = 470; // a size class no other test takes
    zuMemoryPool pool("ended-thread");
    std::vector<void*> first, second;
    auto takeAndGiveBack = [&](std::vector<void*>& taken) {
        for (int b = 0; b < kBlocks; ++b) taken.push_back(pool.allocate(kSize));
        for (void* p : taken) pool.free(p);
    };
    std::thread([&] { takeAndGiveBack(first); }).join();
    std::thread([&] { takeAndGiveBack(second); }).join();
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    EXPECT_EQ(second, first);
    EXPECT_EQ(pool.getAllocationCount(), 0u);
}
