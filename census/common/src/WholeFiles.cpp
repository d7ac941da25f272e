#include "common/WholeFiles.h"

#include "common/DraftFiles.h"
#include "common/RunFolders.h"
#include "common/WorkingCopies.h"
#include "common/WorkingCopyRecord.h"

#include <shpio/dbf_header.h>
#include <win/path.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace census {

namespace {

// How often a temporary name is drawn again when one is taken.
constexpr int kNameAttempts = 16;
// The longest file name the file systems take, in bytes.
constexpr int kMaxNameBytes = 255;
// The piece a copy reads and writes at a time.
constexpr qint64 kCopyChunk = qint64(1) << 20;
const char kTokenCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

QString randomToken()
{
    QString token;
    const int count = int(sizeof kTokenCharacters) - 1;
    for (int i = 0; i < kTemporaryTokenLength; ++i)
        token += QLatin1Char(kTokenCharacters[QRandomGenerator::global()->bounded(count)]);
    return token;
}

// The temporary's name for `name` with `token`: the name's end (with its
// extension) as much of it as fits the file systems' length.
QString temporaryName(const QString& name, const QString& token)
{
    QString kept = name;
    while (!kept.isEmpty() && TemporaryNameFor(kept, token).toUtf8().size() > kMaxNameBytes)
        kept.remove(0, 1);
    return TemporaryNameFor(kept, token);
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool exists(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0;
}

// The folder's entries (a rename) on the disk too; where the file system
// cannot say, nothing more is done.
void syncFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A file system that keeps nothing to flush (a pipe, a special file)
// answers fsync so; that is no failure of the write.
bool syncFailed(int fd) { return ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS; }

} // namespace

WholeFile::WholeFile(const QString& target, WholeFileRole role)
    : target_(QFileInfo(win::resolvePath(target)).absoluteFilePath()), role_(role)
{}

WholeFile::~WholeFile()
{
    if (!committed_) discard();
}

bool WholeFile::name()
{
    if (!temporary_.isEmpty()) return true;
    const QFileInfo target(target_);
    QString candidate;
    for (int i = 0; i < kNameAttempts && candidate.isEmpty(); ++i) {
        const QString c =
            target.absolutePath() + QLatin1Char('/') + temporaryName(target.fileName(), randomToken());
        if (!exists(c)) candidate = c;
    }
    if (candidate.isEmpty()) {
        error_ = EEXIST;
        return false;
    }
    // On the record before its first byte.
    int error = 0;
    if (!RememberWorkingCopy(candidate, &error)) {
        error_ = error;
        return false;
    }
    // A record outside the data folder is named in the run's own folder, so
    // that a start after this run died finds it too.
    const QString recordFolder = RecordFolderOf(candidate);
    if (recordFolder != WorkingCopyRoot()) NoteRecordFolderOfThisRun(recordFolder);
    temporary_ = candidate;
    return true;
}

bool WholeFile::reserve() { return name(); }

bool WholeFile::open()
{
    if (!name()) return false;
    fd_ = ::open(native(temporary_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        fail(errno);
        return false;
    }
    return true;
}

bool WholeFile::write(const char* data, qint64 size)
{
    if (fd_ < 0) return false;
    if (const int error = WriteAllTo(fd_, data, size); error != 0) {
        fail(error);
        return false;
    }
    return true;
}

bool WholeFile::close()
{
    if (fd_ < 0) return !temporary_.isEmpty();
    const int result = ::close(fd_);
    fd_ = -1;
    if (result != 0) {
        fail(errno);
        return false;
    }
    return true;
}

bool WholeFile::commit(const std::function<bool(const QString& temporary)>& whole)
{
    if (committed_ || temporary_.isEmpty()) return committed_;
    if (fd_ >= 0) {
        int error = syncFailed(fd_) ? errno : 0;
        if (::close(fd_) != 0 && error == 0) error = errno;
        fd_ = -1;
        if (error != 0) {
            fail(error);
            return false;
        }
    } else if (int error = 0; !SyncWrittenFile(temporary_, &error)) {
        fail(error);
        return false;
    }
    if (whole && !whole(temporary_)) {
        fail(0);
        return false;
    }
    // The file replaced keeps its permissions.
    struct stat old {};
    if (::stat(native(target_).constData(), &old) == 0)
        ::chmod(native(temporary_).constData(), old.st_mode & 07777);
    if (role_ == WholeFileRole::WorkingCopy) {
        int error = 0;
        if (!RememberWorkingCopy(target_, &error)) {
            fail(error);
            return false;
        }
    }
    if (::rename(native(temporary_).constData(), native(target_).constData()) != 0) {
        fail(errno);
        return false;
    }
    syncFolder(QFileInfo(target_).absolutePath());
    committed_ = true;
    // Renamed: off the record.
    DeleteWorkingCopy(temporary_);
    return true;
}

void WholeFile::discard()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (temporary_.isEmpty()) return;
    DeleteWorkingCopy(temporary_);
}

void WholeFile::fail(int error)
{
    error_ = error;
    discard();
}

bool WriteWholeBytes(const QString& target, const QByteArray& bytes, int* error, WholeFileRole role)
{
    WholeFile file(target, role);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (error) *error = file.error();
    return ok;
}

bool CopyWholeFile(const QString& from, const QString& to, WholeFileRole role, int* error)
{
    if (error) *error = 0;
    QFile source(win::resolvePath(from));
    if (!QFileInfo(source.fileName()).isFile() || !source.open(QIODevice::ReadOnly)) return false;
    const qint64 size = source.size();
    WholeFile copy(to, role);
    bool ok = copy.open();
    QByteArray chunk;
    while (ok && !source.atEnd()) {
        chunk = source.read(kCopyChunk);
        ok = !chunk.isEmpty() && copy.write(chunk);
    }
    // Whole: as long as the source, which did not change meanwhile.
    ok = ok && copy.commit([&](const QString& temporary) {
        return QFileInfo(temporary).size() == size && QFileInfo(source.fileName()).size() == size;
    });
    if (error) *error = copy.error();
    return ok;
}

bool SameFileContents(const QString& a, const QString& b)
{
    QFile first(win::resolvePath(a)), second(win::resolvePath(b));
    if (!QFileInfo(first.fileName()).isFile() || !QFileInfo(second.fileName()).isFile()) return false;
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)) return false;
    if (first.size() != second.size()) return false;
    while (!first.atEnd()) {
        const QByteArray x = first.read(kCopyChunk);
        if (x.isEmpty() || x != second.read(x.size())) return false;
    }
    return second.atEnd();
}

bool TableFileIsWhole(const QString& path)
{
    shpio::DbfHeader header;
    return shpio::checkDbfFile(QFile::encodeName(path).toStdString(), header).empty();
}

bool SyncWrittenFile(const QString& path, int* error)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    int e = fd < 0 ? errno : 0;
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            e = errno;
        else if (!S_ISREG(st.st_mode))
            e = EINVAL;
        else if (syncFailed(fd))
            e = errno;
        if (::close(fd) != 0 && e == 0) e = errno;
    }
    if (error) *error = e;
    return e == 0;
}

} // namespace census
