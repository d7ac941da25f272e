#pragma once
// The model loader: the one ColladaApi object of the library. It keeps the
// queue of loads, the current load of its worker, the observers, and the
// memory and disk caches of converted models.
//
// The worker thread is started through a replaceable entry (none by
// default); the destructor stops and joins it.
#include <QByteArray>
#include <QHash>
#include <atomic>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <zucore/zuObject.h>
#include <zucore/zuReference.h>

#include "collada/ColladaApi.h"
#include "collada/FetchRules.h"
#include "collada/ImporterSettings.h"
#include "collada/ModelLoadRequest.h"
#include "collada/ModelsSettingGroup.h"
#include "nuvra/memory.h"
#include "nuvra/net/fetcher.h"
#include "nuvra/thread.h"

namespace Qel::Attrs {
class zuTextureList;
}
namespace Qel::Core {
class zuLoadContext;
}
namespace Qel::Sg {
class zuNode;
class zuSceneInfo;
} // namespace Qel::Sg
namespace nuvra::morvaneext {
class TextureResourceFactory;
}

namespace collada {

using Qel::Attrs::zuTextureList;
using Qel::Core::zuSmartPointer;
using Qel::Sg::zuNode;

struct MemoryCacheEntry {
    zuSmartPointer<zuNode> node; // the converted model (a group)
    QString key;                 // memoryCacheKey of the URL
    qint64 time = 0;             // seconds since 1970 of the source when stored
    zuSmartPointer<zuTextureList> textures;
    QString source; // the request URL the model was made for
};

class ModelLoader final : public ColladaApi, public nuvra::HostAllocated {
public:
    using WorkerEntry = void (*)(ModelLoader& loader);
    // The worker started by loaders made from now on (null: none).
    static void setWorkerEntry(WorkerEntry entry);
    // The loader of the process, null when there is none.
    static ModelLoader* instance();

    static constexpr unsigned kFetchSliceMs = 500;
    static constexpr unsigned kCanceledFetchWaitMs = 5000;

    // Creates "<host cache folder>/models" and starts the worker.
    explicit ModelLoader(nuvra::SpinLock* hostLock);
    ~ModelLoader() override;
    ModelLoader(const ModelLoader&) = delete;
    ModelLoader& operator=(const ModelLoader&) = delete;

    void setTextureResourceFactory(nuvra::morvaneext::TextureResourceFactory* factory);
    nuvra::morvaneext::TextureResourceFactory* textureResourceFactory() const;
    const QString& cacheFolder() const { return cacheDirectory; }
    nuvra::SpinLock& ownLock() const { return lock; }
    nuvra::SpinLock* hostLock() const { return hostSceneLock; }

    // ---- ColladaApi
    bool load(const QString& url, zuObject* target, bool allowCache, const QString& name,
              nuvra::ResourceDictionary* dictionary) override;
    void cancelAll() override;
    bool cancel(zuObject* target) override;
    void ageRequests(const std::vector<zuObject*>& inUse, unsigned currentFrame, unsigned maxAge) override;
    void addObserver(ColladaApiObserver* observer) override;
    void removeObserver(ColladaApiObserver* observer) override;
    void clearMemoryCache() override;
    void clearDiskCache() override;

    // ---- the worker's side
    // The worker loop, the entry the plug-in installs: it waits for a queued
    // request, takes the one the current frame needs, produces its model
    // (memory cache, ZUB file, disk cache or COLLADA conversion) and tells
    // the observers, until the stop flag is seen.
    static void workerMain(ModelLoader& loader);
    // Progress of the current request in one of the ProgressPhase phases.
    void notifyProgress(int phase, int percent);
    // A failed notice for the current request (none without one).
    void reportFailure(int code, const QString& message);
    // Makes the queued request at the position current (the one before is
    // deleted); false when there is no such request.
    bool makeCurrent(std::size_t queuePosition);
    ModelLoadRequest* currentRequest() const { return current.get(); }
    std::vector<quint32> queuedStamps() const;
    bool abortRequested() const { return abortFlag.load(std::memory_order_acquire); }
    void clearAbort() { abortFlag.store(false, std::memory_order_release); }
    bool stopRequested() const { return stopFlag.load(std::memory_order_acquire); }
    nuvra::Semaphore& workSemaphore() { return work; }

    // The bytes of a target of the load, as the one parser of references
    // made it (zuReference.h: the file, the web URL, the archive and its
    // member; nothing is worked out again from the text), with a zero byte
    // appended on request; false when the fetch failed or was aborted. The
    // load's origin (zuLoadContext::origin) says which server a web load
    // keeps to and whose credentials go where (fetchParamsFor). Each
    // location is fetched once per load (zuLoadContext): a failure is kept
    // and answered again, and an entry of an archive on the web is read from
    // the archive's bytes, fetched whole once per load. Waits in
    // kFetchSliceMs slices; after the abort flag is seen the fetch is
    // canceled and its callback awaited for at most kCanceledFetchWaitMs.
    bool fetch(Qel::Core::zuLoadContext& context, QByteArray& bytes,
               const Qel::Core::zuReferenceTarget& target, bool appendZero);
    // The same for a location the loader names itself (a cache file), or a
    // user (zuLocationTarget).
    bool fetch(Qel::Core::zuLoadContext& context, QByteArray& bytes, const QString& location,
               bool appendZero);

    // Fills an empty dictionary from "textures.txt" of the archive the
    // load's model lies in (its origin, zuLoadContext::origin).
    void loadTextureDictionary(Qel::Core::zuLoadContext& context, nuvra::ResourceDictionary& dictionary);

