#include "hugepages.h"

#include <sys/mman.h>

#include <cstdint>

// Older headers lack the advice; older kernels refuse it, which is harmless.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace Qel::Core {

void zuPrepareHugePages(void* begin, size_t bytes)
{
    const auto at = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t first = (at + kHugePageBytes - 1) & ~(uintptr_t(kHugePageBytes) - 1);
    const uintptr_t end = (at + bytes) & ~(uintptr_t(kHugePageBytes) - 1);
    if (end <= first) return;
    void* pages = reinterpret_cast<void*>(first);
    ::madvise(pages, end - first, MADV_HUGEPAGE);
    ::madvise(pages, end - first, MADV_POPULATE_WRITE);
}

} // namespace Qel::Core
