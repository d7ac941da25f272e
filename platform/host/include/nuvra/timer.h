#pragma once
// Work handed to the main thread. The program's event loop (or a test)
// pumps the queue on the main thread with processPending.
#include <functional>

namespace nuvra {

class Timer {
public:
    class SyncMethod {
    public:
        virtual ~SyncMethod() = default;
        // Runs on the main thread; the method deletes itself before returning.
        virtual void run() = 0;
    };

    // Queues the method for the main thread. With wait set, the caller
    // blocks until it has run (on the main thread itself it runs at once).
    static void execute(SyncMethod* method, bool wait);

    // Runs the queued methods in the order queued; returns how many ran.
    // Call on the main thread only.
    static int processPending();
    static int pendingCount();

    // Called (from the queueing thread) whenever a method is queued, so an
    // event loop can schedule processPending. Empty to remove.
    static void setWakeHook(std::function<void()> hook);
};

} // namespace nuvra
