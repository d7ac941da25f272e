/*
 * Replaces the program's global operator new and delete with malloc and free and keeps a running
 * balance of live blocks. The array, sized and nothrow forms end in the same few functions, so a
 * block counts once however it is requested. The balance moves only between a HeapCount's
 * constructor and destructor.
 */
#include "heap_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_live{0};

void counted(long change)
{
    if (g_counting.load(std::memory_order_relaxed)) g_live.fetch_add(change, std::memory_order_relaxed);
}
} // namespace

// Every form that is not over-aligned is replaced, so that none of them
// comes from a sanitizer's runtime while its partner comes from here.
void* operator new(std::size_t size)
{
    // malloc(0) may return null, which would pass for a failure here, so an empty request takes
    // one byte.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    counted(1);
    return p;
}

void* operator new[](std::size_t size) { return operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    void* p = std::malloc(size ? size : 1);
    if (p) counted(1);
    return p;
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }

void operator delete(void* p) noexcept
{
    if (!p) return;
    counted(-1);
    std::free(p);
}

void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }

namespace tc {

HeapCount::HeapCount()
{
    // Zeroed before counting starts, so the balance of an earlier HeapCount does not carry over.
    g_live = 0;
    g_counting = true;
}

HeapCount::~HeapCount() { g_counting = false; }

long HeapCount::live() const { return g_live; }

} // namespace tc
