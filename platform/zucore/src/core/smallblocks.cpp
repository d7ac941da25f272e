// Small blocks: one list of given-back blocks and one run being carved per
// size class, all under one lock. Runs are kept for the life of the process.
#include "smallblocks.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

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
    bool newRun(SizeClass& c)
    {
        if (_runs.size() == _runs.capacity()) try {
                _runs.reserve(2 * _runs.size() + 64);
            } catch (const std::bad_alloc&) {
                return false;
            }
        auto* run = static_cast<std::byte*>(std::malloc(zuSmallBlocks::kRunBytes));
        if (!run) return false;
        _runs.push_back(run);
        c.next = run;
        c.end = run + zuSmallBlocks::kRunBytes;
        return true;
    }

    std::mutex _lock;
    SizeClass _classes[zuSmallBlocks::kClassCount];
    std::vector<std::byte*> _runs; // every run taken, still held
};

static_assert(zuSmallBlocks::kRunBytes % zuSmallBlocks::kLargestBlock == 0, "a run holds whole blocks");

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
