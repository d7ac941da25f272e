// A file's bytes mapped from the system's file cache, read only: no memory of
// the process's own holds them, so a large table read for queries costs no
// fresh pages. The bytes are the file's as it is: a change of the file shows
// in them, and a file cut short by another program while mapped reads as
// zeros past its new end (the bus error of such a read is caught).
#pragma once

#include <cstddef>

namespace bde::detail {

class MappedFile {
public:
    MappedFile() = default;
    // Maps the first `bytes` bytes of the open file `fd` (more than zero);
    // an empty object when the file cannot be mapped, or when too many
    // mappings are guarded already.
    MappedFile(int fd, std::size_t bytes);
    ~MappedFile();
    MappedFile(MappedFile&& o) noexcept;
    MappedFile& operator=(MappedFile&& o) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    explicit operator bool() const { return p_ != nullptr; }
    const char* data() const { return p_; }
    std::size_t size() const { return size_; }

private:
    void release() noexcept;

    char* p_ = nullptr;
    std::size_t size_ = 0;   // the file's bytes
    std::size_t length_ = 0; // the mapping, whole pages
    int slot_ = -1;          // the guard's slot
};

} // namespace bde::detail
