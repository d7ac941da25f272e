// Small blocks: one list of given-back blocks and one run being carved per
// size class, all under one lock, and in front of it a cache per thread
// that takes blocks from the shared store and hands them back in batches,
// so that the lock is taken once per batch rather than once per block.
// Runs come from the heap (where the program lets them, zuProcessHeap) or
// from regions of huge pages and are kept for the life of the process.
#include "smallblocks.h"

#include "sanitizers.h"

#include <zucore/zuHugePages.h>
#include <zucore/zuProcessHeap.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

namespace Qel::Core {

namespace {

struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* given = nullptr; // blocks given back, taken again first
    std::byte* next = nullptr;  // the rest of the run being carved
    std::byte* end = nullptr;
};

// A region of kRegionBytes (one huge page) on a huge-page boundary, made
// ready in huge pages; null when the system refuses the memory.
std::byte* mapRegion()
{
    auto* region = static_cast<std::byte*>(zuMapPages(zuSmallBlocks::kRegionBytes));
    if (region) zuPrepareHugePages(region, zuSmallBlocks::kRegionBytes);
    return region;
}

// Whether the heap holds free memory enough that a run taken from it most
// likely lies in pages the process has already touched (when the program
// lets the small blocks use the heap's free memory).
bool heapHasRoomForRuns() { return zuProcessHeap::hasFreeRoom(zuSmallBlocks::kHeapRoomForRuns); }

// A list of blocks of one size class, with its length.
struct BlockChain {
    FreeBlock* first = nullptr;
    FreeBlock* last = nullptr;
    size_t count = 0;

    void push(FreeBlock* f)
    {
        f->next = first;
        first = f;
        if (!last) last = f;
        ++count;
    }
    void append(FreeBlock* f)
    {
        f->next = nullptr;
        if (last)
            last->next = f;
        else
            first = f;
        last = f;
        ++count;
    }
    FreeBlock* pop()
    {
        FreeBlock* f = first;
        first = f->next;
        if (!first) last = nullptr;
        --count;
        return f;
    }
};

class Store {
public:
    // Up to `wanted` blocks of `classIndex`, given-back ones first, then
    // carved from runs; fewer only when the system has no memory left.
    BlockChain takeBatch(size_t classIndex, size_t wanted)
    {
        const size_t block = (classIndex + 1) * zuSmallBlocks::kGranule;
        SizeClass& c = _classes[classIndex];
        BlockChain taken;
        const std::lock_guard<std::mutex> hold(_lock);
        while (taken.count < wanted) {
            FreeBlock* f = c.given;
            if (f) {
                c.given = f->next;
            } else {
                if (c.next == c.end && !newRun(c)) break;
                f = reinterpret_cast<FreeBlock*>(c.next);
                c.next += block;
                // A run's end that no longer holds a whole block is left unused.
                if (size_t(c.end - c.next) < block) c.next = c.end;
            }
            taken.append(f);
        }
        return taken;
    }

    void giveBackBatch(size_t classIndex, const BlockChain& blocks)
    {
        if (!blocks.first) return;
        SizeClass& c = _classes[classIndex];
        const std::lock_guard<std::mutex> hold(_lock);
        blocks.last->next = c.given;
        c.given = blocks.first;
    }

private:
    // A run from the heap while it has free memory (memory given back
    // there, by the objects' documents for one, is used again), else cut
    // from a region made ready in huge pages.
    // The heap's room is asked for once per megabyte of runs it gives.
    bool newRun(SizeClass& c)
    {
        std::byte* run = nullptr;
        if (_regionNext == _regionEnd && _heapRunsLeft == 0 && heapHasRoomForRuns())
            _heapRunsLeft = zuSmallBlocks::kHeapRoomForRuns / zuSmallBlocks::kRunBytes;
        if (_regionNext == _regionEnd && _heapRunsLeft > 0) {
            --_heapRunsLeft;
            run = static_cast<std::byte*>(std::malloc(zuSmallBlocks::kRunBytes));
        }
        if (!run) {
            if (_regionNext == _regionEnd) {
                std::byte* region = mapRegion();
                if (!region) return false;
                _regionNext = region;
                _regionEnd = region + zuSmallBlocks::kRegionBytes;
            }
            run = _regionNext;
            _regionNext += zuSmallBlocks::kRunBytes;
        }
        c.next = run;
        c.end = run + zuSmallBlocks::kRunBytes;
        return true;
    }

