#include "hugepages.h"

#include <sys/mman.h>

#include <cstdint>

// Older headers lack the advice; older kernels refuse it, which is harmless.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace Qel::Core {

namespace {

// The whole huge pages inside [block, block + bytes): their start and size,
// a size of 0 when there are none.
struct HugePages {
    void* start = nullptr;
    size_t bytes = 0;
};

HugePages wholeHugePagesIn(void* block, size_t bytes)
{
    const auto at = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = (at + kHugePageBytes - 1) & ~(uintptr_t(kHugePageBytes) - 1);
    const uintptr_t end = (at + bytes) & ~(uintptr_t(kHugePageBytes) - 1);
    if (end <= first) return {};
    return {reinterpret_cast<void*>(first), size_t(end - first)};
}

} // namespace

void zuAdviseHugePages(void* block, size_t bytes)
{
    const HugePages pages = wholeHugePagesIn(block, bytes);
    if (pages.bytes) ::madvise(pages.start, pages.bytes, MADV_HUGEPAGE);
}

void zuPrepareHugePages(void* begin, size_t bytes)
{
    const HugePages pages = wholeHugePagesIn(begin, bytes);
    if (!pages.bytes) return;
    ::madvise(pages.start, pages.bytes, MADV_HUGEPAGE);
    ::madvise(pages.start, pages.bytes, MADV_POPULATE_WRITE);
}

} // namespace Qel::Core
