#pragma once
// Rules of the memory and disk caches, as functions of values.
//
// Disk-cache files are named after a CRC-32 (zlib): the document key runs
// over the fetched document bytes from the value of CRC-32("1.0"); the name
// key continues it over the request URL's UTF-8 bytes (not when the URL is
// empty); the file name is the name key as "%08X.zub".
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace collada {

// The memory cache's key of a URL: for a local URL the path of the file
// itself with its links followed (of its archive, then the member), so
// that every spelling of one file ("a/../m.dae", "./m.dae", "//x//m.dae", a
// linked folder) has one key, its absolute path when the file is not there;
// the URL itself otherwise; empty when a local URL has no usable path.
QString memoryCacheKey(const QString& url);

// Seconds since 1970 of the source a key stands for: the modification time
// of a local file (of the archive for a path into a ".kmz"), remoteTime for
// remote URLs. None for an empty key or a local file that is not there.
std::optional<qint64> sourceTime(const QString& url, const QString& key, qint64 remoteTime);

quint32 documentKey(const QByteArray& bytes);
QString diskCacheFileName(const QString& url, quint32 documentKey);
// True for the names of finished ("%08X.zub") and unfinished cache files (the
// temporary file of a write that stopped, zuUnfinishedWriteTarget of
// zucore/zuFiles.h, and "%08X.zub_temp" of earlier versions).
bool isDiskCacheFileName(const QString& name);

// Eviction of the memory cache: an entry is releasable when every reference
// to its node is held by cache entries. Walking from the first entry, the
// first maxReleasable releasable entries survive; each other releasable
// entry is removed by moving the last entry into its place (then that one
// is examined). removals lists the positions in the order of removal.
struct EvictionCandidate {
    const void* node;
    int refCount; // of the node
};
struct EvictionPlan {
    std::vector<int> removals;
    int survivors = 0; // releasable entries left
};
EvictionPlan planEviction(std::vector<EvictionCandidate> entries, int maxReleasable);

} // namespace collada
