/*
 * Adds up run counts and seconds over pairs of start and stop, with a mutex around each access to
 * the timer.
 */
#include "nuvra/perf.h"

namespace nuvra {

PerfOptions PerfInfo::perfOptions;

void PerfTimer::start()
{
    std::lock_guard<std::mutex> l(mutex);
    // Starting a running timer begins the measurement anew; the time so far is dropped.
    began = std::chrono::steady_clock::now();
    running = true;
}

void PerfTimer::stop()
{
    std::lock_guard<std::mutex> l(mutex);
    // A stop without a start counts no run.
    if (!running) return;
    running = false;
    ++runs;
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

int PerfTimer::getRunCount() const
{
    std::lock_guard<std::mutex> l(mutex);
    return runs;
}
double PerfTimer::getTotalSeconds() const
{
    std::lock_guard<std::mutex> l(mutex);
    return total;
}
bool PerfTimer::isRunning() const
{
    std::lock_guard<std::mutex> l(mutex);
    return running;
}

void PerfTimer::reset()
{
    std::lock_guard<std::mutex> l(mutex);
    // Also drops a measurement under way, so the next stop adds nothing.
    running = false;
    runs = 0;
    total = 0;
}

} // namespace nuvra
