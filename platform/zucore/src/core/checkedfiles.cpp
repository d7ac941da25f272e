// Files read whole and written whole: the one reader of a file a user names
// or a model brings, and the one writer of a file made whole.
#include "checkedfiles.h"

#include "internal.h"

#include <zucore/zuLoadBudget.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace Qel::Core {

namespace checked {

namespace {

// The temporary files of this process, numbered.
std::atomic<unsigned> temporaryCount{0};
// Attempts at a free temporary name before the write gives up.
constexpr int kTemporaryNameAttempts = 64;

// Why what stands at a name is no regular file; empty when it is one.
std::string notARegularFile(const struct stat& st)
{
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not a file";
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return "is a pipe or socket, not a file";
    return "is not a regular file";
}

// Why a name cannot be opened, from the error number of the open.
std::string openFailure(int error, const char* doing)
{
    switch (error) {
    case ENOENT: return "does not exist";
    case ENOTDIR: return "does not exist (a part of its path is a file, not a folder)";
    case ELOOP: return "is a link that leads to itself";
    default: return std::string("cannot be ") + doing + ": " + std::strerror(error);
    }
}

// The folder a file of the path goes in ("." for a bare name).
std::string folderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

// The end of a temporary file's name: ".<process>-<count>.part".
constexpr const char* kTemporarySuffix = ".part";

// A temporary file in the folder of `target`, made with the permissions a
// new file gets (or those of the file it will replace); -1 with `reason`.
int makeTemporary(const std::string& target, const struct stat* replaced, int access, std::string& temporary,
                  std::string& reason)
{
    const std::string folder = folderOf(target);
    const std::string name = std::filesystem::path(target).filename().string();
    bool shortName = false;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const std::string tag =
            std::to_string(::getpid()) + "-" + std::to_string(temporaryCount++) + kTemporarySuffix;
        // A name near the longest a folder takes gets a short temporary name.
        temporary = folder + "/." + (shortName ? std::string("zu") : name) + "." + tag;
        const int fd = ::open(temporary.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            if (replaced) (void)::fchmod(fd, replaced->st_mode & 07777);
            return fd;
        }
        const int error = errno;
        if (error == EEXIST) continue;
        if (error == ENAMETOOLONG && !shortName) {
            shortName = true;
            continue;
        }
        temporary.clear();
        if (error == ENOENT) {
            reason = "cannot be written: its folder " + folder + " does not exist";
        } else if (error == ENOTDIR) {
            reason = "cannot be written: a part of its folder's path is a file, not a folder";
        } else {
            reason = std::string("cannot be written: ") + std::strerror(error);
        }
        return -1;
    }
    temporary.clear();
    reason = "cannot be written: no temporary file can be made in " + folder;
    return -1;
}

} // namespace

std::string errorText(int error)
{
    std::string text = std::strerror(error);
    // What a user can do about the failures a write meets on a good disk.
    switch (error) {
    case ENOSPC:
    case EDQUOT: return text + " (make room on that disk, or write the file elsewhere)";
    case EFBIG: return text + " (the file is larger than the system lets this program write)";
    case EROFS: return text + " (write the file elsewhere)";
    default: return text;
    }
}

int openToRead(const char* path, std::string& reason, long long* bytes)
{
    if (!path || !*path) {
        reason = "names no file";
        return -1;
    }
    // Without waiting: a pipe opens at once and is refused below.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        reason = openFailure(errno, "read");
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        reason = openFailure(errno, "read");
        ::close(fd);
        return -1;
    }
    reason = notARegularFile(st);
    if (!reason.empty()) {
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (bytes) *bytes = st.st_size;
    return fd;
}