    // ZUB bytes whose first scene record has a scene graph: the graph is
    // attached to the request's target and kept in the memory cache. The
    // files and images it names are read for the load. Drop the answer under
    // the host lock.
    zuSmartPointer<zuNode> loadZubFromMemory(Qel::Core::zuLoadContext& context, const QByteArray& bytes,
                                             const ModelLoadRequest& request, bool renameTextures);
    // Appends the node (a group) to the target record's scene graph (a
    // group), sets or rebuilds its texture list and binds the textures.
    bool attachToTarget(zuObject* target, zuNode* node, zuTextureList* textures, bool renameTextures,
                        const ModelLoadRequest* request);
    void bindTextureResources(zuTextureList* list);

    // ---- memory cache
    // The cached model of the URL attached to the target; null on a miss. With
    // a source given, only an entry made for that request URL answers.
    zuNode* lookupMemoryCache(const QString& url, zuObject* target, const QString& source = QString());
    void storeMemoryCache(const QString& url, zuNode* node, zuTextureList* textures,
                          const QString& source = QString());
    void evictMemoryCache();
    void removeMemoryCacheEntry(int index);
    int memoryCacheSize() const;

    // ---- disk cache
    QString diskCachePath(const QString& url, quint32 documentKey) const;
    zuSmartPointer<zuNode> readDiskCache(Qel::Core::zuLoadContext& context, const ModelLoadRequest& request,
                                         quint32 documentKey, zuObject* target);
    // Writes the model's disk cache file, its bytes held within what the
    // load's budget leaves (else it is not kept, with a warning), and keeps
    // the model in the memory cache under the file's path. The write looks
    // at the load's cancel as it goes and before the file takes its name: a
    // canceled load leaves no file, and says nothing of it. The file's path
    // when it was written, else empty.
    QString writeDiskCache(Qel::Core::zuLoadContext& context, const ModelLoadRequest& request,
                           quint32 documentKey, zuNode* node, zuObject* target);

private:
    // Steps of the worker loop.
    void workerLoop();
    bool takeRequest();
    zuSmartPointer<zuNode> produce();
    // Takes the document's bytes, and lets them go once the document's
    // tree holds what they say.
    zuSmartPointer<zuNode> convertCollada(Qel::Core::zuLoadContext& context, QByteArray bytes,
                                          ModelLoadRequest& request);
    // One fetch of the target for the load of `model`, cancelled with the load
    // and, on the web, given the time the load has left (webBound); false
    // with the failure when it failed (the fetcher's error in its words, or
    // the load's time bound when it cut the fetch).
    bool fetchNow(QByteArray& bytes, const Qel::Core::zuReferenceTarget& target,
                  const Qel::Core::zuReferenceTarget& model, FetchFailure& failure);
    // Attaches the converted model and, when `keep`, keeps it in the memory
    // cache; false (nothing attached) when the load was aborted first.
    bool attachConverted(zuNode* model, ModelLoadRequest& request, bool keep);
    // Removes a cache file this load wrote, with its memory cache entry.
    void dropDiskCacheFile(const QString& path);
    void deliver(zuSmartPointer<zuNode>& result);

    // Holds the own lock, then the host lock.
    class SceneLocks {
    public:
        explicit SceneLocks(const ModelLoader& loader) : own(loader.lock), host(loader.hostSceneLock) {}

    private:
        nuvra::CSMutex own;
        nuvra::CSMutex host;
    };
    using RequestList = std::vector<std::unique_ptr<ModelLoadRequest>>;

    template <class Call> void notifyObservers(Call call);
    void notifyStarted(const QString& url, zuObject* target);
    void notifyFinished(const QString& url, zuObject* target);
    void notifyFailed(const ModelLoadRequest& request, int code, const QString& message);
    bool cancelTarget(zuObject* target, bool agedOut);
    // Deletes requests under the host lock (they hold host records).
    void disposeRequests(RequestList& requests);
    int findMemoryCacheEntry(const QString& key) const;
    zuTextureList* targetTextures(zuObject* target) const;

    std::unique_ptr<ModelLoadRequest> current;
    std::list<std::unique_ptr<ModelLoadRequest>> queue;
    nuvra::Semaphore work{0};
    std::atomic<bool> abortFlag{false};
    std::atomic<bool> stopFlag{false};
    ColladaApiObserver* observers = nullptr;
    std::vector<MemoryCacheEntry> memoryCache;
    QHash<QString, int> memoryCacheIndex; // key -> position in memoryCache
    const qint64 creationTime;            // seconds since 1970: the source time of remote models
    mutable nuvra::SpinLock lock{0};
    nuvra::SpinLock* const hostSceneLock;
    std::atomic<nuvra::morvaneext::TextureResourceFactory*> factory{nullptr};
    const QString cacheDirectory;
    nuvra::RefPtr<nuvra::net::Fetcher> fetcher; // the latest fetch
    // What a canceled load lets go of only once its cancel is told (its
    // importer, its document, then its context), so that the host hears of
    // the cancel before the worker frees a large model (worker thread).
    std::vector<std::shared_ptr<void>> afterDelivery;
    ModelsSettingGroup& settings;
    // The importer's global settings as the load under way read them
    // (worker thread): its budget, conversion, disk cache read and write
    // use them.
    GlobalSettings loadSettings;
    // The time the load under way may spend on the web, from its start
    // (worker thread); none outside a load.
    WebTimeBound webBound;
    std::thread worker;
};

} // namespace collada
