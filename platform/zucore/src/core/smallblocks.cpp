// Small blocks: one list of given-back blocks and one run being carved per
// size class, all under one lock. Runs come from the heap or from regions
// of huge pages and are kept for the life of the process.
#include "smallblocks.h"

#include "hugepages.h"

#include <malloc.h>
#include <sys/mman.h>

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

// A region of kRegionBytes aligned on its size, made ready in huge pages;
// null when the system refuses the memory.
std::byte* mapRegion()
{
    constexpr size_t bytes = zuSmallBlocks::kRegionBytes;
    void* mapped = ::mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto at = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (at + bytes - 1) & ~(uintptr_t(bytes) - 1);
    if (aligned > at) ::munmap(mapped, aligned - at);
    if (aligned + bytes < at + 2 * bytes)
        ::munmap(reinterpret_cast<void*>(aligned + bytes), at + 2 * bytes - (aligned + bytes));
    auto* region = reinterpret_cast<std::byte*>(aligned);
    zuPrepareHugePages(region, bytes);
    return region;
}

// Whether the heap holds free memory enough that a run taken from it most
// likely lies in pages the process has already touched.
bool heapHasRoomForRuns()
{
    const struct mallinfo2 heap = ::mallinfo2();
    return heap.fordblks >= zuSmallBlocks::kHeapRoomForRuns;
}

class Store {
public:
    void* take(size_t bytes)
    {
        const size_t block = zuSmallBlocks::blockBytes(bytes);
        SizeClass& c = _classes[block / zuSmallBlocks::kGranule - 1];
        const std::lock_guard<std::mutex> hold(_lock);
        void* p = c.given;
        if (p) {
            c.given = c.given->next;
        } else {
            if (c.next == c.end && !newRun(c)) return nullptr;
            p = c.next;
            c.next += block;
            // A run's end that no longer holds a whole block is left unused.
            if (size_t(c.end - c.next) < block) c.next = c.end;
        }
        return p;
    }

    void giveBack(void* block, size_t bytes)
    {
        SizeClass& c = _classes[zuSmallBlocks::blockBytes(bytes) / zuSmallBlocks::kGranule - 1];
        auto* f = static_cast<FreeBlock*>(block);
        const std::lock_guard<std::mutex> hold(_lock);
        f->next = c.given;
        c.given = f;
    }

private:
    // A run from the heap while it has free memory (memory given back
    // there, by the objects' documents for one, is used again), else cut
    // from a region of huge pages, whose first touch faults once per 2 MiB.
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

} // namespace

bool zuSmallBlocks::enabled()
{
    // Under valgrind every block stays a heap block of its own, so that
    // memcheck sees each one.
    static const bool carved = ZU_SMALL_BLOCKS_CARVED && !RUNNING_ON_VALGRIND;
    return carved;
}

void* zuSmallBlocks::take(size_t bytes) { return store().take(bytes); }

void zuSmallBlocks::giveBack(void* block, size_t bytes) { store().giveBack(block, bytes); }

} // namespace Qel::Core
