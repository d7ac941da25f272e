#include <zuoptext/zuPlainFileName.h>

#include <cstring>
#include <filesystem>

namespace Qel::OptExtension {

bool isPlainFileName(const char* name)
{
    if (!name || !*name) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strpbrk(name, "/\\") == nullptr;
}

bool staysInFolder(const char* relativePath)
{
    if (!relativePath || !*relativePath) return true;
    const std::filesystem::path path(relativePath);
    if (path.is_absolute()) return false;
    const std::filesystem::path normal = path.lexically_normal();
    return normal.empty() || *normal.begin() != "..";
}

} // namespace Qel::OptExtension
