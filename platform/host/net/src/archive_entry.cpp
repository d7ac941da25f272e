// Entries of zip archives through minizip. The entry name is only compared
// with the names in the archive's directory; nothing is written to disk.
#include <QFile>
#include <QFileInfo>
#include <minizip/unzip.h>

#include "sources.h"

namespace nuvra::net::detail {

namespace {

constexpr int kCaseSensitive = 1;

class OpenArchive {
public:
    explicit OpenArchive(const QString& path) : zip(unzOpen64(QFile::encodeName(path).constData())) {}
    ~OpenArchive()
    {
        if (zip) unzClose(zip);
    }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;
    unzFile get() const { return zip; }

private:
    unzFile zip;
};

int readCurrentEntry(unzFile zip, qint64 declaredSize, const std::atomic<bool>& canceled, QByteArray& bytes)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK) return Fetcher::kReadFailed;
    bytes.clear();
    bytes.reserve(declaredSize);
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    int failure = Fetcher::kNone;
    for (;;) {
        if (canceled.load(std::memory_order_acquire)) {
            failure = Fetcher::kStopped;
            break;
        }
        const int n = unzReadCurrentFile(zip, chunk.data(), unsigned(chunk.size()));
        if (n < 0) {
            failure = Fetcher::kReadFailed;
            break;
        }
        if (n == 0) break;
        // The directory's size bounds the entry: more bytes mean a damaged archive.
        if (bytes.size() + n > declaredSize) {
            failure = Fetcher::kReadFailed;
            break;
        }
        bytes.append(chunk.constData(), n);
    }
    // Closing checks the entry's CRC once it was read to its end.
    const int closed = unzCloseCurrentFile(zip);
    if (failure == Fetcher::kNone && closed != UNZ_OK) failure = Fetcher::kReadFailed;
    if (failure == Fetcher::kNone && bytes.size() != declaredSize) failure = Fetcher::kReadFailed;
    return failure;
}

} // namespace

int readArchiveEntry(const QString& archive, const QString& entry, qint64 maxBytes,
                     const std::atomic<bool>& canceled, QByteArray& bytes)
{
    const QFileInfo info(archive);
    if (!info.exists() || !info.isFile()) return Fetcher::kNotFound;
    OpenArchive zip(archive);
    if (!zip.get()) return Fetcher::kReadFailed;
    if (entry.isEmpty() || unzLocateFile(zip.get(), entry.toUtf8().constData(), kCaseSensitive) != UNZ_OK)
        return Fetcher::kNotFound;
    unz_file_info64 entryInfo;
    if (unzGetCurrentFileInfo64(zip.get(), &entryInfo, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return Fetcher::kReadFailed;
    if (entryInfo.uncompressed_size > quint64(maxBytes)) return Fetcher::kTooLarge;
    return readCurrentEntry(zip.get(), qint64(entryInfo.uncompressed_size), canceled, bytes);
}

} // namespace nuvra::net::detail
