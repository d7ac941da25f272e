// Huge pages for a large array not yet written: its first touch then costs a
// fault per 2 MiB instead of one per 4 KiB page.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace win {

inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// Asks for huge pages over the whole huge pages inside [p, p + bytes); a
// range holding none is left as it is. Only a hint: the contents and the
// addresses do not change.
inline void AdviseHugePages(const void* p, std::size_t bytes)
{
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (start + kHugePageBytes - 1) & ~std::uintptr_t(kHugePageBytes - 1);
    const std::uintptr_t last = (start + bytes) & ~std::uintptr_t(kHugePageBytes - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// The same over the room an array has reserved (std::vector, QList).
template <typename Array> void AdviseHugePages(const Array& array)
{
    AdviseHugePages(array.data(), std::size_t(array.capacity()) * sizeof(*array.data()));
}

} // namespace win
