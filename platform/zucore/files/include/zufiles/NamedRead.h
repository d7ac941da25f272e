// The one read of a file a user names (settings, scripts, a document, a
// texture): the whole of a regular file, a link followed, within a bound of
// bytes. What stands at the name is looked at on the descriptor opened
// (without waiting, so a pipe opens at once), before any byte is read: a
// folder, a pipe, a socket or a device is refused with what it is. A file
// that tells the file system no size (a kernel file) is read only up to a
// small bound, so that one whose bytes never end is refused early.
#pragma once

#include "zufiles/Failure.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zufiles {

// The most bytes read of a file that tells no size ("/proc/self/status"
// tells 0 and holds a few KiB; "/proc/self/pagemap" never ends).
inline constexpr std::uint64_t kUntoldSizeBound = std::uint64_t(1) << 20;

// What a file may hold: its kind's name in the refusal ("settings file")
// and its bound.
struct ReadBound {
    std::string kindName;
    std::uint64_t mostBytes = 0;
    // Asked after every kStopCheckBytes read (when set): true, with why,
    // ends the read there ("the load was canceled").
    std::function<bool(std::string& why)> stop;
};

// How many bytes are read between two looks at ReadBound::stop.
inline constexpr std::uint64_t kStopCheckBytes = std::uint64_t(1) << 20;

// Opens a regular file to read (blocking reads): its descriptor, or -1 with
// `failure` saying why. `bytes` gets its size as the file system tells it.
int openRegularFile(const std::string& path, Failure& failure, long long* bytes = nullptr);

// The whole file into `out`; the failure (none when read): the system's
// text ("No such file or directory", "Is a directory", "Permission
// denied"), what stands there ("Is a device, not a file", "Is a named pipe,
// not a file", "Is a socket, not a file"), or "File too large: it holds
// more than the 16 MiB a settings file may hold".
Failure readNamedFile(const std::string& path, const ReadBound& bound, std::string& out);

// The same for a file opened already (without waiting, so that a pipe
// opened at once is refused as what it is): `fd` is taken and closed.
Failure readOpenedFile(int fd, const ReadBound& bound, std::string& out);

// Where a read puts the bytes of a file, for a reader that keeps them in
// its own container: told once, before any byte, the size the file system
// tells (0 when it tells none) to make room, then given each piece read.
// After a failure what it was given is the caller's to drop.
struct ReadTarget {
    std::function<void(std::uint64_t toldBytes)> makeRoom;
    std::function<void(const char* bytes, std::size_t count)> append;
};

// readOpenedFile into a target of the caller's: the same checks and bounds.
Failure readOpenedFile(int fd, const ReadBound& bound, const ReadTarget& out);

// The refusal of a file beyond its bound.
Failure tooLargeFailure(const ReadBound& bound, long long toldBytes = -1);

} // namespace zufiles
