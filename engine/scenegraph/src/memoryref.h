// Sizing of memory-reference fields in the current memory pool.
#pragma once

#include <zucore/zuMemoryPool.h>

namespace Qel::Sg {

// Gives `ref` n zeroed elements from the current memory pool, freeing the
// old block (0: no block). False, `ref` unchanged, for a negative count or
// when the memory cannot be had.
template <class T> bool zuSetMemoryRefCount(Qel::Core::zuMemoryRef<T>& ref, int n)
{
    using Qel::Core::zuMemoryPool;
    if (n < 0) return false;
    T* fresh = nullptr;
    if (n > 0) {
        fresh = static_cast<T*>(zuMemoryPool::getCurrentPool()->allocateZeroed(sizeof(T) * size_t(n)));
        if (!fresh) return false;
    }
    if (ref._data) zuMemoryPool::poolOf(ref._data)->free(ref._data);
    ref._data = fresh;
    ref._count = n;
    return true;
}

} // namespace Qel::Sg
