#include "scratch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace vfuzz {

namespace {

// Owns the folders made by scratchFolder and removes them at exit.
struct ScratchFolders {
    std::map<std::string, std::string> byName;
    ~ScratchFolders()
    {
        std::error_code ignored;
        for (const auto& [name, path] : byName) std::filesystem::remove_all(path, ignored);
    }
};

ScratchFolders& folders()
{
    static ScratchFolders all;
    return all;
}

} // namespace

const std::string& scratchFolder(const std::string& name)
{
    auto& all = folders().byName;
    auto it = all.find(name);
    if (it != all.end()) return it->second;
    std::string pattern = (std::filesystem::temp_directory_path() / ("vfuzz-" + name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    return all.emplace(name, pattern).first->second;
}

bool writeFile(const std::string& path, std::string_view bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty view may hold no address at all, which fwrite must not be given.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

} // namespace vfuzz
