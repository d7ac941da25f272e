// Counts heap allocations (malloc, calloc, realloc) of the whole process
// while a counting scope is open. The program's own allocation functions
// stand in front of the C library's, so the count covers the engine's
// shared libraries too. Under AddressSanitizer or ThreadSanitizer, whose
// allocator must stay the program's, the sanitizer's allocation hook counts
// instead. The counting functions are defined by exactly one source file of
// a program; the others define SGTEST_ALLOC_COUNTER_ELSEWHERE before
// including this header.
#pragma once

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SGTEST_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SGTEST_SANITIZER_ALLOCATOR 1
#endif
#endif

extern "C" {
#ifdef SGTEST_SANITIZER_ALLOCATOR
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));
#else
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* block, size_t size);
#endif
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

#if defined(SGTEST_SANITIZER_ALLOCATOR) && !defined(SGTEST_ALLOC_COUNTER_ELSEWHERE)
inline void countSanitizerAllocation(const volatile void*, size_t) { countAllocation(); }
inline void ignoreSanitizerFree(const volatile void*) {}
[[maybe_unused]] const int gHooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(countSanitizerAllocation, ignoreSanitizerFree);
#endif

} // namespace sgtest

#if !defined(SGTEST_SANITIZER_ALLOCATOR) && !defined(SGTEST_ALLOC_COUNTER_ELSEWHERE)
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
#endif
