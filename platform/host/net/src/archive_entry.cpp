// Entries of zip archives through minizip, from a file or from bytes in
// memory (an archive fetched from the web). The entry name is only compared
// with the names in the archive's directory; nothing is written to disk.
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <minizip/ioapi.h>
#include <minizip/unzip.h>
#include <unistd.h>

#include "sources.h"

namespace nuvra::net::detail {

namespace {

constexpr int kCaseSensitive = 1;

// An archive held in memory, read through minizip's file functions.
struct MemoryStream {
    const QByteArray* bytes = nullptr;
    qint64 position = 0;
};

voidpf openMemory(voidpf opaque, const void*, int mode)
{
    return (mode & ZLIB_FILEFUNC_MODE_WRITE) ? nullptr : opaque;
}

uLong readMemory(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* s = static_cast<MemoryStream*>(stream);
    const qint64 left = s->bytes->size() - s->position;
    const qint64 n = std::min<qint64>(qint64(size), std::max<qint64>(left, 0));
    if (n > 0) std::memcpy(buffer, s->bytes->constData() + s->position, size_t(n));
    s->position += n;
    return uLong(n);
}

uLong writeMemory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T tellMemory(voidpf, voidpf stream) { return ZPOS64_T(static_cast<MemoryStream*>(stream)->position); }

long seekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* s = static_cast<MemoryStream*>(stream);
    const qint64 size = s->bytes->size();
    qint64 base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = s->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = size; break;
    default: return -1;
    }
    if (offset > ZPOS64_T(size)) return -1;
    const qint64 target = base + qint64(offset);
    if (target < 0 || target > size) return -1;
    s->position = target;
    return 0;
}

int closeMemory(voidpf, voidpf) { return 0; }

int memoryError(voidpf, voidpf) { return 0; }

// An archive file already opened: minizip's own file functions on a copy
// of its descriptor, so that what is read is the file that was opened.
voidpf openDescriptor(voidpf opaque, const void*, int mode)
{
    if (mode & ZLIB_FILEFUNC_MODE_WRITE) return nullptr;
    const int copy = ::fcntl(*static_cast<const int*>(opaque), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return nullptr;
    FILE* file = ::fdopen(copy, "rb");
    if (!file) ::close(copy);
    return file;
}

class OpenArchive {
public:
    explicit OpenArchive(int fd) : descriptor(fd)
    {
        zlib_filefunc64_def functions{};
        fill_fopen64_filefunc(&functions);
        functions.zopen64_file = &openDescriptor;
        functions.opaque = &descriptor;
        zip = unzOpen2_64("", &functions);
    }
    explicit OpenArchive(MemoryStream& stream)
    {
        zlib_filefunc64_def functions{};
        functions.zopen64_file = &openMemory;
        functions.zread_file = &readMemory;
        functions.zwrite_file = &writeMemory;
        functions.ztell64_file = &tellMemory;
        functions.zseek64_file = &seekMemory;
        functions.zclose_file = &closeMemory;
        functions.zerror_file = &memoryError;
        functions.opaque = &stream;
        zip = unzOpen2_64("", &functions);
    }
    ~OpenArchive()
    {
        if (zip) unzClose(zip);
    }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;
    unzFile get() const { return zip; }

private:
    int descriptor = -1;
    unzFile zip;
};

int readCurrentEntry(unzFile zip, qint64 declaredSize, const std::atomic<bool>& canceled, QByteArray& bytes)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK) return Fetcher::kReadFailed;
    bytes.clear();
    // Room for a terminating byte that a reader of the bytes may add.
    bytes.reserve(declaredSize + 1);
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

int readNamedEntry(const OpenArchive& zip, const QString& entry, qint64 maxBytes,
                   const std::atomic<bool>& canceled, QByteArray& bytes)
{
    if (!zip.get()) return Fetcher::kReadFailed;
    if (entry.isEmpty() || unzLocateFile(zip.get(), entry.toUtf8().constData(), kCaseSensitive) != UNZ_OK)
        return Fetcher::kNotFound;
    unz_file_info64 entryInfo;
    if (unzGetCurrentFileInfo64(zip.get(), &entryInfo, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return Fetcher::kReadFailed;
    if (entryInfo.uncompressed_size > quint64(maxBytes)) return Fetcher::kTooLarge;
    return readCurrentEntry(zip.get(), qint64(entryInfo.uncompressed_size), canceled, bytes);
}

} // namespace

int readArchiveEntry(const QString& archive, const QString& beneath, const QString& entry, qint64 maxBytes,
                     const std::atomic<bool>& canceled, QByteArray& bytes)
{
    int failure = Fetcher::kNone;
    const int fd = openLocalFile(archive, beneath, failure);
    if (fd < 0) return failure;
    const int read = readNamedEntry(OpenArchive(fd), entry, maxBytes, canceled, bytes);
    ::close(fd);
    return read;
}

int readArchiveEntry(const QByteArray& archive, const QString& entry, qint64 maxBytes,
                     const std::atomic<bool>& canceled, QByteArray& bytes)
{
    MemoryStream stream;
    stream.bytes = &archive;
    return readNamedEntry(OpenArchive(stream), entry, maxBytes, canceled, bytes);
}

} // namespace nuvra::net::detail
