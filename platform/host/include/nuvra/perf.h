#pragma once
// Performance records of the host: named load timers.
#include <QString>
#include <chrono>
#include <mutex>

namespace nuvra {

class PerfTimer {
public:
    void start();
    void stop(); // ignored when not started
    int getRunCount() const;
    double getTotalSeconds() const;
    bool isRunning() const;
    void reset();

private:
    mutable std::mutex mutex;
    std::chrono::steady_clock::time_point began;
    bool running = false;
    int runs = 0;
    double total = 0;
};

struct PerfOptions {
    PerfTimer engineLibraryLoad;
    PerfTimer vornLibraryLoad;
};

class PerfInfo {
public:
    static PerfOptions perfOptions;
};

} // namespace nuvra
