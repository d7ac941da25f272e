#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zucore/zuReference.h>

#include "sources.h"

namespace nuvra::net::detail {

namespace {

// What a name that is no regular file is, said as the fetcher's error.
int notAFileError(mode_t mode)
{
    if (S_ISDIR(mode)) return Fetcher::kIsFolder;
    if (S_ISFIFO(mode)) return Fetcher::kIsPipe;
    if (S_ISSOCK(mode)) return Fetcher::kIsSocket;
    return Fetcher::kIsDevice;
}

} // namespace

int openLocalFile(const QString& path, const QString& beneath, int& failure)
{
    const std::string file = QFile::encodeName(path).toStdString();
    const int fd = beneath.isNull()
                       ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)
                       : Qel::Core::zuOpenBeneath(QFile::encodeName(beneath).toStdString(), file);
    if (fd < 0) {
        // Opening a socket answers ENXIO.
        failure = errno == EXDEV || errno == ELOOP      ? Fetcher::kLeavesFolder
                  : errno == ENOENT || errno == ENOTDIR ? Fetcher::kNotFound
                  : errno == EISDIR                     ? Fetcher::kIsFolder
                  : errno == ENXIO                      ? Fetcher::kIsSocket
                                                        : Fetcher::kReadFailed;
        return -1;
    }
    // Only regular files: a folder, device or pipe is nothing to fetch.
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        failure = Fetcher::kReadFailed;
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        failure = notAFileError(status.st_mode);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    failure = Fetcher::kNone;
    return fd;
}

int readLocalFile(const QString& path, const QString& beneath, qint64 maxBytes,
                  const std::atomic<bool>& canceled, QByteArray& bytes)
{
    int failure = Fetcher::kNone;
    const int fd = openLocalFile(path, beneath, failure);
    if (fd < 0) return failure;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Fetcher::kReadFailed;
    }
    if (file.size() > maxBytes) return Fetcher::kTooLarge;
    bytes.clear();
    // Room for a terminating byte that a reader of the bytes may add.
    bytes.reserve(file.size() + 1);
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
