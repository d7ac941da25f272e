/*
 * Counts the bytes the program holds through the address sanitizer's allocation hooks, and
 * measures how far a load raises that count. A HeapWatch marks the count when it is made, onMalloc
 * raises the peak above that mark, and the peak is read back as growth. Once watchRefusal names a
 * budget, growth after its refusal is measured as well. The state is global and each new watch
 * resets it, so watches must not overlap. The first allocation to cross a limit is printed with
 * its stack, while the watch's own methods only report the figures.
 */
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
// For compilers that tell of the sanitizer by a macro and not by __has_feature; the test keeps it
// from being defined twice.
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
// The budget whose refusal is watched, what the program held when it was
// first seen refused (-1: not yet), and the most it held after.
std::atomic<HeapWatch::RefusedFn> gRefused{nullptr};
std::atomic<const void*> gRefusing{nullptr};
std::atomic<int64_t> gAtRefusal{-1};
std::atomic<int64_t> gPeakAfterRefusal{0};
std::atomic<bool> gAfterRefusalTold{false};

#ifdef VFUZZ_HEAP_HOOKS
// Set while a message is printed on this thread: printing may allocate, which enters onMalloc
// again and would otherwise print within the print.
thread_local bool tTelling = false;

void tellCrossing(int64_t growth, size_t size)
{
    // The exchange lets one thread tell, once per watch. The thread's own flag is tested first, so
    // a nested call does not use up the telling.
    if (tTelling || gCrossingTold.exchange(true)) return;
    tTelling = true;
    std::fprintf(stderr,
                 "heap watch: the load holds %.1f MiB more than at its start, beyond the %.1f MiB of its "
                 "bound and margin; the allocation of %zu bytes that crossed:\n",
                 double(growth) / kBytesInMiB, double(gMostGrowth.load()) / kBytesInMiB, size);
    __sanitizer_print_stack_trace();
    tTelling = false;
}

void tellGrowthAfterRefusal(int64_t growth, size_t size)
{
    if (tTelling || gAfterRefusalTold.exchange(true)) return;
    tTelling = true;
    std::fprintf(
        stderr,
        "heap watch: the load's budget refused a count, and the load then took %.1f MiB more, beyond "
        "the %.1f MiB a refused load may take after it; the allocation of %zu bytes that crossed:\n",
        double(growth) / kBytesInMiB, double(HeapWatch::kMostGrowthAfterRefusal) / kBytesInMiB, size);
    __sanitizer_print_stack_trace();
    tTelling = false;
}

// The growth after the watched budget refused (the allocation being made,
// `size` bytes, brings the program to `now`).
void watchAfterRefusal(int64_t now, size_t size)
{
    const HeapWatch::RefusedFn refused = gRefused.load(std::memory_order_acquire);
    const void* budget = gRefusing.load(std::memory_order_acquire);
    // Both are needed: watchRefusal clears the function while it changes the budget, and then
    // there is nothing to ask.
    if (!refused || !budget) return;
    int64_t at = gAtRefusal.load(std::memory_order_relaxed);
    if (at < 0) {
        if (!refused(budget)) return;
        // What the program held before this allocation: the one that was
        // refused is taken after the count.
        at = now - int64_t(size);
        int64_t unset = -1;
        // If another thread set the mark first, the exchange fails and puts that thread's value in
        // unset, so both measure from the same mark.
        if (!gAtRefusal.compare_exchange_strong(unset, at, std::memory_order_relaxed)) at = unset;
    }
    const int64_t growth = now - at;
    int64_t peak = gPeakAfterRefusal.load(std::memory_order_relaxed);
    // A failed exchange loads the current peak into peak, so the loop ends once this growth is
    // stored or a larger one is there.
    while (growth > peak &&
           !gPeakAfterRefusal.compare_exchange_weak(peak, growth, std::memory_order_relaxed)) {}
    if (growth > int64_t(HeapWatch::kMostGrowthAfterRefusal)) tellGrowthAfterRefusal(growth, size);
}

void onMalloc(const volatile void*, size_t size)
{
    // Counted even with no watch running, so that the next watch starts from a true figure.
    // fetch_add gives the count before the addition, hence the size added again.
    const int64_t now = gLive.fetch_add(int64_t(size), std::memory_order_relaxed) + int64_t(size);
    if (!gWatching.load(std::memory_order_relaxed)) return;
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {}
    const int64_t growth = now - gStart.load(std::memory_order_relaxed);
    if (growth > gMostGrowth.load(std::memory_order_relaxed)) tellCrossing(growth, size);
    watchAfterRefusal(now, size);
}

void onFree(const volatile void* p)
{
    // The hook is given no size, so the allocator is asked for it while it still knows the block.
    if (p) gLive.fetch_sub(int64_t(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}

void installHooks()
{
    // Installed once per process: a second pair of the same hooks would count each allocation
    // twice.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
    (void)installed;
}
#else
// Without the sanitizer the counts stay at zero, so peakGrowth gives 0 whatever a load takes;
// available() tells the two cases apart.
void installHooks() {}
#endif

} // namespace

HeapWatch::HeapWatch(uint64_t mostGrowthBytes) : _most(mostGrowthBytes)
{
    installHooks();
    gMostGrowth.store(int64_t(mostGrowthBytes));
    gCrossingTold.store(false);
    // Any budget named before is forgotten, so watchRefusal has to be called after the watch is
    // made.
    gRefused.store(nullptr);
    gRefusing.store(nullptr);
    gAtRefusal.store(-1);
    gPeakAfterRefusal.store(0);
    gAfterRefusalTold.store(false);
    // One reading serves as both start and peak, so growth begins at 0.
    const int64_t now = gLive.load();
    gStart.store(now);
    gPeak.store(now);
    // Comes last, so the hooks measure nothing until the marks above are in place.
    gWatching.store(true);
}

HeapWatch::~HeapWatch()
{
    // Only the measuring stops; the hooks stay installed and go on counting gLive.
    gWatching.store(false);
    gRefused.store(nullptr);
    gRefusing.store(nullptr);
}

void HeapWatch::watchRefusal(RefusedFn refused, const void* budget)
{
    // The function is taken away first and put back last, after the budget, so a thread that sees
    // the new function also sees the budget that belongs to it. A null budget leaves the watch
    // off.
    gRefused.store(nullptr, std::memory_order_release);
    gRefusing.store(budget, std::memory_order_release);
    gRefused.store(budget ? refused : nullptr, std::memory_order_release);
}

bool HeapWatch::grewAfterRefusal() const
{
    // Reads the highest growth seen, so memory given back since the refusal does not change the
    // answer.
    return gPeakAfterRefusal.load() > int64_t(kMostGrowthAfterRefusal);
}

std::string HeapWatch::grewAfterRefusalText() const
{
    char text[200];
    std::snprintf(
        text, sizeof text,
        "the load's budget refused a count, and the load then grew the heap by %.1f MiB more, beyond "
        "the %.1f MiB a refused load may take after it",
        double(gPeakAfterRefusal.load()) / kBytesInMiB, double(kMostGrowthAfterRefusal) / kBytesInMiB);
    return text;
}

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
    // A difference, so it holds even where the count is below zero: a start of -2 MiB and a peak
    // of 30 MiB give 32 MiB.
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
