#include "common/DraftFiles.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace census {

namespace {

// The draft of a record file ends so.
constexpr char kDraftEnding[] = ".novo";

} // namespace

int WriteAllTo(int fd, const char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += n;
    }
    return 0;
}

QString DraftPathOf(const QString& path) { return path + QLatin1String(kDraftEnding); }

int ReplaceThroughDraft(const QString& path, const QByteArray& bytes)
{
    const QByteArray draft = QFile::encodeName(DraftPathOf(path));
    const int fd = ::open(draft.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return errno;
    int error = WriteAllTo(fd, bytes.constData(), bytes.size());
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(draft.constData(), QFile::encodeName(path).constData()) != 0) error = errno;
    if (error != 0) ::unlink(draft.constData());
    return error;
}

} // namespace census
