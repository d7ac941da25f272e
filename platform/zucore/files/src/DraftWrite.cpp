#include "zufiles/DraftWrite.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zufiles {

namespace {

// The drafts of this process, numbered.
std::atomic<unsigned> draftCount{0};
// Names tried before a write gives up.
constexpr int kDraftNameAttempts = 64;
// The end of a default draft name.
constexpr char kDraftSuffix[] = ".part";
// The longest file name a folder takes, in bytes.
constexpr std::size_t kLongestFileName = NAME_MAX;
// A new file's mode before the umask.
constexpr mode_t kNewFileMode = 0666;
// The bytes a trial write writes at once.
constexpr std::size_t kTrialChunk = 64 * 1024;

std::string folderOfPath(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

std::string fileNameOfPath(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// The file a link leads to; the path itself for anything else, and for a
// link that leads nowhere.
std::string followedTarget(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    return ec ? path : real.string();
}

// A file system that keeps nothing to flush answers fsync so: no failure.
// A file that need not outlive its step is not synced.
int syncError(int fd, bool durable)
{
    if (!durable || ::fsync(fd) == 0) return 0;
    return errno == EINVAL || errno == EROFS ? 0 : errno;
}

// The folder's entries (a rename) on the disk too; a folder the system
// cannot sync is left as it is: the file is in place already.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// A file another writer made by its name: a plain file (a link is not
// followed) that closes without error, synced when `durable`.
Failure checkWrittenFile(const std::string& path, bool durable)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            error = errno;
        else if (!S_ISREG(st.st_mode))
            error = EINVAL;
        else
            error = syncError(fd, durable);
        if (::close(fd) != 0 && error == 0) error = errno;
    }
    return error == 0 ? Failure{} : systemFailure(error);
}

} // namespace

std::string defaultDraftName(const std::string& fileName, int /*attempt*/)
{
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(draftCount++) + kDraftSuffix;
    std::string name = "." + fileName + "." + tag;
    if (name.size() > kLongestFileName) name = ".zu." + tag;
    return name;
}

std::string unfinishedDraftTarget(const std::string& name)
{
    const std::string suffix = kDraftSuffix;
    if (name.size() <= 1 + suffix.size() || name[0] != '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    const std::string body = name.substr(1, name.size() - 1 - suffix.size());
    const std::size_t dot = body.rfind('.');
    const std::size_t dash = body.rfind('-');
    if (dot == std::string::npos || dot == 0 || dash == std::string::npos || dash < dot + 2 ||
        dash + 1 == body.size())
        return {};
    for (std::size_t i = dot + 1; i < body.size(); ++i)
        if (i != dash && (body[i] < '0' || body[i] > '9')) return {};
    return body.substr(0, dot);
}

DraftFile::DraftFile(const std::string& target, DraftOptions options)
    : target_(followedTarget(target)), options_(std::move(options))
{}

DraftFile::~DraftFile()
{
    if (!placed_) discard();
}

bool DraftFile::fail(Failure failure)
{
    failure_ = std::move(failure);
    discard();
    return false;
}

void DraftFile::failWith(Failure failure)
{
    if (!failure_.failed()) failure_ = std::move(failure);
}

bool DraftFile::name()
{
    if (!draft_.empty()) return true;
    if (failure_.failed()) return false;
    beforeWriting_ = true;
    if (target_.empty()) return fail(systemFailure(ENOENT));
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail(systemFailure(EISDIR));
    const std::string folder = folderOfPath(target_);
    const std::string fileName = fileNameOfPath(target_);
    std::string candidate;
    for (int attempt = 0; attempt < kDraftNameAttempts && candidate.empty(); ++attempt) {
        const std::string draftName =
            options_.draftName ? options_.draftName(fileName, attempt) : defaultDraftName(fileName, attempt);
        if (draftName.empty()) break;
        const std::string path = folder + "/" + draftName;
        struct stat taken {};
        if (::lstat(path.c_str(), &taken) == 0) continue;
        if (errno == ENAMETOOLONG) continue;
        if (errno != ENOENT) return fail(systemFailure(errno));
        candidate = path;
    }
    if (candidate.empty()) return fail(systemFailure(EEXIST));
    if (options_.onDraftNamed) {
        Failure told = options_.onDraftNamed(candidate);
        if (told.failed()) return fail(std::move(told));
    }
    draft_ = candidate;
    beforeWriting_ = false;
    return true;
}

bool DraftFile::create()
{
    if (fd_ >= 0) return true;
    if (!name()) return false;
    fd_ = ::open(draft_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, kNewFileMode);
    if (fd_ < 0) {
        beforeWriting_ = true;
        const int error = errno;
        // A name another writer took meanwhile is not this draft's to remove.
        if (error == EEXIST) draft_.clear();
        return fail(systemFailure(error));
    }
    return true;
}

std::FILE* DraftFile::stream(const char* mode)
{
    if (stream_) return stream_;
    if (fd_ < 0) return nullptr;
    stream_ = ::fdopen(fd_, mode);
    if (!stream_) {
        fail(systemFailure(errno));
        return nullptr;
    }
    return stream_;
}

std::FILE* DraftFile::release(std::string& draftPath, const char* mode)
{
    std::FILE* released = stream(mode);
    if (!released) return nullptr;
    draftPath = draft_;
    stream_ = nullptr;
    fd_ = -1;
    draft_.clear();
    return released;
}

void DraftFile::adopt(const std::string& draftPath, std::FILE* stream)
{
    discard();
    draft_ = draftPath;
    stream_ = stream;
    fd_ = stream ? ::fileno(stream) : -1;
}

bool DraftFile::write(const void* data, std::size_t size)
{
    if (fd_ < 0 || stream_) return false;
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing on a regular file is a full disk.
        if (n <= 0) return fail(systemFailure(n < 0 ? errno : ENOSPC));
        done += std::size_t(n);
    }
    return true;
}

