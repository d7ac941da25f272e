/*
 * Samples resident anonymous memory on a background thread and folds each reading into an atomic
 * peak. The constructor starts the thread, and stop() or the destructor joins it; the peak can be
 * read at any time.
 */
#include "anonymous_memory.h"

#include <chrono>
#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace census::bench {

namespace {
// Time between two samples: short beside the life of a paint's arrays.
constexpr std::chrono::microseconds kSamplePeriod{200};
} // namespace

std::size_t AnonymousBytes()
{
    // statm: size, resident and shared (file and shared memory) pages.
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0, shared = 0;
    const int read = std::fscanf(f, "%lu %lu %lu", &size, &resident, &shared);
    std::fclose(f);
    if (read != 3 || resident < shared) return 0;
    return std::size_t(resident - shared) * std::size_t(::sysconf(_SC_PAGESIZE));
}

long MinorFaults()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

AnonymousMemoryWatch::AnonymousMemoryWatch()
{
    sample();
    thread_ = std::thread([this] {
        while (!stopping_.load()) {
            sample();
            std::this_thread::sleep_for(kSamplePeriod);
        }
    });
}

AnonymousMemoryWatch::~AnonymousMemoryWatch() { stop(); }

std::size_t AnonymousMemoryWatch::stop()
{
    // After the first stop the thread is no longer joinable, so a later call, the destructor's
    // included, only returns the peak.
    if (thread_.joinable()) {
        stopping_.store(true);
        thread_.join();
        sample();
    }
    return peak_.load();
}

void AnonymousMemoryWatch::sample()
{
    const std::size_t now = AnonymousBytes();
    std::size_t peak = peak_.load();
    // A failed exchange reloads peak, so the loop retries until the stored value is at least now.
    while (now > peak && !peak_.compare_exchange_weak(peak, now)) {}
}

} // namespace census::bench
