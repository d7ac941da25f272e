#include <QFile>
#include <cerrno>
#include <cstdint>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zucore/zuReference.h>
#include <zufiles/NamedRead.h>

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

int openLocalFile(const QString& path, const QString& beneath, int& failure, qint64* toldBytes)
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
    if (toldBytes) *toldBytes = qint64(status.st_size);
    failure = Fetcher::kNone;
    return fd;
}

int readLocalFile(const QString& path, const QString& beneath, qint64 maxBytes,
                  const std::atomic<bool>& canceled, QByteArray& bytes)
{
    int failure = Fetcher::kNone;
    qint64 told = 0;
    const int fd = openLocalFile(path, beneath, failure, &told);
    if (fd < 0) return failure;
    // The one read of a named file: a file that tells no size (a kernel
    // file) is read only up to its small bound.
    const zufiles::ReadBound bound{"file", std::uint64_t(maxBytes > 0 ? maxBytes : 0),
                                   [&canceled](std::string& why) {
                                       if (!canceled.load(std::memory_order_acquire)) return false;
                                       why = "the fetch was stopped";
                                       return true;
                                   }};
    bytes.clear();
    const zufiles::Failure read =
        zufiles::readOpenedFile(fd, bound,
                                zufiles::ReadTarget{[&bytes](std::uint64_t toldBytes) {
                                                        // Room for a terminating byte that a reader of the
                                                        // bytes may add.
                                                        bytes.reserve(qsizetype(toldBytes) + 1);
                                                    },
                                                    [&bytes](const char* piece, std::size_t count) {
                                                        bytes.append(piece, qsizetype(count));
                                                    }});
    if (!read.failed()) return Fetcher::kNone;
    bytes.clear();
    if (read.error == EFBIG)
        return told <= 0 && bound.mostBytes > zufiles::kUntoldSizeBound ? Fetcher::kTooLargeUntold
                                                                        : Fetcher::kTooLarge;
    return read.error == ECANCELED ? Fetcher::kStopped : Fetcher::kReadFailed;
}

} // namespace nuvra::net::detail