bool DraftFile::syncAndClose()
{
    if (stream_) {
        int error = 0;
        if (std::fflush(stream_) != 0) error = errno;
        if (error == 0 && std::ferror(stream_)) error = EIO;
        if (error == 0) error = syncError(fd_, options_.durable);
        if (std::fclose(stream_) != 0 && error == 0) error = errno;
        stream_ = nullptr;
        fd_ = -1;
        if (failure_.failed()) return fail(failure_);
        return error == 0 || fail(systemFailure(error));
    }
    if (fd_ >= 0) {
        int error = syncError(fd_, options_.durable);
        if (::close(fd_) != 0 && error == 0) error = errno;
        fd_ = -1;
        if (failure_.failed()) return fail(failure_);
        return error == 0 || fail(systemFailure(error));
    }
    if (failure_.failed()) return fail(failure_);
    // Another writer made the draft by its name.
    Failure synced = checkWrittenFile(draft_, options_.durable);
    return !synced.failed() || fail(std::move(synced));
}

bool DraftFile::endWrites()
{
    if (draft_.empty()) return false;
    if (fd_ < 0 && !stream_) return !failure_.failed();
    return syncAndClose();
}

bool DraftFile::place(const DraftCheck& check)
{
    if (placed_) return true;
    if (draft_.empty()) return false;
    if (!syncAndClose()) return false;
    if (check) {
        Failure refused = check(draft_);
        if (refused.failed()) return fail(std::move(refused));
    }
    // A file that is replaced keeps its mode.
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::chmod(draft_.c_str(), old.st_mode & 07777);
    if (::rename(draft_.c_str(), target_.c_str()) != 0) {
        failedToPlace_ = true;
        return fail(systemFailure(errno));
    }
    placed_ = true;
    draft_.clear();
    if (options_.durable) syncFolder(folderOfPath(target_));
    return true;
}

void DraftFile::discard()
{
    if (stream_)
        std::fclose(stream_);
    else if (fd_ >= 0)
        ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
    if (!draft_.empty() && !placed_) ::unlink(draft_.c_str());
    draft_.clear();
}

Failure syncWrittenFile(const std::string& path) { return checkWrittenFile(path, true); }

Failure writeWholeFile(const std::string& path, const void* bytes, std::size_t size,
                       const DraftOptions& options)
{
    DraftFile file(path, options);
    if (file.create() && file.write(bytes, size) && file.place()) return {};
    return file.failure();
}

Failure trialWrite(const std::string& path, std::size_t size)
{
    static const char kZeros[kTrialChunk] = {};
    DraftFile trial(path);
    bool written = trial.create();
    for (std::size_t done = 0; written && done < size; done += kTrialChunk)
        written = trial.write(kZeros, std::min(kTrialChunk, size - done));
    if (written) written = trial.endWrites();
    const Failure failure = written ? Failure{} : trial.failure();
    trial.discard();
    return failure;
}

} // namespace zufiles
