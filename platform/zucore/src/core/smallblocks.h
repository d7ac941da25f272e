// Small memory blocks carved from runs instead of one heap allocation each:
// the many small engine objects of a large model carry no heap bookkeeping
// of their own, lie packed side by side, are taken and given back without
// the heap's searching and merging, and fresh memory for them comes in
// huge pages.
#pragma once

#include <zucore/zuHugePages.h>

#include <cstddef>

namespace Qel::Core {

class zuSmallBlocks {
public:
    // Blocks are whole granules, 16-byte aligned, up to the largest size.
    static constexpr size_t kGranule = 16;
    static constexpr size_t kLargestBlock = 512;
    static constexpr size_t kClassCount = kLargestBlock / kGranule;
    // What a size class takes at once: less than the heap maps on its own,
    // so that runs reuse the heap's freed memory. Runs are taken from the
    // heap while it holds this much free memory and the program lets them
    // (zuProcessHeap), else cut from regions of huge pages.
    static constexpr size_t kRunBytes = size_t(64) << 10;
    static constexpr size_t kHeapRoomForRuns = size_t(1) << 20;
    static constexpr size_t kRegionBytes = kHugePageBytes;

    // Whether blocks are carved here at all: not under AddressSanitizer or
    // valgrind, whose reports name each heap block on its own.
    static bool enabled();

    // The bytes a block of `bytes` takes (its size class), 0 when too large.
    static constexpr size_t blockBytes(size_t bytes)
    {
        return bytes == 0 || bytes > kLargestBlock ? 0 : (bytes + kGranule - 1) & ~(kGranule - 1);
    }

    // A block of blockBytes(bytes) bytes (bytes <= kLargestBlock), its
    // contents undefined; null when the system has no memory left.
    static void* take(size_t bytes);
    // Gives back a block that take(bytes) handed out.
    static void giveBack(void* block, size_t bytes);
};

} // namespace Qel::Core
