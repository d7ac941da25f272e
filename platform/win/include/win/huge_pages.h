// Huge pages for large arrays of the census program not yet written (their
// first touch then costs a fault per 2 MiB instead of one per 4 KiB page),
// through the engine core's huge-page helper (zucore/zuHugePages.h): the Qt
// arrays' own placement, and the advice for arrays of any kind.
#pragma once

#include <QArrayDataPointer>

#include <cstddef>
#include <cstdint>

namespace win {

// The size of a huge page, and the first huge-page boundary at or after
// `address`.
std::size_t HugePageBytes();
std::uintptr_t HugePageBoundary(std::uintptr_t address);
// Asks for huge pages over the whole huge pages inside [p, p + bytes); a
// range holding none is left as it is. Only a hint: the contents and the
// addresses do not change.
void AdviseHugePages(const void* p, std::size_t bytes);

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
    const std::size_t hugePage = HugePageBytes();
    const std::size_t bytes = std::size_t(capacity) * sizeof(T);
    if (bytes < 2 * hugePage) return QArrayDataPointer<T>(QTypedArrayData<T>::allocate(capacity));
    const qsizetype slack = qsizetype(hugePage / sizeof(T)) + 1;
    auto [header, data] = QTypedArrayData<T>::allocate(capacity + slack);
    if (!header) return {};
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t boundary = HugePageBoundary(start);
    T* const first = data + (boundary - start + sizeof(T) - 1) / sizeof(T);
    AdviseHugePages(reinterpret_cast<const void*>(boundary),
                    bytes + std::size_t(reinterpret_cast<std::uintptr_t>(first) - boundary));
    return QArrayDataPointer<T>(header, first, 0);
}

} // namespace win