bool openToWrite(const char* path, const char* mode, WriteTarget& out, std::string& reason)
{
    out = WriteTarget();
    if (!path || !*path || !mode) {
        reason = "names no file";
        return false;
    }
    const bool append = std::strchr(mode, 'a') != nullptr;
    // "w+" and "a+" read what they write.
    const bool update = std::strchr(mode, '+') != nullptr;
    const int access = update ? O_RDWR : O_WRONLY;
    struct stat st {};
    const bool exists = ::stat(path, &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        reason = "is a folder, not a file";
        return false;
    }
    int fd = -1;
    if (append || (exists && !S_ISREG(st.st_mode))) {
        // A device or pipe takes the bytes as they come, and an append goes
        // to the file itself; each write is checked through the close.
        fd = ::open(path, access | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND | O_CREAT : 0), 0666);
        if (fd < 0) {
            reason = openFailure(errno, "written");
            return false;
        }
        out.target = path;
    } else {
        // A link is followed: the file it leads to takes the bytes.
        struct stat link {};
        std::string target = path;
        if (exists && ::lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
            std::error_code ec;
            const std::filesystem::path real = std::filesystem::canonical(path, ec);
            if (!ec) target = real.string();
        }
        fd = makeTemporary(target, exists ? &st : nullptr, access, out.temporary, reason);
        if (fd < 0) return false;
        out.target = target;
    }
    out.stream = ::fdopen(fd, append ? (update ? "a+b" : "ab") : (update ? "w+b" : "wb"));
    if (!out.stream) {
        reason = std::string("cannot be written: ") + std::strerror(errno);
        ::close(fd);
        if (!out.temporary.empty()) ::unlink(out.temporary.c_str());
        out = WriteTarget();
        return false;
    }
    return true;
}

bool finishWrite(WriteTarget& file, const std::string& failedWrite, std::string& reason)
{
    std::string why = failedWrite;
    if (file.stream) {
        if (why.empty() && std::fflush(file.stream) != 0) why = "cannot be written: " + errorText(errno);
        if (why.empty() && std::ferror(file.stream)) why = "cannot be written: a write failed";
        // A file that replaces another is on the disk before it does; a
        // device takes no sync.
        if (why.empty() && !file.temporary.empty() && ::fdatasync(::fileno(file.stream)) != 0 &&
            errno != EINVAL && errno != EROFS)
            why = "cannot be written: " + errorText(errno);
        if (std::fclose(file.stream) != 0 && why.empty()) why = "cannot be written: " + errorText(errno);
        file.stream = nullptr;
    }
    if (why.empty() && !file.temporary.empty() && ::rename(file.temporary.c_str(), file.target.c_str()) != 0)
        why = "cannot take the place of the file: " + errorText(errno);
    if (!why.empty() && !file.temporary.empty()) ::unlink(file.temporary.c_str());
    file.temporary.clear();
    reason = why;
    return why.empty();
}

void abandonWrite(WriteTarget& file)
{
    if (file.stream) std::fclose(file.stream);
    file.stream = nullptr;
    if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
    file.temporary.clear();
}

} // namespace checked

