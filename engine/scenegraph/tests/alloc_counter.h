// Counts heap allocations (malloc, calloc, realloc) of the whole process
// while a counting scope is open. The program's own allocation functions
// stand in front of the C library's, so the count covers the engine's
// shared libraries too. Include this header in exactly one source file of
// a program.
#pragma once

#include <atomic>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace sgtest {

inline std::atomic<size_t> gAllocations{0};
inline std::atomic<int> gCountingScopes{0};

inline void countAllocation()
{
    if (gCountingScopes.load(std::memory_order_relaxed) > 0)
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}

struct AllocationCount {
    AllocationCount() : _start(gAllocations.load()) { gCountingScopes.fetch_add(1); }
    ~AllocationCount() { gCountingScopes.fetch_sub(1); }
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
    // Allocations since the scope opened.
    size_t count() const { return gAllocations.load() - _start; }

private:
    size_t _start;
};

} // namespace sgtest

extern "C" {
void* malloc(size_t size)
{
    sgtest::countAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t n, size_t size)
{
    sgtest::countAllocation();
    return __libc_calloc(n, size);
}
void* realloc(void* block, size_t size)
{
    sgtest::countAllocation();
    return __libc_realloc(block, size);
}
}