    std::mutex _lock;
    SizeClass _classes[zuSmallBlocks::kClassCount];
    // Runs still taken from the heap before it is asked again for its room.
    size_t _heapRunsLeft = 0;
    // The rest of the region of huge pages being cut into runs.
    std::byte* _regionNext = nullptr;
    std::byte* _regionEnd = nullptr;
};

static_assert(zuSmallBlocks::kRunBytes % zuSmallBlocks::kLargestBlock == 0, "a run holds whole blocks");
static_assert(zuSmallBlocks::kRegionBytes % zuSmallBlocks::kRunBytes == 0, "runs fill a region");

// Never destroyed: blocks may be given back during static destruction.
Store& store()
{
    static auto* s = new Store();
    return *s;
}

// Blocks a thread takes from the shared store at once, and the most it
// keeps given back before it hands the older ones back to the store.
constexpr size_t kBatchBlocks = 32;
constexpr size_t kMostKeptBlocks = 2 * kBatchBlocks;

// A thread's blocks per size class. Trivially destroyed, so that blocks
// given back while the thread's other locals go still find it; the blocks
// go back to the store when the thread ends (see ThreadCacheOwner).
struct ThreadCache {
    BlockChain classes[zuSmallBlocks::kClassCount];
    bool started = false;
    bool ended = false;
};
thread_local ThreadCache t_cache;

// Hands the thread's blocks back to the store when the thread ends; blocks
// taken or given back after that go straight to the store.
struct ThreadCacheOwner {
    ~ThreadCacheOwner()
    {
        for (size_t i = 0; i < zuSmallBlocks::kClassCount; ++i) {
            store().giveBackBatch(i, t_cache.classes[i]);
            t_cache.classes[i] = BlockChain();
        }
        t_cache.ended = true;
    }
};

// The thread's cache, set up on its first use; null once the thread ends.
ThreadCache* threadCache()
{
    ThreadCache& cache = t_cache;
    if (cache.ended) return nullptr;
    if (!cache.started) {
        static thread_local ThreadCacheOwner owner;
        (void)owner;
        cache.started = true;
    }
    return &cache;
}

size_t classIndexOf(size_t bytes) { return zuSmallBlocks::blockBytes(bytes) / zuSmallBlocks::kGranule - 1; }

} // namespace

bool zuSmallBlocks::enabled()
{
    // Under valgrind every block stays a heap block of its own, so that
    // memcheck sees each one.
    static const bool carved = !ZU_UNDER_ADDRESS_SANITIZER && !RUNNING_ON_VALGRIND;
    return carved;
}

void* zuSmallBlocks::take(size_t bytes)
{
    const size_t index = classIndexOf(bytes);
    ThreadCache* cache = threadCache();
    if (!cache) {
        BlockChain one = store().takeBatch(index, 1);
        return one.first;
    }
    BlockChain& blocks = cache->classes[index];
    if (!blocks.first) blocks = store().takeBatch(index, kBatchBlocks);
    return blocks.first ? blocks.pop() : nullptr;
}

void zuSmallBlocks::giveBack(void* block, size_t bytes)
{
    const size_t index = classIndexOf(bytes);
    auto* f = static_cast<FreeBlock*>(block);
    ThreadCache* cache = threadCache();
    if (!cache) {
        BlockChain one;
        one.push(f);
        store().giveBackBatch(index, one);
        return;
    }
    BlockChain& blocks = cache->classes[index];
    blocks.push(f);
    if (blocks.count <= kMostKeptBlocks) return;
    // The blocks given back last stay; the older ones go back to the store.
    FreeBlock* keptLast = blocks.first;
    for (size_t i = 1; i < kBatchBlocks; ++i) keptLast = keptLast->next;
    BlockChain older;
    older.first = keptLast->next;
    older.last = blocks.last;
    older.count = blocks.count - kBatchBlocks;
    keptLast->next = nullptr;
    blocks.last = keptLast;
    blocks.count = kBatchBlocks;
    store().giveBackBatch(index, older);
}

} // namespace Qel::Core
