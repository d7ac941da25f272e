/*
 * Moves a file by renaming it, and copies the bytes only when the rename reports that the two
 * names lie on different file systems. After a rename the target's folder is synced. The copy is
 * written to a draft that takes the target name once it is whole, and the original is removed
 * last, so a copy that fails leaves the source in place.
 */
#include "zufiles/FileMove.h"

#include "zufiles/DraftWrite.h"
#include "zufiles/NamedRead.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace zufiles {

namespace {

// Bytes copied at a time across file systems.
constexpr std::size_t kMovePiece = std::size_t(1) << 20;

// The new name is an entry of the folder, so the folder is what gets synced. Errors are ignored
// because the rename has already succeeded.
void syncFolderOf(const std::string& path)
{
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// One rename; with AtTarget::Keep one that refuses a name that is taken.
int renameOnce(const std::string& from, const std::string& to, AtTarget atTarget)
{
    if (atTarget == AtTarget::Replace) return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL and ENOSYS mean the flag is not supported here; another errno, such as EEXIST or
    // EXDEV, is the answer itself.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the refusing rename: looked at, then renamed.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

Failure copyAcross(const std::string& from, const std::string& to)
{
    Failure failure;
    const int in = openRegularFile(from, failure);
    if (in < 0) return failure;
    // The copy's own buffer, gone with it: no thread keeps one.
    const std::unique_ptr<char[]> piece(new (std::nothrow) char[kMovePiece]);
    if (!piece) {
        ::close(in);
        return systemFailure(ENOMEM);
    }
    DraftFile copy(to);
    bool ok = copy.create();
    while (ok) {
        const ssize_t n = ::read(in, piece.get(), kMovePiece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // `ok` stays true after a read error, so the code counts on place() refusing a draft
            // that failWith() has marked.
            copy.failWith(systemFailure(errno));
            break;
        }
        if (n == 0) break;
        ok = copy.write(piece.get(), std::size_t(n));
    }
    ::close(in);
    if (ok && copy.place()) return {};
    return copy.failure();
}

} // namespace

Failure moveFile(const std::string& from, const std::string& to, AtTarget atTarget)
{
    const int error = renameOnce(from, to, atTarget);
    if (error == 0) {
        syncFolderOf(to);
        return {};
    }
    if (error != EXDEV) return systemFailure(error);
    struct stat st {};
    if (atTarget == AtTarget::Keep && ::lstat(to.c_str(), &st) == 0) return systemFailure(EEXIST);
    if (Failure copied = copyAcross(from, to); copied.failed()) return copied;
    // The copy already stands under its new name, so a failure here is reported with both files
    // present.
    if (::unlink(from.c_str()) != 0) return systemFailure(errno);
    return {};
}

} // namespace zufiles
