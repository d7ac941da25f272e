// Huge pages for large blocks of memory: the one place that knows their size
// and asks the system for them. Memory in huge pages faults once per 2 MiB
// on its first touch instead of once per 4 KiB page, which is most of the
// cost of filling a fresh block of several megabytes.
//
// The engine core, the census program's platform layers and the engine
// libraries all place their large blocks through these functions; they are
// header-only (target zucore_hugepages) so that a library needs neither the
// engine core nor a copy of the rules.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

// Older headers lack the advice; older kernels refuse it, which is harmless.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace Qel::Core {

inline constexpr size_t kHugePageBytes = size_t(2) << 20;

// `n` rounded up to whole huge pages.
constexpr size_t zuWholeHugePages(size_t n) { return (n + kHugePageBytes - 1) & ~(kHugePageBytes - 1); }

// The first huge-page boundary at or after `address`.
inline uintptr_t zuHugePageBoundary(uintptr_t address)
{
    return (address + kHugePageBytes - 1) & ~uintptr_t(kHugePageBytes - 1);
}

// Asks for huge pages over the whole huge pages inside [block, block +
// bytes); a range holding none is left as it is. Only a hint: contents and
// addresses stay, the pages come at their first touch.
inline void zuAdviseHugePages(const void* block, size_t bytes)
{
    const auto at = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = zuHugePageBoundary(at);
    const uintptr_t end = (at + bytes) & ~uintptr_t(kHugePageBytes - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

// The same over the room an array has reserved (std::vector, QList).
template <typename Array> void zuAdviseHugePages(const Array& array)
{
    zuAdviseHugePages(array.data(), size_t(array.capacity()) * sizeof(*array.data()));
}

// Asks for huge pages over the whole huge pages inside [begin, begin +
// bytes) and makes them present and writable now, keeping their contents:
// for memory about to be written whole. Where the system cannot, the pages
// come at their first touch.
inline void zuPrepareHugePages(void* begin, size_t bytes)
{
    zuAdviseHugePages(begin, bytes);
    const auto at = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t first = zuHugePageBoundary(at);
    const uintptr_t end = (at + bytes) & ~uintptr_t(kHugePageBytes - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

// Where `bytes` of room begin inside a block of zuWholeHugePages(bytes) +
// kHugePageBytes bytes: at its first huge-page boundary, so that all of the
// room, not only the huge pages inside it, lies in huge pages. The room's
// huge pages are asked for.
inline void* zuHugePageRoom(void* block, size_t bytes)
{
    auto* room = reinterpret_cast<std::byte*>(zuHugePageBoundary(reinterpret_cast<uintptr_t>(block)));
    zuAdviseHugePages(room, zuWholeHugePages(bytes));
    return room;
}

// Memory of the system's own (not the heap's) for `bytes`, zeroed as fresh
// pages are: from a huge page on, it starts on a huge-page boundary and the
// whole huge pages inside it are asked for (its last part, short of a huge
// page, stays in small pages, so that no more is touched than is used).
// Null when the system refuses. Given back with zuUnmapPages(p, bytes).
inline void* zuMapPages(size_t bytes)
{
    const size_t length = bytes == 0 ? 1 : bytes;
    if (length < kHugePageBytes) {
        void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
    // Mapped with a huge page of slack, then cut to the part from the
    // boundary.
    const size_t pageBytes = size_t(::sysconf(_SC_PAGESIZE));
    const size_t pages = (length + pageBytes - 1) / pageBytes * pageBytes;
    void* p =
        ::mmap(nullptr, pages + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* const mapped = static_cast<std::byte*>(p);
    auto* const aligned =
        reinterpret_cast<std::byte*>(zuHugePageBoundary(reinterpret_cast<uintptr_t>(mapped)));
    if (aligned > mapped) ::munmap(mapped, size_t(aligned - mapped));
    const size_t tail = size_t(mapped + pages + kHugePageBytes - (aligned + pages));
    if (tail) ::munmap(aligned + pages, tail);
    zuAdviseHugePages(aligned, pages);
    return aligned;
}
inline void zuUnmapPages(void* p, size_t bytes)
{
    if (p) ::munmap(p, bytes == 0 ? 1 : bytes);
}

// Grows memory of zuMapPages(from) to `to` bytes (to > from), keeping its
// contents; the block may move. Null, the block unchanged, when the system
// refuses.
inline void* zuRemapPages(void* p, size_t from, size_t to)
{
    void* q = ::mremap(p, from == 0 ? 1 : from, to, MREMAP_MAYMOVE);
    if (q != MAP_FAILED) {
        zuAdviseHugePages(q, to);
        return q;
    }
    // The system moves only a block that is one mapping, and the huge pages
    // asked for cut a block not made of whole huge pages in two: such a
    // block is copied into fresh memory.
    q = zuMapPages(to);
    if (!q) return nullptr;
    if (from > 0) std::memcpy(q, p, from);
    zuUnmapPages(p, from);
    return q;
}

// Memory of zuMapPages owned: given back when destroyed, grown keeping its
// contents (the block may move). Raises std::bad_alloc when the system
// refuses.
class zuPageBlock {
public:
    zuPageBlock() = default;
    explicit zuPageBlock(size_t bytes) : p_(zuMapPages(bytes)), n_(bytes)
    {
        if (!p_) throw std::bad_alloc();
    }
    ~zuPageBlock() { zuUnmapPages(p_, n_); }
    zuPageBlock(zuPageBlock&& o) noexcept : p_(o.p_), n_(o.n_)
    {
        o.p_ = nullptr;
        o.n_ = 0;
    }
    zuPageBlock& operator=(zuPageBlock&& o) noexcept
    {
        if (this != &o) {
            zuUnmapPages(p_, n_);
            p_ = o.p_;
            n_ = o.n_;
            o.p_ = nullptr;
            o.n_ = 0;
        }
        return *this;
    }
    zuPageBlock(const zuPageBlock&) = delete;
    zuPageBlock& operator=(const zuPageBlock&) = delete;

    void* data() const { return p_; }
    size_t size() const { return n_; }
    // Room for at least `bytes`.
    void grow(size_t bytes)
    {
        if (bytes <= n_) return;
        void* q = p_ ? zuRemapPages(p_, n_, bytes) : zuMapPages(bytes);
        if (!q) throw std::bad_alloc();
        p_ = q;
        n_ = bytes;
    }

private:
    void* p_ = nullptr;
    size_t n_ = 0;
};

} // namespace Qel::Core
