// Cancellable fetching for the worker, once per load: what a load fetched
// (an archive on the web, whole, and every failure) is kept in its context.
#include <cstring>
#include <memory>
#include <zucore/zuLoadContext.h>

#include "collada/FetchRules.h"
#include "collada/ModelLoader.h"

namespace collada {

namespace {

using nuvra::net::Fetcher;
using Qel::Core::zuLoadContext;
using Qel::Core::zuReferenceTarget;

// What the fetch's callback reaches: shared with the fetcher, so a callback
// that comes after the worker gave up touches nothing of the loader.
struct FetchSignal : nuvra::RefCounted {
    nuvra::Semaphore done{0};
};

void fetchCompleted(Fetcher* f) { static_cast<FetchSignal*>(f->getCallbackArgument())->done.post(); }

// The outcome of a fetch as the load keeps it: its bytes, or why it failed
// ("\"<location>\" cannot be read: <why>", the why as the fetcher says it).
zuLoadContext::Read readOutcome(bool ok, QByteArray bytes, const std::string& url,
                                const FetchFailure& failure)
{
    zuLoadContext::Read read;
    read.ok = ok;
    if (ok) {
        read.bytes.assign(bytes.constData(), size_t(bytes.size()));
        return read;
    }
    read.whyNot = "\"" + url + "\" cannot be read";
    if (!failure.why.empty()) read.whyNot += ": " + failure.why;
    read.mayPass = failure.mayPass;
    return read;
}

} // namespace

bool ModelLoader::fetchNow(QByteArray& bytes, const zuReferenceTarget& target, const zuReferenceTarget& model,
                           FetchFailure& failure)
{
    failure = FetchFailure();
    if (target.isRefused()) return false;
    nuvra::net::FetchParams params = fetchParamsFor(target, model);
    if (target.isWeb()) {
        // Everything the load fetches from the web shares one bound: a
        // fetch is given what is left of it, and none once it is spent.
        if (webBound.isSpentAt(WebTimeBound::Clock::now())) {
            failure = {webBound.spentText().toStdString(), true};
            return false;
        }
        params.timeoutMs = webBound.fetchTimeoutMsAt(WebTimeBound::Clock::now());
    }
    nuvra::RefPtr<FetchSignal> signal(new FetchSignal);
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
    const int error =
        calledBack && running->getState() == Fetcher::kFinished ? running->getError() : int(Fetcher::kNone);
    if (error == Fetcher::kTimeout && target.isWeb() && webBound.isSet())
        failure = {webBound.spentText().toStdString(), true};
    else
        failure = fetchFailureOf(error);
    if (!calledBack || running->getState() != Fetcher::kFinished || error != Fetcher::kNone ||
        running->getSize() <= 0 || !running->getBytes())
        return false;
    // Held once: the fetcher keeps none of them.
    bytes = running->takeBytes();
    return true;
}

bool ModelLoader::fetch(zuLoadContext& context, QByteArray& bytes, const QString& location, bool appendZero)
{
    return !location.isEmpty() &&
           fetch(context, bytes, Qel::Core::zuLocationTarget(location.toStdString()), appendZero);
}

bool ModelLoader::fetch(zuLoadContext& context, QByteArray& bytes, const zuReferenceTarget& target,
                        bool appendZero)
{
    if (target.isRefused() || target.location.empty()) return false;
    const std::string& location = target.location;
    if (std::shared_ptr<const zuLoadContext::Read> read = context.findRead(location)) {
        if (!read->ok) return false;
        bytes = QByteArray(read->bytes.data(), qsizetype(read->bytes.size()));
    } else {
        QByteArray fetched;
        bool ok = false;
        FetchFailure why;
        if (target.isWeb() && target.isInArchive()) {
            // An entry of an archive on the web: the archive is fetched whole
            // once per load and kept, and each entry is read from its bytes.
            const zuReferenceTarget archive = wholeArchiveOf(target);
            std::shared_ptr<const zuLoadContext::Read> whole = context.findRead(archive.location);
            if (!whole) {
                QByteArray archiveBytes;
                FetchFailure archiveWhy;
                const bool fetchedWhole = fetchNow(archiveBytes, archive, context.origin(), archiveWhy);
                if (abortRequested()) return false;
                whole = context.keepRead(archive.location, readOutcome(fetchedWhole, std::move(archiveBytes),
                                                                       archive.location, archiveWhy));
            }
            if (whole->ok) {
                const int failure = Fetcher::ReadArchiveEntry(
                    QByteArray::fromRawData(whole->bytes.data(), qsizetype(whole->bytes.size())),
                    QString::fromStdString(target.member), 0, abortFlag, fetched);
                ok = failure == Fetcher::kNone && !fetched.isEmpty();
                why = fetchFailureOf(failure);
            } else {
                // The archive's failure is the entry's.
                why = {whole->whyNot, whole->mayPass};
            }
        } else {
            ok = fetchNow(fetched, target, context.origin(), why);
        }
        // A canceled fetch is no outcome of the location.
        if (abortRequested()) return false;
        // A failure is kept, so that the location is not asked for again in
        // this load; the bytes of what was read are not: whoever asked keeps
        // what it makes of them.
        if (!ok) {
            context.keepRead(location, readOutcome(false, {}, location, why));
            return false;
        }
        bytes = std::move(fetched);
    }
    if (appendZero) bytes.append('\0');
    return true;
}

} // namespace collada
