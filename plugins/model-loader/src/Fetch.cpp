// Cancellable fetching for the worker.
#include <cstring>

#include "collada/ModelLoader.h"

namespace collada {

namespace {

using nuvra::net::Fetcher;

// What the fetch's callback reaches: shared with the fetcher, so a callback
// that comes after the worker gave up touches nothing of the loader.
struct FetchSignal : nuvra::RefCounted {
    nuvra::Semaphore done{0};
};

void fetchCompleted(Fetcher* f) { static_cast<FetchSignal*>(f->getCallbackArgument())->done.post(); }

} // namespace

bool ModelLoader::fetch(QByteArray& bytes, const QString& url, bool appendZero)
{
    if (url.isEmpty()) return false;
    nuvra::RefPtr<FetchSignal> signal(new FetchSignal);
    nuvra::net::FetchParams params;
    params.url = url;
    params.callback = &fetchCompleted;
    params.callbackArgument = nuvra::RefPtr<nuvra::RefCounted>(signal.get());
    nuvra::RefPtr<Fetcher> running = Fetcher::fetch(params);
    fetcher = running;

    // Wait in slices; once the request is aborted, cancel the fetch and give
    // its callback a bounded time.
    bool calledBack = false;
    for (;;) {
        if (abortRequested()) {
            running->cancel();
            calledBack = signal->done.trywait(kCanceledFetchWaitMs) == 0;
            break;
        }
        if (signal->done.trywait(kFetchSliceMs) == 0) {
            calledBack = true;
            break;
        }
    }
    if (!calledBack || running->getState() != Fetcher::kFinished || running->getError() != Fetcher::kNone ||
        running->getSize() <= 0 || !running->getBytes())
        return false;
    const qint64 size = running->getSize();
    bytes.resize(size + (appendZero ? 1 : 0));
    std::memcpy(bytes.data(), running->getBytes(), size_t(size));
    if (appendZero) bytes[size] = '\0';
    return true;
}

} // namespace collada
