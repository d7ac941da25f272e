#pragma once
// Starts fetches in tests and waits for their callbacks.
#include <atomic>
#include <thread>

#include "nuvra/net/fetcher.h"
#include "nuvra/thread.h"

namespace nuvra::net::fixtures {

// The callback's argument: counts and signals the callbacks of one fetch.
struct Completion : RefCounted {
    Semaphore done{0};
    std::atomic<int> calls{0};
    std::atomic<bool> onOtherThread{false};
    std::thread::id starter = std::this_thread::get_id();

    static void callback(Fetcher* f)
    {
        auto* c = static_cast<Completion*>(f->getCallbackArgument());
        c->onOtherThread = std::this_thread::get_id() != c->starter;
        ++c->calls;
        c->done.post();
    }
    // True when the callback came within the time given.
    bool waitMs(unsigned ms) { return done.trywait(ms) == 0; }
};

struct Started {
    RefPtr<Fetcher> fetcher;
    RefPtr<Completion> completion;
};

inline Started startFetch(const QString& url, qint64 maxBytes = 0, int timeoutMs = 0)
{
    Started s;
    s.completion = RefPtr<Completion>(new Completion);
    FetchParams p;
    p.url = url;
    p.callback = &Completion::callback;
    p.callbackArgument = RefPtr<RefCounted>(s.completion.get());
    p.maxBytes = maxBytes;
    p.timeoutMs = timeoutMs;
    s.fetcher = Fetcher::fetch(p);
    return s;
}

constexpr unsigned kCallbackWaitMs = 5000;

// Fetches and waits; the fetcher is finished (or canceled) on return.
inline RefPtr<Fetcher> fetchAndWait(const QString& url, qint64 maxBytes = 0, int timeoutMs = 0)
{
    Started s = startFetch(url, maxBytes, timeoutMs);
    if (!s.completion->waitMs(kCallbackWaitMs)) return RefPtr<Fetcher>();
    return s.fetcher;
}

// The same for parameters of the test's own (their callback is the waiter's).
inline RefPtr<Fetcher> fetchAndWait(FetchParams p)
{
    RefPtr<Completion> completion(new Completion);
    p.callback = &Completion::callback;
    p.callbackArgument = RefPtr<RefCounted>(completion.get());
    RefPtr<Fetcher> fetcher = Fetcher::fetch(p);
    if (!completion->waitMs(kCallbackWaitMs)) return RefPtr<Fetcher>();
    return fetcher;
}

} // namespace nuvra::net::fixtures
