// Opening a file beneath a folder: the check that a reference stays in its
// document's folder holds for the file really opened, links changed or not.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "zucore/zuReference.h"

namespace Qel::Core {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinksBeneath = 40;
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

enum class KernelBeneath { kUnknown, kYes, kNo };
std::atomic<KernelBeneath> gKernelBeneath{KernelBeneath::kUnknown};

// A descriptor closed when it goes.
class OwnedFd {
public:
    explicit OwnedFd(int fd = -1) : _fd(fd) {}
    ~OwnedFd() { reset(); }
    OwnedFd(OwnedFd&& other) noexcept : _fd(other.release()) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept
    {
        if (this != &other) {
            reset();
            _fd = other.release();
        }
        return *this;
    }
    int get() const { return _fd; }
    int release()
    {
        const int fd = _fd;
        _fd = -1;
        return fd;
    }
    void reset()
    {
        if (_fd >= 0) {
            const int saved = errno;
            ::close(_fd);
            errno = saved;
        }
        _fd = -1;
    }

private:
    int _fd;
};

int failWith(int error)
{
    errno = error;
    return -1;
}

// The open no longer waits (a fifo), reads wait again.
int blockingAgain(int fd)
{
    if (fd < 0) return fd;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// The steps of a relative path, in order; "" and "." left out.
void appendSteps(const std::string& relative, std::deque<std::string>& steps, bool atFront)
{
    std::vector<std::string> found;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t slash = relative.find('/', start);
        if (slash == std::string::npos) slash = relative.size();
        std::string step = relative.substr(start, slash - start);
        if (!step.empty() && step != ".") found.push_back(std::move(step));
        start = slash + 1;
    }
    if (atFront)
        steps.insert(steps.begin(), found.begin(), found.end());
    else
        steps.insert(steps.end(), found.begin(), found.end());
}

// The part of `path` below `folder`; false when it does not start with it.
bool relativeBelow(const std::string& folder, const std::string& path, std::string& relative)
{
    if (folder.empty() || folder.back() != '/' || path.size() <= folder.size() ||
        path.compare(0, folder.size(), folder) != 0)
        return false;
    relative = path.substr(folder.size());
    return true;
}

int openFolder(const std::string& folder) { return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }

long openat2Beneath(int folder, const std::string& relative)
{
#ifdef SYS_openat2
    open_how how{};
    how.flags = kReadFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return ::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
#else
    (void)folder;
    (void)relative;
    return failWith(ENOSYS);
#endif
}

// Whether openat2 with RESOLVE_BENEATH is there (a kernel from 5.6, and no
// filter that forbids the call).
bool kernelOpensBeneath(int folder)
{
    KernelBeneath known = gKernelBeneath.load(std::memory_order_acquire);
    if (known == KernelBeneath::kUnknown) {
        const long probe = openat2Beneath(folder, ".");
        known = probe >= 0 || (errno != ENOSYS && errno != EPERM) ? KernelBeneath::kYes : KernelBeneath::kNo;
        if (probe >= 0) ::close(int(probe));
        gKernelBeneath.store(known, std::memory_order_release);
    }
    return known == KernelBeneath::kYes;
}

// The walk from the folder's descriptor: each step opened without following
// a link, a link's text put in its place (an absolute one refused), ".."
// going back up the steps walked and never above the folder.
int walkBeneath(int folder, const std::string& relative)
{
    std::deque<std::string> steps;
    appendSteps(relative, steps, false);
    std::vector<OwnedFd> walked;
    walked.emplace_back(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (walked.back().get() < 0) return -1;
    int links = 0;
    while (!steps.empty()) {
        const std::string step = steps.front();
        steps.pop_front();
        if (step == "..") {
            if (walked.size() == 1) return failWith(EXDEV);
            walked.pop_back();
            continue;
        }
        OwnedFd at(::openat(walked.back().get(), step.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (at.get() < 0) return -1;
        struct stat status;
        if (::fstat(at.get(), &status) != 0) return -1;
        if (S_ISLNK(status.st_mode)) {
            if (++links > kMostLinksBeneath) return failWith(ELOOP);
            char text[PATH_MAX];
            const ssize_t n = ::readlinkat(at.get(), "", text, sizeof text);
            if (n < 0) return -1;
            if (n == 0 || size_t(n) >= sizeof text) return failWith(ENOENT);
            const std::string linkText(text, size_t(n));
            if (linkText.front() == '/') return failWith(EXDEV);
            appendSteps(linkText, steps, true);
            continue;
        }
        if (!steps.empty()) {
            if (!S_ISDIR(status.st_mode)) return failWith(ENOTDIR);
            walked.push_back(std::move(at));
            continue;
        }
        // The last step: opened for reading, the same file that was looked
        // at (a link put there meanwhile is not followed).
        OwnedFd file(::openat(walked.back().get(), step.c_str(), kReadFlags | O_NOFOLLOW));
        if (file.get() < 0) return -1;
        struct stat opened;
        if (::fstat(file.get(), &opened) != 0) return -1;
        if (opened.st_dev != status.st_dev || opened.st_ino != status.st_ino) return failWith(EAGAIN);
        return blockingAgain(file.release());
    }
    // The folder itself, or a step that went back to it.
    return failWith(EISDIR);
}

} // namespace

int zuOpenBeneath(const std::string& folder, const std::string& path)
{
    std::string relative;
    if (!relativeBelow(folder, path, relative)) return failWith(EXDEV);
    OwnedFd root(openFolder(folder));
    if (root.get() < 0) return -1;
    if (!kernelOpensBeneath(root.get())) return walkBeneath(root.get(), relative);
    const long fd = openat2Beneath(root.get(), relative);
    if (fd < 0) return -1;
    return blockingAgain(int(fd));
}

int zuOpenBeneathByWalk(const std::string& folder, const std::string& path)
{
    std::string relative;
    if (!relativeBelow(folder, path, relative)) return failWith(EXDEV);
    OwnedFd root(openFolder(folder));
    if (root.get() < 0) return -1;
    return walkBeneath(root.get(), relative);
}

int zuOpenLocalTarget(const zuReferenceTarget& target)
{
    if (!target.isLocal()) return failWith(EINVAL);
    const std::string& file = target.isInArchive() ? target.archive : target.path;
    if (!target.beneath.empty()) return zuOpenBeneath(target.beneath, file);
    return blockingAgain(::open(file.c_str(), kReadFlags));
}

} // namespace Qel::Core
