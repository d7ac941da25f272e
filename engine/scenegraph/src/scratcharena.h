// Scratch memory of one large operation: one block taken at once and cut
// into arrays that are not cleared. A block of a huge page or more starts
// on a huge-page boundary and asks for huge pages, so that touching fresh
// memory the first time costs a fault per 2 MiB rather than per 4 KiB page;
// memory the heap hands back again is used as it is.
#pragma once

#include <zucore/zuHugePages.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace Qel::Sg {

class ScratchArena {
public:
    // Room for `bytes` (the sum of bytesFor() of what take() will be asked
    // for). Check ok() before taking.
    explicit ScratchArena(size_t bytes) : _capacity(bytes)
    {
        if (bytes == 0) return;
        if (bytes >= Core::kHugePageBytes) {
            _block = std::malloc(Core::zuWholeHugePages(bytes) + Core::kHugePageBytes);
            if (_block) _base = static_cast<std::byte*>(Core::zuHugePageRoom(_block, bytes));
            return;
        }
        // One alignment's worth of slack lets the block start on one.
        _block = std::malloc(roundUp(bytes, kAlignment) + kAlignment);
        if (_block)
            _base = reinterpret_cast<std::byte*>(roundUp(reinterpret_cast<uintptr_t>(_block), kAlignment));
    }
    ~ScratchArena() { std::free(_block); }
    ScratchArena(const ScratchArena&) = delete;
    ScratchArena& operator=(const ScratchArena&) = delete;

    bool ok() const { return _capacity == 0 || _base; }

    // The bytes that take<T>(count) uses of the capacity.
    template <class T> static size_t bytesFor(size_t count) { return roundUp(count * sizeof(T), kAlignment); }

    // The next `count` elements, uninitialised; null when the capacity is
    // exceeded.
    template <class T> T* take(size_t count)
    {
        static_assert(alignof(T) <= kAlignment);
        const size_t bytes = bytesFor<T>(count);
        if (!_base || bytes > _capacity - _used) return nullptr;
        T* p = reinterpret_cast<T*>(_base + _used);
        _used += bytes;
        return p;
    }

private:
    static constexpr size_t kAlignment = 64;

    static size_t roundUp(size_t n, size_t boundary) { return (n + boundary - 1) & ~(boundary - 1); }

    size_t _capacity;
    size_t _used = 0;
    void* _block = nullptr;
    std::byte* _base = nullptr;
};

} // namespace Qel::Sg
