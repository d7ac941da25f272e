// Why a file could not be read or written: the system's error number (0
// when the refusal has none, as for a file beyond its bound) and the text
// said after the file's name, in the system's own style ("No such file or
// directory", "Is a directory", "No space left on device (make room on
// that disk, or write the file elsewhere)").
#pragma once

#include <string>

namespace zufiles {

struct Failure {
    int error = 0;
    std::string text;

    bool failed() const { return error != 0 || !text.empty(); }
    // "PATH: why".
    std::string about(const std::string& path) const { return path + ": " + text; }
};

// A failure of the system's error number `error`, its text from
// systemText.
Failure systemFailure(int error);
// The system's text of an error number (strerror), with what a user can
// do about the failures a write meets on a good disk (a full disk, a
// read-only one).
std::string systemText(int error);

} // namespace zufiles
