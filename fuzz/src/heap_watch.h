// How far the heap grows while one load runs, against the most it may
// grow: the load's bound and the margin the loader states over it.
//
// The sanitizer's allocator tells every allocation and free (its hooks), so
// the growth is the bytes the program asked for, whoever asked: what the
// load's budget counts and what nobody counted alike. A load that grows the
// heap past its most has an amplifier the budget does not see; the watch
// prints the allocation that crossed (with its stack, once per watch) and
// says so after the load (exceeded()). Without a sanitizer's allocator
// nothing is measured (available() is false).
#pragma once

#include <cstdint>
#include <string>

namespace vfuzz {

class HeapWatch {
public:
    // Starts watching this process's heap; `mostGrowthBytes` is the most it
    // may grow above what it holds now. One watch at a time.
    explicit HeapWatch(uint64_t mostGrowthBytes);
    ~HeapWatch();
    HeapWatch(const HeapWatch&) = delete;
    HeapWatch& operator=(const HeapWatch&) = delete;

    // Whether the heap is measured in this build.
    static bool available();
    // The most the heap held above its start so far, in bytes.
    uint64_t peakGrowth() const;
    // Whether it grew past its most.
    bool exceeded() const { return peakGrowth() > _most; }
    // "the load grew the heap by 130.2 MiB, beyond the 96 MiB of its bound
    // and margin"
    std::string exceededText() const;

    // Watches the load's budget too (`refused(budget)` tells whether it
    // has refused a count; null: no more): once it has refused, the work
    // stops where it was counted, so the heap may grow by at most
    // kMostGrowthAfterRefusal above what it held then (the refusal's
    // words, a few objects taken apart). More is growth the budget refused
    // and the load took anyway. The budget must outlive the watching.
    using RefusedFn = bool (*)(const void* budget);
    void watchRefusal(RefusedFn refused, const void* budget);
    static constexpr uint64_t kMostGrowthAfterRefusal = uint64_t(8) << 20;
    // Whether the heap grew past that after the refusal.
    bool grewAfterRefusal() const;
    // "the load's budget refused a count, and the load then grew the heap
    // by 64.0 MiB more, beyond the 8 MiB a refused load may take after it"
    std::string grewAfterRefusalText() const;

private:
    uint64_t _most;
};

} // namespace vfuzz
