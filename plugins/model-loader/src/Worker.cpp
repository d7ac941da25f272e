// The loader's worker: takes queued requests one at a time and produces
// their models from the caches, from ZUB files or by converting COLLADA
// documents, then tells the observers. Fetching, parsing and importing run
// without locks, so that host threads can queue and cancel meanwhile.
#include <QFileInfo>
#include <QObject>
#include <exception>
#include <memory>
#include <zucore/zuProcessHeap.h>
#include <utility>
#include <zucore/zuLoadBudget.h>
#include <zucore/zuLoadContext.h>
#include <zucore/zuReference.h>
#include <zusg/zuSg.h>

#include "collada/CacheRules.h"
#include "collada/ColladaDom.h"
#include "collada/ColladaImporter.h"
#include "collada/ImportNotices.h"
#include "collada/ImporterSettings.h"
#include "collada/LoaderRules.h"
#include "collada/ModelLoader.h"
#include "nuvra/net/fetcher.h"
#include "nuvra/system.h"

namespace collada {

namespace {

using Qel::Sg::zuGroup;
using Qel::Sg::zuSceneInfo;

QString internalErrorText() { return QObject::tr("Internal Error loading file."); }
QString readErrorText() { return QObject::tr("Could not read file."); }
// "Could not read file: "<location>" cannot be read: <why>.", the why in the
// words a texture's failure says it.
QString readFailureText(const std::string& whyNot)
{
    return QObject::tr("Could not read file: %1.").arg(QString::fromStdString(whyNot));
}
QString understandErrorText() { return QObject::tr("Could not understand file."); }
QString loadErrorText() { return QObject::tr("Could not load file."); }
QString abortedText() { return QObject::tr("Load aborted."); }
QString beyondBudgetText(const Qel::Core::zuLoadBudget& budget)
{
    return QObject::tr("The model is not loaded: it would take %1.")
        .arg(QString::fromStdString(budget.refusalText()));
}
QString archiveWithoutModelText(const QString& url)
{
    return QObject::tr("Could not read file: %1 is an archive; name the model inside it, as in %1/doc.dae.")
        .arg(url);
}
QString nestedArchiveText(const QString& url, const QString& inner)
{
    return QObject::tr(
               "Could not read file: %1 names a model inside the archive %2, which lies inside another "
               "archive; such a model is not read. Take %2 out of the outer archive and name the model "
               "inside it, as in %2/doc.dae.")
        .arg(url, inner);
}
QString archiveFolderText(const QString& url, const QString& folder)
{
    return QObject::tr(
               "Could not read file: %1 names a model inside %2, which is a folder, not an archive (a "
               "name that ends in .kmz is read as an archive). Rename the folder.")
        .arg(url, folder);
}
// Why the model's URL was not read: where the URL itself tells, else as its
// fetch failed (the load's outcome of it, `read`); the loader's "Could not
// read file." when nothing says why.
QString unreadFileText(const QString& url, const Qel::Core::zuLoadContext::Read* read)
{
    if (const std::optional<QString> inner = archiveOfNestedArchive(url))
        return nestedArchiveText(url, *inner);
    const Qel::Core::zuReferenceTarget target = Qel::Core::zuLocationTarget(url.toStdString());
    const QString archive = QString::fromStdString(target.archive);
    if (target.isLocal() && target.isInArchive() && QFileInfo(archive).isDir())
        return archiveFolderText(url, archive);
    if (read && !read->ok && !read->whyNot.empty()) return readFailureText(read->whyNot);
    return readErrorText();
}
QString colladaArchiveText(const QString& url)
{
    return QObject::tr(
               "Could not understand file: %1 is a COLLADA archive (.zae), a format that is not read.")
        .arg(url);
}

// Whether the node hangs directly below the target record's scene graph.
bool isChildOfTarget(zuObject* target, zuNode* node)
{
    zuSceneInfo* record = zuSceneInfo::dynamicCast(target);
    zuGroup* root = record ? zuGroup::dynamicCast(record->getSceneGraph()) : nullptr;
    for (int i = 0; root && i < root->getChildCount(); ++i)
        if (root->getChild(i) == node) return true;
    return false;
}

} // namespace

void ModelLoader::workerMain(ModelLoader& loader) { loader.workerLoop(); }

void ModelLoader::workerLoop()
{
    while (!stopRequested()) {
        {
            nuvra::CSMutex own(lock);
            RequestList left;
            if (current) left.push_back(std::move(current));
            disposeRequests(left);
        }
        work.wait();
        settings.loadInProgress = true;
        if (takeRequest()) {
            zuSmartPointer<zuNode> result = produce();
            deliver(result);
            afterDelivery.clear();
            webBound = WebTimeBound(); // the load's time on the web is over
        }
        settings.modelFileLoadCount++;
        settings.loadInProgress = false;
    }
}

bool ModelLoader::takeRequest()
{
    if (stopRequested()) return false;
    nuvra::CSMutex own(lock);
    std::vector<quint32> stamps;
    stamps.reserve(queue.size());
    for (const auto& r : queue) stamps.push_back(r->stamp);
    const std::optional<std::size_t> picked = pickRequest(stamps, nuvra::System::getCurrentFrame());
    if (!picked || !makeCurrent(*picked)) return false;
    // The target's scene graph must be a group to receive the model.
    zuSceneInfo* record = current->url.isEmpty() ? nullptr : zuSceneInfo::dynamicCast(current->target.get());
    if (record && zuGroup::dynamicCast(record->getSceneGraph())) return true;
    notifyFailed(*current, kFailureError, internalErrorText());
    // Every request ends, this one too: its host waits for the end.
    notifyFailed(*current, kFailureCanceled, abortedText());
    return false;
}

zuSmartPointer<zuNode> ModelLoader::produce()
{
    ModelLoadRequest& request = *current;
    if (abortRequested()) return {};
    if (request.allowCache)
        if (zuNode* cached = lookupMemoryCache(request.url, request.target.get())) {
            SceneLocks locks(*this);
            return cached;
        }
    // The URL as messages show it: without user information.
    const QString shownUrl = QString::fromStdString(Qel::Core::zuShownLocation(request.url.toStdString()));
    if (isBareArchiveUrl(request.url)) {
        notifyFailed(request, kFailureError, archiveWithoutModelText(shownUrl));
        return {};
    }
    if (isColladaArchiveUrl(request.url)) {
        notifyFailed(request, kFailureError, colladaArchiveText(shownUrl));
        return {};
    }
    // The global settings file is read once for the load; every step of
    // it uses what this reading gave.
    loadSettings = GlobalSettings::read();
    webBound = WebTimeBound(loadSettings.maxWebSeconds(), WebTimeBound::Clock::now());
    for (const QString& warning : loadSettings.warnings()) notifyFailed(request, kFailureWarning, warning);
    // The load's context: everything the load builds, with what it refers
    // to, counts against its budget; what it fetches is fetched once; the
    // loader's abort flag cancels it.
    auto load = std::make_shared<Qel::Core::zuLoadContext>(
        loadSettings.maxModelBytes(),
        QStringLiteral("the importer setting %1").arg(kMaxModelMiBKey).toStdString());
    Qel::Core::zuLoadContext& context = *load;
    loadSettings.capTextures(context.budget());
    context.setOrigin(request.url.toStdString());
    context.setCancelFlag(&abortFlag);
    // The core's lists, arrays, images and readers count against its budget
    // and look at its cancel.
    Qel::Core::zuLoadContext::Use counting(&context);
    const Qel::Core::zuLoadBudget& budget = context.budget();
    const bool zub = isZubUrl(request.url);
    QByteArray bytes;
    if (!fetch(context, bytes, context.origin(), !zub)) {
        if (!abortRequested())
            notifyFailed(request, kFailureError,
                         unreadFileText(shownUrl, context.findRead(context.origin().location).get()));
        return {};
    }
    if (abortRequested()) return {};
    if (!request.dictionary) request.dictionary = std::make_unique<nuvra::ResourceDictionary>();
    if (request.dictionary->isEmpty()) loadTextureDictionary(context, *request.dictionary);
    zuSmartPointer<zuNode> result = zub ? loadZubFromMemory(context, bytes, request, true)
                                        : convertCollada(context, std::move(bytes), request);
    if (!result && budget.refused()) notifyFailed(request, kFailureError, beyondBudgetText(budget));
    // A canceled load's context goes after its cancel is told, with what
    // refers to it.
    if (!afterDelivery.empty()) {
        afterDelivery.push_back(load);
        return result;
    }
    // What the load read may reach the model, which the host shares now.
    SceneLocks locks(*this);
    context.forgetReads();
    return result;
}

zuSmartPointer<zuNode> ModelLoader::convertCollada(Qel::Core::zuLoadContext& context, QByteArray bytes,
                                                   ModelLoadRequest& request)
{
    // The key of the document's bytes; without disk-cache reads none, so
    // that nothing is written either.
    quint32 key = 0;
    if (settings.enableDiskCacheReads) {
        key = documentKey(QByteArray::fromRawData(bytes.constData(), bytes.size() - 1));
        if (request.allowCache)
            if (zuSmartPointer<zuNode> cached = readDiskCache(context, request, key, request.target.get()))
                return cached;
    }
    // The converted model: no one else holds it until it is attached.
    zuSmartPointer<zuNode> model;
    bool whole = true;
    {
        std::unique_ptr<ColladaImporter> importer;
        try {
            auto dom = std::make_unique<ColladaDom>(nullptr, &context);
            daeElement* root = dom->load(request.url.toUtf8().toStdString(), bytes.constData());
            bytes = QByteArray(); // the tree keeps no reference into the text
            if (!root) {
                if (!context.stopped()) notifyFailed(request, kFailureError, understandErrorText());
            } else if (!abortRequested()) {
                importer = std::make_unique<ColladaImporter>(&context);
                // The model's name goes into the names of its images, which the
                // disk cache keeps: without user information.
                importer->setSource(
                    request.dictionary.release(),
                    QString::fromStdString(Qel::Core::zuShownLocation(request.name.toStdString())));
                importer->setGlobalSettings(loadSettings);
                // The document goes once it is walked, before the scene is made
                // from the builders.
                importer->setDocumentRelease(
                    [&dom, this] {
                        if (!abortRequested()) dom.reset();
                    },
                    [&dom](std::size_t elements) { dom->plugin().giveBackElements(elements); });
                // The loader's run: no file written, the engine's reports routed
                // to the request's notices, geometry built.
                importer->run(root, dom->database(), RunOptions{});
                zuSceneInfo* scene = abortRequested() ? nullptr : importer->sceneInfo();
                model = scene ? scene->getSceneGraph() : nullptr;
                // A model that misses what may be there at another load is
                // drawn but kept in neither cache.
                whole = !importer->missedForNow();
            }
            // A canceled conversion is let go of once the cancel is told.
            if (!model && abortRequested()) {
                afterDelivery.push_back(std::shared_ptr<ColladaImporter>(std::move(importer)));
                afterDelivery.push_back(std::shared_ptr<ColladaDom>(std::move(dom)));
            }
        } catch (...) {
            notifyFailed(request, kFailureError, loadErrorText());
            model = nullptr;
        }
        // The document's tree and the importer go: their memory goes back to
        // the system (where the program chose so) before the model's bytes
        // for the disk cache are taken.
    }
    if (!model) return {};
    // The disk cache file is written before the model is attached, and its
    // write looks at the load's cancel as it goes: a load canceled before its
    // model is attached leaves no cache file.
    QString cacheFile;
    if (whole && settings.enableDiskCacheWrites && !abortRequested()) {
        Qel::Core::zuProcessHeap::giveBackFreed();
        try {
            cacheFile = writeDiskCache(context, request, key, model, request.target.get());
        } catch (...) {
            notifyFailed(request, kFailureError, loadErrorText());
        }
    }
    bool attached = false;
    try {
        attached = attachConverted(model, request, whole);
    } catch (...) {
        notifyFailed(request, kFailureError, loadErrorText());
        // A model that reached its target before the failure is the result.
        SceneLocks locks(*this);
        attached = isChildOfTarget(request.target.get(), model);
    }
    if (!attached) {
        // Canceled after its cache file was written: the file goes too, and
        // the model is let go of once the cancel is told.
        if (!cacheFile.isEmpty()) dropDiskCacheFile(cacheFile);
        if (abortRequested())
            afterDelivery.push_back(std::make_shared<zuSmartPointer<zuNode>>(std::move(model)));
        return {};
    }
    // Attached, the host shares it.
    SceneLocks locks(*this);
    zuSmartPointer<zuNode> result = std::move(model);
    return result;
}

bool ModelLoader::attachConverted(zuNode* model, ModelLoadRequest& request, bool keep)
{
    SceneLocks locks(*this);
    // A cancel seen before the model is attached leaves the target as it was.
    if (abortRequested()) return false;
    if (!attachToTarget(request.target.get(), model, nullptr, false, nullptr)) return false;
    if (keep) storeMemoryCache(request.url, model, targetTextures(request.target.get()));
    return true;
}

void ModelLoader::deliver(zuSmartPointer<zuNode>& result)
{
    nuvra::CSMutex own(lock);
    RequestList done;
    if (current) done.push_back(std::move(current));
    if (!done.empty()) {
        // Only an attached model is answered as finished, also when a cancel
        // came after it was attached.
        if (result)
            notifyFinished(done.front()->url, done.front()->target.get());
        else
            notifyFailed(*done.front(), kFailureCanceled, abortedText());
    }
    clearAbort();
    nuvra::CSMutex host(hostSceneLock);
    result = nullptr;
    done.clear();
}

} // namespace collada
