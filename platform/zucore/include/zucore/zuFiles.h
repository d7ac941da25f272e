// Folders, files and in-memory files.
#pragma once

#include <zucore/zuLists.h>

#include <cstdio>
#include <string>

namespace Qel::Core {

// A folder by name. Relative names are taken as they stand (relative to the
// working folder) unless a base is given to getFullName.
class zuFolder : public zuObject {
    ZU_DECLARE_CLASS(zuFolder)
public:
    void setFolderName(const char* name) { _folderName = name; }
    const char* getFolderName() const { return _folderName.c_str(); }
    // Appends a relative path ("a/b"); an absolute path or one that climbs
    // out with ".." is refused (false).
    bool appendRelativePath(const char* relative);
    // The folder's path, under `base` when the folder name is relative.
    std::string getFullName(const char* base = nullptr) const;
    std::string getPathOf(const char* name, const char* base = nullptr) const;
    bool exists(const char* base = nullptr) const;
    // Names (not paths) of sub-folders / files, sorted; files optionally by
    // extension (without dot, case-insensitive).
    int listSubFolders(zuStringRefList* out, const char* base = nullptr) const;
    int listFiles(zuStringRefList* out, const char* extension = nullptr, const char* base = nullptr) const;

    ZU_FIELD_HANDLE(String, folderName);

protected:
    zuStringRef _folderName;
};

// A file on disk. Its class can be redirected to zuMemoryFile
// (zuFile::getClassMetaSafe()->setConcreteType(zuMemoryFile::getClassMetaSafe()))
// so that every zuFile made by the core opens named memory files.
class zuFile : public zuObject {
    ZU_DECLARE_CLASS(zuFile)
public:
    // Modes as fopen: "r", "rb", "w", "wb", "a". Mode 1 is "r".
    virtual bool open(const char* fileName, const char* mode = "rb");
    bool open(const char* fileName, int mode) { return open(fileName, mode == 1 ? "r" : "rb"); }
    virtual void close();
    virtual bool isOpen() const { return _fp != nullptr; }
    virtual size_t read(void* buffer, size_t size);
    virtual size_t write(const void* buffer, size_t size);
    virtual int readChar(); // -1 at the end
    virtual long tell() const;
    virtual bool seek(long offset, int whence = SEEK_SET);
    virtual long getLength();
    bool eof();
    int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Formatted scan: whitespace in the pattern matches any run of
    // whitespace (also none), other characters match themselves, %d reads
    // an int, %f a float, %s a word or a "quoted name" (into a zuStringObj*),
    // %% a percent sign. Answers the number of fields read; stops at the
    // first mismatch (the input stays after what matched).
    int scanf(const char* pattern, ...);
    const char* getFileName() const { return _fileName.c_str(); }
    std::string getFullName() const;
    ~zuFile() override;
    void userDestruct() override { close(); }

protected:
    int unreadChar(int c);
    zuStringRef _fileName;
    FILE* _fp;
};

class zuMemoryFile : public zuFile {
    ZU_DECLARE_CLASS(zuMemoryFile)
public:
    // The named in-memory files (process-wide, by exact name).
    static void setMemoryFile(const char* name, const void* bytes, size_t size);
    static void setMemoryFile(const char* name, const std::string& bytes)
    {
        setMemoryFile(name, bytes.data(), bytes.size());
    }
    static bool removeMemoryFile(const char* name);
    static bool hasMemoryFile(const char* name);
    static void removeAllMemoryFiles();

    bool open(const char* fileName, const char* mode = "rb") override;
    void close() override;
    bool isOpen() const override { return _data != nullptr; }
    size_t read(void* buffer, size_t size) override;
    size_t write(const void* buffer, size_t size) override;
    int readChar() override;
    long tell() const override { return long(_pos); }
    bool seek(long offset, int whence = SEEK_SET) override;
    long getLength() override { return _data ? long(_size()) : -1; }
    ~zuMemoryFile() override;

private:
    size_t _size() const;
    void* _data; // shared bytes of the named file while open
    size_t _pos;
};

// Reads a whole file (or named memory file when zuFile is redirected).
bool zuReadWholeFile(const char* fileName, std::string& out);

} // namespace Qel::Core