namespace {

// Bytes read at a time.
constexpr size_t kNamedFileReadPiece = size_t(1) << 16;

std::string boundText(uint64_t bytes)
{
    if (bytes >= zuLoadBudget::kBytesPerMiB && bytes % zuLoadBudget::kBytesPerMiB == 0)
        return std::to_string(bytes / zuLoadBudget::kBytesPerMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::string namedFileTooLargeText(const zuFileKind& kind)
{
    return std::string("holds more than the ") + boundText(kind.mostBytes) + " a " + kind.name + " may hold";
}

// A named memory file, when zuFile stands for zuMemoryFile.
bool readMemoryFile(zuFile& file, const char* fileName, const zuFileKind& kind, std::string& out,
                    std::string& reason)
{
    if (!file.open(fileName, "rb")) {
        reason = "does not exist";
        return false;
    }
    const long length = file.getLength();
    if (length < 0 || uint64_t(length) > kind.mostBytes) {
        reason = namedFileTooLargeText(kind);
        return false;
    }
    out.resize(size_t(length));
    out.resize(file.read(out.data(), out.size()));
    return true;
}

// Whether the files the core makes are named memory files (zuFile's class
// redirected to zuMemoryFile). Asked without making a file: a reader or
// writer on any thread takes nothing from the engine's pools.
bool filesAreMemoryFiles()
{
    const zuMetaObject* concrete = zuFile::getClassMetaSafe()->getConcreteType();
    return concrete && concrete->isDerivedFrom(zuMemoryFile::getClassMetaSafe());
}

bool readNamed(const char* fileName, const zuFileKind& kind, std::string& out, std::string& reason)
{
    if (filesAreMemoryFiles()) {
        zuSmartPointer<zuFile> file = zuAdopt(zuFile::_instantiateFromPool(nullptr));
        return file && readMemoryFile(*file, fileName, kind, out, reason);
    }
    long long told = 0;
    const int fd = checked::openToRead(fileName, reason, &told);
    if (fd < 0) return false;
    if (told > 0 && uint64_t(told) > kind.mostBytes) {
        reason = namedFileTooLargeText(kind) + " (it holds " + std::to_string(told) + " bytes)";
        ::close(fd);
        return false;
    }
    out.clear();
    // What the file system tells, then whatever more the file holds (a
    // kernel file tells 0 and holds text): never beyond the bound.
    out.reserve(size_t(told > 0 ? told : 0));
    char piece[kNamedFileReadPiece];
    for (;;) {
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = "cannot be read: " + checked::errorText(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        if (uint64_t(n) > kind.mostBytes - out.size()) {
            reason = namedFileTooLargeText(kind);
            ::close(fd);
            out.clear();
            return false;
        }
        out.append(piece, size_t(n));
    }
    ::close(fd);
    return true;
}

} // namespace

zuFileKind zuModelFileKind()
{
    uint64_t most = zuLoadBudget::kDefaultMostMiB * zuLoadBudget::kBytesPerMiB;
    if (const zuLoadBudget* budget = zuLoadBudget::current())
        most = budget->mostBytes();
    else if (const uint64_t bound = zuLoadBudget::mostBytesOfReads())
        most = bound;
    return {"model file", most};
}

bool zuReadNamedFile(const char* fileName, const zuFileKind& kind, std::string& out, std::string* reason)
{
    std::string why;
    const bool read = readNamed(fileName, kind, out, why);
    if (!read && reason) *reason = why;
    return read;
}

bool zuReadWholeFile(const char* fileName, std::string& out, std::string* reason)
{
    return zuReadNamedFile(fileName, zuModelFileKind(), out, reason);
}

std::string zuUnfinishedWriteTarget(const std::string& name)
{
    const std::string suffix = checked::kTemporarySuffix;
    if (name.size() <= 1 + suffix.size() || name[0] != '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    const std::string body = name.substr(1, name.size() - 1 - suffix.size());
    const size_t dot = body.rfind('.');
    const size_t dash = body.rfind('-');
    if (dot == std::string::npos || dot == 0 || dash == std::string::npos || dash < dot + 2 ||
        dash + 1 == body.size())
        return {};
    for (size_t i = dot + 1; i < body.size(); ++i)
        if (i != dash && (body[i] < '0' || body[i] > '9')) return {};
    return body.substr(0, dot);
}

bool zuWriteWholeFile(const char* fileName, const void* bytes, size_t size, std::string* reason)
{
    if (filesAreMemoryFiles()) {
        zuSmartPointer<zuFile> file = zuAdopt(zuFile::_instantiateFromPool(nullptr));
        bool written = file && file->open(fileName, "wb");
        if (written && size > 0) written = file->write(bytes, size) == size;
        written = file && file->close() && written;
        if (!written && reason) *reason = "cannot be written";
        return written;
    }
    checked::WriteTarget target;
    std::string why;
    if (!checked::openToWrite(fileName, "wb", target, why)) {
        if (reason) *reason = why;
        return false;
    }
    // The close tells whether the bytes reached the file, also after a
    // write that failed (it then removes what was written).
    std::string failedWrite;
    if (size > 0 && std::fwrite(bytes, 1, size, target.stream) != size)
        failedWrite = "cannot be written: " + checked::errorText(errno);
    const bool written = checked::finishWrite(target, failedWrite, why);
    if (!written && reason) *reason = why;
    return written;
}

} // namespace Qel::Core
