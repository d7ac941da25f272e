#include "nuvra/timer.h"
#include "nuvra/system.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace nuvra {

namespace {

struct Entry {
    Timer::SyncMethod* method;
    bool* done; // set when a waiting caller is told the method has run
};

struct Queue {
    std::mutex mutex;
    std::condition_variable ran;
    std::deque<Entry> entries;
    std::function<void()> wake;
};

Queue& queue()
{
    static Queue* q = new Queue; // outlives every static destructor
    return *q;
}

// The method deletes itself when it has run.
void runMethod(Timer::SyncMethod* method) { method->run(); }

} // namespace

void Timer::execute(SyncMethod* method, bool wait)
{
    if (!method) return;
    if (wait && System::isMainThread()) {
        runMethod(method);
        return;
    }
    Queue& q = queue();
    bool done = false;
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> l(q.mutex);
        q.entries.push_back({method, wait ? &done : nullptr});
        wake = q.wake;
    }
    if (wake) wake();
    if (wait) {
        std::unique_lock<std::mutex> l(q.mutex);
        q.ran.wait(l, [&] { return done; });
    }
}

int Timer::processPending()
{
    Queue& q = queue();
    // Only what is queued now: a producer that keeps queueing must not
    // hold the main thread here for ever.
    std::deque<Entry> batch;
    {
        std::lock_guard<std::mutex> l(q.mutex);
        batch.swap(q.entries);
    }
    for (const Entry& e : batch) {
        runMethod(e.method);
        if (e.done) {
            std::lock_guard<std::mutex> l(q.mutex);
            *e.done = true;
            q.ran.notify_all();
        }
    }
    return int(batch.size());
}

int Timer::pendingCount()
{
    std::lock_guard<std::mutex> l(queue().mutex);
    return int(queue().entries.size());
}

void Timer::setWakeHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> l(queue().mutex);
    queue().wake = std::move(hook);
}

} // namespace nuvra
