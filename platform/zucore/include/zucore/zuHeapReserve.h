// Fresh heap memory made ready in huge pages ahead of a long run of small
// allocations, such as the elements of a large parsed document: the run then
// does not fault in each 4 KiB page on its first touch.
//
// The owner notes the address of each allocation of the run. Once the run
// has gone on for a while and its allocations no longer land in memory
// already made ready, the next step of kStepBytes is taken from the heap,
// made ready and given back to it, so that the following allocations are
// carved from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Qel::Core {

// When the next step is due, from the addresses of the run's allocations
// alone.
class zuHeapReserveWatch {
public:
    // Runs shorter than this take no step: small documents stay as they are.
    static constexpr long kQuietAllocations = 50000;
    // Allocations in a row that land outside every step before the next is
    // taken; a few come from memory given back earlier.
    static constexpr int kMissesBeforeStep = 16;

    // Whether a step is due after an allocation at `address`.
    bool note(uintptr_t address)
    {
        if (++_seen < kQuietAllocations) return false;
        for (size_t i = _ranges.size(); i-- > 0;)
            if (address >= _ranges[i].first && address < _ranges[i].second) {
                _misses = 0;
                if (i + 1 == _ranges.size()) _latestUsed = true;
                return false;
            }
        // A step the run has not reached yet is still ahead of it.
        if (!_ranges.empty() && !_latestUsed) return false;
        return ++_misses >= kMissesBeforeStep;
    }

    // Records a step taken over [begin, end).
    void stepTaken(uintptr_t begin, uintptr_t end)
    {
        _ranges.emplace_back(begin, end);
        _latestUsed = false;
        _misses = 0;
    }

    size_t stepCount() const { return _ranges.size(); }

    // Whether `address` lies in the memory of a step taken.
    bool inStep(uintptr_t address) const
    {
        for (const auto& [begin, end] : _ranges)
            if (address >= begin && address < end) return true;
        return false;
    }

private:
    std::vector<std::pair<uintptr_t, uintptr_t>> _ranges;
    long _seen = 0;
    int _misses = 0;
    bool _latestUsed = false;
};

class zuHeapReserve {
public:
    static constexpr size_t kStepBytes = size_t(16) << 20;

    zuHeapReserve() = default;
    // Gives back the block still held for the next step.
    ~zuHeapReserve();
    zuHeapReserve(const zuHeapReserve&) = delete;
    zuHeapReserve& operator=(const zuHeapReserve&) = delete;

    void note(const void* allocation)
    {
        if (_watch.note(reinterpret_cast<uintptr_t>(allocation))) takeStep();
    }

    size_t stepCount() const { return _watch.stepCount(); }
    bool holds(const void* p) const { return _watch.inStep(reinterpret_cast<uintptr_t>(p)); }

    // Whether steps are taken at all: when the program chose it
    // (zuProcessHeap), and not under the sanitizers or valgrind, whose heaps
    // are their own.
    static bool enabled();

private:
    void takeStep();

    zuHeapReserveWatch _watch;
    // The block of the coming step: held while the step before it is given
    // back, so that that one is not merged into the heap's top and returned
    // to the system.
    void* _held = nullptr;
    bool _failed = false;
};

} // namespace Qel::Core
