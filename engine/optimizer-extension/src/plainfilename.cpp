/*
 * Accepts a name only when it is non-empty, not "." or "..", and without separators.
 */
#include <zuoptext/zuPlainFileName.h>

#include <cstring>

namespace Qel::OptExtension {

bool isPlainFileName(const char* name)
{
    if (!name || !*name) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strpbrk(name, "/\\") == nullptr;
}

} // namespace Qel::OptExtension
