#pragma once
// A file's bytes mapped from the system's file cache, read only: no memory of
// the process's own holds them, so a large table read for queries and maps
// costs no fresh pages. The bytes are the file's as it is: a change of the
// file shows in them.
//
// A file cut short by another program while mapped raises a bus error when a
// page past its new end is read, which ends the program unless the process
// catches it. GuardMappedFiles() installs the handler that makes such pages
// read as zeros; it is the program's to install (only a program's main
// installs signal handlers): until it is, nothing is mapped and the readers
// read their files into memory instead.
#include <cstddef>

namespace shpio {

// Installs, for the whole process, the handler of bus errors that lets a
// mapped file cut short read as zeros past its new end; any other bus error
// goes on to the handler that was there before. For a program's main, before
// it reads a table; a second call changes nothing.
void GuardMappedFiles();
// Whether GuardMappedFiles was called.
bool MappedFilesGuarded();

class MappedFile {
public:
    MappedFile() = default;
    // Maps the first `bytes` bytes of the open file `fd` (more than zero);
    // an empty object when the file cannot be mapped, when the files are not
    // guarded, or when too many mappings are guarded already.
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

} // namespace shpio
