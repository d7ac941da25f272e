#include <QFile>
#include <QFileInfo>

#include "sources.h"

namespace nuvra::net::detail {

int readLocalFile(const QString& path, qint64 maxBytes, const std::atomic<bool>& canceled, QByteArray& bytes)
{
    const QFileInfo info(path);
    // Only regular files: a folder, device or pipe is nothing to fetch.
    if (!info.exists() || !info.isFile()) return Fetcher::kNotFound;
    if (info.size() > maxBytes) return Fetcher::kTooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Fetcher::kReadFailed;
    bytes.clear();
    // Room for a terminating byte that a reader of the bytes may add.
    bytes.reserve(info.size() + 1);
    for (;;) {
        if (canceled.load(std::memory_order_acquire)) return Fetcher::kStopped;
        const QByteArray chunk = file.read(kReadChunk);
        if (chunk.isEmpty()) break;
        bytes += chunk;
        if (bytes.size() > maxBytes) return Fetcher::kTooLarge; // the file grew meanwhile
    }
    return file.error() == QFileDevice::NoError ? Fetcher::kNone : Fetcher::kReadFailed;
}

} // namespace nuvra::net::detail
