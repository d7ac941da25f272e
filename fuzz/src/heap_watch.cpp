#include "heap_watch.h"

#include <atomic>
#include <cstddef>
#include <cstdio>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VFUZZ_HEAP_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VFUZZ_HEAP_HOOKS)
#define VFUZZ_HEAP_HOOKS 1
#endif

#ifdef VFUZZ_HEAP_HOOKS
// The sanitizer allocator's interface (declared here: not every compiler
// ships its header).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
void __sanitizer_print_stack_trace();
}
#endif

namespace vfuzz {

namespace {

constexpr double kBytesInMiB = 1024.0 * 1024.0;

// Bytes the program holds since the hooks went in (frees of older blocks
// take it below zero), what it held when the watch started, the most it
// held since, and the watch's most growth.
std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gStart{0};
std::atomic<int64_t> gPeak{0};
std::atomic<int64_t> gMostGrowth{0};
std::atomic<bool> gWatching{false};
std::atomic<bool> gCrossingTold{false};

#ifdef VFUZZ_HEAP_HOOKS
thread_local bool tTelling = false;

void tellCrossing(int64_t growth, size_t size)
{
    if (tTelling || gCrossingTold.exchange(true)) return;
    tTelling = true;
    std::fprintf(stderr,
                 "heap watch: the load holds %.1f MiB more than at its start, beyond the %.1f MiB of its "
                 "bound and margin; the allocation of %zu bytes that crossed:\n",
                 double(growth) / kBytesInMiB, double(gMostGrowth.load()) / kBytesInMiB, size);
    __sanitizer_print_stack_trace();
    tTelling = false;
}

void onMalloc(const volatile void*, size_t size)
{
    const int64_t now = gLive.fetch_add(int64_t(size), std::memory_order_relaxed) + int64_t(size);
    if (!gWatching.load(std::memory_order_relaxed)) return;
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {}
    const int64_t growth = now - gStart.load(std::memory_order_relaxed);
    if (growth > gMostGrowth.load(std::memory_order_relaxed)) tellCrossing(growth, size);
}

void onFree(const volatile void* p)
{
    if (p) gLive.fetch_sub(int64_t(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}

void installHooks()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
    (void)installed;
}
#else
void installHooks() {}
#endif

} // namespace

HeapWatch::HeapWatch(uint64_t mostGrowthBytes) : _most(mostGrowthBytes)
{
    installHooks();
    gMostGrowth.store(int64_t(mostGrowthBytes));
    gCrossingTold.store(false);
    const int64_t now = gLive.load();
    gStart.store(now);
    gPeak.store(now);
    gWatching.store(true);
}

HeapWatch::~HeapWatch() { gWatching.store(false); }

bool HeapWatch::available()
{
#ifdef VFUZZ_HEAP_HOOKS
    return true;
#else
    return false;
#endif
}

uint64_t HeapWatch::peakGrowth() const
{
    const int64_t growth = gPeak.load() - gStart.load();
    return growth > 0 ? uint64_t(growth) : 0;
}

std::string HeapWatch::exceededText() const
{
    char text[160];
    std::snprintf(text, sizeof text,
                  "the load grew the heap by %.1f MiB, beyond the %.1f MiB of its bound and margin",
                  double(peakGrowth()) / kBytesInMiB, double(_most) / kBytesInMiB);
    return text;
}

} // namespace vfuzz
