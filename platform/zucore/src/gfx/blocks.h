// Resizing of memory-block fields (zuMemoryRef) of the graphics classes.
#pragma once

#include <zucore/zuMemoryPool.h>

#include <cstring>

namespace Qel::Gfx {

// Gives `block` n elements (zeroed), keeping the first `keep` elements
// (at most the old and new counts). Memory comes from the current pool, as
// the core's copies and file reads do. False when memory runs out (the
// block is then empty).
template <class T> bool zuResizeBlock(Qel::Core::zuMemoryRef<T>& block, size_t n, size_t keep = 0)
{
    using Qel::Core::zuMemoryPool;
    if (n > 0x7FFFFFFFu) n = 0, keep = 0;
    if (keep > n) keep = n;
    if (keep > size_t(block._count)) keep = size_t(block._count);
    T* fresh = nullptr;
    if (n) {
        fresh = static_cast<T*>(zuMemoryPool::getCurrentPool()->allocateZeroed(n * sizeof(T)));
        if (!fresh) {
            if (block._data) zuMemoryPool::poolOf(block._data)->free(block._data);
            block._data = nullptr;
            block._count = 0;
            return false;
        }
        if (keep && block._data) std::memcpy(fresh, block._data, keep * sizeof(T));
    }
    if (block._data) zuMemoryPool::poolOf(block._data)->free(block._data);
    block._data = fresh;
    block._count = int32_t(n);
    return true;
}

template <class T> void zuFreeBlock(Qel::Core::zuMemoryRef<T>& block) { zuResizeBlock(block, 0); }

// A new block of n elements, not cleared (the caller fills every element);
// empty when memory runs out.
template <class T> Qel::Core::zuMemoryRef<T> zuNewBlock(size_t n)
{
    Qel::Core::zuMemoryRef<T> b{};
    if (n == 0 || n > 0x7FFFFFFFu) return b;
    b._data = static_cast<T*>(Qel::Core::zuMemoryPool::getCurrentPool()->allocate(n * sizeof(T)));
    b._count = b._data ? int32_t(n) : 0;
    return b;
}

// Frees `block` and puts `fresh` in its place.
template <class T> void zuReplaceBlock(Qel::Core::zuMemoryRef<T>& block, Qel::Core::zuMemoryRef<T> fresh)
{
    zuFreeBlock(block);
    block = fresh;
}

} // namespace Qel::Gfx
