#include "collada/CacheRules.h"

#include <sys/stat.h>
#include <QHash>
#include <QRegularExpression>
#include <zlib.h>
#include <zucore/zuReference.h>

#include <cstdlib>
#include <string>
#include <zucore/zuFiles.h>

namespace collada {

using Qel::Core::zuLocationTarget;
using Qel::Core::zuReferenceTarget;

QString memoryCacheKey(const QString& url)
{
    const zuReferenceTarget target = zuLocationTarget(url.toStdString());
    if (target.isWeb()) return url;
    if (!target.isLocal()) return QString();
    // The file itself, however the URL spells it: its path with links
    // followed (of the archive, for a member of one).
    const std::string& file = target.isInArchive() ? target.archive : target.path;
    char* followed = ::realpath(file.c_str(), nullptr);
    if (!followed) return QString::fromStdString(target.location);
    std::string key = followed;
    std::free(followed);
    if (target.isInArchive()) key += "/" + target.member;
    return QString::fromStdString(key);
}

std::optional<qint64> sourceTime(const QString& url, const QString& key, qint64 remoteTime)
{
    if (key.isEmpty()) return std::nullopt;
    const zuReferenceTarget target = zuLocationTarget(url.toStdString());
    if (target.isWeb()) return remoteTime;
    if (!target.isLocal()) return std::nullopt;
    // The file that is read: the archive, for a member of one.
    const std::string& file = target.isInArchive() ? target.archive : target.path;
    // The file system's own seconds: no time-zone conversion on this path.
    struct stat status;
    if (::stat(file.c_str(), &status) != 0) return std::nullopt;
    return qint64(status.st_mtim.tv_sec);
}

quint32 documentKey(const QByteArray& bytes)
{
    static const uLong seed = crc32(0L, reinterpret_cast<const Bytef*>("1.0"), 3);
    return quint32(crc32_z(seed, reinterpret_cast<const Bytef*>(bytes.constData()), size_t(bytes.size())));
}

QString diskCacheFileName(const QString& url, quint32 key)
{
    if (!url.isEmpty()) {
        const QByteArray utf8 = url.toUtf8();
        key = quint32(crc32_z(key, reinterpret_cast<const Bytef*>(utf8.constData()), size_t(utf8.size())));
    }
    return QString::asprintf("%08X.zub", key);
}

bool isDiskCacheFileName(const QString& name)
{
    // "_temp": the unfinished files of earlier versions of the loader.
    static const QRegularExpression cacheName(QStringLiteral("^[0-9A-F]{8}\\.zub(_temp)?$"));
    if (cacheName.match(name).hasMatch()) return true;
    const std::string written = Qel::Core::zuUnfinishedWriteTarget(name.toStdString());
    return !written.empty() && cacheName.match(QString::fromStdString(written)).hasMatch();
}

EvictionPlan planEviction(std::vector<EvictionCandidate> entries, int maxReleasable)
{
    // References to each node, and how many of them the cache entries hold.
    QHash<const void*, int> references, holders;
    for (const EvictionCandidate& e : entries) {
        references[e.node] = e.refCount;
        ++holders[e.node];
    }
    EvictionPlan plan;
    std::size_t i = 0;
    while (i < entries.size()) {
        const void* node = entries[i].node;
        if (references.value(node) != holders.value(node)) {
            ++i; // in use outside the cache
            continue;
        }
        if (plan.survivors < maxReleasable) {
            ++plan.survivors;
            ++i;
            continue;
        }
        plan.removals.push_back(int(i));
        // The dropped entry's reference goes with it.
        --references[node];
        --holders[node];
        entries[i] = entries.back();
        entries.pop_back();
    }
    return plan;
}

} // namespace collada
