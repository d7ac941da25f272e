// A folder of a test's own under the system's temporary folder.
#pragma once

#include <filesystem>
#include <string>

namespace zutest {

// Made empty when constructed, removed with all it holds when destroyed.
// Its name is unique within the machine: the prefix, the process id and a
// count of the folders the process made.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "zutest");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return _path; }
    // The path of `name` inside the folder.
    std::string file(const std::string& name) const { return (_path / name).string(); }
    // Writes `text` into the file `name` (a path inside the folder), making
    // the folders on its way.
    void write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path _path;
};

} // namespace zutest
