/*
 * Makes and removes a uniquely named folder on disk for a test.
 */
#include "zutest/TempFolder.h"

#include <atomic>
#include <fstream>
#include <unistd.h>

namespace zutest {

TempFolder::TempFolder(const std::string& prefix)
{
    static std::atomic<int> made{0};
    _path = std::filesystem::temp_directory_path() /
            (prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(made++));
    // An earlier process with the same id may have left a folder of this name.
    std::filesystem::remove_all(_path);
    std::filesystem::create_directories(_path);
}

TempFolder::~TempFolder()
{
    // With an error code the removal reports failure without throwing from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

void TempFolder::write(const std::string& name, const std::string& text) const
{
    const std::filesystem::path file = _path / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace zutest
