// Paths of the passes' files. Whether a name may become a file name inside
// a folder: not empty, not "." or "..", and without a folder separator ("/"
// or "\"); whether a relative folder stays inside the folder it hangs from.
#pragma once

#include <string>

namespace Qel::OptExtension {

bool isPlainFileName(const char* name);

// Whether a folder path taken relative to a folder stays inside it: not
// absolute, and no ".." that climbs out once "." and "a/.." are resolved.
// An empty path is the folder itself.
bool staysInFolder(const char* relativePath);

} // namespace Qel::OptExtension
