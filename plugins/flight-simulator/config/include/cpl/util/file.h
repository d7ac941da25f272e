#pragma once
// Opening configuration files.

#include <fstream>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace cpl::util::file {

// An input stream that owns its file buffer.
class owning_istream : public std::istream {
public:
    explicit owning_istream(std::unique_ptr<std::filebuf> buffer);
    owning_istream(owning_istream&& other) noexcept;
    owning_istream& operator=(owning_istream&&) = delete;
    ~owning_istream() override;

private:
    std::unique_ptr<std::filebuf> buffer_;
};

} // namespace cpl::util::file

namespace cpl::util {

// Opens the first of: each search folder joined to name with "/", then
// name itself, for binary reading. found receives the path that opened.
// Throws std::runtime_error listing every attempt and its system error.
file::owning_istream open_file(const std::string& name, const std::vector<std::string>& search_folders,
                               std::string& found);

} // namespace cpl::util
