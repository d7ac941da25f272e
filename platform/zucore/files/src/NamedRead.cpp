/*
 * Reads a whole file into a string or a caller's sink, after checking that it is a regular file
 * and while holding it to a byte bound. A path is opened first and the descriptor is then
 * examined, so the check and the read concern the same file even if the name changes meanwhile.
 * Both ways of reading end in one loop, which checks the kind again, refuses a told size beyond
 * the bound and still counts the bytes that arrive.
 */
#include "zufiles/NamedRead.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zufiles {

namespace {

constexpr std::uint64_t kBytesPerMiB = std::uint64_t(1) << 20;
// Bytes read at a time.
constexpr std::size_t kReadPiece = std::size_t(1) << 16;

// What stands at a name that is no regular file; empty for a regular file.
std::string whatItIs(const struct stat& st)
{
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return systemText(EISDIR);
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "Is a device, not a file";
    if (S_ISFIFO(st.st_mode)) return "Is a named pipe, not a file";
    if (S_ISSOCK(st.st_mode)) return "Is a socket, not a file";
    return "Is not a regular file";
}

std::string boundText(std::uint64_t bytes)
{
    // Only whole multiples are told in MiB: 3145728 gives "3 MiB", while 1572864 stays "1572864
    // bytes".
    if (bytes >= kBytesPerMiB && bytes % kBytesPerMiB == 0)
        return std::to_string(bytes / kBytesPerMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

int errorOfKind(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : EINVAL; }

} // namespace

Failure tooLargeFailure(const ReadBound& bound, long long toldBytes)
{
    // The bare system text is used because systemText() would add advice about writing, which does
    // not fit a read.
    std::string text = std::string(std::strerror(EFBIG)) + ": it holds more than the " +
                       boundText(bound.mostBytes) + " a " + bound.kindName + " may hold";
    if (toldBytes >= 0) text += " (" + std::to_string(toldBytes) + " bytes)";
    return Failure{EFBIG, text};
}

namespace {

// The descriptor `fd` (opened without waiting) checked to be a regular
// file and made to wait on reads again; closed, -1 and `failure` when it is
// none.
int keepRegularFile(int fd, Failure& failure, long long* bytes)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        failure = systemFailure(errno);
        ::close(fd);
        return -1;
    }
    if (const std::string what = whatItIs(st); !what.empty()) {
        failure = Failure{errorOfKind(st), what};
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Set only on success; a caller must not read it after -1.
    if (bytes) *bytes = st.st_size;
    return fd;
}

} // namespace

int openRegularFile(const std::string& path, Failure& failure, long long* bytes)
{
    failure = {};
    if (path.empty()) {
        failure = systemFailure(ENOENT);
        return -1;
    }
    // O_NONBLOCK keeps the open of a named pipe without a writer from hanging, and O_NOCTTY keeps
    // a terminal from becoming the controlling one. keepRegularFile() clears the former again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // Saved first, because the stat() below may overwrite errno.
        const int error = errno;
        // A socket cannot be opened: said as what it is.
        struct stat st {};
        if (error == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            failure = Failure{error, whatItIs(st)};
        else
            failure = systemFailure(error);
        return -1;
    }
    return keepRegularFile(fd, failure, bytes);
}

Failure readNamedFile(const std::string& path, const ReadBound& bound, std::string& out)
{
    out.clear();
    Failure failure;
    const int fd = openRegularFile(path, failure);
    if (fd < 0) return failure;
    return readOpenedFile(fd, bound, out);
}

Failure readOpenedFile(int fd, const ReadBound& bound, std::string& out)
{
    out.clear();
    const Failure failure = readOpenedFile(
        fd, bound,
        ReadTarget{[&out](std::uint64_t told) { out.reserve(std::size_t(told)); },
                   [&out](const char* bytes, std::size_t count) { out.append(bytes, count); }});
    // A read that fails midway has already appended pieces, so they are dropped: the caller gets
    // the whole file or nothing.
    if (failure.failed()) out.clear();
    return failure;
}

// Takes over `fd`: it is closed on each return, failures included, so the caller must not close it
// again.
Failure readOpenedFile(int fd, const ReadBound& bound, const ReadTarget& out)
{
    Failure failure;
    long long told = 0;
    if (keepRegularFile(fd, failure, &told) < 0) return failure;
    if (told > 0 && std::uint64_t(told) > bound.mostBytes) {
        ::close(fd);
        return tooLargeFailure(bound, told);
    }
    // What the file system tells, or for a file that tells nothing (a
    // kernel file) a small bound: never beyond the kind's.
    std::uint64_t most = bound.mostBytes;
    ReadBound untold = bound;
    if (told <= 0 && kUntoldSizeBound < most) {
        most = kUntoldSizeBound;
        untold.mostBytes = most;
        untold.kindName = bound.kindName + " that tells no size";
    }
    if (out.makeRoom) out.makeRoom(std::uint64_t(told > 0 ? told : 0));
    char piece[kReadPiece];
    std::uint64_t read = 0;
    std::uint64_t sinceLook = 0;
    for (;;) {
        // Looked at between pieces, once kStopCheckBytes have arrived since the last look, so a
        // short file may finish without being asked.
        if (bound.stop && sinceLook >= kStopCheckBytes) {
            sinceLook = 0;
            std::string why;
            if (bound.stop(why)) {
                failure = Failure{ECANCELED, why};
                break;
            }
        }
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failure = systemFailure(errno);
            break;
        }
        if (n == 0) break;
        // `read` never exceeds `most`, so the subtraction cannot wrap. With a bound of 100000, a
        // first piece of 65536 leaves 34464, and a next piece of 40000 is refused before any of it
        // is appended. A file of exactly the bound passes.
        if (std::uint64_t(n) > most - read) {
            failure = tooLargeFailure(told <= 0 ? untold : bound);
            break;
        }
        out.append(piece, std::size_t(n));
        read += std::uint64_t(n);
        sinceLook += std::uint64_t(n);
    }
    ::close(fd);
    return failure;
}

} // namespace zufiles
