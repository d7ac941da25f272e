#pragma once
// Opening configuration files.

#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace cpl::util::file {

// An input stream that owns its buffer (the file's bytes).
class owning_istream : public std::istream {
public:
    explicit owning_istream(std::unique_ptr<std::streambuf> buffer);
    owning_istream(owning_istream&& other) noexcept;
    owning_istream& operator=(owning_istream&&) = delete;
    ~owning_istream() override;

private:
    std::unique_ptr<std::streambuf> buffer_;
};

} // namespace cpl::util::file

namespace cpl::util {

// Reads the first of: each search folder joined to name with "/", then name
// itself, whole (the engine core's reader of files a user names: a regular
// file within the bound of a settings file). found receives the path that
// was read. Throws std::runtime_error "couldn't open NAME for reading:"
// followed by a line for every attempt, the path, ": " and why it was not
// read ("No such file or directory", "Is a directory").
file::owning_istream open_file(const std::string& name, const std::vector<std::string>& search_folders,
                               std::string& found);

} // namespace cpl::util
