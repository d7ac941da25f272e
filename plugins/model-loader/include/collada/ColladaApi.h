#pragma once
// The model loader as the host sees it: loads of 3-D models into the host's
// scene records, cancelling, observers that hear about each load, and cache
// clearing. The host reaches the one loader through gGetColladaApi.
//
// Locks: the loader takes its own lock, and then the host's lock whenever it
// changes scene data shared with the host. The host must not call the
// loader while it holds its own lock (that order would deadlock).
#include <QString>
#include <atomic>
#include <vector>

namespace Qel::Core {
class zuObject;
}
namespace nuvra {
class ResourceDictionary;
}

namespace collada {

using Qel::Core::zuObject;

// Codes of ModelLoadFailure.
enum FailureCode {
    kFailureError = 0,
    kFailureWarning = 1,
    kFailureCanceled = 2, // canceled or aborted
    kFailureTooOld = 3,   // dropped by ageRequests
};

struct ModelLoadEvent {
    QString url;
    zuObject* target;
};

struct ModelLoadProgress {
    QString url;
    zuObject* target;
    int percent; // 0 to 90 over a whole load
};

struct ModelLoadFailure {
    QString url;
    zuObject* target;
    int code; // FailureCode
    QString message;
    bool allowCache;
};

class ModelLoader;

// Base of the host's observers; attached to one loader at a time. An
// observer must be removed before it is destroyed.
class ColladaApiObserver {
public:
    virtual ~ColladaApiObserver() = default;
    virtual void started(const ModelLoadEvent&) {}
    virtual void finished(const ModelLoadEvent&) {}
    virtual void progress(const ModelLoadProgress&) {}
    virtual void failed(const ModelLoadFailure&) {}

    // Notifications reach the observer only while it is enabled (the default).
    bool isEnabled() const { return enabled.load(std::memory_order_relaxed); }
    void setEnabled(bool on) { enabled.store(on, std::memory_order_relaxed); }
    bool isAttached() const { return owner != nullptr; }

private:
    friend class ModelLoader;
    ColladaApiObserver** owner = nullptr; // the list-head slot of the loader
    ColladaApiObserver* next = nullptr;
    ColladaApiObserver* prev = nullptr;
    std::atomic<bool> enabled{true};
};

class ColladaApi {
public:
    // Queues a load of url (cut to its first 1024 characters) into target, a
    // scene record whose scene graph is a group; with allowCache a model in
    // the memory cache is attached at once. The loader takes over the
    // dictionary (may be null) unless it answers false (stopping, or no
    // texture-resource factory yet).
    virtual bool load(const QString& url, zuObject* target, bool allowCache, const QString& name,
                      nuvra::ResourceDictionary* dictionary) = 0;
    virtual void cancelAll() = 0;
    // Cancels every queued load of the target and aborts its current one;
    // false when there was none.
    virtual bool cancel(zuObject* target) = 0;
    // Refreshes the queued loads of targets in use and drops the others that
    // waited more than maxAge frames.
    virtual void ageRequests(const std::vector<zuObject*>& inUse, unsigned currentFrame, unsigned maxAge) = 0;
    virtual void addObserver(ColladaApiObserver* observer) = 0;
    virtual void removeObserver(ColladaApiObserver* observer) = 0;
    virtual void clearMemoryCache() = 0;
    virtual void clearDiskCache() = 0;
    virtual ~ColladaApi() = default;
};

} // namespace collada
