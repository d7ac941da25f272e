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

std::string optimizedFileFolder(const char* filePath)
{
    if (!filePath || !*filePath) return std::string();
    std::error_code ec;
    if (std::filesystem::is_directory(filePath, ec)) return filePath;
    return std::filesystem::path(filePath).parent_path().string();
}

} // namespace Qel::OptExtension
