// Huge pages for a large array not yet written: its first touch then costs a
// fault per 2 MiB instead of one per 4 KiB page.
#pragma once

#include <QArrayDataPointer>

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

// Room for `capacity` items of a Qt array (a QList's or a QString's data)
// that starts at a huge page (within one item) and asks for huge pages, so
// that all of it, not only the huge pages inside it, faults once per 2 MiB:
// the items start that far into a block a huge page larger, the rest of the
// block being room at its front that the array leaves unused. Smaller arrays
// get plain room. Null when no memory can be had.
template <typename T> QArrayDataPointer<T> HugePageArray(qsizetype capacity)
{
    const std::size_t bytes = std::size_t(capacity) * sizeof(T);
    if (bytes < 2 * kHugePageBytes) return QArrayDataPointer<T>(QTypedArrayData<T>::allocate(capacity));
    const qsizetype slack = qsizetype(kHugePageBytes / sizeof(T)) + 1;
    auto [header, data] = QTypedArrayData<T>::allocate(capacity + slack);
    if (!header) return {};
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t boundary = (start + kHugePageBytes - 1) & ~std::uintptr_t(kHugePageBytes - 1);
    T* const first = data + (boundary - start + sizeof(T) - 1) / sizeof(T);
    AdviseHugePages(reinterpret_cast<const void*>(boundary),
                    bytes + std::size_t(reinterpret_cast<std::uintptr_t>(first) - boundary));
    return QArrayDataPointer<T>(header, first, 0);
}

} // namespace win
