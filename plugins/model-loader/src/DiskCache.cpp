// The disk cache: converted models kept as ZUB files in "<cache>/models"
// from one run of the host to the next, named after their document and URL.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <zucore/zuLoadContext.h>
#include <zucore/zuDirectory.h>
#include <zucore/zuFiles.h>
#include <zucore/zuReference.h>
#include <zucore/zuZUBBlockCopier.h>
#include <zusg/zuSg.h>

#include "collada/CacheRules.h"
#include "collada/ImporterSettings.h"
#include "collada/ModelLoader.h"
#include "nuvra/file.h"
#include "SceneRecord.h"

namespace collada {

namespace {

using Qel::Core::zuAdopt;
using Qel::Core::zuZUBBlockCopier;
using Qel::Core::zuZUBFile;
using Qel::Sg::zuSceneInfo;

// The first scene record of a cache file, when it was written for this URL
// and reads whole: a file the reader had to change is converted again.
// Null with the reason in `why` otherwise.
zuSmartPointer<zuSceneInfo> cachedRecordFor(Qel::Core::zuLoadContext& context, const QByteArray& bytes,
                                            const QString& url, QString& why)
{
    zuSmartPointer<zuSceneInfo> record = readSceneRecord(&context, bytes, &why, true);
    if (!record) return {};
    if (QString::fromUtf8(record->getName()) != url || !record->getSceneGraph()) {
        why = QObject::tr("it holds another model");
        return {};
    }
    return record;
}

// The notice of a cache file that is not used: it is dropped, and the
// model converted again.
QString cacheFileDroppedText(const QString& path, const QString& why)
{
    return QObject::tr("The disk cache file %1 is not used (%2); it is removed and the model is converted "
                       "again from its source.")
        .arg(path, why);
}

std::mutex& cacheFileWrites()
{
    static std::mutex m;
    return m;
}

// Writes the bytes as the file, whole or not at all (the engine core's
// writer: a temporary file beside it, renamed when whole); false with the
// reason in `why` otherwise.
bool writeWholeFile(const QString& path, const std::string& bytes, QString& why)
{
    std::string reason;
    if (Qel::Core::zuWriteWholeFile(QFile::encodeName(path).constData(), bytes, &reason)) return true;
    why = QObject::tr("%1 %2").arg(path, QString::fromLocal8Bit(reason.c_str()));
    return false;
}

// Why no file can be made at the path of a cache file: a folder in its
// place, or a folder of its path that is a file or missing; empty when one
// can be tried.
QString cacheFilePlaceProblem(const QString& path)
{
    const QFileInfo file(path);
    if (file.isDir()) return QObject::tr("a folder stands at %1").arg(path);
    if (file.dir().exists()) return {};
    // The nearest of its folders that is there is a file, or none is there.
    QString at = file.path();
    while (!QFileInfo::exists(at) && QFileInfo(at).path() != at) at = QFileInfo(at).path();
    if (QFileInfo::exists(at) && !QFileInfo(at).isDir())
        return QObject::tr("%1 is a file, not a folder").arg(at);
    return QObject::tr("the folder %1 is not there").arg(file.path());
}

// The URL a cache file is named after and holds: for a local model the
// file itself, however the request spells it (memoryCacheKey); else the
// request's URL without user information, which is never stored.
QString storedUrl(const ModelLoadRequest& request)
{
    if (Qel::Core::zuLocationTarget(request.url.toStdString()).isLocal()) return memoryCacheKey(request.url);
    return QString::fromStdString(Qel::Core::zuShownLocation(request.url.toStdString()));
}

QString notKeptText(const QString& why)
{
    return QObject::tr("The converted model is not kept in the disk cache: %1.").arg(why);
}

} // namespace

QString ModelLoader::diskCachePath(const QString& url, quint32 key) const
{
    return cacheDirectory + QLatin1Char('/') + diskCacheFileName(url, key);
}

zuSmartPointer<zuNode> ModelLoader::readDiskCache(Qel::Core::zuLoadContext& context,
                                                  const ModelLoadRequest& request, quint32 key,
                                                  zuObject* target)
{
    const QString path = diskCachePath(storedUrl(request), key);
    if (!nuvra::file::exists(path)) return {};
    if (QFileInfo(path).size() >
        qint64(std::min<std::size_t>(loadSettings.maxDiskCacheFileBytes(), INT64_MAX))) {
        // Larger than a cache file may be (written under a larger bound): never read.
        QFile::remove(path);
        return {};
    }
    if (zuNode* cached = lookupMemoryCache(path, target, request.url)) {
        SceneLocks locks(*this);
        return cached;
    }
    zuSmartPointer<zuNode> node;
    QByteArray bytes;
    // The file is read as a load of its own, within what the load may still
    // take and canceled with it: a file its budget refuses leaves the load's
    // budget as it was, for the conversion from the source.
    const Qel::Core::zuLoadBudget& budget = context.budget();
    Qel::Core::zuLoadContext cacheLoad(
        budget.mostBytes() > budget.takenBytes() ? budget.mostBytes() - budget.takenBytes() : 0,
        budget.settingName());
    loadSettings.capTextures(cacheLoad.budget());
    cacheLoad.setOrigin(path.toStdString());
    cacheLoad.setCancelFlag(&abortFlag);
    QString why;
    {
        Qel::Core::zuLoadContext::Use counting(&cacheLoad);
        try {
            zuSmartPointer<zuSceneInfo> record;
            if (fetch(cacheLoad, bytes, path, false))
                record = cachedRecordFor(cacheLoad, bytes, storedUrl(request), why);
            else
                why = QObject::tr("it cannot be read");
            if (record) {
                node = record->getSceneGraph();
                attachToTarget(target, node, record->getTextures(), false, nullptr);
                storeMemoryCache(path, node, record->getTextures(), request.url);
                SceneLocks locks(*this);
                record = nullptr;
            }
        } catch (const std::exception& e) {
            SceneLocks locks(*this);
            node = nullptr;
            why = QString::fromUtf8(e.what());
        }
        // What the read kept may reach the model, which the host shares now.
        SceneLocks locks(*this);
        cacheLoad.forgetReads();
    }
    if (!node) {
        // Beyond the budget, damaged, unreadable or made for another URL:
        // never used again, and the model is converted from its source. A
        // canceled read says nothing of the file.
        if (cacheLoad.canceled()) return {};
        if (cacheLoad.budget().refused())
            why = QObject::tr("reading it would take %1")
                      .arg(QString::fromStdString(cacheLoad.budget().refusalText()));
        QFile::remove(path);
        notifyFailed(request, kFailureWarning, cacheFileDroppedText(path, why));
        return {};
    }
    settings.modelDiskCacheHitCount++;
    SceneLocks locks(*this);
    storeMemoryCache(request.url, node, targetTextures(target));
    return node;
}

namespace {

// The cache file of a model: its first record is named after the URL and
// holds the node, the textures it reaches (`textures`) and the target's
// animation times. The model is written before it is attached to the
// target. Made and dropped under both locks.
zuSmartPointer<zuZUBFile> cacheFileFor(const QString& url, zuNode* node, zuObject* target,
                                       zuSmartPointer<zuTextureList>& textures)
{
    zuSmartPointer<zuSceneInfo> record = zuAdopt(zuSceneInfo::_instantiate());
    record->setName(url.toUtf8().constData());
    record->setSceneGraph(node);
    record->updateTextureList();
    textures = record->getTextures();
    if (zuSceneInfo* targetRecord = zuSceneInfo::dynamicCast(target)) {
        record->setAnimationBegin(targetRecord->getAnimationBegin());
        record->setAnimationEnd(targetRecord->getAnimationEnd());
    }
    zuSmartPointer<zuZUBFile> file = zuAdopt(zuZUBFile::_instantiate());
    file->appendInfo(record);
    return file;
}

// Takes and touches the memory for the file's bytes before the copying
// under the locks, so that it finds its memory already there.
void takeMemoryFor(std::string& bytes, std::size_t fileBytes)
{
    if (fileBytes > 0) zuZUBFile::takeTouchedMemory(bytes, fileBytes);
}

// The most bytes of the model copied in one holding of the locks: a
// fraction of a millisecond of copying, so that the host waits no longer.
constexpr std::size_t kBytesPerLockHold = std::size_t(1) << 20;

// What sealing adds to the measured bytes of a ZUB file: its checksum.
constexpr std::size_t kZubChecksumBytes = 4;

QString beyondLoadBudgetText(std::size_t fileBytes, const Qel::Core::zuLoadBudget& budget)
{
    return QStringLiteral(
               "The converted model takes %1 MiB as a file, more than the load may still take within its "
               "%2 MiB (%3); it is not kept in the disk cache.")
        .arg(mibText(fileBytes), mibText(budget.mostBytes()), QString::fromStdString(budget.settingName()));
}

QString beyondCacheBoundText(std::size_t fileBytes, std::size_t most)
{
    return QStringLiteral("The converted model takes %1 MiB, more than the %2 MiB a disk cache file may hold "
                          "(the importer setting %3); it is not kept in the disk cache.")
        .arg(mibText(fileBytes), mibText(most), QLatin1String(kMaxDiskCacheFileMiBKey));
}

} // namespace

QString ModelLoader::writeDiskCache(Qel::Core::zuLoadContext& context, const ModelLoadRequest& request,
                                    quint32 key, zuNode* node, zuObject* target)
{
    if (!settings.enableDiskCacheWrites || key == 0 || !node || context.canceled()) return {};
    const QString path = diskCachePath(storedUrl(request), key);
    QFile::remove(path);
    // A place where no file can go is said before the model is written out.
    if (const QString problem = cacheFilePlaceProblem(path); !problem.isEmpty()) {
        notifyFailed(request, kFailureWarning, notKeptText(problem));
        return {};
    }

    // The record and the file object reach shared scene data: they are made,
    // written and dropped under both locks. The writer numbers the objects
    // once, measures the file and writes it only when it may be kept; it
    // leaves the large memory blocks (the vertex data) to the copier. The
    // memory for the file's bytes is then taken and touched without the
    // locks, and the copier copies the file into it a step at a time, each
    // step under the locks, and sums the bytes copied between the steps, so
    // that the host waits for one step at most. The file itself is written,
    // and its time read for the memory cache, without the locks.
    std::string bytes;
    bool serialised = false;
    zuSmartPointer<zuTextureList> textures;
    zuZUBBlockCopier copier;
    // The file's size is measured before any memory is taken for its bytes,
    // which count against the load's budget while they are held.
    using Qel::Core::zuLoadBudget;
    zuLoadBudget& budget = context.budget();
    const std::size_t mostFileBytes = loadSettings.maxDiskCacheFileBytes();
    const std::uint64_t taken = budget.takenBytes();
    const std::size_t budgetLeft = std::size_t(
        std::min<std::uint64_t>(taken < budget.mostBytes() ? budget.mostBytes() - taken : 0, SIZE_MAX));
    // The writer holds the file without its large blocks while the bytes
    // are put together: at most twice the file.
    const std::size_t mostBytes = std::min(mostFileBytes, budgetLeft / 2);
    const std::size_t mostUnsealedBytes = mostBytes > kZubChecksumBytes ? mostBytes - kZubChecksumBytes : 0;
    std::size_t counted = 0;
    const struct BytesHeld {
        zuLoadBudget& budget;
        const std::size_t& bytes;
        ~BytesHeld() { budget.giveBack(zuLoadBudget::kFileBytes, bytes); }
    } held{budget, counted};
    try {
        std::size_t measured = 0;
        {
            SceneLocks locks(*this);
            zuSmartPointer<zuZUBFile> file = cacheFileFor(storedUrl(request), node, target, textures);
            serialised = file->writeUnsealedToMemory(copier, mostUnsealedBytes, measured) == 1;
            file = nullptr;
        }
        if (!serialised && measured > mostUnsealedBytes) {
            notifyFailed(request, kFailureWarning,
                         mostBytes < mostFileBytes && measured + kZubChecksumBytes <= mostFileBytes
                             ? beyondLoadBudgetText(measured + kZubChecksumBytes, budget)
                             : beyondCacheBoundText(measured + kZubChecksumBytes, mostFileBytes));
            SceneLocks locks(*this);
            textures = nullptr;
            return {};
        }
        if (serialised) {
            counted =
                copier.getFileBytes() - copier.getListedBytes() + copier.getFileBytes() + kZubChecksumBytes;
            serialised = budget.take(zuLoadBudget::kFileBytes, counted);
        }
        if (serialised) takeMemoryFor(bytes, copier.getFileBytes() + kZubChecksumBytes);
        while (serialised && !copier.isDone() && !context.canceled()) {
            {
                SceneLocks locks(*this);
                serialised = copier.appendNext(bytes, kBytesPerLockHold);
            }
            copier.sumAppended(bytes);
        }
        serialised = serialised && copier.isDone();
    } catch (const std::exception&) {
        serialised = false;
    }
    bool stored = false;
    QString why = serialised ? QString() : QObject::tr("the model could not be written out");
    if (serialised) copier.seal(bytes);
    if (serialised && bytes.size() > mostFileBytes) {
        // The measure is close, not exact: the file's own size decides.
        notifyFailed(request, kFailureWarning, beyondCacheBoundText(bytes.size(), mostFileBytes));
        serialised = false;
        why.clear(); // said already
    }
    {
        // Loads that write the same cache file at once take turns; each
        // write leaves the file whole or leaves none. The core's writer
        // looks at the load's cancel as it writes and before the file takes
        // its name.
        const std::lock_guard<std::mutex> turn(cacheFileWrites());
        stored = serialised && !context.canceled() && writeWholeFile(path, bytes, why);
        if (!stored) QFile::remove(path);
    }
    // A canceled write says nothing of the file.
    if (!stored && !why.isEmpty() && !context.canceled())
        notifyFailed(request, kFailureWarning, notKeptText(why));
    if (stored) storeMemoryCache(path, node, textures, request.url);
    SceneLocks locks(*this);
    copier.release();
    textures = nullptr;
    return stored ? path : QString();
}

void ModelLoader::dropDiskCacheFile(const QString& path)
{
    const QString key = memoryCacheKey(path);
    {
        const std::lock_guard<std::mutex> turn(cacheFileWrites());
        QFile::remove(path);
    }
    SceneLocks locks(*this);
    if (const int index = findMemoryCacheEntry(key); index >= 0) removeMemoryCacheEntry(index);
}

void ModelLoader::clearDiskCache()
{
    // Only the cache's own files go; no scene data is touched, so the host
    // lock is not needed.
    nuvra::CSMutex own(lock);
    const QDir folder(cacheDirectory);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (isDiskCacheFileName(name)) QFile::remove(folder.filePath(name));
}

} // namespace collada
