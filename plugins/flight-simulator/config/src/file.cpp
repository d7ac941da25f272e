#include "cpl/util/file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <sys/stat.h>

namespace cpl::util::file {

owning_istream::owning_istream(std::unique_ptr<std::filebuf> buffer)
    : std::istream(buffer.get()), buffer_(std::move(buffer))
{}

owning_istream::owning_istream(owning_istream&& other) noexcept
    : std::istream(std::move(other)), buffer_(std::move(other.buffer_))
{
    set_rdbuf(buffer_.get());
    other.set_rdbuf(nullptr);
}

owning_istream::~owning_istream() = default;

} // namespace cpl::util::file

namespace cpl::util {

namespace {

// Opens one path; on failure returns null with errno set.
std::unique_ptr<std::filebuf> try_open(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    auto buffer = std::make_unique<std::filebuf>();
    errno = 0;
    if (!buffer->open(path, std::ios::in | std::ios::binary)) {
        if (errno == 0) errno = ENOENT;
        return nullptr;
    }
    return buffer;
}

} // namespace

file::owning_istream open_file(const std::string& name, const std::vector<std::string>& search_folders,
                               std::string& found)
{
    std::vector<std::string> attempts;
    attempts.reserve(search_folders.size() + 1);
    for (const std::string& folder : search_folders) attempts.push_back(folder + "/" + name);
    attempts.push_back(name);

    std::string failures;
    for (const std::string& path : attempts) {
        if (auto buffer = try_open(path)) {
            found = path;
            return file::owning_istream(std::move(buffer));
        }
        failures += "\n" + path + ": " + std::strerror(errno);
    }
    throw std::runtime_error("couldn't open " + name + " for reading:" + failures);
}

} // namespace cpl::util
