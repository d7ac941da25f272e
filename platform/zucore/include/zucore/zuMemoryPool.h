// Memory pools: where engine objects and their memory blocks live.
// A pool counts what it hands out, so tests and statistics can see leaks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qel::Core {

class zuMemoryPool {
public:
    explicit zuMemoryPool(const char* name = "pool");
    ~zuMemoryPool();
    zuMemoryPool(const zuMemoryPool&) = delete;
    zuMemoryPool& operator=(const zuMemoryPool&) = delete;

    // 16-byte aligned, not cleared (allocateZeroed clears). Null on failure.
    void* allocate(size_t size);
    void* allocateZeroed(size_t size);
    void* reallocate(void* block, size_t size);
    void free(void* block);
    // The pool a block came from (null for null).
    static zuMemoryPool* poolOf(const void* block);

    const char* getName() const { return _name; }
    size_t getAllocatedBytes() const { return _bytes; }
    size_t getAllocationCount() const { return _count; }

    // The default pool (used wherever a null pool is passed), the current
    // pool (memory-reference fields allocate there; defaults to the default
    // pool), the core's own pool and the pool that holds meta objects.
    static zuMemoryPool* getDefaultPool();
    static zuMemoryPool* getCurrentPool();
    static void setCurrentPool(zuMemoryPool* pool);
    static zuMemoryPool* getCorePool();
    static zuMemoryPool* getMetaPool();
    static zuMemoryPool* resolve(zuMemoryPool* pool) { return pool ? pool : getDefaultPool(); }

private:
    char _name[48];
    size_t _bytes = 0;
    size_t _count = 0;
};

// A block of elements owned by an object, allocated in the current pool.
// One pointer plus a count; all-zero is the empty block, so it may be a field.
template <class T> struct zuMemoryRef {
    T* _data;
    int32_t _count;
    int32_t _spare;
    int getCount() const { return _count; }
    T* getData() const { return _data; }
    T& operator[](int i) const { return _data[i]; }
};

} // namespace Qel::Core
