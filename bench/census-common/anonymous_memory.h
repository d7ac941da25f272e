// The process's anonymous memory, the pages the kernel hands out zeroed (a
// file mapped from the system's cache is not counted): resident now, its
// peak watched from a thread while a step runs, and the minor page faults.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace census::bench {

// Resident anonymous bytes of this process now (RssAnon: resident pages
// less those of files and shared memory).
std::size_t AnonymousBytes();

// Minor page faults of this process so far, all threads.
long MinorFaults();

// Watches the process's resident anonymous bytes from a thread until it is
// destroyed or stopped; the peak is the largest sample.
class AnonymousMemoryWatch {
public:
    AnonymousMemoryWatch();
    ~AnonymousMemoryWatch();
    AnonymousMemoryWatch(const AnonymousMemoryWatch&) = delete;
    AnonymousMemoryWatch& operator=(const AnonymousMemoryWatch&) = delete;

    // Stops watching (a last sample is taken) and returns the peak.
    std::size_t stop();
    std::size_t peakBytes() const { return peak_.load(); }

private:
    void sample();

    std::atomic<std::size_t> peak_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace census::bench
