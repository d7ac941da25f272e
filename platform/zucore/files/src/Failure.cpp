/*
 * Turns an errno value into a Failure that carries the number and the system's text, with advice
 * added for a full disk, a used-up quota, an oversized file or a read-only file system.
 */
#include "zufiles/Failure.h"

#include <cerrno>
#include <cstring>

namespace zufiles {

std::string systemText(int error)
{
    std::string text = std::strerror(error);
    switch (error) {
    case ENOSPC:
    case EDQUOT: return text + " (make room on that disk, or write the file elsewhere)";
    case EFBIG: return text + " (the file is larger than the system lets this program write)";
    case EROFS: return text + " (write the file elsewhere)";
    default: return text;
    }
}

Failure systemFailure(int error) { return Failure{error, systemText(error)}; }

} // namespace zufiles
