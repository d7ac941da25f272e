/*
 * Queues model loads for a worker thread, answers repeats from the memory cache, and tells
 * observers how loads go. A call to load either finishes at once on a cache hit or adds a request
 * and posts the work semaphore; makeCurrent later moves a request from the queue to current, which
 * progress, failure and abort refer to. The queue, current and the observer list are shared under
 * the loader's lock, which nested calls take again, so it must be re-entrant.
 */
#include "collada/ModelLoader.h"

#include <QDateTime>
#include <QDir>
#include <QObject>
#include <algorithm>
#include <zusg/zuSg.h>

#include "collada/LoaderRules.h"
#include "nuvra/morvaneext/texture_attr.h"
#include "nuvra/system.h"

namespace collada {

namespace {

std::atomic<ModelLoader::WorkerEntry> workerEntry{nullptr};
std::atomic<ModelLoader*> processLoader{nullptr};

const QString kModelsFolder = QStringLiteral("/models");

QString loadCanceledText() { return QObject::tr("Load canceled."); }

} // namespace

void ModelLoader::setWorkerEntry(WorkerEntry entry) { workerEntry.store(entry); }

ModelLoader* ModelLoader::instance() { return processLoader.load(); }

ModelLoader::ModelLoader(nuvra::SpinLock* hostLock)
    : creationTime(QDateTime::currentSecsSinceEpoch()), hostSceneLock(hostLock),
      cacheDirectory(nuvra::System::getCacheDirectory() + kModelsFolder), settings(modelsSettings())
{
    // Everything a cached or downloaded scene file may hold.
    Qel::Sg::zuZezRegisterForZUBFiles();
    nuvra::tnmorvaneext_zezRegister();
    if (!QDir(cacheDirectory).exists()) QDir().mkpath(cacheDirectory);
    processLoader.store(this);
    // The worker starts only if setWorkerEntry ran before construction. It comes last so that the
    // thread meets a fully built loader.
    if (WorkerEntry entry = workerEntry.load()) worker = std::thread(entry, std::ref(*this));
}

ModelLoader::~ModelLoader()
{
    stopFlag.store(true, std::memory_order_release);
    // The stop flag is already up, so load refuses new requests. cancelAll drains the semaphore,
    // so the wake-up post has to come after it.
    cancelAll();
    work.post(); // a waiting worker wakes and sees the stop flag
    if (worker.joinable()) worker.join();
    {
        nuvra::CSMutex own(lock);
        clearMemoryCache();
        ModelLoader* self = this;
        // Clears the process pointer only if it still names this loader; a newer one stays
        // registered.
        processLoader.compare_exchange_strong(self, nullptr);
        // owner points into this loader, so the observers are detached before the list head goes
        // away.
        while (ColladaApiObserver* o = observers) {
            observers = o->next;
            o->owner = nullptr;
            o->next = o->prev = nullptr;
        }
        RequestList left;
        for (auto& r : queue) left.push_back(std::move(r));
        queue.clear();
        // The worker has been joined by now, so current is no longer in use and can be dropped.
        if (current) left.push_back(std::move(current));
        disposeRequests(left);
    }
    fetcher.reset();
}

void ModelLoader::setTextureResourceFactory(nuvra::morvaneext::TextureResourceFactory* f)
{
    factory.store(f);
}

nuvra::morvaneext::TextureResourceFactory* ModelLoader::textureResourceFactory() const
{
    return factory.load();
}

// ---- observers and notifications ------------------------------------------------------------------

template <class Call> void ModelLoader::notifyObservers(Call call)
{
    // The lock stays held during the calls, so a slow observer holds up other threads that need
    // the loader.
    nuvra::CSMutex own(lock);
    for (ColladaApiObserver* o = observers; o;) {
        // An observer may remove itself while it is called.
        ColladaApiObserver* next = o->next;
        if (o->isEnabled()) call(*o);
        o = next;
    }
}

void ModelLoader::notifyStarted(const QString& url, zuObject* target)
{
    const ModelLoadEvent event{url, target};
    notifyObservers([&](ColladaApiObserver& o) { o.started(event); });
}

void ModelLoader::notifyFinished(const QString& url, zuObject* target)
{
    const ModelLoadEvent event{url, target};
    notifyObservers([&](ColladaApiObserver& o) { o.finished(event); });
}

void ModelLoader::notifyFailed(const ModelLoadRequest& request, int code, const QString& message)
{
    const ModelLoadFailure failure{request.url, request.target.get(), code, message, request.allowCache};
    notifyObservers([&](ColladaApiObserver& o) { o.failed(failure); });
}

void ModelLoader::notifyProgress(int phase, int percent)
{
    nuvra::CSMutex own(lock);
    if (!current) return;
    const std::optional<int> total = loadPercent(phase, percent);
    if (!total) return;
    const ModelLoadProgress progress{current->url, current->target.get(), *total};
    notifyObservers([&](ColladaApiObserver& o) { o.progress(progress); });
}

void ModelLoader::reportFailure(int code, const QString& message)
{
    nuvra::CSMutex own(lock);
    if (current) notifyFailed(*current, code, message);
}

void ModelLoader::addObserver(ColladaApiObserver* observer)
{
    if (!observer) return;
    nuvra::CSMutex own(lock);
    // Taking the observer out first keeps a second add from linking it twice; it moves to the head
    // instead.
    removeObserver(observer);
    observer->next = observers;
    observer->prev = nullptr;
    if (observers) observers->prev = observer;
    observers = observer;
    observer->owner = &observers;
}

void ModelLoader::removeObserver(ColladaApiObserver* observer)
{
    if (!observer) return;
    nuvra::CSMutex own(lock);
    // A null owner marks an observer that is in no list. The first one in a list has no prev, so
    // the head itself is rewritten through owner.
    if (!observer->owner) return;
    if (observer->prev)
        observer->prev->next = observer->next;
    else
        *observer->owner = observer->next;
    if (observer->next) observer->next->prev = observer->prev;
    observer->owner = nullptr;
    observer->next = observer->prev = nullptr;
}

// ---- requests ---------------------------------------------------------------------------------------

bool ModelLoader::load(const QString& url, zuObject* target, bool allowCache, const QString& name,
                       nuvra::ResourceDictionary* dictionary)
{
    // Refused before any notification, and the dictionary is then left alone. On true it has been
    // taken over: deleted on a cache hit, kept by the request otherwise.
    if (stopRequested() || !textureResourceFactory()) return false;
    const QString kept = cutUrl(url);
    notifyStarted(kept, target);
    if (allowCache && lookupMemoryCache(kept, target)) {
        notifyFinished(kept, target);
        settings.modelFileLoadCount++;
        delete dictionary;
        return true;
    }
    auto request = std::make_unique<ModelLoadRequest>();
    request->url = kept;
    request->allowCache = allowCache;
    request->name = name;
    request->dictionary.reset(dictionary);
    request->stamp = nuvra::System::getCurrentFrame();
    SceneLocks locks(*this);
    request->target = target;
    queue.push_back(std::move(request));
    settings.workQueueSize = int(queue.size());
    // One post goes with each queued request, and cancelTarget tries to take one back for each
    // request it removes, so the count follows the queue.
    work.post();
    return true;
}

void ModelLoader::disposeRequests(RequestList& requests)
{
    // Requests leaving the queue are moved into a list first and destroyed here, so that their
    // contents are released under the host's scene lock.
    nuvra::CSMutex host(hostSceneLock);
    requests.clear();
}

bool ModelLoader::cancelTarget(zuObject* target, bool agedOut)
{
    nuvra::CSMutex own(lock);
    // Unlink first: observers called below may change the queue.
    RequestList removed;
    for (auto it = queue.begin(); it != queue.end();) {
        if ((*it)->target.get() != target) {
            ++it;
            continue;
        }
        removed.push_back(std::move(*it));
        it = queue.erase(it);
        settings.workQueueSize = int(queue.size());
        work.trywait();
    }
    // The failures read url and target from the requests, so they go out before the requests are
    // destroyed.
    for (const auto& r : removed)
        notifyFailed(*r, agedOut ? kFailureTooOld : kFailureCanceled, loadCanceledText());
    const bool anyRemoved = !removed.empty();
    disposeRequests(removed);
    bool aborted = false;
    // A load in progress is not removed, only flagged; it gets no failure notice here.
    if (current && current->target.get() == target) {
        abortFlag.store(true, std::memory_order_release);
        aborted = true;
    }
    return aborted || anyRemoved;
}

bool ModelLoader::cancel(zuObject* target) { return cancelTarget(target, false); }

void ModelLoader::cancelAll()
{
    nuvra::CSMutex own(lock);
    while (work.trywait() == 0) {}
    RequestList removed;
    for (auto& r : queue) removed.push_back(std::move(r));
    queue.clear();
    settings.workQueueSize = 0;
    for (const auto& r : removed) notifyFailed(*r, kFailureCanceled, loadCanceledText());
    disposeRequests(removed);
    if (current) abortFlag.store(true, std::memory_order_release);
}

void ModelLoader::ageRequests(const std::vector<zuObject*>& inUse, unsigned currentFrame, unsigned maxAge)
{
    std::vector<zuObject*> shown(inUse);
    // The binary search below needs sorted pointers; the caller's vector stays as it is.
    std::sort(shown.begin(), shown.end());
    nuvra::CSMutex own(lock);
    // Targets are collected first because cancelTarget erases from queue, which would break the
    // loop over it. A request whose target is in use gets the current frame as its stamp, so its
    // age starts again.
    std::vector<zuObject*> aged;
    for (auto& r : queue) {
        if (std::binary_search(shown.begin(), shown.end(), r->target.get()))
            r->stamp = currentFrame;
        else if (isAgedOut(r->stamp, currentFrame, maxAge))
            aged.push_back(r->target.get());
    }
    for (zuObject* target : aged) cancelTarget(target, true);
}

bool ModelLoader::makeCurrent(std::size_t queuePosition)
{
    nuvra::CSMutex own(lock);
    if (queuePosition >= queue.size()) return false;
    auto it = std::next(queue.begin(), std::ptrdiff_t(queuePosition));
    RequestList previous;
    // The old current request waits in a list until the new one is in place, and is then destroyed
    // under the host's lock.
    if (current) previous.push_back(std::move(current));
    current = std::move(*it);
    queue.erase(it);
    settings.workQueueSize = int(queue.size());
    disposeRequests(previous);
    return true;
}

std::vector<quint32> ModelLoader::queuedStamps() const
{
    nuvra::CSMutex own(lock);
    std::vector<quint32> stamps;
    stamps.reserve(queue.size());
    for (const auto& r : queue) stamps.push_back(r->stamp);
    return stamps;
}

} // namespace collada
