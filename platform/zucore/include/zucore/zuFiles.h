// Folders, files and in-memory files.
#pragma once

#include <zucore/zuLists.h>

#include <cstdint>
#include <cstdio>
#include <memory>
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
//
// Opened to read ("r", "rb"), it is a regular file (a link is followed): a
// folder, a device or a pipe is refused (getError says which). Opened to
// write ("w", "wb"), its bytes go to a temporary file in the same folder,
// which takes the file's name only when close() finds every write, the
// flush and the close succeeded: the file is whole or as it was before. A
// device the name stands for ("/dev/null") is written as it is, each write
// checked through the close; "a" appends to the file itself, checked the
// same way.
class zuFile : public zuObject {
    ZU_DECLARE_CLASS(zuFile)
public:
    // Modes as fopen: "r", "rb", "w", "wb", "a". Mode 1 is "r".
    virtual bool open(const char* fileName, const char* mode = "rb");
    bool open(const char* fileName, int mode) { return open(fileName, mode == 1 ? "r" : "rb"); }
    // Closes the file; for a written file, false when a write, the flush or
    // the close failed (nothing then takes the file's name), with getError()
    // saying why.
    virtual bool close();
    // Why the last open or close failed ("Is a directory", "cannot be
    // written: No space left on device"); empty when it did not.
    const char* getError() const { return _error.c_str(); }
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
    zuStringRef _error;
    zuStringRef _writeTarget;   // the file a write goes to (empty: reading)
    zuStringRef _temporaryName; // the file written until close() renames it (empty: the target itself)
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
    bool close() override;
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

// ---- files read whole and files written whole ---------------------------------------------------

// What a file of one kind may hold: its name in messages and the most bytes
// it may take.
struct zuFileKind {
    const char* name; // "settings file"
    uint64_t mostBytes;
};
// Text files a user names to steer a program: settings (.ini), optimizer
// scripts, flight scripts, shader descriptions, lists of names. The
// largest real one holds a few KiB.
inline constexpr zuFileKind kSettingsFileKind{"settings file", uint64_t(16) << 20};
inline constexpr zuFileKind kScriptFileKind{"script", uint64_t(16) << 20};
// A file of a model (a ZUB file, an image): the bound of the model load in
// use on this thread (zuLoadBudget), or the default bound of one load.
zuFileKind zuModelFileKind();

// The one reader of a file a user names or a model brings (the file
// layer's, zufiles/NamedRead.h): the whole of a regular file (a link is
// followed), at most kind.mostBytes bytes, into `out`; a file that tells no
// size (a kernel file) at most 1 MiB. False otherwise, with `reason` (when
// given) saying why, said after the file's name and ": " in the system's
// style: "No such file or directory", "Is a directory", "Is a device, not
// a file", "Is a named pipe, not a file", "File too large: it holds more
// than the 16 MiB a settings file may hold", "Permission denied". A named
// memory file stands for the file when zuFile is redirected to
// zuMemoryFile.
bool zuReadNamedFile(const char* fileName, const zuFileKind& kind, std::string& out,
                     std::string* reason = nullptr);
// A model's file (zuModelFileKind) read by zuReadNamedFile.
bool zuReadWholeFile(const char* fileName, std::string& out, std::string* reason = nullptr);

struct zuReferenceTarget;
// The local file a model or a ZUB file names (a target of
// zuResolveReference) read as zuReadWholeFile reads a model's file, but
// opened beneath the folder the target was held to (zuOpenLocalTarget), so
// that the file read is the file the resolution checked, whatever links in
// the folder change meanwhile. False otherwise, with `whyNot` in words that
// follow the file's name and ": ": "it leaves the folder of the document
// that names it through a link", or why zuReadWholeFile would not read it.
bool zuReadLocalTarget(const zuReferenceTarget& target, std::string& out, std::string& whyNot);

// The one writer of a file made whole: the bytes go through a zuFile opened
// "wb" (the file layer's draft in the same folder, renamed when whole; a
// device written as it is, checked through its close). False, with `reason`
// (when given) saying why in words that follow the file's name ("cannot be
// written: No space left on device", "cannot be written: Is a directory",
// "cannot be written: its folder F does not exist"), and no file of the
// name made or cut.
bool zuWriteWholeFile(const char* fileName, const void* bytes, size_t size, std::string* reason = nullptr);
inline bool zuWriteWholeFile(const char* fileName, const std::string& bytes, std::string* reason = nullptr)
{
    return zuWriteWholeFile(fileName, bytes.data(), bytes.size(), reason);
}
// Holds the files written whole on this thread below a folder while it
// lives (zuFile opened "w" or "wb", zuWriteWholeFile and every writer on
// them, such as the ZUB and image writers): each waits as a draft beside its
// file, whole and synced, while the file keeps what it held. place() gives
// the drafts their files' names, in the order written, once the work that
// wrote them succeeded; a holder that ends without place() removes them, so
// that failed work leaves every file there as it was. A second
// write of one file replaces its earlier draft, and a file read meanwhile
// reads as it was; a file written elsewhere (a working file another program
// reads at once) is written as ever. For a run that writes several files
// that belong together (zuopt: the files its passes write beside the
// output, then the output). Holders nest on a thread: the innermost holds.
class zuHeldWrites {
public:
    // Holds the files written below `folder` (itself included, its links
    // followed).
    explicit zuHeldWrites(const std::string& folder);
    ~zuHeldWrites();
    zuHeldWrites(const zuHeldWrites&) = delete;
    zuHeldWrites& operator=(const zuHeldWrites&) = delete;

    // Places the drafts held, and holds no more. False, with `reason` (when
    // given) naming the file that could not take its place and why ("F
    // cannot take the place of the file: Is a directory"): the drafts after
    // it are removed, and the files placed before it keep their new bytes.
    bool place(std::string* reason = nullptr);
    // How many files wait to be placed.
    size_t held() const;

    struct Drafts; // the drafts and the folder they are held for

private:
    std::unique_ptr<Drafts> _drafts;
    Drafts* _outer;
};

// The name of the file whose unfinished write a file of the name `name`
// holds (the temporary file of a program that stopped while it wrote):
// "out.zub" for ".out.zub.4242-7.part"; empty for any other name.
std::string zuUnfinishedWriteTarget(const std::string& name);

} // namespace Qel::Core
