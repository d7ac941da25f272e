/*
 * Finds and opens an input file, giving back a stream that owns its buffer. open_file() tries each
 * search folder in order and then the bare name, and it throws with every failed path and reason
 * if none can be read.
 */
#include "cpl/util/file.h"

#include <sstream>
#include <stdexcept>
#include <utility>

#include <zucore/zuFiles.h>

namespace cpl::util::file {

// The base is built first, so buffer.get() is taken before the pointer moves into buffer_.
owning_istream::owning_istream(std::unique_ptr<std::streambuf> buffer)
    : std::istream(buffer.get()), buffer_(std::move(buffer))
{}

owning_istream::owning_istream(owning_istream&& other) noexcept
    : std::istream(std::move(other)), buffer_(std::move(other.buffer_))
{
    // Moving a std::istream does not carry over its buffer pointer, so it is set here.
    set_rdbuf(buffer_.get());
    other.set_rdbuf(nullptr);
}

owning_istream::~owning_istream() = default;

} // namespace cpl::util::file

namespace cpl::util {

file::owning_istream open_file(const std::string& name, const std::vector<std::string>& search_folders,
                               std::string& found)
{
    std::vector<std::string> attempts;
    attempts.reserve(search_folders.size() + 1);
    for (const std::string& folder : search_folders) attempts.push_back(folder + "/" + name);
    attempts.push_back(name);

    std::string failures;
    for (const std::string& path : attempts) {
        std::string bytes, reason;
        if (Qel::Core::zuReadNamedFile(path.c_str(), Qel::Core::kSettingsFileKind, bytes, &reason)) {
            found = path;
            return file::owning_istream(std::make_unique<std::stringbuf>(std::move(bytes), std::ios::in));
        }
        failures += "\n" + path + ": " + reason;
    }
    throw std::runtime_error("couldn't open " + name + " for reading:" + failures);
}

} // namespace cpl::util
