// The checks behind zuFile, zuReadNamedFile and zuWriteWholeFile, on the
// file layer (zufiles/): what stands at a name that is read, and the draft a
// write goes to until it is whole.
#pragma once

#include <cstdio>
#include <string>

namespace Qel::Core::checked {

// Opens a regular file (a link followed) to read: its descriptor, or -1
// with `reason` saying why ("No such file or directory", "Is a directory",
// ...). `bytes` gets its size as the file system tells it.
int openToRead(const char* path, std::string& reason, long long* bytes = nullptr);

// A file opened to write. `temporary` is empty when the bytes go to the
// named file itself (a device, a pipe, or "a" to append).
struct WriteTarget {
    std::FILE* stream = nullptr;
    std::string target, temporary;
};
// Opens `path` to write with the stdio mode ("w", "wb", "a", ...): a
// temporary file beside a regular file (or none), the file itself for a
// device or an append. False with `reason` otherwise.
bool openToWrite(const char* path, const char* mode, WriteTarget& out, std::string& reason);
// Flushes, syncs and closes the stream, then gives the temporary file the
// target's name. `failedWrite` is the reason of a write that failed before
// (empty when none). False with `reason` when anything failed; the
// temporary file is gone then, and the target as it was.
bool finishWrite(WriteTarget& file, const std::string& failedWrite, std::string& reason);
// Closes the stream and removes the temporary file; the target stays as it was.
void abandonWrite(WriteTarget& file);

// The text of an error number, as the words after a file's name ("cannot
// be written: No space left on device").
std::string errorText(int error);

} // namespace Qel::Core::checked
